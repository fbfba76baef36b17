// protelback end to end: boards that protelimp made, carried back into
// their Protel files unchanged, with a component moved, with a connection
// taken up, at every sub-version arrangement; and the runs that write
// nothing or warn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/transform/mirror.h"
#include "tests/e2e/process.h"
#include "tests/protel/protel_fixture.h"
#include "tests/testutil.h"

namespace {

using e2e::has;
using e2e::Result;
using protel_test::Folder;

struct BackRun : Folder {
  // In batch mode (-b) no message box is shown.
  Result back(const std::string &board, const std::string &source, const std::string &output,
              bool batch = true) {
    std::vector<std::string> args = {board, source, output};
    if (batch) args.insert(args.begin(), "-b");
    return e2e::run(protel_test::kBin + "/protelback", args, path, e2e::baseEnv());
  }
  // Extracts source into out.vek and back-annotates it into out.rou.
  std::string roundTrip(const std::string &source, const char *templ = "inch.tpl") {
    Result r = extract(source, templ);
    EXPECT_EQ(r.exit, 0) << source << "\n" << r.err;
    r = back("out.vek", source, "out.rou");
    EXPECT_EQ(r.exit, 0) << source << "\n" << r.err;
    lastErr = r.err;
    return testutil::readFile(*this / "out.rou");
  }
  std::string lastErr;
};

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    out.push_back(l);
  return out;
}

bool isKeyword(const std::string &l) {
  static const std::regex k("^(C|F)(A|F|P|S|T|V)$|^COMP$|^ENDCOMP$|^ENDPCB$|^NETDEF$|^PG$|"
                            "^DEFAULTS$");
  return std::regex_match(l, k);
}

std::vector<long> numbers(const std::string &l) {
  std::vector<long> v;
  std::istringstream in(l);
  for (long n; in >> n;)
    v.push_back(n);
  return v;
}

// The records of a file: each its keyword line and the lines up to the
// next keyword. A track is written with its ends in order, the lines of a
// net definition sorted, and the records sorted: what a file holds, not in
// which order the board's connections gave it.
std::vector<std::string> recordSet(const std::string &text) {
  std::vector<std::string> recs;
  std::string cur;
  for (const std::string &l : lines(text)) {
    if (isKeyword(l) && !cur.empty()) {
      recs.push_back(cur);
      cur.clear();
    }
    cur += l + "\n";
  }
  if (!cur.empty()) recs.push_back(cur);
  for (std::string &r : recs) {
    std::vector<std::string> ls = lines(r);
    if (ls[0] == "FT" && ls.size() > 1) {
      std::vector<long> v = numbers(ls[1]);
      const size_t o = v.size() >= 11 ? 2 : 0;
      if (v.size() >= o + 4 &&
          std::make_pair(v[o], v[o + 1]) > std::make_pair(v[o + 2], v[o + 3])) {
        std::swap(v[o], v[o + 2]);
        std::swap(v[o + 1], v[o + 3]);
      }
      std::string s = "FT\n";
      for (long n : v)
        s += std::to_string(n) + " ";
      r = s + "\n";
      for (size_t i = 2; i < ls.size(); ++i)
        r += ls[i] + "\n";
    } else if (ls[0] == "NETDEF") {
      std::sort(ls.begin() + 1, ls.end());
      r.clear();
      for (auto &l : ls)
        r += l + "\n";
    }
  }
  std::sort(recs.begin(), recs.end());
  return recs;
}

int count(const std::string &text, const std::string &line) {
  int n = 0;
  for (const std::string &l : lines(text))
    n += l == line;
  return n;
}

struct Fixture {
  const char *file, *templ;
};
const Fixture kFixtures[] = {
    {"v4_small.pcb", "inch.tpl"},  {"v4_offpad.pcb", "inch.tpl"}, {"v6_sub150.pcb", "vias.tpl"},
    {"v6_sub220.pcb", "vias.tpl"}, {"v6_sub255.pcb", "vias.tpl"}, {"v6_sub2555.pcb", "vias.tpl"},
    {"v6_sub270.pcb", "vias.tpl"},
};

std::string fixture(const char *name) { return std::string(KORVEL_TEST_DATA "/protel/") + name; }

