// The netlist file: written record by record as the netlist extractors
// write it, it is exactly the bytes laid down by hand, it reads back record
// by record, and its dump gives every record its names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/dump.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/mem.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/boarddb/file_bytes.h"
#include "tests/golden.h"
#include "tests/testutil.h"

namespace {

using filebytes::File;
using filebytes::Rec;

// One pin reference. comp and net are positions in kParts and kNets counted from 1, the way
// records refer to each other in the file; pin is written as a name record ahead of the
// connection.
struct Pin {
  int comp;
  const char *pin;
  int net;
};
struct Part {
  std::vector<std::string> names; // reference, part name, footprint
};

const std::vector<Part> kParts = {{{"U1", "7400", "DIP14"}}, {{"R1", "RES"}}};
const std::vector<std::string> kNets = {"GND", "VCC"};
const std::vector<Pin> kPins = {{1, "7", 1}, {1, "14", 2}, {2, "1", 2}, {2, "2", 1}};

// The netlist as the extractors write it: header, an all-zero board header,
// each component and net after its names, pin references after the
// component and net they name, the end record.
void writeNetlist(const std::string &path) {
  // One buffer serves records of different kinds in turn, so what one step leaves in it is still
  // there for the next unless it is cleared or filled by DbDefault.
  void *rec = MemAllocUnion();
  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  DbWrite(KIND_HEADER, rec);
  std::memset(rec, 0, sizeof(Db));
  DbWrite(KIND_DB, rec);
  auto name = [&](const std::string &s) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", s.c_str());
    DbWrite(KIND_NAME, text);
  };
  for (size_t c = 0; c < kParts.size(); ++c) {
    for (const auto &n : kParts[c].names)
      name(n);
    // DbDefault takes the number counted from 1: U1 is component 1 and gets 30001 + 1 = 30002 in
    // its first field, as netlistBytes spells out.
    DbDefault(KIND_COMP, rec, int16_t(c + 1));
    DbWrite(KIND_COMP, rec);
  }
  for (size_t n = 0; n < kNets.size(); ++n) {
    name(kNets[n]);
    DbDefault(KIND_NET, rec, int16_t(n + 1));
    Net &net = *static_cast<Net *>(rec);
    // This has to follow DbDefault, which fills the record; ItReadsBackRecordByRecord expects W to
    // be 0.
    net.minWidth = net.W = net.maxWidth = 0;
    DbWrite(KIND_NET, rec);
  }
  // Pin references come last because they point at components and nets by number, and a reader can
  // resolve those only once it has them.
  for (const Pin &p : kPins) {
    name(p.pin);
    DbDefault(KIND_CONN, rec, 0);
    Conn &c = *static_cast<Conn *>(rec);
    c.compA = int16_t(p.comp);
    // The pin is found through the name record just written, not by a number; in the bytes this is
    // the 10000 at offset 24.
    c.pinA = PIN_BY_NAME;
    c.net = int16_t(p.net);
    c.corners = 0;
    DbWrite(KIND_CONN, rec);
  }
  DbWrite(KIND_EOF, rec);
  EXPECT_EQ(DbCloseFile("w"), 1);
  MemFreeUnion(rec);
}

// The same file laid down byte by byte.
std::string netlistBytes() {
  File f;
  f.header(1, 501, 49, kv::FILE_SIGNATURE).frame(KIND_DB, std::string(1054, '\0'));
  for (size_t c = 0; c < kParts.size(); ++c) {
    for (const auto &n : kParts[c].names)
      f.name(n);
    f.frame(KIND_COMP, Rec(60).u32(0, uint32_t(30001 + c + 1)).b);
  }
  for (size_t n = 0; n < kNets.size(); ++n) {
    f.name(kNets[n]);
    f.frame(KIND_NET, Rec(44)
                          .u32(0, uint32_t(30001 + n + 1))
                          .i32(8, 32639)
                          .u32(12, 0xFFFFFFFF)
                          .u8(24, 50)
                          .u8(25, 16)
                          .b);
  }
  for (const Pin &p : kPins) {
    f.name(p.pin);
    // For pin 14 of U1 this puts component 1 at offset 20, the by-name mark 10000 at 24 and net 2
    // (VCC) at 28.
    f.frame(KIND_CONN, Rec(36).i16(20, int16_t(p.comp)).i16(24, 10000).i16(28, int16_t(p.net)).b);
  }
  // The end record has the same layout as the opening header, with kind 20 in place of 1.
  f.header(20, 501, 49, kv::FILE_SIGNATURE);
  return f.b;
}

class NetlistFile : public ::testing::Test {
protected:
  // gtest runs this before the members are destroyed, so boards are closed while the temporary
  // directory still exists.
  void TearDown() override { closeAllBoards(); }
  testutil::TempDir dir;
  testutil::SinkGuard sink;
};

