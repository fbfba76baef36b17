// The padstack store: naming, validation, growth to the drill layer, the
// pad queries and the search by name.
#include <string>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

// Builds a pad from its shape and four extents; the value initialisation leaves its flags and
// rotation at zero.
PadShape pad(uint8_t shape, int32_t e0, int32_t e1, int32_t e2, int32_t e3) {
  PadShape p{};
  p.shape = shape;
  p.extent[0] = e0, p.extent[1] = e1, p.extent[2] = e2, p.extent[3] = e3;
  return p;
}

class Padstacks : public Board {
protected:
  // Replaces the layer's flags as a whole instead of adding to them; reading the record first
  // keeps its other fields.
  void flagLayer(int16_t lev, uint16_t flags) {
    Lev l;
    LevGet(lev, &l);
    l.flags = flags;
    LevPut(lev, &l);
  }
};

TEST_F(Padstacks, ViasAreCreatedNamedByIndex) {
  // The second argument is the number of via padstacks made with the board, so the next ThruCreate
  // gives 3.
  init(26, 2);
  Thru t;
  ThruGet(2, &t);
  EXPECT_STREQ(NameStr(t.name), "2");
  EXPECT_EQ(ThruCreate(), 3);
  ThruGet(3, &t);
  EXPECT_STREQ(NameStr(t.name), "3");
  EXPECT_EQ(header().changed, 0) << "ThruCreate leaves the changed flag";
}

// Each case stores one pad and expects either a fatal code or the pad as it reads back. The round
// pad 10, 10, 10, 0 has unequal extents and is still accepted as cleared, so a zero extent is
// handled before the equal-extent rule is applied.
TEST_F(Padstacks, PutNormalisesOrRejectsShapes) {
  init(4);
  struct Case {
    const char *what;
    PadShape in;
    // The fatal code ThruPut raises, or 0 when it accepts the pad; shape and e3 are compared only
    // in that second case.
    int32_t code;
    uint8_t shape;
    int32_t e3;
  } cases[] = {
      {.what = "a zero extent clears the pad",
       .in = pad(PAD_ROUND, 10, 10, 10, 0),
       .code = 0,
       .shape = PAD_UNDEF,
       .e3 = 0},
      {.what = "rect of any extents",
       .in = pad(PAD_RECT, 5, 5, 5, 5),
       .code = 0,
       .shape = PAD_RECT,
       .e3 = 5},
      {.what = "oval of unequal extents",
       .in = pad(PAD_OVAL, 5, 7, 9, 11),
       .code = 0,
       .shape = PAD_OVAL,
       .e3 = 11},
      {.what = "square needs equal extents",
       .in = pad(PAD_SQUARE, 5, 5, 6, 5),
       .code = 5225041,
       .shape = 0,
       .e3 = 0},
      {.what = "round needs equal extents",
       .in = pad(PAD_ROUND, 5, 6, 5, 5),
       .code = 5225040,
       .shape = 0,
       .e3 = 0},
      {.what = "annular needs equal extents",
       .in = pad(PAD_ANNULAR, 5, 5, 5, 4),
       .code = 5225042,
       .shape = 0,
       .e3 = 0},
      {.what = "oblong extent below 0",
       .in = pad(PAD_OBLONG, -1, 5, 5, 5),
       .code = 5225044,
       .shape = 0,
       .e3 = 0},
      {.what = "rect extent 4 below 0",
       .in = pad(PAD_RECT, 1, 5, 5, -5),
       .code = 5225051,
       .shape = 0,
       .e3 = 0},
      {.what = "shape above 7", .in = pad(8, 5, 5, 5, 5), .code = 5225049, .shape = 0, .e3 = 0},
  };
  int16_t n = ThruCreate();
  for (const auto &c : cases) {
    Thru t;
    // A fresh read for each case; pad 1 is then overwritten whole, so no case depends on the pad
    // of the one before.
    ThruGet(n, &t);
    t.pad[1] = c.in;
    int32_t code = fatalCode([&] { ThruPut(n, &t); });
    EXPECT_EQ(code, c.code) << c.what;
    if (code) continue;
    PadShape p;
    ThruGetLev(n, 1, &p);
    EXPECT_EQ(p.shape, c.shape) << c.what;
    EXPECT_EQ(p.extent[3], c.e3) << c.what;
  }
  Thru t;
  ThruGet(n, &t);
  // The flag alone is enough for a refusal: pad 2 was never given a shape here.
  t.pad[2].flags = PAD_FLAG_BAD;
  EXPECT_EQ(fatalCode([&] { ThruPut(n, &t); }), 5225076);
}

