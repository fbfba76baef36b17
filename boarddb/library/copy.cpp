// Footprint copy between databases.
//
// A copy reads from one context and writes to another, so every step
// selects the context it works on and a Reselect guard gives the caller's
// context back on every way out. Names travel as text: a handle means
// something only in the database that made it.
#include "boarddb/library/copy.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

constexpr int32_t kMsgUnitsDiffer = 65179;
constexpr int32_t kErrMode = 5242964;
constexpr int kModeUserDiv = 0, kModeInch = 1;

// The conversion of the copy step under way.
struct Units {
  int mode = -1; // not set yet
  double us = 1, fs = 1, ud = 1, fd = 1;
  int32_t srcGrid = 1, dstGrid = 1; // display grids
};
Units g_units;

// Gives the caller's context back when a step ends.
struct Reselect {
  int16_t previous = CurrentDb() ? DbCurrent() : 0;
  Reselect() = default;
  Reselect(const Reselect &) = delete;
  ~Reselect() {
    if (previous) DbSelect(previous);
  }
};

Db headerOf(int16_t db) {
  DbSelect(db);
  Db h;
  DbGet(&h);
  return h;
}

int16_t layerCountOf(int16_t db) {
  DbSelect(db);
  return CurrentDb()->hdr.layerCount;
}

std::string nameText(uint32_t handle) { return NameStr(handle); }

// The destination layer -> source layer pairing of one copy step.
struct LayerPairs {
  int16_t count = 0; // destination layers
  int16_t src[LEV_SLOTS] = {};
};

// The pairing of the footprint copy under way: its layers do not change
// while it runs, and every padstack, obstacle and text of it asks.
struct PairCache {
  bool valid = false;
  int16_t src = 0, dst = 0;
  LayerPairs pairs;
};
PairCache g_pairCache;

LayerPairs pairLayers(int16_t src, int16_t dst) {
  if (g_pairCache.valid && g_pairCache.src == src && g_pairCache.dst == dst)
    return g_pairCache.pairs;
  LayerPairs p;
  p.count = layerCountOf(dst);
  for (int16_t i = 1; i <= p.count && i < LEV_SLOTS; ++i)
    p.src[i] = LevMatch(dst, i, src);
  return p;
}

int32_t clampCoord(double e) {
  // An infinite inch factor of a damaged header times a zero length.
  if (std::isnan(e)) return 0;
  if (e >= double(COORD_UNSET)) return COORD_UNSET;
  if (e <= -double(COORD_UNSET)) return -COORD_UNSET;
  return int32_t(e); // toward zero
}

PadShape convertPad(const PadShape &p) {
  PadShape c = p;
  for (int32_t &e : c.extent)
    e = DbCopyConvert(e);
  c.reserved16 = DbCopyConvert(p.reserved16);
  // The destination's drill layer decides which pads grow.
  c.flags &= uint8_t(~PAD_FLAG_GROW);
  return c;
}

// A layer pad whose extent snapped to nothing is no pad, as the store keeps
// it; compared in that form, a second copy finds the padstack the first
// one made.
void asStored(PadShape &p) {
  for (int32_t e : p.extent)
    if (e == 0) p.shape = PAD_UNDEF;
  if (p.shape == PAD_UNDEF)
    for (int32_t &e : p.extent)
      e = 0;
}

// The source padstack p in destination units and layers: a destination
// layer that no source layer pairs with gets no pad.
Thru convertThru(int16_t src, const Thru &p, int16_t dst) {
  const LayerPairs pairs = pairLayers(src, dst);
  DbCopyUnits(src, dst);
  Thru c = p;
  c.id = 0;
  c.pad[0] = convertPad(p.pad[0]);
  for (int s = 1; s < LEV_SLOTS; ++s) {
    c.pad[s] = s <= pairs.count && pairs.src[s] ? convertPad(p.pad[pairs.src[s]]) : PadShape{};
    asStored(c.pad[s]);
    if (c.flags & THRU_FLAG_LGTHERMAL)
      c.pad[s].flags |= PAD_FLAG_LGTHERMAL;
    else
      c.pad[s].flags &= uint8_t(~PAD_FLAG_LGTHERMAL);
  }
  return c;
}

