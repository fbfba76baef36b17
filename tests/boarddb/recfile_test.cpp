// Record files: frames assembled by hand read as they must, every kind
// written and read back, the refusals of DbRead and the fatal misuses of
// the channels, and outputs that appear only when written whole.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/name_state.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/block_reader.h"
#include "boarddb/files/dump.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/str.h"
#include "tests/boarddb/board_fixture.h"
#include "tests/boarddb/file_bytes.h"
#include "tests/testutil.h"

namespace {

using filebytes::File;
using filebytes::Rec;

// The library's scratch record, read as any record struct.
struct Buf : kv::RecordBuffer {
  template <class T> T &as() { return *static_cast<T *>(get()); }
};

class RecordFile : public ::testing::Test {
protected:
  void TearDown() override {
    // A test that ended in a fatal error may leave a channel open, or the
    // block readers reading in place.
    if (kv::DbFileIsOpen('r')) DbCloseFile("r");
    if (kv::DbFileIsOpen('w')) DbCloseFile("w");
    kv::SetBlockReadersInPlace(false);
    closeAllBoards();
  }
  std::string put(const File &f, const std::string &name = "in.vek") {
    std::string path = dir / name;
    testutil::writeFile(path, f.b);
    return path;
  }
  // Opens the bytes of f and reads past its file header.
  void openPastHeader(const File &f) {
    ASSERT_EQ(DbOpenFile(put(f).c_str(), "r"), 1);
    int16_t kind = -1;
    ASSERT_EQ(kv::DbRead(&kind, buf.get()), 44);
    ASSERT_EQ(kind, KIND_HEADER);
  }
  int32_t next(int16_t &kind) {
    kind = -1;
    return kv::DbRead(&kind, buf.get());
  }
  testutil::TempDir dir;
  Buf buf;
  testutil::SinkGuard sink;
};

TEST_F(RecordFile, HandMadeRecordsReadAsTheirFields) {
  File f;
  f.header(1, 501, 48)
      .name("U1")
      .frame(KIND_COMP, Rec(60)
                            .u32(0, 0x55310000)
                            .i32(4, -9)
                            .i32(24, 12000)
                            .i32(28, -3000)
                            .u16(36, 0x0220)
                            .i16(38, 2)
                            .i16(44, 5400)
                            .b)
      .frame(KIND_SYM, Rec(48 + 16 * 2)
                           .u32(0, 7)
                           .i16(8, 2)
                           .i16(14, 3)
                           .i32(48 + 4, 600)
                           .i16(48 + 12, 4)
                           .i32(64 + 8, -600)
                           .u8(64 + 15, 1)
                           .b)
      .eof(49);
  openPastHeader(f);
  EXPECT_EQ(kv::DbFileVersion(), 48);
  int16_t kind;
  ASSERT_EQ(next(kind), 3);
  EXPECT_EQ(kind, KIND_NAME);
  EXPECT_STREQ(static_cast<const char *>(buf.get()), "U1");

  ASSERT_EQ(next(kind), 60);
  ASSERT_EQ(kind, KIND_COMP);
  const Comp &c = buf.as<Comp>();
  EXPECT_EQ(c.name, 0x55310000u);
  EXPECT_EQ(c.id, -9);
  EXPECT_EQ(c.x, 12000);
  EXPECT_EQ(c.y, -3000);
  EXPECT_EQ(c.flags, 0x0220);
  EXPECT_EQ(c.footprint, 2);
  EXPECT_EQ(c.rotation, 5400);

  ASSERT_EQ(next(kind), 80);
  ASSERT_EQ(kind, KIND_SYM);
  const Sym &s = buf.as<Sym>();
  EXPECT_EQ(s.hdr.name, 7u);
  EXPECT_EQ(s.hdr.pads, 2);
  EXPECT_EQ(s.hdr.Derived, 3);
  EXPECT_EQ(s.pad[1].x, 600);
  EXPECT_EQ(s.pad[1].thru, 4);
  EXPECT_EQ(s.pad[2].y, -600);
  EXPECT_EQ(s.pad[2].options, 1);

  ASSERT_EQ(next(kind), 44);
  EXPECT_EQ(kind, KIND_EOF);
  EXPECT_EQ(kv::DbFileVersion(), 49);
  EXPECT_EQ(next(kind), kv::ERR_READ_NO_FRAME);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(DbCloseFile("r"), 0) << "the read past the end counts as an I/O error";
}

// A fixed-size record shorter than its kind lies over the default record;
// a longer one is cut, and the stream goes on at the next frame.
TEST_F(RecordFile, ShortRecordsAreCompletedAndLongOnesCut) {
  File f;
  f.header()
      .frame(KIND_COMP, Rec(40).u32(0, 0x41000000).i32(24, 77).b)
      .frame(KIND_NET, Rec(12).u32(0, 0x4E000000).i32(8, 5).b)
      .frame(KIND_NET, Rec(50).i32(8, 6).u8(25, 4).u8(44, 0xEE).u8(49, 0xEE).b)
      .frame(KIND_COLOR, Rec(12).u8(0, 4).u32(8, 0x123456).b)
      .eof();
  openPastHeader(f);
  int16_t kind;
  ASSERT_EQ(next(kind), 60) << "a component of 40 bytes reads as 60";
  EXPECT_EQ(buf.as<Comp>().x, 77);
  EXPECT_EQ(buf.as<Comp>().partName, 0u);
  EXPECT_EQ(buf.as<Comp>().Value, 0u);

  ASSERT_EQ(next(kind), 44);
  const Net &n = buf.as<Net>();
  EXPECT_EQ(n.name, 0x4E000000u);
  EXPECT_EQ(n.Color, 5) << "the bytes read win over the default";
  EXPECT_EQ(n.layerMask, 0xFFFFFFFFu) << "the rest comes from the default net";
  EXPECT_EQ(n.minWidth, 10);
  EXPECT_EQ(n.W, 10);
  EXPECT_EQ(n.maxWidth, 10);
  EXPECT_EQ(n.Weight, 50);
  EXPECT_EQ(n.Reconn, RECONN_STD);

  ASSERT_EQ(next(kind), 44) << "a net of 50 bytes is cut to 44";
  EXPECT_EQ(buf.as<Net>().Color, 6);
  EXPECT_EQ(buf.as<Net>().Reconn, 4);
  ASSERT_EQ(next(kind), 12);
  EXPECT_EQ(kind, KIND_COLOR);
  EXPECT_EQ(buf.as<Color>().Value, 0x123456u);
  ASSERT_EQ(next(kind), 44);
  EXPECT_EQ(kind, KIND_EOF);
  EXPECT_EQ(DbCloseFile("r"), 1);
}

// Each malformed frame or record gives its code with kind 0.
TEST_F(RecordFile, MalformedRecordsAreRefusedWithTheirCodes) {
  auto sym = [](int16_t pads, size_t len) { return Rec(len).i16(8, pads).b; };
  auto pack = [](int16_t pins, size_t len) { return Rec(len).i16(8, pins).b; };
  auto conn = [](int16_t corners, size_t len) { return Rec(len).i16(34, corners).b; };
  auto obs = [](int16_t corners, size_t len) { return Rec(len).i16(46, corners).b; };
  struct Case {
    const char *what;
    File after; // the bytes after a good file header
    int32_t code;
  } cases[] = {
      {"end right after the file header", File{}, 21186},
      {"a frame of two bytes", File{}.bytes("\x0a\x00"), 21186},
      {"length 0", File{}.rawFrame(KIND_NET, 0, ""), 21187},
      {"length 32049", File{}.rawFrame(KIND_NET, 32049, std::string(32049, '\0')), 21187},
      {"kind 0", File{}.frame(0, Rec(44).b), 21187},
      {"kind 32768", File{}.frame(32768, Rec(44).b), 21187},
      {"data ends early", File{}.rawFrame(KIND_NET, 44, Rec(20).b), 21188},
      {"file header of 46 bytes", File{}.frame(KIND_HEADER, Rec(46).u16(40, 501).b), 21120},
      {"end record of 43 bytes", File{}.frame(KIND_EOF, Rec(43).u16(40, 501).b), 21120},
      {"version 500", File{}.header(1, 500), 21124},
      {"end record of version 502", File{}.header(20, 502), 21124},
      {"name with NUL bytes after its end", File{}.frame(KIND_NAME, std::string("ab\0\0\0", 5)),
       21160},
      {"name without a NUL", File{}.frame(KIND_NAME, "abc"), 21160},
      {"note with an inner NUL", File{}.frame(KIND_NOTE, std::string("a\0b\0", 4)), 21160},
      {"footprint of 3 pads in the length of 2", File{}.frame(KIND_SYM, sym(3, 48 + 32)), 21150},
      {"footprint of -1 pads", File{}.frame(KIND_SYM, sym(-1, 32)), 21150},
      {"footprint too short for its count", File{}.frame(KIND_SYM, Rec(8).b), 21150},
      {"package of 2001 pins", File{}.frame(KIND_PACK, pack(2001, 32 + 16 * 2001)), 21151},
      {"package of 1 pin in 40 bytes", File{}.frame(KIND_PACK, pack(1, 40)), 21151},
      {"connection of 2 corners in 50 bytes", File{}.frame(KIND_CONN, conn(2, 50)), 21175},
      {"connection of 1001 corners", File{}.frame(KIND_CONN, conn(1001, 36 + 12 * 1001)), 21175},
      {"obstacle of 1002 corners", File{}.frame(KIND_OBS, obs(1002, 48 + 12 * 1002)), 21180},
      {"obstacle of -3 corners", File{}.frame(KIND_OBS, obs(-3, 48)), 21180},
      {"kind 21", File{}.frame(21, Rec(20).b), 21185},
      {"kind 23", File{}.frame(23, Rec(20).b), 21185},
      {"kind 26", File{}.frame(26, Rec(20).b), 21185},
      {"kind 31", File{}.frame(31, Rec(20).b), 21185},
      {"kind 32", File{}.frame(32, Rec(20).b), 21185},
      {"kind 1000", File{}.frame(1000, Rec(20).b), 21185},
      {"kind 32767", File{}.frame(32767, Rec(20).b), 21185},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    File f;
    f.header().bytes(c.after.b);
    openPastHeader(f);
    int16_t kind;
    EXPECT_EQ(next(kind), c.code);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(DbCloseFile("r"), 0);
  }
}

// The largest record the writer writes is a footprint of 2000 pads, 32048
// bytes; the reader takes it, from our writer and from hand-made bytes.
TEST_F(RecordFile, TheLargestFootprintIsWrittenAndReadBack) {
  Buf sym;
  DbDefault(KIND_SYM, sym.get(), 1);
  Sym &s = sym.as<Sym>();
  s.hdr.pads = SYM_MAX_PADS;
  for (int i = 1; i <= SYM_MAX_PADS; ++i)
    s.pad[i].x = i * 3, s.pad[i].y = -i, s.pad[i].thru = int16_t(i % 7 + 1);
  const std::string path = dir / "big.vek";
  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  Buf h;
  ASSERT_EQ(DbWrite(KIND_HEADER, h.get()), 1);
  ASSERT_EQ(DbWrite(KIND_SYM, sym.get()), 1);
  ASSERT_EQ(DbWrite(KIND_EOF, h.get()), 1);
  ASSERT_EQ(DbCloseFile("w"), 1);
  EXPECT_EQ(std::filesystem::file_size(path), 48u + 4 + 32048 + 48);

  ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
  int16_t kind;
  ASSERT_EQ(next(kind), 44);
  ASSERT_EQ(next(kind), 32048);
  ASSERT_EQ(kind, KIND_SYM);
  EXPECT_EQ(kv::DbLastFrame().length, 32048);
  const Sym &r = buf.as<Sym>();
  EXPECT_EQ(r.hdr.pads, SYM_MAX_PADS);
  EXPECT_EQ(r.pad[2000].x, 6000);
  EXPECT_EQ(r.pad[2000].y, -2000);
  EXPECT_EQ(r.pad[1999].thru, 1999 % 7 + 1);
  ASSERT_EQ(next(kind), 44);
  EXPECT_EQ(DbCloseFile("r"), 1);

  File f;
  f.header().frame(KIND_SYM, Rec(32048).i16(8, 2000).i32(32 + 16 * 2000 + 4, 41).b).eof();
  openPastHeader(f);
  ASSERT_EQ(next(kind), 32048);
  EXPECT_EQ(buf.as<Sym>().pad[2000].x, 41);
  DbCloseFile("r");
}

// One record of every kind, with fields that are not zero, survives a
// write and a read.
TEST_F(RecordFile, EveryKindWrittenReadsBackTheSameFields) {
  std::vector<std::pair<int16_t, std::unique_ptr<Buf>>> recs;
  auto add = [&](int16_t kind, int16_t n) -> void * {
    recs.emplace_back(kind, std::make_unique<Buf>());
    void *p = recs.back().second->get();
    if (kind != KIND_NAME) DbDefault(kind, p, n);
    return p;
  };
  Db &db = *static_cast<Db *>(add(KIND_DB, 0));
  std::strcpy(db.name, "Board one");
  db.drillCount = 2;
  db.drill[1].halfDiam = 900;
  static_cast<Sf *>(add(KIND_SF, 4))->BoxWidth = 77;
  static_cast<Ps *>(add(KIND_PS, 0))->Box[2] = 9;
  std::strcpy(static_cast<char *>(add(KIND_NAME, 0)), "a name of some length");
  static_cast<Lev *>(add(KIND_LEV, 3))->mirror = 2;
  static_cast<Thru *>(add(KIND_THRU, 2))->pad[5].extent[2] = 450;
  Sym &s = *static_cast<Sym *>(add(KIND_SYM, 1));
  s.hdr.pads = 3, s.pad[3].x = -5;
  Pack &p = *static_cast<Pack *>(add(KIND_PACK, 1));
  p.hdr.pins = 2, p.pin[2].value = 8;
  static_cast<Comp *>(add(KIND_COMP, 4))->rotation = 10800;
  static_cast<Net *>(add(KIND_NET, 5))->length2 = 123456;
  Conn &c = *static_cast<Conn *>(add(KIND_CONN, 0));
  c.corners = 2, c.corner[1].info = 0x12345678, c.net = 3;
  Obs &o = *static_cast<Obs *>(add(KIND_OBS, 1));
  o.corners = 1001, o.corner[1000].x = 31;
  std::strcpy(static_cast<Text *>(add(KIND_TEXT, 1))->string, "Hello");
  std::strcpy(static_cast<char *>(add(KIND_NOTE, 1)), "CheckSum 1234");
  static_cast<Color *>(add(KIND_COLOR, 0))->L = 255;
  static_cast<Attr *>(add(KIND_ATTR, 0))->value = -17;
  static_cast<Rpt *>(add(KIND_RPT, 2))->entry[63][10] = 4;
  static_cast<Error *>(add(KIND_ERROR, 0))->CheckValue = 99;
  static_cast<App *>(add(KIND_APP, 0))->dcode = 0x0102000A;
  static_cast<PinMap *>(add(KIND_PINMAP, 0))->DbUID = 12;

  const std::string path = dir / "kinds.vek";
  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  Buf h;
  ASSERT_EQ(DbWrite(KIND_HEADER, h.get()), 1);
  for (auto &[kind, b] : recs)
    ASSERT_EQ(DbWrite(kind, b->get()), 1) << kind;
  ASSERT_EQ(DbWrite(KIND_EOF, h.get()), 1);
  ASSERT_EQ(DbCloseFile("w"), 1);

  ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
  int16_t kind;
  ASSERT_EQ(next(kind), 44);
  for (auto &[k, b] : recs) {
    SCOPED_TRACE(kv::RecordFieldsText(k, b->get(), nullptr));
    int32_t size = next(kind);
    ASSERT_EQ(kind, k);
    ASSERT_EQ(size_t(size), kv::RecordSize(k, b->get()));
    std::string want(size_t(size), '\0'), got(size_t(size), '\0');
    kv::EncodeRecord(k, b->get(), reinterpret_cast<uint8_t *>(want.data()));
    kv::EncodeRecord(k, buf.get(), reinterpret_cast<uint8_t *>(got.data()));
    EXPECT_EQ(got, want);
  }
  ASSERT_EQ(next(kind), 44);
  EXPECT_EQ(DbCloseFile("r"), 1);
}

// What DbWrite puts on disk, compared with bytes laid down by hand.
TEST_F(RecordFile, WrittenBytesAreTheFramesOfTheRecords) {
  const std::string path = dir / "bytes.vek";
  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  Buf h, name, net;
  std::memset(h.get(), 0x5A, 44);
  ASSERT_EQ(DbWrite(KIND_HEADER, h.get()), 1);
  EXPECT_STREQ(h.as<Header>().signature, kv::FILE_SIGNATURE) << "the caller's buffer is filled";
  EXPECT_EQ(h.as<Header>().version, 501);
  EXPECT_EQ(h.as<Header>().subVersion, 49);
  std::strcpy(static_cast<char *>(name.get()), "GND");
  ASSERT_EQ(DbWrite(KIND_NAME, name.get()), 1);
  DbDefault(KIND_NET, net.get(), 4);
  net.as<Net>().id = -2;
  ASSERT_EQ(DbWrite(KIND_NET, net.get()), 1);
  ASSERT_EQ(DbWrite(KIND_EOF, h.get()), 1);
  ASSERT_EQ(DbCloseFile("w"), 1);

  const std::string sig = kv::FILE_SIGNATURE;
  File want;
  want.header(1, 501, 49, sig)
      .name("GND")
      .frame(KIND_NET, Rec(44)
                           .u32(0, 30005)
                           .i32(4, -2)
                           .i32(8, 32639)
                           .u32(12, 0xFFFFFFFF)
                           .u16(16, 10)
                           .u16(18, 10)
                           .u16(20, 10)
                           .u8(24, 50)
                           .u8(25, 16)
                           .b)
      .header(20, 501, 49, sig);
  EXPECT_EQ(testutil::readFile(path), want.b);
}

TEST_F(RecordFile, NamesAndNotesOfAtMost255Characters) {
  const std::string path = dir / "names.vek";
  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  Buf b;
  std::string s255(255, 'n');
  std::strcpy(static_cast<char *>(b.get()), s255.c_str());
  ASSERT_EQ(DbWrite(KIND_NAME, b.get()), 1);
  ASSERT_EQ(DbWrite(KIND_NOTE, b.get()), 1);
  std::strcpy(static_cast<char *>(b.get()), (s255 + "x").c_str());
  EXPECT_EQ(fatalCode([&] { DbWrite(KIND_NAME, b.get()); }), 21195);
  EXPECT_EQ(fatalCode([&] { DbWrite(KIND_NOTE, b.get()); }), 21196);
  ASSERT_EQ(DbCloseFile("w"), 1);
  EXPECT_EQ(testutil::readFile(path), File{}.frame(5, s255 + '\0').frame(15, s255 + '\0').b);
}

// The writer of the board file frames a name straight from the name
// table's text: the same bytes as a name record given to DbWrite, the same
// refusal of one too long, and a refusal that leaves nothing half written.
TEST_F(RecordFile, NamesFramedFromTheirTextAreNameRecords) {
  const std::string viaRecords = dir / "records.vek", viaText = dir / "texts.vek";
  const std::string texts[] = {"", "R", "ABCD", "ABCDE", "N00001_SIGNAL", std::string(255, 'n')};
  ASSERT_EQ(DbOpenFile(viaRecords.c_str(), "w"), 1);
  Buf b;
  for (const std::string &t : texts) {
    std::strcpy(static_cast<char *>(b.get()), t.c_str());
    ASSERT_EQ(DbWrite(KIND_NAME, b.get()), 1) << t;
  }
  ASSERT_EQ(DbCloseFile("w"), 1);
  ASSERT_EQ(DbOpenFile(viaText.c_str(), "w"), 1);
  for (const std::string &t : texts)
    ASSERT_EQ(kv::DbWriteName(t), 1) << t;
  EXPECT_EQ(fatalCode([&] { kv::DbWriteName(std::string(256, 'n')); }), 21195);
  ASSERT_EQ(DbCloseFile("w"), 1);
  EXPECT_EQ(testutil::readFile(viaText), testutil::readFile(viaRecords));
  EXPECT_EQ(fatalCode([&] { kv::DbWriteName("R1"); }), 21182) << "no file open";
}

// A text handed over with its length is the record DbWrite makes of the
// text up to its first NUL: at every length a name or note may have, with a
// NUL at any place within the length or none, bytes of 128 and above among
// the others, and the same refusals.
TEST_F(RecordFile, TextsOfAKnownLengthAreTheRecordsOfTheirText) {
  const std::string viaRecords = dir / "records.vek", viaText = dir / "texts.vek";
  struct Text {
    int16_t kind;
    std::string bytes; // the n bytes handed over
  };
  std::vector<Text> texts;
  for (size_t n = 0; n <= 255; ++n) {
    std::string t(n, 'a');
    for (size_t i = 0; i < n; ++i)
      t[i] = char(i % 3 == 0 ? 0xE9 : 'A' + i % 26);
    texts.push_back({KIND_NAME, t});
    texts.push_back({KIND_NOTE, t});
    // A NUL at the start, the middle and the end of the length.
    if (n > 0 && n <= 40)
      for (size_t at : {size_t(0), n / 2, n - 1}) {
        std::string cut = t;
        cut[at] = '\0';
        texts.push_back({KIND_NAME, cut});
      }
  }
  ASSERT_EQ(DbOpenFile(viaRecords.c_str(), "w"), 1);
  Buf b;
  for (const Text &t : texts) {
    std::memcpy(b.get(), t.bytes.data(), t.bytes.size());
    static_cast<char *>(b.get())[t.bytes.size()] = '\0';
    ASSERT_EQ(DbWrite(t.kind, b.get()), 1);
  }
  ASSERT_EQ(DbCloseFile("w"), 1);
  ASSERT_EQ(DbOpenFile(viaText.c_str(), "w"), 1);
  for (const Text &t : texts) {
    // Exactly the n bytes: whatever lies past them is not the text's.
    std::vector<char> exact(t.bytes.begin(), t.bytes.end());
    ASSERT_EQ(DbWriteText(t.kind, exact.data(), exact.size()), 1) << t.bytes.size();
  }
  const std::string s256(256, 'n');
  EXPECT_EQ(fatalCode([&] { DbWriteText(KIND_NAME, s256.data(), s256.size()); }), 21195);
  EXPECT_EQ(fatalCode([&] { DbWriteText(KIND_NOTE, s256.data(), s256.size()); }), 21196);
  EXPECT_EQ(fatalCode([&] { DbWriteText(KIND_COMP, "R1", 2); }), 21197);
  ASSERT_EQ(DbCloseFile("w"), 1);
  EXPECT_EQ(testutil::readFile(viaText), testutil::readFile(viaRecords));
  EXPECT_EQ(fatalCode([&] { DbWriteText(KIND_NAME, "R1", 2); }), 21182) << "no file open";
}

// A text written in capitals is the record DbWrite makes of the text cut
// at its first NUL and made capital by LstrToUpper: every byte value at
// every place, every length a name or note may have, NULs within the
// length, and frames across the blocks the channel hands to the file. The
// text handed over is only read, and not a byte past its length.
TEST_F(RecordFile, TextsInCapitalsAreTheRecordsOfTheirTextInCapitals) {
  const std::string viaRecords = dir / "records.vek", viaUpper = dir / "upper.vek";
  struct Text {
    int16_t kind;
    std::string bytes;
  };
  std::vector<Text> texts;
  for (int pass = 0; pass < 8; ++pass)
    for (size_t n = 0; n <= 255; ++n) {
      std::string t(n, 'a');
      for (size_t i = 0; i < n; ++i)
        t[i] = char(1 + (i * 37 + n * 11 + size_t(pass) * 101) % 255); // no NUL
      texts.push_back({pass % 2 ? KIND_NOTE : KIND_NAME, t});
      if (n > 0 && n <= 24 && pass == 0)
        for (size_t at : {size_t(0), n / 2, n - 1}) {
          std::string cut = t;
          cut[at] = '\0';
          texts.push_back({KIND_NAME, cut});
        }
    }
  // The letters and their neighbours, the bytes of 128 and above.
  texts.push_back({KIND_NAME, "`az{@AZ[\x80\xe1\xfa\xff"});
  std::string all;
  for (int c = 1; c < 256; ++c)
    if (all.size() < 255) all += char(c);
  texts.push_back({KIND_NOTE, all});

  ASSERT_EQ(DbOpenFile(viaRecords.c_str(), "w"), 1);
  Buf b;
  for (const Text &t : texts) {
    const std::string cut(t.bytes.c_str()); // up to its first NUL
    LstrToUpper(static_cast<char *>(b.get()), RECORD_MAX_SIZE, cut.c_str());
    ASSERT_EQ(DbWrite(t.kind, b.get()), 1);
  }
  LstrToUpper(static_cast<char *>(b.get()), RECORD_MAX_SIZE, std::string(250, 'n').c_str());
  ASSERT_EQ(DbWrite(KIND_NAME, b.get()), 1);
  ASSERT_EQ(DbCloseFile("w"), 1);
  ASSERT_EQ(DbOpenFile(viaUpper.c_str(), "w"), 1);
  // Each text at the very end of a page with no page behind it: a read a
  // byte past the text ends the test.
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void *const pages =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char *>(pages) + page, page, PROT_NONE), 0);
  for (const Text &t : texts) {
    const size_t n = t.bytes.size();
    char *const room = static_cast<char *>(pages) + page - n;
    std::memcpy(room, t.bytes.data(), n);
    ASSERT_EQ(DbWriteTextUpper(t.kind, room, n), 1) << n;
    ASSERT_EQ(std::string(room, n), t.bytes) << "the text is only read";
  }
  munmap(pages, 2 * page);
  // Longer than a record holds: refused, but where a NUL cuts it short.
  std::string s256(256, 'n');
  ASSERT_EQ(DbWriteTextUpper(KIND_NAME, (s256.substr(0, 250) + '\0' + "xxxxxxxxx").data(), 260), 1);
  EXPECT_EQ(fatalCode([&] { DbWriteTextUpper(KIND_NAME, s256.data(), s256.size()); }), 21195);
  EXPECT_EQ(fatalCode([&] { DbWriteTextUpper(KIND_NOTE, s256.data(), s256.size()); }), 21196);
  EXPECT_EQ(fatalCode([&] { DbWriteTextUpper(KIND_COMP, "r1", 2); }), 21197);
  ASSERT_EQ(DbCloseFile("w"), 1);
  const std::string want = testutil::readFile(viaRecords);
  ASSERT_GT(want.size(), size_t(1) << 18) << "frames across the blocks";
  EXPECT_TRUE(testutil::readFile(viaUpper) == want);
  EXPECT_EQ(fatalCode([&] { DbWriteTextUpper(KIND_NAME, "r1", 2); }), 21182) << "no file open";
}

