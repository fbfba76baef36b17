// The board header, its checks and derived values, DbInit, the default
// records, object ids and the board extent.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/stores/comp.h"
#include "objects_fixture.h"

namespace {

using DbHeader = Board;

TEST_F(DbHeader, NewBoardHasTheDefaultHeaderAndTableSizes) {
  // The header is read before DbInit. Its counts are then table sizes, not records in use, and
  // initialised is still 0.
  Db h = header();
  EXPECT_STREQ(h.name, "Unnamed");
  EXPECT_DOUBLE_EQ(h.InchFactor, 1.0 / 60000);
  EXPECT_EQ(h.UserDiv, 60);
  EXPECT_EQ(h.layerCount, 26);
  EXPECT_EQ(h.viaCount, 1);
  EXPECT_EQ(h.thruCount, 100);
  EXPECT_EQ(h.compCount, 500);
  EXPECT_EQ(h.connCount, 5000);
  // The extent starts inside out, its low side at COORD_UNSET and its high side at the negative,
  // so the first point passed to DbExtend sets both sides.
  EXPECT_EQ(h.extent[0], COORD_UNSET);
  EXPECT_EQ(h.extent[2], -COORD_UNSET);
  EXPECT_EQ(h.Resume[3], COORD_UNSET);
  EXPECT_EQ(h.clearance[3], 3000);
  EXPECT_EQ(h.initialised, 0);
}

TEST_F(DbHeader, DbGetWithoutADatabaseGivesTheDefaultQuietly) {
  closeAllBoards();
  Db h;
  // The fill pattern makes a field that DbGet leaves unwritten show up as garbage rather than as a
  // lucky zero.
  std::memset(&h, 0x55, sizeof h);
  DbGet(&h);
  EXPECT_STREQ(h.name, "Unnamed");
  EXPECT_EQ(h.DrlChartTextHeight, 6000);
}

TEST_F(DbHeader, DbInitZeroesCountsButLayersAndCreatesTheVias) {
  init(4, 3);
  Db h = header();
  EXPECT_EQ(h.initialised, 1);
  EXPECT_EQ(h.changed, 0);
  EXPECT_EQ(h.layerCount, 4);
  EXPECT_EQ(h.thruCount, 3);
  // The counts are reached through member pointers, so one loop covers the kinds that must start
  // empty. Layers and padstacks are left out, as they keep what init was given.
  for (int16_t Db::*c : {&Db::compCount, &Db::symCount, &Db::netCount, &Db::connCount,
                         &Db::obsCount, &Db::packCount, &Db::noteCount})
    EXPECT_EQ(h.*c, 0);
  // A board can be initialised only once; the second call is fatal.
  EXPECT_EQ(fatalCode([] { DbInit(); }), 5200022);
}

TEST_F(DbHeader, MetricFlagFollowsTheUserDivisor) {
  struct Case {
    int32_t userDiv;
    bool metricBefore, metricAfter;
  } cases[] = {{600, true, false}, {1000, false, true}, {254, true, true}, {254, false, false}};
  // A divisor of 600 clears the flag and 1000 sets it, whatever it was before. 254 decides
  // nothing, so both of its rows keep the flag they came with.
  for (const auto &c : cases) {
    Db h = header();
    h.UserDiv = c.userDiv;
    h.flags = c.metricBefore ? DB_FLAG_METRIC : 0;
    DbPut(&h);
    EXPECT_EQ((header().flags & DB_FLAG_METRIC) != 0, c.metricAfter) << c.userDiv;
  }
}

TEST_F(DbHeader, DisplayScaleAndDigitsByUnit) {
  // The scale is display units per database unit: 1/60000 inch times 1000 gives 1/60 mil, and
  // 1/1000 inch times 25.4 gives 0.0254 mm. In database units it is 1 whatever the inch factor.
  // The digits reach the first decimal place that is not zero: 0.0254 needs 2, 1/60000 = 0.0000167
  // needs 5 and 0.5 needs 1. A precision of 60 units at 1/60 is a whole mil and needs none.
  struct Case {
    uint8_t unit;
    double inchFactor;
    int32_t precision;
    double scale;
    int precisionDigits, scaleDigits, inchDigits;
  } cases[] = {
      {.unit = DB_UNIT_MIL,
       .inchFactor = 1.0 / 60000,
       .precision = 60,
       .scale = 1.0 / 60,
       .precisionDigits = 0,
       .scaleDigits = 2,
       .inchDigits = 5},
      {.unit = DB_UNIT_USER,
       .inchFactor = 1.0 / 60000,
       .precision = 60,
       .scale = 1.0 / 60,
       .precisionDigits = 0,
       .scaleDigits = 2,
       .inchDigits = 5},
      {.unit = DB_UNIT_MM,
       .inchFactor = 1.0 / 1000,
       .precision = 1,
       .scale = 0.0254,
       .precisionDigits = 2,
       .scaleDigits = 2,
       .inchDigits = 3},
      {.unit = DB_UNIT_DB,
       .inchFactor = 0.5,
       .precision = 1,
       .scale = 1.0,
       .precisionDigits = 0,
       .scaleDigits = 0,
       .inchDigits = 1},
  };
  for (const auto &c : cases) {
    Db h = header();
    h.displayUnit = c.unit;
    h.InchFactor = c.inchFactor;
    h.DisplayPrecision = c.precision;
    // The scale is cleared so that the value read back can only come from DbPut, which derives it
    // from the unit and the inch factor.
    h.displayScale = 0;
    DbPut(&h);
    Db s = header();
    EXPECT_NEAR(s.displayScale, c.scale, 1e-12) << int(c.unit);
    EXPECT_EQ(s.precisionDigits, c.precisionDigits) << int(c.unit);
    EXPECT_EQ(s.scaleDigits, c.scaleDigits) << int(c.unit);
    EXPECT_EQ(s.inchDigits, c.inchDigits) << int(c.unit);
  }
}

TEST_F(DbHeader, RepairsOfTheCallersHeader) {
  // There is no init here, and that matters: before DbInit a zero divisor or display grid is
  // repaired, while on an initialised board the same values are fatal, as FatalChecks shows.
  Db h = header();
  h.BackupInterval = -3;
  h.UserDiv = 0;
  h.DisplayGrid = 0;
  h.DisplayPrecision = -1;
  h.InchFactor = -2;
  DbPut(&h);
  Db s = header();
  EXPECT_EQ(s.BackupInterval, 10);
  EXPECT_EQ(s.UserDiv, 1);
  EXPECT_EQ(s.DisplayGrid, 1);
  EXPECT_EQ(s.DisplayPrecision, 1);
  EXPECT_EQ(s.InchFactor, 1.0);
  EXPECT_EQ(h.UserDiv, 1); // the caller's copy is repaired too
}

TEST_F(DbHeader, FatalChecks) {
  // The checks in the table apply to an initialised board. The first row also needs init's default
  // layer count to be other than 4, or nothing would change.
  init();
  struct Case {
    const char *what;
    void (*change)(Db &);
    int32_t code;
  } cases[] = {
      {"layer count changed", [](Db &h) { h.layerCount = 4; }, 5200020},
      {"via count changed", [](Db &h) { h.viaCount = 2; }, 5200022},
      {"strategy above 8", [](Db &h) { h.curSf = 9; }, 5200024},
      {"negative via grid", [](Db &h) { h.ViaGrid = -1; }, 5200025},
      {"display grid 0", [](Db &h) { h.DisplayGrid = 0; }, 5200026},
      {"user divisor 0", [](Db &h) { h.UserDiv = 0; }, 5200027},
      {"unknown display unit", [](Db &h) { h.displayUnit = 7; }, 5200084},
  };
  for (const auto &c : cases) {
    // Each row starts from the stored header, so a rejected change is not carried into the next
    // row.
    Db h = header();
    c.change(h);
    EXPECT_EQ(fatalCode([&] { DbPut(&h); }), c.code) << c.what;
  }
  closeAllBoards();
  Db h{};
  // With no board open, DbPut and DbInit are fatal, unlike DbGet, which hands out the default
  // header.
  EXPECT_EQ(fatalCode([&] { DbPut(&h); }), 5200107);
  EXPECT_EQ(fatalCode([] { DbInit(); }), 5200021);
}

TEST_F(DbHeader, HeaderSurvivesItsCodecUnchanged) {
  init();
  Db h = header();
  // These fields get values that are neither zero nor the default, so one lost in the codec shows
  // in the decoded header.
  h.drillCount = 2;
  h.drill[1].halfDiam = 1234;
  h.DrlChartTextHeight = 777;
  std::vector<uint8_t> a(DB_SIZE), b(DB_SIZE);
  ASSERT_EQ(kv::EncodeRecord(KIND_DB, &h, a.data()), DB_SIZE);
  Db back{};
  ASSERT_TRUE(kv::DecodeRecord(KIND_DB, a.data(), a.size(), &back));
  kv::EncodeRecord(KIND_DB, &back, b.data());
  // Equal bytes alone would not reveal a field skipped both when encoding and when decoding, so
  // two fields are also checked by value.
  EXPECT_EQ(a, b);
  EXPECT_EQ(back.drill[1].halfDiam, 1234);
  EXPECT_EQ(back.DrlChartTextHeight, 777);
}

TEST_F(DbHeader, NewIdsCountDownAndExtentGrows) {
  init();
  EXPECT_EQ(kv::DbNewId(), -1);
  EXPECT_EQ(kv::DbNewId(), -2);
  // The counter holds the id given out last, not the next one.
  EXPECT_EQ(header().idCounter, -2);
  // The first two numbers of the extent are the lowest x and y, the last two the highest. The
  // points 10,-5 and -3,7 together give -3, -5, 10, 7.
  kv::DbExtend(10, -5);
  kv::DbExtend(-3, 7);
  Db h = header();
  EXPECT_EQ(h.extent[0], -3);
  EXPECT_EQ(h.extent[1], -5);
  EXPECT_EQ(h.extent[2], 10);
  EXPECT_EQ(h.extent[3], 7);
  // A counter at the lowest id (as a file may set it) counts on as a 32-bit
  // number does.
  h.idCounter = INT32_MIN + 1;
  DbPut(&h);
  EXPECT_EQ(kv::DbNewId(), INT32_MIN);
  EXPECT_EQ(kv::DbNewId(), INT32_MAX);
}

TEST_F(DbHeader, RepairOnlyWhenOnStrategyZeroAndKeepsTheChangedFlag) {
  init();
  Db h = header();
  h.curSf = 3;
  h.clearance[0] = 0;
  h.DrlChartTextHeight = 0;
  DbPut(&h);
  // With strategy 3 current the repair leaves even a zero clearance alone; the same header is
  // repaired below once curSf is 0.
  DbRepair();
  EXPECT_EQ(header().clearance[0], 0) << "strategy 3: nothing changes";
  h = header();
  h.curSf = 0;
  DbPut(&h);
  DbRepair();
  Db s = header();
  EXPECT_EQ(s.clearance[0], 1200); // 0.02 inch at 60000 units an inch
  EXPECT_EQ(s.DrlChartTextHeight, 6000);
  EXPECT_NE(s.state & DB_STATE_NET_COLOURS, 0u);
  // The repair wrote new values into the header, yet the board does not count as changed.
  EXPECT_EQ(s.changed, 0);
}

// A header from a file may carry an inch factor so small that an inch is
// more database units than a field holds: the repairs stay within range.
TEST_F(DbHeader, RepairOfATinyInchFactorStaysInRange) {
  init();
  Db h = header();
  // At this factor 0.02 inch would be 2e298 units. Converting that to a 32-bit field without a
  // limit would be undefined, so the result stops at INT32_MAX.
  h.InchFactor = 1e-300;
  h.clearance[0] = 0;
  h.DrlChartLineWidth = 0;
  DbPut(&h);
  DbRepair();
  Db s = header();
  EXPECT_EQ(s.clearance[0], INT32_MAX);
  EXPECT_EQ(s.DrlChartLineWidth, INT32_MAX);
  EXPECT_EQ(s.DrlChartTextHeight, 6000) << "not above one inch";
  EXPECT_EQ(s.clearance[1], 720) << "set clearances stay";
}

TEST_F(DbHeader, RepairBeforeInitIsFatal) {
  // The fixture's board is open but not initialised, and DbRepair demands both.
  EXPECT_EQ(fatalCode([] { DbRepair(); }), 5200016);
}

TEST_F(DbHeader, DuplicateComponentIdsAreRenewedAfterTheFirst) {
  init();
  for (int i = 0; i < 3; ++i)
    CompCreate();
  Comp c;
  for (int i = 1; i <= 3; ++i) {
    CompGet(i, &c);
    // Records 1 and 3 share -7 and record 2 has -4. Record 1 comes first and keeps its id; record
    // 3 gets the number below the smallest one in use, -8.
    c.id = i == 2 ? -4 : -7;
    CompPut(i, &c);
  }
  kv::DbFixIds();
  int32_t ids[4];
  for (int i = 1; i <= 3; ++i)
    ids[i] = kv::CompRef(i).id;
  EXPECT_EQ(ids[1], -7);
  EXPECT_EQ(ids[2], -4);
  EXPECT_EQ(ids[3], -8) << "the counter was first lowered to the smallest id in use";
}

// Every duplicate after the first renewal is found as well, in each kind,
// and each new id is one no record holds.
TEST_F(DbHeader, EveryDuplicateOfEachKindIsRenewed) {
  init();
  for (int i = 0; i < 4; ++i)
    CompCreate();
  Comp c;
  // Records count from 1, so entry 0 is unused. Records 1, 2 and 4 share -7: the first keeps it,
  // and the others get -8 and -9 in record order.
  const int32_t given[5] = {0, -7, -7, -3, -7};
  for (int i = 1; i <= 4; ++i) {
    CompGet(i, &c);
    c.id = given[i];
    CompPut(i, &c);
  }
  kv::DbFixIds();
  int32_t ids[5];
  for (int i = 1; i <= 4; ++i)
    ids[i] = kv::CompRef(i).id;
  EXPECT_EQ(ids[1], -7);
  EXPECT_EQ(ids[2], -8);
  EXPECT_EQ(ids[3], -3);
  EXPECT_EQ(ids[4], -9) << "the last duplicate, after a renewal, is renewed too";
  // A second run over ids that are now all different must change nothing.
  kv::DbFixIds();
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(kv::CompRef(i).id, ids[i]) << "ids without duplicates stay";
}

// Duplicates are found whether the ids lie close together or far apart,
// up to the ends of the 32-bit range.
TEST_F(DbHeader, DuplicatesAreFoundHoweverFarApartTheIdsLie) {
  struct Case {
    const char *what;
    std::vector<int32_t> ids;
    std::vector<bool> renewed; // by record, from record 1
  };
  // In the last row record 4 has to give up INT32_MIN. Counting on from there wraps to INT32_MAX
  // and then INT32_MAX - 1, both held by other records, so the first free number is INT32_MAX - 2.
  const Case cases[] = {
      {"close, all different", {-3, -1, -2, -6, -4}, {0, 0, 0, 0, 0}},
      {"close, the last repeats the first", {-3, -1, -2, -4, -3}, {0, 0, 0, 0, 1}},
      {"far apart, all different", {INT32_MIN, INT32_MAX, -1, 1}, {0, 0, 0, 0}},
      {"far apart, a repeat", {INT32_MIN + 5, INT32_MAX, -1, INT32_MAX}, {0, 0, 0, 1}},
      {"far apart, the lowest repeats", {INT32_MIN + 1, 5, INT32_MIN + 1}, {0, 0, 1}},
      {"one apart from many", {-900000, -1, -2, -3, -2}, {0, 0, 0, 0, 1}},
      // The counter wraps past the lowest id to ids in use: they are passed.
      {"the lowest repeats, the highest in use",
       {INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MIN},
       {0, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    // Each row gets a new board, so its records start at 1 and neither ids nor the counter carry
    // over from the row before.
    closeAllBoards();
    CreateDatabase("ids.vek");
    init();
    const int n = int(c.ids.size());
    for (int i = 0; i < n; ++i)
      CompCreate();
    Comp rec;
    for (int i = 1; i <= n; ++i) {
      CompGet(int16_t(i), &rec);
      // The list starts at 0 and the records at 1, hence the shift by one here and in the checks
      // below.
      rec.id = c.ids[size_t(i - 1)];
      CompPut(int16_t(i), &rec);
    }
    kv::DbFixIds();
    for (int i = 1; i <= n; ++i) {
      const int32_t id = kv::CompRef(int16_t(i)).id;
      if (c.renewed[size_t(i - 1)]) {
        EXPECT_NE(id, c.ids[size_t(i - 1)]) << c.what << ": record " << i;
        // It is not enough for a renewed id to differ from its old value; it must differ from that
        // of every other record too.
        for (int j = 1; j <= n; ++j) {
          if (j != i) {
            EXPECT_NE(kv::CompRef(int16_t(j)).id, id) << c.what << ": record " << i;
          }
        }
      } else {
        EXPECT_EQ(id, c.ids[size_t(i - 1)]) << c.what << ": record " << i;
      }
    }
  }
}

// A kind may hold 32767 records, the last number a 16-bit index reaches:
// the walk over them ends at the last one.
using FullKinds = Objects;

TEST_F(FullKinds, DuplicateIdsAmong32767ObstaclesAreRenewed) {
  init();
  for (int i = 0; i < 32767; ++i)
    ObsCreate();
  // The shared id goes to the very first and the very last obstacle, so the duplicate is found
  // only if the walk really reaches record 32767.
  auto o = obsRecord(0, {{0, 0}, {100, 0}});
  o->id = -5;
  ObsPut(1, o.get());
  o->id = -5;
  ObsPut(32767, o.get());
  EXPECT_EQ(fatalCode([] { kv::DbFixIds(); }), 0);
  EXPECT_EQ(getObs(1)->id, -5);
  // Getting -6 also shows that creating 32767 obstacles had not already moved the counter past -5.
  EXPECT_EQ(getObs(32767)->id, -6) << "the counter was lowered to -5 first";
  // fatalCode gives 0 when nothing fatal happens. The second call would fail if the first had left
  // its mark of a run in progress behind.
  EXPECT_EQ(fatalCode([] { kv::DbFixIds(); }), 0) << "a finished run does not look nested";
}

using DbDefaults = Board;

TEST_F(DbDefaults, NamedKindsAreNamedByTheirNumber) {
  init();
  // One buffer of the size of a Sym serves all the kinds, so no other kind tested here may have a
  // larger record.
  auto buf = std::make_unique<Sym>();
  // Each row picks the field that carries the kind's name. The symbol row reads pad 2000 instead
  // and subtracts 1996, so it expects the name values of numbers to run in step with the numbers:
  // 2000 - 1996 = 4.
  struct Case {
    int16_t kind;
    std::function<uint32_t(const void *)> name;
  } cases[] = {
      {KIND_LEV, [](const void *r) { return static_cast<const Lev *>(r)->libName; }},
      {KIND_THRU, [](const void *r) { return static_cast<const Thru *>(r)->name; }},
      {KIND_SYM, [](const void *r) { return static_cast<const Sym *>(r)->pad[2000].name - 1996; }},
      {KIND_PACK, [](const void *r) { return static_cast<const Pack *>(r)->hdr.name; }},
      {KIND_COMP, [](const void *r) { return static_cast<const Comp *>(r)->name; }},
      {KIND_NET, [](const void *r) { return static_cast<const Net *>(r)->name; }},
      {KIND_OBS, [](const void *r) { return static_cast<const Obs *>(r)->name; }},
      {KIND_TEXT, [](const void *r) { return static_cast<const Text *>(r)->name; }},
      {KIND_RPT, [](const void *r) { return static_cast<const Rpt *>(r)->Output; }},
  };
  for (const auto &c : cases) {
    // The buffer is refilled for every kind, or a name left by the kind before could pass for the
    // new one.
    std::memset(buf.get(), 0x77, sizeof(Sym));
    DbDefault(c.kind, buf.get(), 4);
    EXPECT_STREQ(NameStr(c.name(buf.get())), "4") << c.kind;
  }
}

TEST_F(DbDefaults, FieldsOfEachKind) {
  auto buf = std::make_unique<Sym>();
  void *r = buf.get();
  DbDefault(KIND_NET, r, 1);
  // This reference looks into the shared buffer, so the net's fields have to be checked before the
  // next DbDefault overwrites them.
  const Net &n = *static_cast<Net *>(r);
  EXPECT_EQ(n.Color, 32639);
  EXPECT_EQ(n.layerMask, 0xFFFFFFFFu);
  // Only the sum of the three widths is checked, so a different split of the same 30 would pass as
  // well.
  EXPECT_EQ(n.minWidth + n.W + n.maxWidth, 30);
  EXPECT_EQ(n.Weight, 50);
  EXPECT_EQ(n.Reconn, RECONN_STD);
  DbDefault(KIND_OBS, r, 1);
  // As a signed 16-bit number 32769 reads as -32767, which is why the field is cast before the
  // comparison.
  EXPECT_EQ(uint16_t(static_cast<Obs *>(r)->net), 32769);
  DbDefault(KIND_TEXT, r, 1);
  EXPECT_EQ(static_cast<Text *>(r)->W, 600);
  EXPECT_EQ(static_cast<Text *>(r)->H, 4500);
  EXPECT_EQ(static_cast<Text *>(r)->Aspect, 100);
  DbDefault(KIND_LEV, r, 1);
  EXPECT_EQ(static_cast<Lev *>(r)->Stair, 600);
  EXPECT_EQ(static_cast<Lev *>(r)->TV, 600);
  DbDefault(KIND_NOTE, r, 7);
  EXPECT_STREQ(static_cast<Note *>(r)->text, "Note 7");
  DbDefault(KIND_SF, r, 5);
  const Sf &s = *static_cast<Sf *>(r);
  EXPECT_STREQ(s.N, "Sweep 5");
  EXPECT_EQ(s.pass[0], 0x1012);
  EXPECT_EQ(s.Via[4], 100);
  EXPECT_EQ(s.Dir[1], 75);
  EXPECT_EQ(s.Dir[30], 25);
  EXPECT_EQ(s.Enabled[2], 1);
  EXPECT_EQ(s.Enabled[3], 0);
  EXPECT_EQ(s.BoxWidth, 180);
  DbDefault(KIND_PS, r, 0);
  EXPECT_EQ(static_cast<Ps *>(r)->passKind[11], 4);
  EXPECT_EQ(static_cast<Ps *>(r)->matrix, 0x100);
  DbDefault(KIND_CONN, r, 0);
  // A connection counts at most 1000 corners, numbered 0 to 999; the default clears the entry
  // after those as well.
  EXPECT_EQ(static_cast<Conn *>(r)->corner[1000].info, 0u);
}

TEST_F(DbDefaults, KindsWithoutADefaultAreFatal) {
  Comp c;
  // Kinds 21 and 26 are refused with the same code as the three named ones.
  for (int16_t kind : {KIND_HEADER, KIND_NAME, KIND_EOF, int16_t(21), int16_t(26)})
    EXPECT_EQ(fatalCode([&] { DbDefault(kind, &c, 1); }), 21255) << kind;
}

TEST_F(DbDefaults, StoredSizes) {
  auto buf = std::make_unique<Sym>();
  // The count matters only for kinds that end in a list, whose stored size grows with it. A symbol
  // takes 48 bytes and 16 for each pad: 48 + 3 * 16 = 96, and 48 + 2000 * 16 = 32048.
  struct Case {
    int16_t kind;
    int16_t count;
    int32_t size;
  } cases[] = {
      {KIND_DB, 0, 1054},  {KIND_SF, 0, 228},       {KIND_PS, 0, 148},   {KIND_LEV, 0, 52},
      {KIND_THRU, 0, 756}, {KIND_SYM, 2000, 32048}, {KIND_SYM, 3, 96},   {KIND_PACK, 2, 64},
      {KIND_COMP, 0, 60},  {KIND_NET, 0, 44},       {KIND_CONN, 5, 96},  {KIND_OBS, 4, 96},
      {KIND_TEXT, 0, 156}, {KIND_COLOR, 0, 12},     {KIND_ATTR, 0, 20},  {KIND_RPT, 0, 848},
      {KIND_ERROR, 0, 40}, {KIND_APP, 0, 16},       {KIND_PINMAP, 0, 16}};
  for (const auto &c : cases) {
    std::memset(buf.get(), 0, sizeof(Sym));
    // DbSize finds the length of a list in the record itself, so the count has to be written into
    // the field of the kind at hand.
    if (c.kind == KIND_SYM) buf->hdr.pads = c.count;
    if (c.kind == KIND_PACK) reinterpret_cast<Pack *>(buf.get())->hdr.pins = c.count;
    if (c.kind == KIND_CONN) reinterpret_cast<Conn *>(buf.get())->corners = c.count;
    if (c.kind == KIND_OBS) reinterpret_cast<Obs *>(buf.get())->corners = c.count;
    EXPECT_EQ(kv::DbSize(c.kind, buf.get()), c.size) << c.kind << "/" << c.count;
  }
  Note n{};
  std::strcpy(n.text, "Version 4");
  // A note is stored only as far as its text goes: nine characters and the closing zero make 10.
  EXPECT_EQ(kv::DbSize(KIND_NOTE, &n), 10);
  for (int16_t kind : {KIND_HEADER, KIND_NAME, KIND_EOF})
    EXPECT_EQ(fatalCode([&] { kv::DbSize(kind, &n); }), 21272);
}

// This test uses no fixture, as DbVersion works without a board.
TEST(DbVersionText, NamesTheProductAndGivesTheInterfaceVersion) {
  char buf[256];
  EXPECT_EQ(DbVersion(buf), 5004);
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // beginning of the text and leaves the platform named after it open.
  EXPECT_EQ(std::string(buf).rfind("Korvelon Version 7.00 on a ", 0), 0u);
}

} // namespace
