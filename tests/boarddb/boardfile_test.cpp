// Board files: a board laid down byte by byte loads and dumps to its golden
// text; save, load and save again give the same bytes; malformed files end
// in their codes; the mended faults of saving and loading.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "boarddb/core/check.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/dump.h"
#include "boarddb/files/recfile.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/repair/comp_repair.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/side_by_side.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "tests/boarddb/board_bytes.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using boardbytes::Options;
using filebytes::File;
using filebytes::Rec;

class BoardFile : public ::testing::Test {
protected:
  void SetUp() override {
    closeAllBoards();
    ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1);
  }
  void TearDown() override {
    if (kv::DbFileIsOpen('r')) DbCloseFile("r");
    kv::DbAbandonWrite();
    // A test that stopped early may leave the batches running in place.
    kv::SetSideBatchesInPlace(false);
    closeAllBoards();
  }
  std::string put(const std::string &bytes, const std::string &name = "in.vek") {
    testutil::writeFile(dir / name, bytes);
    return dir / name;
  }
  // Loads bytes as a board; the load's result.
  int16_t load(const std::string &bytes) { return DbLoad(put(bytes).c_str(), 1); }
  std::string dump() {
    std::string out;
    kv::DumpBoard(out);
    return out;
  }
  // Two saved files: the same bytes; when they differ, their raw dumps
  // show where.
  void expectSameFile(const std::string &a, const std::string &b) {
    std::string da, db;
    kv::DumpRawFile((dir / a).c_str(), da);
    kv::DumpRawFile((dir / b).c_str(), db);
    EXPECT_EQ(da, db);
    EXPECT_TRUE(testutil::readFile(dir / a) == testutil::readFile(dir / b)) << a << " and " << b;
  }
  std::string save(const std::string &name) {
    EXPECT_EQ(DbSave((dir / name).c_str(), 1), 1);
    return testutil::readFile(dir / name);
  }
  // Saves the current board, then twice loads what was saved last, checks
  // it and saves it again: the last two files must be the same bytes.
  void expectAtRestAfterLoads(const std::function<void()> &check) {
    const char *files[] = {"first.vek", "second.vek", "third.vek"};
    save(files[0]);
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(files[round]);
      closeAllBoards();
      ASSERT_EQ(DbLoad((dir / files[round - 1]).c_str(), 1), 1);
      check();
      save(files[round]);
    }
    expectSameFile("second.vek", "third.vek");
  }
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path}; // korvel.log lands in the test's folder
  testutil::SinkGuard sink;
};

TEST_F(BoardFile, AHandMadeBoardLoadsAndDumpsToItsGoldenText) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  golden::expectText(dump(), "dump/hand-board.txt");
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.initialised, 1);
  EXPECT_EQ(h.changed, 0) << "a board just loaded is unchanged";
  EXPECT_EQ(h.MajorRev, 7);
  EXPECT_STREQ(NameStr(h.drill[0].DrlNote), "D1");
  EXPECT_STREQ(NameStr(h.drill[0].DrlTol), "+/-2");
  // Each component uses a copy of its footprint, named after both.
  EXPECT_EQ(h.symCount, 3);
  Comp u2;
  CompGet(2, &u2);
  SymHeader copy;
  SymGetHeader(u2.footprint, &copy);
  EXPECT_STREQ(NameStr(copy.name), "DIP2_U2");
  EXPECT_EQ(copy.Derived, 1);
  EXPECT_STREQ(NameStr(u2.Value), "10k") << "the Named attribute counts in bulk loads only";
  EXPECT_NE(testutil::readFile(dir / "korvel.log").find("Board file loaded: " + (dir / "in.vek")),
            std::string::npos);
}

// Files of sub-version 48 kept component texts with the footprint only:
// each component gets its footprint's texts on top of the usual copies.
// Only the entries present travel, each after its component's pads: one
// component with entries, one whose only entry was cleared, one with none.
TEST_F(BoardFile, PinMapEntriesOfTheComponentsPadsTravel) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  Db h;
  DbGet(&h);
  ASSERT_GE(h.compCount, 2);
  Comp c1, c2;
  CompGet(1, &c1);
  CompGet(2, &c2);
  ASSERT_GE(SymPads(c1.footprint), 1);
  ASSERT_GE(SymPads(c2.footprint), 1);
  const uint32_t pad1 = kv::SymPadRef(c1.footprint, 1).name,
                 pad2 = kv::SymPadRef(c2.footprint, 1).name;
  auto put = [](int32_t uid, uint32_t pin, const char *origin) {
    PinMap p{};
    p.DbUID = uid;
    p.DbPin = pin;
    p.OriginUID = *origin ? NameCreate(origin) : 0;
    p.OriginPin = *origin ? NameCreate("7") : 0;
    PinMapPut(&p);
  };
  put(c1.id, pad1, "U17");
  put(c1.id, NameCreate("NOSUCHPAD"), "U18"); // no pad of its name: not written
  put(c2.id, pad2, "U19");
  put(c2.id, pad2, ""); // cleared
  save("pins.vek");
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "pins.vek").c_str(), 1), 1);
  PinMap out;
  CompGet(1, &c1);
  CompGet(2, &c2);
  ASSERT_EQ(PinMapGet(c1.id, NameCreate(NameStr(pad1)), &out), 1);
  EXPECT_STREQ(NameStr(out.OriginUID), "U17");
  EXPECT_EQ(PinMapGet(c1.id, NameCreate("NOSUCHPAD"), &out), 0);
  EXPECT_EQ(PinMapGet(c2.id, NameCreate(NameStr(pad2)), &out), 0);
  int entries = 0;
  kv::PinMapEach([&](const PinMap &) { ++entries; });
  EXPECT_EQ(entries, 1);
  // The hand board takes its Named values on this first load, so the
  // file saved after it is the one each later save must give again.
  save("pins-again.vek");
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "pins-again.vek").c_str(), 1), 1);
  save("pins-third.vek");
  expectSameFile("pins-again.vek", "pins-third.vek");
}

TEST_F(BoardFile, SubVersion48GivesComponentsTheirFootprintsTexts) {
  struct Case {
    uint16_t subVersion;
    int16_t texts;
  } cases[] = {{49, 3 + 2}, {48, 3 + 2 + 2 * 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subVersion);
    closeAllBoards();
    boardbytes::Options o;
    o.subVersion = c.subVersion;
    ASSERT_EQ(load(boardbytes::board(o)), 1);
    Db h;
    DbGet(&h);
    EXPECT_EQ(h.textCount, c.texts);
    int16_t own = 0;
    for (int16_t t = TextCompFirst(1); t != 0; t = TextNext(t))
      ++own;
    EXPECT_EQ(own, c.texts == 5 ? 1 : 3) << "component U1's own texts";
  }
}

// The footprint's detail texts stay with the footprint in the older
// sub-version's copy; the usual copy takes every text but the reference,
// footprint and package texts. Here the board text T1 becomes a detail
// text of footprint 1, first in its chain before V1 (component detail
// "&Value") and R1 (reference designator).
TEST_F(BoardFile, AnOlderFileKeepsTheFootprintsDetailTextsToTheFootprint) {
  auto detail = [](uint16_t kind, Rec &r) {
    if (kind == KIND_TEXT && r.b.substr(55, 5) == "Hello") r.i16(46, 1).u8(53, kv::TEXT_SYMDETAIL);
  };
  struct Case {
    uint16_t subVersion;
    std::multiset<int> types; // of each component's own texts
  } cases[] = {
      {49, {kv::TEXT_SYMDETAIL, kv::TEXT_COMPVALUE}},
      {48, {kv::TEXT_REFDES, kv::TEXT_COMPVALUE, kv::TEXT_SYMDETAIL, kv::TEXT_COMPVALUE}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subVersion);
    closeAllBoards();
    Options o = boardbytes::altered(detail);
    o.subVersion = c.subVersion;
    ASSERT_EQ(load(boardbytes::board(o)), 1);
    for (int16_t comp = 1; comp <= 2; ++comp) {
      SCOPED_TRACE(comp);
      std::multiset<int> types;
      for (int16_t t = TextCompFirst(comp); t != 0; t = TextNext(t)) {
        Text text;
        TextGet(t, &text);
        types.insert(text.type);
      }
      EXPECT_EQ(types, c.types);
    }
  }
}

