// The component store and the pad boxes of placed components.
#include <memory>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/padbox.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

PadShape pad(uint8_t shape, int32_t e0, int32_t e1, int32_t e2, int32_t e3, int16_t rot = 0) {
  PadShape p{};
  p.shape = shape;
  p.extent[0] = e0, p.extent[1] = e1, p.extent[2] = e2, p.extent[3] = e3;
  p.rotation = rot;
  return p;
}

class Components : public Board {
protected:
  // A padstack with shape on layer 1 only, and a footprint with one pad of
  // it at (px, py).
  int16_t onePadFootprint(const PadShape &shape, int32_t px = 0, int32_t py = 0) {
    int16_t t = ThruCreate();
    Thru thru;
    ThruGet(t, &thru);
    thru.pad[1] = shape;
    ThruPut(t, &thru);
    int16_t s = SymCreate();
    auto sym = std::make_unique<Sym>();
    SymGet(s, sym.get());
    sym->hdr.pads = 1;
    sym->pad[1].x = px;
    sym->pad[1].y = py;
    sym->pad[1].thru = t;
    SymPut(s, sym.get());
    return s;
  }
  Comp place(int16_t sym, int32_t x, int32_t y, int16_t rotation) {
    int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.footprint = sym;
    comp.x = x, comp.y = y, comp.rotation = rotation;
    CompPut(c, &comp);
    return comp;
  }
};

