// The back-annotator's *PART* section: each part line written anew with the
// board's position, rotation, side and reference text of its component,
// keeping the source's part type field, glue character and decal index. A
// part the board no longer holds keeps its line as the source has it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "frame/status.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsback_state.h"

namespace padsback {

// Follows Derived one step only; a footprint derived from none, or a number of 0 or below, comes
// back as it is.
int16_t SourceFootprint(int16_t footprint) {
  if (footprint <= 0) return footprint;
  SymHeader h;
  SymGetHeader(footprint, &h);
  return h.Derived > 0 ? h.Derived : footprint;
}

// Of several matching attributes the last one found wins. A result of 0 means either that none
// exists or that its value is 0. The loop tests each attribute again, so one of another kind or
// owner does not count.
int32_t LastAttr(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub) {
  AttrSearch(kind, ownerKind, owner, sub);
  Attr a;
  int32_t v = 0;
  while (AttrNext(&a))
    if (a.kind == kind && a.ownerKind == ownerKind && a.owner == owner && a.sub == sub) v = a.value;
  return v;
}

// Angles are in sixtieths of a degree: 5400 is a quarter turn, 21600 a full one. Positive angles
// turn counterclockwise, so 5400 takes (1, 0) to (0, 1). Quarter turns are exact; other angles go
// through doubles and are cut toward zero.
void RotateByAngle(int32_t angle, int64_t x, int64_t y, int64_t &ox, int64_t &oy) {
  if (angle % 5400 == 0) {
    // Adding 4 before the second remainder brings negative angles into 0 to 3: -5400 gives -1,
    // then 3, the same case as 16200.
    switch (((angle / 5400) % 4 + 4) % 4) {
    case 0:
      ox = x, oy = y;
      return;
    case 1:
      ox = -y, oy = x;
      return;
    case 2:
      ox = -x, oy = -y;
      return;
    default:
      ox = y, oy = -x;
      return;
    }
  }
  const double phi = angle * M_PI / 10800.0;
  ox = int64_t(double(x) * std::cos(phi) - double(y) * std::sin(phi));
  oy = int64_t(double(x) * std::sin(phi) + double(y) * std::cos(phi));
}

namespace {

// Cuts toward zero, and gives 0 for a zero divisor instead of stopping the program.
int64_t div0(int64_t v, int64_t d) { return d ? v / d : 0; }

// A footprint counts as a bottom copy when its own name or that of its source footprint ends in
// "-M".
bool isBottomCopy(int16_t footprint) {
  for (int16_t f : {footprint, SourceFootprint(footprint)}) {
    if (f <= 0) continue;
    SymHeader h;
    SymGetHeader(f, &h);
    const std::string name = h.name ? NameStr(h.name) : "";
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "-M") == 0) return true;
  }
  return false;
}

int32_t largestPadRemainderX(int16_t footprint) {
  Run &g = R();
  const int16_t f = SourceFootprint(footprint);
  // symRemainder marks the footprints that have stored remainders; the others are left without
  // searching attributes for each pad.
  if (f <= 0 || size_t(f) >= g.symRemainder.size() || !g.symRemainder[f]) return 0;
  // Starting from 0 means negative remainders never win.
  int32_t best = 0;
  const int16_t pads = SymPads(f);
  for (int16_t p = 1; p <= pads; ++p) {
    AttrSearch(ATTR_PADS_FP_XMOD, KIND_SYM, f, p);
    Attr a;
    while (AttrNext(&a))
      if (a.kind == ATTR_PADS_FP_XMOD && a.owner == f && a.sub == p && a.value > best)
        best = a.value;
  }
  return best;
}

void storeAttr(uint8_t kind, int16_t c, int32_t uid, int32_t value) {
  Attr a;
  // AttrPut needs the kind and owner that this call fills in; only the fields set below are
  // replaced.
  AttrGet(kind, KIND_COMP, c, 0, &a);
  a.secondKind = KIND_NOATTR;
  a.string = 0;
  a.Uid = uid;
  a.value = value;
  AttrPut(&a);
}

