// Flipping components: single obstacles and texts, padstacks, footprint
// copies and whole components, directly and inside a change set.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/files/dump.h"
#include "boarddb/stores/lev.h"
#include "boarddb/transform/mirror.h"
#include "objects_fixture.h"

namespace {

class Mirroring : public Objects {
protected:
  // Two layers that mirror each other, and a third without a partner.
  void SetUp() override {
    Objects::SetUp();
    init(3);
    for (auto [l, m] : {std::pair{1, 2}, std::pair{2, 1}}) {
      Lev lev;
      LevGet(int16_t(l), &lev);
      lev.mirror = uint8_t(m);
      LevPut(int16_t(l), &lev);
    }
  }
  // A component on its own copy of a footprint of two pads, owning an arc
  // obstacle and a text; beside it a board text that no flip touches.
  int16_t flippable() {
    int16_t base = footprint({{-100, 0}, {300, 50}}, "FP");
    int16_t copy = footprint({{-100, 0}, {300, 50}}, "FP-COPY");
    auto sym = std::make_unique<Sym>();
    SymGet(copy, sym.get());
    sym->hdr.Derived = base;
    SymPut(copy, sym.get());
    int16_t c = component(copy, 5000, 6000, 5400, "U1");
    auto arc = obsRecord(5, {{0, 0}, {10, 10}, {20, 0}});
    arc->owner = int16_t(-c);
    arc->corner[1].direction = 0x1;
    storeObs(*arc);
    Text t = textRecord("U1", int16_t(-c));
    t.x = 40, t.y = 70;
    storeText(t);
    Text board = textRecord("BOARD");
    board.x = 900;
    storeText(board);
    return c;
  }
  // The dump lines of the given kinds.
  static std::vector<std::string> lines(const std::vector<std::string> &tags) {
    std::string all, line;
    std::vector<std::string> out;
    kv::DumpBoard(all);
    std::istringstream in(all);
    while (std::getline(in, line))
      for (const auto &t : tags)
        if (line.rfind(t + " ", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST_F(Mirroring, ObstacleCornersTurnAboutTheLine) {
  auto o = obsRecord(5, {{0, 0}, {10, 10}, {20, 0}});
  o->corner[1].direction = 0x1;
  MirrorObs(o.get(), 0);
  EXPECT_EQ(o->layer, 2);
  EXPECT_EQ(o->corner[0].x, 0);
  EXPECT_EQ(o->corner[1].x, -10);
  EXPECT_EQ(o->corner[2].x, -20);
  EXPECT_EQ(o->corner[1].direction, 0x2);
  EXPECT_EQ(o->corner[1].y, 10);
  auto p = obsRecord(5, {{1, 0}, {COORD_UNSET, 0}});
  p->layer = 3;
  MirrorObs(p.get(), 5);
  EXPECT_EQ(p->corner[0].x, 9);
  EXPECT_EQ(p->corner[1].x, COORD_UNSET);
  EXPECT_EQ(p->layer, 3); // no partner
}

TEST_F(Mirroring, TextMovesToTheMirrorLayer) {
  struct Case {
    const char *name;
    int32_t x, a, wantX;
  } cases[] = {
      {.name = "about its own x", .x = 40, .a = 40, .wantX = -40},
      {.name = "a of zero leaves x", .x = 40, .a = 0, .wantX = 40},
      {.name = "unset stays unset", .x = COORD_UNSET, .a = 7, .wantX = COORD_UNSET},
  };
  for (const auto &c : cases) {
    Text t = textRecord("T");
    t.x = c.x;
    MirrorText(&t, c.a);
    EXPECT_EQ(t.x, c.wantX) << c.name;
    EXPECT_EQ(t.layer, 2) << c.name;
    EXPECT_EQ(t.flags & 1, 1) << c.name;
  }
}

TEST_F(Mirroring, PadstackMirrorsOntoTheOtherSideOnce) {
  int16_t p = ThruCreate();
  Thru t;
  ThruGet(p, &t);
  t.name = NameCreate("PAD1");
  t.pad[1].shape = PAD_RECT;
  t.pad[1].extent[0] = 2, t.pad[1].extent[1] = 10;
  t.pad[1].extent[2] = 8, t.pad[1].extent[3] = 10;
  ThruPut(p, &t);
  const int16_t m = kv::ThruMirror(p);
  EXPECT_EQ(m, header().thruCount);
  Thru got;
  ThruGet(m, &got);
  EXPECT_STREQ(NameStr(got.name), "PAD1-M");
  EXPECT_EQ(got.pad[1].shape, PAD_UNDEF);
  EXPECT_EQ(got.pad[2].shape, PAD_RECT);
  EXPECT_EQ(got.pad[2].extent[0], 8);
  EXPECT_EQ(got.pad[2].extent[2], 2);
  EXPECT_NE(got.id, t.id);
  EXPECT_EQ(kv::ThruMirror(p), m); // found, not made again
  EXPECT_EQ(kv::ThruMirror(m), p); // the image of the image
  // A padstack equal on both sides is its own image.
  t.name = NameCreate("SYM");
  t.pad[2] = t.pad[1] = PadShape{{5, 5, 5, 5}, 0, PAD_ROUND, 0, 0};
  int16_t s = ThruCreate();
  ThruPut(s, &t);
  EXPECT_EQ(kv::ThruMirror(s), s);
  EXPECT_EQ(fatalCode([] { kv::ThruMirror(0); }), 5228052);
  // In a change set an index beyond the stored padstacks names one only
  // when it is pending.
  AltPush();
  const int16_t beyond = int16_t(header().thruCount + 1);
  EXPECT_EQ(fatalCode([&] { kv::ThruMirror(beyond, true); }), 5228052);
  AltPop(0);
  expectConsistent();
}

TEST_F(Mirroring, OnlyAFootprintCopyMirrors) {
  int16_t s = footprint({{0, 0}});
  EXPECT_EQ(fatalCode([&] { kv::SymMirror(s, 0); }), 5282305);
  EXPECT_EQ(fatalCode([&] { kv::SymMirror(int16_t(s + 1), 0); }), 5228017);
  int16_t c = component(s, 0, 0);
  EXPECT_EQ(fatalCode([&] { kv::CompMirror(c, 1); }), 5282303);
}

TEST_F(Mirroring, FlippingTwiceGivesTheBoardBack) {
  const int16_t c = flippable();
  const auto kinds = std::vector<std::string>{"comp", "sym", "obs", "text"};
  const auto before = lines(kinds);
  const auto thruBefore = lines({"thru"});
  kv::CompMirror(c, 0);
  expectConsistent();
  const Comp &flipped = kv::CompRef(c);
  EXPECT_EQ(flipped.rotation, 21600 - 5400);
  EXPECT_TRUE(flipped.flags & COMP_FLAG_MIRRORED);
  EXPECT_TRUE(header().flags & DB_FLAG_WAS);
  Text own;
  TextGet(1, &own);
  EXPECT_EQ(own.x, -40);
  Text board;
  TextGet(2, &board);
  EXPECT_EQ(board.x, 900);
  EXPECT_EQ(header().thruCount, thruBefore.size() + 1);
  kv::CompMirror(c, 0);
  EXPECT_EQ(lines(kinds), before);
  auto thruAfter = lines({"thru"});
  ASSERT_EQ(thruAfter.size(), thruBefore.size() + 1);
  EXPECT_NE(thruAfter.back().find("-M\""), std::string::npos);
  thruAfter.pop_back();
  EXPECT_EQ(thruAfter, thruBefore);
  expectConsistent();
}

TEST_F(Mirroring, FlipAsAlternateCommitsLikeTheDirectFlip) {
  const int16_t c = flippable();
  kv::CompMirror(c, 0);
  const auto direct = lines({"thru", "comp", "sym", "obs", "text"});
  closeAllBoards();
  SetUp();
  flippable();
  const int16_t count = header().thruCount;
  // Discarded: the pending padstack leaves nothing behind.
  AltPush();
  kv::CompMirror(c, 1);
  EXPECT_EQ(header().thruCount, count);
  AltPop(0);
  EXPECT_EQ(header().thruCount, count);
  EXPECT_FALSE(kv::CompRef(c).flags & COMP_FLAG_MIRRORED);
  // Committed: the footprint copy names the padstack where it was installed.
  AltPush();
  kv::CompMirror(c, 1);
  EXPECT_EQ(AltPop(1), 1);
  EXPECT_EQ(lines({"thru", "comp", "sym", "obs", "text"}), direct);
  expectConsistent();
}

TEST_F(Mirroring, ComponentsSharingAPadstackMakeOneMirrorPadstackInAChangeSet) {
  const int16_t c = flippable();
  int16_t copy = footprint({{0, 0}}, "FP-COPY2");
  auto sym = std::make_unique<Sym>();
  SymGet(copy, sym.get());
  sym->hdr.Derived = kv::CompRef(c).footprint;
  SymPut(copy, sym.get());
  const int16_t d = component(copy, 0, 0, 0, "U2");
  const int16_t count = header().thruCount;
  const int16_t round = kv::SymPadRef(copy, 1).thru;
  AltPush();
  kv::CompMirror(c, 1);
  kv::CompMirror(d, 1);
  kv::CompMirror(d, 1); // back again: the pending image mirrors onto the stored padstack
  AltPop(1);
  EXPECT_EQ(header().thruCount, count + 1);
  EXPECT_EQ(kv::SymPadRef(kv::CompRef(c).footprint, 1).thru, count + 1);
  EXPECT_EQ(kv::SymPadRef(copy, 1).thru, round);
  EXPECT_FALSE(kv::CompRef(d).flags & COMP_FLAG_MIRRORED);
  expectConsistent();
}

// Flipped twice in one change set: the second flip turns the pending
// versions of the component's obstacle and text back.
TEST_F(Mirroring, FlippingTwiceInOneChangeSetGivesTheBoardBack) {
  const int16_t c = flippable();
  const auto kinds = std::vector<std::string>{"comp", "sym", "obs", "text"};
  const auto before = lines(kinds);
  AltPush();
  kv::CompMirror(c, 1);
  Obs pending;
  ASSERT_EQ(AltGet(KIND_OBS, 1, &pending), 1);
  EXPECT_EQ(pending.corner[1].x, -10);
  kv::CompMirror(c, 1);
  ASSERT_EQ(AltGet(KIND_OBS, 1, &pending), 1);
  EXPECT_EQ(pending.corner[1].x, 10);
  EXPECT_EQ(pending.corner[1].direction, 0x1);
  Text text;
  ASSERT_EQ(AltGet(KIND_TEXT, 1, &text), 1);
  EXPECT_EQ(text.x, 40);
  EXPECT_EQ(AltPop(1), 1);
  EXPECT_EQ(lines(kinds), before);
  expectConsistent();
}

// A layer record naming a partner beyond the board's layers, as a damaged
// file may carry it, gives the layer no partner.
TEST_F(Mirroring, APartnerBeyondTheBoardLayersIsNone) {
  for (uint8_t bad : {uint8_t(4), uint8_t(30), uint8_t(200)}) {
    Lev lev;
    LevGet(3, &lev);
    lev.mirror = bad;
    LevPut(3, &lev);
    auto o = obsRecord(5, {{1, 0}});
    o->layer = 3;
    MirrorObs(o.get(), 0);
    EXPECT_EQ(o->layer, 3) << int(bad);
    Text t = textRecord("T");
    t.layer = 3;
    MirrorText(&t, 0);
    EXPECT_EQ(t.layer, 3) << int(bad);
    int16_t p = ThruCreate();
    Thru th;
    ThruGet(p, &th);
    th.pad[3].shape = PAD_RECT;
    th.pad[3].extent[0] = 1, th.pad[3].extent[1] = 4;
    th.pad[3].extent[2] = 7, th.pad[3].extent[3] = 4;
    ThruPut(p, &th);
    Thru got;
    ThruGet(kv::ThruMirror(p), &got);
    EXPECT_EQ(got.pad[3].shape, PAD_RECT) << int(bad);
    EXPECT_EQ(got.pad[3].extent[0], 7) << int(bad);
    EXPECT_EQ(got.pad[3].extent[2], 1) << int(bad);
  }
}

} // namespace
