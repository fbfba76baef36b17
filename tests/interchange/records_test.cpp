// The VKX record tables pinned against hand-written text: what the writer
// writes for a record, and what the reader takes back from that text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/name.h"
#include "boarddb/interchange/emit.h"
#include "tests/interchange/vkx_fixture.h"
#include "translators/interchange/vkx_records.h"

namespace {

using namespace xchg;
using vkxtest::Describe;

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string fixture(const char *name) {
  return readFile(std::string(KORVEL_TEST_DATA) + "/vkx/" + name);
}

// The fixture without its note lines: what the writer writes.
std::string withoutNotes(const std::string &text) {
  std::string out, line;
  std::istringstream in(text);
  while (std::getline(in, line))
    if (line.empty() || line[0] != '!') out += line + "\n";
  return out;
}

template <class R> std::string written(const R &rec, WriteOptions &opt) {
  vkxtest::TempFile out("");
  EXPECT_EQ(EmitOpenFile(out.path.c_str(), 2), 1);
  WriteElements(rec, opt);
  EmitEOL();
  EXPECT_EQ(EmitCloseFile(), 1);
  std::string text = readFile(out.path), plain;
  for (char c : text)
    if (c != '\r') plain += c;
  // A record that ends in a line end of its own gets no second one.
  if (plain.size() > 1 && plain.compare(plain.size() - 2, 2, "\n\n") == 0) plain.pop_back();
  return plain;
}

// Reads the elements of text into rec as the record parsers do: each one
// found in the table, the rest of it skipped. Gives the elements the table
// did not know.
template <class R> int readInto(const std::string &text, R &rec, const ReadContext &ctx) {
  vkxtest::LexOver lex("(Begin\n" + text + ")\n");
  LexNext();
  LexNext();
  int unknown = 0;
  while (Lex.kind != LEX_CLOSE) {
    ReadResult r = ReadElement(rec, ctx);
    if (r == ReadResult::Unknown) ++unknown;
    if (r == ReadResult::Custom) LexNext();
    LexSkip();
  }
  return unknown;
}

template <class R> std::string bytesOf(const R &rec) {
  const auto *p = reinterpret_cast<const unsigned char *>(&rec);
  std::string hex;
  char b[4];
  for (size_t i = 0; i < sizeof rec; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    hex += b;
  }
  return hex;
}

template <class R> R zeroed() {
  R rec;
  std::memset(&rec, 0, sizeof rec);
  return rec;
}

class VkxRecords : public ::testing::Test {
protected:
  void SetUp() override {
    vkxtest::StartCatalogue();
    while (kv::CurrentDb())
      kv::DbClose();
    CreateDatabase("vkx.vek");
  }
  void TearDown() override {
    while (kv::CurrentDb())
      kv::DbClose();
  }
  ReadContext ctx{.version = 5004, .layerCount = 4};

