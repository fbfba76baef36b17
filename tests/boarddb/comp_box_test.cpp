// A component's box is the union of the boxes of its pads on every layer,
// each pad as ThruGetLev gives it on that layer, whatever the rotations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "board_fixture.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/padbox.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

using CompBox = Board;

// The box the long way: every pad, every layer.
void boxByLayers(const Comp &c, int layers, int32_t box[4]) {
  box[0] = box[1] = COORD_UNSET;
  box[2] = box[3] = -COORD_UNSET;
  for (int i = 1; i <= SymPads(c.footprint); ++i) {
    SymPad pad;
    SymGetPad(&c, int16_t(i), &pad);
    for (int l = 1; l <= layers; ++l) {
      PadShape shape;
      ThruGetLev(pad.thru, int16_t(l), &shape);
      if (shape.shape == PAD_UNDEF) continue;
      int32_t b[4];
      kv::PadBoardBox(pad.x, pad.y, shape, c.rotation, b);
      box[0] = std::min(box[0], b[0]), box[1] = std::min(box[1], b[1]);
      box[2] = std::max(box[2], b[2]), box[3] = std::max(box[3], b[3]);
    }
  }
}

// A rectangle turned by an odd angle boxes its four turned corners, each
// truncated, about its turned centre.
TEST_F(CompBox, ATurnedRectangleBoxesItsFourCorners) {
  init(2);
  std::mt19937 rng(11);
  for (int k = 0; k < 5000; ++k) {
    PadShape p{};
    p.shape = k % 2 ? PAD_RECT : PAD_SQUARE;
    for (int32_t &e : p.extent)
      e = int32_t(rng() % 5000000);
    const int16_t rot = int16_t(rng() % 21600);
    const int32_t x = int32_t(rng() % 4000000) - 2000000, y = int32_t(rng() % 4000000) - 2000000;
    const double c = kv::CosAngle(rot), s = kv::SinAngle(rot);
    const int64_t e0 = p.extent[0], e1 = p.extent[1], e2 = p.extent[2], e3 = p.extent[3];
    const int64_t ox = (e2 - e0) / 2, oy = (e3 - e1) / 2;
    const int64_t hw = std::llabs(e2 - ox), hh = std::llabs(e3 - oy);
    const int64_t cx = x + int64_t(std::trunc(ox * c - oy * s));
    const int64_t cy = y + int64_t(std::trunc(ox * s + oy * c));
    int64_t want[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        const double X = double(sx * hw), Y = double(sy * hh);
        const int64_t px = cx + int64_t(std::trunc(X * c - Y * s));
        const int64_t py = cy + int64_t(std::trunc(X * s + Y * c));
        want[0] = std::min(want[0], px), want[2] = std::max(want[2], px);
        want[1] = std::min(want[1], py), want[3] = std::max(want[3], py);
      }
    int32_t got[4];
    CompPadRot(x, y, &p, rot, &got[0], &got[1], &got[2], &got[3]);
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(got[i], std::clamp<int64_t>(want[i], INT32_MIN, INT32_MAX))
          << "case " << k << " side " << i;
  }
}

TEST_F(CompBox, IsTheUnionOverEveryPadAndLayer) {
  const int layers = 8;
  init(layers);
  std::mt19937 rng(7);
  const uint8_t shapes[] = {PAD_ROUND, PAD_SQUARE, PAD_OBLONG, PAD_RECT};
  for (int t = 0; t < 12; ++t) {
    Thru rec;
    const int16_t n = ThruCreate();
    ThruGet(n, &rec);
    for (int l = 1; l <= layers; ++l) {
      if (rng() % 3 == 0) continue; // no pad on this layer
      PadShape &p = rec.pad[l];
      p.shape = shapes[rng() % 4];
      const int32_t size = 20 + int32_t(rng() % 300);
      for (int32_t &e : p.extent)
        e = p.shape == PAD_ROUND || p.shape == PAD_SQUARE ? size : 20 + int32_t(rng() % 300);
      p.rotation = int16_t(rng() % 4 == 0 ? 900 * (rng() % 24) : 0);
    }
    ThruPut(n, &rec);
  }
  auto sym = std::make_unique<Sym>();
  for (int s = 0; s < 6; ++s) {
    const int16_t n = SymCreate();
    SymGet(n, sym.get());
    sym->hdr.pads = int16_t(1 + rng() % 30);
    for (int i = 1; i <= sym->hdr.pads; ++i) {
      sym->pad[i].x = int32_t(rng() % 20000) - 10000;
      sym->pad[i].y = int32_t(rng() % 20000) - 10000;
      // Runs of one padstack and changes between them.
      sym->pad[i].thru = int16_t(2 + (i / 3 + s) % 12);
    }
    SymPut(n, sym.get());
  }
  for (int k = 0; k < 200; ++k) {
    const int16_t n = CompCreate();
    Comp c;
    CompGet(n, &c);
    c.footprint = int16_t(1 + k % 6);
    c.x = int32_t(rng() % 100000), c.y = int32_t(rng() % 100000);
    // Quarter turns, half quarters and odd angles.
    const int16_t angles[] = {0, 5400, 16200, 2700, 8100, 1234, 20001};
    c.rotation = angles[k % 7];
    CompPut(n, &c);
    int32_t want[4];
    boxByLayers(c, layers, want);
    ASSERT_EQ(c.xmin, want[0]) << "component " << n;
    ASSERT_EQ(c.ymin, want[1]) << "component " << n;
    ASSERT_EQ(c.xmax, want[2]) << "component " << n;
    ASSERT_EQ(c.ymax, want[3]) << "component " << n;
  }
}

