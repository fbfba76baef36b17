// The section writers of xchgback on small boards built here: coordinates
// relative to the reference point whichever sections are chosen, owned
// obstacle corners as stored, routes as SEG pieces under t, the strategy
// passes, values that cannot be named, and pin maps found by the store's key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../boarddb/objects_fixture.h"
#include "boarddb/core/db.h"
#include "boarddb/interchange/emit.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/pinmap.h"
#include "tests/interchange/vkx_fixture.h"
#include "tests/testutil.h"
#include "translators/interchange/vkx_records.h"
#include "translators/interchange/xchgback.h"

namespace {

using xchgback::Options;

class Xchgback : public Objects {
protected:
  void SetUp() override {
    vkxtest::StartCatalogue();
    Objects::SetUp();
    init(4, 1);
  }
  // The records the sections of mask give, and the writer error count.
  std::string write(uint16_t mask, Options o = {}, int *errors = nullptr) {
    testutil::TempDir dir;
    std::string path = dir / "out.vkx";
    EXPECT_EQ(EmitOpenFile(path.c_str(), 2), 1);
    int e = xchgback::WriteSections(mask, o);
    EXPECT_EQ(EmitCloseFile(), 1);
    if (errors) *errors = e;
    return testutil::readFile(dir / "out.vkx");
  }
  void setReference(int32_t x, int32_t y) {
    Db h = header();
    h.refPoint[0] = x, h.refPoint[1] = y;
    DbPut(&h);
  }
  static size_t count(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  }
};

TEST_F(Xchgback, ComponentPositionsAreRelativeWithoutTheHeaderSection) {
  setReference(100, 200);
  int16_t s = footprint({{0, 0}}, "DIP");
  component(s, 1000, 2000, 0, "U1");
  std::string text = write(xchgback::kComponents);
  EXPECT_NE(text.find("(COMP 1 (N \"U1\")"), std::string::npos) << text;
  EXPECT_NE(text.find("(900 1800)"), std::string::npos) << text;
  EXPECT_EQ(text.find("(Header"), std::string::npos);
}

TEST_F(Xchgback, UnderNAComponentWithoutClusterWritesTheEmptyName) {
  int16_t s = footprint({{0, 0}}, "DIP");
  int16_t u1 = component(s, 0, 0, 0, "U1");
  int16_t u2 = component(0, 0, 0, 0, "U2");
  Comp c;
  CompGet(u2, &c);
  c.Cluster = u1;
  CompPut(u2, &c);
  Options nv;
  nv.n = nv.v = true;
  std::string text = write(xchgback::kComponents, nv);
  EXPECT_NE(text.find("(COMP \"U1\""), std::string::npos) << text;
  EXPECT_NE(text.find("(Sym \"DIP\") (Cluster \"\")"), std::string::npos) << text;
  EXPECT_NE(text.find("(Sym \"\") (Cluster \"U1\")"), std::string::npos) << text;
  EXPECT_NE(text.find("(Package \"\")"), std::string::npos) << text;
}

TEST_F(Xchgback, AnObstacleOwnedByAComponentKeepsItsCornersAndNamesItsOwner) {
  setReference(100, 200);
  int16_t s = footprint({{0, 0}}, "DIP");
  for (int i = 1; i <= 5; ++i)
    component(s, 0, 0, 0, ("U" + std::to_string(i)).c_str());
  auto o = obsRecord(1, {{10, 20}, {30, 40}});
  o->owner = -5;
  storeObs(*o);
  auto free = obsRecord(1, {{110, 220}, {xchg::kUnset, 240}});
  storeObs(*free);
  std::string text = write(xchgback::kObstacles);
  EXPECT_NE(text.find("(Comp 5)"), std::string::npos) << text;
  EXPECT_NE(text.find("(10 20) (30 40)"), std::string::npos) << text;
  EXPECT_NE(text.find("(10 20) (***** 40)"), std::string::npos) << text;
  Options n;
  n.n = true;
  EXPECT_NE(write(xchgback::kObstacles, n).find("(Comp \"U5\")"), std::string::npos);
}

// A text stands where its owner puts it: the positions of texts that a
// footprint or a component owns go out as stored, a free text's relative to
// the reference point, so that a board read back has its texts in place.
TEST_F(Xchgback, AnOwnedTextKeepsItsPositionAndAFreeTextIsRelative) {
  setReference(100, 200);
  int16_t s = footprint({{0, 0}}, "DIP");
  component(s, 0, 0, 0, "U1");
  struct Case {
    const char *what;
    int16_t owner;
    const char *written;
  } cases[] = {{"free", 0, "(1900 3800) (Aspect 100)"},
               {"a footprint's", s, "(2000 4000) (Sym 1)"},
               {"a component's", -1, "(2000 4000) (Comp 1)"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Text t = textRecord("T", c.owner);
    t.x = 2000, t.y = 4000;
    storeText(t);
    std::string text = write(xchgback::kTexts);
    EXPECT_NE(text.find(c.written), std::string::npos) << text;
    kv::TextDelete(1);
  }
}

// The reader adds attributes in file order, each as the newest: written
// oldest first, they come back in the order the board had them.
TEST_F(Xchgback, AttributesAreWrittenOldestFirst) {
  int16_t s = footprint({{0, 0}}, "DIP");
  component(s, 0, 0, 0, "U1");
  for (const char *text : {"older", "newer"}) {
    Attr a;
    AttrGet(ATTR_USER, KIND_COMP, 1, text[0] == 'o' ? 1 : 2, &a);
    a.string = NameCreate(text);
    a.value = 1;
    AttrPut(&a);
  }
  std::string text = write(xchgback::kNotes);
  ASSERT_NE(text.find("\"newer\""), std::string::npos) << text;
  EXPECT_LT(text.find("\"older\""), text.find("\"newer\"")) << text;
}

TEST_F(Xchgback, ShiftedCoordinatesAreHeldAt32BitsAndUnsetValuesStay) {
  setReference(-2000000000, 2000000000);
  auto free = obsRecord(1, {{2000000000, -2000000000}, {xchg::kUnset, 5}});
  storeObs(*free);
  int16_t s = footprint({{0, 0}}, "DIP");
  component(s, 1000000000, -1000000000, 0, "U1");
  std::string obs = write(xchgback::kObstacles);
  EXPECT_NE(obs.find("(2147483647 -2147483648) (***** -1999999995)"), std::string::npos) << obs;
  std::string comps = write(xchgback::kComponents);
  EXPECT_NE(comps.find("(2147483647 -2147483648)"), std::string::npos) << comps;
}

TEST_F(Xchgback, SwitchTWritesThePiecesOfEachNetInNetOrderAndNoCRecords) {
  int16_t s = footprint({{0, 0}, {100, 0}}, "R");
  int16_t a = component(s, 0, 0, 0, "R1"), b = component(s, 1000, 0, 0, "R2");
  int16_t n1 = net("N1"), n2 = net("N2");
  link(n1, a, 1, b, 1);
  link(n2, a, 2, b, 2);
  Options t;
  t.t = true;
  std::string segs = write(xchgback::kRoutes, t);
  EXPECT_EQ(segs.find("(C "), std::string::npos) << segs;
  size_t first = segs.find("(SEG (Net 1)"), second = segs.find("(SEG (Net 2)");
  ASSERT_NE(first, std::string::npos) << segs;
  ASSERT_NE(second, std::string::npos) << segs;
  EXPECT_LT(first, second);
  std::string cs = write(xchgback::kRoutes);
  EXPECT_EQ(count(cs, "(C (Net "), 2u) << cs;
  EXPECT_EQ(cs.find("(SEG"), std::string::npos);
}

// The reader rebuilds a net from its pieces in the order they come, and
// pins that stand on one point pair as they come: the pieces go out in an
// order of their own, not in the order of the board's connections, so that
// the board read back writes them again as they were.
TEST_F(Xchgback, UnderTANetsPiecesGoOutPinsFirstInTheirOrder) {
  int16_t s = footprint({{0, 0}}, "TP");
  int16_t a = component(s, 0, 0, 0, "TP1"), b = component(s, 0, 0, 0, "TP2"),
          c = component(s, 0, 0, 0, "TP3");
  int16_t n = net("N1");
  link(n, a, 1, b, 1);
  link(n, b, 1, c, 1);
  Options t;
  t.t = true;
  std::string segs = write(xchgback::kRoutes, t);
  const size_t p1 = segs.find("(SEG (Net 1) (P 1 1))"), p2 = segs.find("(SEG (Net 1) (P 2 1))"),
               p3 = segs.find("(SEG (Net 1) (P 3 1))");
  ASSERT_NE(p3, std::string::npos) << segs;
  EXPECT_LT(p1, p2) << segs;
  EXPECT_LT(p2, p3) << segs;
}

TEST_F(Xchgback, StrategyZeroHasFivePassesTheOthersFour) {
  std::string text = write(xchgback::kStrat);
  size_t s0 = text.find("(Strat 0"), s1 = text.find("(Strat 1"), s2 = text.find("(Strat 2");
  ASSERT_NE(s2, std::string::npos);
  EXPECT_EQ(count(text.substr(s0, s1 - s0), "(Pass "), 5u);
  EXPECT_EQ(count(text.substr(s1, s2 - s1), "(Pass "), 4u);
  EXPECT_EQ(header().curSf, 0);
}

TEST_F(Xchgback, AnUnknownObstacleTypeIsWrittenAsErrorAndCounted) {
  auto o = obsRecord(1, {{0, 0}, {10, 10}});
  storeObs(*o);
  // A record the store's checks never saw: the type byte is set afterwards.
  auto raw = getObs(1);
  raw->type = 42;
  ObsPut(1, raw.get());
  int errors = -1;
  std::string text = write(xchgback::kObstacles, {}, &errors);
  if (getObs(1)->type != 42) GTEST_SKIP() << "the store refuses the type";
  EXPECT_EQ(errors, 1);
  EXPECT_NE(text.find("(Error)"), std::string::npos) << text;
}

TEST_F(Xchgback, PinMapsAreFoundUnderTheStoresKeyAndNumberedInOrder) {
  int16_t s = footprint({{0, 0}, {100, 0}, {200, 0}}, "R");
  Sym sym;
  SymGet(s, &sym);
  const char *names[] = {"1", "2", "3"};
  for (int i = 0; i < 3; ++i)
    sym.pad[i + 1].name = NameCreate(names[i]);
  SymPut(s, &sym);
  int16_t c = component(s, 0, 0, 0, "U1");
  Comp comp;
  CompGet(c, &comp);
  for (int i : {0, 2}) {
    PinMap m{comp.id, NameCreate(names[i]), NameCreate("A"), NameCreate("P")};
    PinMapPut(&m);
  }
  std::string text = write(xchgback::kPinMaps);
  EXPECT_EQ(count(text, "(PinMap "), 2u) << text;
  EXPECT_NE(text.find("(PinMap 1 (DbUID " + std::to_string(comp.id) + ") (DbPin \"1\")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("(PinMap 2 (DbUID " + std::to_string(comp.id) + ") (DbPin \"3\")"),
            std::string::npos)
      << text;
}

TEST_F(Xchgback, TheAllBoxChoosesEverySectionAndNetAloneOnlyNets) {
  struct Case {
    const char *name;
    std::vector<int> checked;
    uint16_t mask;
  };
  const Case cases[] = {
      {"all alone", {43570}, 0xFFFF},
      {"all with others", {43570, 43535}, 0xFFFF},
      {"net alone", {43535}, xchgback::kNets},
      {"errors and reports", {43560, 43565}, xchgback::kErrors | xchgback::kReports},
      {"nothing", {}, 0},
  };
  for (const Case &c : cases) {
    auto checked = [](int id, void *data) {
      auto &ids = *static_cast<const std::vector<int> *>(data);
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    EXPECT_EQ(xchgback::SectionMask(checked, (void *)&c.checked), c.mask) << c.name;
  }
  net("N1");
  std::string text = write(xchgback::kNets);
  EXPECT_EQ(text.rfind("(Net 1 (N \"N1\")", 0), 0u) << text;
  EXPECT_EQ(count(text, "\r\n"), 1u) << text;
}

} // namespace