// The kinds DbWrite encodes by their own field lists encode as the walk of
// every kind does: every byte of the record set, at corner counts from none
// to the most.
TEST_F(RecordFile, KindsEncodedByTheirOwnListsAreTheGeneralEncoding) {
  struct Case {
    int16_t kind;
    int corners;
    uint8_t seed;
  } cases[] = {{KIND_COMP, 0, 3},  {KIND_COMP, 0, 0x80},
               {KIND_NET, 0, 5},   {KIND_NET, 0, 0xFE},
               {KIND_CONN, 0, 7},  {KIND_CONN, 1, 0x91},
               {KIND_CONN, 2, 11}, {KIND_CONN, CONN_MAX_CORNERS, 13}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " of " << c.corners);
    Buf b;
    auto *bytes = static_cast<uint8_t *>(b.get());
    for (size_t i = 0; i < RECORD_MAX_SIZE; ++i)
      bytes[i] = uint8_t(i * 13 + c.seed);
    if (c.kind == KIND_CONN) b.as<Conn>().corners = int16_t(c.corners);
    std::vector<uint8_t> general(RECORD_MAX_SIZE + 8, 0xAA), own(RECORD_MAX_SIZE + 8, 0x55);
    const size_t size = kv::EncodeFields(c.kind, b.get(), c.corners, general.data());
    ASSERT_EQ(size, kv::RecordSize(c.kind, b.get()));
    const size_t ownSize = c.kind == KIND_COMP ? kv::EncodeComp(b.as<Comp>(), own.data())
                           : c.kind == KIND_NET
                               ? kv::EncodeNet(b.as<Net>(), own.data())
                               : kv::EncodeConn(b.as<Conn>(), c.corners, own.data());
    ASSERT_EQ(ownSize, size);
    EXPECT_TRUE(std::equal(own.begin(), own.begin() + long(size), general.begin()));
    EXPECT_EQ(own[size], 0x55) << "nothing written past the record";

    const std::string path = dir / "own.vek";
    ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
    ASSERT_EQ(DbWrite(c.kind, b.get()), 1);
    ASSERT_EQ(DbCloseFile("w"), 1);
    const std::string want(general.begin(), general.begin() + long(size));
    EXPECT_EQ(testutil::readFile(path), File{}.frame(c.kind, want).b);
  }
}

