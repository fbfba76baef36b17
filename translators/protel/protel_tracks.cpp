// CT, FT, CV and FV records: copper tracks become segments of their nets,
// non-copper tracks line obstacles, component tracks detail lines of the
// footprint; free vias become vias of their nets on a padstack of their
// size, and a component via reshapes the pad it sits on.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/obspieces/collect.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "translators/common/status_lines.h"
#include "translators/protel/protel_state.h"

namespace protel {
namespace {

// Values in file units, as read. Those the record does not supply stay 0, so a version 4 track has
// net 0 and polygon 0 and is not taken for part of a pour.
struct TrackRecord {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = 0, layer = 0, net = 0, polygon = 0;
};

struct ViaRecord {
  int32_t x = 0, y = 0, diameter = 0, hole = 0, pair = 0, net = 0, solder = 0, clearance = 0;
};

void showObstacle(int16_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "Obstacles: %d", int(index));
  tr::Status(9, text);
}

// Only tracks the file marks as part of a polygon's pour are left out: a
// track that merely shares a polygon's layer and net is copper of its own.
bool IsPolygonTrack(const TrackRecord &t) { return t.polygon != 0; }

// Takes the end points in database units but the width in file units. A mask of 0 stores one
// obstacle on layer 0; otherwise each layer of the mask gets its own copy.
void AddLineObstacle(uint8_t type, int32_t width, uint32_t mask, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2) {
  State &s = St();
  auto built = std::make_unique<Obs>();
  *built = Obs{};
  built->net = kNoNet;
  built->corners = 2;
  built->corner[0] = {x1, y1, 0, 0};
  built->corner[1] = {x2, y2, 0, 0};
  built->width = WidthDb(width);
  built->type = type;
  built->flags = 0x1;
  built->owner = s.curSym;
  auto store = [&](uint8_t layer) {
    const int16_t index = ObsCreate();
    auto rec = std::make_unique<Obs>();
    DbDefault(KIND_OBS, rec.get(), index);
    // The default record's name is set aside, because the copy of the shared obstacle would
    // overwrite it.
    const uint32_t name = rec->name;
    *rec = *built;
    rec->name = name;
    rec->layer = layer;
    ObsPut(index, rec.get());
    showObstacle(index);
  };
  if (mask == 0)
    store(0);
  else
    ForEachLayer(mask, [&](int16_t n) { store(uint8_t(n)); });
}

void AddCopperSegment(int32_t width, uint32_t mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int32_t netNumber) {
  State &s = St();
  // From version 6, subversion 2.0, the width counts thousandths of a mil: 8000 gives 8, while 500
  // gives 0 and so becomes 10. The upper limit keeps the width within 16 bits, as it shares its
  // word with the layer number.
  int32_t mils = s.version >= 6 && SubAtLeast(2.0) ? width / 1000 : width;
  if (mils <= 0) mils = 10;
  if (mils > 0xFFFF) mils = 0xFFFF;
  auto conn = std::make_unique<Conn>();
  ForEachLayer(mask, [&](int16_t n) {
    *conn = Conn{};
    conn->net = NetByNumber(netNumber);
    conn->corners = 2;
    const uint32_t info = (uint32_t(n) << CORNER_LAYER_SHIFT) | uint32_t(mils);
    conn->corner[0] = {x1, y1, info};
    conn->corner[1] = {x2, y2, info};
    SegAdd(conn.get());
  });
  ++s.copperTracks;
  char text[64];
  kv::MsgFormat<58110>(text, sizeof text, long(s.copperTracks));
  tr::Status(12, text);
}

// A component's lines become obstacles whatever their layer: with switchR set they keep their
// board coordinates, else they belong to the current footprint and are measured from the
// component's origin. A free track becomes an obstacle on a document layer and copper elsewhere.
void ProcessTrack(bool isComponent, const TrackRecord &t) {
  State &s = St();
  if (IsPolygonTrack(t)) return;
  const bool keepout = IsKeepoutLayer(t.layer);
  if (isComponent) {
    ++s.traceCount;
    if (s.switchR) {
      const int32_t w = WidthDb(t.width);
      if (keepout)
        ObsSegAdd(ToDb(t.x1), ToDb(t.y1), ToDb(t.x2), ToDb(t.y2), w, 7, 0);
      else
        ForEachLayer(LayerMask(t.layer), [&](int16_t n) {
          ObsSegAdd(ToDb(t.x1), ToDb(t.y1), ToDb(t.x2), ToDb(t.y2), w, 7, n);
        });
      return;
    }
    auto store = [&](uint8_t layer) {
      const int16_t index = ObsCreate();
      auto rec = std::make_unique<Obs>();
      ObsGet(index, rec.get());
      rec->corners = 2;
      rec->corner[0] = {Minus(ToDb(t.x1), s.originX), Minus(ToDb(t.y1), s.originY), 0, 0};
      rec->corner[1] = {Minus(ToDb(t.x2), s.originX), Minus(ToDb(t.y2), s.originY), 0, 0};
      rec->width = WidthDb(t.width);
      rec->layer = layer;
      rec->owner = s.curSym;
      rec->type = 7;
      // A line of the footprint belongs to no net.
      if (rec->net == 0 && layer == 0) rec->net = kNoNet;
      ObsPut(index, rec.get());
      showObstacle(index);
    };
    if (keepout)
      store(0);
    else
      ForEachLayer(LayerMask(t.layer), [&](int16_t n) { store(uint8_t(n)); });
    return;
  }
  const int32_t x1 = ToDb(t.x1), y1 = ToDb(t.y1), x2 = ToDb(t.x2), y2 = ToDb(t.y2);
  if (IsDocumentLayer(t.layer)) {
    AddLineObstacle(0, t.width, keepout ? 0 : LayerMask(t.layer), x1, y1, x2, y2);
    ++s.traceCount;
  } else {
    AddCopperSegment(t.width, LayerMask(t.layer), x1, y1, x2, y2, t.net);
  }
}

// A half size below zero is taken as none: a half of 300 with a solder value of -400 added gives
// extents of 0.
PadShape roundPad(int32_t half) {
  PadShape p{};
  p.shape = PAD_ROUND;
  for (auto &e : p.extent)
    e = half < 0 ? 0 : half;
  return p;
}

// The via's Protel layers as board layers, and whether it goes through.
uint32_t ViaLayerMask(int32_t code, bool &through) {
  // Codes outside 0 to 7 keep this pair, layers 15 and 16. Code 3 gives 5 and 6, code 7 gives 13
  // and 14, and code 0 takes in all of 1 to 16.
  int lo = 15, hi = 16;
  through = code == 0;
  if (code == 0) {
    lo = 1;
    hi = 16;
  } else if (code >= 1 && code <= 7) {
    lo = 2 * code - 1;
    hi = 2 * code;
  }
  uint32_t mask = 0;
  for (int l = lo; l <= hi; ++l)
    mask |= LayerMask(l);
  return mask;
}

// Later steps overwrite earlier ones, so their order counts: the copper pads first, then the extra
// layers of a through via, and the drill and plane layers last. With no hole the drill and plane
// layers keep what the earlier steps gave them.
void SetViaPadstackLayers(Thru &t, int32_t half, uint32_t mask, int32_t holeHalf, bool through,
                          const ViaRecord &v) {
  State &s = St();
  const bool v27 = SubAtLeast(2.7);
  const int32_t solder = v27 ? HalfDb(v.solder) : 0;
  const int32_t clearance = v27 ? HalfDb(v.clearance) : 0;
  const int32_t fifteen = SubAtLeast(2.0) ? 15000 * s.unitFactor : 15 * s.unitFactor;
  // From subversion 2.7 the plane opening is measured from the pad's edge by the record's own
  // clearance; before that it is the hole widened by a fixed 15 mils, written 15000 where the file
  // counts thousandths.
  const int32_t ring = v27 ? half + clearance : holeHalf + fifteen;
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers; ++n)
    t.pad[n] = (mask & (1u << (n - 1))) ? roundPad(half) : PadShape{};
  if (through)
    ForEachLayer(PasteSolderMask(34, 4), [&](int16_t n) { t.pad[n] = roundPad(half + solder); });
  if (holeHalf == 0) return;
  if (through) ForEachLayer(PasteSolderMask(34, 3), [&](int16_t n) { t.pad[n] = PadShape{}; });
  ForEachLayer(DrillLayers(), [&](int16_t n) { t.pad[n] = roundPad(holeHalf); });
  ForEachLayer(PlaneLayers(), [&](int16_t n) { t.pad[n] = roundPad(ring); });
}

