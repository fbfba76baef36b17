// Mirrored footprints, padstacks and obstacles.
#include "translators/pdif/pdif_mirror.h"

#include <memory>
#include <string>
#include <utility>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "translators/common/layer_roles.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_padstack.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Makes turned-over copies of footprints, their padstacks and their obstacles. CreateMirroredSym
// copies the footprint and sends each pad through mirroredPad, which makes a mirrored padstack on
// first need and remembers its number in RunState. MirrorSymObstacles runs afterwards, because it
// needs the new footprint's number as owner. Layers change sides by the roles or by the mirror
// table of the layer module, which must be built beforehand.
int16_t layerCount() {
  Db h;
  DbGet(&h);
  return h.layerCount;
}

// Goes with the negated x of the pads: the two exchanged extents swap places on every board layer,
// whatever side the layer is on.
void swapSides(Thru &rec) {
  const int16_t layers = layerCount();
  for (int i = 1; i <= layers; ++i)
    std::swap(rec.pad[i].extent[0], rec.pad[i].extent[2]);
}

// Stores the record under a new number, so changes to the pads must be finished before the call.
// The original padstack stays as it was.
int16_t storeCopy(Thru &rec, const std::string &name) {
  const int16_t thru = ThruCreate();
  rec.name = NameCreate(name.c_str());
  rec.id = 0;
  PutThru(thru, rec);
  return thru;
}

// The mirrored padstack of a pad of footprint f.
int16_t mirroredPad(int16_t p, int side) {
  RunState &run = Run();
  for (Variant &v : run.variants)
    if (v.thru == p) {
      if (!v.mirrored) v.mirrored = MirrorThru(p, side);
      return v.mirrored;
    }
  for (int j = 1; j < kPadTypes; ++j) {
    if (run.padTypes[size_t(j)].thru != p) continue;
    int16_t &m = run.mirroredThru[size_t(j)];
    if (!m) m = MirrorPadTypeThru(p, side, j);
    return m;
  }
  // A via substitute or the padstack of a pin without a pad type.
  int16_t &m = run.mirroredOther[p];
  if (!m) m = MirrorThru(p, side);
  return m;
}

} // namespace

int16_t MirrorThru(int16_t p, int side) {
  Thru rec;
  ThruGet(p, &rec);
  for (std::string_view role : tr::kTopRoles) {
    int t = 0, b = 0;
    MirrorLayerPair(role, t, b);
    // A role that the map does not give leaves 0 here, and its pads stay where they are.
    if (t > 0 && b > 0 && t <= 30 && b <= 30) std::swap(rec.pad[t], rec.pad[b]);
  }
  swapSides(rec);
  return storeCopy(rec, ThruName(rec) + (side == 1 ? "-M" : "-B"));
}

int16_t MirrorPadTypeThru(int16_t p, int side, int j) {
  const uint32_t mask = Run().padMasks[size_t(j)];
  // A pad type without a layer mask, placed on the bottom, is mirrored by the layer roles.
  if (mask == 0 && side == 2) return MirrorThru(p, 2);
  Thru rec;
  ThruGet(p, &rec);
  uint32_t bottom = LayerMapBits("SOLDER");
  if (!bottom) bottom = LayerMapBits("PADSLD");
  std::string suffix = "-M";
  // A pad type already on just the bottom copper keeps its layers and extents, and the copy
  // differs in name: "12" becomes "12-B". Other cases go through the mirror table and get "-M".
  if (mask == bottom && side == 2) {
    suffix = "-B";
  } else {
    const int16_t(&pairs)[31] = Layers().mirror;
    for (int i = 1; i <= 30; ++i)
      if (pairs[i] > 0 && pairs[i] <= 30) std::swap(rec.pad[i], rec.pad[pairs[i]]);
    swapSides(rec);
  }
  return storeCopy(rec, ThruName(rec) + suffix);
}

int16_t CreateMirroredSym(int16_t f, int side) {
  auto rec = std::make_unique<Sym>();
  SymGet(f, rec.get());
  const int16_t g = SymCreate();
  const char *name = NameStr(rec->hdr.name);
  rec->hdr.name = NameCreate((std::string(name ? name : "") + "-M").c_str());
  rec->hdr.id = 0;
  if (DebugMode) {
    OutFormat("CreateMirroredSym: symId %d", int(g));
    OutFormat("CreateMirroredSym: smdcount %d", int(Run().variants.size()));
  }
  // Pads count from 1 and keep their numbers, so pin references hold for both footprints. A pad at
  // x = 100 moves to -100 with y unchanged.
  for (int i = 1; i <= rec->hdr.pads; ++i) {
    SymPad &pad = rec->pad[i];
    pad.thru = mirroredPad(pad.thru, side);
    pad.x = -pad.x;
  }
  SymPut(g, rec.get());
  char text[256];
  kv::MsgFormat<45163>(text, sizeof text, int(g));
  tr::Status(10, text);
  return g;
}

void MirrorSymObstacles(int16_t f, int16_t g) {
  const int top = LayerForRole("TOP"), bot = LayerForRole("BOT");
  auto o = std::make_unique<Obs>();
  for (int16_t i = ObsSymFirst(f); i; i = ObsNext(i)) {
    ObsGet(i, o.get());
    const int16_t index = ObsCreate();
    Obs fresh;
    // A default record is made just for its name, so the copy does not carry the name of the
    // obstacle it came from.
    DbDefault(KIND_OBS, &fresh, index);
    o->name = fresh.name;
    o->id = 0;
    if (top && o->layer == top)
      o->layer = uint8_t(bot);
    else if (bot && o->layer == bot)
      o->layer = uint8_t(top);
    o->owner = g;
    // A mirror turns every arc the other way round.
    for (int c = 0; c < o->corners; ++c) {
      ObsCorner &k = o->corner[c];
      k.x = -k.x;
      // Directions 1 and 2 change places through 3 - direction; other values are left alone.
      if (k.direction == 1 || k.direction == 2) k.direction = uint16_t(3 - k.direction);
    }
    ObsPut(index, o.get());
    char text[256];
    kv::MsgFormat<45165>(text, sizeof text, int(i));
    tr::Status(7, text);
  }
}

} // namespace pdif
