// The footprint store: default reads, validation, pad positions under
// rotation and the search by name.
#include <memory>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

// Footprints are built here by reading the default record, changing it and storing it whole. Pads
// count from 1, and pad[0] is left alone.
class Footprints : public Board {
protected:
  // A footprint of n pads on padstack 1, pad i at (100 i, -i).
  int16_t footprint(int n, const char *name = nullptr) {
    int16_t s = SymCreate();
    // A Sym has room for a large pad array, as up to 2000 pads are allowed, so the tests keep it
    // on the heap.
    auto sym = std::make_unique<Sym>();
    // Reading first supplies the defaults that are not set below, such as pad names equal to the
    // pad numbers. Without a name argument the footprint keeps its own number as its name.
    SymGet(s, sym.get());
    sym->hdr.pads = int16_t(n);
    if (name) sym->hdr.name = NameCreate(name);
    for (int i = 1; i <= n; ++i) {
      sym->pad[i].x = 100 * i;
      sym->pad[i].y = -i;
      sym->pad[i].thru = 1;
    }
    SymPut(s, sym.get());
    return s;
  }
};

TEST_F(Footprints, UnstoredFootprintReadsAsTheDefaultRecord) {
  init();
  SymCreate();
  // The second footprint is used so that the name "2" can only come from its number. SymGet fills
  // in such defaults on reading, while SymGetHeader shows the bare header with name 0 and id 0.
  int16_t s = SymCreate();
  auto sym = std::make_unique<Sym>();
  SymGet(s, sym.get());
  EXPECT_STREQ(NameStr(sym->hdr.name), "2");
  EXPECT_EQ(sym->hdr.pads, 0);
  EXPECT_STREQ(NameStr(sym->pad[7].name), "7");
  SymHeader h;
  SymGetHeader(s, &h);
  EXPECT_EQ(h.name, 0u);
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(header().changed, 1);
}

TEST_F(Footprints, PutAndGetRoundTrip) {
  init();
  int16_t s = footprint(3, "DIP3");
  auto sym = std::make_unique<Sym>();
  SymGet(s, sym.get());
  EXPECT_LT(sym->hdr.id, 0);
  EXPECT_EQ(sym->hdr.pads, 3);
  EXPECT_EQ(sym->pad[3].x, 300);
  EXPECT_EQ(sym->pad[3].y, -3);
  EXPECT_STREQ(NameStr(sym->pad[2].name), "2");
  EXPECT_EQ(SymPads(s), 3);
  EXPECT_EQ(kv::SymPadFind(s, NameFind("3")), 3);
  EXPECT_EQ(kv::SymPadFind(s, NameFind("4")), 0);
  EXPECT_EQ(kv::SymPadThru(s, 2), 1);
  // Fewer pads replace the pad array; the header follows.
  sym->hdr.pads = 1;
  // The store now holds one pad, so pad 2 is out of range even though the caller's record still
  // has its data.
  SymPut(s, sym.get());
  EXPECT_EQ(SymPads(s), 1);
  EXPECT_EQ(fatalCode([&] { kv::SymPadRef(s, 2); }), 5226038);
}

TEST_F(Footprints, ValidationUnlessBulk) {
  init();
  int16_t s = SymCreate();
  auto sym = std::make_unique<Sym>();
  struct Case {
    const char *what;
    void (*change)(Sym &);
    int32_t code, bulkCode;
  } cases[] = {
      {"2001 pads", [](Sym &f) { f.hdr.pads = 2001; }, 5226052, 5226052},
      {"negative pad count", [](Sym &f) { f.hdr.pads = -1; }, 5226052, 5226052},
      // Bulk mode skips the checks of a pad's own fields, not of its index.
      {"padstack 0", [](Sym &f) { f.pad[2].thru = 0; }, 5226053, 5226053},
      {"padstack beyond the count", [](Sym &f) { f.pad[2].thru = 2; }, 5226053, 5226053},
      {"pad name 0", [](Sym &f) { f.pad[1].name = 0; }, 5226054, 0},
      {"pad option 0x80", [](Sym &f) { f.pad[2].options = 0x80; }, 5226055, 0},
  };
  for (bool bulk : {false, true})
    for (const auto &c : cases) {
      // Starting from the defaults undoes the previous case's damage. Both pads then need padstack
      // 1, the single one present after init: 0 and 2 are refused even in bulk mode.
      DbDefault(KIND_SYM, sym.get(), s);
      sym->hdr.pads = 2;
      sym->pad[1].thru = sym->pad[2].thru = 1;
      c.change(*sym);
      kv::DbSetBulk(bulk);
      EXPECT_EQ(fatalCode([&] { SymPut(s, sym.get()); }), bulk ? c.bulkCode : c.code) << c.what;
      // fatalCode returns after a failed put as well, so bulk mode is switched off before the next
      // case in either event.
      kv::DbSetBulk(false);
    }
}