// Padstack thru of the current database equals c as its Put would store
// it: the grow flags are the database's own derivation and are not
// compared.
bool samePadstack(int16_t thru, const Thru &c) {
  const Thru &s = ThruGetRef(thru);
  if (s.flags != c.flags) return false;
  const int16_t layers = CurrentDb()->hdr.layerCount;
  for (int i = 1; i <= layers && i < LEV_SLOTS; ++i) {
    const PadShape &a = s.pad[i], &b = c.pad[i];
    for (int k = 0; k < 4; ++k)
      if (a.extent[k] != b.extent[k]) return false;
    if (a.reserved16 != b.reserved16 || a.shape != b.shape || a.rotation != b.rotation ||
        (a.flags & ~PAD_FLAG_GROW) != (b.flags & ~PAD_FLAG_GROW))
      return false;
  }
  return true;
}

// "name_k", the name cut so that the whole stays a storable name.
std::string suffixed(const std::string &name, int k) {
  const std::string tail = "_" + std::to_string(k);
  const size_t room = NAME_MAX_SIZE - 1 - tail.size();
  return (name.size() > room ? name.substr(0, room) : name) + tail;
}

int16_t createPadstack(Thru &c, const std::string &name) {
  const int16_t t = ThruCreate();
  if (!name.empty())
    c.name = NameCreate(name.c_str());
  else
    c.name = ThruGetRef(t).name;
  ThruPut(t, &c);
  return t;
}

// The item's copies: once on all layers, or once on each destination
// layer paired with its layer. put stores one copy on a layer.
template <class Put> void onPairedLayers(int16_t src, int16_t dst, uint8_t layer, Put put) {
  if (layer == 0) {
    DbSelect(dst);
    put(uint8_t(0));
    return;
  }
  const LayerPairs pairs = pairLayers(src, dst);
  DbSelect(dst);
  for (int16_t i = 1; i <= pairs.count && i < LEV_SLOTS; ++i)
    if (pairs.src[i] == layer) put(uint8_t(i));
}

} // namespace

void DbCopyUnits(int16_t src, int16_t dst) {
  Reselect back;
  const Db s = headerOf(src), d = headerOf(dst);
  Units u;
  u.us = s.UserDiv, u.fs = s.InchFactor, u.ud = d.UserDiv, u.fd = d.InchFactor;
  u.srcGrid = s.DisplayGrid > 0 ? s.DisplayGrid : 1;
  u.dstGrid = d.DisplayGrid > 0 ? d.DisplayGrid : 1;
  const double x = std::fabs(u.us / u.ud * u.fs / u.fd * 100.0);
  u.mode = std::fabs(x - 100.0) > 1.0 ? kModeInch : kModeUserDiv;
  if (u.mode == kModeInch) LogStr(LangStr(kMsgUnitsDiffer));
  g_units = u;
}

int32_t DbCopyConvert(int32_t v) {
  if (v == COORD_UNSET || v == -COORD_UNSET) return v;
  const Units &u = g_units;
  double e;
  if (u.mode == kModeInch) {
    e = v / u.fd * u.fs;
  } else if (u.mode == kModeUserDiv) {
    e = u.ud / u.us * v;
  } else {
    ComErrExpect(kErrMode);
    return v;
  }
  const int64_t r = clampCoord(e);
  const int64_t ud = int64_t(u.ud);
  const int64_t g = r % ud, ag = g < 0 ? -g : g;
  int64_t out = r;
  if (ag <= 1)
    out = r - g;
  else if (ud - ag <= 1)
    out = r < 0 ? r - (ud - ag) : r + (ud - ag);
  return clampCoord(double(out));
}