// The names of a record handed over with it are the frames DbWriteName and
// DbWrite lay one by one, their fields set 0, also where the frames cross
// the blocks the channel hands to the file; a handle the board does not
// hold is fatal before its frame.
TEST_F(RecordFile, ARecordWithItsNamesIsTheFramesWrittenOneByOne) {
  CreateDatabase("names.vek");
  DbInit();
  const std::string oneByOne = dir / "one.vek", together = dir / "together.vek";
  // Empty, coded in the handle, number-coded, stored, the longest.
  const std::string texts[] = {"", "R", "ABCD", "17", "-3", "N00001_SIGNAL", std::string(255, 'n')};
  auto comp = [&](int i, Comp &c) {
    std::memset(&c, 0, sizeof c);
    c.id = i;
    c.x = i * 1000;
    c.name = NameCreate(texts[size_t(i) % std::size(texts)].c_str());
    c.partName = NameCreate(texts[size_t(i / 3) % std::size(texts)].c_str());
    c.Value = NameCreate(("V" + std::to_string(i)).c_str());
  };
  constexpr int kComps = 3000; // frames of some 200 KB: several blocks
  Buf b;
  uint32_t *fields[kv::NAME_FIELDS_MAX];
  ASSERT_EQ(DbOpenFile(oneByOne.c_str(), "w"), 1);
  for (int i = 0; i < kComps; ++i) {
    Comp &c = b.as<Comp>();
    comp(i, c);
    const int n = kv::NameFields(KIND_COMP, &c, fields);
    for (int f = 0; f < n; ++f) {
      char coded[16];
      ASSERT_EQ(kv::DbWriteName(kv::NameText(*fields[f], coded)), 1);
      *fields[f] = 0;
    }
    ASSERT_EQ(DbWrite(KIND_COMP, &c), 1);
  }
  ASSERT_EQ(DbCloseFile("w"), 1);
  ASSERT_EQ(DbOpenFile(together.c_str(), "w"), 1);
  const kv::Database &db = *kv::CurrentDb();
  for (int i = 0; i < kComps; ++i) {
    Comp &c = b.as<Comp>();
    comp(i, c);
    const int n = kv::NameFields(KIND_COMP, &c, fields);
    ASSERT_EQ(kv::DbWriteNamed(db, KIND_COMP, &c, fields, n), 1);
    EXPECT_EQ(c.name | c.partName | c.Value, 0u) << i;
  }
  ASSERT_EQ(DbCloseFile("w"), 1);
  EXPECT_EQ(testutil::readFile(together), testutil::readFile(oneByOne));
  EXPECT_GT(testutil::readFile(together).size(), size_t(3) << 16);

  Comp &c = b.as<Comp>();
  comp(1, c);
  c.Value = kv::NAME_STORED_END - 1;
  const int n = kv::NameFields(KIND_COMP, &c, fields);
  ASSERT_EQ(DbOpenFile((dir / "unknown.vek").c_str(), "w"), 1);
  EXPECT_EQ(fatalCode([&] { kv::DbWriteNamed(db, KIND_COMP, &c, fields, n); }), 5221052);
  kv::DbAbandonWrite();
  EXPECT_EQ(fatalCode([&] { kv::DbWriteNamed(db, KIND_COMP, &c, fields, n); }), 21182)
      << "no file open";
}

