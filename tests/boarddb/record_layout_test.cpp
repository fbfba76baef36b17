// Every record layout, pinned against byte fixtures written by hand: each
// field's value is put at its offset in little-endian order by the test
// itself, the codec must read exactly those values into the struct, and
// writing the struct back must give the fixture byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/record_codec.h"
#include "boarddb/core/records.h"

namespace {

// A field of a layout: its offset, width in bytes and a value that differs
// from every other field's, with the struct member that must receive it.
template <class T> struct Field {
  // Counted from the first byte of the record. poke() writes through at(), so an entry whose bytes
  // reach past the fixture throws and fails the test.
  size_t offset;
  // The tables use 1, 2, 4 and 8. A value wider than this is cut to its low bytes when poked, and
  // the check after decoding then fails, as the member cannot equal the full value.
  int width;
  // Held in 64 bits so that signedness is pinned too. The bytes FF FF FF FF read into an unsigned
  // 32-bit member give 4294967295 and into a signed one -1, and only one of the two equals the
  // value listed.
  int64_t value;
  // The member is widened to int64_t on return, by the rules of its own type. Members that are
  // doubles have to go through bitsOf(), or the conversion would drop their fraction.
  std::function<int64_t(const T &)> get;
};

// Puts v at offset off in width bytes, least significant first.
void poke(std::vector<uint8_t> &b, size_t off, int width, int64_t v) {
  // The cast to uint64_t makes the shift of a negative value well defined and keeps its two's
  // complement bits: -5400 in two bytes is 0xEAE8, written as E8 and then EA. The host's byte
  // order plays no part, so the fixture is little-endian everywhere.
  for (int i = 0; i < width; ++i)
    b.at(off + size_t(i)) = uint8_t(uint64_t(v) >> (8 * i));
}

// Copies the characters without their terminating NUL. The text ends because the fixture behind it
// is zero, so call this after fixture() and before anything else is put right behind the text.
// Only the first byte's position is checked; the whole string must fit from off on.
void pokeText(std::vector<uint8_t> &b, size_t off, const char *s) {
  std::memcpy(&b.at(off), s, std::strlen(s));
}

// Lets a double take part in the integer tables: its 64 bits are copied, not converted, so poke()
// can write them and the check compares them exactly. A value such as 1.0 / 60000, which has no
// exact binary form, then needs no tolerance.
int64_t bitsOf(double d) {
  int64_t v;
  std::memcpy(&v, &d, sizeof v);
  return v;
}

// Bytes that no field covers stay zero, so a table may leave out reserved gaps and the middle of
// arrays. checkLayout() still compares those bytes after encoding, which means the encoder has to
// write them as zeros.
template <class T> std::vector<uint8_t> fixture(size_t size, const std::vector<Field<T>> &fields) {
  std::vector<uint8_t> b(size, 0);
  for (const auto &f : fields)
    poke(b, f.offset, f.width, f.value);
  return b;
}

// Decodes the fixture, checks every field, encodes again and compares.
template <class T>
void checkLayout(int16_t kind, std::vector<uint8_t> bytes, const std::vector<Field<T>> &fields,
                 const std::function<void(const T &)> &extra = nullptr) {
  // Made on the heap, since some records hold long arrays of items, and value-initialised, so that
  // a member the decoder leaves alone does not hold a random value that might happen to match.
  auto rec = std::make_unique<T>();
  // A failed ASSERT leaves only this helper, not the test that called it, so a test that checks
  // several kinds in a row goes on to the next one.
  ASSERT_TRUE(kv::DecodeRecord(kind, bytes.data(), bytes.size(), rec.get()));
  // The fields are checked before anything is encoded. A round trip alone would pass if decoder
  // and encoder had the same two fields swapped or the same wrong offset; the values poked by hand
  // rule that out.
  for (const auto &f : fields)
    EXPECT_EQ(f.get(*rec), f.value) << "kind " << kind << " field at offset " << f.offset;
  if (extra) extra(*rec);
  // The size has to follow from the struct alone, including the count of a variable record. A
  // table's count field must therefore agree with the length its fixture was given.
  EXPECT_EQ(kv::RecordSize(kind, rec.get()), bytes.size()) << "kind " << kind;
  // The filler is neither zero nor a likely field value, so a byte the encoder skips shows up as
  // 0xEE against the fixture. The 64 spare bytes give room behind the record and are cut off
  // before the comparison.
  std::vector<uint8_t> out(bytes.size() + 64, 0xEE);
  EXPECT_EQ(kv::EncodeRecord(kind, rec.get(), out.data()), bytes.size());
  out.resize(bytes.size());
  // Compared byte by byte, not as whole vectors, so that the failure names the first offset that
  // differs; the ASSERT stops there, as one wrong width would shift all that follows.
  for (size_t i = 0; i < bytes.size(); ++i)
    ASSERT_EQ(out[i], bytes[i]) << "kind " << kind << " byte " << i;
}

TEST(RecordLayout, FileHeaderAndEndRecord) {
  // The signature fills bytes 0 to 39, which puts the two numbers at 40 and 42 and the end of the
  // record at 44.
  std::vector<Field<Header>> f = {
      {40, 2, 501, [](const Header &h) { return h.version; }},
      {42, 2, 49, [](const Header &h) { return h.subVersion; }},
  };
  // Both kinds are decoded into the same struct and must share one layout, so the one table and
  // the one set of bytes serve for each.
  for (int16_t kind : {KIND_HEADER, KIND_EOF}) {
    auto b = fixture(44, f);
    pokeText(b, 0, "a forty-byte signature of the file");
    // The 34 characters are compared by length, so the check does not rely on a NUL inside the
    // signature. The six zero bytes behind them are covered by the byte comparison in
    // checkLayout().
    checkLayout<Header>(kind, b, f, [](const Header &h) {
      EXPECT_EQ(std::string(h.signature, 34), "a forty-byte signature of the file");
    });
  }
}

TEST(RecordLayout, BoardHeader) {
  using D = Db;
  // Arrays are pinned by their ends: View[0] at 196 and View[3] at 208 leave room for exactly
  // three 4-byte steps. Fields are packed without regard to alignment, as the 4-byte value at 282
  // shows, so the offsets cannot be taken from the struct in memory. The extents use values near
  // both limits of 32 bits, which would expose narrowing or a lost sign. The value 0xBEEF at 1052
  // reads as 48879 only from an unsigned member; a signed one would give -16657.
  std::vector<Field<D>> f = {
      {64, 8, bitsOf(1.0 / 60000), [](const D &h) { return bitsOf(h.InchFactor); }},
      {72, 4, 60, [](const D &h) { return h.UserDiv; }},
      {76, 4, 61, [](const D &h) { return h.DisplayGrid; }},
      {80, 4, 1500, [](const D &h) { return h.Grid; }},
      {84, 4, 7, [](const D &h) { return h.ViaGrid; }},
      {88, 4, 8, [](const D &h) { return h.DotGrid[0]; }},
      {92, 4, 9, [](const D &h) { return h.DotGrid[1]; }},
      {96, 4, 6000, [](const D &h) { return h.PlaceGrid[0]; }},
      {100, 4, 6001, [](const D &h) { return h.PlaceGrid[1]; }},
      {104, 4, 10, [](const D &h) { return h.DetailGrid[0]; }},
      {108, 4, 11, [](const D &h) { return h.DetailGrid[1]; }},
      {112, 4, -12, [](const D &h) { return h.Origin[0]; }},
      {116, 4, -13, [](const D &h) { return h.Origin[1]; }},
      {120, 2, 0x4071, [](const D &h) { return h.flags; }},
      {122, 2, 14, [](const D &h) { return h.BackupInterval; }},
      {124, 2, 15, [](const D &h) { return h.noteCount; }},
      {126, 2, 26, [](const D &h) { return h.reserved126; }},
      {128, 2, 27, [](const D &h) { return h.layerCount; }},
      {130, 2, 2, [](const D &h) { return h.viaCount; }},
      {132, 2, 100, [](const D &h) { return h.thruCount; }},
      {134, 2, 101, [](const D &h) { return h.symCount; }},
      {136, 2, 500, [](const D &h) { return h.compCount; }},
      {138, 2, 1000, [](const D &h) { return h.netCount; }},
      {140, 2, 5000, [](const D &h) { return h.connCount; }},
      {142, 2, 102, [](const D &h) { return h.obsCount; }},
      {144, 2, 103, [](const D &h) { return h.textCount; }},
      {146, 2, 104, [](const D &h) { return h.packCount; }},
      {148, 2, 105, [](const D &h) { return h.colorCount; }},
      {150, 2, 106, [](const D &h) { return h.rptCount; }},
      {152, 2, 107, [](const D &h) { return h.errorCount; }},
      {154, 2, 108, [](const D &h) { return h.appCount; }},
      {156, 4, 2147483647, [](const D &h) { return h.extent[0]; }},
      {160, 4, 2147483646, [](const D &h) { return h.extent[1]; }},
      {164, 4, -2147483647, [](const D &h) { return h.extent[2]; }},
      {168, 4, -2147483646, [](const D &h) { return h.extent[3]; }},
      {172, 4, 17, [](const D &h) { return h.refPoint[0]; }},
      {176, 4, 18, [](const D &h) { return h.refPoint[1]; }},
      {180, 4, 19, [](const D &h) { return h.stretchRange[0]; }},
      {184, 4, 20, [](const D &h) { return h.stretchRange[1]; }},
      {196, 4, 21, [](const D &h) { return h.View[0]; }},
      {208, 4, 22, [](const D &h) { return h.View[3]; }},
      {212, 4, 23, [](const D &h) { return h.Resume[0]; }},
      {224, 4, 24, [](const D &h) { return h.Resume[3]; }},
      {228, 4, 25, [](const D &h) { return h.TimeUsed; }},
      {232, 1, 3, [](const D &h) { return h.curSf; }},
      {233, 1, 4, [](const D &h) { return h.resumePass; }},
      {234, 2, 1, [](const D &h) { return h.BackupSweep; }},
      {236, 2, 1, [](const D &h) { return h.initialised; }},
      {238, 2, 1, [](const D &h) { return h.changed; }},
      {244, 4, 0x12345678, [](const D &h) { return h.saveMarker; }},
      {248, 8, bitsOf(0.25), [](const D &h) { return bitsOf(h.displayScale); }},
      {256, 4, 26, [](const D &h) { return h.DisplayPrecision; }},
      {260, 1, 5, [](const D &h) { return h.displayUnit; }},
      {261, 1, 6, [](const D &h) { return h.scaleDigits; }},
      {262, 1, 7, [](const D &h) { return h.precisionDigits; }},
      {263, 1, 8, [](const D &h) { return h.inchDigits; }},
      {264, 4, -28, [](const D &h) { return h.idCounter; }},
      {268, 2, 29, [](const D &h) { return h.RotateAngle; }},
      {270, 2, 30, [](const D &h) { return h.AngleSnap; }},
      {272, 4, 31, [](const D &h) { return h.DrlChartLoc[0]; }},
      {276, 4, 32, [](const D &h) { return h.DrlChartLoc[1]; }},
      {280, 1, 1, [](const D &h) { return h.reserved280; }},
      {281, 1, 40, [](const D &h) { return h.drillCount; }},
      {282, 4, 6000, [](const D &h) { return h.DrlChartTextHeight; }},
      {286, 4, 480, [](const D &h) { return h.DrlChartLineWidth; }},
      // drill size 1 at 298 + 16 and drill size 40 at 298 + 640
      {314, 4, 0x01020304, [](const D &h) { return h.drill[0].DrlNote; }},
      {318, 4, 33, [](const D &h) { return h.drill[0].halfDiam; }},
      {322, 4, 0x05060708, [](const D &h) { return h.drill[0].DrlTol; }},
      {326, 2, 34, [](const D &h) { return h.drill[0].reserved12; }},
      {328, 1, 35, [](const D &h) { return h.drill[0].Symbol; }},
      {329, 1, 36, [](const D &h) { return h.drill[0].reserved15; }},
      {938, 4, 37, [](const D &h) { return h.drill[39].DrlNote; }},
      {952, 1, 38, [](const D &h) { return h.drill[39].Symbol; }},
      {954, 2, 1, [](const D &h) { return h.PinTestPoints; }},
      {960, 4, 0x9, [](const D &h) { return h.state; }},
      {964, 4, 1500, [](const D &h) { return h.clearance[0]; }},
      {984, 4, 1200, [](const D &h) { return h.clearance[5]; }},
      {988, 4, 2, [](const D &h) { return h.rescaleMark; }},
      {992, 2, 7, [](const D &h) { return h.MajorRev; }},
      {994, 2, 1, [](const D &h) { return h.MinorRev; }},
      {1052, 2, 0xBEEF, [](const D &h) { return h.reserved1052; }},
  };
  // The last listed field starts at 1052 and is two bytes wide, hence 1054. The drill table fits
  // inside: entries are 16 bytes apart, so drill[39] starts at 314 + 39 * 16 = 938.
  auto b = fixture(1054, f);
  pokeText(b, 0, "Unnamed board");
  b[1051] = 0x5A; // the last reserved byte of the 56 at 996
  // These two are arrays of bytes and do not fit the integer table, so they are checked here. The
  // name compares as a C string because the bytes after its text are still zero.
  checkLayout<D>(KIND_DB, b, f, [](const D &h) {
    EXPECT_STREQ(h.name, "Unnamed board");
    EXPECT_EQ(h.reserved996[55], 0x5A);
  });
}

TEST(RecordLayout, RoutingStrategy) {
  // The five-entry arrays follow one another without gaps: pass takes 34 to 43, Via 44 to 48,
  // Retry 49 to 53, Limit 54 to 58 and Attempts 59 to 63. The per-layer arrays have 31 one-byte
  // entries, index 0 included, so they start at 68, 99, 130 and 161, and entry 1 of each lies one
  // byte further on. The colours differ by one from each other where they would otherwise be
  // alike, so that two swapped members are noticed.
  std::vector<Field<Sf>> f = {
      {32, 2, 3, [](const Sf &s) { return s.Diag; }},
      {34, 2, 0x1012, [](const Sf &s) { return s.pass[0]; }},
      {42, 2, 0x2001, [](const Sf &s) { return s.pass[4]; }},
      {44, 1, 51, [](const Sf &s) { return s.Via[0]; }},
      {48, 1, 100, [](const Sf &s) { return s.Via[4]; }},
      {49, 1, 52, [](const Sf &s) { return s.Retry[0]; }},
      {54, 1, 53, [](const Sf &s) { return s.Limit[0]; }},
      {59, 1, 54, [](const Sf &s) { return s.Attempts[0]; }},
      {63, 1, 55, [](const Sf &s) { return s.Attempts[4]; }},
      {64, 2, 26, [](const Sf &s) { return s.layerCount; }},
      {66, 2, 2, [](const Sf &s) { return s.enabledCount; }},
      {69, 1, 1, [](const Sf &s) { return s.Enabled[1]; }},
      {98, 1, 1, [](const Sf &s) { return s.Enabled[30]; }},
      {100, 1, 75, [](const Sf &s) { return s.Dir[1]; }},
      {131, 1, 56, [](const Sf &s) { return s.Cost[1]; }},
      {162, 1, 57, [](const Sf &s) { return s.BottleNeck[1]; }},
      {191, 1, 58, [](const Sf &s) { return s.BottleNeck[30]; }},
      {192, 2, 180, [](const Sf &s) { return s.BoxWidth; }},
      {194, 2, 120, [](const Sf &s) { return s.BoxHeight; }},
      {196, 2, 42, [](const Sf &s) { return s.widthPart; }},
      {198, 2, 31, [](const Sf &s) { return s.heightPart; }},
      {200, 1, 26, [](const Sf &s) { return s.widthPercent; }},
      {201, 1, 27, [](const Sf &s) { return s.heightPercent; }},
      {204, 4, 0x010203, [](const Sf &s) { return s.BackgroundColor; }},
      {208, 4, 16777215, [](const Sf &s) { return s.EdgeColor; }},
      {212, 1, 1, [](const Sf &s) { return s.DirOrder[0]; }},
      {215, 1, 8, [](const Sf &s) { return s.DirOrder[3]; }},
      {216, 4, 16711935, [](const Sf &s) { return s.OutlineColor; }},
      {220, 4, 16777214, [](const Sf &s) { return s.NameColor; }},
      {224, 4, 16777213, [](const Sf &s) { return s.HighlightColor; }},
  };
  // The name takes the first 32 bytes and the last colour ends at 224 + 4 = 228.
  auto b = fixture(228, f);
  pokeText(b, 0, "Sweep 3");
  checkLayout<Sf>(KIND_SF, b, f, [](const Sf &s) { EXPECT_STREQ(s.N, "Sweep 3"); });
}

TEST(RecordLayout, PlacementStrategy) {
  // Five arrays of twelve 2-byte entries come first, 24 bytes apart: entry 11 of the first lies at
  // 22 and entry 0 of the second at 24. The first Box value is -1, whose four FF bytes come back
  // as -1 only through a signed member.
  std::vector<Field<Ps>> f = {
      {0, 2, 4, [](const Ps &p) { return p.passKind[0]; }},
      {22, 2, 0x80, [](const Ps &p) { return p.passKind[11]; }},
      {24, 2, 0x1, [](const Ps &p) { return p.passFlags[0]; }},
      {46, 2, 0x8, [](const Ps &p) { return p.passFlags[11]; }},
      {48, 2, 100, [](const Ps &p) { return p.Iterations[0]; }},
      {72, 2, 99, [](const Ps &p) { return p.Attempts[0]; }},
      {96, 2, 98, [](const Ps &p) { return p.thirdCount[0]; }},
      {118, 2, 97, [](const Ps &p) { return p.thirdCount[11]; }},
      {120, 4, -1, [](const Ps &p) { return p.Box[0]; }},
      {132, 4, 96, [](const Ps &p) { return p.Box[3]; }},
      {138, 2, 0x300, [](const Ps &p) { return p.matrix; }},
  };
  // The bytes at 136, 137 and from 140 to 147 are in no entry of the table. They still count
  // towards the 148 and have to come out of the encoder as zeros.
  checkLayout<Ps>(KIND_PS, fixture(148, f), f);
}

TEST(RecordLayout, Layer) {
  // The three name values have their set bits in different bytes: 0x54000000 fills only offset 3,
  // and 65536 only offset 10. A decoder that read just the low half of either would get zero. The
  // fields cover all 52 bytes, so a change of any width moves a neighbour and is seen.
  std::vector<Field<Lev>> f = {
      {0, 4, 0x54000000, [](const Lev &l) { return l.name; }},
      {4, 4, 30002, [](const Lev &l) { return l.nickname; }},
      {8, 4, 65536, [](const Lev &l) { return l.libName; }},
      {12, 4, -5, [](const Lev &l) { return l.id; }},
      {16, 4, 601, [](const Lev &l) { return l.PP; }},
      {20, 4, 602, [](const Lev &l) { return l.TP; }},
      {24, 4, 603, [](const Lev &l) { return l.TT; }},
      {28, 4, 604, [](const Lev &l) { return l.VV; }},
      {32, 4, 605, [](const Lev &l) { return l.VP; }},
      {36, 4, 606, [](const Lev &l) { return l.TV; }},
      {40, 4, 607, [](const Lev &l) { return l.Stair; }},
      {44, 4, 608, [](const Lev &l) { return l.reserved44; }},
      {48, 2, 0x21, [](const Lev &l) { return l.flags; }},
      {50, 1, 2, [](const Lev &l) { return l.mirror; }},
      {51, 1, 9, [](const Lev &l) { return l.reserved51; }},
  };
  checkLayout<Lev>(KIND_LEV, fixture(52, f), f);
}

TEST(RecordLayout, Padstack) {
  // There are 31 slots of 24 bytes behind a head of 12, which gives 12 + 31 * 24 = 756. Slot 1 is
  // checked field by field and slot 30 at its start, shape and rotation, which fixes the stride:
  // 12 + 30 * 24 = 732. Rotations are signed, as the -5400 in slot 1 requires.
  std::vector<Field<Thru>> f = {
      {0, 4, 30003, [](const Thru &t) { return t.name; }},
      {4, 4, -6, [](const Thru &t) { return t.id; }},
      {8, 2, 0x5, [](const Thru &t) { return t.flags; }},
      {10, 2, 0x77, [](const Thru &t) { return t.reserved10; }},
      // slot 0 at 12, slot 1 at 36, slot 30 at 732
      {12, 4, 11, [](const Thru &t) { return t.pad[0].extent[0]; }},
      {36, 4, 21, [](const Thru &t) { return t.pad[1].extent[0]; }},
      {40, 4, 22, [](const Thru &t) { return t.pad[1].extent[1]; }},
      {44, 4, 23, [](const Thru &t) { return t.pad[1].extent[2]; }},
      {48, 4, 24, [](const Thru &t) { return t.pad[1].extent[3]; }},
      {52, 4, 25, [](const Thru &t) { return t.pad[1].reserved16; }},
      {56, 1, 4, [](const Thru &t) { return t.pad[1].shape; }},
      {57, 1, 0x41, [](const Thru &t) { return t.pad[1].flags; }},
      {58, 2, -5400, [](const Thru &t) { return t.pad[1].rotation; }},
      {732, 4, 31, [](const Thru &t) { return t.pad[30].extent[0]; }},
      {752, 1, 7, [](const Thru &t) { return t.pad[30].shape; }},
      {754, 2, 2700, [](const Thru &t) { return t.pad[30].rotation; }},
  };
  checkLayout<Thru>(KIND_THRU, fixture(756, f), f);
}

TEST(RecordLayout, FootprintWithItsCountedPads) {
  // Pads are numbered from 1, and slot 0 is still present in the file as 16 bytes between the head
  // proper and the first pad. Pad n therefore starts at 32 + 16 * n: pad 1 at 48 and pad 2 at 64.
  // Leaving the empty slot out would shift each pad by one.
  std::vector<Field<Sym>> f = {
      {0, 4, 0x44495000, [](const Sym &s) { return s.hdr.name; }},
      {4, 4, -7, [](const Sym &s) { return s.hdr.id; }},
      {8, 2, 2, [](const Sym &s) { return s.hdr.pads; }},
      {10, 2, 12, [](const Sym &s) { return s.hdr.reserved10; }},
      {12, 2, 13, [](const Sym &s) { return s.hdr.reserved12; }},
      {14, 2, 3, [](const Sym &s) { return s.hdr.Derived; }},
      {16, 4, 160, [](const Sym &s) { return s.hdr.carried[0]; }},
      {20, 4, 200, [](const Sym &s) { return s.hdr.carried[1]; }},
      {24, 4, 240, [](const Sym &s) { return s.hdr.carried[2]; }},
      {28, 4, 280, [](const Sym &s) { return s.hdr.carried[3]; }},
      // slot 0 (32..47) is zero; pad 1 at 48, pad 2 at 64
      {48, 4, 30002, [](const Sym &s) { return s.pad[1].name; }},
      {52, 4, -100, [](const Sym &s) { return s.pad[1].x; }},
      {56, 4, 200, [](const Sym &s) { return s.pad[1].y; }},
      {60, 2, 5, [](const Sym &s) { return s.pad[1].thru; }},
      {62, 1, 0x42, [](const Sym &s) { return s.pad[1].rules; }},
      {63, 1, 0x1, [](const Sym &s) { return s.pad[1].options; }},
      {64, 4, 30003, [](const Sym &s) { return s.pad[2].name; }},
      {76, 2, 6, [](const Sym &s) { return s.pad[2].thru; }},
  };
  // 48 bytes stand for the head with its empty slot, and the 2 must match the pad count poked at
  // offset 8, because RecordSize() works from the count in the struct and is compared with this
  // length.
  checkLayout<Sym>(KIND_SYM, fixture(48 + 16 * 2, f), f);
}

TEST(RecordLayout, PackageWithItsCountedPins) {
  // Pins are numbered from 1 like the pads of a footprint, but the head is only 16 bytes, so the
  // empty slot 0 ends at 32. One pin is enough to fix where the items start and the order of their
  // fields; the stride is not tested by this table.
  std::vector<Field<Pack>> f = {
      {0, 4, 0x44495000, [](const Pack &p) { return p.hdr.name; }},
      {4, 4, -8, [](const Pack &p) { return p.hdr.id; }},
      {8, 2, 1, [](const Pack &p) { return p.hdr.pins; }},
      {10, 1, 1, [](const Pack &p) { return p.hdr.flags; }},
      {11, 1, 2, [](const Pack &p) { return p.hdr.reserved11; }},
      {12, 4, 3, [](const Pack &p) { return p.hdr.reserved12; }},
      // slot 0 (16..31) is zero; pin 1 at 32
      {32, 4, 0x41000000, [](const Pack &p) { return p.pin[1].gate; }},
      {36, 4, 30002, [](const Pack &p) { return p.pin[1].name; }},
      {40, 2, 2000, [](const Pack &p) { return p.pin[1].value; }},
      {42, 1, 100, [](const Pack &p) { return p.pin[1].gateNum; }},
      {43, 1, 0x7F, [](const Pack &p) { return p.pin[1].pinClass; }},
      {44, 4, 4, [](const Pack &p) { return p.pin[1].reserved12; }},
  };
  checkLayout<Pack>(KIND_PACK, fixture(32 + 16, f), f);
}

TEST(RecordLayout, Component) {
  // The nine 4-byte, eight 2-byte and two last 4-byte fields fill the 60 bytes without a gap. The
  // flags value 0x8215 has its top bit set, so it reads as 33301 only from an unsigned member; a
  // signed one would give -32235.
  std::vector<Field<Comp>> f = {
      {0, 4, 0x55310000, [](const Comp &c) { return c.name; }},
      {4, 4, -9, [](const Comp &c) { return c.id; }},
      {8, 4, 990, [](const Comp &c) { return c.xmin; }},
      {12, 4, 980, [](const Comp &c) { return c.ymin; }},
      {16, 4, 1030, [](const Comp &c) { return c.xmax; }},
      {20, 4, 1040, [](const Comp &c) { return c.ymax; }},
      {24, 4, 1000, [](const Comp &c) { return c.x; }},
      {28, 4, 1001, [](const Comp &c) { return c.y; }},
      {32, 4, 77, [](const Comp &c) { return c.reserved32; }},
      {36, 2, 0x8215, [](const Comp &c) { return c.flags; }},
      {38, 2, 3, [](const Comp &c) { return c.footprint; }},
      {40, 2, 4, [](const Comp &c) { return c.Group; }},
      {42, 2, 5, [](const Comp &c) { return c.Cluster; }},
      {44, 2, 5400, [](const Comp &c) { return c.rotation; }},
      {46, 2, 6, [](const Comp &c) { return c.reserved46; }},
      {48, 2, 7, [](const Comp &c) { return c.package; }},
      {50, 2, 8, [](const Comp &c) { return c.reserved50; }},
      {52, 4, 65537, [](const Comp &c) { return c.partName; }},
      {56, 4, 65538, [](const Comp &c) { return c.Value; }},
  };
  checkLayout<Comp>(KIND_COMP, fixture(60, f), f);
}

TEST(RecordLayout, Net) {
  // The mask 0xFFFFFFFE has to arrive as 4294967294, which needs an unsigned member, while the id
  // next to it has to keep its sign. The three widths are neighbours of the same size and get the
  // values 10, 11 and 12, so that a changed order among them shows.
  std::vector<Field<Net>> f = {
      {0, 4, 0x4E000000, [](const Net &n) { return n.name; }},
      {4, 4, -10, [](const Net &n) { return n.id; }},
      {8, 4, 32639, [](const Net &n) { return n.Color; }},
      {12, 4, 0xFFFFFFFE, [](const Net &n) { return n.layerMask; }},
      {16, 2, 10, [](const Net &n) { return n.minWidth; }},
      {18, 2, 11, [](const Net &n) { return n.W; }},
      {20, 2, 12, [](const Net &n) { return n.maxWidth; }},
      {22, 1, 13, [](const Net &n) { return n.reserved22; }},
      {23, 1, 14, [](const Net &n) { return n.Group; }},
      {24, 1, 50, [](const Net &n) { return n.Weight; }},
      {25, 1, 16, [](const Net &n) { return n.Reconn; }},
      {26, 2, 0x4021, [](const Net &n) { return n.flags; }},
      {28, 4, 2147483647, [](const Net &n) { return n.length1; }},
      {32, 4, 123456, [](const Net &n) { return n.length2; }},
  };
  // The last listed field ends at 36, yet the record is 44 bytes long. The remaining eight belong
  // to its size and have to be read and written with it.
  checkLayout<Net>(KIND_NET, fixture(44, f), f);
}

TEST(RecordLayout, ConnectionWithItsCountedCorners) {
  // Unlike pads and pins, corners are numbered from 0 and there is no empty slot: corner[0] starts
  // right behind the head at 36 and corner[1] at 48. The info word 0x0B01012C lies in the file as
  // 2C 01 01 0B, four bytes of which a swapped order would give another number.
  std::vector<Field<Conn>> f = {
      {0, 4, -1, [](const Conn &c) { return c.xmin; }},
      {4, 4, -2, [](const Conn &c) { return c.ymin; }},
      {8, 4, 3, [](const Conn &c) { return c.xmax; }},
      {12, 4, 4, [](const Conn &c) { return c.ymax; }},
      {16, 4, 5, [](const Conn &c) { return c.reserved16; }},
      {20, 2, 6, [](const Conn &c) { return c.compA; }},
      {22, 2, 7, [](const Conn &c) { return c.compB; }},
      {24, 2, 10000, [](const Conn &c) { return c.pinA; }},
      {26, 2, 9, [](const Conn &c) { return c.pinB; }},
      {28, 2, 10, [](const Conn &c) { return c.net; }},
      {30, 2, 0x41, [](const Conn &c) { return c.flags; }},
      {32, 2, 11, [](const Conn &c) { return c.reserved32; }},
      {34, 2, 2, [](const Conn &c) { return c.corners; }},
      {36, 4, 100, [](const Conn &c) { return c.corner[0].x; }},
      {40, 4, 200, [](const Conn &c) { return c.corner[0].y; }},
      {44, 4, 0x0B01012C, [](const Conn &c) { return c.corner[0].info; }},
      {48, 4, 300, [](const Conn &c) { return c.corner[1].x; }},
      {56, 4, 0xF8000000, [](const Conn &c) { return c.corner[1].info; }},
  };
  // The length has to agree with the 2 at offset 34, the count of corners.
  checkLayout<Conn>(KIND_CONN, fixture(36 + 12 * 2, f), f);
}

TEST(RecordLayout, ObstacleWithItsCountedCorners) {
  // Corners start at index 0 right behind the 48-byte head and are 12 bytes each, so corner[2]
  // lies at 48 + 24 = 72. The table also settles signs: name is FF FF FF FF and must read as
  // 4294967295, while net and owner hold negative 16-bit values and must keep them.
  std::vector<Field<Obs>> f = {
      {0, 4, 0xFFFFFFFF, [](const Obs &o) { return o.name; }},
      {4, 4, -11, [](const Obs &o) { return o.id; }},
      {8, 4, 1, [](const Obs &o) { return o.xmin; }},
      {12, 4, 2, [](const Obs &o) { return o.ymin; }},
      {16, 4, 3, [](const Obs &o) { return o.xmax; }},
      {20, 4, 4, [](const Obs &o) { return o.ymax; }},
      {24, 4, 5, [](const Obs &o) { return o.width; }},
      {28, 4, 6, [](const Obs &o) { return o.Grid; }},
      {32, 1, 7, [](const Obs &o) { return o.layer; }},
      {33, 1, 10, [](const Obs &o) { return o.type; }},
      {34, 1, 4, [](const Obs &o) { return o.fill; }},
      {35, 1, 8, [](const Obs &o) { return o.Rot; }},
      {36, 1, 0x95, [](const Obs &o) { return o.flags; }},
      {37, 1, 0x09, [](const Obs &o) { return o.flags2; }},
      {38, 2, -32767, [](const Obs &o) { return o.net; }},
      {40, 2, -3, [](const Obs &o) { return o.owner; }},
      {42, 2, 12, [](const Obs &o) { return o.zero42; }},
      {44, 2, 13, [](const Obs &o) { return o.gridSteps; }},
      {46, 2, 3, [](const Obs &o) { return o.corners; }},
      {48, 4, 100, [](const Obs &o) { return o.corner[0].x; }},
      {52, 4, 0, [](const Obs &o) { return o.corner[0].y; }},
      {56, 2, 0, [](const Obs &o) { return o.corner[0].direction; }},
      {58, 2, 14, [](const Obs &o) { return o.corner[0].Width; }},
      {68, 2, 2, [](const Obs &o) { return o.corner[1].direction; }},
      {72, 4, 2147483647, [](const Obs &o) { return o.corner[2].x; }},
  };
  // Three corners, as the count at offset 46 says: 48 + 36 = 84 bytes.
  checkLayout<Obs>(KIND_OBS, fixture(48 + 12 * 3, f), f);
}

TEST(RecordLayout, Text) {
  // The fixed fields end with one-byte members at 52, 53 and 54, and the string follows at once at
  // 55, with no padding to an even offset. It takes 101 bytes, so the record ends at 156.
  std::vector<Field<Text>> f = {
      {0, 4, 30015, [](const Text &t) { return t.name; }},
      {4, 4, -12, [](const Text &t) { return t.id; }},
      {8, 4, 1, [](const Text &t) { return t.xmin; }},
      {12, 4, 2, [](const Text &t) { return t.ymin; }},
      {16, 4, 3, [](const Text &t) { return t.xmax; }},
      {20, 4, 4, [](const Text &t) { return t.ymax; }},
      {24, 4, 600, [](const Text &t) { return t.W; }},
      {28, 4, 4500, [](const Text &t) { return t.H; }},
      {32, 4, 5, [](const Text &t) { return t.x; }},
      {36, 4, 6, [](const Text &t) { return t.y; }},
      {40, 4, 7, [](const Text &t) { return t.Rad; }},
      {44, 2, 16200, [](const Text &t) { return t.rotation; }},
      {46, 2, -4, [](const Text &t) { return t.owner; }},
      {48, 2, 100, [](const Text &t) { return t.Aspect; }},
      {50, 2, 21600, [](const Text &t) { return t.CharRot; }},
      {52, 1, 3, [](const Text &t) { return t.layer; }},
      {53, 1, 7, [](const Text &t) { return t.type; }},
      {54, 1, 0x41, [](const Text &t) { return t.flags; }},
  };
  auto b = fixture(156, f);
  pokeText(b, 55, "&Comp");
  b[155] = 0x21; // a string that fills all 101 bytes is carried as it is
  // The string comparison stops at the first NUL, so it says nothing of the bytes after the text.
  // The separate look at index 100 proves that the whole array is copied and not only the part up
  // to that NUL.
  checkLayout<Text>(KIND_TEXT, b, f, [](const Text &t) {
    EXPECT_STREQ(t.string, "&Comp");
    EXPECT_EQ(t.string[100], 0x21);
  });
}

TEST(RecordLayout, ColourAttributeMarkerApertureAndPinMap) {
  // 4026531840 is 0xF0000000, a value that fits 32 bits only unsigned; L at 255 likewise needs an
  // unsigned byte. Bytes 4 to 7 are listed nowhere and are expected back as zeros.
  std::vector<Field<Color>> color = {
      {0, 1, 6, [](const Color &c) { return c.cls; }},
      {1, 1, 5, [](const Color &c) { return c.subKind; }},
      {2, 1, 255, [](const Color &c) { return c.L; }},
      {3, 1, 4, [](const Color &c) { return c.Group; }},
      {8, 4, 4026531840, [](const Color &c) { return c.Value; }},
  };
  checkLayout<Color>(KIND_COLOR, fixture(12, color), color);

  // The fields fill the 20 bytes completely. Signs are mixed on purpose of the check: flag 0x80
  // must read as 128 and not -128, while sub and Uid are negative and must stay so.
  std::vector<Field<Attr>> attr = {
      {0, 1, 19, [](const Attr &a) { return a.kind; }},
      {1, 1, 10, [](const Attr &a) { return a.ownerKind; }},
      {2, 1, 6, [](const Attr &a) { return a.secondKind; }},
      {3, 1, 0x80, [](const Attr &a) { return a.flag; }},
      {4, 2, 300, [](const Attr &a) { return a.owner; }},
      {6, 2, -3, [](const Attr &a) { return a.sub; }},
      {8, 4, 65539, [](const Attr &a) { return a.string; }},
      {12, 4, -13, [](const Attr &a) { return a.Uid; }},
      {16, 4, 2500, [](const Attr &a) { return a.value; }},
  };
  checkLayout<Attr>(KIND_ATTR, fixture(20, attr), attr);

  // Bytes 25 to 27 and the last four of the 40 belong to no listed field; they only have to be
  // counted and written back as zeros.
  std::vector<Field<Error>> err = {
      {0, 4, 1, [](const Error &e) { return e.x; }},
      {4, 4, 2, [](const Error &e) { return e.y; }},
      {8, 4, -3, [](const Error &e) { return e.uid1; }},
      {12, 4, -4, [](const Error &e) { return e.uid2; }},
      {16, 2, 5, [](const Error &e) { return e.OffSet[0]; }},
      {18, 2, 6, [](const Error &e) { return e.OffSet[1]; }},
      {20, 1, 10, [](const Error &e) { return e.kind1; }},
      {21, 1, 12, [](const Error &e) { return e.kind2; }},
      {22, 1, 32, [](const Error &e) { return e.ErrKind; }},
      {23, 1, 26, [](const Error &e) { return e.L; }},
      {24, 1, 3, [](const Error &e) { return e.flags; }},
      {28, 4, 7, [](const Error &e) { return e.Value; }},
      {32, 4, 8, [](const Error &e) { return e.CheckValue; }},
  };
  checkLayout<Error>(KIND_ERROR, fixture(40, err), err);

  // The first value lies in the file as D1 07 02 04. The angle 0x60B40 does not fit 16 bits, so a
  // member or a read of half the width would lose the 6 and fail.
  std::vector<Field<App>> app = {
      {0, 4, 0x040207D1, [](const App &a) { return a.dcode; }},
      {4, 4, 600, [](const App &a) { return a.Width; }},
      {8, 4, 601, [](const App &a) { return a.Height; }},
      {12, 4, 0x60B40, [](const App &a) { return a.angle; }},
  };
  checkLayout<App>(KIND_APP, fixture(16, app), app);

  // All four are 4-byte fields of the same shape, so only their differing values tell them apart;
  // a swap of the two UIDs or the two pins would otherwise go unnoticed.
  std::vector<Field<PinMap>> pm = {
      {0, 4, 7, [](const PinMap &p) { return p.DbUID; }},
      {4, 4, 30002, [](const PinMap &p) { return p.DbPin; }},
      {8, 4, 65540, [](const PinMap &p) { return p.OriginUID; }},
      {12, 4, 0x41310000, [](const PinMap &p) { return p.OriginPin; }},
  };
  checkLayout<PinMap>(KIND_PINMAP, fixture(16, pm), pm);
}

TEST(RecordLayout, ReportDefinition) {
  // Entry n starts at 72 + 12 * n, so the last of the 64 lies at 828 and the array ends at 840,
  // where eight reserved bytes begin. Bytes 0 and 10 of entry 63 and byte 10 of entry 0 fix both
  // the stride and the order of the two indices.
  std::vector<Field<Rpt>> f = {
      {0, 4, 30002, [](const Rpt &r) { return r.Output; }},
      {4, 4, 65536, [](const Rpt &r) { return r.ColorSet; }},
      {8, 4, 0x44000000, [](const Rpt &r) { return r.Device; }},
      {12, 2, 1, [](const Rpt &r) { return r.flags; }},
      {16, 4, 65537, [](const Rpt &r) { return r.fourth; }},
      {66, 2, 64, [](const Rpt &r) { return r.entries; }},
      {82, 1, 26, [](const Rpt &r) { return r.entry[0][10]; }},
      {72 + 12 * 63, 1, 9, [](const Rpt &r) { return r.entry[63][0]; }},
      {72 + 12 * 63 + 10, 1, 30, [](const Rpt &r) { return r.entry[63][10]; }},
      {847, 1, 0x33, [](const Rpt &r) { return r.reserved840[7]; }},
  };
  checkLayout<Rpt>(KIND_RPT, fixture(848, f), f);
}

TEST(RecordLayout, NamesAndNotesAreTheirTextAndOneNul) {
  // sizeof counts the terminating NUL, so the length used throughout is 13 characters plus 1 = 14.
  // These two kinds have no field table; their size follows from the text itself.
  const char text[] = "CheckSum 1234";
  for (int16_t kind : {KIND_NAME, KIND_NOTE}) {
    Note n{};
    ASSERT_TRUE(kv::DecodeRecord(kind, reinterpret_cast<const uint8_t *>(text), sizeof text, &n));
    EXPECT_STREQ(n.text, text);
    EXPECT_EQ(kv::RecordSize(kind, &n), sizeof text);
    // Not initialised, as only the first 14 bytes are looked at, and those have to come from the
    // encoder, the NUL included.
    uint8_t out[64];
    EXPECT_EQ(kv::EncodeRecord(kind, &n, out), sizeof text);
    EXPECT_EQ(std::memcmp(out, text, sizeof text), 0);
  }
}

// A variable record whose count claims more items than its bytes hold reads
// only what is there, and a count past the maximum is read as the maximum.
// The item layout the file channels check counts and lengths by agrees with
// the field lists: the count lies where the head holds it, each item adds
// its size, and the most a record holds is the kind's limit.
TEST(RecordLayout, CountedItemsAgreeWithTheFieldLists) {
  struct Case {
    int16_t kind;
    // Written out here as numbers taken from the layouts above, so that the item description is
    // compared with something independent of it.
    size_t countAt, itemSize;
    int max;
  } cases[] = {
      {KIND_SYM, 8, SYM_PAD_SIZE, SYM_MAX_PADS},
      {KIND_PACK, 8, PACK_PIN_SIZE, PACK_MAX_PINS},
      {KIND_CONN, 34, CONN_CORNER_SIZE, CONN_MAX_CORNERS},
      {KIND_OBS, 46, OBS_CORNER_SIZE, OBS_MAX_CORNERS + 1},
  };
  // One block serves as the struct of whatever kind is being tested. uint64_t elements give it
  // 8-byte alignment, and the + 1 makes up for the remainder the division drops.
  auto rec = std::make_unique<uint64_t[]>(RECORD_MAX_SIZE / 8 + 1);
  std::vector<uint8_t> bytes(RECORD_MAX_SIZE);
  for (const Case &c : cases) {
    kv::RecordItems items{};
    ASSERT_TRUE(kv::RecordItemsOf(c.kind, items)) << c.kind;
    EXPECT_EQ(items.countAt, c.countAt) << c.kind;
    EXPECT_EQ(items.itemSize, c.itemSize) << c.kind;
    EXPECT_EQ(items.max, c.max) << c.kind;
    // A record of 7 items: the count encodes at countAt, the size grows by 7 items.
    std::memset(rec.get(), 0, RECORD_MAX_SIZE);
    // The fixed part includes the empty slot 0 of pads and pins, so the items that count always
    // start right at its end. For a footprint the record becomes 48 + 7 * 16 = 160 bytes, for a
    // connection 36 + 7 * 12 = 120.
    std::vector<uint8_t> head(kv::RecordFixedSize(c.kind), 0);
    poke(head, items.countAt, 2, 7);
    head.resize(head.size() + 7 * items.itemSize, 0);
    // The count claimed and the items held are both 7 here, so neither the length nor the maximum
    // cuts the number down.
    ASSERT_TRUE(kv::DecodeRecord(c.kind, head.data(), head.size(), rec.get())) << c.kind;
    EXPECT_EQ(kv::RecordItemCount(c.kind, rec.get()), 7) << c.kind;
    EXPECT_EQ(kv::EncodeRecord(c.kind, rec.get(), bytes.data()), head.size()) << c.kind;
  }
  kv::RecordItems none{};
  for (int16_t kind : {KIND_DB, KIND_COMP, KIND_TEXT, KIND_NAME, KIND_NOTE}) {
    EXPECT_FALSE(kv::RecordItemsOf(kind, none)) << kind;
    // The block still holds the obstacle of the last round, with its 7 corners. The answer has to
    // be 0 because of the kind, without reading a count out of whatever lies in the record.
    EXPECT_EQ(kv::RecordItemCount(kind, rec.get()), 0) << kind;
  }
}

TEST(RecordLayout, LyingCountsNeverReadPastTheRecord) {
  // A footprint's fixed part of 48 bytes and a single pad of 16.
  std::vector<uint8_t> b(48 + 16, 0);
  poke(b, 8, 2, 1500); // 1500 pads claimed, one present
  poke(b, 48, 4, 30002);
  auto sym = std::make_unique<Sym>();
  // A known pattern in place of zeros: a pad that was filled with zeros by mistake would look the
  // same as one never touched, whereas 0xAB bytes left standing prove that nothing was stored
  // there.
  std::memset(sym.get(), 0xAB, sizeof(Sym));
  ASSERT_TRUE(kv::DecodeRecord(KIND_SYM, b.data(), b.size(), sym.get()));
  EXPECT_EQ(sym->pad[1].name, 30002u);
  EXPECT_EQ(sym->pad[2].name, 0xABABABABu); // untouched
  // The head of a connection and not one corner behind it. This is the limiting case of a short
  // record: it has to be accepted with no items, not refused because of the 32000 it claims.
  std::vector<uint8_t> c(36, 0);
  poke(c, 34, 2, 32000);
  auto conn = std::make_unique<Conn>();
  ASSERT_TRUE(kv::DecodeRecord(KIND_CONN, c.data(), c.size(), conn.get()));
  // A component needs 60 bytes, so one byte less must be refused. A short item list is tolerated,
  // a short fixed part is not. The refusal must come from the length before any field is read, as
  // c itself holds only 36 bytes.
  EXPECT_FALSE(kv::DecodeRecord(KIND_COMP, c.data(), 59, conn.get()));
}

} // namespace