// A component detail text shows the value when its text is Value or &Value
// in any case of its letters, and only then.
TEST_F(BoardFile, DetailTextsThatSayValueInAnyCaseBecomeValueTexts) {
  struct Case {
    const char *text;
    bool value;
  } cases[] = {
      {"&Value", true},  {"VALUE", true},     {"&vALUE", true},  {"value", true},
      {"Values", false}, {"&Valu", false},    {"Value ", false}, {"&&Value", false},
      {"V&alue", false}, {"VALU\xc9", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    closeAllBoards();
    auto spell = [&](uint16_t kind, Rec &r) {
      if (kind == KIND_TEXT && r.b.substr(55, 6) == "&Value")
        r.text(55, std::string(c.text) + std::string(8, '\0'));
    };
    ASSERT_EQ(load(boardbytes::board(boardbytes::altered(spell))), 1);
    for (int16_t comp = 1; comp <= 2; ++comp) {
      SCOPED_TRACE(comp);
      std::vector<int> types;
      for (int16_t t = TextCompFirst(comp); t != 0; t = TextNext(t))
        types.push_back(kv::TextRef(t)->type);
      EXPECT_EQ(types, std::vector<int>{c.value ? kv::TEXT_COMPVALUE : kv::TEXT_COMPDETAIL});
    }
  }
}

// The net-space rules of net GND come as attributes after its connection;
// the connection's rule flag follows what the net's flags end as, also for
// a connection that comes after them, and once the load is over a change
// of the net reaches its connections at once again.
TEST_F(BoardFile, AttributesOfANetAfterItsConnectionsReachTheConnections) {
  auto netSpace = [](int32_t value) {
    return File{}
        .name("")
        .frame(KIND_ATTR,
               Rec(20).u8(0, ATTR_NET_SPACE).u8(1, KIND_NET).i16(4, 1).i16(6, 1).i32(16, value).b)
        .b;
  };
  const std::string secondConn =
      File{}.frame(KIND_CONN, Rec(36).i16(20, 1).i16(22, 2).i16(24, 2).i16(26, 2).i16(28, 1).b).b;
  struct Case {
    const char *what;
    std::vector<std::string> records; // after the board's own, before its end
    bool rules;
  } cases[] = {
      {"no rule", {}, false},
      {"a rule", {netSpace(1)}, true},
      {"a rule cleared", {netSpace(1), netSpace(0)}, false},
      {"a rule cleared and set again", {netSpace(1), netSpace(0), netSpace(5)}, true},
      {"a rule, then a connection", {netSpace(1), secondConn}, true},
      {"a connection, then the rule cleared", {netSpace(1), secondConn, netSpace(0)}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    std::string bytes = boardbytes::board();
    std::string extra;
    for (const std::string &r : c.records)
      extra += r;
    bytes.insert(bytes.size() - 48, extra); // before the end record
    ASSERT_EQ(load(bytes), 1);
    Db h;
    DbGet(&h);
    for (int16_t i = 1; i <= h.connCount; ++i) {
      Conn conn;
      ConnGet(i, &conn);
      EXPECT_EQ((conn.flags & CONN_FLAG_NETRULES) != 0, c.rules) << "connection " << i;
    }
    Attr a;
    AttrGet(ATTR_NET_SPACE, KIND_NET, 1, 1, &a);
    a.value = c.rules ? 0 : 1;
    AttrPut(&a);
    Conn conn;
    ConnGet(1, &conn);
    EXPECT_EQ((conn.flags & CONN_FLAG_NETRULES) != 0, !c.rules) << "after the load";
  }
}

// A file's records, each with the name records in front of it.
struct RecordGroup {
  uint16_t kind = 0;
  std::string names, data; // framed, and the record's own bytes
};

std::vector<RecordGroup> recordGroups(const std::string &bytes) {
  std::vector<RecordGroup> groups(1);
  for (size_t at = 0; at + 4 <= bytes.size();) {
    const uint16_t kind = uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
    const size_t len = size_t(uint8_t(bytes[at + 2]) | uint8_t(bytes[at + 3]) << 8);
    if (kind == KIND_NAME) {
      groups.back().names += bytes.substr(at, 4 + len);
    } else {
      groups.back().kind = kind;
      groups.back().data = bytes.substr(at + 4, len);
      groups.emplace_back();
    }
    at += 4 + len;
  }
  groups.pop_back();
  return groups;
}

// The indexes of the kinds before the obstacles settle on threads while
// the obstacles and texts are read, and the obstacles' while the texts
// are: a board whose file brings many connections and obstacles, then a
// net, a component, a connection and an obstacle after its first text,
// loads as it does with every index settled at the end, with the same
// lookups and the same bytes saved; in bulk or not.
TEST_F(BoardFile, IndexesSettledWhileTheReadingGoesOnAnswerAsAtTheEnd) {
  for (const bool bulk : {true, false}) {
    SCOPED_TRACE(bulk ? "a saved file" : "a hand-made file");
    const std::string board = boardbytes::board(bulk ? boardbytes::marked() : Options{});
    std::string bytes, conn, net, comp, obs;
    for (const RecordGroup &g : recordGroups(board)) {
      if (g.kind == KIND_CONN) conn = g.data;
      if (g.kind == KIND_NET) net = g.data;
      if (g.kind == KIND_COMP) comp = g.data;
      if (g.kind == KIND_OBS && obs.empty()) obs = g.names + File{}.frame(g.kind, g.data).b;
    }
    bool late = false, obstacles = false;
    for (const RecordGroup &g : recordGroups(board)) {
      if (g.kind == KIND_TEXT && !late) {
        late = true;
        bytes += File{}.name("LATE").frame(KIND_NET, net).b;
        bytes += File{}.name("U9").name("7400").name("").frame(KIND_COMP, comp).b;
        bytes += File{}.frame(KIND_CONN, conn).b + obs;
      }
      bytes += g.names + File{}.frame(g.kind, g.data).b;
      // Enough connections and obstacles for their indexes to settle on
      // threads.
      if (g.kind == KIND_CONN)
        for (int i = 0; i < 1200; ++i)
          bytes += File{}.frame(KIND_CONN, conn).b;
      if (g.kind == KIND_OBS && !obstacles) {
        obstacles = true;
        for (int i = 0; i < 2100; ++i)
          bytes += obs;
      }
    }
    ASSERT_TRUE(late && obstacles);
    std::string dumps[2], saved[2], lookups[2];
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(inPlace ? "settled at the end" : "settled while read");
      kv::SetSideBatchesInPlace(inPlace);
      closeAllBoards();
      ASSERT_EQ(load(bytes), 1);
      dumps[inPlace] = dump();
      EXPECT_EQ(NetFind("LATE"), 3);
      EXPECT_EQ(CompFind("U9"), 3);
      EXPECT_EQ(kv::ConnCompLast(1), 1202);
      std::string &l = lookups[inPlace];
      for (int16_t c = 1; c <= 3; ++c)
        for (int16_t pin = 1; pin <= 2; ++pin)
          l += std::to_string(ConnFind(c, pin, 0)) + " " + std::to_string(ConnFind(c, pin, 600)) +
               " " + std::to_string(kv::CompSymNext(0, 1)) + "\n";
      Db h;
      DbGet(&h);
      EXPECT_GT(h.obsCount, 2100);
      auto o = std::make_unique<Obs>();
      for (int16_t i = 1; i <= h.obsCount; i = int16_t(i + 97)) {
        ObsGet(i, o.get());
        l += std::to_string(kv::ObsFind(NameStr(o->name))) + " " +
             std::to_string(kv::ObsFindId(o->id)) + "\n";
      }
      saved[inPlace] = save(inPlace ? "end.vek" : "while.vek");
    }
    kv::SetSideBatchesInPlace(false);
    EXPECT_EQ(lookups[0], lookups[1]);
    EXPECT_TRUE(dumps[0] == dumps[1]);
    EXPECT_TRUE(saved[0] == saved[1]);
  }
}

TEST_F(BoardFile, ABoardSavedWholeLoadsInBulkAndTakesNamedValues) {
  ASSERT_EQ(load(boardbytes::board(boardbytes::marked())), 1);
  Comp u2;
  CompGet(2, &u2);
  EXPECT_STREQ(NameStr(u2.Value), "22k");
  EXPECT_FALSE(kv::DbBulk()) << "bulk mode ends with the load";
}

// Save, load, save: the two files are the same bytes, and the second load
// adds nothing (no further footprint copies).
TEST_F(BoardFile, SaveLoadSaveGivesTheSameBytes) {
  for (bool marker : {false, true}) {
    SCOPED_TRACE(marker ? "from a saved file" : "from a hand-made file");
    // The Named attribute gives a component its value in bulk loads only;
    // here it agrees with the value, as it does in files this library wrote.
    Options o;
    o.saveMarker = marker;
    o.namedValue = "10k";
    ASSERT_EQ(load(boardbytes::board(o)), 1);
    const std::string first = save("first.vek");
    const std::string dumpFirst = dump();
    closeAllBoards();
    ASSERT_EQ(DbLoad((dir / "first.vek").c_str(), 1), 1);
    EXPECT_TRUE(dump() == dumpFirst) << "the board loaded again dumps as it did";
    save("second.vek");
    expectSameFile("first.vek", "second.vek");
    closeAllBoards();
  }
}

// What a footprint copy owns (the outline the component repair gives a
// component's own copy, a detail text drawn on it) stays with the copy:
// no load copies it to the component again, so the board is at rest after
// its first save.
TEST_F(BoardFile, WhatAFootprintCopyOwnsIsNeverCopiedAgain) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  kv::CompCreateOutlines();
  Comp u1;
  CompGet(1, &u1);
  Text t;
  DbDefault(KIND_TEXT, &t, 1);
  t.name = 0;
  std::snprintf(t.string, sizeof t.string, "%s", "Detail");
  t.owner = u1.footprint;
  t.type = kv::TEXT_COMPDETAIL;
  t.layer = 1;
  TextPut(TextCreate(), &t);
  Db made;
  DbGet(&made);
  ASSERT_GT(made.obsCount, 0) << "the repair gave the copies outlines";
  auto ownedByU1 = [] {
    int n = 0;
    for (int16_t o = ObsCompFirst(1); o != 0; o = ObsNext(o))
      ++n;
    for (int16_t t = TextCompFirst(1); t != 0; t = TextNext(t))
      ++n;
    return n;
  };
  const int seen = ownedByU1();
  expectAtRestAfterLoads([&] {
    Db h;
    DbGet(&h);
    EXPECT_EQ(h.obsCount, made.obsCount);
    EXPECT_EQ(h.textCount, made.textCount);
    EXPECT_EQ(ownedByU1(), seen) << "U1 sees what it saw before the save";
  });
}