TEST_F(Footprints, PadPositionsUnderRotation) {
  init();
  int16_t s = SymCreate();
  auto sym = std::make_unique<Sym>();
  SymGet(s, sym.get());
  sym->hdr.pads = 1;
  sym->pad[1].x = 100;
  sym->pad[1].thru = 1;
  SymPut(s, sym.get());
  // Angles are in sixtieths of a degree, so 5400 is a quarter turn counter-clockwise and 21600 a
  // full one. At 2700 the offset is 100 times 0.7071, cut to 70; at -2700 it is -70.7, cut towards
  // zero to -70, which gives y 1930 and not 1929.
  struct Case {
    int16_t rotation;
    int32_t x, y;
  } cases[] = {
      {.rotation = 0, .x = 1100, .y = 2000},     {.rotation = 5400, .x = 1000, .y = 2100},
      {.rotation = -5400, .x = 1000, .y = 1900}, {.rotation = 10800, .x = 900, .y = 2000},
      {.rotation = 16200, .x = 1000, .y = 1900}, {.rotation = 2700, .x = 1070, .y = 2070},
      {.rotation = -2700, .x = 1070, .y = 1930}, {.rotation = 21600, .x = 1100, .y = 2000}};
  for (const auto &c : cases) {
    Comp comp{};
    comp.x = 1000, comp.y = 2000, comp.footprint = s, comp.rotation = c.rotation;
    SymPad p;
    SymGetPad(&comp, 1, &p);
    EXPECT_EQ(p.x, c.x) << c.rotation;
    EXPECT_EQ(p.y, c.y) << c.rotation;
    EXPECT_EQ(p.thru, 1);
    // The siblings place the pad the same way.
    auto placed = std::make_unique<Sym>();
    SymGet(s, placed.get());
    kv::SymPlacePads(&comp, placed.get());
    EXPECT_EQ(placed->pad[1].x, c.x);
    // SymCompPads has to start from the stored footprint, not from the pads just placed in this
    // record: at rotation 0 a second placement would move y from 2000 to 4000.
    kv::SymCompPads(&comp, placed.get());
    EXPECT_EQ(placed->pad[1].y, c.y);
  }
}

// A mirrored component is placed like any other here: it uses a mirrored
// footprint, so the pads are not mirrored a second time.
TEST_F(Footprints, MirroredComponentPadsAreNotMirrored) {
  init();
  // The pad lies at (100, -1), so a flip of either axis would change a sign.
  int16_t s = footprint(1);
  Comp comp{};
  comp.footprint = s;
  comp.flags = COMP_FLAG_MIRRORED;
  SymPad p;
  SymGetPad(&comp, 1, &p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, -1);
}

TEST_F(Footprints, PadNumberChecks) {
  init();
  int16_t s = footprint(2);
  Comp comp{};
  comp.footprint = s;
  SymPad p;
  EXPECT_EQ(fatalCode([&] { SymGetPad(&comp, 3, &p); }), 5226074);
  EXPECT_EQ(fatalCode([&] { SymGetPad(&comp, 0, &p); }), 5226074);
  // There is one footprint, so number 2 fails before the pad number, valid here, matters.
  comp.footprint = 2;
  EXPECT_EQ(fatalCode([&] { SymGetPad(&comp, 1, &p); }), 5226071);
}

TEST_F(Footprints, FindIgnoresCaseAndFollowsRenames) {
  init();
  int16_t a = footprint(1, "DIP14"), b = footprint(1, "dip14"), c = footprint(1, "SO8");
  EXPECT_EQ(SymFind("dip14"), a);
  EXPECT_EQ(SymFind("Dip14"), a);
  EXPECT_EQ(SymFind("so8"), c);
  SymHeader h;
  SymGetHeader(a, &h);
  h.name = NameCreate("QFP44");
  // Storing the header must also update the search by name. Until then the lower number a wins
  // over b, whose name differs only in case; afterwards the old name leads to b.
  SymPutHeader(a, &h);
  EXPECT_EQ(SymFind("DIP14"), b);
  EXPECT_EQ(SymFind("qfp44"), a);
  EXPECT_EQ(SymPads(a), 1) << "the header alone leaves the pads";
  EXPECT_EQ(SymFind("NONE"), 0);
  int16_t unnamed = SymCreate();
  EXPECT_EQ(SymFind(""), unnamed) << "a new footprint's name is empty";
}

} // namespace