int16_t LevMatch(int16_t a, int16_t layer, int16_t b) {
  Reselect back;
  DbSelect(a);
  Lev l;
  LevGet(layer, &l);
  const std::string want[3] = {FoldCase(nameText(l.name)), FoldCase(nameText(l.nickname)),
                               FoldCase(nameText(l.libName))};
  DbSelect(b);
  const int16_t count = CurrentDb()->hdr.layerCount;
  // A name match anywhere wins over a nickname match, and that over a match
  // of the library name, which many inner layers share.
  uint32_t Lev::*fields[3] = {&Lev::name, &Lev::nickname, &Lev::libName};
  for (int f = 0; f < 3; ++f) {
    if (want[f].empty()) continue;
    for (int16_t i = 1; i <= count && i < LEV_SLOTS; ++i)
      if (FoldCase(nameText(LevRef(i).*fields[f])) == want[f]) return i;
  }
  return 0;
}

int16_t ThruCopyTo(int16_t src, const Thru &p, int16_t dst, int createIfDiffers) {
  Reselect back;
  Thru c = convertThru(src, p, dst);
  DbSelect(src);
  const std::string name = nameText(p.name);
  DbSelect(dst);
  int16_t t = name.empty() ? 0 : ThruFind(name.c_str());
  if (t == 0) return createPadstack(c, name);
  if (samePadstack(t, c)) return t;
  if (!createIfDiffers) return 0;
  for (int k = 1;; ++k) {
    const std::string alt = suffixed(name, k);
    t = ThruFind(alt.c_str());
    if (t == 0) return createPadstack(c, alt);
    if (samePadstack(t, c)) return t;
  }
}

int16_t SymCopyTo(int16_t src, const Sym &f, int16_t dst) {
  Reselect back;
  DbSelect(src);
  const int16_t pads = f.hdr.pads < 0 ? 0 : f.hdr.pads > SYM_MAX_PADS ? SYM_MAX_PADS : f.hdr.pads;
  const std::string name = nameText(f.hdr.name);
  std::vector<std::string> padNames(size_t(pads) + 1);
  for (int i = 1; i <= pads; ++i)
    padNames[size_t(i)] = nameText(f.pad[i].name);
  DbCopyUnits(src, dst);
  DbSelect(dst);
  auto rec = std::make_unique<Sym>();
  rec->hdr.name = NameCreate(name.c_str());
  rec->hdr.id = 0;
  rec->hdr.pads = pads;
  rec->hdr.reserved10 = f.hdr.reserved10;
  rec->hdr.reserved12 = f.hdr.reserved12;
  rec->hdr.Derived = 0; // no copy of a footprint of this board
  for (int k = 0; k < 4; ++k)
    rec->hdr.carried[k] = DbCopyConvert(f.hdr.carried[k]);
  for (int i = 1; i <= pads; ++i) {
    SymPad &d = rec->pad[i];
    const SymPad &s = f.pad[i];
    d.name = NameCreate(padNames[size_t(i)].c_str());
    d.x = DbCopyConvert(s.x);
    d.y = DbCopyConvert(s.y);
    d.thru = s.thru;
    d.rules = s.rules;
    d.options = s.options;
  }
  const int16_t sym = SymCreate();
  SymPut(sym, rec.get());
  return sym;
}

void ObsCopyTo(int16_t src, const Obs &o, int16_t dst) {
  Reselect back;
  DbSelect(src);
  const std::string name = nameText(o.name);
  auto c = std::make_unique<Obs>();
  ObsCopy(*c, o);
  DbCopyUnits(src, dst);
  DbSelect(dst);
  c->name = NameCreate(name.c_str());
  c->id = 0;
  c->width = DbCopyConvert(o.width);
  c->Grid = DbCopyConvert(o.Grid);
  const int64_t steps = int64_t(o.gridSteps) * g_units.srcGrid;
  const int32_t length = DbCopyConvert(steps > COORD_UNSET - 1 ? COORD_UNSET - 1 : int32_t(steps));
  const int64_t newSteps = length / g_units.dstGrid;
  c->gridSteps = uint16_t(newSteps < 0 ? 0 : newSteps > 65535 ? 65535 : newSteps);
  if (c->net > 0) c->net = OBS_NO_NET;
  c->zero42 = 0;
  for (int i = 0; i < c->corners && i <= OBS_MAX_CORNERS; ++i) {
    c->corner[i].x = DbCopyConvert(o.corner[i].x);
    c->corner[i].y = DbCopyConvert(o.corner[i].y);
  }
  auto one = std::make_unique<Obs>();
  onPairedLayers(src, dst, o.layer, [&](uint8_t layer) {
    *one = *c;
    one->layer = layer;
    ObsPut(ObsCreate(), one.get());
  });
}

