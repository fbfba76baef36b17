// Error markers, apertures, report definitions and pin maps.
#include <cstring>
#include <memory>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

// The record starts zeroed and the rest follows from the arguments, so two calls with the same
// arguments give equal markers and a different x gives a different one. The duplicate tests rely
// on this.
Error marker(int32_t x, uint8_t kind = 1, uint8_t layer = 0) {
  Error e{};
  e.x = x, e.y = -x, e.uid1 = -3, e.kind1 = KIND_COMP, e.ErrKind = kind, e.L = layer;
  return e;
}

class Markers : public Board {
protected:
  // Creates a slot and fills it. If the marker is already on the board, the put removes the slot
  // again and the number returned no longer refers to it.
  int16_t add(const Error &e) {
    int16_t i = DbErrorCreate();
    DbErrorPut(i, &e);
    return i;
  }
  int32_t xAt(int16_t i) {
    Error e;
    DbErrorGet(i, &e);
    return e.x;
  }
};

TEST_F(Markers, TheBoardHoldsAtMost8000) {
  init(2);
  // Slots are only created here, never put: the limit counts slots, whether or not they hold a
  // marker.
  for (int i = 1; i <= kv::ERROR_MAX; ++i)
    ASSERT_EQ(DbErrorCreate(), i);
  header(); // the counts
  // Read after the table is full, so the comparison below covers the refused create alone. That
  // create reports 0 instead of ending the program and must not mark the board as changed.
  const int16_t changedBefore = header().changed;
  EXPECT_EQ(DbErrorCreate(), 0) << "the 8001st";
  EXPECT_EQ(header().errorCount, 8000);
  EXPECT_EQ(header().changed, changedBefore);
}

TEST_F(Markers, ASlotReadsEmptyUntilItsFirstPut) {
  init(2);
  int16_t i = DbErrorCreate();
  // The record is filled beforehand, so the zeros below prove that the read overwrote it.
  Error e = marker(5);
  DbErrorGet(i, &e);
  EXPECT_EQ(e.x, 0);
  EXPECT_EQ(e.ErrKind, 0);
  EXPECT_FALSE(kv::DbErrorStored(i));
  // The empty slot 1 is not reused: this marker goes into slot 2.
  add(marker(9));
  EXPECT_TRUE(kv::DbErrorStored(2));
}

TEST_F(Markers, ADuplicateRemovesTheSlotItWasPutInto) {
  init(2);
  for (int x = 1; x <= 5; ++x)
    add(marker(x * 100));
  // Into the newly created last slot: the count is as before the create.
  int16_t fresh = DbErrorCreate();
  // Marker 300 is already in slot 3, so the new slot 6 is dropped and the count falls back from 6
  // to 5.
  DbErrorPut(fresh, ptrOf(marker(300)));
  EXPECT_EQ(header().errorCount, 5);
  // Into a middle slot: the slot goes and the last marker takes its place.
  DbErrorPut(2, ptrOf(marker(400)));
  EXPECT_EQ(header().errorCount, 4);
  // Slot 2 held 200 and was given 400, which slot 4 already has. The slot is removed, 200 is lost,
  // and 500 moves from slot 5 into slot 2.
  const int32_t xs[] = {100, 500, 300, 400};
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(xAt(i), xs[i - 1]) << i;
  // Storing a marker's own bytes into its own slot is no duplicate.
  DbErrorPut(2, ptrOf(marker(500)));
  EXPECT_EQ(header().errorCount, 4);
  // The moved marker is still known by its bytes at its new slot.
  DbErrorPut(DbErrorCreate(), ptrOf(marker(500)));
  EXPECT_EQ(header().errorCount, 4);
  // One differing byte is another marker.
  Error near = marker(500);
  // Even a reserved byte takes part in the comparison, so a marker that differs only there is
  // kept.
  near.reserved36[3] = 1;
  add(near);
  EXPECT_EQ(header().errorCount, 5);
}