// Padstacks 1 to planePadstackCount are those already given out, and a round pad of this size on
// layer 1 is a match. Otherwise the next template via is claimed: with 2 of 5 given out, the new
// size becomes padstack 3, named VIA 3. When none is left the answer is padstack 1.
int16_t FindOrCreateVia(int32_t half) {
  State &s = St();
  Db h;
  DbGet(&h);
  const int16_t last = std::min<int16_t>(h.thruCount, s.planePadstackCount);
  Thru t;
  for (int16_t i = 1; i <= last; ++i) {
    ThruGet(i, &t);
    const PadShape &p = t.pad[1];
    if (p.shape == PAD_ROUND && p.extent[0] == half && p.extent[1] == half && p.extent[2] == half &&
        p.extent[3] == half)
      return i;
  }
  if (s.planePadstackCount >= s.templateViaCount) return 1;
  const int16_t index = ++s.planePadstackCount;
  ThruGet(index, &t);
  char name[32];
  std::snprintf(name, sizeof name, "VIA %d", int(index));
  t.name = NameCreate(name);
  ForEachLayer(~(s.documentationMask | s.planeMask), [&](int16_t n) {
    if (n <= h.layerCount) t.pad[n] = roundPad(half);
  });
  ThruPut(index, &t);
  PadstackChanged(index);
  return index;
}

