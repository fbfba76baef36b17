// pdifback end to end: boards extracted by pdifimp carried back into copies
// of their PDIF files, compared with reviewed golden copies, changed boards
// whose copies are extracted again, and the ways a run is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/note.h"
#include "tests/e2e/process.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::has;
using e2e::Result;
using e2e::run;
using testutil::TempDir;

const std::string kBin = KORVEL_BIN_DIR;
const std::string kData = KORVEL_TEST_DATA "/pdif/";
const char *const kChanged = "differs from the one the board was made from";

Result extract(const TempDir &t, const std::string &design, const std::string &board,
               const std::string &templ = kBin + "/inch.tpl") {
  return run(kBin + "/pdifimp", {"-b", design, kData + "pads.vkd", board}, t.path, baseEnv(),
             templ + "\n");
}

// With switch b message boxes are not shown; the checksum warning is one.
Result back(const TempDir &t, const std::vector<std::string> &args,
            std::map<std::string, std::string> env = baseEnv(), bool batch = true) {
  std::vector<std::string> all;
  if (batch) all.push_back("-b");
  all.insert(all.end(), args.begin(), args.end());
  return run(kBin + "/pdifback", all, t.path, env);
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// Opening braces less closing ones, outside quoted strings.
int braceBalance(const std::string &text) {
  int depth = 0;
  bool quote = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
    } else if (c == '"') {
      quote = !quote;
    } else if (c == '%' && !quote) {
      while (i < text.size() && text[i] != '\n')
        ++i;
    } else if (!quote && c == '{') {
      ++depth;
    } else if (!quote && c == '}') {
      --depth;
    }
  }
  return depth;
}

class PdifBack : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  TempDir t;
};

