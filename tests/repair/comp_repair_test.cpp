// Outlines and reference texts for components that lack them, and the copy
// of a footprint's texts to a component.
#include "repair_fixture.h"

#include <algorithm>
#include <set>

#include "boarddb/geometry/textstroke.h"
#include "boarddb/repair/comp_repair.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/padbox.h"

namespace {

// Obstacle type number shared by outlines(), which filters on it, and storeOutline(), which writes
// it, so stored and generated outlines are counted alike.
constexpr uint8_t kCompOutline = 10;

// Each test builds its board through the fixture, runs a pass, then reads the stored obstacles or
// texts back. Owners carry a sign here: a positive number is a footprint, a negative one a
// component.
class CompRepair : public Repair {
protected:
  void SetUp() override {
    Repair::SetUp();
    loadMessages(); // reference texts read back as the designator they stand for
    init(26);
    // Read after init(), since it comes from the board's header. The margins and text widths
    // expected below are multiples of it.
    ud_ = header().UserDiv;
  }
  // The outlines of the board, any owner.
  std::vector<int16_t> outlines() {
    // Obstacles are numbered from 1 up to and including obsCount. The result holds numbers rather
    // than records, so it must be fetched again after a pass that adds outlines.
    std::vector<int16_t> out;
    for (int16_t o = 1; o <= header().obsCount; ++o)
      if (getObs(o)->type == kCompOutline) out.push_back(o);
    return out;
  }
  // The smallest and largest corner coordinates of obstacle o.
  std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> span(int16_t o) {
    auto r = getObs(o);
    // Both bounds start at corner 0 and the loop at corner 1, so the obstacle must have at least
    // one corner.
    std::pair<int32_t, int32_t> lo{r->corner[0].x, r->corner[0].y}, hi = lo;
    for (int k = 1; k < r->corners; ++k) {
      lo = {std::min(lo.first, r->corner[k].x), std::min(lo.second, r->corner[k].y)};
      hi = {std::max(hi.first, r->corner[k].x), std::max(hi.second, r->corner[k].y)};
    }
    return {lo, hi};
  }
  std::vector<int16_t> textsOf(int16_t comp) {
    return walk(TextCompFirst(comp), [](int16_t t) { return TextNext(t); });
  }
  // The fifth corner repeats the first to close the outline. Pass a footprint's number as owner to
  // share the outline among its components, or a component's number negated to give it to that one
  // alone.
  int16_t storeOutline(int16_t owner, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    auto o = obsRecord(kCompOutline, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}});
    o->owner = owner;
    return storeObs(*o);
  }
  int32_t ud_ = 0;
};

TEST_F(CompRepair, AFootprintGetsOneOutlineInItsOwnFrame) {
  const int16_t sym = footprint({{0, 0}, {400, 0}});
  struct Case {
    const char *what;
    int16_t rotation;
  } cases[] = {{"unturned", 0}, {"turned a quarter", 5400}};
  for (const auto &c : cases) {
    component(sym, 1000, 2000, c.rotation, "U");
  }
  kv::CompCreateOutlines();
  auto found = outlines();
  ASSERT_EQ(found.size(), 1u) << "the second component finds its footprint's outline";
  auto o = getObs(found[0]);
  EXPECT_EQ(o->owner, sym);
  EXPECT_EQ(o->net, OBS_NO_NET);
  EXPECT_EQ(o->flags & 0x1, 0x1) << "generated";
  EXPECT_EQ(o->corners, 5);
  EXPECT_EQ(o->layer, 1) << "pin 1 is a surface-mount pad on layer 1";
  // The pads' box (round pads of radius 50) grown by 15 user units.
  const int32_t m = 15 * ud_;
  // Pads at x 0 and 400 with radius 50 span -50 to 450 by -50 to 50. The place (1000, 2000) of the
  // components must not show up, because a footprint's outline is kept relative to its origin.
  EXPECT_EQ(span(found[0]), (std::pair{std::pair{-50 - m, -50 - m}, std::pair{450 + m, 50 + m}}));
  kv::CompCreateOutlines();
  EXPECT_EQ(outlines().size(), 1u) << "a second pass adds nothing";
  expectConsistent();
}

// The turned component is the sole source of the outline here. Its pads lie along y on the board,
// so the long side comes out along x, as expected below, if the pass undoes the 5400 turn before
// storing.
TEST_F(CompRepair, AnOutlineOfATurnedComponentIsTurnedBack) {
  const int16_t sym = footprint({{0, 0}, {400, 0}});
  component(sym, 1000, 2000, 5400, "U");
  kv::CompCreateOutlines();
  auto found = outlines();
  ASSERT_EQ(found.size(), 1u);
  const int32_t m = 15 * ud_;
  EXPECT_EQ(span(found[0]), (std::pair{std::pair{-50 - m, -50 - m}, std::pair{450 + m, 50 + m}}));
}