TEST_F(Components, RotationIsBroughtIntoRange) {
  init();
  struct Case {
    int16_t in, out;
  } cases[] = {{27000, 5400}, {-5400, 16200}, {21600, 0}, {21599, 21599}, {-21600, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(place(0, 0, 0, c.in).rotation, c.out) << c.in;
}

TEST_F(Components, BoxOfARectPadByQuarterTurns) {
  init(2);
  int16_t s = onePadFootprint(pad(PAD_RECT, 10, 20, 30, 40));
  struct Case {
    int16_t rotation;
    int32_t box[4];
  } cases[] = {
      {0, {990, 980, 1030, 1040}},
      {5400, {960, 990, 1020, 1030}},
      {10800, {970, 960, 1010, 1020}},
      {16200, {980, 970, 1040, 1010}},
  };
  for (const auto &c : cases) {
    Comp comp = place(s, 1000, 1000, c.rotation);
    EXPECT_EQ(comp.xmin, c.box[0]) << c.rotation;
    EXPECT_EQ(comp.ymin, c.box[1]) << c.rotation;
    EXPECT_EQ(comp.xmax, c.box[2]) << c.rotation;
    EXPECT_EQ(comp.ymax, c.box[3]) << c.rotation;
  }
  Db h = header();
  EXPECT_EQ(h.extent[0], 960);
  EXPECT_EQ(h.extent[3], 1040);
}

// A pad turned by a quarter turn and more: the quarter turns must not be
// lost. A long rect turned by 30 degrees is wide and low; turned by 120 it
// is narrow and tall.
TEST_F(Components, BoxTurnsPadsByTheWholeAngle) {
  init(2);
  int16_t longRect = onePadFootprint(pad(PAD_RECT, 100, 10, 100, 10));
  struct Case {
    int16_t rotation;
    int32_t halfW, halfH;
  } cases[] = {
      {.rotation = 1800,
       .halfW = 91,
       .halfH = 58}, // 30 degrees: 100 cos30 + 10 sin30 = 91.6, 100 sin30 + 10 cos30 = 58.6
      {.rotation = 7200,
       .halfW = 58,
       .halfH = 91}, // 120 degrees: the same pad a quarter turn further
      {.rotation = 12600, .halfW = 91, .halfH = 58}, // 210 degrees
      {.rotation = 19800, .halfW = 91, .halfH = 58}, // 330 degrees, the orientation of 150
  };
  for (const auto &c : cases) {
    Comp comp = place(longRect, 0, 0, c.rotation);
    EXPECT_EQ(comp.xmax, c.halfW) << c.rotation;
    EXPECT_EQ(comp.xmin, -c.halfW) << c.rotation;
    EXPECT_EQ(comp.ymax, c.halfH) << c.rotation;
  }
}

// The same turn reached through the pad's own rotation and through the
// component's gives the same box.
TEST_F(Components, PadRotationAddsToTheComponentRotation) {
  init(2);
  int16_t a = onePadFootprint(pad(PAD_RECT, 100, 10, 100, 10, 5400));
  int16_t b = onePadFootprint(pad(PAD_RECT, 100, 10, 100, 10));
  Comp ca = place(a, 0, 0, 1800);
  Comp cb = place(b, 0, 0, 7200);
  EXPECT_EQ(ca.xmin, cb.xmin);
  EXPECT_EQ(ca.ymin, cb.ymin);
  EXPECT_EQ(ca.xmax, cb.xmax);
  EXPECT_EQ(ca.ymax, cb.ymax);
}

// A pad whose outline lies off its position (extents 10 left, 190 right:
// the outline's centre is 90 to the right) turns about its position: at 45
// degrees the centre moves to (+63, +63) and the box follows it.
TEST_F(Components, OffCentrePadsTurnAboutThePadPosition) {
  init(2);
  int16_t s = onePadFootprint(pad(PAD_RECT, 10, 10, 190, 10));
  Comp comp = place(s, 1000, 1000, 2700);
  EXPECT_EQ(comp.xmin, 1000 + 63 - 77);
  EXPECT_EQ(comp.xmax, 1000 + 63 + 77);
  EXPECT_EQ(comp.ymin, 1000 + 63 - 77);
  EXPECT_EQ(comp.ymax, 1000 + 63 + 77);
  // A quarter turn of the same pad is exact and agrees in direction.
  Comp q = place(s, 1000, 1000, 5400);
  EXPECT_EQ(q.xmin, 990);
  EXPECT_EQ(q.xmax, 1010);
  EXPECT_EQ(q.ymin, 990);
  EXPECT_EQ(q.ymax, 1190);
}

TEST_F(Components, PadRotBoxes) {
  struct Case {
    const char *what;
    PadShape pad;
    int16_t rot;
    int32_t box[4];
  } cases[] = {
      {"square at 45", pad(PAD_SQUARE, 50, 50, 50, 50), 2700, {-70, -70, 70, 70}},
      {"rect at a quarter turn", pad(PAD_RECT, 100, 20, 100, 20), 5400, {-20, -100, 20, 100}},
      {"oblong at 45", pad(PAD_OBLONG, 100, 50, 100, 50), 2700, {-85, -85, 85, 85}},
      {"tall oval at 45", pad(PAD_OVAL, 50, 100, 50, 100), 2700, {-85, -85, 85, 85}},
      {"round at 30", pad(PAD_ROUND, 40, 40, 40, 40), 1800, {-40, -40, 40, 40}},
      // Half a degree lies between the table's whole degrees: cos = (1 + cos 1deg) / 2 =
      // 0.99992385 and sin = sin 1deg / 2 = 0.00872620, where the exact values (0.99996192,
      // 0.00872654) would give 100868 and 99998.
      {"large square at half a degree",
       pad(PAD_SQUARE, 100000, 100000, 100000, 100000),
       30,
       {-100865, -100865, 100865, 100865}}, // 100000 (cos + sin) = 100865.005
      {"large oblong at half a degree",
       pad(PAD_OBLONG, 100000, 50000, 100000, 50000),
       30,
       {-99996, -50436, 99996, 50436}}, // 50000 cos = 49996.19, 50000 sin = 436.31
  };
  for (const auto &c : cases) {
    int32_t b[4];
    CompPadRot(0, 0, &c.pad, c.rot, &b[0], &b[1], &b[2], &b[3]);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(b[i], c.box[i]) << c.what << " bound " << i;
  }
  auto rot = [](uint8_t shape) {
    PadShape p = pad(shape, 5, 5, 5, 5);
    int32_t b[4];
    CompPadRot(0, 0, &p, 100, &b[0], &b[1], &b[2], &b[3]);
  };
  EXPECT_EQ(fatalCode([&] { rot(0); }), 5230097);
  EXPECT_EQ(fatalCode([&] { rot(8); }), 5230098);
}

TEST_F(Components, PinPadBoxReportsTheRemainingAngle) {
  init(2);
  int16_t s = onePadFootprint(pad(PAD_RECT, 100, 20, 100, 20), 50, 0);
  place(s, 1000, 0, 5400);
  place(s, 1000, 0, 2700);
  SymPad p;
  PadShape box;
  kv::CompPinPadBox(1, 1, 1, &p, &box);
  EXPECT_EQ(p.x, 1000);
  EXPECT_EQ(p.y, 50);
  EXPECT_EQ(box.extent[0], 980);
  EXPECT_EQ(box.extent[3], 150);
  EXPECT_EQ(box.rotation, 0);
  EXPECT_EQ(box.shape, PAD_RECT);
  kv::CompPinPadBox(2, 1, 1, &p, &box);
  EXPECT_EQ(box.rotation, 2700);
  EXPECT_EQ(fatalCode([&] { kv::CompPinPadBox(3, 1, 1, &p, &box); }), 5230054);
}

TEST_F(Components, NoPadOnAnyLayerCollapsesTheBox) {
  init(2);
  int16_t s = onePadFootprint(PadShape{});
  Comp comp = place(s, 123, 456, 0);
  EXPECT_EQ(comp.xmin, 123);
  EXPECT_EQ(comp.xmax, 123);
  EXPECT_EQ(comp.ymin, 456);
  EXPECT_EQ(comp.ymax, 456);
  EXPECT_EQ(header().extent[0], COORD_UNSET) << "the extent is not widened";
}

TEST_F(Components, BulkModeTakesTheBoxAsGiven) {
  init(2);
  int16_t s = onePadFootprint(pad(PAD_ROUND, 5, 5, 5, 5));
  int16_t c = CompCreate();
  Comp comp;
  CompGet(c, &comp);
  comp.footprint = s;
  comp.xmin = -10, comp.ymin = -20, comp.xmax = 30, comp.ymax = 40;
  kv::DbSetBulk(true);
  CompPut(c, &comp);
  kv::DbSetBulk(false);
  EXPECT_EQ(kv::CompRef(c).xmax, 30);
  EXPECT_EQ(header().extent[1], -20);
}

TEST_F(Components, ChecksFindAndFootprintWalk) {
  init();
  int16_t s1 = SymCreate(), s2 = SymCreate();
  for (int i = 0; i < 5; ++i)
    CompCreate();
  Comp comp;
  const int16_t syms[6] = {0, s1, s2, s1, 0, s1};
  for (int i = 1; i <= 5; ++i) {
    CompGet(i, &comp);
    comp.footprint = syms[i];
    comp.name = NameCreate(i == 4 ? "U1" : i == 2 ? "U1" : "R1");
    CompPut(i, &comp);
  }
  EXPECT_EQ(CompFind("U1"), 2);
  EXPECT_EQ(CompFind("R1"), 1);
  EXPECT_EQ(CompFind("u1"), 0) << "exact names";
  EXPECT_EQ(CompFind("NOTTHERE"), 0);
  int16_t walk[4] = {};
  int n = 0;
  for (int16_t k = kv::CompSymNext(0, s1); k; k = kv::CompSymNext(k, s1))
    walk[n++] = k;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(walk[0], 1);
  EXPECT_EQ(walk[2], 5);
  CompGet(3, &comp);
  comp.footprint = s2;
  CompPut(3, &comp);
  EXPECT_EQ(kv::CompSymNext(1, s1), 5) << "the index follows a changed footprint";
  comp.footprint = 3;
  EXPECT_EQ(fatalCode([&] { CompPut(3, &comp); }), 21434);
  comp.footprint = 0;
  comp.Cluster = 7501;
  EXPECT_EQ(fatalCode([&] { CompPut(3, &comp); }), 21435);
  EXPECT_EQ(fatalCode([&] { CompPut(6, &comp); }), 21427);
  EXPECT_EQ(fatalCode([&] { CompGet(0, &comp); }), 21420);
  EXPECT_EQ(fatalCode([] { kv::CompSymNext(-1, 1); }), 21493);
}

} // namespace