TEST_F(Padstacks, LargeThermalFlagIsCopiedIntoEveryPad) {
  init(4);
  int16_t n = ThruCreate();
  Thru t;
  ThruGet(n, &t);
  t.flags = THRU_FLAG_LGTHERMAL;
  t.pad[1] = pad(PAD_ROUND, 9, 9, 9, 9);
  // Pad 2 sets the thermal bit itself and pad 1 does not, which shows that the padstack's own flag
  // decides for both.
  t.pad[2].flags = PAD_FLAG_LGTHERMAL | PAD_FLAG_NOCONNECT;
  ThruPut(n, &t);
  EXPECT_NE(kv::ThruGetRef(n).pad[1].flags & PAD_FLAG_LGTHERMAL, 0);
  // With the padstack flag clear, storing takes the thermal bit out of pad 2 again and leaves its
  // no-connect bit alone.
  t.flags = 0;
  ThruPut(n, &t);
  EXPECT_EQ(kv::ThruGetRef(n).pad[2].flags, PAD_FLAG_NOCONNECT);
}

TEST_F(Padstacks, PadsGrowToTheDrillLayerPadWhenRead) {
  init(4, 1);
  flagLayer(3, LEV_FLAG_DRILL);
  flagLayer(4, LEV_FLAG_DOC);
  int16_t n = ThruCreate();
  Thru t;
  ThruGet(n, &t);
  // The drill pad is the minimum, taken extent by extent: round 15 reads as 20, and the rect 25,
  // 10, 25, 30 reads as 25, 20, 25, 30.
  t.pad[3] = pad(PAD_ROUND, 20, 20, 20, 20);
  t.pad[1] = pad(PAD_ROUND, 15, 15, 15, 15);
  t.pad[2] = pad(PAD_RECT, 25, 10, 25, 30);
  t.pad[4] = pad(PAD_ROUND, 5, 5, 5, 5);
  ThruPut(n, &t);
  PadShape p;
  ThruGetLev(n, 1, &p);
  EXPECT_EQ(p.extent[0], 20);
  EXPECT_EQ(p.extent[3], 20);
  // The raw read skips the growth, which is worked out by ThruGetLev and not written into the
  // stored extents.
  kv::ThruGetLevRaw(n, 1, &p);
  EXPECT_EQ(p.extent[0], 15) << "the stored pad is not changed";
  ThruGetLev(n, 2, &p);
  EXPECT_EQ(p.extent[1], 20) << "only the short extent of a rect grows";
  EXPECT_EQ(p.extent[0], 25);
  ThruGetLev(n, 4, &p);
  EXPECT_EQ(p.extent[0], 5) << "documentation layers never grow";
  // The same pads on the via padstack are never grown.
  ThruGet(1, &t);
  t.pad[3] = pad(PAD_ROUND, 20, 20, 20, 20);
  t.pad[1] = pad(PAD_ROUND, 15, 15, 15, 15);
  ThruPut(1, &t);
  ThruGetLev(1, 1, &p);
  EXPECT_EQ(p.extent[0], 15);
}

// A padstack without a pad on the drill layer measures its pads against
// zeros: only a pad smaller than that, one of negative size, is marked to
// grow, and it reads as a pad of size 0.
TEST_F(Padstacks, NoDrillPadIsAMinimumOfZeros) {
  init(4, 1);
  flagLayer(3, LEV_FLAG_DRILL);
  int16_t n = ThruCreate();
  Thru t;
  ThruGet(n, &t);
  // A negative round pad passes ThruPut because its extents are equal; the refusals of negative
  // extents tested above are for oblong and rect pads.
  t.pad[1] = pad(PAD_ROUND, -5, -5, -5, -5);
  t.pad[2] = pad(PAD_ROUND, 5, 5, 5, 5);
  ThruPut(n, &t);
  // The mark is on the stored record before ThruGetLev is called. Pad 2 has extents of 5, which
  // are not below 0, and stays unmarked.
  EXPECT_EQ(kv::ThruGetRef(n).pad[1].flags, PAD_FLAG_GROW);
  EXPECT_EQ(kv::ThruGetRef(n).pad[2].flags, 0);
  PadShape p;
  ThruGetLev(n, 1, &p);
  // The shape survives growth to size 0, unlike a pad stored with a zero extent, which loses its
  // shape.
  EXPECT_EQ(p.shape, PAD_ROUND);
  EXPECT_EQ(p.extent[0], 0);
  EXPECT_EQ(p.extent[3], 0);
}