TEST_F(RecordFile, MisusesOfTheChannelsAreFatal) {
  const std::string path = put(File{}.header().eof());
  const std::string out = dir / "out.vek";
  Buf b;
  struct Case {
    const char *what;
    std::function<void()> run;
    int32_t code;
  } cases[] = {
      {"read without a file",
       [&] {
         int16_t k;
         kv::DbRead(&k, b.get());
       },
       21181},
      {"write without a file", [&] { DbWrite(KIND_NET, b.get()); }, 21182},
      {"open for reading twice",
       [&] {
         DbOpenFile(path.c_str(), "r");
         DbOpenFile(path.c_str(), "r");
       },
       21110},
      {"open for writing twice",
       [&] {
         DbOpenFile(out.c_str(), "w");
         DbOpenFile(out.c_str(), "w");
       },
       21111},
      {"open in mode a", [&] { DbOpenFile(path.c_str(), "a"); }, 21105},
      {"open in mode rw", [&] { DbOpenFile(path.c_str(), "rw"); }, 21105},
      {"close a read file never opened", [&] { DbCloseFile("r"); }, 21140},
      {"close a write file never opened", [&] { DbCloseFile("w"); }, 21143},
      {"close in mode x", [&] { DbCloseFile("x"); }, 21148},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fatalCode(c.run), c.code);
    if (kv::DbFileIsOpen('r')) DbCloseFile("r");
    if (kv::DbFileIsOpen('w')) DbCloseFile("w");
  }
}