// A route that reaches beyond every other object widens the board's
// extent whether the board was built here or loaded from a saved file (a
// saved file is read without recomputing the boxes): otherwise the next
// load finds another extent, normalises the board again, and it never
// comes to rest.
TEST_F(BoardFile, ARouteWidensTheExtentOfALoadedBoard) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  Db before;
  DbGet(&before);
  const int32_t farX = before.extent[2] + 500000, farY = before.extent[3] + 300000;
  auto c = std::make_unique<Conn>();
  ConnGet(1, c.get());
  ASSERT_EQ(c->corners, 2);
  c->corner[2] = c->corner[1];
  c->corner[1] = c->corner[0];
  c->corner[1].x = farX;
  c->corner[1].y = farY;
  c->corners = 3;
  ConnPut(1, c.get());
  Db built;
  DbGet(&built);
  ASSERT_GE(built.extent[2], farX);
  expectAtRestAfterLoads([&] {
    Db h;
    DbGet(&h);
    ASSERT_EQ(h.Origin[0], built.Origin[0]) << "not moved";
    EXPECT_EQ(h.UserDiv, built.UserDiv) << "not rescaled";
    EXPECT_GE(h.extent[2], farX);
    EXPECT_GE(h.extent[3], farY);
  });
}

// A component without a footprint has no box of its own: whatever its
// record holds there widens no board, built or loaded.
TEST_F(BoardFile, AComponentWithoutFootprintWidensNoLoadedBoard) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  Comp c;
  CompGet(1, &c);
  c.name = 0;
  c.id = 0;
  c.footprint = 0;
  c.xmin = 1245184, c.ymin = 786432040, c.xmax = 393216000, c.ymax = -589824;
  CompPut(CompCreate(), &c);
  Db built;
  DbGet(&built);
  expectAtRestAfterLoads([&] {
    Db h;
    DbGet(&h);
    EXPECT_EQ(h.UserDiv, built.UserDiv) << "not rescaled";
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(h.extent[i], built.extent[i]) << i;
  });
}

// Boards the loader's fuzzer found unsettled: each loads, and after a save
// and two loads it saves the same bytes.
TEST_F(BoardFile, FoundBoardsComeToRest) {
  for (const char *name : {"stray-comp-box.vek", "unplaced-comp.vek"}) {
    SCOPED_TRACE(name);
    closeAllBoards();
    const std::string path = std::string(KORVEL_TEST_DATA) + "/boardfile/" + name;
    ASSERT_EQ(DbLoad(path.c_str(), 1), 1);
    expectAtRestAfterLoads([] {});
  }
}

// A kind whose count reaches the last 16-bit index still saves, loads and
// saves again: no walk over a kind wraps its index.
TEST_F(BoardFile, AKindFilledToItsLastIndexSavesAndLoads) {
  ASSERT_EQ(load(boardbytes::board(Options{})), 1);
  auto o = std::make_unique<Obs>();
  DbDefault(KIND_OBS, o.get(), 1);
  o->name = 0;
  o->type = 0;
  o->layer = 1;
  o->corners = 2;
  o->corner[1].x = 100;
  Db h;
  DbGet(&h);
  while (h.obsCount < 32767) {
    o->id = 0;
    ObsPut(ObsCreate(), o.get());
    DbGet(&h);
  }
  save("full.vek");
  // The first load settles what a board built in memory lacks; from then on
  // load and save give the same bytes.
  std::string bytes[2];
  for (int round = 0; round < 2; ++round) {
    closeAllBoards();
    ASSERT_EQ(DbLoad((dir / (round ? "again.vek" : "full.vek")).c_str(), 1), 1) << round;
    DbGet(&h);
    EXPECT_EQ(h.obsCount, 32767) << round;
    bytes[round] = save(round ? "third.vek" : "again.vek");
  }
  EXPECT_TRUE(bytes[0] == bytes[1]) << "a full kind saves the same bytes each time";
}

