// The kind dispatch.
#include "boarddb/core/obj.h"

#include <algorithm>

#include "boarddb/core/database.h"
#include "boarddb/core/records.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// One row per kind that the dispatch reaches; a null entry means the
// operation does not exist for the kind.
struct KindOps {
  int16_t kind;
  int16_t (*create)();
  void (*erase)(int16_t index);
  void (*get)(int16_t index, void *rec);
  // The record is passed without const because some stores' Put functions take a plain pointer;
  // those that take a const one are adapted by the wrappers below.
  void (*put)(int16_t index, void *rec);
};

// The store function is a template argument, so each instance is an ordinary function of the row's
// exact type that casts rec back to R. Calling the store through a cast function pointer instead
// would be undefined behaviour. Nothing checks that rec really is an R: the kind passed by the
// caller must match the record.
template <class R, void (*F)(int16_t, R *)> void getAs(int16_t i, void *rec) {
  F(i, static_cast<R *>(rec));
}
template <class R, void (*F)(int16_t, R *)> void putAs(int16_t i, void *rec) {
  F(i, static_cast<R *>(rec));
}
// A function taking const R * can't be the F of putAs, since function pointer types must match
// exactly, hence this third form.
template <class R, void (*F)(int16_t, const R *)> void putConstAs(int16_t i, void *rec) {
  F(i, static_cast<const R *>(rec));
}

void getSf(int16_t i, void *rec) { SfGetNumber(i, static_cast<Sf *>(rec)); }
void putSf(int16_t i, void *rec) { SfPutNumber(i, static_cast<Sf *>(rec)); }
void getPs(int16_t, void *rec) { PsGet(static_cast<Ps *>(rec)); }
void putPs(int16_t, void *rec) { PsPut(static_cast<const Ps *>(rec)); }

// The key is taken from the four fields kind, ownerKind, owner and sub of the same record that
// receives the result, so the caller must fill them in first.
void getAttr(int16_t, void *rec) {
  Attr &a = *static_cast<Attr *>(rec);
  AttrGet(a.kind, a.ownerKind, a.owner, a.sub, &a);
}
void putAttr(int16_t, void *rec) { AttrPut(static_cast<const Attr *>(rec)); }
void getPinMap(int16_t, void *rec) {
  PinMap &p = *static_cast<PinMap *>(rec);
  PinMapGet(p.DbUID, p.DbPin, &p);
}
void putPinMap(int16_t, void *rec) { PinMapPut(static_cast<const PinMap *>(rec)); }

void deletePack(int16_t i) { PackDelete(i); }
void deleteLev(int16_t i) { LevDelete(i); }
void getObs(int16_t i, void *rec) { ObsGet(i, static_cast<Obs *>(rec)); }

// A new kind needs a row here to be reached by the four operations, and a case in ObjRenumber,
// which doesn't use this table.
const KindOps kOps[] = {
    {KIND_SF, nullptr, nullptr, &getSf, &putSf},
    {KIND_PS, nullptr, nullptr, &getPs, &putPs},
    {KIND_LEV, &LevCreate, &deleteLev, &getAs<Lev, LevGet>, &putAs<Lev, LevPut>},
    {KIND_THRU, &ThruCreate, &ThruDelete, &getAs<Thru, ThruGet>, &putAs<Thru, ThruPut>},
    {KIND_SYM, &SymCreate, &SymDelete, &getAs<Sym, SymGet>, &putAs<Sym, SymPut>},
    {KIND_PACK, nullptr, &deletePack, &getAs<Pack, PackGet>, &putAs<Pack, PackPut>},
    {KIND_COMP, &CompCreate, &CompDelete, &getAs<Comp, CompGet>, &putAs<Comp, CompPut>},
    {KIND_NET, &NetCreate, &NetDelete, &getAs<Net, NetGet>, &putAs<Net, NetPut>},
    {KIND_CONN, &ConnCreate, &ConnDelete, &getAs<Conn, ConnGet>, &putAs<Conn, ConnPut>},
    {KIND_OBS, &ObsCreate, &ObsDelete, &getObs, &putAs<Obs, ObsPut>},
    {KIND_TEXT, &TextCreate, &TextDelete, &getAs<Text, TextGet>, &putAs<Text, TextPut>},
    {KIND_COLOR, &DbColorCreate, &DbColorDelete, &getAs<Color, DbColorGet>,
     &putConstAs<Color, DbColorPut>},
    {KIND_ATTR, nullptr, nullptr, &getAttr, &putAttr},
    {KIND_RPT, &RptCreate, &RptDelete, &getAs<Rpt, RptGet>, &putConstAs<Rpt, RptPut>},
    {KIND_ERROR, &DbErrorCreate, &DbErrorDelete, &getAs<Error, DbErrorGet>,
     &putConstAs<Error, DbErrorPut>},
    {KIND_APP, &DbAppCreate, &DbAppDelete, &getAs<App, DbAppGet>, &putConstAs<App, DbAppPut>},
    {KIND_PINMAP, nullptr, nullptr, &getPinMap, &putPinMap},
};

