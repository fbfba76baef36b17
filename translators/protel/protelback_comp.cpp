// The component blocks rewritten with the board's placement: every
// coordinate shifted by the component's move, and the exact positions of
// pads, texts, tracks, fills and arcs taken from the board's own objects
// when the component moved or turned; rotations, mirror flags, layers and
// boxes follow. Version 6 blocks are numbered for the net definitions.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/padbox.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/transform/mirror.h"
#include "frame/status.h"
#include "translators/common/vector_angle.h"
#include "translators/protel/protelback_state.h"

namespace protelback {
namespace {

// Board texts and obstacles taken for a record are not taken again.
std::set<int16_t> g_usedTexts, g_usedObs;

// sx and sy are the shift in file units from the file's position to the board's, and R is the
// board rotation in sixtieths of a degree. A component that is not on the board leaves them at
// zero and the flags false, so its coordinates pass through unshifted.
struct Block {
  int16_t comp = 0; // board component, 0 when not on the board
  Comp board{};
  int32_t sx = 0, sy = 0;
  bool moved = false, mirrored = false;
  int16_t R = 0;
};

bool v6() { return R().version >= 6; }

struct Box {
  int32_t x1, y1, x2, y2;
};

// The box comes in relative to its record point. It is mirrored, then turned, then its corners are
// sorted again, as both steps can exchange left and right. A box from 0,0 to 100,20 at a quarter
// turn has its far corner at -20,100, so it spans -20 to 0 in x and 0 to 100 in y before ox and oy
// are added.
Box TransformBox(Box off, int16_t rot, bool mirrored, int32_t ox, int32_t oy) {
  if (mirrored) {
    off.x1 = -off.x1;
    off.x2 = -off.x2;
  }
  auto turn = [&](int32_t &x, int32_t &y) {
    if (rot % 5400 == 0) {
      // Quarter turns swap and negate whole numbers and so lose nothing to rounding; the added 4
      // brings a negative rotation into 0 to 3.
      const int q = ((rot / 5400) % 4 + 4) % 4;
      const int32_t a = x, b = y;
      if (q == 1) x = -b, y = a;
      if (q == 2) x = -a, y = -b;
      if (q == 3) x = b, y = -a;
    } else {
      const double t = double(rot) * M_PI / 10800.0, c = std::cos(t), s = std::sin(t);
      const double a = x, b = y;
      x = int32_t(std::trunc(c * a - s * b));
      y = int32_t(std::trunc(s * a + c * b));
    }
  };
  turn(off.x1, off.y1);
  turn(off.x2, off.y2);
  return {std::min(off.x1, off.x2) + ox, std::min(off.y1, off.y2) + oy,
          std::max(off.x1, off.x2) + ox, std::max(off.y1, off.y2) + oy};
}

// The offset is added before the division so that remainders count together: at scale 60 with the
// reference at 0, 6030 plus 30 gives 101, where dividing each alone would give 100. The sum is
// taken in 64 bits so that it cannot overflow.
int32_t posX(const Block &b, int32_t textX) {
  return int32_t((int64_t(b.board.x) - R().header.refPoint[0] + textX) / R().scale);
}
int32_t posY(const Block &b, int32_t textY) {
  return int32_t((int64_t(b.board.y) - R().header.refPoint[1] + textY) / R().scale);
}

// The first unused text of the chain that passes the test.
template <typename Test> int16_t findText(int16_t first, Test test, Text &t) {
  // Marking the text as used is left to the caller. When the result is 0, t may hold a text that
  // failed the test and must not be used.
  for (int16_t i = first; i > 0; i = TextNext(i)) {
    if (g_usedTexts.count(i)) continue;
    TextGet(i, &t);
    if (test(t)) return i;
  }
  return 0;
}

// A board text placed with the component's turn: its record position.
void placeText(const Block &b, Text &t, int32_t &x, int32_t &y) {
  TextRotate(&t, 0, 0, b.R);
  x = posX(b, t.x);
  y = posY(b, t.y);
}

float turnDegrees(float d, float add) {
  d += add;
  // Taking off one turn is enough for two angles of up to 360: 270 plus 180 gives 90. A sum of
  // exactly 360 stays 360.
  if (d > 360) d -= 360;
  return d;
}

void padLookup(const Block &b, int32_t &x, int32_t &y) {
  auto sym = std::make_unique<Sym>();
  SymGet(b.board.footprint, sym.get());
  for (int16_t i = 1; i <= sym->hdr.pads; ++i) {
    const SymPad &p = sym->pad[i];
    // x and y must come in as read, without the shift, because the pad's unturned place less the
    // shift is compared with them. For a component moved from 80 to 100 with a pad 10 to its
    // right, 110 less 20 matches the file's 90. The position handed back is that of the placed
    // pad, turn included.
    if (posX(b, p.x) - b.sx == x && posY(b, p.y) - b.sy == y) {
      SymPad on;
      SymGetPad(&b.board, i, &on);
      x = OutX(on.x);
      y = OutY(on.y);
      return;
    }
  }
}

// The middle corner of an arc holds its centre, and bit 0x2 of that corner's direction marks the
// obstacle as an arc.
bool isArc(const Obs &o) { return o.corners == 3 && (o.corner[1].direction & 0x2); }

// The footprint's next unused obstacle of the given corners, placed as the
// component stands: false when none (or nothing to place).
bool obstacleLookup(const Block &b, int corners, int32_t &x1, int32_t &y1, int32_t &x2,
                    int32_t &y2) {
  // A plain move needs no lookup, as the shift the caller has already added is enough.
  if (!b.mirrored && b.R <= 0) return false;
  auto o = std::make_unique<Obs>();
  for (int16_t i = ObsSymFirst(b.board.footprint); i > 0; i = ObsNext(i)) {
    if (g_usedObs.count(i)) continue;
    ObsGet(i, o.get());
    // Records are paired with obstacles by order, not by position: the next unused obstacle with
    // the right number of corners is taken. The tracks or fills of a block must therefore come in
    // the order of the footprint's chain.
    if (o->owner != b.board.footprint || isArc(*o) || o->corners != corners) continue;
    // Mirroring has to come before the turn; at a quarter turn the other order would put the
    // obstacle somewhere else.
    if (b.mirrored) MirrorObs(o.get(), 0);
    if (b.R > 0) {
      ObsRotate(o.get(), b.board.x, b.board.y, b.R);
    } else {
      for (int k = 0; k < o->corners; ++k) {
        o->corner[k].x += b.board.x;
        o->corner[k].y += b.board.y;
      }
    }
    // A line ends at corner 1, while in the five-corner outline of a fill corner 2 is the one
    // opposite corner 0.
    const int far = corners == 2 ? 1 : 2;
    x1 = OutX(o->corner[0].x);
    y1 = OutY(o->corner[0].y);
    x2 = OutX(o->corner[far].x);
    y2 = OutY(o->corner[far].y);
    g_usedObs.insert(i);
    return true;
  }
  return false;
}

int16_t firstArc(const Block &b, Obs &o, bool detailOnly) {
  for (int16_t i = ObsSymFirst(b.board.footprint); i > 0; i = ObsNext(i)) {
    if (g_usedObs.count(i)) continue;
    ObsGet(i, &o);
    if (o.owner != b.board.footprint || o.corners != 3) continue;
    if (detailOnly ? (o.type == 7 && (o.flags & 0x2)) : isArc(o)) return i;
  }
  return 0;
}

void arcLookupOld(const Block &b, Values &r) {
  auto o = std::make_unique<Obs>();
  const int16_t i = firstArc(b, *o, false);
  if (!i) return;
  ObsRotate(o.get(), b.board.x, b.board.y, b.R);
  r.v[0] = OutX(o->corner[1].x);
  r.v[1] = OutY(o->corner[1].y);
  int32_t mask = r.v[3];
  // The low four bits stand for the quarters of the arc. A quarter turn moves each bit up one
  // place and the fourth wraps round to the first: 9 becomes 18, bit 16 is cleared and 1 set, and
  // the result is 3.
  for (int turns = b.R > 0 ? b.R / 60 / 90 : 0; turns > 0; --turns) {
    mask <<= 1;
    if (mask & 16) mask = (mask & ~16) | 1;
  }
  r.v[3] = mask;
  g_usedObs.insert(i);
}

void arcLocate2(const Block &b, Values &r) {
  auto o = std::make_unique<Obs>();
  const int16_t i = firstArc(b, *o, true);
  if (!i) return;
  ObsRotate(o.get(), b.board.x, b.board.y, b.R);
  const int32_t cx = OutX(o->corner[1].x), cy = OutY(o->corner[1].y);
  int32_t sx = OutX(o->corner[0].x), sy = OutY(o->corner[0].y);
  int32_t ex = OutX(o->corner[2].x), ey = OutY(o->corner[2].y);
  if (b.mirrored) {
    std::swap(sx, ex);
    std::swap(sy, ey);
    r.v[8] = FlipLayer(r.v[8]);
  }
  int32_t a1 = tr::VectorAngle(sx - cx, sy - cy), a2 = tr::VectorAngle(ex - cx, ey - cy);
  OutFormat("ArcLocate2: angle1 %ld angle2 %ld", long(a1), long(a2));
  // Angles end up above 0 and up to 21600, with 0 written as a full turn: -5400 becomes 16200,
  // which is 270 degrees. When both ends come out as 21600 the start goes back to 0, so that a
  // full circle runs from 0 to 360 and not from 360 to 360.
  for (int32_t *a : {&a1, &a2}) {
    if (*a == 0) *a = 21600;
    if (*a < 0) *a += 21600;
  }
  if (a1 == 21600 && a2 == 21600) a1 = 0;
  r.v[2] = cx;
  r.v[3] = cy;
  r.f[5] = float(a1) * (1.0f / 60.0f);
  r.f[6] = float(a2) * (1.0f / 60.0f);
  g_usedObs.insert(i);
}

// The sizes of a version 6 pad turned with its component.
void turnPadSizes(Values &r, int16_t angle) {
  // Quarter turns exchange width and height: 60 by 100 at 5400 gives 100 by 60. When an angle is
  // left over, the shapes let through below take the size of the box CompPadRot finds for the
  // whole angle, which replaces the exchanged sizes.
  const int q = angle / 5400, rest = angle % 5400;
  const int slots[3][3] = {{TXS, TYS, TSH}, {MXS, MYS, MSH}, {BXS, BYS, BSH}};
  for (const auto &s : slots) {
    int32_t &xs = r.v[s[0]], &ys = r.v[s[1]];
    const int32_t shape = r.v[s[2]];
    if (xs == 0 && ys == 0) continue;
    uint8_t board = 8;
    if (shape == 1) board = ys <= xs ? PAD_ROUND : PAD_OBLONG;
    if (shape == 2) board = ys <= xs ? PAD_SQUARE : PAD_RECT;
    if (shape == 3) board = PAD_OBLONG;
    const int64_t hx = int64_t(xs / 2) * R().scale, hy = int64_t(ys / 2) * R().scale;
    int64_t w = q % 2 ? hy * 2 : hx * 2, h = q % 2 ? hx * 2 : hy * 2;
    if (rest != 0 && board != PAD_ROUND && board <= PAD_ANNULAR && board != PAD_THERMAL) {
      PadShape p{};
      p.shape = board;
      p.extent[0] = p.extent[2] = int32_t(hx);
      p.extent[1] = p.extent[3] = int32_t(hy);
      int32_t l = 0, bt = 0, rt = 0, tp = 0;
      CompPadRot(0, 0, &p, angle, &l, &bt, &rt, &tp);
      w = int64_t(rt) - l;
      h = int64_t(tp) - bt;
    }
    xs = int32_t(w / R().scale);
    ys = int32_t(h / R().scale);
  }
}

void getCompNumber(const std::string &name, int16_t number) {
  Run &g = R();
  const int16_t c = CompFind(name.c_str());
  if (c > 0 && size_t(c) < g.compNumber.size()) g.compNumber[c] = number;
  OutFormat("getCompNumber: compid %d %s %d", c > 0 ? c : g.header.compCount + 1, name.c_str(),
            number);
}

// Version 4 rotation code of a text line after the component's turn.
int32_t turnCode(const Block &b, int32_t F) {
  // Codes above 3 carry 16 on top of the number of quarter turns. Without mirroring, 17 turned by
  // 5400 goes to 1, then to 2, and comes out as 18; 3 turned by as much goes to 4 and wraps to 0.
  int32_t t = F > 3 ? F - 16 : F;
  t += b.R / 60 / 90;
  if (t > 3) t -= 4;
  if (t > F && b.mirrored) {
    t += 16;
    if (t == 17)
      t = 19;
    else if (t == 19)
      t = 17;
  } else if (F > 3 && !b.mirrored) {
    t += 16;
  }
  return t;
}

// Keywords that cannot stand inside a block.
bool endsBlock(const std::string &w) {
  static const char *const kWords[] = {"COMP", "ENDPCB", "DEFAULTS", "NETDEF", "PG", "FA",
                                       "FF",   "FP",     "FS",       "FT",     "FV"};
  for (const char *k : kWords)
    if (w == k) return true;
  return false;
}

// Goes on from the head that p_comp has written: the records are read, moved and written one by
// one in file order, until ENDCOMP, a keyword that cannot belong to the block, or the end of the
// input.
void subRecords(const Block &b, const Values &textA, float desigRot) {
  Run &g = R();
  const bool six = v6();
  // A track or a fill: two corners that move with the component, the
  // obstacle of so many corners found at them, and its layer flipped with it.
  auto twoCornerRecord = [&](Rec kind, int corners, int layerAt) {
    Values r;
    ReadRecord(kind, r);
    // Version 6 lines carry two values ahead of the coordinates, so the positions move up by two.
    const int o = six ? 2 : 0;
    r.v[o] += b.sx, r.v[o + 1] += b.sy, r.v[o + 2] += b.sx, r.v[o + 3] += b.sy;
    // The shift just added stands when the lookup finds nothing; a match overwrites all four
    // values.
    if (b.moved) obstacleLookup(b, corners, r.v[o], r.v[o + 1], r.v[o + 2], r.v[o + 3]);
    if (b.mirrored) r.v[layerAt] = FlipLayer(r.v[layerAt]);
    WriteRecord(kind, r, true);
  };
  while (ReadLine()) {
    NextToken(kAny);
    const std::string w = g.tok.text;
    Values r;
    if (w == "ENDCOMP") {
      WriteEndComp();
      return;
    }
    if (w == "CP") {
      ReadRecord(Rec::Pad, r);
      int32_t &x = r.v[six ? PX : 0], &y = r.v[six ? PY : 1];
      if (b.moved) padLookup(b, x, y);
      if (!six) {
        // A pad turned by a quarter turn exchanges its sizes.
        if ((b.R / 5400) % 2) std::swap(r.v[2], r.v[3]);
        if (b.mirrored) r.v[7] = FlipLayer(r.v[7]);
      } else {
        if (b.moved && b.R > 0) turnPadSizes(r, int16_t(int32_t(desigRot) * 60 % 21600));
        if (b.mirrored) r.v[PLAYER] = FlipLayer(r.v[PLAYER]);
      }
      WriteRecord(Rec::Pad, r, true);
    } else if (w == "CT") {
      twoCornerRecord(Rec::Track, 2, six ? 7 : 5);
    } else if (w == "CS") {
      ReadRecord(Rec::String, r);
      const int o = six ? 2 : 0;
      const Box off{r.v[9] - r.v[2], r.v[10] - r.v[3], r.v[11] - r.v[2], r.v[12] - r.v[3]};
      Text t;
      int16_t ti = 0;
      if (b.moved)
        ti = findText(
            TextCompFirst(b.comp),
            [&](const Text &x) { return x.owner == -b.comp && r.text == x.string; }, t);
      float &rot = r.f[six ? 5 : 3];
      if (ti) {
        placeText(b, t, r.v[o], r.v[o + 1]);
        // A mirrored text at 90 or 270 takes the opposite angle before the component's turn is
        // added: 90 becomes 270, and a turn of 180 then makes 450, which comes back to 90.
        if (b.mirrored && (rot == 90.0f || rot == 270.0f)) rot = rot == 90.0f ? 270.0f : 90.0f;
        rot = turnDegrees(rot, float(b.R) * (1.0f / 60.0f));
        if (six && b.mirrored) r.v[6] = r.v[6] ? 0 : 1;
        g_usedTexts.insert(ti);
        if (six) {
          const Box nb = TransformBox(off, b.R, b.mirrored, r.v[2], r.v[3]);
          r.v[9] = nb.x1, r.v[10] = nb.y1, r.v[11] = nb.x2, r.v[12] = nb.y2;
        }
      }
      if (b.mirrored) r.v[six ? 8 : 5] = FlipLayer(r.v[six ? 8 : 5]);
      WriteRecord(Rec::String, r, true);
    } else if (w == "CA") {
      ReadRecord(Rec::Arc, r);
      const int o = six ? 2 : 0;
      r.v[o] += b.sx, r.v[o + 1] += b.sy;
      if (b.moved) {
        if (six)
          arcLocate2(b, r);
        else
          arcLookupOld(b, r);
      }
      if (b.mirrored && !six) r.v[5] = FlipLayer(r.v[5]);
      WriteRecord(Rec::Arc, r, true);
    } else if (w == "CF") {
      twoCornerRecord(Rec::Fill, 5, six ? 6 : 4);
    } else if (w == "CV") {
      // The component's own vias move with it.
      ReadRecord(Rec::Via, r);
      const int o = six ? 2 : 0;
      r.v[o] += b.sx, r.v[o + 1] += b.sy;
      WriteRecord(Rec::Via, r, true);
    } else if (g.tok.kind == kName && endsBlock(w)) {
      // The next record's keyword: the block ended without its closing line.
      tr::PtUnreadLine(g.reader);
      return;
    }
    (void)textA;
  }
}

} // namespace

// Reads the whole head of the block before writing any of it, because in version 6 the designator,
// which ties the block to a board component, comes after the pattern and the position. The head is
// then written with its new values, the COMP line included, and subRecords handles the rest.
void p_comp() {
  Run &g = R();
  FILE *out = g.out;
  Block b;
  Values a, tb, c, d;
  std::string designator, pattern, comment;
  if (!v6()) {
    designator = ReadTextLine();
    pattern = ReadTextLine();
    comment = ReadTextLine();
    // The first line of six values is later matched with the footprint's text of type 5, the
    // second with the component's text of type 1; the line of five starts with the component's
    // position.
    ReadValues4(a, 6);
    ReadValues4(tb, 6);
    ReadValues4(c, 5);
  } else {
    pattern = ReadTextLine();
    ReadValues6(c, Sub(2700) ? 14 : 11, 1u << 11, true);
    // The rest of the line must be CS and nothing more to end the search; the record that follows
    // is the designator's.
    while (ReadLine() && g.reader.line.substr(g.reader.pos) != "CS") {
    }
    ReadLine();
    const int n = Sub(2700) ? 15 : 13;
    for (int i = 0; i < n; ++i) {
      NextToken(kNumberOrEnd);
      // Once the line has ended, the remaining values come out as 0. The flag keeps those zeros
      // from being turned as if they were a box.
      if (g.tok.kind == kEnd) d.shortLine = true;
      d.v[i] = g.tok.intValue;
      d.f[i] = g.tok.kind == kReal ? g.tok.realValue : float(g.tok.intValue);
    }
    designator = ReadTextLine();
    // The counter rises for blocks whose component is not on the board as well, so the numbers
    // follow the order of the blocks in the file.
    getCompNumber(designator, ++g.compCounter);
  }
  const int ox = v6() ? 2 : 0; // position of x in the component line
  const int32_t fileX = c.v[ox], fileY = c.v[ox + 1];
  // Both sets of offsets have to be taken here, while c and d still hold the file's positions;
  // after the shift below they would be off by it.
  const Box compOff{c.v[7] - fileX, c.v[8] - fileY, c.v[9] - fileX, c.v[10] - fileY};
  const Box desigOff{d.v[9] - d.v[2], d.v[10] - d.v[3], d.v[11] - d.v[2], d.v[12] - d.v[3]};
  b.comp = CompFind(designator.c_str());
  if (b.comp <= 0) {
    b.comp = 0;
    frame::StatusPrintf(25, "COMPONENT %s NOT FOUND", designator.c_str());
  } else {
    CompGet(b.comp, &b.board);
    b.sx = b.board.x != 0 ? OutX(b.board.x) - fileX : 0;
    b.sy = b.board.y != 0 ? OutY(b.board.y) - fileY : 0;
    b.R = b.board.rotation;
    b.mirrored = (b.board.flags & COMP_FLAG_MIRRORED) != 0;
    b.moved = b.sx != 0 || b.sy != 0 || b.R > 0;
  }
  c.v[ox] += b.sx;
  c.v[ox + 1] += b.sy;
  if (!v6()) {
    a.v[0] += b.sx, a.v[1] += b.sy, tb.v[0] += b.sx, tb.v[1] += b.sy;
  } else {
    d.v[2] += b.sx, d.v[3] += b.sy;
  }
  if (b.moved) {
    Text t;
    int16_t ti = findText(
        TextCompFirst(b.comp), [&](const Text &x) { return x.owner == -b.comp && x.type == 1; }, t);
    if (ti) {
      TextRotate(&t, 0, 0, b.R);
      float &rot = v6() ? d.f[5] : tb.f[3];
      if (b.mirrored && (rot == 90.0f || rot == 270.0f)) rot = rot == 90.0f ? 270.0f : 90.0f;
      int32_t &x = v6() ? d.v[2] : tb.v[0], &y = v6() ? d.v[3] : tb.v[1];
      x = posX(b, t.x);
      y = posY(b, t.y);
      g_usedTexts.insert(ti);
      if (v6() && !d.shortLine) {
        const Box nb = TransformBox(desigOff, b.R, b.mirrored, d.v[2], d.v[3]);
        d.v[9] = nb.x1, d.v[10] = nb.y1, d.v[11] = nb.x2, d.v[12] = nb.y2;
      }
    }
    ti = findText(
        TextSymFirst(b.board.footprint),
        [&](const Text &x) { return x.owner == b.board.footprint && x.type == 5; }, t);
    if (ti) {
      TextRotate(&t, 0, 0, b.R);
      if (b.mirrored) MirrorText(&t, t.x);
      a.v[0] = posX(b, t.x);
      a.v[1] = posY(b, t.y);
      g_usedTexts.insert(ti);
    }
  }
  if (!v6()) {
    a.v[3] = turnCode(b, a.v[3]);
    tb.v[3] = turnCode(b, tb.v[3]);
  } else {
    // The division is in integers, so these angles turn by whole degrees: a rotation of 5430 adds
    // 90, not 90.5.
    const float deg = float(b.R / 60);
    c.f[11] = turnDegrees(c.f[11], deg);
    d.f[5] = turnDegrees(d.f[5], deg);
    if (b.mirrored) d.v[6] = d.v[6] ? 0 : 1;
  }
  if (b.mirrored) {
    if (!v6()) {
      a.v[5] = FlipLayer(a.v[5]);
      tb.v[5] = FlipLayer(tb.v[5]);
    } else {
      d.v[8] = FlipLayer(d.v[8]);
    }
  }
  if (DebugMode) {
    OutFormat("p_comp: DbView.boardXShift=%ld, DbView.boardYShift=%ld", long(g.header.refPoint[0]),
              long(g.header.refPoint[1]));
    OutFormat("p_comp: comp name=%s, compid=%d", designator.c_str(), b.comp);
    OutFormat("p_comp: compView.x=%ld, compView.y=%ld", long(b.board.x), long(b.board.y));
    OutFormat("p_comp: compView.symIndex=%d", b.board.footprint);
    OutFormat("p_comp: compView.rotation=%d, rot=%ld", b.board.rotation, long(b.R));
  }
  auto L = [](const Values &r, int i) { return long(r.v[i]); };
  if (!v6()) {
    std::fputs(LangStr(59013), out);
    std::fprintf(out, "%s\n%s\n%s\n", designator.c_str(), pattern.c_str(), comment.c_str());
    std::fprintf(out, " %ld %ld %ld", L(a, 0), L(a, 1), L(a, 2));
    std::fprintf(out, " %ld %ld %ld\n", L(a, 3), L(a, 4), L(a, 5));
    std::fprintf(out, " %ld %ld %ld %ld %ld %ld\n", L(tb, 0), L(tb, 1), L(tb, 2), L(tb, 3),
                 L(tb, 4), L(tb, 5));
    std::fprintf(out, "%ld %ld %ld %ld %ld\n", L(c, 0), L(c, 1), L(c, 2), L(c, 3), L(c, 4));
  } else {
    const Box nb = TransformBox(compOff, b.R, b.mirrored, c.v[2], c.v[3]);
    c.v[7] = nb.x1, c.v[8] = nb.y1, c.v[9] = nb.x2, c.v[10] = nb.y2;
    std::fprintf(out, "COMP\n%s\n", pattern.c_str());
    std::fprintf(out, " %d %d %ld %ld %d %d %d ", int(c.v[0]), int(c.v[1]), L(c, 2), L(c, 3),
                 int(c.v[4]), int(c.v[5]), int(c.v[6]));
    if (Sub(2700)) {
      std::fprintf(out, "%ld %ld %ld %ld ", L(c, 7), L(c, 8), L(c, 9), L(c, 10));
      std::fprintf(out, "%3.3f %d %d\n", double(c.f[11]), int(c.v[12]), int(c.v[13]));
    } else {
      std::fprintf(out, "%ld %ld %ld %ld\n", L(c, 7), L(c, 8), L(c, 9), L(c, 10));
    }
    std::fprintf(out, "CS\n");
    std::fprintf(out, " %d %d %ld %ld %ld ", int(d.v[0]), int(d.v[1]), L(d, 2), L(d, 3), L(d, 4));
    std::fprintf(out, "%3.3f ", double(d.f[5]));
    std::fprintf(out, "%d %d %ld ", int(d.v[6]), int(d.v[7]), L(d, 8));
    if (Sub(2700)) {
      std::fprintf(out, "%ld %ld %ld %ld ", L(d, 9), L(d, 10), L(d, 11), L(d, 12));
      std::fprintf(out, "%d %d\n", int(d.v[13]), int(d.v[14]));
    } else if (d.shortLine) {
      // The line ends where it ended in the file, with no box of zeros added.
      std::fprintf(out, "\n");
    } else {
      std::fprintf(out, "%ld %ld %ld %ld\n", L(d, 9), L(d, 10), L(d, 11), L(d, 12));
    }
    std::fprintf(out, "%s\n", designator.c_str());
  }
  subRecords(b, a, d.f[5]);
}

// The marks are kept outside the run's own state, so they have to be cleared between runs: indices
// left from an earlier one would hide texts and obstacles of the next board.
void ResetComponents() {
  g_usedTexts.clear();
  g_usedObs.clear();
}

} // namespace protelback
