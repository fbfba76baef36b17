// Mirroring about a vertical line. Coordinates are negated in 64 bits and
// kept inside the 32-bit range; the unset value 2147483647 stays unset.
#include "boarddb/transform/mirror.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr int16_t ROTATION_FULL = 21600;

// 2a - x (or x - 2a), saturated to the values a coordinate may hold.
int32_t reflect(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, -int64_t(COORD_UNSET), COORD_UNSET - 1));
}

uint8_t mirrorLayer(uint8_t layer) {
  if (layer == 0 || layer >= LEV_SLOTS) return layer;
  const uint8_t m = LevRef(layer).mirror;
  // A partner beyond the board's layers (a damaged layer record) is none:
  // no pad or shape may be taken from or moved to it.
  const Database *db = CurrentDb();
  return m != 0 && db && m <= db->hdr.layerCount ? m : layer;
}

// Layer i of the mirror image takes the pad of i's mirror layer with its
// -x and +x extents exchanged; the pad's flags, rotation and the word after
// the extents stay those of layer i.
Thru mirroredCopy(const Thru &p, int16_t layers) {
  Thru m = p;
  for (int i = 1; i <= layers && i < LEV_SLOTS; ++i) {
    const PadShape &src = p.pad[mirrorLayer(uint8_t(i))];
    PadShape &dst = m.pad[i];
    dst.shape = src.shape;
    dst.extent[0] = src.extent[2];
    dst.extent[1] = src.extent[1];
    dst.extent[2] = src.extent[0];
    dst.extent[3] = src.extent[3];
  }
  return m;
}

int16_t boardLayers() { return RequireDb(5282203).hdr.layerCount; }

bool samePadstack(const void *a, const void *b) {
  const Thru &x = *static_cast<const Thru *>(a), &y = *static_cast<const Thru *>(b);
  if (x.flags != y.flags) return false;
  const int n = std::min<int>(boardLayers(), LEV_SLOTS - 1);
  return std::memcmp(&x.pad[1], &y.pad[1], sizeof(PadShape) * size_t(n)) == 0;
}

uint32_t mirrorName(uint32_t source) {
  char name[256] = {};
  NameLoad(source, 253, name);
  return NameCreate((std::string(name) + "-M").c_str());
}

// Whether index names a padstack: a stored one, or in alternate mode a
// pending new one.
bool isPadstack(int16_t index, int16_t count, bool asAlternate) {
  if (index >= 1 && index <= count) return true;
  return asAlternate && index > count && AltHolds(KIND_THRU, index);
}

std::vector<int16_t> chainOf(int16_t first, int16_t (*next)(int16_t)) {
  std::vector<int16_t> out;
  for (int16_t i = first; i != 0; i = next(i))
    out.push_back(i);
  return out;
}

// The pending obstacles and texts of component c, from the last entry to
// the first. The owner is read in place, so the walk copies only the
// records it mirrors.
void mirrorPendingOwned(int16_t c) {
  const AltState &s = RequireDb(5282206).alt;
  std::vector<int16_t> owned;
  for (size_t n = s.entries.size(); n >= 1; --n) {
    const AltEntry &e = *s.entries[n - 1];
    if ((e.kind == KIND_OBS && static_cast<const Obs *>(e.record.data())->owner == -c) ||
        (e.kind == KIND_TEXT && static_cast<const Text *>(e.record.data())->owner == -c))
      owned.push_back(int16_t(n));
  }
  auto rec = std::make_unique<uint64_t[]>(RECORD_MAX_SIZE / 8 + 1);
  for (int16_t n : owned) {
    AltHeader h;
    AltLoad(n, &h, rec.get());
    if (h.kind == KIND_OBS) {
      Obs &o = *reinterpret_cast<Obs *>(rec.get());
      MirrorObs(&o, 0);
      AltPut(KIND_OBS, h.index, h.tag, &o);
    } else {
      Text &t = *reinterpret_cast<Text *>(rec.get());
      MirrorText(&t, t.x);
      AltPut(KIND_TEXT, h.index, h.tag, &t);
    }
  }
}