TEST_F(RecordFile, RecordsThatCannotBeFramedAreFatal) {
  const std::string out = dir / "out.vek";
  ASSERT_EQ(DbOpenFile(out.c_str(), "w"), 1);
  Buf b;
  struct Case {
    const char *what;
    int16_t kind;
    std::function<void()> setUp;
    int32_t code;
  } cases[] = {
      {"kind 0", 0, nullptr, 21197},
      {"kind 21", 21, nullptr, 21197},
      {"kind 23", 23, nullptr, 21197},
      {"kind 26", 26, nullptr, 21197},
      {"kind -4", -4, nullptr, 21197},
      {"footprint of 2001 pads", KIND_SYM, [&] { b.as<Sym>().hdr.pads = 2001; }, 21190},
      {"footprint of -1 pads", KIND_SYM, [&] { b.as<Sym>().hdr.pads = -1; }, 21190},
      {"package of -1 pins", KIND_PACK, [&] { b.as<Pack>().hdr.pins = -1; }, 21191},
      {"package of 2001 pins", KIND_PACK, [&] { b.as<Pack>().hdr.pins = 2001; }, 21191},
      {"connection of 1001 corners", KIND_CONN, [&] { b.as<Conn>().corners = 1001; }, 21192},
      {"obstacle of 1002 corners", KIND_OBS, [&] { b.as<Obs>().corners = 1002; }, 21193},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(b.get(), 0, RECORD_MAX_SIZE);
    if (c.setUp) c.setUp();
    EXPECT_EQ(fatalCode([&] { DbWrite(c.kind, b.get()); }), c.code);
  }
  EXPECT_EQ(DbCloseFile("w"), 1);
  EXPECT_EQ(testutil::readFile(out), "") << "nothing was written by the refused records";
}