TEST_F(NetlistFile, WrittenRecordByRecordItIsTheFileLaidDownByHand) {
  const std::string path = dir / "design.vkn";
  writeNetlist(path);
  EXPECT_EQ(testutil::readFile(path), netlistBytes());
}

// A reader in the manner of the engineering-change program's: names are
// collected, then given to the record that follows.
TEST_F(NetlistFile, ItReadsBackRecordByRecord) {
  const std::string path = dir / "design.vkn";
  testutil::writeFile(path, netlistBytes());
  ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
  void *rec = MemAllocUnion();
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> comps;
  std::vector<std::string> nets;
  std::vector<std::string> pins; // "comp.pin-net"
  int16_t kind = 0;
  bool header = false;
  while (kv::DbRead(&kind, rec) > 0 && kind != 0) {
    switch (kind) {
    case KIND_HEADER:
      header = true;
      break;
    case KIND_NAME:
      // The text is copied, since the next read reuses rec.
      names.emplace_back(static_cast<const char *>(rec));
      break;
    case KIND_DB:
      EXPECT_EQ(static_cast<const Db *>(rec)->layerCount, 0);
      break;
    case KIND_COMP:
      comps.push_back(names);
      break;
    case KIND_NET:
      ASSERT_EQ(names.size(), 1u);
      nets.push_back(names[0]);
      EXPECT_EQ(static_cast<const Net *>(rec)->W, 0);
      break;
    case KIND_CONN: {
      const Conn &c = *static_cast<const Conn *>(rec);
      ASSERT_EQ(names.size(), 1u);
      // These bounds keep the lookups below inside comps and nets, which hold only the records
      // read so far.
      ASSERT_GE(c.compA, 1);
      ASSERT_LE(size_t(c.compA), comps.size());
      ASSERT_GE(c.net, 1);
      ASSERT_LE(size_t(c.net), nets.size());
      EXPECT_EQ(c.pinA, PIN_BY_NAME);
      // Numbers count from 1, vectors from 0: component 1, name 7 and net 1 give comps[0][0] and
      // nets[0], so U1.7-GND.
      pins.push_back(comps[size_t(c.compA - 1)][0] + "." + names[0] + "-" +
                     nets[size_t(c.net - 1)]);
      break;
    }
    default:
      break;
    }
    // Names belong only to the next record of another kind. Without the clearing, R1 would also
    // carry U1, 7400 and DIP14.
    if (kind != KIND_NAME) names.clear();
    // Leaving here keeps kind at KIND_EOF, so the check after the loop can tell a complete file
    // from a read that stopped early.
    if (kind == KIND_EOF) break;
  }
  EXPECT_EQ(kind, KIND_EOF);
  EXPECT_TRUE(header);
  EXPECT_EQ(DbCloseFile("r"), 1);
  MemFreeUnion(rec);
  ASSERT_EQ(comps.size(), 2u);
  EXPECT_EQ(comps[0], (std::vector<std::string>{"U1", "7400", "DIP14"}));
  EXPECT_EQ(comps[1], (std::vector<std::string>{"R1", "RES"}));
  EXPECT_EQ(nets, (std::vector<std::string>{"GND", "VCC"}));
  EXPECT_EQ(pins, (std::vector<std::string>{"U1.7-GND", "U1.14-VCC", "R1.1-VCC", "R1.2-GND"}));
}

TEST_F(NetlistFile, ItsDumpGivesEachRecordItsNames) {
  const std::string path = dir / "design.vkn";
  testutil::writeFile(path, netlistBytes());
  std::string out;
  EXPECT_TRUE(kv::DumpRecordFile(path.c_str(), out));
  golden::expectText(out, "dump/netlist.txt");
  EXPECT_EQ(kv::CurrentDb(), nullptr) << "the dump's own board is gone again";
}

TEST_F(NetlistFile, ItsRawDumpShowsTheFrames) {
  const std::string path = dir / "design.vkn";
  testutil::writeFile(path, netlistBytes());
  std::string out;
  EXPECT_TRUE(kv::DumpRawFile(path.c_str(), out));
  golden::expectText(out, "dump/netlist.raw.txt");
}

TEST_F(NetlistFile, ADumpOfATruncatedFileEndsWithItsError) {
  const std::string path = dir / "cut.vkn";
  std::string bytes = netlistBytes();
  // The end record is 44 bytes long, so dropping 30 cuts inside it: its kind and length can still
  // be read, its contents cannot.
  testutil::writeFile(path, bytes.substr(0, bytes.size() - 30));
  std::string out, raw;
  EXPECT_FALSE(kv::DumpRecordFile(path.c_str(), out));
  EXPECT_NE(out.find("\nerror 21188\n"), std::string::npos) << out;
  EXPECT_FALSE(kv::DumpRawFile(path.c_str(), raw));
  EXPECT_NE(raw.find(" error 21188: kind 20 length 44\n"), std::string::npos) << raw;
}

} // namespace
