// The NET_DEF rewrite: the routing of every net the board knows replaced
// by the board's wires, arcs and vias; the source's copper shapes (POLY,
// R) and instance attributes (IN) kept.
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "frame/status.h"
#include "translators/pdif/pdif_back.h"
#include "translators/pdif/pdif_echo.h"

namespace pdifback {
namespace {

// Replaces the routing of each known net while the source runs through the echoing reader.
// WriteNetDefs loads the board header and collects the copper of all connections before the first
// N block, because the points and pieces written later come from them. Within a net the copy
// switch is off, so old routing is read and dropped while new text goes out through Emit; it is
// turned on just for the blocks to be kept. A corner's info word packs layer, arc flag, via and
// width.
int layerOf(uint32_t info) { return int(info >> 27); }
int widthOf(uint32_t info) { return int(info & 0xFFFF); }
int viaOf(uint32_t info) { return int((info >> 16) & 0xFF); }
bool arcOf(uint32_t info) { return (info & (1u << 26)) != 0; }

std::string point(const ConnCorner &c) {
  const Db &h = TheBack().hdr;
  const std::string x = Units(int64_t(c.x) - h.refPoint[0]);
  const std::string y = Units(int64_t(c.y) - h.refPoint[1]);
  if (TheEcho().version >= 6) return x + " " + y + " ";
  return x + " " + y;
}

// Below version 6 the points of a run need a blank between them; from 6
// on every number carries its own.
const char *gap() { return TheEcho().version >= 6 ? "" : " "; }

// Every connection's copper, collected by net. Pins are left out: only the
// routing is written.
void collectPieces() {
  const Db &h = TheBack().hdr;
  auto conn = std::make_unique<Conn>();
  // The test n > 0 ends the loop if the 16-bit index wraps past 32767.
  for (int16_t n = 1; n > 0 && n <= h.connCount; ++n) {
    ConnGet(n, conn.get());
    conn->compA = conn->compB = 0;
    if (conn->corners < 2) conn->corners = 0;
    SegAdd(conn.get());
  }
}

void pieceAttributes(const ConnCorner &first) {
  Echo &e = TheEcho();
  const int layer = layerOf(first.info);
  const std::string &name = TheBack().layerName[layer];
  if (e.output.ly != name) EmitLayer(name);
  bool line = false;
  if (!e.output.ls.empty() && e.output.ls != "SOLID") EmitStyle("SOLID"), line = true;
  // The board's width is scaled by userDiv before the comparison, so that it is in the same units
  // as the width last written.
  const int32_t width = int32_t(widthOf(first.info)) * e.userDiv;
  if (DebugMode) OutFormat("writeNet: lastwidth %ld %d", long(e.output.wd), widthOf(first.info));
  if (width != e.output.wd) EmitWidth(width), line = true;
  if (line) Emit("\n");
}

// One run of corners as wires of at most eight points and arcs.
void writeRun(const Conn &c) {
  const int last = c.corners - 1;
  int count = 0;
  for (int i = 0; i <= last;) {
    if (i < last && arcOf(c.corner[i + 1].info)) {
      if (count > 0) Emit(gap() + point(c.corner[i]) + "}\n");
      // With no corner behind the flagged one, the start also serves as the end and the run stops;
      // otherwise the end starts whatever follows.
      const int end = i + 2 <= last ? i + 2 : i;
      Emit("{Arc " + point(c.corner[i + 1]) + gap() + point(c.corner[i]) + gap() +
           point(c.corner[end]) + "}\n");
      count = 0;
      if (end == i || end >= last || layerOf(c.corner[end].info) == 0) return;
      i = end;
      continue;
    }
    // Stepping back repeats the last point, so the copper stays joined: ten corners give one wire
    // of corners 0 to 7 and a second of 7 to 9.
    if (count == 8) {
      Emit("}\n");
      count = 0;
      --i;
    }
    Emit(count == 0 ? "{W " : count % 4 == 0 ? "\n" : gap());
    Emit(point(c.corner[i]));
    ++count;
    // Layer 0 means that no copper leaves this corner, so it is the run's last point.
    if (layerOf(c.corner[i].info) == 0) break;
    ++i;
  }
  if (count > 0) Emit("}\n");
}

void writeNet(int16_t net) {
  auto piece = std::make_unique<Conn>();
  while (SegGet(net, piece.get())) {
    const Conn &c = *piece;
    if (c.corners <= 0) continue;
    if (layerOf(c.corner[0].info) != 0) pieceAttributes(c.corner[0]);
    if (c.corners > 1) writeRun(c);
    for (int i = 0; i < c.corners; ++i) {
      // Vias are written even for a piece of one corner, which has no wire. Via 1 comes out as 0
      // and via 2 as 51.
      const int via = viaOf(c.corner[i].info);
      if (via == 0) continue;
      const std::string p = point(c.corner[i]);
      Emit("{V " + p + (TheEcho().version >= 6 ? "" : " ") +
           std::to_string(via == 1 ? 0 : via + 49) + "}\n");
    }
  }
}

void writeRatsOff() { Emit("{IN\n{Rats \"OFF\"}\n}\n"); }

// The source's DG: its copper shapes are kept (in the written DG while it
// is open, in a DG of their own after it), its routing dropped.
void copyShapes(bool &dgOpen) {
  if (!dgOpen) Emit("{DG\n");
  for (;;) {
    const int k = FindKeyword("POLY,R");
    if (k == 0) break;
    // The keyword was read with the copy off, so the attributes are brought up to date and the
    // keyword is written by hand before CopyBlock passes the rest on.
    SyncAttributes();
    Emit(k == 1 ? "{Poly\n" : "{R ");
    TheEcho().copy = true;
    CopyBlock();
    TheEcho().copy = false;
  }
  Emit("}\n");
  dgOpen = false;
}

// Leaves the ATR block open: the caller may still add the Rats entry, then closes it. Attributes
// other than IN are dropped.
void copyInstanceAttributes(bool &inWritten) {
  Emit("{ATR\n");
  while (FindKeyword("IN") == 1) {
    inWritten = true;
    Emit("{IN\n");
    TheEcho().copy = true;
    CopyBlock();
    TheEcho().copy = false;
  }
}

void rewriteNet(int16_t net) {
  Echo &e = TheEcho();
  if (e.last != ' ' && e.last != '\n') Emit(" ");
  Emit("{DG\n");
  writeNet(net);
  bool dgOpen = true, inWritten = false;
  e.copy = false;
  for (;;) {
    const int k = FindKeyword("DG,ATR");
    if (k == 1) {
      copyShapes(dgOpen);
    } else if (k == 2) {
      if (dgOpen) Emit("}\n");
      dgOpen = false;
      copyInstanceAttributes(inWritten);
      if (!inWritten && NetFullyRouted(net)) {
        writeRatsOff();
        inWritten = true;
      }
      Emit("}\n");
    } else {
      // The net's block has ended. A DG still open is closed first, and a routed net without any
      // IN gets an ATR of its own; the last bracket stands for the source's, which was not copied.
      if (dgOpen) Emit("}\n");
      if (!inWritten && NetFullyRouted(net)) {
        Emit("{ATR\n");
        writeRatsOff();
        Emit("}\n");
      }
      e.copy = true;
      Emit("}\n");
      return;
    }
  }
}

} // namespace

// Looks for a layer 0 segment in the stored connections, not in the collected pieces. The last
// corner is left out as no segment leaves it; a net without connections counts as routed.
bool NetFullyRouted(int16_t net) {
  auto conn = std::make_unique<Conn>();
  for (int16_t c = ConnNetFirst(net); c > 0; c = ConnNetNext(c)) {
    ConnGet(c, conn.get());
    for (int i = 0; i + 1 < conn->corners; ++i)
      if (layerOf(conn->corner[i].info) == 0) return false;
  }
  return true;
}

void WriteNetDefs() {
  Echo &e = TheEcho();
  BackState &b = TheBack();
  DbGet(&b.hdr);
  collectPieces();
  for (;;) {
    e.section = "DETAIL/NET_DEF";
    if (FindKeyword("N") == 0) return;
    NextToken();
    if (frame::AskInterrupt()) {
      e.interrupted = true;
      return;
    }
    const int16_t net = NetFind(e.token.c_str());
    if (net <= 0) {
      PdifLineError(LangStr(45157));
      SyncAttributes();
      CopyBlock();
      continue;
    }
    ++b.nets;
    char text[128];
    kv::MsgFormat<45156>(text, sizeof text, b.nets);
    frame::StatusPrintf(5, "%s", text);
    rewriteNet(net);
  }
}

} // namespace pdifback