// A copy, extracted and back-annotated once more, holds the same records:
// nothing is lost, doubled or moved by a round trip. (The board of
// v6_sub210.pcb has no connection: its nets' nodes name no pad or stand
// alone, and a net definition lists the ends of the net's connections.)
TEST(Protelback, ACopyOfACopyHoldsTheSameRecords) {
  for (const Fixture &f : kFixtures) {
    const std::string source = fixture(f.file);
    BackRun a;
    const std::string first = a.roundTrip(source, f.templ);
    ASSERT_FALSE(first.empty()) << source;
    EXPECT_FALSE(has(a.lastErr, "is not the one the board was made from")) << a.lastErr;
    BackRun b;
    testutil::writeFile(b / "copy.pcb", first);
    const std::string second = b.roundTrip(b / "copy.pcb", f.templ);
    EXPECT_EQ(recordSet(first), recordSet(second)) << source << "\n" << first << "\n" << second;
  }
}

// The sample's copper names no net, so its first copy gives its nets
// NETDEF records; each later copy, read through those, holds the records
// of the one before: no net is made twice and no track is lost.
TEST(Protelback, CopiesOfCopiesOfTheSampleHoldTheSameRecords) {
  const std::string sample = protel_test::sampleFile("protel-v4-PRJ2.PCB");
  if (sample.empty()) GTEST_SKIP() << "no shared samples";
  std::vector<std::string> copies;
  std::string source = sample;
  for (int round = 0; round < 3; ++round) {
    BackRun t;
    if (round > 0) {
      testutil::writeFile(t / "copy.pcb", copies.back());
      source = t / "copy.pcb";
    }
    copies.push_back(t.roundTrip(source));
    ASSERT_FALSE(copies.back().empty()) << round;
  }
  EXPECT_EQ(count(copies[0], "NETDEF"), 40);
  EXPECT_EQ(count(copies[0], "FT"), 152);
  // Which pins of a net an unrouted connection joins is the
  // reconnection's choice, made anew on each read: a net's connection
  // lines are left out, its nodes kept.
  auto held = [](const std::string &text) {
    static const std::regex connectionLine("^-?[0-9]+ -?[0-9]+ -?[0-9]+$");
    std::vector<std::string> recs = recordSet(text);
    for (std::string &r : recs) {
      if (r.rfind("NETDEF\n", 0) != 0) continue;
      std::string kept;
      for (const std::string &l : lines(r))
        if (!std::regex_match(l, connectionLine)) kept += l + "\n";
      r = kept;
    }
    std::sort(recs.begin(), recs.end());
    return recs;
  };
  EXPECT_EQ(held(copies[0]), held(copies[1]));
  EXPECT_EQ(held(copies[1]), held(copies[2]));
}

// The records the board does not rewrite come back byte for byte: the
// version 4 board's component blocks and the file's own drawing.
TEST(Protelback, AnUnchangedVersion4BoardGivesItsFileBack) {
  const std::string sample = protel_test::sampleFile("protel-v4-PRJ2.PCB");
  if (sample.empty()) GTEST_SKIP() << "no shared samples";
  BackRun t;
  const std::string src = testutil::readFile(sample), out = t.roundTrip(sample);
  // Up to the free copper the copy is the file.
  const size_t firstFree = src.find("\nFT\n");
  ASSERT_NE(firstFree, std::string::npos);
  EXPECT_EQ(out.substr(0, firstFree), src.substr(0, firstFree));
  EXPECT_EQ(count(out, "COMP"), count(src, "COMP"));
  EXPECT_EQ(count(out, "CP"), count(src, "CP"));
  EXPECT_EQ(count(out, "FV"), count(src, "FV"));
  // The free copper is written again from the board's connections.
  EXPECT_GT(count(out, "FT"), 0);
  EXPECT_EQ(lines(out).back(), "ENDPCB");
}

// Board edits through the static library.
struct Board {
  explicit Board(const std::string &path) : path(path) {
    static bool catalogue = LangInit(KORVEL_BIN_DIR "/korvel.ctl") == 1;
    EXPECT_TRUE(catalogue);
    EXPECT_EQ(DbLoad(path.c_str(), 1), 1);
    DbGet(&header);
  }
  ~Board() { kv::DbClose(); }
  void save() { EXPECT_EQ(DbSave(path.c_str(), 1), 1); }
  std::string path;
  Db header;
};