// A null result means the kind has no row; callers test it together with the entry they need, so
// both cases end in the same error.
const KindOps *opsOf(int16_t kind) {
  for (const KindOps &o : kOps)
    if (o.kind == kind) return &o;
  return nullptr;
}

// A reference rewritten through the map when its old value is 0..limit.
template <class T> void remap(T &ref, const int16_t *map, int16_t limit) {
  // Both bounds guard the read of map, which must therefore hold limit + 1 entries, entry 0
  // included. With limit 3 and map {0, 2, 1, 0}, a reference of 1 becomes 2, 3 becomes 0, and 5 or
  // -1 stays.
  if (ref >= 0 && ref <= limit) ref = T(map[ref]);
}

// An owner field of obstacles and texts: a footprint above 0, a component
// (negated) below 0.
void remapOwner(int16_t &owner, int16_t kind, const int16_t *map, int16_t limit) {
  if (kind == KIND_SYM && owner > 0) remap(owner, map, limit);
  // The map is indexed by the positive component number and the sign is put back: owner -3 with
  // map[3] = 7 becomes -7. The negation is done in int, so -32768 gives 32768, which exceeds any
  // limit and is left alone.
  if (kind == KIND_COMP && owner < 0 && -owner <= limit) owner = int16_t(-map[-owner]);
}

void renumberConn(int16_t kind, const int16_t *map, int16_t limit, Conn &c) {
  // The count comes from the record, so it is clamped to keep the walk inside the corner array.
  const int n = std::clamp<int>(c.corners, 0, CONN_MAX_CORNERS);
  for (int k = 0; k < n; ++k) {
    uint32_t &info = c.corner[k].info;
    if (kind == KIND_LEV) {
      int layer = int(info >> CORNER_LAYER_SHIFT);
      // Layer 0 is skipped here, so map[0] isn't consulted, unlike in remap. Only the layer bits
      // of info are replaced, with the low five bits of the map entry: an entry of 33 would be
      // stored as 1.
      if (layer != 0 && layer <= limit)
        info = (info & ~CORNER_LAYER_MASK) | uint32_t(map[layer] & 0x1F) << CORNER_LAYER_SHIFT;
    }
    if (kind == KIND_THRU) {
      int via = int((info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT);
      // The same rule holds for the via bits, which take the low eight bits of the entry: 300
      // would be stored as 44.
      if (via != 0 && via <= limit)
        info = (info & ~CORNER_VIA_MASK) | uint32_t(map[via] & 0xFF) << CORNER_VIA_SHIFT;
    }
  }
  if (kind == KIND_NET) remap(c.net, map, limit);
  if (kind == KIND_COMP) {
    remap(c.compA, map, limit);
    remap(c.compB, map, limit);
  }
}

} // namespace

int16_t ObjCreate(int16_t kind) {
  const KindOps *o = opsOf(kind);
  // The code relies on ComErrInt not returning, as the next line goes through o.
  if (!o || !o->create) ComErrInt(5220029, kind);
  return o->create();
}

void ObjDelete(int16_t kind, int16_t index) {
  const KindOps *o = opsOf(kind);
  if (!o || !o->erase) ComErrInt(5220039, kind);
  o->erase(index);
}