// The counts just within what each variable record holds, and none: each
// is written whole, as many items as it counts, the same bytes its encoder
// lays down (an obstacle may hold a closing corner after its 1000th).
TEST_F(RecordFile, VariableRecordsAtTheirBoundsAreWrittenWhole) {
  struct Case {
    int16_t kind;
    int count;
  } cases[] = {{KIND_SYM, 0},  {KIND_SYM, SYM_MAX_PADS},       {KIND_PACK, 0},
               {KIND_PACK, 1}, {KIND_PACK, PACK_MAX_PINS},     {KIND_CONN, 0},
               {KIND_CONN, 1}, {KIND_CONN, CONN_MAX_CORNERS},  {KIND_OBS, 0},
               {KIND_OBS, 1},  {KIND_OBS, OBS_MAX_CORNERS + 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " of " << c.count);
    Buf b;
    // Every byte set, so a field the encoder skipped or moved would show.
    auto *bytes = static_cast<uint8_t *>(b.get());
    for (size_t i = 0; i < RECORD_MAX_SIZE; ++i)
      bytes[i] = uint8_t(i * 7 + 3);
    const int16_t count = int16_t(c.count);
    switch (c.kind) {
    case KIND_SYM:
      b.as<Sym>().hdr.pads = count;
      break;
    case KIND_PACK:
      b.as<Pack>().hdr.pins = count;
      break;
    case KIND_CONN:
      b.as<Conn>().corners = count;
      break;
    default:
      b.as<Obs>().corners = count;
    }
    const size_t size = kv::RecordSize(c.kind, b.get());
    kv::RecordItems items{};
    ASSERT_TRUE(kv::RecordItemsOf(c.kind, items));
    ASSERT_EQ(size, kv::RecordFixedSize(c.kind) + items.itemSize * size_t(c.count));
    std::string want(size, '\0');
    ASSERT_EQ(kv::EncodeRecord(c.kind, b.get(), reinterpret_cast<uint8_t *>(want.data())), size);

    const std::string path = dir / "bounds.vek";
    ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
    ASSERT_EQ(DbWrite(c.kind, b.get()), 1);
    ASSERT_EQ(DbCloseFile("w"), 1);
    EXPECT_EQ(testutil::readFile(path), File{}.frame(c.kind, want).b);
  }
}

TEST_F(RecordFile, OpeningAMissingFileFails) {
  EXPECT_EQ(DbOpenFile((dir / "none.vek").c_str(), "r"), 0);
  EXPECT_FALSE(kv::DbFileIsOpen('r'));
  EXPECT_EQ(DbOpenFile((dir / "no/such/folder/out.vek").c_str(), "w"), 0);
  EXPECT_FALSE(kv::DbFileIsOpen('w'));
  EXPECT_EQ(DbOpenFile(std::string(5000, 'a').c_str(), "w"), 0) << "a path longer than 4095 bytes";
}

// A read the system refuses ends the channel's bytes as the end of the file
// does, and is told apart from it: the raw dump of such a file is not
// clean. Reading this process's memory from its start fails with an error.
TEST_F(RecordFile, AReadTheSystemRefusesIsNotTheEndOfTheFile) {
  const std::string empty = put(File{}, "empty.vek");
  std::string out;
  EXPECT_TRUE(kv::DumpRawFile(empty.c_str(), out)) << out;
  EXPECT_EQ(out, "");
  ASSERT_EQ(DbOpenFile(empty.c_str(), "r"), 1);
  int16_t kind = -1;
  EXPECT_EQ(next(kind), kv::ERR_READ_NO_FRAME);
  EXPECT_FALSE(kv::DbReadRefused());
  DbCloseFile("r");

  const char *refusing = "/proc/self/mem";
  if (DbOpenFile(refusing, "r") != 1) GTEST_SKIP() << "no " << refusing;
  EXPECT_EQ(next(kind), kv::ERR_READ_NO_FRAME);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(kv::DbLastFrame().frameBytes, 0);
  EXPECT_TRUE(kv::DbReadRefused());
  DbCloseFile("r");
  out.clear();
  EXPECT_FALSE(kv::DumpRawFile(refusing, out));
  EXPECT_EQ(out, "@0 error 21186: kind 0 length 0 (a read of the file failed)\n");
}

TEST_F(RecordFile, AFileIsFoundWhateverTheCaseOfItsName) {
  put(File{}.header().eof(), "BOARD.VEK");
  ASSERT_EQ(DbOpenFile((dir / "board.vek").c_str(), "r"), 1);
  int16_t kind;
  EXPECT_EQ(next(kind), 44);
  DbCloseFile("r");
}

// Writes that fail leave the file open and are reported by the close, and
// the file the name held before stays as it was, with no temporary left.
TEST_F(RecordFile, AFailedWriteLeavesThePreviousFileUntouched) {
  const std::string path = put(File{}.header().eof(), "old.vek");
  const std::string before = testutil::readFile(path);
  std::optional<filebytes::FileSizeLimit> limit(std::in_place, 20000);

  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  Buf sym;
  DbDefault(KIND_SYM, sym.get(), 1);
  sym.as<Sym>().hdr.pads = SYM_MAX_PADS;
  int failed = 0;
  for (int i = 0; i < 4; ++i)
    failed += DbWrite(KIND_SYM, sym.get()) == 0;
  EXPECT_GT(failed, 0) << "writes past the file size limit fail";
  EXPECT_TRUE(kv::DbFileIsOpen('w'));
  // Opening the read channel does not hide the write channel's errors.
  ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
  EXPECT_EQ(DbCloseFile("r"), 1);
  EXPECT_EQ(DbCloseFile("w"), 0);

  limit.reset();
  EXPECT_EQ(testutil::readFile(path), before);
  auto entries = std::distance(std::filesystem::directory_iterator(dir.path),
                               std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

// A write whose data fits the stream buffer fails only when the file is
// closed; the close reports it and keeps the old file too.
TEST_F(RecordFile, AnErrorFoundAtTheCloseIsReported) {
  const std::string path = put(File{}.header().eof(), "old.vek");
  const std::string before = testutil::readFile(path);
  std::optional<filebytes::FileSizeLimit> limit(std::in_place, 100);
  ASSERT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  Buf h;
  EXPECT_EQ(DbWrite(KIND_HEADER, h.get()), 1);
  EXPECT_EQ(DbWrite(KIND_HEADER, h.get()), 1);
  EXPECT_EQ(DbWrite(KIND_HEADER, h.get()), 1);
  EXPECT_EQ(DbCloseFile("w"), 0);
  limit.reset();
  EXPECT_EQ(testutil::readFile(path), before);
}

} // namespace

namespace {

// A file of count footprints of pads pads each, footprint k's pad i at
// (k, i): frames of every length cross the blocks the channels move.
std::string writeFootprints(const std::string &path, int count, int pads) {
  Buf sym, h;
  EXPECT_EQ(DbOpenFile(path.c_str(), "w"), 1);
  EXPECT_EQ(DbWrite(KIND_HEADER, h.get()), 1);
  for (int k = 1; k <= count; ++k) {
    DbDefault(KIND_SYM, sym.get(), 1);
    Sym &s = sym.as<Sym>();
    s.hdr.pads = int16_t(1 + (k * pads) % SYM_MAX_PADS);
    for (int i = 1; i <= s.hdr.pads; ++i)
      s.pad[i].x = k, s.pad[i].y = i;
    EXPECT_EQ(DbWrite(KIND_SYM, sym.get()), 1);
  }
  EXPECT_EQ(DbWrite(KIND_EOF, h.get()), 1);
  EXPECT_EQ(DbCloseFile("w"), 1);
  return testutil::readFile(path);
}

} // namespace

// Records read back whole wherever they lie in the file, and a file cut in
// the middle of a late record says so at that record's frame.
// Both with the next block read ahead on a thread and with each block read
// where it is needed.
TEST_F(RecordFile, RecordsAcrossTheChannelsBlocksReadBackWhole) {
  const std::string path = dir / "many.vek";
  const int count = 90, pads = 997;
  const std::string bytes = writeFootprints(path, count, pads);
  ASSERT_GT(bytes.size(), 1u << 20) << "several blocks of the read channel";
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "blocks read in place" : "blocks read ahead");
    kv::SetBlockReadersInPlace(inPlace);
    testutil::writeFile(path, bytes);

    ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
    int16_t kind;
    ASSERT_EQ(next(kind), 44);
    uint64_t offset = 48;
    for (int k = 1; k <= count; ++k) {
      const int n = 1 + (k * pads) % SYM_MAX_PADS;
      ASSERT_EQ(next(kind), int32_t(48 + 16 * n)) << k;
      ASSERT_EQ(kv::DbLastFrame().offset, offset);
      const Sym &s = buf.as<Sym>();
      ASSERT_EQ(s.hdr.pads, n);
      ASSERT_EQ(s.pad[n].x, k);
      ASSERT_EQ(s.pad[n].y, n);
      offset += 4 + 48 + 16 * uint64_t(n);
    }
    ASSERT_EQ(next(kind), 44);
    ASSERT_EQ(kind, KIND_EOF);
    EXPECT_EQ(next(kind), kv::ERR_READ_NO_FRAME);
    EXPECT_EQ(DbCloseFile("r"), 0) << "reading past the end counts as an error";

    // Cut 10 bytes into the data of the 70th footprint.
    uint64_t cut = 48;
    for (int k = 1; k < 70; ++k)
      cut += 4 + 48 + 16 * uint64_t(1 + (k * pads) % SYM_MAX_PADS);
    testutil::writeFile(path, bytes.substr(0, cut + 4 + 10));
    ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
    ASSERT_EQ(next(kind), 44);
    for (int k = 1; k < 70; ++k)
      ASSERT_EQ(next(kind), int32_t(48 + 16 * (1 + (k * pads) % SYM_MAX_PADS)));
    EXPECT_EQ(next(kind), kv::ERR_READ_NO_DATA);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(kv::DbLastFrame().offset, cut);
    EXPECT_EQ(kv::DbLastFrame().frameBytes, 4);
    EXPECT_EQ(DbCloseFile("r"), 0);
  }
}