TEST(Protelback, AMovedComponentMovesItsBlockOnly) {
  const std::string sample = protel_test::sampleFile("protel-v4-PRJ2.PCB");
  const std::string source = sample.empty() ? fixture("v4_small.pcb") : sample;
  BackRun t;
  const std::string before = t.roundTrip(source);
  const char *name = sample.empty() ? "R1" : "S2";
  {
    Board b(t / "out.vek");
    const int16_t c = CompFind(name);
    ASSERT_GT(c, 0);
    Comp rec;
    CompGet(c, &rec);
    rec.x += 100 * b.header.UserDiv;
    rec.y += 50 * b.header.UserDiv;
    CompPut(c, &rec);
    b.save();
  }
  Result r = t.back("out.vek", source, "moved.rou");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string after = testutil::readFile(t / "moved.rou");
  const auto a = lines(before), m = lines(after);
  ASSERT_EQ(a.size(), m.size());
  // The block of the component: every changed line lies in it, and every
  // position in it moved by (100, 50).
  size_t from = 0;
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == "COMP" && a[i + 1] == name) from = i;
  size_t to = from;
  while (to < a.size() && a[to] != "ENDCOMP")
    ++to;
  int moved = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == m[i]) continue;
    ASSERT_TRUE(i > from && i < to) << "line " << i + 1 << ": " << a[i] << " / " << m[i];
    const auto x = numbers(a[i]), y = numbers(m[i]);
    ASSERT_EQ(x.size(), y.size()) << a[i];
    EXPECT_EQ(y[0] - x[0], 100) << a[i] << " / " << m[i];
    EXPECT_EQ(y[1] - x[1], 50) << a[i] << " / " << m[i];
    ++moved;
  }
  // The texts, the component line and every pad of the block.
  EXPECT_GE(moved, 4);
}

TEST(Protelback, AConnectionTakenUpLosesExactlyItsTracks) {
  const std::string sample = protel_test::sampleFile("protel-v4-PRJ2.PCB");
  const std::string source = sample.empty() ? fixture("v4_small.pcb") : sample;
  BackRun t;
  const std::string before = t.roundTrip(source);
  std::vector<std::string> gone;
  {
    Board b(t / "out.vek");
    auto c = std::make_unique<Conn>();
    int16_t pick = 0;
    for (int16_t i = 1; i <= b.header.connCount && !pick; ++i) {
      ConnGet(i, c.get());
      if (c->corners >= 3 && (c->corner[0].info & CORNER_LAYER_MASK)) pick = i;
    }
    ASSERT_GT(pick, 0);
    const int32_t div = b.header.UserDiv;
    for (int k = 0; k + 1 < c->corners; ++k) {
      long v[4] = {(c->corner[k].x - b.header.refPoint[0]) / div,
                   (c->corner[k].y - b.header.refPoint[1]) / div,
                   (c->corner[k + 1].x - b.header.refPoint[0]) / div,
                   (c->corner[k + 1].y - b.header.refPoint[1]) / div};
      if (std::make_pair(v[0], v[1]) > std::make_pair(v[2], v[3])) {
        std::swap(v[0], v[2]);
        std::swap(v[1], v[3]);
      }
      gone.push_back(std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                     std::to_string(v[2]) + " " + std::to_string(v[3]));
    }
    c->corner[1] = c->corner[c->corners - 1];
    c->corners = 2;
    c->corner[0].info &= ~(CORNER_LAYER_MASK | CORNER_VIA_MASK);
    c->corner[1].info &= ~(CORNER_LAYER_MASK | CORNER_VIA_MASK);
    ConnPut(pick, c.get());
    b.save();
  }
  Result r = t.back("out.vek", source, "rerouted.rou");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string after = testutil::readFile(t / "rerouted.rou");
  auto tracks = [](const std::string &text) {
    std::multiset<std::string> s;
    for (const std::string &rec : recordSet(text))
      if (rec.rfind("FT\n", 0) == 0) {
        const auto v = numbers(rec.substr(3));
        s.insert(std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) +
                 " " + std::to_string(v[3]));
      }
    return s;
  };
  std::multiset<std::string> expected = tracks(before);
  for (const std::string &g : gone) {
    auto it = expected.find(g);
    ASSERT_NE(it, expected.end()) << g;
    expected.erase(it);
  }
  EXPECT_EQ(tracks(after), expected);
  // Outside the routes and net definitions nothing changed.
  const size_t end = before.find("\nFT\n");
  EXPECT_EQ(after.substr(0, end), before.substr(0, end));
}

