// What a peer tool that reads version 4 Protel files (pcb-rnd, in batch
// mode) reads from the files protelimp reads, beside what protelimp made of
// them: components, copper tracks, and holes. The peer leaves out every
// component of a file that has NETDEF records, so it is given the file with
// those records removed. Skipped where the peer is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/protel/protel_fixture.h"

namespace {

using protel_test::countLines;
using protel_test::Folder;

const char *const kPeer = "/usr/bin/pcb-rnd";

struct PeerCounts {
  int components = -1, copperLines = 0, holes = -1;
};

// The board statistics the peer writes of the file.
PeerCounts peerRead(Folder &t, const std::string &file) {
  const std::string script = "LoadFrom(Layout, " + file + ")\nExport(stat, --outfile, " +
                             std::string(t / "stat.txt") + ")\n";
  testutil::writeFile(t / "peer.txt", script);
  const std::string cmd =
      std::string(kPeer) + " --gui batch < " + std::string(t / "peer.txt") + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string stat = testutil::readFile(t / "stat.txt");
  PeerCounts c;
  std::smatch m;
  if (std::regex_search(stat, m, std::regex("ha:subcircuits \\{\\s*total=([0-9]+)")))
    c.components = std::stoi(m[1]);
  if (std::regex_search(stat, m, std::regex("holes_plated=([0-9]+)"))) c.holes = std::stoi(m[1]);
  const std::regex copper("name=\\{(top|bottom) copper\\}[^}]*?lines=([0-9]+)");
  for (auto it = std::sregex_iterator(stat.begin(), stat.end(), copper);
       it != std::sregex_iterator(); ++it)
    c.copperLines += std::stoi((*it)[2]);
  return c;
}

// The records of a kind in the file: lines that hold only the keyword.
int records(const std::string &text, const char *keyword) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);)
    n += line == keyword ? 1 : 0;
  return n;
}

// The last count protelimp showed of the copper tracks it read.
int copperTracks(const std::string &err) {
  int n = 0;
  std::smatch m;
  const std::regex re("Copper tracks: ([0-9]+)");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), re); it != std::sregex_iterator();
       ++it)
    n = std::stoi((*it)[1]);
  return n;
}

// The file without its NETDEF records.
std::string withoutNetDefs(const std::string &text) {
  const size_t from = text.find("\nNETDEF\n"), to = text.find("\nENDPCB");
  if (from == std::string::npos || to == std::string::npos) return text;
  return text.substr(0, from) + text.substr(to);
}

TEST(ProtelPeer, ThePeerReadsWhatProtelimpReads) {
  if (access(kPeer, X_OK) != 0) GTEST_SKIP() << "pcb-rnd is not installed";
  std::vector<std::string> inputs = {KORVEL_TEST_DATA "/protel/v4_small.pcb"};
  const std::string sample = protel_test::sampleFile("protel-v4-PRJ2.PCB");
  if (!sample.empty()) inputs.push_back(sample);
  for (const std::string &input : inputs) {
    Folder t;
    const std::string text = withoutNetDefs(testutil::readFile(input));
    testutil::writeFile(t / "in.pcb", text);
    e2e::Result r = t.extract(t / "in.pcb", "inch.tpl");
    ASSERT_EQ(r.exit, 0) << input << "\n" << r.err;
    const std::string d = t.dump();
    const int nonComp = countLines(d, "comp ", {"name=\"NONCOMP\""});
    const PeerCounts peer = peerRead(t, t / "in.pcb");
    EXPECT_EQ(peer.components, countLines(d, "comp ") - nonComp) << input;
    EXPECT_EQ(peer.copperLines, copperTracks(r.err)) << input;
    // Every pad and via has its hole: the pads of the components, the free
    // vias, and the free pads that met a plane and became vias (those that
    // did not are NONCOMP's).
    const int pads = protel_test::padsOfComponents(d);
    const int planeVias = records(text, "FP") - protel_test::padsOfComponents(d, "NONCOMP");
    EXPECT_EQ(peer.holes, pads + records(text, "FV") + planeVias) << input;
  }
}

} // namespace