// The stored obstacles and texts of component c that no entry holds.
void mirrorStoredOwned(int16_t c, bool asAlternate) {
  auto obs = std::make_unique<Obs>();
  for (int16_t i : chainOf(ObsCompFirst(c), ObsNext)) {
    if (asAlternate && AltGet(KIND_OBS, i, obs.get())) continue;
    ObsGet(i, obs.get());
    if (obs->owner != -c) continue;
    MirrorObs(obs.get(), 0);
    if (asAlternate)
      AltPut(KIND_OBS, i, 0, obs.get());
    else
      ObsPut(i, obs.get());
  }
  Text t;
  for (int16_t i : chainOf(TextCompFirst(c), TextNext)) {
    if (asAlternate && AltGet(KIND_TEXT, i, &t)) continue;
    TextGet(i, &t);
    if (t.owner != -c) continue;
    MirrorText(&t, t.x);
    if (asAlternate)
      AltPut(KIND_TEXT, i, 0, &t);
    else
      TextPut(i, &t);
  }
}

} // namespace

int16_t ThruMirror(int16_t p, bool asAlternate) {
  Database &db = RequireDb(5282203);
  const int16_t count = db.hdr.thruCount;
  if (!isPadstack(p, count, asAlternate)) ComErrInt(5228052, p);
  Thru source;
  if (asAlternate)
    AltGet(KIND_THRU, p, &source);
  else
    ThruGet(p, &source);
  Thru copy = mirroredCopy(source, db.hdr.layerCount);
  int16_t result = ThruFindSame(&copy);
  if (result == 0 && asAlternate) result = AltFindCreated(KIND_THRU, &copy, samePadstack);
  if (result == 0) {
    copy.name = mirrorName(source.name);
    copy.id = 0; // the new padstack gets an id of its own
    if (asAlternate) {
      result = AltCreate(KIND_THRU, count, &copy);
    } else {
      result = ThruCreate();
      ThruPut(result, &copy);
    }
  }
  if (!isPadstack(result, db.hdr.thruCount, asAlternate)) ComErrInt(5228058, result);
  return result;
}

int16_t SymMirror(int16_t f, int asAlternate) {
  Database &db = RequireDb(5282201);
  if (f < 1 || f > db.hdr.symCount) ComErrInt(5228017, f);
  auto sym = std::make_unique<Sym>();
  AltGet(KIND_SYM, f, sym.get());
  if (sym->hdr.Derived == 0) ComErrInt(5282305, f);
  const int n = std::clamp<int>(sym->hdr.pads, 0, SYM_MAX_PADS);
  for (int i = 1; i <= n; ++i) {
    SymPad &pad = sym->pad[i];
    if (pad.x != COORD_UNSET) pad.x = reflect(-int64_t(pad.x));
    pad.thru = ThruMirror(pad.thru, asAlternate != 0);
  }
  for (int k : {2, 3})
    if (sym->hdr.carried[k] != COORD_UNSET)
      sym->hdr.carried[k] = reflect(-int64_t(sym->hdr.carried[k]));
  if (asAlternate)
    AltPut(KIND_SYM, f, 0, sym.get());
  else
    SymPut(f, sym.get());
  return f;
}

void CompMirror(int16_t c, int asAlternate) {
  Database &db = RequireDb(5282206);
  Comp comp;
  AltGet(KIND_COMP, c, &comp);
  if (asAlternate && !AltIsOpen()) ComErrVoid(5282303);
  SymMirror(comp.footprint, asAlternate);
  if (comp.rotation != 0) comp.rotation = int16_t(ROTATION_FULL - comp.rotation);
  comp.flags ^= COMP_FLAG_MIRRORED;
  if (asAlternate) {
    AltPut(KIND_COMP, c, 0, &comp);
    mirrorPendingOwned(c);
  } else {
    CompPut(c, &comp);
  }
  mirrorStoredOwned(c, asAlternate != 0);
  db.hdr.flags |= DB_FLAG_WAS;
}

} // namespace kv

using namespace kv;

extern "C" {

void MirrorObs(Obs *obs, int32_t a) {
  obs->layer = mirrorLayer(obs->layer);
  const int n = std::clamp<int>(obs->corners, 0, OBS_MAX_CORNERS);
  for (int i = 0; i < n; ++i) {
    ObsCorner &k = obs->corner[i];
    if (k.x != COORD_UNSET) k.x = reflect(2 * int64_t(a) - k.x);
    k.direction =
        uint16_t((k.direction & ~0x3u) | (k.direction & 0x1u) << 1 | (k.direction & 0x2u) >> 1);
  }
}

void MirrorText(Text *text, int32_t a) {
  text->layer = mirrorLayer(text->layer);
  text->flags ^= 0x1;
  if (text->x != COORD_UNSET) text->x = reflect(int64_t(text->x) - 2 * int64_t(a));
}

} // extern "C"