TEST_F(Markers, AFullTableFindsItsDuplicatesQuickly) {
  init(2);
  // Fills the table with distinct markers, each in the slot numbered like its x, so the next loop
  // puts every marker back into its own slot and removes none.
  for (int x = 1; x <= kv::ERROR_MAX; ++x)
    add(marker(x));
  // Every Put compares with all 8000 markers: a scan each time would be
  // 64 million record comparisons.
  for (int x = 1; x <= kv::ERROR_MAX; ++x)
    DbErrorPut(int16_t(x), ptrOf(marker(x)));
  EXPECT_EQ(header().errorCount, kv::ERROR_MAX);
  // Marker 1 sits in slot 1, so the last slot is a duplicate and goes. Being the last, it leaves
  // no gap to fill.
  DbErrorPut(kv::ERROR_MAX, ptrOf(marker(1)));
  EXPECT_EQ(header().errorCount, kv::ERROR_MAX - 1);
}

TEST_F(Markers, RecheckAfterChangingTheRecordInASlot) {
  init(2);
  add(marker(1));
  add(marker(2));
  // Whatever finds duplicates must forget a slot's old contents when they are replaced. If marker
  // 1 were still known, the next add would be taken for a duplicate and the count would stay at 2.
  DbErrorPut(1, ptrOf(marker(3))); // marker 1's old bytes are free again
  add(marker(1));
  EXPECT_EQ(header().errorCount, 3);
}

TEST_F(Markers, DeleteMovesTheLastIntoTheGap) {
  init(2);
  for (int x = 1; x <= 4; ++x)
    add(marker(x));
  // The slots go from 1, 2, 3, 4 to 4, 2, 3. Slot numbers are not stable across a delete, so a
  // caller must not keep the number of the last marker.
  kv::DbErrorDelete(1);
  EXPECT_EQ(header().errorCount, 3);
  EXPECT_EQ(xAt(1), 4);
  // Slot 3 is now the last one, so nothing moves and 4, 2 remain. A further delete of slot 3 is
  // past the count and fatal.
  kv::DbErrorDelete(3);
  EXPECT_EQ(xAt(2), 2);
  EXPECT_EQ(header().errorCount, 2);
  EXPECT_EQ(fatalCode([] { kv::DbErrorDelete(3); }), 22060);
}

TEST_F(Markers, PutChecks) {
  // With four layers, marker layers 0 to 4 are accepted and 5 is not. Kinds run from 1 to 32.
  init(4);
  int16_t i = DbErrorCreate();
  struct Case {
    uint8_t kind, layer;
    int32_t code;
  } cases[] = {{.kind = 0, .layer = 0, .code = 22051},
               {.kind = 33, .layer = 0, .code = 22051},
               {.kind = 32, .layer = 4, .code = 0},
               {.kind = 1, .layer = 5, .code = 22056},
               {.kind = 1, .layer = 0, .code = 0}};
  for (const auto &c : cases) {
    Error e = marker(7, c.kind, c.layer);
    // A code of 0 means that no fatal error was raised. All rows use the same slot, so a rejected
    // put must leave it fit for the next one.
    EXPECT_EQ(fatalCode([&] { DbErrorPut(i, &e); }), c.code) << int(c.kind) << "/" << int(c.layer);
  }
  Error e{};
  EXPECT_EQ(fatalCode([&] { DbErrorGet(0, &e); }), 22049);
  // Only slot 1 exists, so slot 2 is out of range just as slot 0 is for the read above.
  EXPECT_EQ(fatalCode([&] { DbErrorPut(2, &e); }), 22050);
  // Without a board the calls give other codes than for a bad slot, so callers can tell the two
  // apart.
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { DbErrorCreate(); }), 22012);
  EXPECT_EQ(fatalCode([&] { DbErrorGet(1, &e); }), 22014);
  EXPECT_EQ(fatalCode([&] { DbErrorPut(1, &e); }), 22017);
}