// The bytes a record is encoded into hold nothing of what lay there before:
// a file written through a reused block depends on the board alone.
TEST(RecordLayout, EncodingWritesEveryByteOfTheRecord) {
  auto rec = std::make_unique<uint64_t[]>(RECORD_MAX_SIZE / 8 + 1);
  // Two targets with opposite contents: a byte the encoder skips stays 00 in one and FF in the
  // other, and the comparison finds it. A single buffer could hide it when the old content
  // happened to equal the expected byte.
  std::vector<uint8_t> zeros(RECORD_MAX_SIZE + 8, 0x00), ones(RECORD_MAX_SIZE + 8, 0xFF);
  for (int16_t kind = 1; kind <= KIND_PINMAP; ++kind) {
    // Names and notes take their length from their text and have no fixed part to fill; a fixed
    // size of 0 likewise leaves nothing to build a record from.
    if (kind == KIND_NAME || kind == KIND_NOTE || kv::RecordFixedSize(kind) == 0) continue;
    std::vector<uint8_t> head(kv::RecordFixedSize(kind), 0x5A);
    kv::RecordItems items{};
    if (kv::RecordItemsOf(kind, items)) {
      // Has to come after the fill, which would otherwise leave 0x5A5A = 23130 as the count. With
      // 3 set and 3 items appended, the record is consistent.
      poke(head, items.countAt, 2, 3);
      head.resize(head.size() + 3 * items.itemSize, 0x5A);
    }
    ASSERT_TRUE(kv::DecodeRecord(kind, head.data(), head.size(), rec.get())) << kind;
    // The struct is encoded twice without a change in between, so any difference between the two
    // buffers can only come from what they held before.
    const size_t size = kv::EncodeRecord(kind, rec.get(), zeros.data());
    ASSERT_EQ(kv::EncodeRecord(kind, rec.get(), ones.data()), size) << kind;
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.begin() + long(size), ones.begin())) << kind;
  }
}