// Pads whose boxes pass the ends of the 32-bit range are bounded there, pad
// by pad, as the long way bounds them: components near the ends, at every
// kind of angle, on footprints whose every pin has a padstack of its own.
TEST_F(CompBox, AtTheEndsOfTheRangeIsBoundedAsEachPadIs) {
  const int layers = 4;
  init(layers);
  std::mt19937 rng(5);
  const uint8_t shapes[] = {PAD_ROUND, PAD_SQUARE, PAD_OBLONG, PAD_RECT};
  for (int t = 0; t < 40; ++t) {
    Thru rec;
    const int16_t n = ThruCreate();
    ThruGet(n, &rec);
    PadShape &p = rec.pad[1 + t % layers];
    p.shape = shapes[t % 4];
    const int32_t size = 1000 + int32_t(rng() % 400000);
    for (int32_t &e : p.extent)
      e = p.shape == PAD_ROUND || p.shape == PAD_SQUARE ? size : 1000 + int32_t(rng() % 400000);
    ThruPut(n, &rec);
  }
  auto sym = std::make_unique<Sym>();
  const int16_t fp = SymCreate();
  SymGet(fp, sym.get());
  sym->hdr.pads = 40;
  for (int i = 1; i <= sym->hdr.pads; ++i) {
    sym->pad[i].x = int32_t(rng() % 600000) - 300000;
    sym->pad[i].y = int32_t(rng() % 600000) - 300000;
    sym->pad[i].thru = int16_t(1 + i);
  }
  SymPut(fp, sym.get());
  struct Case {
    const char *what;
    int32_t x, y;
  };
  const Case cases[] = {
      {"near the top right", INT32_MAX - 200000, INT32_MAX - 100000},
      {"near the bottom left", -INT32_MAX + 150000, -INT32_MAX + 250000},
      {"near the top left", -INT32_MAX + 50000, INT32_MAX - 50000},
      {"in the middle", 0, 0},
  };
  const int16_t angles[] = {0, 5400, 10800, 16200, 2700, 8100, 1234, 20001};
  for (const Case &k : cases)
    for (int16_t angle : angles) {
      const int16_t n = CompCreate();
      Comp c;
      CompGet(n, &c);
      c.footprint = fp;
      c.x = k.x, c.y = k.y, c.rotation = angle;
      CompPut(n, &c);
      int32_t want[4];
      boxByLayers(c, layers, want);
      const int32_t got[4] = {c.xmin, c.ymin, c.xmax, c.ymax};
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], want[i]) << k.what << ", angle " << angle << ", side " << i;
    }
}

// The box follows the layers a padstack has pads on as they are now: after
// a store gives it a pad on a layer it lacked, and after a delete of the
// padstack before it moves it to another number.
TEST_F(CompBox, FollowsThePadstacksLayersAfterAStoreAndADelete) {
  const int layers = 6;
  init(layers);
  auto padstack = [&](int layer, int32_t size) {
    Thru rec;
    const int16_t n = ThruCreate();
    ThruGet(n, &rec);
    rec.pad[layer].shape = PAD_ROUND;
    for (int32_t &e : rec.pad[layer].extent)
      e = size;
    ThruPut(n, &rec);
    return n;
  };
  const int16_t gone = padstack(1, 50), kept = padstack(2, 40);
  auto sym = std::make_unique<Sym>();
  const int16_t fp = SymCreate();
  SymGet(fp, sym.get());
  sym->hdr.pads = 2;
  sym->pad[1].thru = kept;
  sym->pad[2].thru = kept;
  sym->pad[2].x = 1000;
  SymPut(fp, sym.get());
  const int16_t u = CompCreate();
  Comp c;
  CompGet(u, &c);
  c.footprint = fp;
  auto check = [&](const char *when) {
    CompPut(u, &c);
    int32_t want[4];
    boxByLayers(c, layers, want);
    EXPECT_EQ(c.xmin, want[0]) << when;
    EXPECT_EQ(c.ymin, want[1]) << when;
    EXPECT_EQ(c.xmax, want[2]) << when;
    EXPECT_EQ(c.ymax, want[3]) << when;
  };
  check("first");
  EXPECT_EQ(c.ymax - c.ymin, 80);
  Thru rec;
  ThruGet(kept, &rec);
  rec.pad[5].shape = PAD_ROUND;
  for (int32_t &e : rec.pad[5].extent)
    e = 300;
  ThruPut(kept, &rec);
  check("after a pad on layer 5");
  EXPECT_EQ(c.ymax - c.ymin, 600);
  kv::ThruDelete(gone);
  CompGet(u, &c);
  check("after the delete before it");
  EXPECT_EQ(c.ymax - c.ymin, 600);
}

} // namespace