App aperture(int32_t dcode, int32_t width) {
  App a{};
  // The D-code shares its word with the kind and shape fields. The mask keeps it to 16 bits, so an
  // out-of-range code such as 0xFFFF cannot spill into them.
  a.dcode = uint32_t(dcode & 0xFFFF) | 2u << kv::APP_KIND_SHIFT | 1u << kv::APP_SHAPE_SHIFT;
  a.Width = width;
  return a;
}

class Apertures : public Board {
protected:
  void ownedAttr(uint8_t ownerKind, int16_t owner, int32_t value) {
    Attr a{};
    a.kind = ATTR_USER, a.ownerKind = ownerKind, a.owner = owner, a.value = value;
    AttrPut(&a);
  }
  int32_t attrOf(uint8_t ownerKind, int16_t owner) {
    Attr a;
    // A missing attribute reads as 0, so the tests store only non-zero values.
    return AttrGet(ATTR_USER, ownerKind, owner, 0, &a) ? a.value : 0;
  }
};

TEST_F(Apertures, DCodesRunFrom10To2001) {
  init(2);
  int16_t i = DbAppCreate();
  EXPECT_EQ(i, 1);
  struct Case {
    int32_t dcode, code;
  } cases[] = {{9, 5248043}, {10, 0}, {2001, 0}, {2002, 5248043}, {0xFFFF, 5248043}, {0, 5248043}};
  // Both ends of the range are valid: 10 and 2001 are stored, 9 and 2002 are fatal. The whole word
  // is compared on reading back, so kind and shape must survive too.
  for (const auto &c : cases) {
    App a = aperture(c.dcode, 50);
    EXPECT_EQ(fatalCode([&] { DbAppPut(i, &a); }), c.code) << c.dcode;
    if (c.code == 0) {
      App back;
      DbAppGet(i, &back);
      EXPECT_EQ(back.dcode, a.dcode);
      EXPECT_EQ(back.Width, 50);
    }
  }
  App a{};
  EXPECT_EQ(fatalCode([&] { DbAppGet(2, &a); }), 5248040);
  EXPECT_EQ(fatalCode([&] { DbAppPut(0, &a); }), 5248042);
  EXPECT_EQ(fatalCode([] { kv::DbAppDelete(2); }), 5248037);
}

TEST_F(Apertures, DeleteMovesTheLaterOnesDownWithTheirAttributes) {
  init(2);
  for (int i = 1; i <= 4; ++i) {
    // Aperture i has width i and attribute 100 + i, so a record and its attribute can be matched
    // after the shift.
    App a = aperture(10 + i, i);
    DbAppPut(DbAppCreate(), &a);
    ownedAttr(KIND_APP, int16_t(i), 100 + i);
  }
  ownedAttr(KIND_RPT, 3, 77); // another kind's owner 3 is not touched
  // Unlike markers, apertures keep their order: 3 moves to slot 2 and 4 to slot 3. Attributes are
  // found by owner number, so they must be renumbered with the records or 103 would stay with the
  // wrong aperture.
  kv::DbAppDelete(2);
  EXPECT_EQ(header().appCount, 3);
  const int32_t widths[] = {1, 3, 4};
  const int32_t attrs[] = {101, 103, 104};
  for (int i = 1; i <= 3; ++i) {
    App a;
    DbAppGet(i, &a);
    EXPECT_EQ(a.Width, widths[i - 1]) << i;
    EXPECT_EQ(attrOf(KIND_APP, i), attrs[i - 1]) << i;
  }
  // Attribute 104 now belongs to owner 3. A copy left under 4 would attach itself to the next
  // aperture created there.
  EXPECT_EQ(attrOf(KIND_APP, 4), 0) << "the deleted aperture's attribute is cleared";
  EXPECT_EQ(attrOf(KIND_RPT, 3), 77);
}

using Reports = Apertures;