// A count beyond the kind's maximum moves the items up to the maximum, and
// the size the encoder returns is theirs: a writer that takes it hands on
// no byte the encoder did not write.
TEST(RecordLayout, ACountBeyondTheMaximumCountsOnlyTheItemsWritten) {
  struct Case {
    int16_t kind;
    int16_t count;
  };
  // Each count goes past its limit by a different amount. For obstacles the limit is
  // OBS_MAX_CORNERS + 1, so the + 9 is eight too many.
  const Case cases[] = {{KIND_SYM, SYM_MAX_PADS + 5},
                        {KIND_PACK, PACK_MAX_PINS + 1},
                        {KIND_CONN, CONN_MAX_CORNERS + 2},
                        {KIND_OBS, OBS_MAX_CORNERS + 9}};
  auto rec = std::make_unique<uint64_t[]>(RECORD_MAX_SIZE / 8 + 1);
  // Twice the largest record, so that the excess items would still land inside the buffers and the
  // fault would be reported as a wrong size.
  std::vector<uint8_t> zeros(2 * RECORD_MAX_SIZE, 0x00), ones(2 * RECORD_MAX_SIZE, 0xFF);
  for (const Case &c : cases) {
    kv::RecordItems items{};
    ASSERT_TRUE(kv::RecordItemsOf(c.kind, items));
    // The largest record the kind allows, with each item present. Its length is what the encoder
    // has to return later, whatever the count in the struct says.
    std::vector<uint8_t> bytes(kv::RecordFixedSize(c.kind) + size_t(items.max) * items.itemSize,
                               0x5A);
    poke(bytes, items.countAt, 2, uint16_t(items.max));
    ASSERT_TRUE(kv::DecodeRecord(c.kind, bytes.data(), bytes.size(), rec.get())) << c.kind;
    // The count as a caller may leave it, past what the record holds.
    switch (c.kind) {
    case KIND_SYM:
      reinterpret_cast<Sym *>(rec.get())->hdr.pads = c.count;
      break;
    case KIND_PACK:
      reinterpret_cast<Pack *>(rec.get())->hdr.pins = c.count;
      break;
    case KIND_CONN:
      reinterpret_cast<Conn *>(rec.get())->corners = c.count;
      break;
    // Stands for KIND_OBS, the one kind of the table not named above.
    default:
      reinterpret_cast<Obs *>(rec.get())->corners = c.count;
    }
    const size_t size = kv::EncodeRecord(c.kind, rec.get(), zeros.data());
    EXPECT_EQ(size, bytes.size()) << c.kind;
    // The size alone could be right while the last items were left out. Encoding over FF bytes and
    // comparing up to that size shows that each byte counted was also written.
    ASSERT_EQ(kv::EncodeRecord(c.kind, rec.get(), ones.data()), size) << c.kind;
    EXPECT_TRUE(std::equal(zeros.begin(), zeros.begin() + long(size), ones.begin())) << c.kind;
  }
}