TEST_F(CompRepair, AThroughHoleOutlineLiesOnAllLayers) {
  const int16_t sym = footprint({{0, 0}});
  Thru t;
  SymPad pad;
  int16_t u = component(sym, 0, 0, 0, "U");
  Comp c;
  CompGet(u, &c);
  SymGetPad(&c, 1, &pad);
  ThruGet(pad.thru, &t);
  // Giving the second layer the same pad as the first makes the pin more than a surface pad. The
  // change has to be put back with ThruPut before the pass runs; the outline's layer is then 0
  // instead of 1.
  t.pad[2] = t.pad[1];
  ThruPut(pad.thru, &t);
  kv::CompCreateOutlines();
  ASSERT_EQ(outlines().size(), 1u);
  EXPECT_EQ(getObs(outlines()[0])->layer, 0);
}

TEST_F(CompRepair, AComponentWithItsOwnOutlineGetsNone) {
  const int16_t sym = footprint({{0, 0}});
  int16_t u = component(sym, 0, 0, 0, "U");
  // The negated owner ties this outline to the component itself, not to its footprint. The pass
  // has to look for both kinds before it makes one.
  storeOutline(int16_t(-u), -100, -100, 100, 100);
  kv::CompCreateOutlines();
  EXPECT_EQ(outlines().size(), 1u);
}

// The expected height is half the outline's shorter side: 400 by 200 gives 100, 300 by 300 gives
// 150. The text is turned when the outline is at least as high as wide, so a square counts as
// tall. Its place is half the height from the centre in x and y, with the sign of dx reversed for
// turned text. Mirroring changes the layer, not the place.
TEST_F(CompRepair, AReferenceTextIsFittedIntoTheOutline) {
  struct Case {
    const char *what;
    int32_t w, h;
    bool mirrored;
    int16_t rotation;
    const char *layer;
    int32_t height, dx, dy; // the text's height and place from the outline's centre
  } cases[] = {
      {"wide", 400, 200, false, 0, "SST", 100, -50, -50},
      {"tall", 200, 400, false, 5400, "SST", 100, 50, -50},
      {"square", 300, 300, false, 5400, "SST", 150, 75, -75},
      {"mirrored", 400, 200, true, 0, "SSB", 100, -50, -50},
  };
  for (const auto &k : cases) {
    // A fresh board for each case, so an outline or text of the case before can't satisfy the
    // pass. ud_ still holds the value read in SetUp.
    closeAllBoards();
    CreateDatabase("refdes.vek");
    init(26);
    const int16_t sym = footprint({{0, 0}});
    int16_t u = component(sym, 5000, 5000, 0, "U7");
    if (k.mirrored) {
      Comp c;
      CompGet(u, &c);
      c.flags |= COMP_FLAG_MIRRORED;
      CompPut(u, &c);
    }
    const int16_t o = storeOutline(sym, 0, 0, k.w, k.h);
    auto box = getObs(o);
    const int32_t w = box->xmax - box->xmin, h = box->ymax - box->ymin;
    // The centre is taken in the footprint's frame. The component's place (5000, 5000) is not
    // added, which shows that text positions are relative to the component: the wide case has its
    // centre at (200, 100) and its text at (150, 50).
    const int32_t cx = box->xmin + w / 2, cy = box->ymin + h / 2;
    kv::CompCreateRefDes();
    auto texts = textsOf(u);
    ASSERT_EQ(texts.size(), 1u) << k.what;
    Text t;
    TextGet(texts[0], &t);
    EXPECT_EQ(t.type, kv::TEXT_REFDES) << k.what;
    EXPECT_EQ(t.owner, -u) << k.what;
    EXPECT_EQ(t.W, ud_) << k.what;
    EXPECT_EQ(t.layer, LevFind(k.layer)) << k.what;
    EXPECT_EQ(t.rotation, k.rotation) << k.what;
    // The expected heights and offsets are worked out from w and h, so a different stored box
    // would make them meaningless.
    ASSERT_EQ(std::pair(w, h), std::pair(k.w, k.h)) << k.what << ": the outline's box";
    EXPECT_EQ(t.H, k.height) << k.what;
    EXPECT_EQ(std::pair(t.x - cx, t.y - cy), std::pair(k.dx, k.dy)) << k.what;
    EXPECT_EQ(t.flags, 0x2) << k.what;
    EXPECT_EQ(t.name, NameFind("U7")) << k.what;
    // The stored string is a placeholder, not "U7"; the designator is reached through the name
    // checked above.
    EXPECT_EQ(kv::TextRef(texts[0])->string, std::string("&Comp")) << k.what;
  }
}