// A dump handed to a stream as it grows is the dump made whole in memory.
TEST_F(BoardFile, ADumpWrittenAsItGrowsIsTheWholeDump) {
  ASSERT_EQ(load(boardbytes::board(Options{})), 1);
  auto o = std::make_unique<Obs>();
  DbDefault(KIND_OBS, o.get(), 1);
  o->layer = 1;
  o->corners = 2;
  for (int i = 0; i < 16000; ++i) {
    o->id = 0;
    o->name = 0xFFFFFFFFu;
    o->corner[1].x = i;
    ObsPut(ObsCreate(), o.get());
  }
  const std::string whole = dump();
  ASSERT_GT(whole.size(), 3u << 20) << "several times what is held back";
  FILE *f = std::tmpfile();
  ASSERT_TRUE(f);
  // What out held before goes first, then the pieces in their order.
  std::string rest = "held before\n";
  kv::DumpBoard(rest, f);
  EXPECT_LT(rest.size(), 2u << 20) << "the text went out as it grew";
  std::string written(size_t(std::ftell(f)), '\0');
  std::rewind(f);
  ASSERT_EQ(std::fread(written.data(), 1, written.size(), f), written.size());
  std::fclose(f);
  EXPECT_TRUE(written + rest == "held before\n" + whole);
}

// The reader takes every record the writer writes: the largest footprint,
// a 255-character name, and many attributes in their order.
TEST_F(BoardFile, TheLargestRecordsSurviveSaveAndLoad) {
  CreateDatabase("big.vek");
  DbInit();
  std::unique_ptr<Sym> s(new Sym);
  DbDefault(KIND_SYM, s.get(), 1);
  s->hdr.pads = SYM_MAX_PADS;
  for (int i = 1; i <= SYM_MAX_PADS; ++i)
    s->pad[i].thru = 1, s->pad[i].x = 100 * i;
  s->hdr.name = NameCreate(std::string(255, 'F').c_str());
  SymPut(SymCreate(), s.get());
  for (int i = 1; i <= 300; ++i) {
    Attr a;
    AttrGet(ATTR_USER, KIND_SYM, 1, int16_t(i), &a);
    a.value = i * 7;
    AttrPut(&a);
  }
  // A board made in memory gains its derived header fields on its first
  // load; from then on save and load change nothing.
  save("made.vek");
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "made.vek").c_str(), 1), 1);
  save("big.vek");
  std::string before = dump();
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "big.vek").c_str(), 1), 1);
  EXPECT_TRUE(dump() == before) << "the board loaded again dumps as it did";
  SymGet(1, s.get());
  EXPECT_EQ(s->hdr.pads, SYM_MAX_PADS);
  EXPECT_EQ(s->pad[2000].x, 200000);
  EXPECT_EQ(std::string(NameStr(s->hdr.name)), std::string(255, 'F'));
  AttrSearch(0, 0, 0, 0);
  Attr a;
  std::vector<int> order;
  while (AttrNext(&a))
    order.push_back(a.sub);
  ASSERT_EQ(order.size(), 300u);
  EXPECT_EQ(order.front(), 300) << "the newest first, as before the save";
  EXPECT_EQ(order.back(), 1);
  save("again.vek");
  expectSameFile("big.vek", "again.vek");
}

TEST_F(BoardFile, AnOlderHeaderWithTheRescaleMarkLoadsItsClearancesOnePlaceLater) {
  ASSERT_EQ(load(boardbytes::board(boardbytes::rescaled(2))), 1);
  Db h;
  DbGet(&h);
  const int32_t want[6] = {720, 600, 3000, 900, 1200, 2};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(h.clearance[i], want[i]) << i;
  EXPECT_EQ(h.rescaleMark, 0);
}

// What a loaded header keeps of the file and what the load settles: the
// current strategy, the rescaling state bits, the revision and the changed
// flag are the load's; the extent is worked out again from the board's
// contents; the Was flag is the file's, whatever the attributes stored.
TEST_F(BoardFile, TheLoadedHeaderIsSettled) {
  const std::string wasAttr =
      File{}.name("R7").frame(KIND_ATTR, Rec(20).u8(0, ATTR_WAS).u8(1, KIND_COMP).i16(4, 1).b).b;
  struct Case {
    const char *what;
    uint16_t flags;     // of the file's header
    bool withWasAttr;   // a Was attribute before the end record
    uint16_t wantFlags; // the Was flag after the load
  } cases[] = {
      {"no Was flag, a Was attribute", 0x0001, true, 0},
      {"the Was flag, no Was attribute", 0x0001 | DB_FLAG_WAS, false, DB_FLAG_WAS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    auto settled = [&c](uint16_t kind, Rec &r) {
      if (kind != KIND_DB) return;
      r.u16(120, c.flags).i32(156, 5).i32(160, 5).i32(164, 6).i32(168, 6); // a stale extent
      r.u8(232, 5).u16(236, 1).u16(238, 1).u32(960, 0x4 | 0x8).i16(992, 3).i16(994, 9);
    };
    std::string bytes = boardbytes::board(boardbytes::altered(settled));
    if (c.withWasAttr) bytes.insert(bytes.size() - 48, wasAttr); // before the end record
    ASSERT_EQ(load(bytes), 1);
    Db h;
    DbGet(&h);
    EXPECT_EQ(h.flags & DB_FLAG_WAS, c.wantFlags);
    EXPECT_EQ(h.curSf, 0);
    EXPECT_EQ(h.initialised, 1);
    EXPECT_EQ(h.changed, 0);
    EXPECT_EQ(h.state & 0xC, 0u);
    EXPECT_EQ(h.MajorRev, 7);
    EXPECT_EQ(h.MinorRev, 0);
    // The board outline and its width, moved by the load's normalisation
    // into the positive range: 2622000 puts the origin on the 6000 grid.
    const int32_t extent[4] = {2621970, 2621970, 2682030, 2652030};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(h.extent[i], extent[i]) << i;
  }
}

// An inch factor so small that an inch passes the 32-bit range: the
// repair's inch values stop at the end of the range.
TEST_F(BoardFile, AHeaderOfATinyInchFactorLoads) {
  auto tiny = [](uint16_t kind, Rec &r) {
    if (kind == KIND_DB) r.f64(64, 1e-30).i32(964, 0);
  };
  ASSERT_EQ(load(boardbytes::board(boardbytes::altered(tiny))), 1);
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.clearance[0], 2147483647) << "0.02 inch";
  EXPECT_EQ(h.clearance[1], 720);
  EXPECT_EQ(h.DrlChartTextHeight, 6000);
  EXPECT_EQ(h.DrlChartLineWidth, 480);
}

// A user divisor so large that a text's default height, 1000 user units,
// passes the 32-bit range: the height stops just below the unset value, and
// the board, then wider than its range, is shrunk by tenths until it fits,
// the height with it, and doubled for its odd divisor. Saved and loaded, it
// stays as it is.
TEST_F(BoardFile, ATextWithoutHeightOnAHugeUserUnitLoads) {
  auto huge = [](uint16_t kind, Rec &r) {
    if (kind == KIND_DB) r.i32(72, 780903144);
    if (kind == KIND_TEXT && r.b.substr(55, 5) == "Hello") r.i32(28, 0);
  };
  ASSERT_EQ(load(boardbytes::board(boardbytes::altered(huge))), 1);
  Text t;
  TextGet(1, &t);
  EXPECT_EQ(t.H, 2 * ((2147483646 / 10) / 10));
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.UserDiv, 2 * (780903144 / 100));
  EXPECT_LE(int64_t(h.extent[2]) - h.extent[0], 536870911);
  save("huge.vek");
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "huge.vek").c_str(), 1), 1);
  Db again;
  DbGet(&again);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(again.extent[i], h.extent[i]) << i;
  EXPECT_EQ(again.Origin[0], h.Origin[0]);
  EXPECT_EQ(again.UserDiv, h.UserDiv);
  Text reloaded;
  TextGet(1, &reloaded);
  EXPECT_EQ(reloaded.x, t.x);
  EXPECT_EQ(reloaded.H, t.H);
}

// A board that carries the rescale mark in memory is saved without it, so
// its next load keeps the clearances where they are.
TEST_F(BoardFile, ASavedHeaderNeverCarriesTheRescaleMark) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  kv::CurrentDb()->hdr.rescaleMark = 2;
  save("marked.vek");
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "marked.vek").c_str(), 1), 1);
  Db h;
  DbGet(&h);
  const int32_t want[6] = {1500, 720, 600, 3000, 900, 1200};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(h.clearance[i], want[i]) << i;
}