TEST_F(Reports, CreateNamesByNumberAndDeleteShifts) {
  init(2);
  for (int i = 1; i <= 3; ++i) {
    int16_t r = kv::RptCreate();
    Rpt rec;
    kv::RptGet(r, &rec);
    // A new report's output name is its own number as text, so report 2 starts out as "2".
    EXPECT_STREQ(NameStr(rec.Output), std::to_string(i).c_str());
    EXPECT_EQ(rec.entries, 0);
    rec.Device = NameCreate(("dev" + std::to_string(i)).c_str());
    rec.entries = 1;
    rec.entry[0][kv::RPT_ENTRY_LAYER] = uint8_t(i);
    kv::RptPut(r, &rec);
    ownedAttr(KIND_RPT, r, 10 * i);
  }
  // Reports shift down as apertures do: dev2 becomes report 1 and dev3 report 2, each with its
  // entries and its attribute, so report 1 then reads 20.
  kv::RptDelete(1);
  EXPECT_EQ(header().rptCount, 2);
  for (int r = 1; r <= 2; ++r) {
    Rpt rec;
    kv::RptGet(r, &rec);
    EXPECT_STREQ(NameStr(rec.Device), ("dev" + std::to_string(r + 1)).c_str());
    EXPECT_EQ(rec.entry[0][kv::RPT_ENTRY_LAYER], r + 1);
    EXPECT_EQ(attrOf(KIND_RPT, r), 10 * (r + 1));
  }
  EXPECT_EQ(attrOf(KIND_RPT, 3), 0);
  Rpt rec{};
  EXPECT_EQ(fatalCode([&] { kv::RptGet(3, &rec); }), 5247040);
  EXPECT_EQ(fatalCode([&] { kv::RptPut(0, &rec); }), 5247042);
  EXPECT_EQ(fatalCode([] { kv::RptDelete(3); }), 5247037);
  closeAllBoards();
  EXPECT_EQ(fatalCode([] { kv::RptCreate(); }), 5247214);
  EXPECT_EQ(fatalCode([] { DbAppCreate(); }), 5248044);
}

class PinMaps : public Board {
protected:
  // A component placed with a two-pad footprint whose pads are A1 and A2.
  Comp component() {
    // Each call makes its own padstack, footprint and component, so several components on one
    // board share no records, though their pads have the same names.
    int16_t t = ThruCreate();
    auto sym = std::make_unique<Sym>();
    int16_t s = SymCreate();
    SymGet(s, sym.get());
    sym->hdr.pads = 2;
    sym->pad[1].name = NameCreate("A1");
    sym->pad[2].name = NameCreate("A2");
    sym->pad[1].thru = sym->pad[2].thru = t;
    SymPut(s, sym.get());
    int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.footprint = s;
    CompPut(c, &comp);
    // The caller gets a copy of the record, with the object id that keys the pin map and the
    // footprint used to walk its pads.
    return comp;
  }
  // Pins and origins are held as name numbers, not text. Looking up a pin with NameCreate works
  // because the same text gives the same number again.
  PinMap entry(int32_t uid, const char *pin, const char *origin, const char *originPin) {
    PinMap p{};
    p.DbUID = uid;
    p.DbPin = NameCreate(pin);
    p.OriginUID = NameCreate(origin);
    p.OriginPin = NameCreate(originPin);
    return p;
  }
};

TEST_F(PinMaps, KeyedByTheComponentsObjectId) {
  init(2);
  Comp c = component();
  ASSERT_LT(c.id, 0) << "object ids are negative";
  PinMap in = entry(c.id, "A1", "U7", "3");
  PinMapPut(&in);
  PinMapPut(ptrOf(entry(c.id, "A2", "U7", "4")));
  PinMap out;
  ASSERT_EQ(PinMapGet(c.id, NameCreate("A1"), &out), 1);
  EXPECT_STREQ(NameStr(out.OriginUID), "U7");
  EXPECT_STREQ(NameStr(out.OriginPin), "3");
  ASSERT_EQ(PinMapGet(c.id, NameCreate("A2"), &out), 1);
  EXPECT_STREQ(NameStr(out.OriginPin), "4");
  // A stale value is planted so that the zero below shows the failed lookup cleared the record.
  // The id asked for differs by one while the pin is the same, so the pin alone must not match.
  out.DbUID = 9;
  EXPECT_EQ(PinMapGet(c.id - 1, NameCreate("A1"), &out), 0);
  EXPECT_EQ(out.DbUID, 0) << "not found: all zero";
  // Every pad of every component, the way a writer walks them, finds both.
  int found = 0;
  SymPad pad;
  for (int p = 1; p <= SymPads(c.footprint); ++p) {
    SymGetPad(&c, p, &pad);
    // PinMapGet returns 1 or 0, so the sum counts the pads that have an entry.
    found += PinMapGet(c.id, pad.name, &out);
  }
  EXPECT_EQ(found, 2);
}