// The BASIC position of a component scaled from BASIC units: its position
// in thousandths and what the scaling dropped; kept in its attributes for
// the route writer.
void basicPlacement(const Comp &comp, int64_t &x, int64_t &y, char mirror, int16_t c) {
  Run &g = R();
  const Db &h = g.header;
  // Dividing before multiplying drops the remainder: a distance of 7 with UserDiv 2 gives 3 *
  // 38100 = 114300. The XMOD and YMOD attributes bring back what was lost.
  x = div0(int64_t(comp.x) - h.refPoint[0], h.UserDiv) * 38100;
  y = div0(int64_t(comp.y) - h.refPoint[1], h.UserDiv) * 38100;
  if (size_t(c) >= g.compRemainder.size() || !g.compRemainder[c]) return;
  x += LastAttr(ATTR_PADS_COMP_XMOD, KIND_COMP, c, 0);
  y += LastAttr(ATTR_PADS_COMP_YMOD, KIND_COMP, c, 0);
  if (mirror != 'M' && (comp.flags & COMP_FLAG_MIRRORED)) x += largestPadRemainderX(comp.footprint);
  // From here the attributes hold the whole position, no longer the remainder. pinPositionBasic
  // reads them as such, so parts must be written before routes.
  storeAttr(ATTR_PADS_COMP_XMOD, c, comp.id, int32_t(x));
  storeAttr(ATTR_PADS_COMP_YMOD, c, comp.id, int32_t(y));
}

// The reference text's offset: the first reference text whose offset is not
// the source's, else the source's.
void refTextOffset(int64_t &lx, int64_t &ly, int16_t c) {
  Run &g = R();
  const Db &h = g.header;
  for (int16_t t = TextCompFirst(c); t; t = TextNext(t)) {
    Text text;
    TextGet(t, &text);
    if (text.type != 1) continue;
    int64_t tx, ty;
    if (!g.basicUnits) {
      // Narrowed to 16 bits, so a larger quotient wraps before it is compared with the source's
      // offset.
      tx = int16_t(div0(text.x, h.UserDiv));
      ty = int16_t(div0(text.y, h.UserDiv));
    } else if (g.unitsMode == 1) {
      tx = div0(text.x, h.UserDiv) * 38100;
      ty = div0(text.y, h.UserDiv) * 38100;
    } else {
      tx = div0(text.x, g.basicFactor);
      ty = div0(text.y, g.basicFactor);
    }
    // Flag bit 1 marks a text whose x runs the other way; the sign is turned before the
    // comparison, so an unchanged text still equals the source's offset.
    if (text.flags & 0x1) tx = -tx;
    if (tx != lx || ty != ly) {
      lx = tx, ly = ty;
      return;
    }
  }
}

int32_t refTextRotation(int16_t c) {
  for (int16_t t = TextCompFirst(c); t; t = TextNext(t)) {
    Text text;
    TextGet(t, &text);
    // The owner of a component's text is the component number negated.
    if (text.type != 1 || text.owner != -c) continue;
    // A flagged text's angle is turned round, 5400 becoming 16200; 0 stays 0 so that a full turn
    // is never written.
    return (text.flags & 0x1) && text.rotation ? 21600 - text.rotation : text.rotation;
  }
  return 0;
}

// Turns sixtieths of a degree into degrees: 2730 is written as 45.5 in BASIC units and as 45
// otherwise, the fraction cut and not rounded.
void writeAngle(FILE *out, int32_t angle, bool basic) {
  if (basic)
    std::fprintf(out, " %d.%d", angle / 60, ((angle % 60) * 10) / 60);
  else
    std::fprintf(out, " %4d", angle / 60);
}

// values is the number of fields sscanf filled, in the order of the line; fields past it keep
// their zero defaults.
struct PartLine {
  int values = 0;
  std::string ref, type;
  char glue = 0, mirror = 0;
  int64_t lx = 0, ly = 0;
  int decal = 0;
};