TEST_F(BoardFile, AFailedSaveLeavesThePreviousFileUntouched) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  const std::string before = save("board.vek");
  std::unique_ptr<Sym> s(new Sym);
  DbDefault(KIND_SYM, s.get(), 1);
  s->hdr.pads = SYM_MAX_PADS;
  for (int i = 1; i <= SYM_MAX_PADS; ++i)
    s->pad[i].thru = 1;
  for (int i = 0; i < 4; ++i)
    SymPut(SymCreate(), s.get());
  std::optional<filebytes::FileSizeLimit> limit(std::in_place, 50000);
  const int16_t result = DbSave((dir / "board.vek").c_str(), 1);
  limit.reset();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(testutil::readFile(dir / "board.vek"), before);
  EXPECT_NE(testutil::readFile(dir / "korvel.log").find("Error writing to file:"),
            std::string::npos);
  EXPECT_EQ(DbSave((dir / "no/such/folder/board.vek").c_str(), 1), 0);
  EXPECT_NE(testutil::readFile(dir / "korvel.log").find("Error opening file:"), std::string::npos);
}

// A save's result and its log line: a full save logs the file it wrote, a
// partial one nothing; a file that cannot be made or written is named in
// the log; a header that asks for it ends the program after the save.
TEST_F(BoardFile, ASaveReportsItsResultInTheLog) {
  struct Case {
    const char *what;
    const char *file;
    int16_t full;
    uint16_t flags;     // set in the header before the save
    int16_t result;     // 0 or 1; -1 for a fatal end
    const char *logged; // the log's last text, with the file's path after it; null: none
  } cases[] = {
      {.what = "a full save",
       .file = "full.vek",
       .full = 1,
       .flags = 0,
       .result = 1,
       .logged = "Board file saved: "},
      {.what = "a partial save",
       .file = "part.sf",
       .full = 0,
       .flags = 0,
       .result = 1,
       .logged = nullptr},
      {.what = "a folder that does not exist",
       .file = "no/such/folder/x.vek",
       .full = 1,
       .flags = 0,
       .result = 0,
       .logged = "Error opening file:"},
      {.what = "a header asking for the end",
       .file = "end.vek",
       .full = 1,
       .flags = DB_FLAG_FATAL_SAVE,
       .result = -1,
       .logged = nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    ASSERT_EQ(load(boardbytes::board()), 1);
    kv::CurrentDb()->hdr.flags |= c.flags;
    kv::LogFlush(); // the load's lines go with the log removed
    std::filesystem::remove(dir / "korvel.log");
    const std::string path = dir / c.file;
    int16_t result = -1;
    const int32_t fatal = fatalCode([&] { result = DbSave(path.c_str(), c.full); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fatal, c.result < 0 ? 21999 : 0);
    kv::LogFlush();
    const std::string log =
        std::filesystem::exists(dir / "korvel.log") ? testutil::readFile(dir / "korvel.log") : "";
    if (c.logged) {
      const std::string line = std::string(c.logged) + path + "\r\n"; // a text file
      ASSERT_GE(log.size(), line.size());
      EXPECT_EQ(log.substr(log.size() - line.size()), line);
    } else {
      EXPECT_EQ(log.find("Board file saved"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::exists(path), c.result != 0)
        << "the file is written whole or not at all";
  }
}

// In bulk mode the stores take records without their checks and derived
// values, but never an index that points outside its table.
TEST_F(BoardFile, BulkModeKeepsEveryIndexCheck) {
  auto padstack99 = [](uint16_t kind, Rec &r) {
    if (kind == KIND_SYM) r.i16(48 + 12, 99);
  };
  EXPECT_EQ(fatalCode([&] { load(boardbytes::board(boardbytes::altered(padstack99, true))); }),
            5226053);
  closeAllBoards();
  auto footprint9 = [](uint16_t kind, Rec &r) {
    if (kind == KIND_COMP) r.i16(38, 9);
  };
  EXPECT_EQ(fatalCode([&] { load(boardbytes::board(boardbytes::altered(footprint9, true))); }),
            21434);
  struct Case {
    const char *what;
    uint16_t kind;
    std::function<void(Rec &)> change;
    int32_t code;
  } cases[] = {
      {"a connection end on component 9", KIND_CONN, [](Rec &r) { r.i16(22, 9); }, 5239057},
      {"a connection corner on layer 5", KIND_CONN, [](Rec &r) { r.u32(44, 600u | (5u << 27)); },
       5239023},
      {"a connection via of padstack 7", KIND_CONN,
       [](Rec &r) { r.u32(44, 600u | (1u << 27) | (7u << 16)); }, 5239025},
      {"a connection of net 3", KIND_CONN, [](Rec &r) { r.i16(28, 3); }, 5239051},
      {"a text on layer 9", KIND_TEXT, [](Rec &r) { r.u8(52, 9); }, 21656},
      {"a text of component 5", KIND_TEXT, [](Rec &r) { r.i16(46, -5); }, 21675},
      {"an obstacle on layer 9", KIND_OBS, [](Rec &r) { r.u8(32, 9); }, 5245064},
      {"an obstacle of net 3", KIND_OBS, [](Rec &r) { r.i16(38, 3); }, 5245066},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    bool first = true; // only the first record of the kind is changed
    auto change = [&](uint16_t kind, Rec &r) {
      if (kind == c.kind && first) c.change(r), first = false;
    };
    EXPECT_EQ(fatalCode([&] { load(boardbytes::board(boardbytes::altered(change, true))); }),
              c.code);
  }
}

// Malformed files: read errors make the load fail with the reader's code;
// contents that break the format are fatal with the loader's codes.
TEST_F(BoardFile, MalformedFilesEndInTheirCodes) {
  const std::string good = boardbytes::board();
  auto alter = [](uint16_t which, std::function<void(Rec &)> f) {
    return [which, f](uint16_t kind, Rec &r) {
      if (kind == which) f(r);
    };
  };
  struct Case {
    const char *what;
    std::string bytes;
    int32_t failCode; // DbLoad gives 0 with this DbLoadError
    int32_t fatal;    // or the load is fatal with this code
  } cases[] = {
      {"cut in the middle of a record", good.substr(0, good.size() - 100), kv::ERR_READ_NO_DATA, 0},
      {"cut between two records", good.substr(0, good.size() - 48), kv::ERR_READ_NO_FRAME, 0},
      {"cut inside a frame", good.substr(0, good.size() - 46), kv::ERR_READ_NO_FRAME, 0},
      {"empty", "", kv::ERR_READ_NO_FRAME, 0},
      {"a bad length", File{}.header().rawFrame(KIND_NET, 0, "").eof().b, kv::ERR_READ_BAD_FRAME, 0},
      {"a bad kind", File{}.header().frame(22, Rec(20).b).eof().b, kv::ERR_READ_KIND, 0},
      {"a footprint whose count does not fit", File{}.header().frame(KIND_SYM, Rec(64).i16(8, 2).b).eof().b, kv::ERR_READ_SYM, 0},
      {"a connection whose count does not fit", File{}.header().frame(KIND_CONN, Rec(40).i16(34, 1).b).eof().b, kv::ERR_READ_CONN, 0},
      {"version 500", File{}.header(1, 500).eof().b, kv::ERR_READ_VERSION, 0},
      {"an end record of version 502", File{}.header().header(20, 502).b, kv::ERR_READ_VERSION, 0},
      {"no file header first", File{}.frame(KIND_DB, boardbytes::header({}).b).eof().b, kv::LOAD_NO_FILE_HEADER, 0},
      {"a board header of 30 layers too many",
       boardbytes::board(boardbytes::altered(alter(KIND_DB, [](Rec &r) { r.i16(128, 31); }))), kv::LOAD_BAD_HEADER, 0},
      {"a board header of no layers",
       boardbytes::board(boardbytes::altered(alter(KIND_DB, [](Rec &r) { r.i16(128, 0); }))), kv::LOAD_BAD_HEADER, 0},
      {"a second board header", File{}.header().frame(KIND_DB, boardbytes::header({}).b).frame(KIND_DB, boardbytes::header({}).b).eof().b, 0, 21814},
      {"a file header inside the file", File{}.header().header().eof().b, 0, 21898},
      {"a negative display grid", boardbytes::board(boardbytes::altered(alter(KIND_DB, [](Rec &r) { r.i32(76, -1); }))), 0, 21864},
      {"a negative grid", boardbytes::board(boardbytes::altered(alter(KIND_DB, [](Rec &r) { r.i32(80, -1); }))), 0, 21865},
      {"a negative via grid", boardbytes::board(boardbytes::altered(alter(KIND_DB, [](Rec &r) { r.i32(84, -1); }))), 0, 21866},
      {"a via count of 0", boardbytes::board(boardbytes::altered(alter(KIND_DB, [](Rec &r) { r.i16(130, 0); }))), 0, 5225012},
      {"a footprint of 3 pads after 3 names", File{}.header().name("F").name("1").name("2").frame(KIND_SYM, Rec(96).i16(8, 3).b).eof().b, 0, 21851},
      {"a package of 1 pin after 2 names", File{}.header().name("P").name("A").frame(KIND_PACK, Rec(48).i16(8, 1).b).eof().b, 0, 21855},
      {"a component without names", File{}.header().frame(KIND_COMP, Rec(60).b).eof().b, 0, 21839},
      {"a component of 4 names", File{}.header().name("a").name("b").name("c").name("d").frame(KIND_COMP, Rec(60).b).eof().b, 0, 21839},
      {"a layer without names", File{}.header().frame(KIND_LEV, Rec(52).b).eof().b, 0, 21853},
      {"a layer of 40 bytes", File{}.header().name("L").frame(KIND_LEV, Rec(40).b).eof().b, 0, 21854},
      {"a padstack of 700 bytes", File{}.header().name("P").frame(KIND_THRU, Rec(700).b).eof().b, 0, 21856},
      {"a name of 300 bytes", File{}.header().name(std::string(299, 'n')).eof().b, 0, 21838},
      {"6001 pending names", [] {
         File f;
         f.header();
         for (int i = 0; i < 6001; ++i)
           f.name("n");
         return f.eof().b;
       }(), 0, 21837},
      // The names of a board whose tables exist are read in runs.
      {"a name of 300 bytes after the board header",
       File{}.header().frame(KIND_DB, boardbytes::header({}).b).name("A").name(std::string(299, 'n')).eof().b, 0, 21838},
      {"6001 pending names after the board header", [] {
         File f;
         f.header().frame(KIND_DB, boardbytes::header({}).b);
         for (int i = 0; i < 6001; ++i)
           f.name("n" + std::to_string(i));
         return f.eof().b;
       }(), 0, 21837},
      {"a report definition without names", File{}.header().frame(KIND_RPT, Rec(848).b).eof().b, 0, 21887},
      {"a report definition of 5 names", File{}.header().name("a").name("b").name("c").name("d").name("e").frame(KIND_RPT, Rec(848).b).eof().b, 0, 21887},
      {"a note of 300 bytes", File{}.header().frame(KIND_NOTE, std::string(299, 'x') + '\0').eof().b, 0, 21811},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    int16_t result = -1;
    int32_t fatal = fatalCode([&] { result = load(c.bytes); });
    EXPECT_EQ(fatal, c.fatal);
    if (c.fatal == 0) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(kv::DbLoadError(), c.failCode);
    }
    EXPECT_FALSE(kv::DbFileIsOpen('r')) << "the file is closed on every way out";
  }
}

// Name counts that the loader only expects: with VEKDEBUG they end the
// program with their codes; without it the record is stored as it came.
TEST_F(BoardFile, UnexpectedNameCountsStopOnlyInDebugMode) {
  struct Case {
    const char *what;
    std::string records; // after a board header
    int32_t code;
  } cases[] = {
      {"a padstack of two names", File{}.name("A").name("B").frame(KIND_THRU, Rec(756).b).b, 21857},
      {"a net without a name", File{}.frame(KIND_NET, Rec(44).b).b, 21830},
      {"an obstacle without a name",
       File{}.frame(KIND_OBS, Rec(60).u8(32, 1).i16(38, -32767).i16(46, 1).b).b, 21858},
      {"a text of two names",
       File{}.name("A").name("B").frame(KIND_TEXT, Rec(156).i32(28, 4500).i16(48, 100).b).b, 21861},
      {"an attribute without a string",
       File{}.frame(KIND_ATTR, Rec(20).u8(0, ATTR_USER).u8(1, KIND_DB).i32(16, 1).b).b, 21846},
      {"an aperture after a name",
       File{}.name("A").frame(KIND_APP, Rec(16).u32(0, 0x0102000A).i32(4, 600).i32(8, 600).b).b,
       21889},
      {"a pin map entry of two names",
       File{}.name("1").name("X").frame(KIND_PINMAP, Rec(16).i32(0, -9).b).b, 21894},
  };
  const uint8_t debug = DebugEnabled;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes =
        File{}.header().frame(KIND_DB, boardbytes::header({}).u8(281, 0).b).b + c.records +
        File{}.eof().b;
    for (uint8_t on : {1, 0}) {
      closeAllBoards();
      DebugEnabled = on;
      int16_t result = -1;
      const int32_t fatal = fatalCode([&] { result = load(bytes); });
      DebugEnabled = debug;
      EXPECT_EQ(fatal, on ? c.code : 0) << "debug " << int(on);
      if (!on) {
        EXPECT_EQ(result, 1);
      }
    }
  }
}

// The names before a record reach its name fields in order; a field
// without a name of its own is empty, and names past the fields are
// dropped (a load outside debug mode takes such a record as it came).
TEST_F(BoardFile, NamesReachTheFieldsOfTheirRecordInOrder) {
  struct Case {
    const char *what;
    std::vector<std::string> names;
    std::string record;            // its frame
    std::vector<std::string> want; // the texts of its name fields, in order
  } cases[] = {
      {"a component of one name", {"U1"}, File{}.frame(KIND_COMP, Rec(60).b).b, {"U1", "", ""}},
      {"a component of two names",
       {"U2", "PART_NUMBER_LONGER_THAN_EIGHT"},
       File{}.frame(KIND_COMP, Rec(60).b).b,
       {"U2", "PART_NUMBER_LONGER_THAN_EIGHT", ""}},
      {"a component of three names",
       {"U3", "PART", "10k"},
       File{}.frame(KIND_COMP, Rec(60).b).b,
       {"U3", "PART", "10k"}},
      {"a net", {"CLOCK_DIVIDED"}, File{}.frame(KIND_NET, Rec(44).b).b, {"CLOCK_DIVIDED"}},
      {"a text of two names",
       {"LABEL_ONE", "B"},
       File{}.frame(KIND_TEXT, Rec(156).i32(28, 4500).i16(48, 100).b).b,
       {"LABEL_ONE"}},
  };
  const uint8_t debug = DebugEnabled;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    File records;
    for (const std::string &n : c.names)
      records.name(n);
    const std::string bytes =
        File{}.header().frame(KIND_DB, boardbytes::header({}).u8(281, 0).b).b + records.b +
        c.record + File{}.eof().b;
    closeAllBoards();
    DebugEnabled = 0;
    const int16_t result = load(bytes);
    DebugEnabled = debug;
    ASSERT_EQ(result, 1);
    std::vector<std::string> got;
    Db h;
    DbGet(&h);
    if (h.compCount > 0) {
      Comp comp;
      CompGet(1, &comp);
      for (uint32_t h : {comp.name, comp.partName, comp.Value})
        got.push_back(NameStr(h));
    } else if (h.textCount > 0) {
      Text t;
      TextGet(1, &t);
      got.push_back(NameStr(t.name));
    } else {
      Net n;
      NetGet(1, &n);
      got.push_back(NameStr(n.name));
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(BoardFile, AFailedLoadGivesTheEarlierBoardBack) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  const int16_t first = kv::DbCurrent();
  EXPECT_EQ(DbLoad((dir / "missing.vek").c_str(), 1), 0);
  EXPECT_EQ(kv::DbLoadError(), kv::LOAD_NOT_OPENED);
  EXPECT_EQ(kv::DbCurrent(), first);
  EXPECT_EQ(load(File{}.header(1, 500).eof().b), 0);
  EXPECT_EQ(kv::DbCurrent(), first);
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.initialised, 1);
}

// With no board before it, a failed load leaves its own context current,
// uninitialised and out of bulk mode, whether it failed before or after
// its header.
TEST_F(BoardFile, WithoutAnEarlierBoardAFailedLoadKeepsItsOwnContext) {
  const std::string marked = boardbytes::board(boardbytes::marked());
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"a file of version 500", File{}.header(1, 500).eof().b},
      {"a board cut after its header",
       marked.substr(0, marked.find(std::string("\x05\x00\x07\x00GLOBAL", 10)))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    closeAllBoards();
    EXPECT_EQ(load(c.bytes), 0);
    ASSERT_NE(kv::CurrentDb(), nullptr);
    EXPECT_EQ(kv::CurrentDb()->hdr.initialised, 0);
    EXPECT_FALSE(kv::DbBulk());
  }
}

TEST_F(BoardFile, AFileOfOnlyItsHeaderAndEndRecordIsTheDefaultBoard) {
  ASSERT_EQ(load(File{}.header().eof().b), 1);
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.initialised, 1);
  EXPECT_EQ(h.layerCount, 26);
  EXPECT_EQ(h.thruCount, 1);
}