// Unlike FindOrCreateVia, this builds the whole padstack first and compares it with the template's
// vias whether given out or not, so one that already fits is taken without using up another.
int16_t FindOrCreateVia2(int32_t half, const ViaRecord &v) {
  State &s = St();
  bool through = false;
  const uint32_t mask = ViaLayerMask(v.pair, through);
  auto built = std::make_unique<Thru>();
  *built = Thru{};
  SetViaPadstackLayers(*built, half, mask, HalfDb(v.hole), through, v);
  Thru t;
  for (int16_t i = 1; i <= s.templateViaCount; ++i) {
    ThruGet(i, &t);
    const char *name = t.name ? NameStr(t.name) : "";
    // Padstacks with these names are passed over even when their pads agree, so that an ordinary
    // via is not placed on one.
    if (std::strncmp(name, "P-PLANE", 7) == 0 || std::strncmp(name, "G-PLANE", 7) == 0) continue;
    if (SamePads(*built, t)) return i;
  }
  int16_t index = 1;
  bool rename = false;
  // The first size without a match reshapes padstack 1 and leaves its name; later ones claim the
  // next template via and are named after its index.
  if (s.firstVia) {
    s.firstVia = false;
  } else if (s.planePadstackCount >= s.templateViaCount) {
    return 1;
  } else {
    index = ++s.planePadstackCount;
    rename = true;
  }
  ThruGet(index, &t);
  if (rename) {
    char name[32];
    std::snprintf(name, sizeof name, "VIA %d", int(index));
    t.name = NameCreate(name);
  }
  const int16_t layers = LayerCount();
  for (int16_t n = 1; n <= layers; ++n)
    t.pad[n] = built->pad[n];
  ThruPut(index, &t);
  PadstackChanged(index);
  SetHoleAttribute(index, v.hole);
  return index;
}

// A component via reshapes the footprint pad under it.
void componentVia(const ViaRecord &v, int32_t half) {
  State &s = St();
  if (s.curSym == 0) return;
  const int32_t x = Minus(ToDb(v.x), s.originX), y = Minus(ToDb(v.y), s.originY);
  auto sym = std::make_unique<Sym>();
  SymGet(s.curSym, sym.get());
  for (int16_t i = 1; i <= sym->hdr.pads; ++i) {
    // The match is exact, with no tolerance, and the first pad found ends the search. It is the
    // padstack that changes, so other pads standing on it take the new shape too.
    if (sym->pad[i].x != x || sym->pad[i].y != y) continue;
    const int16_t thru = sym->pad[i].thru;
    Thru t;
    ThruGet(thru, &t);
    if (s.version >= 6) {
      bool through = false;
      const uint32_t mask = ViaLayerMask(v.pair, through);
      SetViaPadstackLayers(t, half, mask, HalfDb(v.hole), through, v);
    } else {
      // A version 4 via names no layer pair, so the pad stays on the layers it already had and
      // takes the new round shape there.
      const int16_t layers = LayerCount();
      for (int16_t n = 1; n <= layers; ++n)
        if (t.pad[n].shape != 0) t.pad[n] = roundPad(half);
    }
    ThruPut(thru, &t);
    PadstackChanged(thru);
    SetHoleAttribute(thru, v.hole);
    return;
  }
}

} // namespace