TEST_F(PinMaps, ASecondPutReplacesTheOrigin) {
  init(2);
  Comp c = component();
  PinMapPut(ptrOf(entry(c.id, "A1", "U7", "3")));
  // Object id and pin together are the key, so this put overwrites both origin fields of the first
  // entry and adds none.
  PinMapPut(ptrOf(entry(c.id, "A1", "U9", "5")));
  PinMap out;
  ASSERT_EQ(PinMapGet(c.id, NameCreate("A1"), &out), 1);
  EXPECT_STREQ(NameStr(out.OriginUID), "U9");
  EXPECT_STREQ(NameStr(out.OriginPin), "5");
  int entries = 0;
  kv::PinMapEach([&](const PinMap &) { ++entries; });
  EXPECT_EQ(entries, 1);
  // An origin id of 0 makes the entry absent.
  PinMap cleared = entry(c.id, "A1", "", "");
  PinMapPut(&cleared);
  EXPECT_EQ(PinMapGet(c.id, NameCreate("A1"), &out), 0);
  EXPECT_FALSE(kv::PinMapHeld(c.id)) << "its only entry is absent";
  entries = 0;
  // An absent entry must be left out of the walk as well as of the lookups, or a writer using the
  // walk would still see it.
  kv::PinMapEach([&](const PinMap &) { ++entries; });
  EXPECT_EQ(entries, 0);
}

TEST_F(PinMaps, OnlyObjectIdsAreKeys) {
  init(2);
  // Zero and positive ids up to the largest 32-bit value are refused, because object ids are
  // negative.
  for (int32_t uid : {0, 7, 2147483647}) {
    PinMap p = entry(uid, "A1", "U1", "1");
    EXPECT_EQ(fatalCode([&] { PinMapPut(&p); }), 526703) << uid;
  }
  // The board has no component with this id: the put checks the sign of the key, not that the
  // component exists.
  EXPECT_EQ(fatalCode([&] { PinMapPut(ptrOf(entry(-7, "A1", "U1", "1"))); }), 0);
  closeAllBoards();
  PinMap p{};
  EXPECT_EQ(fatalCode([&] { PinMapPut(&p); }), 5267201);
  EXPECT_EQ(fatalCode([&] { PinMapGet(-1, 0, &p); }), 5267332);
}

TEST_F(PinMaps, ForgettingAComponentClearsItsEntries) {
  init(2);
  // All three components have pads A1 and A2, so the entries of a and b differ only in the object
  // id.
  Comp a = component(), b = component(), none = component();
  PinMapPut(ptrOf(entry(a.id, "A1", "U1", "1")));
  PinMapPut(ptrOf(entry(a.id, "A2", "U1", "2")));
  PinMapPut(ptrOf(entry(b.id, "A1", "U2", "1")));
  EXPECT_TRUE(kv::PinMapHeld(a.id));
  EXPECT_FALSE(kv::PinMapHeld(none.id));
  // Both entries of a must go, while b keeps its entry for the same pin name.
  kv::PinMapForget(a.id);
  EXPECT_FALSE(kv::PinMapHeld(a.id));
  EXPECT_TRUE(kv::PinMapHeld(b.id));
  PinMap out;
  EXPECT_EQ(PinMapGet(a.id, NameCreate("A1"), &out), 0);
  EXPECT_EQ(PinMapGet(a.id, NameCreate("A2"), &out), 0);
  EXPECT_EQ(PinMapGet(b.id, NameCreate("A1"), &out), 1);
}

} // namespace