TEST_F(PdifBack, UnchangedBoardsComeBackAsTheirGoldenCopies) {
  struct Case {
    const char *name, *design, *golden;
  } cases[] = {
      {"version 5: routed and unrouted nets, turned and mirrored components", "placed.pdf",
       "pdif/back/placed.rou"},
      {"version 6: ATR before DG, two DG blocks, a quoted net name, a block after DETAIL",
       "back/faults.pdf", "pdif/back/faults.rou"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(extract(t, kData + c.design, "b.vek").exit, 0);
    Result r = back(t, {"b.vek", kData + c.design, "copy.rou"}, baseEnv(), false);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_FALSE(has(r.err, kChanged)) << r.err;
    const std::string copy = testutil::readFile(t / "copy.rou");
    // The copy names its source as given; the golden text names it from the
    // fixture folder, wherever the checkout lies.
    std::string shown = copy;
    for (size_t at; (at = shown.find(kData)) != std::string::npos;)
      shown.replace(at, kData.size(), "tests/data/pdif/");
    golden::expectText(shown, c.golden);
    EXPECT_EQ(braceBalance(copy), 0);
    // Up to the first rewritten block and from the end of the last one on,
    // the copy is the source line for line.
    const auto src = lines(testutil::readFile(kData + c.design));
    const auto out = lines(copy);
    size_t s = 0, o = 0;
    while (s < src.size() && src[s].rfind("{COMPONENT", 0) != 0)
      ++s;
    while (o < out.size() && out[o].rfind("{COMPONENT", 0) != 0)
      ++o;
    for (; s < src.size() && src[s].find("{NET_DEF") == std::string::npos; ++s, ++o)
      ASSERT_EQ(out.at(o), src[s]);
    EXPECT_EQ(out.back(), "% End of File.");
    EXPECT_EQ(out[out.size() - 2], src.back());
    // Extracted again, the copy gives the same board (but for the note of
    // its own checksum).
    Result again = extract(t, t / "copy.rou", "again.vek");
    ASSERT_EQ(again.exit, 0) << again.err;
    auto dump = [&](const std::string &board) {
      std::string kept;
      for (const auto &l : lines(run(kBin + "/vekdump", {t / board}, ".", baseEnv()).out))
        if (l.rfind("note ", 0) != 0) kept += l + "\n";
      return kept;
    };
    EXPECT_EQ(dump("again.vek"), dump("b.vek"));
  }
}

TEST_F(PdifBack, AnOutputThatNamesAnInputIsRefusedAndTheInputStays) {
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek").exit, 0);
  testutil::writeFile(t / "board.pdf", testutil::readFile(kData + "placed.pdf"));
  const std::string source = testutil::readFile(t / "board.pdf");
  const std::string board = testutil::readFile(t / "out.vek");
  std::filesystem::create_directory(t / "sub");
  struct Case {
    const char *name, *output;
  } cases[] = {{"the source", "board.pdf"},
               {"the source by another path", "./sub/../board.pdf"},
               {"the board", "out.vek"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Result r = back(t, {"out.vek", "board.pdf", c.output});
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(has(r.err, "is an input of this run")) << r.err;
    EXPECT_EQ(testutil::readFile(t / "board.pdf"), source);
    EXPECT_EQ(testutil::readFile(t / "out.vek"), board);
  }
}

// A block among a component's pin nets is no net: the pins before it are
// rewritten and the rest of the list is copied as it stands; the run ends.
TEST_F(PdifBack, ABlockAmongThePinNetsIsCopiedAsItStands) {
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek").exit, 0);
  std::string source = testutil::readFile(kData + "placed.pdf");
  const std::string list = "{CN VCC GND ? ? ? ? ? ?}";
  const size_t at = source.find(list);
  ASSERT_NE(at, std::string::npos);
  source.replace(at, list.size(), "{CN VCC {X 1} GND ? ? ? ? ? ?}");
  testutil::writeFile(t / "odd.pdf", source);
  Result r = back(t, {"out.vek", "odd.pdf", "copy.rou"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string copy = testutil::readFile(t / "copy.rou");
  EXPECT_TRUE(has(copy, "{CN VCC {X 1} GND ? ? ? ? ? ?}")) << copy;
  EXPECT_EQ(braceBalance(copy), 0);
}

TEST_F(PdifBack, AChangedSourceBringsTheChecksumWarning) {
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek").exit, 0);
  const std::string source = testutil::readFile(kData + "placed.pdf");
  struct Case {
    const char *name, *from, *to;
    bool warned;
  } cases[] = {
      {"one character of a coordinate", "2000 1000 0 1000", "2000 1001 0 1000", true},
      {"one character after DETAIL's end is not read by either", "\n}\n", "\n} \n", false},
      {"trailing blanks count for nothing", "{DISPLAY [WD 10]}", "{DISPLAY [WD 10]}   ", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = source;
    const size_t at = changed.rfind(c.from);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, std::string(c.from).size(), c.to);
    testutil::writeFile(t / "changed.pdf", changed);
    Result r = back(t, {"out.vek", "changed.pdf", "copy.rou"}, baseEnv(), false);
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(has(r.err, kChanged), c.warned) << r.err;
  }
}

TEST_F(PdifBack, ATemplatesCheckSumNoteDoesNotShadowTheExtractors) {
  ASSERT_EQ(DbLoad(KORVEL_BIN_DIR "/inch.tpl", 1), 1);
  NoteCreate("CheckSum 5");
  ASSERT_EQ(DbSave((t / "noted.tpl").c_str(), 1), 1);
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek", t / "noted.tpl").exit, 0);
  Result r = back(t, {"out.vek", kData + "placed.pdf", "copy.rou"}, baseEnv(), false);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_FALSE(has(r.err, kChanged)) << r.err;
}

TEST_F(PdifBack, AMovedComponentAndAReroutedNetAreAllThatChanges) {
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek").exit, 0);
  ASSERT_EQ(back(t, {"out.vek", kData + "placed.pdf", "before.rou"}).exit, 0);
  // U1 moves 100 mils to the right; a corner of VCC's route moves up.
  ASSERT_EQ(DbLoad((t / "out.vek").c_str(), 1), 1);
  Db h;
  DbGet(&h);
  const int16_t u1 = CompFind("U1");
  ASSERT_GT(u1, 0);
  Comp c;
  CompGet(u1, &c);
  c.x += 100 * h.UserDiv;
  CompPut(u1, &c);
  auto conn = std::make_unique<Conn>();
  ConnGet(1, conn.get());
  // The route's end follows U1's pin 1, and the corner before it (a wire
  // on the top layer from the via) moves aside.
  ASSERT_EQ(conn->corners, 7);
  ASSERT_EQ(conn->corner[6].x, c.x - 100 * h.UserDiv);
  conn->corner[6].x = c.x;
  const int32_t newX = conn->corner[5].x - 30 * h.UserDiv, newY = conn->corner[5].y;
  conn->corner[5].x = newX;
  ConnPut(1, conn.get());
  ASSERT_EQ(DbSave((t / "moved.vek").c_str(), 1), 1);

  Result r = back(t, {"moved.vek", kData + "placed.pdf", "after.rou"});
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto before = lines(testutil::readFile(t / "before.rou"));
  const auto after = lines(testutil::readFile(t / "after.rou"));
  ASSERT_EQ(before.size(), after.size());
  bool inNets = false, netsDiffer = false, placementDiffers = false;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].find("{NET_DEF") != std::string::npos) inNets = true;
    if (after[i].find("{PAD_STACK") != std::string::npos) inNets = false;
    if (before[i] == after[i] || before[i].rfind("% VEK Output File", 0) == 0) continue;
    if (inNets) {
      netsDiffer = true;
    } else {
      EXPECT_TRUE(has(before[i], "{Pl 500 500}") && has(after[i], "{Pl 600 500}"))
          << before[i] << " / " << after[i];
      placementDiffers = true;
    }
  }
  EXPECT_TRUE(netsDiffer);
  EXPECT_TRUE(placementDiffers);

  // Extracted again, the copy gives the moved placement and routing.
  ASSERT_EQ(extract(t, t / "after.rou", "again.vek").exit, 0);
  ASSERT_EQ(DbLoad((t / "again.vek").c_str(), 1), 1);
  Comp moved;
  CompGet(CompFind("U1"), &moved);
  EXPECT_EQ(moved.x, c.x);
  EXPECT_EQ(moved.y, c.y);
  Db again;
  DbGet(&again);
  bool found = false;
  for (int16_t n = 1; n <= again.connCount; ++n) {
    ConnGet(n, conn.get());
    for (int k = 0; k < conn->corners; ++k)
      found = found || (conn->corner[k].x == newX && conn->corner[k].y == newY);
  }
  EXPECT_TRUE(found) << testutil::readFile(t / "after.rou");
}

TEST_F(PdifBack, AnInterruptedCopyLeavesNoOutput) {
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek").exit, 0);
  auto env = baseEnv();
  env["KORVEL_INTERRUPT_AFTER"] = "1";
  Result r = back(t, {"out.vek", kData + "placed.pdf", "copy.rou"}, env);
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_TRUE(has(r.err, "interrupted")) << r.err;
  EXPECT_FALSE(testutil::fileExists(t / "copy.rou"));
}

TEST_F(PdifBack, ASourceCutShortIsFatalAndLeavesNoOutput) {
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek").exit, 0);
  const std::string source = testutil::readFile(kData + "placed.pdf");
  testutil::writeFile(t / "cut.pdf", source.substr(0, source.find("{SUBCOMP")));
  Result r = back(t, {"out.vek", "cut.pdf", "copy.rou"});
  EXPECT_EQ(r.exit, 6) << r.err;
  EXPECT_TRUE(has(r.err, "ends inside")) << r.err;
  EXPECT_FALSE(testutil::fileExists(t / "copy.rou"));
}

} // namespace