TEST(Protelback, ArrangementsOfTheSubVersions) {
  struct Case {
    const char *file;
    const char *expect; // a line the copy holds
    const char *absent; // a line it must not hold (empty: none)
  } cases[] = {
      // Widths in the file's own units: mils below 2.0, thousandths from it.
      {"v6_sub150.pcb", "20 0 0 0", "20000 0 0 0"},
      {"v6_sub210.pcb", "20000 0 0 0", "20 0 0 0"},
      // From 2.2 a fill has its second line, and a definition "0 0".
      {"v6_sub220.pcb", "0 0", ""},
      // 2.55 is not below 2.55: the definition ends with its node lines;
      // the pads keep the twelve values that 2.55 reads.
      {"v6_sub255.pcb", "1 2 0", "0 0"},
      {"v6_sub255.pcb", " 0 0 1000000 1000000 60000 60000 1 32000 0 34 0 0", ""},
      {"v6_sub2555.pcb",
       " 0 0 1000000 1000000 70000 70000 1 60000 60000 1 50000 50000 1 32000 0 34 0 0", ""},
  };
  for (const auto &c : cases) {
    BackRun t;
    const std::string out = t.roundTrip(fixture(c.file), "vias.tpl");
    EXPECT_GT(count(out, c.expect), 0) << c.file << "\n" << out;
    if (*c.absent) {
      EXPECT_EQ(count(out, c.absent), 0) << c.file << "\n" << out;
    }
  }
}

TEST(Protelback, RecordsTheBoardDoesNotHoldAreKept) {
  BackRun t;
  const std::string out = t.roundTrip(fixture("v4_small.pcb"));
  // The component's via moves with it; a free pad without a name line
  // keeps the record after it.
  EXPECT_EQ(count(out, "CV"), 1) << out;
  EXPECT_EQ(count(out, "3000 2200 80 80 1 40 6 13"), 1) << out;
  // A track's seventh value stays.
  const std::string src = testutil::readFile(fixture("v4_small.pcb"));
  EXPECT_EQ(count(out, "950 950 1450 950 10 7 0"), 1) << out;
  BackRun u;
  const std::string six = u.roundTrip(fixture("v6_sub270.pcb"), "vias.tpl");
  // The track of the pour stays; the copper track on the polygon's layer
  // and net is written once, from the board; nothing follows ENDPCB.
  EXPECT_EQ(count(six, " 0 0 1000000 1000000 1100000 1000000 10000 1 0 1 0"), 1) << six;
  EXPECT_EQ(lines(six).back(), "ENDPCB");
  EXPECT_EQ(count(six, "ENDPCB"), 1);
}

TEST(Protelback, RunsThatWriteNothing) {
  BackRun t;
  ASSERT_EQ(t.extract(fixture("v4_small.pcb"), "inch.tpl").exit, 0);
  testutil::writeFile(t / "copy.pcb", testutil::readFile(fixture("v4_small.pcb")));
  const std::string original = testutil::readFile(t / "copy.pcb");
  // The output named as the source: refused, the source untouched.
  Result r = t.back("out.vek", "copy.pcb", "copy.pcb");
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_EQ(testutil::readFile(t / "copy.pcb"), original);
  // A file that is no Protel file: status 1 and no output.
  testutil::writeFile(t / "bad.pcb", "PCB FILE 5\nCOMP\n");
  r = t.back("out.vek", "bad.pcb", "bad.rou");
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_TRUE(has(r.err, "This is not a Protel PCB file")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(t / "bad.rou"));
  // A board that does not load.
  r = t.back("missing.vek", "copy.pcb", "x.rou");
  EXPECT_EQ(r.exit, 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(t / "x.rou"));
}