// A run of name records reads each name as DbRead would, leaves its text
// in place, and ends before the first record that DbRead is to read (or
// refuse) itself.
TEST_F(RecordFile, NameRunsReadEachNameAsDbReadWould) {
  struct Case {
    const char *what;
    File after;                     // the bytes after a good file header
    std::vector<std::string> names; // the run
    int32_t next;                   // what DbRead then gives
    int16_t nextKind;
  } cases[] = {
      {"names before a net",
       File{}.name("ALPHA").name("B").name("").frame(KIND_NET, Rec(44).b),
       {"ALPHA", "B", ""},
       int32_t(NET_SIZE),
       KIND_NET},
      {"names before the end record", File{}.name("X1").header(KIND_EOF), {"X1"}, 44, KIND_EOF},
      {"no name at all", File{}.frame(KIND_NET, Rec(44).b), {}, int32_t(NET_SIZE), KIND_NET},
      {"a name without its NUL", File{}.name("A").frame(KIND_NAME, "xyz"), {"A"}, 21160, 0},
      {"a name with an inner NUL", File{}.frame(KIND_NAME, std::string("a\0b\0", 4)), {}, 21160, 0},
      {"a name frame too long for any record",
       File{}.name("A").rawFrame(KIND_NAME, 32049, std::string(32048, 'a') + '\0'),
       {"A"},
       21187,
       0},
      {"a name frame of length 0", File{}.rawFrame(KIND_NAME, 0, ""), {}, 21187, 0},
      {"a name whose data ends early",
       File{}.name("A").rawFrame(KIND_NAME, 10, "ab"),
       {"A"},
       21188,
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    File f;
    f.header().bytes(c.after.b);
    openPastHeader(f);
    kv::NameRecord run[8];
    const size_t n = kv::DbReadNameRun(run, 8);
    ASSERT_EQ(n, c.names.size());
    uint64_t offset = 48;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(run[i].text, c.names[i]);
      EXPECT_EQ(run[i].length, c.names[i].size() + 1);
      if (i + 1 < n) offset += 4 + run[i].length;
    }
    if (n > 0) {
      EXPECT_EQ(kv::DbLastFrame().offset, offset);
      EXPECT_EQ(kv::DbLastFrame().kind, KIND_NAME);
      EXPECT_EQ(kv::DbLastFrame().length, run[n - 1].length);
    }
    int16_t kind;
    EXPECT_EQ(next(kind), c.next);
    EXPECT_EQ(kind, c.nextKind);
    DbCloseFile("r");
  }
}

// A run takes a name whose one NUL is its last byte, whatever its other
// bytes are, and stops before one with a NUL anywhere else: for texts
// short and long, with the NUL at each of their places.
TEST_F(RecordFile, NameRunsStopAtANulInsideANameWhereverItLies) {
  for (size_t len = 0; len <= 12; ++len) {
    std::string text;
    for (size_t i = 0; i < len; ++i)
      text += "\x01\x80\xffZ"[i % 4];
    for (size_t nul = 0; nul <= len; ++nul) {
      SCOPED_TRACE("length " + std::to_string(len) + ", NUL at " + std::to_string(nul));
      std::string bytes = text + '\0';
      bytes[nul] = 0;
      File f;
      f.header().name("A").frame(KIND_NAME, bytes).header(KIND_EOF);
      openPastHeader(f);
      kv::NameRecord run[8];
      const bool good = nul == len;
      ASSERT_EQ(kv::DbReadNameRun(run, 8), good ? 2u : 1u);
      EXPECT_EQ(run[0].text, "A");
      if (good) {
        EXPECT_EQ(run[1].text, text);
      }
      int16_t kind;
      EXPECT_EQ(next(kind), good ? 44 : 21160);
      DbCloseFile("r");
    }
  }
}

// Names read in runs of a few, and by DbRead where a run stops, come in
// the order written, whole, wherever they lie across the channel's blocks.
TEST_F(RecordFile, NameRunsAcrossTheChannelsBlocksReadEveryName) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "blocks read in place" : "blocks read ahead");
    kv::SetBlockReadersInPlace(inPlace);
    const std::string path = dir / "names.vek";
    std::vector<std::string> names;
    File f;
    f.header();
    for (int i = 0; i < 20000; ++i) {
      names.push_back("N" + std::to_string(i) + std::string(size_t(i % 97), 'x'));
      f.name(names.back());
    }
    f.header(KIND_EOF);
    ASSERT_GT(f.b.size(), 1u << 20) << "several blocks of the read channel";
    testutil::writeFile(path, f.b);

    ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
    int16_t kind;
    ASSERT_EQ(next(kind), 44);
    size_t read = 0, byDbRead = 0;
    uint64_t offset = 48;
    while (read < names.size()) {
      kv::NameRecord run[7];
      const size_t n = kv::DbReadNameRun(run, 7);
      for (size_t i = 0; i < n; ++i, ++read) {
        ASSERT_EQ(run[i].text, names[read]) << read;
        // The hash handed on is the name table's, whether the look ahead
        // made it or the run did.
        ASSERT_EQ(run[i].hash, names[read].size() > 4 ? kv::NameHashOf(names[read]) : 0u) << read;
        offset += 4 + run[i].length;
      }
      if (n == 0) {
        ASSERT_EQ(next(kind), int32_t(names[read].size() + 1)) << read;
        ASSERT_EQ(kind, KIND_NAME);
        ASSERT_EQ(std::string(static_cast<const char *>(buf.get())), names[read]);
        offset += 4 + names[read].size() + 1;
        ++read, ++byDbRead;
      }
      ASSERT_EQ(kv::DbLastFrame().offset + 4 + kv::DbLastFrame().length, offset);
    }
    EXPECT_GT(byDbRead, 0u) << "some run stopped at the end of a block";
    ASSERT_EQ(next(kind), 44);
    EXPECT_EQ(kind, KIND_EOF);
    EXPECT_EQ(DbCloseFile("r"), 1);
  }
}