namespace {

TEST_F(PdifBack, ARouteUnroutedAtBothEndsKeepsItsMiddle) {
  ASSERT_EQ(extract(t, kData + "placed.pdf", "out.vek").exit, 0);
  ASSERT_EQ(DbLoad((t / "out.vek").c_str(), 1), 1);
  auto conn = std::make_unique<Conn>();
  ConnGet(1, conn.get());
  // VCC's first segment is a ratsnest line already; its last one becomes
  // one too, so that only the middle of the route is copper.
  ASSERT_EQ(conn->corners, 7);
  ASSERT_EQ(conn->corner[0].info >> 27, 0u);
  conn->corner[5].info &= (1u << 27) - 1;
  ConnPut(1, conn.get());
  ASSERT_EQ(DbSave((t / "ends.vek").c_str(), 1), 1);
  ASSERT_EQ(back(t, {"ends.vek", kData + "placed.pdf", "copy.rou"}).exit, 0);
  const std::string copy = testutil::readFile(t / "copy.rou");
  EXPECT_TRUE(has(copy, "{W 700 600 600 600}")) << copy;
  EXPECT_TRUE(has(copy, "{W 600 600 600 500}")) << copy;
  EXPECT_FALSE(has(copy, "{W 600 500 500 500}")) << copy;
}

} // namespace

namespace {

TEST_F(PdifBack, ABoardWithoutACheckSumNoteIsSaidAndNotCompared) {
  // A board that no extractor made: the template itself, without notes.
  ASSERT_EQ(DbLoad(KORVEL_BIN_DIR "/inch.tpl", 1), 1);
  ASSERT_EQ(DbSave((t / "bare.vek").c_str(), 1), 1);
  Result r = back(t, {"bare.vek", kData + "placed.pdf", "copy.rou"}, baseEnv(), false);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "no CheckSum note")) << r.err;
  EXPECT_FALSE(has(r.err, kChanged)) << r.err;
  // Nets and components it does not know are copied as they stand.
  const std::string copy = testutil::readFile(t / "copy.rou");
  EXPECT_TRUE(has(copy, "{N VCC {DG [LY COMP] [WD 12] {W 500 500 600 500 600 600}")) << copy;
  EXPECT_TRUE(has(copy, "{I DIP8 U1 {CN VCC GND ? ? ? ? ? ?} {ATR {IN {PL 500 500}")) << copy;
}

} // namespace
