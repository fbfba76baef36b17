// Routing and placement strategies: defaults, the checks and repairs of
// Put, the current-strategy byte, and the memory-exhaustion report.
#include <cstring>
#include <string>

#include "board_fixture.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/text.h"

namespace {

// The tests reach the strategy store through the header's current byte: setCurrent writes it, and
// SfGet and SfPut then act on the strategy it names. current returns a copy, so a change reaches
// the store only with a later SfPut. A board must be open first, which is what init is for;
// without one these calls end in a fatal code.
class Strategies : public Board {
protected:
  Sf current() {
    Sf s;
    SfGet(&s);
    return s;
  }
  // Edits a copy of the header and stores it with DbPut; the cast keeps the low eight bits of n.
  // The case of a corrupt byte writes the live header directly instead.
  void setCurrent(int n) {
    Db h = header();
    h.curSf = uint8_t(n);
    DbPut(&h);
  }
};

TEST_F(Strategies, EveryBoardStartsWithNineDefaultSweeps) {
  init(4);
  for (int n = 0; n < SF_COUNT; ++n) {
    Sf s;
    kv::SfGetNumber(int16_t(n), &s);
    EXPECT_EQ(std::string(s.N), "Sweep " + std::to_string(n));
    EXPECT_EQ(s.Diag, 3);
    // The last pass word is 0, and that same pass starts with 100 where the others have 50. 100 is
    // also the highest value that the range checks of SfPut accept.
    const uint16_t pass[SF_PASSES] = {0x1012, 0x0001, 0x0012, 0x0012, 0};
    for (int p = 0; p < SF_PASSES; ++p) {
      EXPECT_EQ(s.pass[p], pass[p]) << n << " pass " << p;
      EXPECT_EQ(s.Via[p], p == 4 ? 100 : 50);
      EXPECT_EQ(s.Limit[p], p == 4 ? 100 : 50);
      EXPECT_EQ(s.Retry[p], p == 4 ? 100 : 50);
      EXPECT_EQ(s.Attempts[p], 50);
    }
    EXPECT_EQ(s.layerCount, 4);
    EXPECT_EQ(s.enabledCount, 2) << "layers 1 and 2 are enabled";
    EXPECT_EQ(s.Dir[1], 75);
    EXPECT_EQ(s.Dir[2], 25);
    EXPECT_EQ(s.Dir[7], 90);
    EXPECT_EQ(s.Dir[30], 25);
    EXPECT_EQ(s.Cost[9], 50);
    EXPECT_EQ(s.BoxWidth, 180);
    EXPECT_EQ(s.BoxHeight, 120);
    EXPECT_EQ(s.widthPart, 42);
    EXPECT_EQ(s.heightPart, 31);
    EXPECT_EQ(s.EdgeColor, 16777215);
    EXPECT_EQ(s.OutlineColor, 16711935);
    EXPECT_EQ(s.DirOrder[0], 1);
    EXPECT_EQ(s.DirOrder[1], 4);
  }
  Ps p;
  PsGet(&p);
  for (int i = 0; i < PS_PASSES; ++i)
    EXPECT_EQ(p.passKind[i], 4) << "ProxPlace";
  EXPECT_EQ(p.matrix, 0x100);
  EXPECT_EQ(header().curSf, 0) << "reading strategy n leaves the current byte alone";
}

TEST_F(Strategies, PutRepairsTheBoxAndDiag) {
  init(2);
  struct Case {
    int16_t box;
    int16_t stored;
  } boxes[] = {{0, 500}, {501, 500}, {50, 50}, {-3, 500}, {500, 500}, {1, 1}};
  for (const auto &c : boxes) {
    // Box sizes from 1 to 500 are kept and those outside become 500, so 0, -3 and 501 all end
    // there. A value that is too small is not raised to 1.
    Sf s = current();
    s.BoxWidth = c.box;
    s.BoxHeight = c.box;
    SfPut(&s);
    EXPECT_EQ(s.BoxWidth, c.stored) << "the caller's record is repaired too";
    EXPECT_EQ(current().BoxWidth, c.stored) << c.box;
    EXPECT_EQ(current().BoxHeight, c.stored) << c.box;
  }
  struct DiagCase {
    uint16_t in, out;
  } diags[] = {{2, 3}, {0, 0}, {1, 1}, {3, 3}};
  for (const auto &d : diags) {
    Sf s = current();
    s.Diag = d.in;
    SfPut(&s);
    EXPECT_EQ(current().Diag, d.out) << d.in;
  }
}

// Via, Limit and Retry may reach 100 in passes 1 to 4, Cost and Dir in layers 1 up to the layer
// count, here 4. Each field has a code of its own, so a case shows which check fired.
TEST_F(Strategies, PutRangeChecks) {
  init(4);
  struct Case {
    const char *what;
    void (*change)(Sf &);
    int32_t code; // 0: accepted
  } cases[] = {
      {"pass 0 is exempt", [](Sf &s) { s.Via[0] = s.Limit[0] = s.Retry[0] = 200; }, 0},
      {"via of pass 1", [](Sf &s) { s.Via[1] = 101; }, 5250044},
      {"limit of pass 4", [](Sf &s) { s.Limit[4] = 101; }, 5250046},
      {"retry of pass 2", [](Sf &s) { s.Retry[2] = 255; }, 5250048},
      {"100 is allowed", [](Sf &s) { s.Via[3] = s.Limit[3] = s.Retry[3] = 100; }, 0},
      {"cost of the last layer", [](Sf &s) { s.Cost[4] = 101; }, 5250052},
      {"dir of layer 1", [](Sf &s) { s.Dir[1] = 101; }, 5250054},
      {"layers above the count are not checked", [](Sf &s) { s.Cost[5] = s.Dir[30] = 200; }, 0},
      {"layer 0 is not checked", [](Sf &s) { s.Cost[0] = 200; }, 0},
      {"a name of 31 characters",
       [](Sf &s) { std::strcpy(s.N, "1234567890123456789012345678901"); }, 0},
      {"a name of 32 characters", [](Sf &s) { std::memset(s.N, 'x', sizeof s.N); }, 5250056},
  };
  for (const auto &c : cases) {
    // Each case starts from the stored record, so accepted changes pile up: pass 0 keeps its 200
    // while the later cases run. A refused record must not reach the store, or the 101 in Via[1]
    // would make the next case end with 5250044 instead of 5250046.
    Sf s = current();
    c.change(s);
    EXPECT_EQ(fatalCode([&] { SfPut(&s); }), c.code) << c.what;
  }
}

TEST_F(Strategies, GetShowsOnlyTheBoardsLayersEnabled) {
  init(4);
  Sf s = current();
  // Two of these layers lie above the board's four. SfPut takes them as given; the read clears
  // them in the copy and counts the enabled layers anew, giving 4 here and 6 once two layers are
  // added.
  for (int l = 1; l <= 6; ++l)
    s.Enabled[l] = 1;
  SfPut(&s);
  Sf got = current();
  EXPECT_EQ(got.layerCount, 4);
  EXPECT_EQ(got.enabledCount, 4);
  EXPECT_EQ(got.Enabled[4], 1);
  EXPECT_EQ(got.Enabled[5], 0);
  EXPECT_EQ(got.Enabled[6], 0);
  // The stored record kept layers 5 and 6: they show once the board has them.
  kv::LevCreate();
  kv::LevCreate();
  got = current();
  EXPECT_EQ(got.layerCount, 6);
  EXPECT_EQ(got.enabledCount, 6);
  EXPECT_EQ(got.Enabled[6], 1);
}

TEST_F(Strategies, TheCurrentByteChoosesTheStrategy) {
  init(2);
  setCurrent(5);
  Sf s = current();
  EXPECT_STREQ(s.N, "Sweep 5");
  std::strcpy(s.N, "Fine");
  // SfPut finds its target by the current byte, so the byte must still be 5 here, or the new name
  // would land in another strategy.
  SfPut(&s);
  setCurrent(0);
  EXPECT_STREQ(current().N, "Sweep 0");
  Sf five;
  kv::SfGetNumber(5, &five);
  EXPECT_STREQ(five.N, "Fine");
  EXPECT_EQ(header().curSf, 0);
  // A byte above 8 (only a corrupt header can hold one).
  kv::CurrentDb()->hdr.curSf = 9;
  EXPECT_EQ(fatalCode([&] { current(); }), 5250031);
  EXPECT_EQ(fatalCode([&] { SfPut(&s); }), 5250032);
  // A valid byte comes first, so that the next code can only stem from the argument 9.
  kv::CurrentDb()->hdr.curSf = 0;
  EXPECT_EQ(fatalCode([&] { kv::SfPutNumber(9, &s); }), 5250032);
  EXPECT_EQ(header().curSf, 0) << "restored after a failed call too";
}

TEST_F(Strategies, PutsLeaveTheChangedFlag) {
  init(2);
  Sf s = current();
  SfPut(&s);
  Ps p;
  PsGet(&p);
  PsPut(&p);
  EXPECT_EQ(header().changed, 0);
}

TEST_F(Strategies, PlacementPassesOneToElevenAreChecked) {
  init(2);
  struct Case {
    const char *what;
    void (*change)(Ps &);
    int32_t code;
  } cases[] = {
      {"pass 0 is exempt", [](Ps &p) { p.Iterations[0] = 200, p.thirdCount[0] = -1; }, 0},
      {"iterations of pass 1", [](Ps &p) { p.Iterations[1] = 200; }, 5224044},
      {"negative iterations", [](Ps &p) { p.Iterations[11] = -1; }, 5224044},
      {"attempts", [](Ps &p) { p.Attempts[5] = 101; }, 5224046},
      {"third count", [](Ps &p) { p.thirdCount[2] = -1; }, 5224048},
      {"the bounds", [](Ps &p) { p.Iterations[3] = 100, p.Attempts[3] = 0; }, 0},
  };
  for (const auto &c : cases) {
    Ps p;
    // As with the strategies, accepted values stay for the later cases: pass 0 keeps its 200 and
    // -1 while the other passes are checked.
    PsGet(&p);
    c.change(p);
    EXPECT_EQ(fatalCode([&] { PsPut(&p); }), c.code) << c.what;
    if (c.code == 0) {
      Ps back;
      PsGet(&back);
      // An accepted placement record comes back byte for byte, without repairs. The comparison
      // covers any padding too, so PsGet has to fill the whole struct.
      EXPECT_EQ(std::memcmp(&back, &p, sizeof p), 0) << c.what;
    }
  }
}

TEST_F(Strategies, WithoutABoard) {
  kv::DbClose();
  Sf s{};
  Ps p{};
  EXPECT_EQ(fatalCode([&] { SfGet(&s); }), 5250201);
  EXPECT_EQ(fatalCode([&] { SfPut(&s); }), 5250211);
  EXPECT_EQ(fatalCode([&] { PsGet(&p); }), 5224205);
  EXPECT_EQ(fatalCode([&] { PsPut(&p); }), 5224206);
  // The report needs the current strategy, and without a board it ends with the same code as
  // SfGet.
  EXPECT_EQ(fatalCode([&] { ComErrRam(1); }), 5250201);
}

TEST_F(Strategies, MemoryExhaustionEasesOnlyTheCurrentSearchBox) {
  init(2);
  setCurrent(2);
  Sf s = current();
  s.BoxWidth = 60;
  s.BoxHeight = 50;
  s.Enabled[9] = 1; // above the layer count: must survive the report
  SfPut(&s);
  // The width of 60 is above 50 and drops to 35; the height of 50 is not above it and stays.
  ComErrRam(12345);
  EXPECT_EQ(current().BoxWidth, 35);
  EXPECT_EQ(current().BoxHeight, 50);
  ComErrRam(12345);
  EXPECT_EQ(current().BoxWidth, 35) << "50 and below stay";
  kv::LevCreate();
  // Two layers from init, one above and seven here make ten, so layer 9 now exists and a read
  // shows its stored flag. Had the report stored the trimmed copy that SfGet returns, the flag
  // would be lost.
  for (int i = 0; i < 7; ++i)
    kv::LevCreate();
  EXPECT_EQ(current().Enabled[9], 1);
  Sf zero;
  kv::SfGetNumber(0, &zero);
  EXPECT_EQ(zero.BoxWidth, 180) << "other strategies are not touched";
}

TEST_F(Strategies, GrowingTablesIsNoMemoryShortage) {
  init(2);
  // Far past every table's first capacity and past the counts at which a
  // full table used to be reported as exhausted memory.
  for (int i = 0; i < 150; ++i)
    DbColorCreate();
  for (int i = 0; i < 2100; ++i)
    DbAppCreate();
  for (int i = 0; i < 1100; ++i)
    kv::RptCreate();
  for (int i = 0; i < 32100; ++i)
    TextCreate();
  // A memory report would have lowered the box, as the previous test shows, so the untouched
  // defaults of 180 and 120 prove that none was made.
  Sf s = current();
  EXPECT_EQ(s.BoxWidth, 180);
  EXPECT_EQ(s.BoxHeight, 120);
  EXPECT_EQ(header().colorCount, 150);
  EXPECT_EQ(header().appCount, 2100);
  EXPECT_EQ(header().rptCount, 1100);
  EXPECT_EQ(header().textCount, 32100);
}

} // namespace