// The hashes a name run hands on are each name's own wherever its frame
// lies against the channel's first block end (256 KB in): its head cut
// after each of its bytes, and a bad frame right behind it that the reader
// steps over by its four bytes.
TEST_F(RecordFile, NameRunsHashEachNameWhereverItsFrameMeetsABlockEnd) {
  constexpr size_t kBlockEnd = 1 << 18;
  struct Case {
    const char *name;
    size_t headBefore; // bytes of the name frame in front of the block end
    bool badFrame;     // a frame of kind 0 follows it
  };
  const Case cases[] = {
      {"frame starts the block", 0, false},          {"one byte of its head before", 1, false},
      {"two bytes of its head before", 2, false},    {"three bytes of its head before", 3, false},
      {"its head before, its text after", 4, false}, {"its text cut", 9, false},
      {"a bad frame behind a cut head", 2, true},    {"a bad frame behind a cut text", 9, true},
  };
  for (const bool inPlace : {false, true})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inPlace ? ", in place" : ", read ahead"));
      kv::SetBlockReadersInPlace(inPlace);
      std::vector<std::string> names;
      File f;
      f.header();
      auto add = [&](std::string text) {
        names.push_back(std::move(text));
        f.name(names.back());
      };
      // Names of 60 to 140 bytes up to the place of the cut one.
      const size_t cutAt = kBlockEnd - c.headBefore;
      for (int i = 0; cutAt - f.b.size() > 4 + 200; ++i)
        add("pad" + std::to_string(i) + std::string(size_t(56 + i % 81), 'p'));
      add(std::string(cutAt - f.b.size() - 5, 'q'));
      ASSERT_EQ(f.b.size(), cutAt);
      add("the cut one, long enough to cross");
      if (c.badFrame) f.rawFrame(0, 6, "");
      for (int i = 0; i < 3000; ++i)
        add("after" + std::to_string(i) + std::string(size_t(i % 23), 'a'));
      f.eof();
      const std::string path = dir / "cut.vek";
      testutil::writeFile(path, f.b);

      ASSERT_EQ(DbOpenFile(path.c_str(), "r"), 1);
      int16_t kind;
      ASSERT_EQ(next(kind), 44);
      size_t read = 0, bad = 0;
      auto check = [&](std::string_view text, uint32_t hash) {
        ASSERT_LT(read, names.size());
        ASSERT_EQ(text, names[read]) << read;
        ASSERT_EQ(hash, text.size() > 4 ? kv::NameHashOf(text) : 0u) << read;
        ++read;
      };
      for (;;) {
        kv::NameRecord run[5];
        const size_t n = kv::DbReadNameRun(run, 5);
        for (size_t i = 0; i < n; ++i)
          check(run[i].text, run[i].hash);
        if (n != 0) continue;
        const int32_t size = next(kind);
        if (kind == KIND_EOF) break;
        if (size == kv::ERR_READ_BAD_FRAME) {
          ++bad;
          continue;
        }
        ASSERT_EQ(kind, KIND_NAME) << read;
        const std::string text(static_cast<const char *>(buf.get()));
        check(text, text.size() > 4 ? kv::NameHashOf(text) : 0u);
      }
      EXPECT_EQ(read, names.size());
      EXPECT_EQ(bad, c.badFrame ? 1u : 0u);
      DbCloseFile("r");
    }
}

namespace {

// Everything a reader learns of a record file, read to its end or to its
// first refusal, or for at most `most` reads: each read's result, kind,
// frame and record bytes (names by runs of three where they come, the
// rest by DbRead), then the close's result.
std::string readEverything(const std::string &path, size_t most = SIZE_MAX) {
  Buf buf;
  std::string seen;
  if (DbOpenFile(path.c_str(), "r") != 1) return "not opened";
  for (size_t reads = 0; reads < most; ++reads) {
    kv::NameRecord run[3];
    const size_t n = kv::DbReadNameRun(run, 3);
    for (size_t i = 0; i < n; ++i)
      seen += "name " + std::string(run[i].text) + " " + std::to_string(run[i].hash) + "\n";
    const kv::RecordFrame &f = kv::DbLastFrame();
    if (n > 0) {
      seen += "run at " + std::to_string(f.offset) + "\n";
      continue;
    }
    int16_t kind = -1;
    const int32_t size = kv::DbRead(&kind, buf.get());
    seen += std::to_string(size) + " kind " + std::to_string(kind) + " at " +
            std::to_string(f.offset) + " framed " + std::to_string(f.frameBytes) + " " +
            std::to_string(f.kind) + "/" + std::to_string(f.length) + " refused " +
            std::to_string(kv::DbReadRefused()) + "\n";
    if (kind > 0 && size > 0)
      seen.append(static_cast<const char *>(buf.get()), size_t(std::min<int32_t>(size, 64)));
    if (kind <= 0 || kind == KIND_EOF) break;
  }
  seen += "closed " + std::to_string(DbCloseFile("r"));
  return seen;
}

} // namespace

// The next block read on a thread while the frames of one are read gives
// what each block read where it is needed gives, for files of frames short
// and long whose ends fall at and around the ends of the channel's blocks
// of 256 KB, cut inside a frame, a frame's head or its data, and for files
// left before their end with a block being read.
TEST_F(RecordFile, BlocksReadAheadGiveWhatBlocksReadInPlaceGive) {
  File f;
  f.header();
  for (int i = 0; f.b.size() < (3u << 18) + 70000; ++i) {
    f.name(std::string(size_t(i % 13), char('a' + i % 26)) + std::to_string(i));
    if (i % 50 == 7) f.frame(KIND_NOTE, std::string(size_t(i % 255), 'n') + '\0');
    if (i % 400 == 3) {
      // A footprint of hundreds of pads: a frame long enough to cross a
      // block's end from well before it.
      Rec sym(48 + 16 * 1900);
      sym.i16(8, 1900);
      f.frame(KIND_SYM, sym.b);
    }
  }
  f.eof();
  const std::string whole = f.b;
  std::vector<size_t> cuts = {whole.size(), 0, 1, 3, 4, 5};
  for (size_t block = 1; block <= 3; ++block)
    for (int d = -6; d <= 6; ++d)
      cuts.push_back(size_t(int64_t(block << 18) + d));
  const std::string path = dir / "cut.vek", other = dir / "other.vek";
  testutil::writeFile(other, whole);
  kv::SetBlockReadersInPlace(true);
  const std::string otherInPlace = readEverything(other);
  for (const size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    testutil::writeFile(path, whole.substr(0, cut));
    kv::SetBlockReadersInPlace(true);
    const std::string inPlace = readEverything(path);
    const std::string inPlaceLeft = readEverything(path, 300);
    kv::SetBlockReadersInPlace(false);
    EXPECT_EQ(readEverything(path), inPlace);
    // Left while the block after the first is being read, then a file
    // read from its start.
    EXPECT_EQ(readEverything(path, 300), inPlaceLeft);
    EXPECT_EQ(readEverything(other), otherInPlace);
  }
}
