// The PDIF layer map, the fallback rules of PDIF's layer names, the roles,
// the mirror pairs and the board set-up.
#include "translators/pdif/pdif_layers.h"

#include <cstring>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/records.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/thru.h"
#include "translators/common/layer_roles.h"
#include "translators/pdif/pdif_reader.h"

namespace pdif {
namespace {

// Translates PDIF layer names into masks of board layers and sets up the board's units, grids and
// layer pairs. The shared g_layers holds the results: ReadLayerMap has to fill the map and its
// keys before the name and role lookups can find anything. SetSideMasks and BuildMirrorPairs build
// on those lookups, and MaskLayers turns a finished mask into a list of layer numbers. DbarrayInit
// works on the board database instead and needs the reader's version to be known.
LayerState g_layers;

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The second name is used both when the first is not in the map and when its mask is empty.
uint32_t orElse(std::string_view first, std::string_view second) {
  uint32_t m = LayerMapBits(first);
  return m ? m : LayerMapBits(second);
}

// With inner layers 2 to 4 noted, this joins the masks of INT2, INT3 and INT4; a number the map
// lacks adds no bits.
uint32_t innerRangeBits() {
  uint32_t bits = 0;
  for (int i = g_layers.intLow; i <= g_layers.intHigh; ++i)
    bits |= LayerMapBits("INT" + std::to_string(i));
  return bits;
}

// The value of step one: the inner layers by number, the pin layers.
int32_t firstValue(std::string_view l) {
  // The length test ensures at least one character after "BARIN". BARINT has to be tested before
  // the digits, or its "T" would be refused as a number. "BARIN3" looks up "INT3".
  if (startsWith(l, "BARIN") && l.size() >= 6) {
    if (startsWith(l, "BARINT")) {
      uint32_t r = LayerMapBits("PADINT");
      return int32_t(r ? r : innerRangeBits());
    }
    std::string_view digits = l.substr(5);
    for (char c : digits)
      if (c < '0' || c > '9') return 0;
    return int32_t(LayerMapBits("INT" + std::to_string(LeadingInt(std::string(digits)))));
  }
  if (l == "PINTOP" || l == "PIN") return int32_t(orElse("COMP", "PADCOM"));
  if (l == "PINBOT") return int32_t(orElse("SOLDER", "PADSLD"));
  return 0;
}

int16_t layerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

} // namespace

LayerState &Layers() { return g_layers; }
void ResetLayers() { g_layers = LayerState{}; }

void NoteIntRange(const char *word) {
  // The number of the word's inner layer: the digits after its letters
  // ("INT3", "IN12"). A word without digits names no inner layer.
  const char *p = word;
  while (*p && !(*p >= '0' && *p <= '9'))
    ++p;
  if (!*p) return;
  int32_t n = LeadingInt(p);
  if (n > 30) n = 30;
  // Zero means that no number has been noted yet, so the first one sets both ends. Without this
  // the lower end would stay 0. "INT3" followed by "IN1" gives 3 to 3, then 1 to 3.
  if (g_layers.intLow == 0) g_layers.intLow = int16_t(n);
  if (g_layers.intHigh == 0) g_layers.intHigh = int16_t(n);
  if (n < g_layers.intLow) g_layers.intLow = int16_t(n);
  if (n > g_layers.intHigh) g_layers.intHigh = int16_t(n);
}

// Hook called while the map is read, so the design's layer list must be filled before
// ReadLayerMap. A layer missing from the list counts as not physical.
int IsPhysicalLayer(uint32_t name) {
  const char *key = NameStr(name);
  if (!key) return 0;
  for (const auto &e : g_layers.lyrstr)
    if (e.name == key) return e.physical ? 1 : 0;
  return 0;
}

int ReadLayerMap() {
  frame::LayerMapOptions options;
  options.noteIntRange = &NoteIntRange;
  options.isPhysicalLayer = &IsPhysicalLayer;
  options.linesBefore = int(g_layers.map.size());
  int ok = frame::BuildLayermap(g_layers.map, options);
  // The keys are rebuilt for the whole map, with an empty key for an entry without a name, so that
  // keys and map keep the same positions.
  g_layers.keys.clear();
  for (const auto &e : g_layers.map) {
    const char *s = NameStr(e.name);
    g_layers.keys.emplace_back(s ? s : "");
  }
  return ok;
}

// Returns the position counted from 1, so that 0 can mean not found. The comparison is exact, and
// the first of two equal names wins.
int LayerMapFind(std::string_view name) {
  for (size_t i = 0; i < g_layers.keys.size(); ++i)
    if (g_layers.keys[i] == name) return int(i + 1);
  return 0;
}

uint32_t LayerMapBits(std::string_view name) {
  int i = LayerMapFind(name);
  return i ? g_layers.map[size_t(i - 1)].mask : 0;
}

// Consults the map alone; the fixed meanings of PDIF names are added by PdifLayerBits.
int32_t Ext2IntLev(std::string_view name) {
  int32_t r = int32_t(LayerMapBits(name));
  if (DebugMode) {
    OutFormat("Ext2IntLev: layer %.*s", int(name.size()), name.data());
    OutFormat("Ext2IntLev: result %ld", long(r));
  }
  return r;
}

// Names that stand for copper on one side share that side's mask, so FLCOMP gives the mask of COMP
// or, failing that, PADCOM. The result may be one of the special negative sets, and a name without
// a rule gives 0.
int32_t PdifLayerBits(std::string_view l) {
  if (startsWith(l, "BARC") || l == "COMP" || l == "FLCOMP" || l == "INSRTP")
    return int32_t(orElse("COMP", "PADCOM"));
  if (startsWith(l, "BARS") || l == "SOLDER" || l == "FLSOLD" || l == "INSRBT")
    return int32_t(orElse("SOLDER", "PADSLD"));
  if (l == "BARALL" || l == "BARVIA") return kRoutingLayers;
  if (l == "ASSY") return int32_t(AssemblyBits());
  if (l == "FLINT") return int32_t(LayerMapBits("PADINT"));
  if (l == "PWRCLR" || l == "FLPCON") return int32_t(LayerMapBits("PWRCON"));
  if (l == "GNDCLR" || l == "FLGCON") return int32_t(LayerMapBits("GNDCON"));
  if (l == "INSRTN") return kAllLayers;
  if (l == "FLSMSK") return int32_t(LayerMapBits("SLDMSK"));
  if (l == "FLDRLL") return int32_t(LayerMapBits("DRILL"));
  return firstValue(l);
}

// Looks the two layers up by their board names, not through the map; a board with one of them
// gives a single bit.
uint32_t AssemblyBits() {
  uint32_t bits = 0;
  if (int16_t a = LevFind("AST")) bits |= frame::LayerBit(a);
  if (int16_t b = LevFind("ASB")) bits |= frame::LayerBit(b);
  return bits;
}

int LayerForRole(std::string_view role) {
  struct Role {
    std::string_view role, first, second;
  };
  static constexpr Role roles[] = {
      {"TOP", "COMP", "PADCOM"},   {"BOT", "SOLDER", "PADSLD"}, {"SMT", "SLDMSK", "MSKGTP"},
      {"SMB", "MSKGBT", ""},       {"SPT", "PSTGTP", ""},       {"SPB", "PSTGBT", ""},
      {"SST", "SLKSCR", "SLKTOP"}, {"SSB", "SLKBOT", ""},       {"AST", "DEVICE", "DVCTOP"},
      {"ASB", "DVCBOT", ""},       {"DRD", "DRILL", ""},
  };
  for (const Role &r : roles) {
    if (r.role != role) continue;
    // The second PDIF name is tried when the map lacks the first. The entry's first nickname is
    // then the board layer's name, which LevFind turns into a number.
    int entry = LayerMapFind(r.first);
    if (!entry && !r.second.empty()) entry = LayerMapFind(r.second);
    if (!entry) return 0;
    uint32_t word = g_layers.map[size_t(entry - 1)].firstNick;
    const char *name = word ? NameStr(word) : nullptr;
    return name ? LevFind(name) : 0;
  }
  return 0;
}

void MirrorLayerPair(std::string_view role, int &top, int &bottom) {
  tr::MirrorLayerPair(role, &LayerForRole, top, bottom);
}

// Adds bits to the masks without clearing them first, so they start from zero only after
// ResetLayers. The bottom mask comes from the map, which must have been read.
void SetSideMasks() {
  const int16_t count = layerCount();
  for (int16_t i = 1; i <= count; ++i) {
    Lev lev;
    LevGet(i, &lev);
    // A layer with none of these four flags counts as documentation.
    if (!(lev.flags & (LEV_FLAG_ETCH | LEV_FLAG_PLANE | LEV_FLAG_JUMPER | LEV_FLAG_UNUSED)))
      g_layers.docMask |= frame::LayerBit(i);
    if (lev.flags & LEV_FLAG_PLANE) g_layers.planeMask |= frame::LayerBit(i);
  }
  for (const char *x : {"MSKGBT", "PSTGBT", "SLKBOT", "REFDBT", "DVCBOT", "SOLDER", "PADSLD"})
    g_layers.bottomMask |= LayerMapBits(x);
}

// Stores each pair in one direction, because MirrorPadTypeThru swaps once per entry; a pair held
// both ways would be swapped back. If layers 1 and 2 name each other, mirror[1] becomes 2 and
// mirror[2] stays 0.
void BuildMirrorPairs() {
  int16_t(&m)[31] = g_layers.mirror;
  std::memset(m, 0, sizeof m);
  auto standsAsValue = [&](int i) {
    for (int k = 1; k <= 30; ++k)
      if (m[k] == i) return true;
    return false;
  };
  const int16_t count = layerCount();
  for (int16_t i = 1; i <= count && i <= 30; ++i) {
    Lev lev;
    LevGet(i, &lev);
    if (lev.mirror != 0 && lev.mirror <= 30 && !standsAsValue(i)) m[i] = lev.mirror;
  }
  // The pairs given by the layer records come first; roles fill in pairs where neither layer has
  // an entry yet.
  for (std::string_view role : tr::kTopRoles) {
    int t = 0, b = 0;
    MirrorLayerPair(role, t, b);
    if (t > 0 && b > 0 && t <= 30 && b <= 30 && m[t] == 0 && m[b] == 0) m[t] = int16_t(b);
  }
}

std::vector<int> MaskLayers(int32_t mask) {
  std::vector<int> layers;
  Db h;
  DbGet(&h);
  for (int i = 1; i <= h.layerCount && i <= 30; ++i) {
    bool take = false;
    // The special values are compared before any bit test, since as plain bits -2 would mean every
    // layer except the first.
    if (mask == kAllLayers) {
      take = true;
    } else if (mask == kRoutingLayers) {
      Lev lev;
      LevGet(int16_t(i), &lev);
      take = (lev.flags & (LEV_FLAG_ETCH | LEV_FLAG_UNUSED)) != 0;
    } else {
      take = (uint32_t(mask) & frame::LayerBit(i)) != 0;
    }
    if (take) layers.push_back(i);
  }
  return layers;
}

namespace {

// Sizes of the template's apertures in the new unit: multiplied first, in
// 64 bits, so that no fraction of the old unit is lost.
int32_t rescaled(int32_t size, int32_t from, int32_t to) {
  return int32_t(int64_t(size) * to / from);
}

} // namespace

void DbarrayInit() {
  Reader &r = TheReader();
  r.scale = 60;
  Db h;
  DbGet(&h);
  // Kept before the unit is overwritten, as the aperture sizes below are converted from it.
  const int32_t oldDiv = h.UserDiv;
  // From version 6 on a PDIF unit is divided into 6000 parts, before that into 60. The grids and
  // spacings below are multiples of it, so ten units are 60000 or 600.
  if (r.version >= 6) {
    h.UserDiv = 6000;
    h.PlaceGrid[0] = h.PlaceGrid[1] = 600000;
  } else {
    h.UserDiv = 60;
  }
  const int32_t ud = h.UserDiv;
  h.ViaGrid = 0;
  h.DisplayGrid = ud;
  h.DisplayPrecision = ud;
  h.InchFactor = 0.001 / ud;
  for (int32_t &v : h.View)
    v = 0;
  h.flags |= DB_FLAG_NO_OBS_EDIT | DB_FLAG_NO_COMP_EDIT;
  h.Grid = ud * 25;
  DbPut(&h);
  DbGet(&h);
  if (DebugMode) OutFormat("dbArrayInit: UserDiv: %d", int(ud));
  for (int16_t i = 1; i <= h.layerCount; ++i) {
    Lev lev;
    LevGet(i, &lev);
    lev.PP = lev.TP = lev.TT = lev.VV = lev.VP = lev.TV = lev.Stair = ud * 10;
    if (DebugMode) OutFormat("DbarrayInit: lev %d flags %d", int(i), int(lev.flags));
    LevPut(i, &lev);
  }
  // Skipped when the unit is unchanged, and for an old unit of zero, by which rescaled() would
  // divide. Going from 60 to 6000, a width of 600 becomes 60000.
  if (oldDiv != ud && oldDiv > 0) {
    for (int16_t i = 1; i <= h.appCount; ++i) {
      App a;
      DbAppGet(i, &a);
      a.Width = rescaled(a.Width, oldDiv, ud);
      a.Height = rescaled(a.Height, oldDiv, ud);
      DbAppPut(i, &a);
    }
  }
  // Empties the padstacks on the board's layers but keeps the records, so their numbers remain
  // valid.
  for (int16_t t = 1; t <= h.thruCount; ++t) {
    Thru rec;
    ThruGet(t, &rec);
    for (int i = 1; i <= h.layerCount; ++i) {
      for (int32_t &e : rec.pad[i].extent)
        e = 0;
      rec.pad[i].shape = PAD_UNDEF;
    }
    ThruPut(t, &rec);
  }
}

} // namespace pdif