TEST_F(Padstacks, DefinedAndSurfaceMountPins) {
  init(4);
  flagLayer(4, LEV_FLAG_DOC);
  // The first padstack has pads on layers 1, 2 and 4, with the one on 2 marked no-connect; the
  // second has pads on layers 1 and 2.
  int16_t smt = ThruCreate(), thru = ThruCreate();
  Thru t;
  ThruGet(smt, &t);
  t.pad[1] = pad(PAD_RECT, 10, 10, 10, 10);
  t.pad[4] = pad(PAD_ROUND, 10, 10, 10, 10);
  t.pad[2] = pad(PAD_ROUND, 10, 10, 10, 10);
  t.pad[2].flags = PAD_FLAG_NOCONNECT;
  ThruPut(smt, &t);
  EXPECT_EQ(ThruIsDefined(smt, 1), 1);
  EXPECT_EQ(ThruIsDefined(smt, 2), 0) << "no-connect";
  EXPECT_EQ(ThruIsDefined(smt, 3), 0);
  // Reading the second padstack replaces what t held, so the first one's pads are not carried
  // over.
  ThruGet(thru, &t);
  t.pad[1] = pad(PAD_ROUND, 10, 10, 10, 10);
  t.pad[2] = pad(PAD_ROUND, 10, 10, 10, 10);
  ThruPut(thru, &t);
  // A component whose pin 1 uses the first and pin 2 the second.
  int16_t s = SymCreate();
  auto sym = std::make_unique<Sym>();
  SymGet(s, sym.get());
  sym->hdr.pads = 2;
  sym->pad[1].thru = smt;
  sym->pad[2].thru = thru;
  SymPut(s, sym.get());
  int16_t c = component(s, 0, 0);
  EXPECT_EQ(ThruIsSMT(c, 1), 0) << "the no-connect pad on layer 2 still counts";
  // This copies the stored record, so clearing pad 2 in t reaches the store only through ThruPut.
  t = kv::ThruGetRef(smt);
  t.pad[2] = PadShape{};
  ThruPut(smt, &t);
  EXPECT_EQ(ThruIsSMT(c, 1), 1) << "top and a documentation layer";
  EXPECT_EQ(ThruIsSMT(c, 2), 0) << "top and bottom";
  // Component 0 is answered with 0 and is not fatal.
  EXPECT_EQ(ThruIsSMT(0, 1), 0);
}

TEST_F(Padstacks, FindExactFirstThenIgnoringCase) {
  init();
  int16_t a = ThruCreate(), b = ThruCreate(), c = ThruCreate();
  // Changes a name through ThruPut, the call that has to keep the search by name in step.
  auto rename = [](int16_t i, const char *s) {
    Thru t;
    ThruGet(i, &t);
    t.name = NameCreate(s);
    ThruPut(i, &t);
  };
  rename(a, "PAD1");
  rename(b, "pad1");
  rename(c, "PAD1");
  // The exact match wins although a has a lower index and matches when case is ignored.
  EXPECT_EQ(ThruFind("pad1"), b);
  EXPECT_EQ(ThruFind("PAD1"), a);
  EXPECT_EQ(ThruFind("Pad1"), a) << "case-blind: the first in index order";
  rename(a, "VIA20");
  // Now c is the only exact match, and it is preferred to b, which has the lower index but differs
  // in case.
  EXPECT_EQ(ThruFind("PAD1"), c) << "the index follows a rename";
  EXPECT_EQ(ThruFind("via20"), a);
  EXPECT_EQ(ThruFind("1"), 1);
  EXPECT_EQ(ThruFind("nothing"), 0);
}

TEST_F(Padstacks, SameIgnoresNamesIdsAndSlotZero) {
  init(2);
  int16_t a = ThruCreate(), b = ThruCreate();
  Thru t;
  ThruGet(a, &t);
  t.pad[1] = pad(PAD_SQUARE, 7, 7, 7, 7);
  t.pad[0] = pad(PAD_ROUND, 1, 1, 1, 1);
  ThruPut(a, &t);
  t.name = NameCreate("OTHER");
  t.pad[0] = PadShape{};
  // b gets the same pads as a under another name and with slot 0 empty, the differences that the
  // comparison must pass over.
  ThruPut(b, &t);
  EXPECT_EQ(kv::ThruSame(a, &t), 1);
  // Both a and b match, and the lower index is returned.
  EXPECT_EQ(kv::ThruFindSame(&t), a);
  // Only t changes here, so neither stored padstack matches it any more and the search gives 0.
  t.pad[1].rotation = 5400;
  EXPECT_EQ(kv::ThruSame(a, &t), 0);
  EXPECT_EQ(kv::ThruFindSame(&t), 0);
}

TEST_F(Padstacks, IndexAndSlotChecks) {
  // Four layers and two padstacks: index 3 and layer 5 are each the first one past the end.
  init(4, 2);
  Thru t;
  PadShape p;
  EXPECT_EQ(fatalCode([&] { ThruGet(3, &t); }), 5225055);
  EXPECT_EQ(fatalCode([&] { ThruPut(0, &t); }), 5225057);
  EXPECT_EQ(fatalCode([&] { ThruGetLev(1, 5, &p); }), 5225070);
  EXPECT_EQ(fatalCode([&] { ThruGetLev(9, 1, &p); }), 5225080);
  // Layers count from 1, so 0 is refused although a padstack record has a slot 0.
  EXPECT_EQ(fatalCode([&] { ThruIsDefined(1, 0); }), 5225072);
  EXPECT_EQ(fatalCode([] { kv::ThruSetBaseLev(31); }), 5225471);
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { ThruCreate(); }), 5225204);
}

} // namespace