TEST(Protelback, TheChecksumIsComparedWhenTheBoardHasIt) {
  BackRun t;
  ASSERT_EQ(t.extract(fixture("v4_small.pcb"), "inch.tpl").exit, 0);
  std::string text = testutil::readFile(fixture("v4_small.pcb"));
  // The running sum weighs the last lines: the change is one of them.
  text.replace(text.rfind("}\nENDPCB"), 1, "}}");
  testutil::writeFile(t / "changed.pcb", text);
  Result r = t.back("out.vek", "changed.pcb", "changed.rou", false);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "is not the one the board was made from")) << r.err;
  // A board without the note: said, and nothing compared.
  std::filesystem::copy_file(t / "inch.tpl", t / "plain.vek");
  r = t.back("plain.vek", "changed.pcb", "plain.rou", false);
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_TRUE(has(r.err, "The board has no CheckSum note")) << r.err;
  EXPECT_FALSE(has(r.err, "is not the one the board was made from")) << r.err;
}

TEST(Protelback, TheLinesAheadOfTheFirstComponent) {
  BackRun t;
  std::string text = testutil::readFile(fixture("v4_small.pcb"));
  const size_t eol = text.find('\n');
  text.insert(eol + 1, "a remark\n\n1 2 3 4 5 6 7 8 9 10\n");
  testutil::writeFile(t / "counted.pcb", text);
  const std::string out = t.roundTrip(t / "counted.pcb");
  const auto ls = lines(out);
  ASSERT_GT(ls.size(), 4u);
  EXPECT_EQ(ls[1], "a remark");
  EXPECT_EQ(ls[2], "");
  const auto v = numbers(ls[3]);
  ASSERT_EQ(v.size(), 10u) << ls[3];
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[5], count(out, "FV")); // the vias written
  EXPECT_EQ(v[9], 10);
  EXPECT_EQ(ls[4], "COMP");
}

TEST(Protelback, NetDefinitionsBeyondTheBoardsNets) {
  BackRun t;
  ASSERT_EQ(t.extract(fixture("v6_sub150.pcb"), "vias.tpl").exit, 0);
  std::string text = testutil::readFile(fixture("v6_sub150.pcb"));
  std::string more;
  for (int i = 0; i < 200; ++i)
    more += "NETDEF\nEXTRA" + std::to_string(i) + "\n(\n1 1\n)\n";
  text.insert(text.find("DEFAULTS"), more);
  testutil::writeFile(t / "many.pcb", text);
  Result r = t.back("out.vek", "many.pcb", "many.rou");
  EXPECT_EQ(r.exit, 0) << r.err;
  const std::string out = testutil::readFile(t / "many.rou");
  EXPECT_EQ(count(out, "NETDEF"), 2) << out;
  EXPECT_EQ(count(out, "EXTRA7"), 0);
}

TEST(Protelback, ALongSubVersionWord) {
  BackRun t;
  std::string text = testutil::readFile(fixture("v6_sub270.pcb"));
  text.replace(0, text.find('\n'), "PCB FILE 6 VERSION 2.7000000000000000001");
  testutil::writeFile(t / "long.pcb", text);
  const std::string out = t.roundTrip(t / "long.pcb", "vias.tpl");
  // The long arrangement: a track's second line holds three values.
  EXPECT_GT(count(out, " 0 0 0"), 0) << out;
}

// The peer that reads version 4 files reads from our copy what it reads
// from the source: components, holes (pads and vias) and copper tracks;
// and the nets of the copy's definitions are the board's nets. The peer
// leaves out every component of a file with net definitions, so those
// counts are taken without them.
TEST(Protelback, ThePeerReadsTheCopyAsTheSource) {
  const char *const peer = "/usr/bin/pcb-rnd";
  if (access(peer, X_OK) != 0) GTEST_SKIP() << "pcb-rnd is not installed";
  auto stat = [&](Folder &t, const std::string &file) {
    const std::string script = "LoadFrom(Layout, " + file + ")\nExport(stat, --outfile, " +
                               std::string(t / "stat.txt") + ")\n";
    testutil::writeFile(t / "peer.txt", script);
    const std::string cmd =
        std::string(peer) + " --gui batch < " + std::string(t / "peer.txt") + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::map<std::string, int> c;
    const std::string s = testutil::readFile(t / "stat.txt");
    std::smatch m;
    if (std::regex_search(s, m, std::regex("ha:subcircuits \\{\\s*total=([0-9]+)")))
      c["components"] = std::stoi(m[1]);
    if (std::regex_search(s, m, std::regex("holes_plated=([0-9]+)"))) c["holes"] = std::stoi(m[1]);
    if (std::regex_search(s, m, std::regex("ha:input \\{\\s*nets=([0-9]+)")))
      c["nets"] = std::stoi(m[1]);
    return c;
  };
  auto withoutNetDefs = [](const std::string &text) {
    const size_t from = text.find("\nNETDEF\n"), to = text.find("\nENDPCB");
    if (from == std::string::npos || to == std::string::npos) return text;
    return text.substr(0, from) + text.substr(to);
  };
  std::vector<std::string> inputs = {fixture("v4_small.pcb")};
  const std::string sample = protel_test::sampleFile("protel-v4-PRJ2.PCB");
  if (!sample.empty()) inputs.push_back(sample);
  for (const std::string &input : inputs) {
    BackRun t;
    const std::string src = testutil::readFile(input);
    const std::string out = t.roundTrip(input);
    testutil::writeFile(t / "src.pcb", withoutNetDefs(src));
    testutil::writeFile(t / "copy.pcb", withoutNetDefs(out));
    auto a = stat(t, t / "src.pcb"), b = stat(t, t / "copy.pcb");
    EXPECT_EQ(b["components"], a["components"]) << input;
    EXPECT_EQ(b["holes"], a["holes"]) << input;
    EXPECT_EQ(count(out, "FV"), count(src, "FV")) << input;
    auto n = stat(t, t / "out.rou");
    const std::string d = t.dump();
    EXPECT_EQ(n["nets"], protel_test::countLines(d, "net ")) << input;
  }
}