// The decoder a reader calls with a count it has bounded reads, for every
// kind, exactly the bytes the kind's encoder writes, and says how many: a
// read channel takes the next frame from there.
TEST(RecordLayout, EachKindsDecoderReadsWhatItsEncoderWrites) {
  // Two structs, one for each way of decoding: DecodeFields() is handed the number of items,
  // DecodeRecord() works it out from the bytes and their length. For a well-formed record both
  // must give the same struct.
  auto rec = std::make_unique<uint64_t[]>(RECORD_MAX_SIZE / 8 + 1);
  auto again = std::make_unique<uint64_t[]>(RECORD_MAX_SIZE / 8 + 1);
  std::vector<uint8_t> out(RECORD_MAX_SIZE + 8);
  for (int16_t kind = 1; kind <= KIND_PINMAP; ++kind) {
    if (kind == KIND_NAME || kind == KIND_NOTE || kv::RecordFixedSize(kind) == 0) {
      // Kinds without a field table are not an error here: the answer is 0 bytes read, which a
      // caller can tell from a real record.
      EXPECT_EQ(kv::DecodeFields(kind, out.data(), 0, rec.get()), 0u) << kind;
      continue;
    }
    // Bytes that differ from field to field, and 5 items where the kind has them.
    std::vector<uint8_t> bytes(kv::RecordFixedSize(kind));
    // Stays 0 for kinds without items, and is the number handed to both DecodeFields() and
    // EncodeFields() below.
    int n = 0;
    kv::RecordItems items{};
    if (kv::RecordItemsOf(kind, items)) {
      n = 5;
      bytes.resize(bytes.size() + 5 * items.itemSize);
    }
    // The bytes run 1, 8, 15, 22 and so on, and as 7 is odd none repeats within 256. A field read
    // from the wrong place or in the wrong order thus gets another value.
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = uint8_t(i * 7 + 1);
    // After the pattern, which would otherwise supply the count: at offset 8 of a footprint it
    // leaves 57 and 64, that is 16441 pads.
    if (n) poke(bytes, items.countAt, 2, n);
    // The unused slot 0 of pads and pins, the last of the head, is written
    // as zeros.
    if (kind == KIND_SYM || kind == KIND_PACK) {
      // For a footprint this clears 48 - 16 = 32 up to 47. With the pattern left in, the last
      // comparison would fail, since the encoder puts zeros there whatever was read.
      const size_t fixed = kv::RecordFixedSize(kind);
      std::fill(bytes.begin() + long(fixed - items.itemSize), bytes.begin() + long(fixed), 0);
    }
    // Both blocks are cleared first because they are compared over their full length. Padding
    // between members and items beyond the fifth are not set by the decoder, and remains of the
    // previous kind would make them differ.
    std::memset(rec.get(), 0, RECORD_MAX_SIZE);
    ASSERT_EQ(kv::DecodeFields(kind, bytes.data(), n, rec.get()), bytes.size()) << kind;
    std::memset(again.get(), 0, RECORD_MAX_SIZE);
    ASSERT_TRUE(kv::DecodeRecord(kind, bytes.data(), bytes.size(), again.get())) << kind;
    EXPECT_EQ(std::memcmp(rec.get(), again.get(), RECORD_MAX_SIZE), 0) << kind;
    // Encoded into a buffer that still holds the previous kind's bytes, so a byte left unwritten
    // would most likely break the comparison. As the pattern reaches into the reserved parts too,
    // this also proves that they are carried through and not replaced by zeros.
    ASSERT_EQ(kv::EncodeFields(kind, rec.get(), n, out.data()), bytes.size()) << kind;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin())) << kind;
  }
}