PartLine readPartLine(const std::string &line) {
  Run &g = R();
  PartLine p;
  // Each buffer holds the whole line and its NUL, so no %s word can outgrow it.
  std::vector<char> w0(line.size() + 1), w1(line.size() + 1), w2(line.size() + 1);
  int x = 0, y = 0, lx = 0, ly = 0, rot = 0;
  float frot = 0;
  // The rotation is read as a decimal where units are BASIC or explicit. Read with %d, "90.000"
  // would stop at the point and put "." in the glue field. The x, y and rotation read only step
  // over their fields, since the board supplies them.
  if (g.basicUnits || g.explicitUnits)
    p.values = std::sscanf(line.c_str(), "%s %s %d %d %f %c %c %d %d %s %d", w0.data(), w1.data(),
                           &x, &y, &frot, &p.glue, &p.mirror, &lx, &ly, w2.data(), &p.decal);
  else
    p.values = std::sscanf(line.c_str(), "%s %s %d %d %d %c %c %d %d %s %d", w0.data(), w1.data(),
                           &x, &y, &rot, &p.glue, &p.mirror, &lx, &ly, w2.data(), &p.decal);
  p.ref = w0.data();
  p.type = w1.data();
  p.lx = lx, p.ly = ly;
  return p;
}

// One part line written from its component.
void writePart(const PartLine &p, int16_t c) {
  Run &g = R();
  const Db &h = g.header;
  FILE *out = g.out;
  Comp comp;
  CompGet(c, &comp);
  OutFormat("Comp %s X %ld y %ld", p.ref.c_str(), long(comp.x), long(comp.y));
  std::fprintf(out, "%-8s %s ", comp.name ? NameStr(comp.name) : p.ref.c_str(), p.type.c_str());
  int64_t x, y;
  if (g.basicUnits && g.unitsMode == 1) {
    basicPlacement(comp, x, y, p.mirror, c);
  } else if (g.basicUnits) {
    x = div0(int64_t(comp.x) - h.refPoint[0], g.basicFactor);
    y = div0(int64_t(comp.y) - h.refPoint[1], g.basicFactor);
  } else {
    x = div0(int64_t(comp.x) - h.refPoint[0], h.UserDiv);
    y = div0(int64_t(comp.y) - h.refPoint[1], h.UserDiv);
  }
  std::fprintf(out, " %lld %lld", static_cast<long long>(x), static_cast<long long>(y));
  const bool bottom = isBottomCopy(comp.footprint);
  // A bottom part's angle is turned round, 5400 being written as 270 degrees; 0 stays 0 and not
  // 360.
  const int32_t rotation = bottom && comp.rotation ? 21600 - comp.rotation : comp.rotation;
  writeAngle(out, rotation, g.basicUnits);
  std::fprintf(out, " %c %c", p.glue ? p.glue : 'U', bottom ? 'M' : 'N');
  // Starts from the source's offset, which stays when no text on the board differs from it.
  int64_t lx = p.lx, ly = p.ly;
  refTextOffset(lx, ly, c);
  std::fprintf(out, " %lld %lld", static_cast<long long>(lx), static_cast<long long>(ly));
  writeAngle(out, refTextRotation(c), g.basicUnits);
  std::fprintf(out, " %d\n", p.decal);
}

} // namespace

// Returns the slot of the keyword line that ends the section, or 0 at the end of the file or on an
// interrupt, which ends the walk.
int RewritePart() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  std::fprintf(g.out, "\n\n%s\n", rd.current.c_str());
  OutFormat("Datumx %ld Datumy %ld", long(g.header.Origin[0]), long(g.header.Origin[1]));
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    const int r = pads::LineIn();
    // LineIn gives 0 for a part line as well as at the end, so only the open flag shows that there
    // is a line to rewrite.
    if (r != 0 || !rd.open) return r;
    const PartLine p = readPartLine(rd.current);
    const int16_t c = p.ref.empty() ? 0 : CompFind(p.ref.c_str());
    // Six values reach through the glue character; a shorter line is copied like that of an
    // unknown part.
    if (c <= 0 || p.values < 6) {
      // A part the board no longer holds keeps its line as read.
      pads::LogLineWarning(LangStr(42633), p.ref.c_str());
      std::fprintf(g.out, "%s\n", rd.current.c_str());
      continue;
    }
    writePart(p, c);
  }
}

} // namespace padsback
