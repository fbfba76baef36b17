// The SUBCOMP rewrite: each instance of a board component takes the
// board's pin nets, placement, rotation, side and reference text.
// Footprint definitions and the instances the board does not know are
// copied as they stand.
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/text.h"
#include "frame/status.h"
#include "translators/pdif/pdif_back.h"
#include "translators/pdif/pdif_echo.h"

namespace pdifback {
namespace {

constexpr uint16_t kMirrored = 0x200;

void writePlacement(const Comp &c) {
  const Db &h = TheBack().hdr;
  if (DebugMode) {
    OutFormat("Comp X %ld Y %ld", long(c.x), long(c.y));
    OutFormat("shift X %ld Y %ld", long(h.refPoint[0]), long(h.refPoint[1]));
    OutFormat("Origin X %ld Y %ld", long(h.Origin[0]), long(h.Origin[1]));
  }
  Emit("{Pl " + Units(int64_t(c.x) - h.refPoint[0]) + " " + Units(int64_t(c.y) - h.refPoint[1]) +
       "}\n");
}

void writeRotation(const Comp &c) {
  const int r = c.rotation;
  if (r == 0) return;
  int quarters = r / 5400;
  if (quarters == 4) quarters = 0;
  Emit("{Ro " + std::to_string(quarters) + "}\n");
  if (r % 5400 != 0) Emit("{Pa " + std::to_string((r % 5400) / 60) + "}\n");
}

// A mirrored component keeps the form its source gave the side: MR "Y"
// and PS "B" are read as different mirrorings of the pads.
void writeSide(const Comp &c, bool sourceMr) {
  if (!(c.flags & kMirrored)) return;
  Emit(sourceMr ? "{Mr Y}\n" : "{Ps \"B\"}\n");
}

// A text's offset and angle turned back by its component's rotation.
void unrotateTextOffset(Text &t, const Comp &c) {
  const int r = c.rotation;
  if (r == 0 || r % 5400 != 0) return;
  const int k = (r / 5400) & 3;
  const int32_t x = t.x, y = t.y;
  if (k == 1) t.x = -y, t.y = x;
  if (k == 2) t.x = -x, t.y = -y;
  if (k == 3) t.x = y, t.y = -x;
  t.rotation = int16_t(21600 - t.rotation);
}

std::string partnerLayer(const std::string &ly) {
  static const char *const pairs[][2] = {
      {"DVCTOP", "DVCBOT"}, {"REFDTP", "REFDBT"}, {"COMP", "SOLDER"}};
  for (const auto &p : pairs) {
    if (ly == p[0]) return p[1];
    if (ly == p[1]) return p[0];
  }
  return ly;
}

void rewriteRefText(int16_t comp, const Comp &c) {
  Echo &e = TheEcho();
  Text t{};
  int16_t n = TextCompFirst(comp);
  for (; n > 0; n = TextNext(n)) {
    TextGet(n, &t);
    if (t.owner == -comp) break; // a component's texts are owned as -index
  }
  if (n <= 0) {
    CopyBlock();
    return;
  }
  // The extractor stores the offset as the file gives it, so it goes back
  // as it is: a shift by half the height would move the text on every
  // round trip.
  unrotateTextOffset(t, c);
  const std::string &ly = e.source.ly;
  const int side = (ly == "DVCTOP" || ly == "REFDTP" || ly == "COMP") ? 1 : 2;
  EmitLayer(t.layer == side ? ly : partnerLayer(ly));
  EmitTextSize(e.source.ts);
  if (!e.source.tj.empty()) EmitJustify(e.source.tj);
  EmitRotation(int16_t(t.rotation / 5400));
  EmitMirror(t.flags != 0 ? 1 : 0, "\n");
  Emit("{Nl " + Units(t.x) + " " + Units(t.y) + "}\n");
  CopyBlock();
}

void rewritePinNets(int16_t comp) {
  Echo &e = TheEcho();
  auto conn = std::make_unique<Conn>();
  int pin = 0;
  while (MoreInBlock()) {
    e.copy = false;
    NextToken();
    // A bracket among the pin nets is no net: the rest of the list is copied
    // as it stands, or the list would never end.
    if (e.token.empty() && !e.quoted) {
      e.copy = true;
      break;
    }
    ++pin;
    if (pin % 8 == 0) Emit("\n");
    const int16_t found = ConnFind(comp, int16_t(pin), 0);
    std::string name;
    if (found > 0) {
      ConnGet(found, conn.get());
      Net net;
      NetGet(conn->net, &net);
      const char *s = NameStr(net.name);
      if (s && *s) name = NameToken(s);
    }
    Emit(name.empty() ? "? " : name + " ");
    e.copy = true;
  }
  CopyBlock();
}

void rewriteInstanceAttributes(const Comp &c, int16_t comp) {
  Echo &e = TheEcho();
  if (FindKeyword("IN") != 1) return;
  e.copy = false;
  writePlacement(c);
  writeRotation(c);
  bool sourceMr = false;
  for (;;) {
    const int k = FindKeyword("PL,RO,MR,PS,NL");
    if (k == 0) break;
    if (k == 3) {
      NextToken();
      sourceMr = e.token == "Y";
    }
    if (k == 5)
      rewriteRefText(comp, c);
    else
      CopyBlock();
  }
  writeSide(c, sourceMr);
  Emit("}\n");
  e.copy = true;
  SyncAttributes();
  CopyBlock();
}

void parseInstance() {
  Echo &e = TheEcho();
  NextToken();
  NextToken();
  if (DebugMode) OutFormat("parseInstance: compName %s", e.token.c_str());
  const int16_t comp = CompFind(e.token.c_str());
  if (comp <= 0) {
    CopyBlock();
    return;
  }
  char text[128];
  kv::MsgFormat<45140>(text, sizeof text, int(comp));
  frame::StatusPrintf(6, "%s", text);
  Comp c;
  CompGet(comp, &c);
  for (;;) {
    const int k = FindKeyword("CN,IPT,ATR");
    if (k == 0) return;
    if (k == 1)
      rewritePinNets(comp);
    else if (k == 2)
      CopyBlock();
    else
      rewriteInstanceAttributes(c, comp);
  }
}

} // namespace

void RewriteSubcomp() {
  Echo &e = TheEcho();
  DbGet(&TheBack().hdr);
  for (;;) {
    e.section = "DETAIL/SUBCOMP";
    const int k = FindKeyword("COMP_DEF,I");
    if (k == 0) return;
    if (k == 1) {
      e.section = "DETAIL/SUBCOMP/COMP_DEF";
      CopyBlock();
    } else {
      e.section = "DETAIL/SUBCOMP/I";
      parseInstance();
    }
  }
}

} // namespace pdifback