TEST_F(BoardFile, ALibraryLoadsItsPadstacksFootprintsAndComponentsOnly) {
  std::string bytes = boardbytes::board();
  // A net record ends a library's reading as a success: nothing after it.
  const std::string net = File{}.name("N1").frame(KIND_NET, Rec(44).b).name("U9").b;
  bytes.insert(bytes.find(std::string("\x05\x00\x0b\x00height 3mm", 14)), net);
  const std::string path = put(bytes, "lib.llb");
  ASSERT_EQ(kv::DbLoadLib(path.c_str()), 1);
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.thruCount, 2);
  EXPECT_EQ(h.symCount, 1) << "no footprint copies in a library";
  EXPECT_EQ(h.compCount, 2);
  EXPECT_EQ(h.packCount, 0);
  Lev top;
  LevGet(1, &top);
  EXPECT_STRNE(NameStr(top.libName), "OUTER") << "layers are not read";
}

// Tags of a raw dump's lines: "header", "name", "sf", ...
std::vector<std::string> tagsOf(const std::string &raw) {
  std::vector<std::string> tags;
  size_t at = 0;
  while (at < raw.size()) {
    size_t end = raw.find('\n', at);
    std::string line = raw.substr(at, end - at);
    size_t sp = line.find(' ') + 1;
    tags.push_back(line.substr(sp, line.find('(') - sp));
    at = end + 1;
  }
  return tags;
}