TEST_F(CompRepair, AComponentTakesItsFootprintsTextsButNotItsDetails) {
  const int16_t sym = footprint({{0, 0}});
  storeText(textRecord("detail", sym, kv::TEXT_SYMDETAIL));
  storeText(textRecord("value", sym, kv::TEXT_COMPVALUE));
  int16_t u1 = component(sym, 0, 0, 0, "U1");
  int16_t u2 = component(sym, 9000, 0, 0, "U2");
  // With an outline present a reference text could be fitted, so its absence below is due to the
  // copied value text and not to a lack of room.
  storeOutline(sym, 0, 0, 400, 200);
  kv::CompCreateRefDes();
  for (int16_t u : {u1, u2}) {
    auto texts = textsOf(u);
    ASSERT_EQ(texts.size(), 1u) << "no reference text once the copy gave one";
    EXPECT_EQ(kv::TextRef(texts[0])->type, kv::TEXT_COMPVALUE);
  }
  std::set<int32_t> ids;
  for (int16_t t = 1; t <= header().textCount; ++t)
    EXPECT_TRUE(ids.insert(kv::TextRef(t)->id).second) << "each copy has an id of its own";
  expectConsistent();
}

// Components of two footprints, in turn, through one record of the
// footprints' texts: each gets its own footprint's texts and no other,
// the copies of the first component not taken for the footprint's own.
TEST_F(CompRepair, FootprintTextsFoundOnceReachEveryComponent) {
  const int16_t a = footprint({{0, 0}}), b = footprint({{0, 0}});
  storeText(textRecord("a1", a, kv::TEXT_COMPVALUE));
  storeText(textRecord("b1", b, kv::TEXT_COMPVALUE));
  storeText(textRecord("detail", a, kv::TEXT_SYMDETAIL));
  // Stored after the texts of b and the detail, so the texts of a are not consecutive and a search
  // that stops at the first gap would lose this one.
  storeText(textRecord("a2", a, kv::TEXT_COMPVALUE));
  const std::vector<int16_t> comps = {component(a, 0, 0, 0, "U1"), component(b, 9000, 0, 0, "U2"),
                                      component(a, 0, 9000, 0, "U3")};
  // Shared by the three calls. When U3 is handled, U1 already owns copies of the same texts, and
  // those must not be copied again.
  kv::SymTextCopies known;
  for (int16_t u : comps)
    kv::CompCopySymTexts(u, &known);
  const std::vector<std::vector<std::string>> want = {{"a1", "a2"}, {"b1"}, {"a1", "a2"}};
  for (size_t i = 0; i < comps.size(); ++i) {
    std::vector<std::string> got;
    for (int16_t t : textsOf(comps[i]))
      got.push_back(kv::TextRef(t)->string);
    // Sorted because the order of a component's text list is not part of what is tested.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want[i]) << "component " << comps[i];
  }
  // Four texts were stored, and the copies number 2 + 1 + 2; the detail text adds none.
  EXPECT_EQ(header().textCount, 4 + 5);
  expectConsistent();
}

TEST_F(CompRepair, AComponentWithoutOutlineOrFootprintTextsGetsNoText) {
  int16_t u = component(footprint({{0, 0}}), 0, 0, 0, "U");
  kv::CompCreateRefDes();
  EXPECT_TRUE(textsOf(u).empty());
}

TEST_F(CompRepair, NoBoardIsFatal) {
  closeAllBoards();
  struct Case {
    const char *what;
    void (*call)();
    int32_t code;
    const char *value;
  } cases[] = {
      {"outlines", [] { kv::CompCreateOutlines(); }, 5230222, "579"},
      {"reference texts", [] { kv::CompCreateRefDes(); }, 5230231, "683"},
      {"text copy", [] { kv::CompCopySymTexts(1); }, 5230237, "949"},
      {"pad box", [] { kv::CompPinPadBox(1, 1, 1, nullptr, nullptr); }, 5230205, "231"},
  };
  // fatalOf gives (0, "") for a call that returns, so a pass that quietly does nothing without a
  // board fails here too.
  for (const auto &c : cases)
    EXPECT_EQ(fatalOf(c.call), std::pair(c.code, std::string(c.value))) << c.what;
}

} // namespace
