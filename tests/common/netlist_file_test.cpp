// The translators' netlist file writer: a netlist written through it, in
// the order a reader meets its records (components, nets and pins mixed),
// is exactly the bytes laid down by hand, and a record of another kind goes
// through its scratch record whole.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/records.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/mem.h"
#include "boarddb/services/str.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/boarddb/file_bytes.h"
#include "tests/testutil.h"
#include "translators/common/netlist_file.h"

namespace {

using filebytes::File;
using filebytes::Rec;

// One record of the netlist: a component, a net or a pin, with its name.
struct Step {
  char kind; // 'c', 'n' or 'p'
  const char *name;
  int comp, net; // a pin's
};

// Pins between components and nets: each pin reference keeps only its own
// fields, whatever was written between two pins.
const std::vector<Step> kSteps = {
    {.kind = 'c', .name = "U1", .comp = 0, .net = 0},
    {.kind = 'n', .name = "GND", .comp = 0, .net = 0},
    {.kind = 'p', .name = "7", .comp = 1, .net = 1},
    {.kind = 'c', .name = "R1", .comp = 0, .net = 0},
    {.kind = 'p', .name = "1", .comp = 2, .net = 1},
    {.kind = 'n', .name = "VCC", .comp = 0, .net = 0},
    {.kind = 'p', .name = "14", .comp = 1, .net = 2},
    {.kind = 'p', .name = "2", .comp = 2, .net = 2},
};

std::string handLaid() {
  File f;
  f.header(1, 501, 49, kv::FILE_SIGNATURE).frame(KIND_DB, std::string(1054, '\0'));
  int comps = 0, nets = 0;
  for (const Step &s : kSteps) {
    f.name(s.name);
    if (s.kind == 'c')
      f.frame(KIND_COMP, Rec(60).u32(0, uint32_t(30001 + ++comps)).b);
    else if (s.kind == 'n')
      f.frame(KIND_NET, Rec(44)
                            .u32(0, uint32_t(30001 + ++nets))
                            .i32(8, 32639)
                            .u32(12, 0xFFFFFFFF)
                            .u8(24, 50)
                            .u8(25, 16)
                            .b);
    else
      f.frame(KIND_CONN, Rec(36).i16(20, int16_t(s.comp)).i16(24, 10000).i16(28, int16_t(s.net)).b);
  }
  f.header(20, 501, 49, kv::FILE_SIGNATURE);
  return f.b;
}

// The steps through the writer, each name put in by writeName.
template <class WriteName> void writeSteps(WriteName writeName) {
  int comps = 0, nets = 0;
  for (const Step &s : kSteps) {
    writeName(s);
    if (s.kind == 'c')
      tr::WriteComponent(++comps);
    else if (s.kind == 'n')
      tr::WriteNet(++nets);
    else
      tr::WritePinRef(s.comp, s.net);
  }
}

class NetlistWriter : public ::testing::Test {
protected:
  void TearDown() override { closeAllBoards(); }
  testutil::TempDir dir;
  testutil::SinkGuard sink;
};

TEST_F(NetlistWriter, WritesTheFileLaidDownByHand) {
  const std::string path = dir / "out.vkn";
  const int lent = kv::ScratchRecordsLent();
  ASSERT_TRUE(tr::BeginNetlist(path.c_str()));
  writeSteps([](const Step &s) { tr::WriteName(s.name); });
  ASSERT_TRUE(tr::EndNetlist(path.c_str()));
  EXPECT_EQ(testutil::readFile(path), handLaid());
  EXPECT_EQ(kv::ScratchRecordsLent(), lent) << "the scratch record is returned";
}

// Names handed over in any case are written in capitals: the file of the
// same names in capitals, with every byte but a..z as it was, at any
// length a name may have.
TEST_F(NetlistWriter, NamesInCapitalsAreTheNamesMadeCapitalByTheLibrary) {
  const std::string path = dir / "out.vkn", upper = dir / "upper.vkn";
  ASSERT_TRUE(tr::BeginNetlist(path.c_str()));
  // What lies past a name is not the name's: it stays out of the record.
  auto inRoom = [](const std::string &name) {
    static char room[264];
    std::memset(room, 'z', sizeof room);
    std::memcpy(room, name.data(), name.size());
    return std::string_view(room, name.size());
  };
  writeSteps([&](const Step &s) {
    std::string lower = s.name;
    for (char &c : lower)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    tr::WriteNameUpper(inRoom(lower));
  });
  ASSERT_TRUE(tr::EndNetlist(path.c_str()));
  EXPECT_EQ(testutil::readFile(path), handLaid());

  const std::string names[] = {"",
                               "a",
                               "n$12_b",
                               "mixed Case ~`{z",
                               "\xe9t\xe9\xff\x80z",
                               std::string(15, 'q'),
                               std::string(16, 'q'),
                               std::string(17, 'q'),
                               std::string(255, 'y')};
  ASSERT_TRUE(tr::BeginNetlist(path.c_str()));
  for (const std::string &n : names)
    tr::WriteNameUpper(inRoom(n));
  ASSERT_TRUE(tr::EndNetlist(path.c_str()));
  ASSERT_TRUE(tr::BeginNetlist(upper.c_str()));
  for (const std::string &n : names) {
    char buf[256];
    LstrToUpper(buf, sizeof buf, n.c_str());
    tr::WriteName(buf);
  }
  ASSERT_TRUE(tr::EndNetlist(upper.c_str()));
  EXPECT_EQ(testutil::readFile(path), testutil::readFile(upper));
}

TEST_F(NetlistWriter, ARecordOfAnotherKindGoesThroughWhole) {
  const std::string path = dir / "out.vkn";
  ASSERT_TRUE(tr::BeginNetlist(path.c_str()));
  tr::WriteName("DIP14");
  DbDefault(KIND_SYM, tr::NetlistRecord(), 3);
  tr::WriteRecord(KIND_SYM, tr::NetlistRecord());
  ASSERT_TRUE(tr::EndNetlist(path.c_str()));

  ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
  kv::RecordBuffer buf;
  std::vector<int> kinds;
  for (int16_t kind = -1; kind != KIND_EOF && kind != 0;) {
    kv::DbRead(&kind, buf.get());
    kinds.push_back(kind);
    if (kind == KIND_SYM) {
      EXPECT_EQ(static_cast<const Sym *>(buf.get())->hdr.name, 30004u);
    }
  }
  DbCloseFile("r");
  EXPECT_EQ(kinds, (std::vector<int>{KIND_HEADER, KIND_DB, KIND_NAME, KIND_SYM, KIND_EOF}));
}

TEST_F(NetlistWriter, AFileThatCannotBeCreatedLeavesNothingOpen) {
  const int lent = kv::ScratchRecordsLent();
  EXPECT_FALSE(tr::BeginNetlist((dir / "no/such/folder/out.vkn").c_str()));
  EXPECT_EQ(kv::ScratchRecordsLent(), lent);
  // The writer starts over cleanly after the failure.
  ASSERT_TRUE(tr::BeginNetlist((dir / "out.vkn").c_str()));
  EXPECT_TRUE(tr::EndNetlist((dir / "out.vkn").c_str()));
}

} // namespace