// A strategy file holds the strategies, the layers and the colours only.
TEST_F(BoardFile, APartialSaveWritesAStrategyFile) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  ASSERT_EQ(DbSave((dir / "std.sf").c_str(), 0), 1);
  std::string raw;
  ASSERT_TRUE(kv::DumpRawFile((dir / "std.sf").c_str(), raw));
  std::vector<std::string> want = {"header"};
  for (int i = 0; i < 9; ++i)
    want.push_back("sf");
  want.push_back("ps");
  for (int i = 0; i < 31; ++i)
    want.insert(want.end(), {"name", "name", "name", "lev"});
  want.insert(want.end(), {"color", "color", "eof"});
  EXPECT_EQ(tagsOf(raw), want);
  // The strategy file loads as a board of its own: the default board with
  // the file's strategies, layers and colours.
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "std.sf").c_str(), 1), 1);
  Sf sf;
  kv::SfGetNumber(1, &sf);
  EXPECT_STREQ(sf.N, "Slow");
  Lev top;
  LevGet(1, &top);
  EXPECT_STREQ(NameStr(top.libName), "OUTER");
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.colorCount, 2);
}

TEST_F(BoardFile, WithoutDrillSizesTheHeaderFollowsTheFileHeader) {
  auto noDrills = [](uint16_t kind, Rec &r) {
    if (kind == KIND_DB) r.u8(281, 0);
  };
  ASSERT_EQ(load(boardbytes::board(boardbytes::altered(noDrills))), 1);
  save("plain.vek");
  std::string raw;
  kv::DumpRawFile((dir / "plain.vek").c_str(), raw);
  std::vector<std::string> tags = tagsOf(raw);
  ASSERT_GE(tags.size(), 2u);
  EXPECT_EQ(tags[1], "db");
}

// A merge takes a file's strategies and colours into the current board,
// each file layer's settings moved to the board layer of its name.
TEST_F(BoardFile, AMergeTakesStrategiesAndColoursThroughTheLayerMap) {
  // The file's layer 1 is named BOTTOM: its settings go to board layer 2.
  auto swapped = [](uint16_t kind, Rec &r) {
    if (kind == KIND_SF && r.b.substr(0, 4) == "Fast") r.u8(68 + 2, 0);
  };
  ASSERT_EQ(load(boardbytes::board(boardbytes::altered(swapped))), 1);
  File f;
  f.header();
  f.frame(KIND_SF, Rec(228).text(0, "Merged").u8(68 + 1, 1).u8(99 + 1, 33).u8(130 + 1, 44).b);
  const char *layers[3][3] = {{"GLOBAL", "G", "ALL"}, {"BOTTOM", "B", "X"}, {"NOSUCH", "N", "X"}};
  for (auto &l : layers)
    f.name(l[0]).name(l[1]).name(l[2]).frame(KIND_LEV, Rec(52).b);
  // (the strategy came first, so its map is not built yet: a second one)
  f.frame(KIND_SF, Rec(228).text(0, "Mapped").u8(68 + 1, 1).u8(99 + 1, 33).u8(130 + 1, 44).b);
  f.frame(KIND_COLOR, Rec(12).u8(0, 4).u8(2, 1).u32(8, 7).b); // layer 1 -> board layer 2
  f.frame(KIND_COLOR, Rec(12).u8(0, 4).u8(2, 2).u32(8, 8).b); // layer 2 matches nothing
  f.eof();
  ASSERT_EQ(DbLoad(put(f.b, "merge.sf").c_str(), 0), 1);
  Sf sf;
  kv::SfGetNumber(1, &sf);
  EXPECT_STREQ(sf.N, "Mapped");
  EXPECT_EQ(sf.Enabled[2], 1);
  EXPECT_EQ(sf.Dir[2], 33);
  EXPECT_EQ(sf.Cost[2], 44);
  Db h;
  DbGet(&h);
  ASSERT_EQ(h.colorCount, 2) << "one of the board's colours stays, the file's matched one joins";
  Color c;
  DbColorGet(2, &c);
  EXPECT_EQ(c.L, 2);
  EXPECT_EQ(c.Value, 7u);
  EXPECT_EQ(h.compCount, 2) << "the board keeps its objects";
}

