// The section writers of xchgback: how each section walks the board, how
// its records open and are numbered, where names stand for numbers, and
// the elements the record tables leave to the program (references, pads,
// pins, corners). The tables of vkx_records give every other element, so
// the reader and this writer agree on them.
//
// Board coordinates go out minus the header's reference point, whichever
// sections are chosen; the tables shift in 64 bits and never shift an
// unset value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/interchange/emit.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/mem.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "translators/common/status_lines.h"
#include "translators/interchange/vkx_records.h"
#include "translators/interchange/xchgback.h"

namespace xchgback {
namespace {

using xchg::Custom;
using xchg::WriteOptions;

// What every writer of one run shares.
struct State {
  Options o;
  WriteOptions w;
  Db hdr;
  const Sym *sym = nullptr;   // the footprint whose pads SymPads writes
  const Pack *pack = nullptr; // the package whose pins PackPins writes
};
State S;

[[noreturn]] void fatalMessage(int id) { SwError("%s", LangStr(uint16_t(id))); }

void keyLong(const char *key, int32_t n) {
  EmitOpen(key);
  EmitLong(n);
  EmitClose(0);
}
void keyQuote(const char *key, const char *text) {
  EmitOpen(key);
  EmitQuote(text);
  EmitClose(0);
}
void keyBool(const char *key, bool flag) {
  EmitOpen(key);
  if (!flag)
    EmitStr("Off");
  else if (S.o.v)
    EmitStr("On");
  EmitClose(0);
}

// The record's opening: its keyword, then its number and (N name), or under
// n its quoted name alone.
void openNamed(const char *key, int number, uint32_t name) {
  EmitOpen(key);
  if (S.o.n) {
    EmitQuote(NameStr(name));
    return;
  }
  EmitLong(number);
  keyQuote("N", NameStr(name));
}

void showCount(int line, const char *format, int n) {
  char text[64];
  snprintf(text, sizeof text, format, n);
  tr::Status(line, text);
}

// ---- references under n --------------------------------------------------

// A reference with bit 15 set is a negative index: a record no store holds.
void checkRef(int16_t ref, int fatal) {
  if (ref < 0) fatalMessage(fatal);
}
const char *compName(int16_t comp) {
  static Comp c;
  CompGet(comp, &c);
  return NameStr(c.name);
}
void writeSymRef(int16_t sym) {
  if (sym <= 0) return EmitQuote("");
  SymHeader h;
  SymGetHeader(sym, &h);
  EmitQuote(NameStr(h.name));
}
void writeCompRef(int16_t comp) {
  checkRef(comp, 43786);
  EmitQuote(comp == 0 ? "" : compName(comp));
}
void writePackRef(int16_t pack) {
  checkRef(pack, 43787);
  if (pack == 0) return EmitQuote("");
  PackHeader h;
  PackGetHeader(pack, &h);
  EmitQuote(NameStr(h.name));
}
void writeNetRef(int16_t net) {
  checkRef(net, 43788);
  if (net == 0) return EmitQuote("");
  Net n;
  NetGet(net, &n);
  EmitQuote(NameStr(n.name));
}
// The name of pad pin of component comp's footprint.
void writePinRef(int16_t comp, int16_t pin) {
  checkRef(comp, 43789);
  if (comp == 0 || pin == 0) return EmitQuote("");
  Comp c;
  CompGet(comp, &c);
  if (pin < 0 || c.footprint <= 0 || pin > SymPads(c.footprint)) fatalMessage(43791);
  SymPad pad;
  SymGetPad(&c, pin, &pad);
  EmitQuote(NameStr(pad.name));
}

// The owner of an obstacle or text: a footprint when positive, minus a
// component when negative.
const char *ownerName(int16_t owner) {
  if (owner > 0) {
    static SymHeader h;
    SymGetHeader(owner, &h);
    return NameStr(h.name);
  }
  if (owner < 0) return compName(int16_t(-owner));
  return "";
}

// ---- the elements the tables leave to the program --------------------------

void writeDrillSizes(const Db &h) {
  for (int i = 1; i <= h.drillCount && i <= DRILL_SIZES; ++i) {
    const DrillSize &d = h.drill[i - 1];
    EmitOpen("DrillSize");
    keyLong("Diam", int32_t(int64_t(d.halfDiam) * 2));
    keyLong("Symbol", d.Symbol);
    if (d.DrlTol) keyQuote("DrlTol", NameStr(d.DrlTol));
    if (d.DrlNote) keyQuote("DrlNote", NameStr(d.DrlNote));
    EmitClose(1);
  }
}

void writeMirror(const Lev &l) {
  if (!S.o.v && l.mirror == 0) return;
  EmitOpen("Mirror");
  if (S.o.n) {
    Lev m;
    LevGet(l.mirror, &m);
    EmitQuote(NameStr(m.name));
  } else {
    EmitLong(l.mirror);
  }
  EmitClose(0);
}

uint32_t exitRuleName(uint8_t rules) {
  if (rules & 0x1) return NameCreate("Any");
  if (rules & 0x2) return NameCreate("Long");
  return NameCreate("Std");
}

void writeSymPads(const SymHeader &h) {
  for (int i = 1; i <= h.pads; ++i) {
    const SymPad &p = S.sym->pad[i];
    EmitOpen("P");
    if (S.o.n) {
      EmitQuote(NameStr(p.name));
    } else {
      EmitLong(i);
      keyQuote("N", NameStr(p.name));
    }
    EmitLong(p.x);
    EmitLong(p.y);
    EmitLong(p.thru);
    keyQuote("ExitRule", NameStr(exitRuleName(p.rules)));
    if (p.rules & SYMPAD_RULE_PREF_THERMAL) keyBool("PreferredThermalRelief", true);
    if (p.rules & SYMPAD_RULE_FORCED_THERMAL) keyBool("ForcedThermalRelief", true);
    if (p.options & SYMPAD_OPT_VIAUNDER) keyBool("ViaUnder", true);
    EmitClose(1);
  }
}

void writePackPins(const PackHeader &h) {
  for (int i = 1; i <= h.pins; ++i) {
    const PackPin &p = S.pack->pin[i];
    EmitOpen("P");
    EmitQuote(NameStr(p.gate));
    EmitQuote(NameStr(p.name));
    EmitLong(p.gateNum);
    EmitLong(p.value);
    EmitClose(1);
  }
}

// A reference element of a component: written when v or set; the index, or
// under n the quoted name.
void compRef(const char *key, int16_t ref, void (*byName)(int16_t)) {
  if (!S.o.v && ref == 0) return;
  EmitOpen(key);
  if (S.o.n)
    byName(ref);
  else
    EmitLong(ref);
  EmitClose(0);
}

// The low bits of the layer mask (one per layer, at most 16) against those
// of a default net: layer l is bit (l - 2) modulo 32.
unsigned layerBit(int l) { return (unsigned(l) - 2u) & 31u; }
void writeNetLayers(const Net &n) {
  Net def;
  DbDefault(KIND_NET, &def, 0);
  const int layers = S.hdr.layerCount;
  bool differ = S.o.v;
  for (int l = 1; l <= layers && l <= 16 && !differ; ++l) {
    const uint32_t bit = 1u << layerBit(l);
    differ = (n.layerMask & bit) != (def.layerMask & bit);
  }
  if (!differ) return;
  for (int l = 1; l <= layers; ++l) {
    EmitOpen("L");
    EmitLong(l);
    EmitBool((n.layerMask >> layerBit(l)) & 1u);
    EmitClose(0);
  }
}

void writeOwner(int16_t owner, bool numbersOnly) {
  if (owner == 0) return;
  EmitOpen(owner > 0 ? "Sym" : "Comp");
  if (S.o.n && !numbersOnly)
    EmitQuote(ownerName(owner));
  else
    EmitLong(owner > 0 ? owner : -int32_t(owner));
  EmitClose(0);
}

constexpr int16_t kNoNet = int16_t(32769 - 65536);

void writeObsNet(const Obs &o) {
  if (o.net == kNoNet) {
    EmitOpen("NoNet");
    EmitClose(0);
  } else if (o.net == 0) {
    EmitOpen("AnyNet");
    EmitClose(0);
  } else if (o.net < 0) {
    keyLong("P", -int32_t(o.net));
  } else {
    EmitOpen("Net");
    if (S.o.n) {
      Net n;
      NetGet(o.net, &n);
      char name[256];
      snprintf(name, sizeof name, "%s", NameStr(n.name));
      EmitQuote(name);
    } else {
      EmitLong(o.net);
    }
    EmitClose(0);
  }
}

// v minus ref, held at the limits of 32 bits where the difference leaves
// them, as the record tables shift their coordinates.
int32_t shifted(int32_t v, int32_t ref) {
  const int64_t d = int64_t(v) - ref;
  return d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : int32_t(d);
}

void obsHalf(int32_t v, bool shift, int32_t ref) {
  if (v == xchg::kUnset) return EmitStr("*****");
  EmitLong(shift ? shifted(v, ref) : v);
}
// An obstacle's corners: relative to the reference point only when no
// owner holds them (owned corners are the owner's own coordinates).
void writeObsCorners(const Obs &o) {
  const bool shift = o.owner == 0;
  for (int i = 0; i < o.corners; ++i) {
    const ObsCorner &c = o.corner[i];
    if (i > 0 && i % 4 == 0) EmitEOL();
    EmitOpen("");
    obsHalf(c.x, shift, S.w.refX);
    obsHalf(c.y, shift, S.w.refY);
    EmitClose(0);
    if (S.o.v || c.Width != 0) keyLong("Width", c.Width);
    if (c.direction & 0x1) {
      EmitOpen("CW");
      EmitClose(0);
    } else if (c.direction & 0x2) {
      EmitOpen("CCW");
      EmitClose(0);
    }
  }
}

constexpr struct {
  uint8_t kind;
  const char *word;
} kErrObjects[] = {{10, "Comp"}, {12, "Conn"}, {13, "Obs"}};
const char *errObjectWord(uint8_t kind) {
  for (auto &k : kErrObjects)
    if (k.kind == kind) return k.word;
  ++S.w.errors;
  return "Error";
}
void writeErrObject(const Error &e) {
  EmitOpen("Object");
  EmitStr(errObjectWord(e.kind1));
  EmitStr(errObjectWord(e.kind2));
  EmitClose(0);
}

void custom(Custom what, const void *rec, WriteOptions &) {
  switch (what) {
  case Custom::None:
    break;
  case Custom::DrillSizes:
    return writeDrillSizes(*static_cast<const Db *>(rec));
  case Custom::LayerMirror:
    return writeMirror(*static_cast<const Lev *>(rec));
  case Custom::SymPads:
    return writeSymPads(*static_cast<const SymHeader *>(rec));
  case Custom::PackPins:
    return writePackPins(*static_cast<const PackHeader *>(rec));
  case Custom::CompSym: {
    const Comp &c = *static_cast<const Comp *>(rec);
    if (!S.o.n) return keyLong("Sym", c.footprint);
    EmitOpen("Sym");
    writeSymRef(c.footprint);
    return EmitClose(0);
  }
  case Custom::CompCluster: {
    const Comp &c = *static_cast<const Comp *>(rec);
    return compRef("Cluster", c.Cluster, writeCompRef);
  }
  case Custom::CompPackage: {
    const Comp &c = *static_cast<const Comp *>(rec);
    return compRef("Package", c.package, writePackRef);
  }
  case Custom::NetLayers:
    return writeNetLayers(*static_cast<const Net *>(rec));
  case Custom::Owner:
    // Only the obstacle table and the text table hold an owner; a text's
    // owner goes as a number even under n.
    return;
  case Custom::ObsNet:
    return writeObsNet(*static_cast<const Obs *>(rec));
  case Custom::ObsCorners:
    return writeObsCorners(*static_cast<const Obs *>(rec));
  case Custom::ErrObject:
    return writeErrObject(*static_cast<const Error *>(rec));
  }
}

// The owner element stands in the same place of the obstacle and the text
// tables; the callback cannot tell the two records apart, so each section
// sets which one it writes.
void customObs(Custom what, const void *rec, WriteOptions &w) {
  if (what == Custom::Owner) return writeOwner(static_cast<const Obs *>(rec)->owner, false);
  custom(what, rec, w);
}
void customText(Custom what, const void *rec, WriteOptions &w) {
  if (what == Custom::Owner) return writeOwner(static_cast<const Text *>(rec)->owner, true);
  custom(what, rec, w);
}

// ---- sections --------------------------------------------------------------

void writeHeader() {
  EmitOpen("Header");
  EmitEOL();
  xchg::WriteElements(S.hdr, S.w);
  EmitClose(1);
}

const char *dirWord(uint8_t d) {
  if (d & 0x1) return "UP";
  if (d & 0x2) return "DOWN";
  if (d & 0x4) return "LEFT";
  if (d & 0x8) return "RIGHT";
  return "NEXT";
}
void writeDir(const Sf &sf) {
  EmitOpen("Dir");
  for (uint8_t d : sf.DirOrder)
    EmitStr(dirWord(d));
  EmitClose(1);
}
void writeStratPass(Sf &sf, int p) {
  EmitOpen("Pass");
  EmitLong(p);
  xchg::WriteElements(xchg::SfPass{sf, p}, S.w);
  EmitClose(1);
}
void writeStratLayers(Sf &sf) {
  for (int l = 1; l <= S.hdr.layerCount; ++l) {
    EmitOpen("L");
    EmitLong(l);
    xchg::WriteElements(xchg::SfLayer{sf, l}, S.w);
    EmitClose(1);
  }
}
void writeStrat() {
  Db h;
  for (int i = 0; i <= 8; ++i) {
    DbGet(&h);
    h.curSf = uint8_t(i);
    DbPut(&h);
    Sf sf;
    SfGet(&sf);
    EmitOpen("Strat");
    EmitLong(i);
    char name[sizeof sf.N + 1] = {};
    memcpy(name, sf.N, sizeof sf.N);
    keyQuote("N", name);
    EmitEOL();
    writeDir(sf);
    for (int p = i == 0 ? 0 : 1; p <= 4; ++p)
      writeStratPass(sf, p);
    writeStratLayers(sf);
    EmitOpen("Box");
    EmitLong(sf.BoxWidth);
    EmitLong(sf.BoxHeight);
    EmitLong(sf.widthPercent);
    EmitLong(sf.heightPercent);
    EmitClose(1);
    EmitClose(1);
  }
  DbGet(&h);
  h.curSf = 0;
  DbPut(&h);
}

void writePlaceStrat() {
  Ps ps;
  PsGet(&ps);
  EmitOpen("PlaceStrat");
  xchg::WriteElements(ps, S.w);
  for (int i = 0; i < PS_PASSES; ++i) {
    EmitOpen("Pass");
    EmitLong(i);
    xchg::WriteElements(xchg::PsPass{ps, i}, S.w);
    EmitClose(1);
  }
  EmitClose(1);
}

void writeLayers() {
  showCount(5, "Layers: %d", S.hdr.layerCount);
  for (int slot = 0; slot <= S.hdr.layerCount; ++slot) {
    Lev l;
    LevGet(int16_t(slot), &l);
    EmitOpen("L");
    if (S.o.n) {
      EmitQuote(NameStr(l.name));
    } else {
      EmitLong(slot);
      keyQuote("N", NameStr(l.name));
      if (l.nickname) keyQuote("N", NameStr(l.nickname));
      if (l.libName) keyQuote("N", NameStr(l.libName));
    }
    S.w.clearances = slot > 0;
    xchg::WriteElements(l, S.w);
    S.w.clearances = true;
    EmitClose(1);
  }
}

void writePadstacks() {
  showCount(6, "Padstacks: %d", S.hdr.thruCount);
  for (int i = 1; i <= S.hdr.thruCount; ++i) {
    Thru t;
    ThruGet(int16_t(i), &t);
    openNamed("THRU", i, t.name);
    xchg::WriteElements(t, S.w);
    for (int l = 1; l <= S.hdr.layerCount; ++l) {
      EmitOpen("L");
      EmitLong(l);
      xchg::WriteElements(t.pad[l], S.w);
      EmitClose(1);
    }
    EmitClose(1);
  }
}

void writeSymbols() {
  showCount(7, "Symbols: %d", S.hdr.symCount);
  Sym *sym = static_cast<Sym *>(MemAllocConn());
  S.sym = sym;
  for (int i = 1; i <= S.hdr.symCount; ++i) {
    SymGet(int16_t(i), sym);
    openNamed("SYM", i, sym->hdr.name);
    xchg::WriteElements(sym->hdr, S.w);
    EmitClose(1);
  }
  S.sym = nullptr;
  MemFreeConn(sym);
}

void writePackages() {
  Pack *pack = static_cast<Pack *>(MemAllocConn());
  S.pack = pack;
  for (int i = 1; i <= S.hdr.packCount; ++i) {
    PackGet(int16_t(i), pack);
    openNamed("Package", i, pack->hdr.name);
    xchg::WriteElements(pack->hdr, S.w);
    EmitClose(1);
  }
  S.pack = nullptr;
  MemFreeConn(pack);
}

void writeComponents() {
  showCount(8, "Components: %d", S.hdr.compCount);
  for (int i = 1; i <= S.hdr.compCount; ++i) {
    Comp c;
    CompGet(int16_t(i), &c);
    EmitOpen("COMP");
    if (S.o.n) {
      EmitQuote(NameStr(c.name));
    } else {
      EmitLong(i);
      keyQuote("N", NameStr(c.name));
      if (c.partName) keyQuote("N", NameStr(c.partName));
    }
    xchg::WriteElements(c, S.w);
    EmitClose(1);
  }
}

void writeNets() {
  showCount(9, "Nets: %d", S.hdr.netCount);
  for (int i = 1; i <= S.hdr.netCount; ++i) {
    Net n;
    NetGet(int16_t(i), &n);
    openNamed("Net", i, n.name);
    xchg::WriteElements(n, S.w);
    EmitClose(1);
  }
}

void writeEnd(int16_t comp, int16_t pin) {
  if (comp == 0 && pin == 0) return;
  EmitOpen("P");
  if (S.o.n) {
    writeCompRef(comp);
    writePinRef(comp, pin);
  } else {
    EmitLong(comp);
    EmitLong(pin);
  }
  EmitClose(0);
}

void writeCorner(const ConnCorner &c, const ConnCorner *prev, bool last) {
  const bool v = S.o.v;
  EmitOpen("");
  EmitLong(shifted(c.x, S.w.refX));
  EmitLong(shifted(c.y, S.w.refY));
  EmitClose(0);
  const uint32_t via = (c.info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT;
  const bool locked = c.info & CORNER_LOCKED, latched = c.info & CORNER_LATCHED;
  if (v || via) keyLong("V", int32_t(via));
  if (v || locked) keyBool("Locked", locked);
  if (v || latched) keyBool("Latched", latched);
  if (v || locked || latched) keyBool("AnyLock", locked || latched);
  if (v || (c.info & CORNER_ARC)) keyBool("Arc", c.info & CORNER_ARC);
  if (last) return;
  const uint32_t layer = c.info >> CORNER_LAYER_SHIFT, width = c.info & CORNER_WIDTH_MASK;
  if (v || !prev || layer != prev->info >> CORNER_LAYER_SHIFT) keyLong("L", int32_t(layer));
  if (v || !prev || width != (prev->info & CORNER_WIDTH_MASK)) keyLong("W", int32_t(width));
}

void writeConnBody(const char *key, const Conn &c) {
  EmitOpen(key);
  EmitOpen("Net");
  if (S.o.n)
    writeNetRef(c.net);
  else
    EmitLong(c.net);
  EmitClose(0);
  writeEnd(c.compA, c.pinA);
  for (int i = 0; i < c.corners; ++i) {
    if (i > 0 && i % 4 == 0) EmitEOL();
    writeCorner(c.corner[i], i ? &c.corner[i - 1] : nullptr, i == c.corners - 1);
  }
  writeEnd(c.compB, c.pinB);
  EmitClose(1);
}

// One piece of a net as the collection gives it: a pin (no corner), a via
// (one corner), a track (two corners) or an arc (three).
struct Piece {
  int16_t comp = 0, pin = 0;
  uint16_t flags = 0;
  int16_t corners = 0;
  ConnCorner corner[3]{};
  // Pins first, by component and pin; then vias and tracks by their corners.
  auto key() const {
    return std::make_tuple(corners, comp, pin, corner[0].x, corner[0].y, corner[1].x, corner[1].y,
                           corner[2].x, corner[2].y, corner[0].info, flags);
  }
};

// A net's pieces in one order that depends on the pieces alone, each track
// from its lower end: the order the collection gives them follows the
// board's connections, and the net that the reader rebuilds from them pairs
// pins that stand on one point, and runs its tracks, as the pieces come.
// Written so, the board read back writes the same pieces in the same order.
void writeNetPieces(int16_t net, Conn &conn) {
  std::vector<Piece> pieces;
  while (SegGet(net, &conn)) {
    Piece p;
    p.comp = conn.compA, p.pin = conn.pinA, p.flags = conn.flags;
    p.corners = int16_t(std::clamp<int>(conn.corners, 0, 3));
    std::copy(conn.corner, conn.corner + p.corners, p.corner);
    if (p.corners == 2 &&
        std::make_pair(p.corner[1].x, p.corner[1].y) < std::make_pair(p.corner[0].x, p.corner[0].y))
      std::swap(p.corner[0].x, p.corner[1].x), std::swap(p.corner[0].y, p.corner[1].y);
    pieces.push_back(p);
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece &a, const Piece &b) { return a.key() < b.key(); });
  for (const Piece &p : pieces) {
    std::memset(static_cast<void *>(&conn), 0, offsetof(Conn, corner));
    conn.net = net, conn.compA = p.comp, conn.pinA = p.pin, conn.flags = p.flags;
    conn.corners = p.corners;
    std::copy(p.corner, p.corner + p.corners, conn.corner);
    writeConnBody("SEG", conn);
  }
}

void writeRoutes() {
  Conn *conn = static_cast<Conn *>(MemAllocConn());
  if (S.o.t || (S.hdr.flags & DB_FLAG_RECONN)) {
    for (int i = 1; i <= S.hdr.connCount; ++i) {
      ConnGet(int16_t(i), conn);
      SegAdd(conn);
    }
    for (int net = 1; net <= S.hdr.netCount; ++net)
      writeNetPieces(int16_t(net), *conn);
  } else {
    for (int i = 1; i <= S.hdr.connCount; ++i) {
      ConnGet(int16_t(i), conn);
      writeConnBody("C", *conn);
    }
  }
  MemFreeConn(conn);
}

void writeObstacles() {
  showCount(11, "Obstacles: %d", S.hdr.obsCount);
  Obs *obs = static_cast<Obs *>(MemAllocConn());
  S.w.custom = customObs;
  for (int i = 1; i <= S.hdr.obsCount; ++i) {
    ObsGet(int16_t(i), obs);
    showCount(11, "Obstacles: %d", i);
    openNamed("Obs", i, obs->name);
    xchg::WriteElements(*obs, S.w);
    EmitClose(1);
  }
  S.w.custom = custom;
  MemFreeConn(obs);
}

void writeTextRecord(int number, const Text &t) {
  showCount(12, "Text: %d", number);
  const char *owner = ownerName(t.owner);
  const bool byOwner = (t.type == 1 || t.type == 2) && *owner;
  const char *text = byOwner ? owner : t.string;
  EmitOpen("Text");
  if (S.o.n) {
    EmitQuote(text);
  } else {
    EmitLong(number);
    keyQuote("N", text);
  }
  xchg::WriteElements(t, S.w);
  EmitClose(1);
}

void writeText() {
  showCount(12, "Text: %d", S.hdr.textCount);
  S.w.custom = customText;
  for (int i = 1; i <= S.hdr.textCount; ++i) {
    Text t;
    TextGet(int16_t(i), &t);
    writeTextRecord(i, t);
  }
  S.w.custom = custom;
}

void writeNotes() {
  for (int i = 1; i <= S.hdr.noteCount; ++i) {
    char text[NOTE_MAX_SIZE + 1] = {};
    NoteGet(int16_t(i), text);
    keyQuote("Note", text);
    EmitEOL();
  }
}

void writeColor(const Color &c) {
  EmitOpen("Color");
  const char *word = xchg::ColorClassWord(c.cls);
  if (!word) {
    ++S.w.errors;
    word = "Error ";
  }
  EmitOpen(word);
  xchg::WriteElements(c, S.w);
  EmitClose(0);
  EmitClose(1);
}
void writeColors() {
  for (int i = 1; i <= S.hdr.colorCount; ++i) {
    Color c;
    DbColorGet(int16_t(i), &c);
    writeColor(c);
  }
}

const char *kOwnerKinds[] = {"Ioerr", "Header", "DB",   "Sf",    "Ps",   "Name",  "L",    "Thru",
                             "Sym",   "Pack",   "Comp", "Net",   "Conn", "Obs",   "Text", "Note",
                             "Color", "Attr",   "Rpt",  "Error", "Eof",  nullptr, "Count"};
const char *kSecondKinds[] = {"IoErr", "Header", "Db",   "Sf",    "Ps",   "Name",   "Lev",   "Thru",
                              "Sym",   "Pack",   "Comp", "Net",   "Conn", "Obs",    "Text",  "Note",
                              "Color", "Attr",   "Rpt",  "Error", "Eof",  "Noattr", "Count", "Pin"};
const char *kAttrKinds[] = {
    "Err",           "AltSym",      "Jumper",      "Was",           "User",       "Height",
    "GroupRestrict", "ViaRestrict", "GateId",      "NetMax",        "NetMin",     "NetParallel",
    "LevNet",        "SourceFile",  "ObsHole",     "ReportComment", "NetSpace",   nullptr,
    "NetwidthByLev", "Named",       nullptr,       "PadsFpXmod",    "PadsFpYmod", "PadsCompXmod",
    "PadsCompYmod",  nullptr,       "GateUIDAttr", "SourceModeAttr"};
template <size_t N> void kindWord(const char *(&list)[N], unsigned v) {
  const char *w = v < N ? list[v] : nullptr;
  if (!w) {
    ++S.w.errors;
    w = "Error";
  }
  EmitStr(w);
}

void writeAttr(const Attr &a) {
  EmitOpen("Attr");
  kindWord(kOwnerKinds, a.ownerKind);
  EmitLong(a.owner);
  kindWord(kSecondKinds, a.secondKind);
  EmitLong(a.sub);
  kindWord(kAttrKinds, a.kind);
  EmitQuote(NameStr(a.string));
  EmitLong(a.value);
  EmitStr("Uid");
  EmitLong(a.Uid);
  EmitClose(1);
}
// Oldest first: the reader adds them in file order, each as the newest,
// so the board it builds lists them in this board's order. The store's
// search gives them newest first.
void writeAttrs() {
  std::vector<Attr> all;
  AttrSearch(0, 0, 0, 0);
  for (Attr a; AttrNext(&a);)
    all.push_back(a);
  for (auto a = all.rbegin(); a != all.rend(); ++a)
    writeAttr(*a);
}

void writeErrors() {
  showCount(13, "Errors: %d", S.hdr.errorCount);
  for (int i = 1; i <= S.hdr.errorCount; ++i) {
    Error e;
    DbErrorGet(int16_t(i), &e);
    showCount(13, "Errors: %d", i);
    EmitOpen("Err");
    EmitLong(i);
    xchg::WriteElements(e, S.w);
    EmitClose(1);
  }
}

void writeReports() {
  showCount(14, "Reports: %d", S.hdr.rptCount);
  for (int i = 1; i <= S.hdr.rptCount; ++i) {
    Rpt r;
    AltGet(KIND_RPT, int16_t(i), &r);
    showCount(14, "Reports: %d", i);
    EmitOpen("Report");
    EmitLong(i);
    xchg::WriteElements(r, S.w);
    EmitClose(1);
  }
}

// Every pin map entry of a placed pad, looked up by the component's object
// id and the pad's name as the store keys them.
void writePinMaps() {
  int number = 0;
  for (int i = 1; i <= S.hdr.compCount; ++i) {
    Comp c;
    CompGet(int16_t(i), &c);
    if (c.footprint <= 0) continue;
    const int pads = SymPads(c.footprint);
    for (int p = 1; p <= pads; ++p) {
      SymPad pad;
      SymGetPad(&c, int16_t(p), &pad);
      PinMap m;
      if (!PinMapGet(c.id, pad.name, &m)) continue;
      showCount(15, "PinMaps: %d", ++number);
      EmitOpen("PinMap");
      EmitLong(number);
      xchg::WriteElements(m, S.w);
      EmitClose(1);
    }
  }
}

void writeApertures() {
  showCount(16, "Apertures: %d", S.hdr.appCount);
  for (int i = 1; i <= S.hdr.appCount; ++i) {
    App a;
    DbAppGet(int16_t(i), &a);
    showCount(16, "Apertures: %d", i);
    EmitOpen("Aperture");
    EmitLong(i);
    xchg::WriteElements(a, S.w);
    EmitClose(1);
  }
}

} // namespace

int WriteSections(uint16_t mask, const Options &options) {
  S = State{};
  S.o = options;
  DbGet(&S.hdr);
  S.w.v = options.v;
  S.w.refX = S.hdr.refPoint[0];
  S.w.refY = S.hdr.refPoint[1];
  S.w.custom = custom;
  struct Step {
    uint16_t bit;
    void (*write)();
  };
  static const Step steps[] = {
      {kHeader, writeHeader},       {kStrat, writeStrat},           {kStrat, writePlaceStrat},
      {kLayers, writeLayers},       {kPadstacks, writePadstacks},   {kSymbols, writeSymbols},
      {kPackages, writePackages},   {kComponents, writeComponents}, {kNets, writeNets},
      {kRoutes, writeRoutes},       {kObstacles, writeObstacles},   {kTexts, writeText},
      {kNotes, writeNotes},         {kStrat, writeColors},          {kNotes, writeAttrs},
      {kErrors, writeErrors},       {kReports, writeReports},       {kPinMaps, writePinMaps},
      {kApertures, writeApertures},
  };
  for (const Step &s : steps)
    if (mask & s.bit) s.write();
  return S.w.errors;
}

} // namespace xchgback
