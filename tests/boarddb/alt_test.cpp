// The change sets: nesting, overriding and discarding, the commit order of
// creations and deletions, and the limits. The scripted change set is
// checked against a golden dump of the records it touches.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/files/dump.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "objects_fixture.h"
#include "tests/golden.h"
#include "tests/testutil.h"

using kv::CompRef;
using kv::NetRef;

namespace {

class Alternates : public Objects {
protected:
  std::unique_ptr<uint8_t[]> buf_ = std::make_unique<uint8_t[]>(RECORD_MAX_SIZE);

  // Sets flag on the entry of (kind, index), as callers create and delete.
  void mark(int16_t kind, int16_t index, const void *rec, int16_t flag) {
    const int16_t n = AltPut(kind, index, 0, rec);
    AltHeader h;
    AltLoad(n, &h, buf_.get());
    h.flags |= flag;
    AltStore(&h, buf_.get());
  }
  Net netNamed(const char *name) {
    Net n;
    DbDefault(KIND_NET, &n, 1);
    n.name = NameCreate(name);
    return n;
  }
  Comp pendingComp(int16_t c) {
    Comp rec;
    AltGet(KIND_COMP, c, &rec);
    return rec;
  }
  std::string netNames() {
    std::string out;
    for (int16_t i = 1; i <= header().netCount; ++i) {
      Net n;
      NetGet(i, &n);
      out += std::string(NameStr(n.name)) + " ";
    }
    return out;
  }
  // The dump lines of the board whose tag is one of tags.
  static std::string dumpOf(const std::vector<std::string> &tags) {
    std::string all, out, line;
    kv::DumpBoard(all);
    std::istringstream in(all);
    while (std::getline(in, line))
      for (const auto &t : tags)
        if (line.rfind(t + " ", 0) == 0) out += line + "\n";
    return out;
  }
};

TEST_F(Alternates, ReadsTheDatabaseUntilAnEntryExists) {
  init();
  int16_t s = footprint({{0, 0}});
  int16_t c = component(s, 100, 200, 0, "U1");
  Comp rec;
  EXPECT_EQ(AltGet(KIND_COMP, c, &rec), 0);
  EXPECT_EQ(rec.x, 100);
  AltPush();
  EXPECT_EQ(AltGet(KIND_COMP, c, &rec), 0);
  rec.x = 300;
  const int16_t n = AltPut(KIND_COMP, c, 0, &rec);
  EXPECT_EQ(AltPut(KIND_COMP, c, 0, &rec), n);
  EXPECT_EQ(kv::AltCount(), 1);
  Comp seen;
  EXPECT_EQ(AltGet(KIND_COMP, c, &seen), 1);
  EXPECT_EQ(seen.x, 300);
  EXPECT_EQ(static_cast<const Comp *>(kv::AltGetRef(KIND_COMP, c))->x, 300);
  EXPECT_EQ(CompRef(c).x, 100);
  EXPECT_EQ(fatalCode([] { kv::AltGetRef(KIND_NET, 1); }), 5255666);
  AltPop(0);
  EXPECT_EQ(CompRef(c).x, 100);
  EXPECT_EQ(kv::AltDepth(), 0);
}

TEST_F(Alternates, InnerLevelOverridesAndDiscardBringsTheOuterVersionBack) {
  init();
  int16_t s = footprint({{0, 0}});
  for (int i = 0; i < 5; ++i)
    component(s, 0, 0);
  Comp a = CompRef(5), b = CompRef(5);
  a.x = 1000, b.x = 2000;
  AltPush();
  AltPut(KIND_COMP, 5, 0, &a);
  AltPush();
  AltPut(KIND_COMP, 5, 0, &b);
  EXPECT_EQ(pendingComp(5).x, 2000);
  AltPop(0);
  EXPECT_EQ(pendingComp(5).x, 1000);
  EXPECT_EQ(AltPop(1), 1);
  EXPECT_EQ(CompRef(5).x, 1000);
  expectConsistent();
}

TEST_F(Alternates, ScriptedChangeSetMatchesItsGoldenDump) {
  init();
  int16_t s = footprint({{0, 0}, {100, 0}});
  component(s, 1000, 1000, 0, "U1");
  component(s, 2000, 1000, 0, "U2");
  component(s, 3000, 1000, 0, "U3");
  net("N1"), net("N2"), net("N3");
  const std::string before = dumpOf({"comp", "net", "text"});

  AltPush();
  Comp u2 = CompRef(2);
  u2.x = 2500;
  AltPut(KIND_COMP, 2, 0, &u2);

  // An inner level that is thrown away: none of it reaches the board.
  AltPush();
  Comp moved = u2;
  moved.x = 9000;
  AltPut(KIND_COMP, 2, 0, &moved);
  Net gone = netNamed("GONE");
  mark(KIND_NET, 20, &gone, ALT_CREATE);
  mark(KIND_NET, 2, &NetRef(2), ALT_DELETE);
  AltPop(0);
  EXPECT_EQ(pendingComp(2).x, 2500);

  // An inner level that is merged: creations under provisional indexes
  // 12, 11, 13, deletions of nets 1 and 3, and a text created and
  // deleted again.
  AltPush();
  for (int16_t p : {12, 11, 13}) {
    Net n = netNamed(("P" + std::to_string(p)).c_str());
    mark(KIND_NET, p, &n, ALT_CREATE);
  }
  mark(KIND_NET, 1, &NetRef(1), ALT_DELETE);
  mark(KIND_NET, 3, &NetRef(3), ALT_DELETE);
  Text t = textRecord("NOTHING");
  mark(KIND_TEXT, 1, &t, ALT_CREATE);
  mark(KIND_TEXT, 1, &t, ALT_DELETE);
  Comp u3 = CompRef(3);
  u3.rotation = 5400;
  AltPut(KIND_COMP, 3, 0, &u3);
  AltPop(1);
  EXPECT_EQ(kv::AltDepth(), 1);
  EXPECT_EQ(dumpOf({"comp", "net", "text"}), before);
  expectConsistent();

  EXPECT_EQ(AltPop(1), 1);
  EXPECT_EQ(kv::AltDepth(), 0);
  EXPECT_EQ(kv::AltCount(), 0);
  // P11, P12, P13 became nets 4, 5, 6; deleting 3 before 1 keeps N2.
  EXPECT_EQ(netNames(), "N2 P11 P12 P13 ");
  EXPECT_EQ(header().textCount, 0);
  golden::expectText(dumpOf({"comp", "net", "text"}), "alternates/changeset.txt");
  expectConsistent();
}

TEST_F(Alternates, DeletionMarkedInADiscardedLevelIsNotCarriedOut) {
  init();
  net("N1"), net("N2");
  AltPush();
  Net n1 = NetRef(1);
  n1.Weight = 7;
  AltPut(KIND_NET, 1, 0, &n1);
  AltPush();
  mark(KIND_NET, 1, &n1, ALT_DELETE);
  AltPop(0);
  AltPop(1);
  EXPECT_EQ(header().netCount, 2);
  EXPECT_EQ(NetRef(1).Weight, 7);
}

TEST_F(Alternates, RefusedCreationIsReportedAndTheRestInstalled) {
  init(28);
  net("N1");
  AltPush();
  Lev lev;
  for (int16_t p = 40; p < 43; ++p) {
    LevGet(1, &lev);
    mark(KIND_LEV, p, &lev, ALT_CREATE);
  }
  Net n = NetRef(1);
  n.Weight = 9;
  AltPut(KIND_NET, 1, 0, &n);
  // A text on the second new layer follows it; an obstacle on the refused
  // one has no layer to go to and is left out.
  Text t = textRecord("ON41");
  t.layer = 41;
  mark(KIND_TEXT, 1, &t, ALT_CREATE);
  auto o = obsRecord(0, {{0, 0}, {100, 0}});
  o->layer = 42;
  mark(KIND_OBS, 1, o.get(), ALT_CREATE);
  EXPECT_EQ(AltPop(1), 0);
  EXPECT_EQ(header().layerCount, 30);
  EXPECT_EQ(NetRef(1).Weight, 9);
  EXPECT_EQ(kv::AltDepth(), 0);
  ASSERT_EQ(header().textCount, 1);
  EXPECT_EQ(kv::TextRef(1)->layer, 30);
  EXPECT_EQ(header().obsCount, 0);
  expectConsistent();
}

TEST_F(Alternates, DepthAndEntryLimits) {
  init();
  for (int i = 0; i < 2001; ++i)
    AltPush();
  EXPECT_EQ(kv::AltDepth(), 2001);
  EXPECT_EQ(fatalCode([] { AltPush(); }), 5255000);
  for (int i = 0; i < 2001; ++i)
    AltPop(0);
  EXPECT_EQ(kv::AltDepth(), 0);
  Net n;
  DbDefault(KIND_NET, &n, 1);
  EXPECT_EQ(fatalCode([&] { AltPut(KIND_NET, 1, 0, &n); }), 5255048);
  EXPECT_EQ(fatalCode([] { AltPop(1); }), 5255017);
  AltPush();
  AltPut(KIND_NET, 1, 0, &n);
  AltHeader h;
  EXPECT_EQ(fatalCode([&] { AltLoad(2, &h, buf_.get()); }), 5255030);
  AltLoad(1, &h, buf_.get());
  h.index = 2;
  EXPECT_EQ(fatalCode([&] { AltStore(&h, buf_.get()); }), 5255072);
  h.index = 1, h.kind = KIND_COMP;
  EXPECT_EQ(fatalCode([&] { AltStore(&h, buf_.get()); }), 5255071);
  AltPop(0);
}

TEST_F(Alternates, DeletesDuringTheCommitRenumberTheEntriesThatFollow) {
  init();
  for (int i = 0; i < 4; ++i)
    storeText(textRecord(("T" + std::to_string(i + 1)).c_str()));
  AltPush();
  // Text 4 moves into the gap of text 2 when it is deleted; its change
  // must still reach it.
  Text t4 = *kv::TextRef(4);
  t4.x = 777;
  AltPut(KIND_TEXT, 4, 0, &t4);
  mark(KIND_TEXT, 2, kv::TextRef(2), ALT_DELETE);
  AltPop(1);
  EXPECT_EQ(header().textCount, 3);
  bool found = false;
  for (int16_t i = 1; i <= 3; ++i)
    if (std::string(kv::TextRef(i)->string) == "T4") found = kv::TextRef(i)->x == 777;
  EXPECT_TRUE(found);
  expectConsistent();
}

TEST_F(Alternates, ChangeSetsBelongToTheirContext) {
  init();
  net("N1");
  const int16_t a = kv::DbCurrent();
  AltPush();
  Net n = NetRef(1);
  n.Weight = 3;
  AltPut(KIND_NET, 1, 0, &n);
  // Another board opened and closed, with a change set of its own.
  CreateDatabase("lib.vek");
  init();
  EXPECT_EQ(kv::AltDepth(), 0);
  AltPush();
  AltPop(1);
  kv::DbClose();
  kv::DbSelect(a);
  EXPECT_EQ(kv::AltDepth(), 1);
  EXPECT_EQ(kv::AltCount(), 1);
  AltPop(1);
  EXPECT_EQ(NetRef(1).Weight, 3);
}

// Objects deleted while a change set is open move the saved versions of
// the entries too, so a discarded inner level brings back a version that
// names the objects as the board now numbers them.
TEST_F(Alternates, DiscardAfterADeleteBringsBackARenumberedVersion) {
  init();
  int16_t s = footprint({{0, 0}});
  for (const char *name : {"U1", "U2", "U3"})
    component(s, 0, 0, 0, name);
  storeText(textRecord("T3", -3));
  AltPush();
  Text t = *kv::TextRef(1);
  t.x = 111;
  AltPut(KIND_TEXT, 1, 0, &t);
  AltPush();
  t.x = 222;
  AltPut(KIND_TEXT, 1, 0, &t);
  CompDelete(2); // U3 becomes component 2
  AltPop(0);
  Text seen;
  ASSERT_EQ(AltGet(KIND_TEXT, 1, &seen), 1);
  EXPECT_EQ(seen.x, 111);
  EXPECT_EQ(seen.owner, -2);
  EXPECT_EQ(AltPop(1), 1);
  EXPECT_EQ(kv::TextRef(1)->x, 111);
  EXPECT_EQ(kv::TextRef(1)->owner, -2);
  EXPECT_STREQ(NameStr(CompRef(2).name), "U3");
  expectConsistent();
}

// Many creations put in shuffled order between changes of the same kind:
// the changes reach their nets and the creations are installed by
// ascending provisional index.
TEST_F(Alternates, ManyCreationsAmongChangesInstallInProvisionalOrder) {
  init();
  for (int i = 1; i <= 5; ++i)
    net(("N" + std::to_string(i)).c_str());
  AltPush();
  std::vector<int16_t> provisional;
  for (int16_t p = 100; p < 400; ++p)
    provisional.push_back(p);
  for (size_t i = 0; i < provisional.size(); ++i)
    std::swap(provisional[i], provisional[(i * 7919) % provisional.size()]);
  for (size_t i = 0; i < provisional.size(); ++i) {
    Net n = netNamed(("P" + std::to_string(provisional[i])).c_str());
    mark(KIND_NET, provisional[i], &n, ALT_CREATE);
    if (i % 60 == 0) {
      const int16_t stored = int16_t(5 - i / 60);
      Net c = NetRef(stored);
      c.Weight = int16_t(stored * 10);
      AltPut(KIND_NET, stored, 0, &c);
    }
  }
  // Deletions put by ascending index are carried out from the highest.
  mark(KIND_NET, 1, &NetRef(1), ALT_DELETE);
  mark(KIND_NET, 2, &NetRef(2), ALT_DELETE);
  EXPECT_EQ(AltPop(1), 1);
  ASSERT_EQ(header().netCount, 303);
  for (int16_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(std::string(NameStr(NetRef(i).name)), "N" + std::to_string(i + 2));
    EXPECT_EQ(NetRef(i).Weight, (i + 2) * 10);
  }
  for (int16_t i = 4; i <= 303; ++i)
    ASSERT_EQ(std::string(NameStr(NetRef(i).name)), "P" + std::to_string(96 + i)) << i;
  expectConsistent();
}

TEST_F(Alternates, DebugModeTracesTheChangeSet) {
  init();
  net("N1");
  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  const uint8_t was = DebugMode;
  DebugMode = 1;
  OutMode(4);
  AltPush();
  Net n = NetRef(1);
  AltPut(KIND_NET, 1, 0, &n);
  Net more = netNamed("N2");
  mark(KIND_NET, 9, &more, ALT_CREATE);
  AltPop(1);
  OutMode(0);
  DebugMode = was;
  const std::string out = testutil::readFile(dir / "debug.lis");
  EXPECT_NE(out.find("AltPush: initialized\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("altInstall: 2 items in list at depth 1\r\n"), std::string::npos) << out;
  EXPECT_EQ(header().netCount, 2);
}

} // namespace