void AddVia(int32_t x, int32_t y, int16_t thru, int16_t net) {
  // A via stands on one of the template's via padstacks: a padstack past
  // them (a template with fewer vias than the file's plane connections
  // want) gives the first via, and a template without vias none.
  if (thru < 1 || thru > St().templateViaCount) {
    tr::LogLineError(St().reader, "%s", LangStr(58444));
    if (St().templateViaCount < 1) return;
    thru = 1;
  }
  auto conn = std::make_unique<Conn>();
  *conn = Conn{};
  conn->corners = 1;
  // A single corner with a padstack number in its word makes this connection a via; the segments
  // of AddCopperSegment have two corners that hold layer and width.
  conn->corner[0] = {x, y, uint32_t(uint8_t(thru)) << CORNER_VIA_SHIFT};
  conn->net = net;
  SegAdd(conn.get());
}

void ParseTrackRecord() {
  State &s = St();
  // The letter has to be taken before the values are read, since they replace the token.
  const bool isComponent = s.tok.text[0] == 'C';
  TrackRecord t;
  NextLine();
  if (s.version >= 6) {
    const int count = SubAtLeast(2.7) ? 14 : 11;
    for (int i = 1; i <= count; ++i) {
      if (!NextValue(kInt)) break;
      // Values are counted from 1, and one with a null slot is read and dropped. Below subversion
      // 2.7 the record ends at 11, so polygon, the twelfth, stays 0 and no track counts as part of
      // a pour.
      int32_t *f[] = {nullptr,  nullptr, nullptr, &t.x1,   &t.y1,      &t.x2,   &t.y2,  &t.width,
                      &t.layer, nullptr, &t.net,  nullptr, &t.polygon, nullptr, nullptr};
      if (f[i]) *f[i] = s.tok.intValue;
    }
    PtDiscardRest(s.reader);
    ++s.v6Tracks;
    char text[64];
    kv::MsgFormat<58415>(text, sizeof text, long(s.v6Tracks));
    tr::Status(11, text);
  } else {
    int32_t *f[] = {&t.x1, &t.y1, &t.x2, &t.y2, &t.width, &t.layer};
    for (int32_t *v : f) {
      Next(kInt);
      *v = s.tok.intValue;
    }
  }
  ProcessTrack(isComponent, t);
}

void ParseViaRecord() {
  State &s = St();
  const bool isComponent = s.tok.text[0] == 'C';
  ViaRecord v;
  NextLine();
  if (s.version >= 6) {
    const int count = SubAtLeast(2.7) ? 13 : 10;
    for (int i = 1; i <= count; ++i) {
      if (!NextValue(kInt)) break;
      int32_t *f[] = {nullptr, nullptr, nullptr, &v.x,    &v.y,      &v.diameter,  &v.hole,
                      nullptr, &v.pair, &v.net,  nullptr, &v.solder, &v.clearance, nullptr};
      if (f[i]) *f[i] = s.tok.intValue;
    }
    PtDiscardRest(s.reader);
  } else {
    int32_t *f[] = {&v.x, &v.y, &v.diameter, &v.hole};
    for (int32_t *p : f) {
      Next(kInt);
      *p = s.tok.intValue;
    }
  }
  const int32_t half = HalfDb(v.diameter);
  if (isComponent) {
    componentVia(v, half);
    return;
  }
  // A version 4 via carries no net number, so it is handed on with net 0.
  if (s.version >= 6)
    AddVia(ToDb(v.x), ToDb(v.y), FindOrCreateVia2(half, v), NetByNumber(v.net));
  else
    AddVia(ToDb(v.x), ToDb(v.y), FindOrCreateVia(half), 0);
}

} // namespace protel