  // Writes rec and compares with the fixture; reads the fixture into start
  // (zeroed when not given) and compares with back (rec as the reader
  // stores it).
  template <class R>
  void pin(const char *file, const R &rec, const R &back, WriteOptions opt = {},
           const R *start = nullptr) {
    SCOPED_TRACE(file);
    std::string text = fixture(file);
    EXPECT_EQ(written(rec, opt), withoutNotes(text));
    EXPECT_EQ(opt.errors, 0);
    frame::ResetStatus();
    R got = start ? *start : zeroed<R>();
    EXPECT_EQ(readInto(text, got, ctx), 0);
    EXPECT_EQ(bytesOf(got), bytesOf(back));
    EXPECT_TRUE(vkxtest::Warnings().empty());
  }
};

TEST_F(VkxRecords, HeaderWithItsCoordinatesRelative) {
  Db h = zeroed<Db>();
  h.Grid = 25;
  h.UserDiv = 10;
  h.DisplayGrid = 50;
  h.PlaceGrid[0] = h.PlaceGrid[1] = 100;
  h.DetailGrid[0] = h.DetailGrid[1] = 5;
  h.DotGrid[0] = h.DotGrid[1] = 50;
  h.DisplayPrecision = 10;
  h.Origin[0] = 1100;
  h.Origin[1] = 1200;
  h.InchFactor = 0.0001;
  h.Resume[0] = kUnset;
  h.flags = DB_FLAG_ONGRID | DB_FLAG_MULTIVIA | DB_FLAG_RECONN | DB_FLAG_REFDES_NEED |
            DB_FLAG_NO_COMP_EDIT;
  h.BackupSweep = 1;
  h.BackupInterval = 15;
  h.TimeUsed = 3600;
  h.RotateAngle = 5400;
  h.AngleSnap = 900;
  h.DrlChartLoc[0] = 100;
  h.DrlChartLoc[1] = 200;
  h.DrlChartTextHeight = 500;
  h.DrlChartLineWidth = 10;
  // The reader stores what it reads: the shifted values, and no Resume.
  Db back = h;
  back.Origin[0] = back.Origin[1] = 1000;
  back.DrlChartLoc[0] = back.DrlChartLoc[1] = 0;
  back.Resume[0] = 0;
  pin("header.vkx", h, back, {.refX = 100, .refY = 200});
}

// A view of height 0 is no view: its position is not a board position and
// goes out as stored, or every round would move it by the reference point.
TEST_F(VkxRecords, OnlyASetViewIsRelative) {
  struct Case {
    const char *what;
    int32_t view[4];
    const char *written;
  } cases[] = {{"a set view", {500, 600, 10, 20}, "(View 400 400 10 20)"},
               {"no view", {500, 600, 0, 0}, "(View 500 600 0 0)"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Db h = zeroed<Db>();
    std::memcpy(h.View, c.view, sizeof h.View);
    WriteOptions opt{.v = true, .refX = 100, .refY = 200};
    EXPECT_NE(written(h, opt).find(c.written), std::string::npos) << written(h, opt);
  }
}

TEST_F(VkxRecords, NetsWithAndWithoutDefaults) {
  Net n = zeroed<Net>();
  n.id = -5;
  n.W = 10;
  n.minWidth = 8;
  n.maxWidth = 20;
  n.Weight = 50;
  n.Group = 3;
  n.Color = 255;
  n.flags = NET_FLAG_NOSHOVE | NET_FLAG_TEMP;
  n.Reconn = RECONN_ECL;
  pin("net.vkx", n, n);
  pin("net_v.vkx", n, n, {.v = true});
}

TEST_F(VkxRecords, ObjectRecords) {
  Comp c = zeroed<Comp>();
  c.id = -7;
  c.flags = COMP_FLAG_LOCKED | COMP_FLAG_UNPLACED;
  c.x = 1100;
  c.y = 2200;
  c.rotation = 5400;
  c.Value = NameCreate("10k");
  Comp cBack = c;
  cBack.x = 1000;
  cBack.y = 2000;
  pin("comp.vkx", c, cBack, {.refX = 100, .refY = 200});

  Obs o = zeroed<Obs>();
  o.id = -9;
  o.type = 1;
  o.fill = 4;
  o.flags = 0x2 | 0x4;
  o.flags2 = 0x8;
  o.layer = 2;
  o.width = 15;
  pin("obs.vkx", o, o);

  Text t = zeroed<Text>();
  t.id = -3;
  t.W = 5;
  t.H = 60;
  t.x = 300;
  t.y = 400;
  t.rotation = 10800;
  t.layer = 1;
  t.type = 1;
  t.flags = 0x1;
  pin("text.vkx", t, t);

  Error e = zeroed<Error>();
  e.x = 10;
  e.y = 20;
  e.ErrKind = 3;
  e.uid1 = -1;
  e.uid2 = -2;
  e.OffSet[0] = 300;
  e.OffSet[1] = -2;
  e.L = 1;
  e.flags = 0x3;
  e.Value = 7;
  e.CheckValue = 8;
  Error eBack = e;
  eBack.flags = 0x1; // Mz is not carried where Authorize is
  pin("err.vkx", e, eBack);
}

TEST_F(VkxRecords, SetUpRecords) {
  Lev l = zeroed<Lev>();
  l.id = -11;
  l.flags = LEV_FLAG_ETCH | LEV_FLAG_DRILL;
  l.TT = 8;
  l.TV = 9;
  l.TP = 10;
  l.VV = 11;
  l.VP = 12;
  l.PP = 13;
  pin("layer_v.vkx", l, l, {.v = true});

  Thru t = zeroed<Thru>();
  t.id = -4;
  t.flags = THRU_FLAG_NONPLATED;
  pin("thru.vkx", t, t);

  SymHeader s = zeroed<SymHeader>();
  s.id = -6;
  s.carried[0] = 1; // byte 16
  s.carried[1] = 2; // byte 20
  s.carried[2] = 3; // byte 24
  s.carried[3] = 4; // byte 28
  pin("sym.vkx", s, s);

  PinMap p = zeroed<PinMap>();
  p.DbUID = -7;
  p.DbPin = NameCreate("1");
  p.OriginUID = NameCreate("U1");
  p.OriginPin = NameCreate("A1");
  pin("pinmap.vkx", p, p);

  Rpt r = zeroed<Rpt>();
  r.Output = NameCreate("prn");
  r.ColorSet = NameCreate("std");
  r.Device = NameCreate("hpgl");
  r.flags = 1;
  pin("report.vkx", r, r);
}

// The elements inside a strategy's pass and layer elements.
template <class R, class Part>
void pinPart(const char *file, const R &rec, const R &back, int index, WriteOptions opt = {}) {
  SCOPED_TRACE(file);
  std::string text = fixture(file);
  R copy = rec;
  EXPECT_EQ(written(Part{copy, index}, opt), withoutNotes(text));
  EXPECT_EQ(opt.errors, 0);
  R got = zeroed<R>();
  vkxtest::LexOver lex("(Begin\n" + text + ")\n");
  LexNext();
  LexNext();
  while (Lex.kind != LEX_CLOSE) {
    EXPECT_EQ(ReadElement(Part{got, index}, ReadContext{}), ReadResult::Read) << Lex.string;
    LexSkip();
  }
  EXPECT_EQ(bytesOf(got), bytesOf(back));
}

TEST_F(VkxRecords, StrategyRecords) {
  Sf sf = zeroed<Sf>();
  sf.pass[2] = 0x1000 | 0x1 | 0x4;
  sf.Via[2] = 5;
  sf.Retry[2] = 2;
  sf.Limit[2] = 10;
  sf.Attempts[2] = 3;
  pinPart<Sf, SfPass>("strat_pass.vkx", sf, sf, 2);
  Sf layer = zeroed<Sf>();
  layer.Enabled[3] = 1;
  layer.Dir[3] = 2;
  layer.Cost[3] = 50;
  pinPart<Sf, SfLayer>("strat_layer.vkx", layer, layer, 3);

  Ps ps = zeroed<Ps>();
  ps.Box[0] = 1;
  ps.Box[1] = 2;
  ps.Box[2] = 3;
  ps.Box[3] = 4;
  ps.matrix = 0x300;
  Ps psBack = ps;
  psBack.matrix = 0x100;
  pin("placestrat.vkx", ps, psBack);
  Ps pass = zeroed<Ps>();
  pass.passKind[7] = 0x10;
  pass.passFlags[7] = 0x1 | 0x8;
  pass.Iterations[7] = 10;
  pass.Attempts[7] = 20;
  pinPart<Ps, PsPass>("placestrat_pass_v.vkx", pass, pass, 7, {.v = true});
}

TEST_F(VkxRecords, ColoursAndApertures) {
  Color c = zeroed<Color>();
  c.cls = 6;
  c.subKind = 1;
  c.L = 2;
  c.Value = 0xFF0000;
  // The class comes from the class word, before the elements are read.
  Color classOnly = zeroed<Color>();
  classOnly.cls = 6;
  pin("color_text.vkx", c, c, {}, &classOnly);
  EXPECT_STREQ(ColorClassWord(3), "thru ");
  EXPECT_EQ(ColorClassWord(12), nullptr);
  EXPECT_EQ(ColorClassOf(KEY_PADSTACK), 3);
  EXPECT_EQ(ColorClassOf(KEY_ERRCOLOR), 9);
  EXPECT_EQ(ColorClassOf(KEY_UID), -1);

  App flash = zeroed<App>();
  flash.dcode = 12 | 2u << 16 | 5u << 24;
  flash.Width = 30;
  flash.Height = 40;
  flash.angle = uint16_t(-900) | 0x20000u;
  pin("aperture_flash.vkx", flash, flash);
  App draw = zeroed<App>();
  draw.dcode = 10 | 1u << 16 | 3u << 24; // a drawing aperture's shape byte is not carried
  draw.Width = draw.Height = 5;
  App drawBack = draw;
  drawBack.dcode = 10 | 1u << 16 | 1u << 24;
  pin("aperture_draw.vkx", draw, drawBack);

  // LINE is a shape only for a drawing aperture; sub-kinds by number.
  App a = zeroed<App>();
  readInto("(Kind \"flash\") (Shape \"LINE\")", a, ctx);
  EXPECT_EQ(a.dcode, 2u << 16);
  Color k = zeroed<Color>();
  k.cls = 6;
  readInto("(Kind 4)", k, ctx);
  EXPECT_EQ(k.subKind, 4);
  // Sub-kinds the writer cannot name.
  Color odd = zeroed<Color>();
  odd.cls = 5;
  odd.subKind = 18;
  WriteOptions opt;
  EXPECT_EQ(written(odd, opt), "(L 0) (Group 0) (Value 0) (Error)\n");
  EXPECT_EQ(opt.errors, 1);
}

TEST_F(VkxRecords, PadShapes) {
  PadShape oblong = zeroed<PadShape>();
  oblong.shape = PAD_OBLONG;
  oblong.extent[0] = 10;
  oblong.extent[1] = 20;
  oblong.extent[2] = 30;
  oblong.extent[3] = 40;
  oblong.rotation = 5400;
  pin("pad_oblong.vkx", oblong, oblong);
  PadShape round = zeroed<PadShape>();
  round.shape = PAD_ROUND;
  round.extent[0] = 25;
  round.flags = PAD_FLAG_NOCONNECT;
  PadShape roundBack = round;
  roundBack.extent[1] = roundBack.extent[2] = roundBack.extent[3] = 25;
  pin("pad_round.vkx", round, roundBack);

  struct Case {
    const char *name;
    const char *text;
    uint8_t shape;
    int32_t extents[4];
  };
  const Case cases[] = {
      {"UNDEF clears the extents", "(UNDEF)", 0, {0, 0, 0, 0}},
      {"Thermal is ThermalRelief", "(Thermal 1 2 3 4)", 6, {1, 2, 3, 4}},
      {"extents before a bad one are kept", "(Rect 1 2 -3 4)", 4, {1, 2, 9, 9}},
      {"Other is not read: the shape stays", "(Other 1 2 3 4)", 7, {9, 9, 9, 9}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PadShape p = zeroed<PadShape>();
    p.shape = PAD_ANNULAR;
    for (int32_t &e : p.extent)
      e = 9;
    readInto(c.text, p, ctx);
    EXPECT_EQ(p.shape, c.shape);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(p.extent[i], c.extents[i]) << i;
  }
  // Shapes without a word.
  PadShape odd = zeroed<PadShape>();
  odd.shape = 8;
  WriteOptions opt;
  EXPECT_EQ(written(odd, opt), "(Other 0 0 0 0)\n");
  odd.shape = 9;
  EXPECT_EQ(written(odd, opt), "(Error 9)\n");
  EXPECT_EQ(opt.errors, 1);
}

TEST_F(VkxRecords, PassWordsAsTheReaderTakesThem) {
  // An algorithm word replaces every algorithm bit; ECO is CDE; a pass
  // kind none of whose bits is set is written Error.
  Sf sf = zeroed<Sf>();
  sf.pass[1] = 0x1000 | 0x40 | 0x800 | 0x100;
  WriteOptions opt;
  EXPECT_EQ(written(SfPass{sf, 1}, opt).substr(0, 30), "(Enabled) (Done Off) (Reroute)");
  vkxtest::LexOver lex("(Eco) (Maze) ");
  LexNext();
  ReadElement(SfPass{sf, 1}, ctx);
  EXPECT_EQ(sf.pass[1], 0x1000 | 0x80);
  LexSkip();
  ReadElement(SfPass{sf, 1}, ctx);
  EXPECT_EQ(sf.pass[1], 0x1000 | 0x2);
  Ps ps = zeroed<Ps>();
  written(PsPass{ps, 0}, opt);
  EXPECT_EQ(opt.errors, 1);
}

TEST_F(VkxRecords, ValuesThatBreakTheirRulesLeaveTheField) {
  char range[256];
  kv::MsgFormat<43274>(range, sizeof range, 0, 60);
  struct Case {
    const char *name;
    const char *text;
    std::string warning;
  };
  const Case cases[] = {
      {"a grid of 0", "(Grid 0)", vkxtest::WarningOf(43003)},
      {"a negative via grid", "(ViaGrid -1)", vkxtest::WarningOf(43004)},
      {"an inch factor without a point", "(InchFactor 3)", vkxtest::WarningOf(43112)},
      {"a backup interval above 60", "(BackupInterval 61)", "Warning: " + std::string(range)},
      {"a place grid with one bad half", "(PlaceGrid 10 -1)", vkxtest::WarningOf(43004)},
      {"a word for a number", "(TimeUsed x)", vkxtest::WarningOf(43001)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Db h = zeroed<Db>();
    h.Grid = h.ViaGrid = h.TimeUsed = 7;
    h.BackupInterval = 7;
    h.PlaceGrid[0] = h.PlaceGrid[1] = 7;
    h.InchFactor = 0.5;
    const Db before = h;
    frame::ResetStatus();
    readInto(c.text, h, ctx);
    EXPECT_EQ(bytesOf(h), bytesOf(before)) << "the element is not applied";
    EXPECT_EQ(vkxtest::Warnings(), std::vector<std::string>{c.warning});
  }
}

TEST_F(VkxRecords, ReaderRulesOfTheirOwn) {
  // Rotations of files before Version 3300 are whole degrees.
  Comp c = zeroed<Comp>();
  ReadContext old = ctx;
  old.version = 3299;
  readInto("(R 90)", c, old);
  EXPECT_EQ(c.rotation, 5400);
  readInto("(R 400)", c, old);
  EXPECT_EQ(c.rotation, 5400) << "out of the degrees' range";
  readInto("(R 400)", c, ctx);
  EXPECT_EQ(c.rotation, 400);

  // Aliases the writer never writes.
  Lev l = zeroed<Lev>();
  readInto("(Copper) (Spare On)", l, ctx);
  EXPECT_EQ(l.flags, LEV_FLAG_ETCH | LEV_FLAG_UNUSED);
  Text t = zeroed<Text>();
  readInto("(CompName)", t, ctx);
  EXPECT_EQ(t.type, 1);
  Error e = zeroed<Error>();
  readInto("(Maze On)", e, ctx);
  EXPECT_EQ(e.flags, 0x2);

  // TestPt false clears its own flag only; a word Reconn compares blind to
  // case and falls back to None.
  Net n = zeroed<Net>();
  n.flags = NET_FLAG_TESTPT | NET_FLAG_TEMP;
  readInto("(TestPt Off) (Reconn vert)", n, ctx);
  EXPECT_EQ(n.flags, NET_FLAG_TEMP);
  EXPECT_EQ(n.Reconn, RECONN_VERT);
  readInto("(Reconn \"diagonal\")", n, ctx);
  EXPECT_EQ(n.Reconn, RECONN_NONE);

  // An obstacle's layer lies within the board's layers; its rotation keeps
  // its low 8 bits.
  Obs o = zeroed<Obs>();
  readInto("(L 5) (Rot 300)", o, ctx);
  EXPECT_EQ(o.layer, 0);
  EXPECT_EQ(o.Rot, 300 % 256);

  // Custom elements are the caller's; unknown ones are left.
  Custom which = Custom::None;
  vkxtest::LexOver lex("(Sym 3) (Spline 1)");
  LexNext();
  EXPECT_EQ(ReadElement(o, ctx, &which), ReadResult::Custom);
  EXPECT_EQ(which, Custom::Owner);
  EXPECT_EQ(Lex.kind, LEX_KEY) << "a custom element is the caller's to read";
  LexNext();
  LexSkip();
  EXPECT_EQ(ReadElement(o, ctx, &which), ReadResult::Unknown);
  EXPECT_EQ(Describe(Lex), "INT 1 1") << "inside the unknown element";
}

TEST_F(VkxRecords, UnnameableValuesAreWrittenAsErrorAndCounted) {
  Obs o = zeroed<Obs>();
  o.type = 25;
  o.fill = 3;
  Net n = zeroed<Net>();
  n.Reconn = 3;
  WriteOptions opt;
  std::string text = written(o, opt) + written(n, opt);
  EXPECT_EQ(opt.errors, 3);
  EXPECT_NE(text.find("(Uid 0) (Error) (Error) (Grid 0)"), std::string::npos) << text;
  EXPECT_NE(text.find("(Reconn Error)"), std::string::npos) << text;
}

TEST_F(VkxRecords, UnsetValuesAreNeverShifted) {
  Comp c = zeroed<Comp>();
  c.x = kUnset;
  c.y = -2147483647;
  WriteOptions opt{.refX = 5, .refY = 10};
  std::string text = written(c, opt);
  EXPECT_NE(text.find("(2147483647 -2147483648)"), std::string::npos)
      << "unset stays; a shift past 32 bits is held at the limit: " << text;
}

// Every table's words are keywords of their codes (read back as written),
// and no keyword stands twice in one table.
template <class R> void checkTable(const char *name) {
  SCOPED_TRACE(name);
  struct Seen {
    std::vector<ElementInfo> all;
  } seen;
  ListElements<R>([](const ElementInfo &e, void *d) { static_cast<Seen *>(d)->all.push_back(e); },
                  &seen);
  std::set<int> codes;
  for (const ElementInfo &e : seen.all) {
    if (e.code == -2) continue; // written only: the reader has no keyword for it
    if (e.code >= 0) {
      EXPECT_TRUE(codes.insert(e.code).second) << "code " << e.code << " twice";
    }
    if (!*e.word) continue;
    std::string upper = e.word;
    for (char &ch : upper)
      ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(LexLookup(upper.c_str()), e.code) << e.word;
  }
}

TEST_F(VkxRecords, EveryWordIsTheKeywordOfItsCode) {
  vkxtest::LexOver lex("");
  checkTable<Db>("Header");
  checkTable<Lev>("L");
  checkTable<Thru>("THRU");
  checkTable<SymHeader>("SYM");
  checkTable<PackHeader>("Package");
  checkTable<Comp>("COMP");
  checkTable<Net>("Net");
  checkTable<Obs>("Obs");
  checkTable<Text>("Text");
  checkTable<Error>("Err");
  checkTable<Rpt>("Report");
  checkTable<PinMap>("PinMap");
  checkTable<Ps>("PlaceStrat");
  checkTable<SfPass>("Strat Pass");
  checkTable<SfLayer>("Strat L");
  checkTable<PsPass>("PlaceStrat Pass");
  checkTable<Color>("Color");
  checkTable<App>("Aperture");
  checkTable<PadShape>("THRU L");
}

} // namespace