// A merge puts the file's routing strategies into the board's current
// strategy slot and the slots after it, up to the last, which takes the
// rest; the current slot is 0 again after the merge.
TEST_F(BoardFile, AMergeFillsStrategiesFromTheCurrentSlotOn) {
  struct Case {
    uint8_t current;
    int strategies;                 // in the file, named M1, M2, ...
    std::vector<std::string> names; // of slots 0 to 8 after the merge
  } cases[] = {
      {0,
       2,
       {"M1", "M2", "Sweep 2", "Sweep 3", "Sweep 4", "Sweep 5", "Sweep 6", "Sweep 7", "Sweep 8"}},
      {2, 2, {"Fast", "Slow", "M1", "M2", "Sweep 4", "Sweep 5", "Sweep 6", "Sweep 7", "Sweep 8"}},
      {7, 3, {"Fast", "Slow", "Sweep 2", "Sweep 3", "Sweep 4", "Sweep 5", "Sweep 6", "M1", "M3"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.current));
    closeAllBoards();
    ASSERT_EQ(load(boardbytes::board()), 1);
    kv::CurrentDb()->hdr.curSf = c.current;
    File f;
    f.header();
    for (int i = 1; i <= c.strategies; ++i)
      f.frame(KIND_SF, Rec(228).text(0, "M" + std::to_string(i)).b);
    ASSERT_EQ(DbLoad(put(f.eof().b, "merge.sf").c_str(), 0), 1);
    std::vector<std::string> names;
    for (int16_t n = 0; n < SF_COUNT; ++n) {
      Sf sf;
      kv::SfGetNumber(n, &sf);
      names.push_back(sf.N);
    }
    EXPECT_EQ(names, c.names);
    Db h;
    DbGet(&h);
    EXPECT_EQ(h.curSf, 0);
  }
}

TEST(FootprintCopyName, StaysWithinTheNameLimitAndUnique) {
  const std::string fp(200, 'F'), comp(100, 'C');
  struct Case {
    std::string footprint, component;
    int16_t index;
    std::string want;
  } cases[] = {
      {"DIP14", "U1", 1, "DIP14_U1"},
      {std::string(127, 'a'), std::string(127, 'b'), 3,
       std::string(127, 'a') + "_" + std::string(127, 'b')},
      {fp, comp, 7, (fp + "_" + comp).substr(0, 253) + "~7"},
      {fp, comp, 1234, (fp + "_" + comp).substr(0, 250) + "~1234"},
  };
  for (const Case &c : cases) {
    std::string got = kv::FootprintCopyName(c.footprint.c_str(), c.component.c_str(), c.index);
    EXPECT_EQ(got, c.want);
    EXPECT_LE(got.size(), 255u);
  }
  EXPECT_NE(kv::FootprintCopyName(fp.c_str(), comp.c_str(), 1),
            kv::FootprintCopyName(fp.c_str(), (comp + "X").c_str(), 2));
}

// Components named so long that the copy's name would pass the name limit
// still load, each with a copy of its own.
TEST_F(BoardFile, LongComponentNamesGetBoundedUniqueFootprintCopies) {
  const std::string longName(250, 'R');
  std::string bytes = boardbytes::board();
  // Both components get names of 250 characters that differ at the end.
  for (const char *ref : {"U1", "U2"}) {
    std::string from = std::string("\x05\x00\x03\x00", 4) + ref + '\0';
    std::string name = longName.substr(0, 249) + ref[1];
    std::string to = std::string("\x05\x00", 2) + char(name.size() + 1) + '\0' + name + '\0';
    bytes.replace(bytes.find(from), from.size(), to);
  }
  ASSERT_EQ(load(bytes), 1);
  Comp a, b;
  CompGet(1, &a);
  CompGet(2, &b);
  SymHeader sa, sb;
  SymGetHeader(a.footprint, &sa);
  SymGetHeader(b.footprint, &sb);
  std::string na = NameStr(sa.name), nb = NameStr(sb.name);
  EXPECT_LE(na.size(), 255u);
  EXPECT_NE(na, nb);
  EXPECT_EQ(na.substr(0, 5), "DIP2_");
}

} // namespace

namespace {

// What the attributes of the current board say: string, owner kind and
// owner, second kind and sub-index, newest first.
std::multiset<std::string> attributeOwners() {
  std::multiset<std::string> out;
  AttrSearch(ATTR_USER, 0, 0, 0);
  for (Attr a; AttrNext(&a);)
    out.insert(std::string(NameStr(a.string)) + " " + std::to_string(a.ownerKind) + ":" +
               std::to_string(a.owner) + " " + std::to_string(a.secondKind) + ":" +
               std::to_string(a.sub));
  return out;
}

void userAttribute(uint8_t ownerKind, int16_t owner, uint8_t secondKind, int16_t sub,
                   const char *text) {
  Attr a;
  AttrGet(ATTR_USER, ownerKind, owner, sub, &a);
  a.secondKind = secondKind;
  a.string = NameCreate(text);
  AttrPut(&a);
}

} // namespace

// Connections and obstacles made but never stored are not written; the
// records after them load under smaller numbers, and the attributes that
// name them follow, while the board in memory keeps its own numbers.
TEST_F(BoardFile, AttributesFollowTheRecordsAfterOnesNeverStored) {
  ASSERT_EQ(load(boardbytes::board()), 1);
  auto o = std::make_unique<Obs>();
  ASSERT_EQ(ObsCreate(), 6); // never stored
  ObsGet(3, o.get());
  o->name = NameCreate("AFTER");
  o->id = 0;
  ObsPut(ObsCreate(), o.get()); // obstacle 7
  auto c = std::make_unique<Conn>();
  ASSERT_EQ(ConnCreate(), 2); // never stored
  ConnGet(1, c.get());
  ConnPut(ConnCreate(), c.get()); // connection 3
  userAttribute(KIND_OBS, 3, 0, 0, "POUR");
  userAttribute(KIND_OBS, 6, 0, 0, "never stored obstacle");
  userAttribute(KIND_OBS, 7, 0, 0, "AFTER");
  userAttribute(KIND_CONN, 1, 0, 0, "first connection");
  userAttribute(KIND_CONN, 2, 0, 0, "never stored connection");
  userAttribute(KIND_CONN, 3, 0, 0, "third connection");
  userAttribute(KIND_COMP, 1, KIND_OBS, 7, "U1 to AFTER");
  userAttribute(KIND_COMP, 2, KIND_OBS, 6, "U2 to the never stored obstacle");
  userAttribute(KIND_COMP, 2, KIND_CONN, 3, "U2 to the third connection");
  // The first save gives the default layers their ids; the next changes
  // nothing.
  save("settle.vek");
  const std::multiset<std::string> before = attributeOwners();
  const std::string dumpBefore = dump();
  save("gaps.vek");
  EXPECT_EQ(dump(), dumpBefore) << "a save leaves the board in memory as it was";
  EXPECT_EQ(attributeOwners(), before);

  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "gaps.vek").c_str(), 1), 1);
  EXPECT_EQ(kv::DbCheck(), std::vector<std::string>{});
  Db h;
  DbGet(&h);
  EXPECT_EQ(h.obsCount, 6);
  EXPECT_EQ(h.connCount, 2);
  EXPECT_EQ(attributeOwners(), (std::multiset<std::string>{
                                   "POUR 13:3 0:0",
                                   "AFTER 13:6 0:0",
                                   "first connection 12:1 0:0",
                                   "third connection 12:2 0:0",
                                   "U1 to AFTER 10:1 13:6",
                                   "U2 to the third connection 10:2 12:2",
                                   "height 3mm 10:1 0:1",
                               }));
  ObsGet(6, o.get());
  EXPECT_STREQ(NameStr(o->name), "AFTER");
  // At rest: saved again, the file is the same.
  save("again.vek");
  closeAllBoards();
  ASSERT_EQ(DbLoad((dir / "again.vek").c_str(), 1), 1);
  save("last.vek");
  expectSameFile("again.vek", "last.vek");
}