void TextCopyTo(int16_t src, const Text &t, int16_t dst) {
  Reselect back;
  DbSelect(src);
  const std::string name = nameText(t.name);
  DbCopyUnits(src, dst);
  DbSelect(dst);
  Text c = t;
  c.name = NameCreate(name.c_str());
  c.id = 0;
  c.W = DbCopyConvert(t.W);
  c.H = DbCopyConvert(t.H);
  c.x = DbCopyConvert(t.x);
  c.y = DbCopyConvert(t.y);
  c.Rad = DbCopyConvert(t.Rad);
  onPairedLayers(src, dst, t.layer, [&](uint8_t layer) {
    Text one = c;
    one.layer = layer;
    TextPut(TextCreate(), &one);
  });
}

int16_t DbCopySym(int16_t src, int16_t sym, int16_t dst, int mode) {
  Reselect back;
  struct PairScope {
    explicit PairScope(LayerPairs p, int16_t src, int16_t dst) {
      g_pairCache = {true, src, dst, p};
    }
    ~PairScope() { g_pairCache.valid = false; }
  } pairScope(pairLayers(src, dst), src, dst);
  DbSelect(src);
  auto f = std::make_unique<Sym>();
  SymGet(sym, f.get());
  // Every pad of one source padstack gets the same destination padstack.
  std::map<int16_t, int16_t> memo;
  for (int i = 1; i <= f->hdr.pads && i <= SYM_MAX_PADS; ++i) {
    const int16_t from = f->pad[i].thru;
    auto [entry, fresh] = memo.try_emplace(from, int16_t(0));
    if (fresh) {
      DbSelect(src);
      Thru t;
      ThruGet(from, &t);
      entry->second = ThruCopyTo(src, t, dst, 1);
    }
    f->pad[i].thru = entry->second;
  }
  const int16_t newSym = SymCopyTo(src, *f, dst);

  // Board items become the footprint's relative to the first component
  // that uses it.
  DbSelect(src);
  int32_t dx = 0, dy = 0;
  bool placed = false;
  if (mode == 1) {
    if (const int16_t c = CompSymNext(0, sym)) {
      dx = -CompRef(c).x, dy = -CompRef(c).y;
      placed = true;
    }
  }
  auto o = std::make_unique<Obs>();
  const int16_t obsCount = CurrentDb()->hdr.obsCount;
  for (int16_t i = 1; i <= obsCount; ++i) {
    DbSelect(src);
    if (ObsGet(i, o.get()) == 0) continue;
    if (o->type == OBS_MATRIX || (o->flags2 & OBS_FLAG2_DRILLCHART)) continue;
    if (o->owner == 0) {
      if (!placed) continue;
      ObsRotate(o.get(), dx, dy, 0);
    } else if (o->owner != sym) {
      continue;
    }
    o->owner = newSym;
    ObsCopyTo(src, *o, dst);
  }
  DbSelect(src);
  const int16_t textCount = CurrentDb()->hdr.textCount;
  for (int16_t i = 1; i <= textCount; ++i) {
    DbSelect(src);
    const Text *stored = TextRef(i);
    if (!stored || (stored->flags & TEXT_FLAG_DRILLCHART)) continue;
    Text t = *stored;
    if (t.owner == 0) {
      if (!placed) continue;
      TextRotate(&t, dx, dy, 0);
    } else if (t.owner != sym) {
      continue;
    }
    t.owner = newSym;
    TextCopyTo(src, t, dst);
  }
  return newSym;
}

} // namespace kv