// A net's width comes back from a copy read again, also for a net whose
// one pin makes no connection.
TEST(Protelback, NetWidthsComeBackFromTheCopy) {
  BackRun t;
  const std::string copy = t.roundTrip(fixture("v6_sub210.pcb"), "vias.tpl");
  ASSERT_FALSE(copy.empty());
  const std::string first = t.dump();
  testutil::writeFile(t / "copy.pcb", copy);
  Result r = t.extract(t / "copy.pcb", "vias.tpl");
  ASSERT_EQ(r.exit, 0) << r.err;
  const std::string second = t.dump();
  EXPECT_EQ(protel_test::countLines(first, "net ", {"name=\"GND\"", " W=20 "}), 1) << first;
  EXPECT_EQ(protel_test::countLines(second, "net ", {"name=\"GND\"", " W=20 "}), 1) << copy << "\n"
                                                                                    << second;
}

// A component turned over to the other side takes its own tracks to the
// other side's layers: top overlay to bottom overlay, in either version.
TEST(Protelback, AMirroredComponentsTracksChangeSides) {
  struct Case {
    const char *file, *templ, *comp;
    size_t layerAt; // the layer's place among the track line's numbers
    long top, bottom;
  } cases[] = {
      {"v4_small.pcb", "inch.tpl", "R1", 5, 7, 8},
      {"v6_sub150.pcb", "vias.tpl", "U1", 7, 17, 18},
  };
  for (const Case &c : cases) {
    BackRun t;
    const std::string source = fixture(c.file);
    // The layers of the component's own tracks, in the block that names it.
    auto trackLayers = [&](const std::string &text) {
      std::vector<long> layers;
      const auto ls = lines(text);
      bool in = false;
      for (size_t i = 0; i + 1 < ls.size(); ++i) {
        // The designator follows the footprint's name (version 4) or the
        // component's designator record (version 6).
        if (ls[i] == "COMP")
          in = std::find(ls.begin() + i + 1, ls.begin() + std::min(i + 7, ls.size()), c.comp) !=
               ls.begin() + std::min(i + 7, ls.size());
        if (ls[i] == "ENDCOMP") in = false;
        if (in && ls[i] == "CT") layers.push_back(numbers(ls[i + 1]).at(c.layerAt));
      }
      return layers;
    };
    const std::string before = t.roundTrip(source, c.templ);
    ASSERT_EQ(trackLayers(before), std::vector<long>{c.top}) << c.file << "\n" << before;
    {
      Board b(t / "out.vek");
      const int16_t comp = CompFind(c.comp);
      ASSERT_GT(comp, 0) << c.file;
      kv::CompMirror(comp, 0);
      b.save();
    }
    Result r = t.back("out.vek", source, "mirrored.rou");
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string after = testutil::readFile(t / "mirrored.rou");
    EXPECT_EQ(trackLayers(after), std::vector<long>{c.bottom}) << c.file << "\n" << after;
  }
}

} // namespace