void ObjGet(int16_t kind, int16_t index, void *rec) {
  // The board is required before the kind is looked up, so this check comes ahead of the one for a
  // bad kind.
  RequireDb(5220201);
  const KindOps *o = opsOf(kind);
  if (!o || !o->get) ComErrInt(5220049, kind);
  o->get(index, rec);
}

void ObjPut(int16_t kind, int16_t index, void *rec) {
  RequireDb(5220204);
  const KindOps *o = opsOf(kind);
  if (!o || !o->put) ComErrInt(5220059, kind);
  o->put(index, rec);
}

// The record's kind picks the case, then kind picks the fields; a pair with no rule in its case
// leaves the record unchanged. Rewriting is in place, so apply a map just once to each record:
// with the swap {0, 2, 1}, a second pass would turn 1 into 2 and back into 1.
void ObjRenumber(int16_t kind, const int16_t *map, int16_t limit, int16_t recKind, void *rec) {
  switch (recKind) {
  case KIND_LEV:
    if (kind == KIND_LEV) remap(static_cast<Lev *>(rec)->mirror, map, limit);
    return;
  case KIND_THRU:
    // Pads are held in an array with one slot per layer, so the layer is a position there and not
    // a field that remap could rewrite.
    if (kind == KIND_LEV) ComErrInt(5220493, kind);
    return;
  case KIND_SYM:
    if (kind == KIND_THRU) {
      Sym &s = *static_cast<Sym *>(rec);
      const int n = std::clamp<int>(s.hdr.pads, 0, SYM_MAX_PADS);
      // Pads count from 1; slot 0 is unused.
      for (int i = 1; i <= n; ++i)
        remap(s.pad[i].thru, map, limit);
    }
    return;
  case KIND_COMP: {
    Comp &c = *static_cast<Comp *>(rec);
    if (kind == KIND_SYM) remap(c.footprint, map, limit);
    if (kind == KIND_PACK) remap(c.package, map, limit);
    if (kind == KIND_COMP) remap(c.Cluster, map, limit);
    return;
  }
  case KIND_NET:
    // This pair is refused outright, so a caller can't take the net for rewritten; other kinds
    // leave it as it is.
    if (kind == KIND_LEV) ComErrInt(5220445, kind);
    return;
  case KIND_CONN:
    renumberConn(kind, map, limit, *static_cast<Conn *>(rec));
    return;
  case KIND_OBS: {
    Obs &o = *static_cast<Obs *>(rec);
    if (kind == KIND_LEV) remap(o.layer, map, limit);
    // The extra test keeps a net of 0 out of the map, whatever map[0] holds.
    if (kind == KIND_NET && o.net > 0) remap(o.net, map, limit);
    remapOwner(o.owner, kind, map, limit);
    return;
  }
  case KIND_TEXT: {
    Text &t = *static_cast<Text *>(rec);
    if (kind == KIND_LEV) remap(t.layer, map, limit);
    remapOwner(t.owner, kind, map, limit);
    return;
  }
  case KIND_COLOR:
    if (kind == KIND_LEV) remap(static_cast<Color *>(rec)->L, map, limit);
    return;
  case KIND_ATTR: {
    Attr &a = *static_cast<Attr *>(rec);
    // What owner and sub refer to depends on the kinds stored beside them. The two tests are
    // independent, so both fields are rewritten when both kinds match.
    if (a.ownerKind == kind) remap(a.owner, map, limit);
    if (a.secondKind == kind) remap(a.sub, map, limit);
    return;
  }
  case KIND_ERROR:
    if (kind == KIND_LEV) remap(static_cast<Error *>(rec)->L, map, limit);
    return;
  // These kinds are listed so that they pass unchanged; a kind with no case reaches the fatal
  // default.
  case KIND_SF:
  case KIND_PS:
  case KIND_PACK:
  case KIND_RPT:
  case KIND_APP:
    return;
  default:
    // The report names the kind being renumbered, as the other refusals do.
    ComErrInt(5220533, kind);
  }
}

} // namespace kv
