// From PDIF layer names to board layers, and the board set-up that the PDIF
// version decides.
//
// The layer map (settings section PCADXMAPPING, read by the frame's reader
// with this module's two hooks) gives a mask of board layers per PDIF layer
// name; PdifLayerBits supplies the masks that PDIF's fixed layer names stand
// for when the map has no line of their own. The roles (top copper, bottom
// solder mask, assembly drawing ...) are found through the map, so a PADS or
// other reader with a map of its own names can take LayerForRole's rule.
//
// Masks are 32-bit, bit n-1 for board layer n; two special values stand for
// a set of layers: kAllLayers every board layer, kRoutingLayers every
// routing or spare layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/layermap.h"

namespace pdif {

inline constexpr int32_t kAllLayers = -1;
inline constexpr int32_t kRoutingLayers = -2;

struct LyrstrEntry {
  std::string name;
  bool physical = false;
};

struct LayerState {
  std::vector<frame::LayerMapEntry> map; // entry i + 1 at index i
  std::vector<std::string> keys;         // each entry's PDIF name
  int16_t intLow = 0, intHigh = 0;       // the inner layers' numbers
  std::vector<LyrstrEntry> lyrstr;       // the design's layer list
  int16_t mirror[31] = {};               // the layer a mirrored layer moves to
  uint32_t docMask = 0, planeMask = 0, bottomMask = 0;
};

LayerState &Layers();
void ResetLayers();

// Reads the layer map: 1 when the section was read whole.
int ReadLayerMap();
// The hooks of the layer-map reader.
void NoteIntRange(const char *word);
int IsPhysicalLayer(uint32_t name);

int LayerMapFind(std::string_view name);
uint32_t LayerMapBits(std::string_view name);
int32_t Ext2IntLev(std::string_view name);
int32_t PdifLayerBits(std::string_view name);
uint32_t AssemblyBits();
// The board layer of a role word (TOP, BOT, SMT, SMB, SPT, SPB, SST, SSB,
// AST, ASB, DRD); 0 for another word or a role the map does not give.
int LayerForRole(std::string_view role);
void MirrorLayerPair(std::string_view role, int &top, int &bottom);
void SetSideMasks();
void BuildMirrorPairs();

// The board layers a mask stands for, in order (the special values
// resolved).
std::vector<int> MaskLayers(int32_t mask);

// The board set-up of the PDIF version: units, grids, spacings, apertures
// rescaled, the template's padstacks emptied.
void DbarrayInit();

} // namespace pdif
