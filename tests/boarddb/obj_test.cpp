// Objects by kind number: Create, Get, Put and Delete through the kind
// dispatch for every kind, and the renumbering of references inside a
// record held outside the stores.
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/core/obj.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "tests/testutil.h"

namespace {

// A buffer that holds a record of any kind.
struct alignas(8) AnyRecord {
  uint8_t bytes[RECORD_MAX_SIZE];
  // Views the bytes as a T without converting them, so T has to match the kind the buffer was last
  // filled for.
  template <class T> T &as() { return *reinterpret_cast<T *>(bytes); }
};

// For each kind: how to give a record a distinguishing value and read it
// back, and which header count the kind's records are counted by.
struct KindCase {
  int16_t kind;
  // Besides the value itself, a mark may set other fields that the kind's record needs, such as a
  // connection's ends.
  void (*mark)(AnyRecord &, int32_t);
  int32_t (*markOf)(AnyRecord &);
  int16_t Db::*count;
  bool deletes; // ObjDelete reaches a delete for the kind
};

const KindCase kKinds[] = {
    {KIND_LEV, [](AnyRecord &r, int32_t v) { r.as<Lev>().Stair = v; },
     [](AnyRecord &r) { return r.as<Lev>().Stair; }, &Db::layerCount, true},
    {KIND_THRU, [](AnyRecord &r, int32_t v) { r.as<Thru>().pad[0].reserved16 = v; },
     [](AnyRecord &r) { return r.as<Thru>().pad[0].reserved16; }, &Db::thruCount, true},
    // A footprint reads back as stored once it has pads.
    {KIND_SYM,
     [](AnyRecord &r, int32_t v) {
       r.as<Sym>().hdr.carried[0] = v;
       r.as<Sym>().hdr.pads = 1;
       // Pads count from 1, and padstack 1 is still there because the loop deletes only padstacks
       // it made itself.
       r.as<Sym>().pad[1].thru = 1;
     },
     [](AnyRecord &r) { return r.as<Sym>().hdr.carried[0]; }, &Db::symCount, true},
    {KIND_COMP, [](AnyRecord &r, int32_t v) { r.as<Comp>().x = v; },
     [](AnyRecord &r) { return r.as<Comp>().x; }, &Db::compCount, true},
    {KIND_NET, [](AnyRecord &r, int32_t v) { r.as<Net>().length1 = v; },
     [](AnyRecord &r) { return r.as<Net>().length1; }, &Db::netCount, true},
    // A link between the two pins of component 1, on net 1.
    {KIND_CONN,
     [](AnyRecord &r, int32_t v) {
       Conn &c = r.as<Conn>();
       // The references have to exist: CreateGetPutDeleteOfEveryKind first makes net 1 and
       // component 1 on a footprint of two pads, which are pins 1 and 2.
       c.reserved16 = v, c.net = 1, c.compA = c.compB = 1, c.pinA = 1, c.pinB = 2;
     },
     [](AnyRecord &r) { return r.as<Conn>().reserved16; }, &Db::connCount, true},
    {KIND_OBS,
     [](AnyRecord &r, int32_t v) {
       Obs &o = r.as<Obs>();
       o.Grid = v, o.net = OBS_NO_NET, o.corners = 1, o.width = 60;
     },
     [](AnyRecord &r) { return r.as<Obs>().Grid; }, &Db::obsCount, true},
    {KIND_TEXT, [](AnyRecord &r, int32_t v) { r.as<Text>().x = v; },
     [](AnyRecord &r) { return r.as<Text>().x; }, &Db::textCount, true},
    {KIND_COLOR, [](AnyRecord &r, int32_t v) { r.as<Color>().Value = uint32_t(v); },
     [](AnyRecord &r) { return int32_t(r.as<Color>().Value); }, &Db::colorCount, true},
    {KIND_RPT, [](AnyRecord &r, int32_t v) { r.as<Rpt>().ColorSet = uint32_t(v); },
     [](AnyRecord &r) { return int32_t(r.as<Rpt>().ColorSet); }, &Db::rptCount, true},
    {KIND_ERROR,
     [](AnyRecord &r, int32_t v) {
       r.as<Error>().Value = v;
       r.as<Error>().ErrKind = 3;
     },
     [](AnyRecord &r) { return r.as<Error>().Value; }, &Db::errorCount, true},
    {KIND_APP,
     [](AnyRecord &r, int32_t v) {
       r.as<App>().Width = v;
       r.as<App>().dcode = 10;
     },
     [](AnyRecord &r) { return r.as<App>().Width; }, &Db::appCount, true},
};

class Objects : public Board {
protected:
  int16_t count(int16_t Db::*field) { return header().*field; }
};

TEST_F(Objects, CreateGetPutDeleteOfEveryKind) {
  init(4);
  // Footprint 1 of two pads, component 1 on it and net 1, for the
  // connections.
  int16_t t = ThruCreate();
  auto rec = std::make_unique<AnyRecord>();
  Sym &sym = rec->as<Sym>();
  SymGet(SymCreate(), &sym);
  sym.hdr.pads = 2;
  sym.pad[1].thru = sym.pad[2].thru = t;
  SymPut(1, &sym);
  Comp comp;
  CompGet(CompCreate(), &comp);
  comp.footprint = 1;
  CompPut(1, &comp);
  NetCreate();
  for (const KindCase &k : kKinds) {
    // Taken before the create, as the setup has already made records of some kinds and the new
    // number must be one above the old count.
    const int16_t before = count(k.count);
    const int16_t a = kv::ObjCreate(k.kind);
    ASSERT_EQ(a, before + 1) << k.kind;
    ASSERT_EQ(count(k.count), a) << k.kind;
    kv::ObjGet(k.kind, a, rec.get());
    k.mark(*rec, 1111);
    kv::ObjPut(k.kind, a, rec.get());
    // Cleared so that the 1111 can only come from the store, not from what the mark left in the
    // buffer.
    std::memset(rec->bytes, 0, sizeof rec->bytes);
    kv::ObjGet(k.kind, a, rec.get());
    EXPECT_EQ(k.markOf(*rec), 1111) << k.kind;
    if (!k.deletes) continue;
    // With one net before the loop, a is 2 and b is 3. Deleting 2 brings the count back to 2, and
    // number 2 now reads 2222, so a number held across a delete may name another record.
    const int16_t b = kv::ObjCreate(k.kind);
    kv::ObjGet(k.kind, b, rec.get());
    k.mark(*rec, 2222);
    kv::ObjPut(k.kind, b, rec.get());
    kv::ObjDelete(k.kind, a);
    EXPECT_EQ(count(k.count), a) << k.kind;
    kv::ObjGet(k.kind, a, rec.get());
    EXPECT_EQ(k.markOf(*rec), 2222) << "the other record took the deleted one's place " << k.kind;
  }
}

TEST_F(Objects, StrategiesByNumber) {
  init(2);
  Sf s;
  // The number picks the strategy directly and leaves the current one alone: after the put into 5,
  // curSf is still 0 and SfGet, which takes no number, reads Sweep 0.
  kv::ObjGet(KIND_SF, 5, &s);
  EXPECT_STREQ(s.N, "Sweep 5");
  std::strcpy(s.N, "five");
  kv::ObjPut(KIND_SF, 5, &s);
  EXPECT_EQ(header().curSf, 0);
  SfGet(&s);
  EXPECT_STREQ(s.N, "Sweep 0");
  kv::ObjGet(KIND_SF, 5, &s);
  EXPECT_STREQ(s.N, "five");
  Ps p;
  // PsGet takes no number, so the box set through number 0 must show up there: both ways reach the
  // same record.
  kv::ObjGet(KIND_PS, 0, &p);
  p.Box[2] = 77;
  kv::ObjPut(KIND_PS, 0, &p);
  PsGet(&p);
  EXPECT_EQ(p.Box[2], 77);
}

TEST_F(Objects, AttributesAndPinMapsByTheKeyTheRecordHolds) {
  init(2);
  Attr a{};
  a.kind = ATTR_USER, a.ownerKind = KIND_COMP, a.owner = 3, a.sub = 2, a.value = 42;
  // The number passed does not matter: the attribute is put with 999 and read with 0. Kind, owner
  // kind, owner and sub in the record are what find it, and value is the field filled in.
  kv::ObjPut(KIND_ATTR, 999, &a);
  Attr key{};
  key.kind = ATTR_USER, key.ownerKind = KIND_COMP, key.owner = 3, key.sub = 2;
  kv::ObjGet(KIND_ATTR, 0, &key);
  EXPECT_EQ(key.value, 42);
  PinMap p{};
  p.DbUID = -5, p.DbPin = NameCreate("A1"), p.OriginUID = NameCreate("U1");
  kv::ObjPut(KIND_PINMAP, 0, &p);
  PinMap q{};
  // DbUID and DbPin form the key; OriginUID stays zero until ObjGet fills it. The pin name comes
  // from a second NameCreate with the same text and must still match.
  q.DbUID = -5, q.DbPin = NameCreate("A1");
  kv::ObjGet(KIND_PINMAP, 7, &q);
  EXPECT_STREQ(NameStr(q.OriginUID), "U1");
}

TEST_F(Objects, PackagesAreReadAndStoredButNeverMadeOrDeleted) {
  init(2);
  int16_t k = PackCreate();
  auto rec = std::make_unique<AnyRecord>();
  kv::ObjGet(KIND_PACK, k, rec.get());
  rec->as<Pack>().hdr.flags = PACK_FLAG_WITHIN;
  kv::ObjPut(KIND_PACK, k, rec.get());
  PackHeader h;
  PackGetHeader(k, &h);
  EXPECT_EQ(h.flags, PACK_FLAG_WITHIN);
  EXPECT_EQ(fatalCode([] { kv::ObjCreate(KIND_PACK); }), 5220029);
  // This code is not the 5220039 that KindsWithoutTheOperation expects for strategies and pin
  // maps, so a package's refusal can be told from theirs.
  EXPECT_EQ(fatalCode([&] { kv::ObjDelete(KIND_PACK, k); }), 5227048);
}

TEST_F(Objects, KindsWithoutTheOperation) {
  init(2);
  auto rec = std::make_unique<AnyRecord>();
  struct Case {
    const char *what;
    void (*call)(AnyRecord &);
    // The dispatch has one code per operation: 5220029 create, 5220039 delete, 5220049 get and
    // 5220059 put. Reading component 1 on a board without components is a supported operation on a
    // missing record and gives 21420 instead.
    int32_t code;
  } cases[] = {
      {"create a strategy", [](AnyRecord &) { kv::ObjCreate(KIND_SF); }, 5220029},
      {"create an attribute", [](AnyRecord &) { kv::ObjCreate(KIND_ATTR); }, 5220029},
      {"create a note", [](AnyRecord &) { kv::ObjCreate(KIND_NOTE); }, 5220029},
      {"delete a strategy", [](AnyRecord &) { kv::ObjDelete(KIND_SF, 1); }, 5220039},
      {"delete a pin map", [](AnyRecord &) { kv::ObjDelete(KIND_PINMAP, 1); }, 5220039},
      {"get a note", [](AnyRecord &r) { kv::ObjGet(KIND_NOTE, 1, r.bytes); }, 5220049},
      {"get the header", [](AnyRecord &r) { kv::ObjGet(KIND_DB, 1, r.bytes); }, 5220049},
      {"put a name", [](AnyRecord &r) { kv::ObjPut(KIND_NAME, 1, r.bytes); }, 5220059},
      {"put kind 26", [](AnyRecord &r) { kv::ObjPut(26, 1, r.bytes); }, 5220059},
      {"get past the count", [](AnyRecord &r) { kv::ObjGet(KIND_COMP, 1, r.bytes); }, 21420},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fatalCode([&] { c.call(*rec); }), c.code) << c.what;
  // Must come after the table, whose codes are those for an open board. With none open even a
  // layer, which can otherwise be read and stored, is refused, with one code for get and another
  // for put.
  closeAllBoards();
  EXPECT_EQ(fatalCode([&] { kv::ObjGet(KIND_LEV, 1, rec->bytes); }), 5220201);
  EXPECT_EQ(fatalCode([&] { kv::ObjPut(KIND_LEV, 1, rec->bytes); }), 5220204);
}

// old index -> new index: 5 is gone (maps to 9), 6..9 move down by one.
std::vector<int16_t> deleteFiveOfNine() { return {0, 1, 2, 3, 4, 9, 5, 6, 7, 8}; }

TEST(ObjRenumber, ReferencesOfEachRecordKind) {
  const std::vector<int16_t> map = deleteFiveOfNine();
  struct Case {
    const char *what;
    // recKind is the kind of the record in the buffer, kind the kind of the references to change
    // in it, and limit the highest number looked up in the map.
    int16_t recKind, kind, limit;
    void (*make)(AnyRecord &);
    void (*check)(AnyRecord &);
  } cases[] = {
      {"a layer's mirror", KIND_LEV, KIND_LEV, 9, [](AnyRecord &r) { r.as<Lev>().mirror = 7; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Lev>().mirror, 6); }},
      {"footprint pads' padstacks", KIND_SYM, KIND_THRU, 9,
       [](AnyRecord &r) {
         Sym &s = r.as<Sym>();
         // Only the first hdr.pads pads are renumbered: 6 becomes map[6] = 5, 4 stays 4, and pad 3
         // keeps its 8 although the map has 7 for it.
         s.hdr.pads = 2, s.pad[1].thru = 6, s.pad[2].thru = 4, s.pad[3].thru = 8;
       },
       [](AnyRecord &r) {
         Sym &s = r.as<Sym>();
         EXPECT_EQ(s.pad[1].thru, 5);
         EXPECT_EQ(s.pad[2].thru, 4);
         EXPECT_EQ(s.pad[3].thru, 8) << "beyond the pad count";
       }},
      {"a component's footprint", KIND_COMP, KIND_SYM, 9,
       [](AnyRecord &r) { r.as<Comp>().footprint = 9, r.as<Comp>().package = 9; },
       [](AnyRecord &r) {
         // 9 is the highest number the map covers and becomes map[9] = 8; package holds the same 9
         // but is left alone, as only footprint references are asked for.
         EXPECT_EQ(r.as<Comp>().footprint, 8);
         EXPECT_EQ(r.as<Comp>().package, 9) << "packages are another kind";
       }},
      {"a component's package", KIND_COMP, KIND_PACK, 9,
       [](AnyRecord &r) { r.as<Comp>().package = 6; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Comp>().package, 5); }},
      {"a component's cluster", KIND_COMP, KIND_COMP, 9,
       [](AnyRecord &r) { r.as<Comp>().Cluster = 5; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Comp>().Cluster, 9); }},
      {"connection corner layers, not unrouted ones", KIND_CONN, KIND_LEV, 9,
       [](AnyRecord &r) {
         Conn &c = r.as<Conn>();
         c.corners = 3;
         // cornerInfo takes the layer first and the via's padstack second. Renumbering layers
         // turns 6, 6 into 5, 6; layer 0 marks an unrouted corner and stays 0, and layer 2 lies
         // below the deleted 5.
         c.corner[0].info = cornerInfo(6, 6, 10);
         c.corner[1].info = cornerInfo(0, 7, 20);
         c.corner[2].info = cornerInfo(2, 0, 30);
       },
       [](AnyRecord &r) {
         Conn &c = r.as<Conn>();
         EXPECT_EQ(c.corner[0].info, cornerInfo(5, 6, 10));
         EXPECT_EQ(c.corner[1].info, cornerInfo(0, 7, 20));
         EXPECT_EQ(c.corner[2].info, cornerInfo(2, 0, 30));
       }},
      {"connection vias", KIND_CONN, KIND_THRU, 9,
       [](AnyRecord &r) {
         Conn &c = r.as<Conn>();
         c.corners = 2;
         // The same corner under a padstack renumbering changes in its second part only, 6 to 5.
         // The locked bit shares the word and has to survive the rewrite.
         c.corner[0].info = cornerInfo(6, 6, 10) | CORNER_LOCKED;
         c.corner[1].info = cornerInfo(7, 0, 20);
       },
       [](AnyRecord &r) {
         Conn &c = r.as<Conn>();
         EXPECT_EQ(c.corner[0].info, cornerInfo(6, 5, 10) | CORNER_LOCKED);
         EXPECT_EQ(c.corner[1].info, cornerInfo(7, 0, 20));
       }},
      {"a connection's net", KIND_CONN, KIND_NET, 9, [](AnyRecord &r) { r.as<Conn>().net = 8; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Conn>().net, 7); }},
      {"a connection's ends", KIND_CONN, KIND_COMP, 9,
       [](AnyRecord &r) { r.as<Conn>().compA = 5, r.as<Conn>().compB = 0; },
       [](AnyRecord &r) {
         // A reference to the deleted number is not cleared but follows the map to 9, while 0 maps
         // to itself.
         EXPECT_EQ(r.as<Conn>().compA, 9);
         EXPECT_EQ(r.as<Conn>().compB, 0);
       }},
      {"an obstacle's component owner", KIND_OBS, KIND_COMP, 9,
       [](AnyRecord &r) { r.as<Obs>().owner = -6; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Obs>().owner, -5); }},
      {"an owner above the limit stays", KIND_OBS, KIND_COMP, 8,
       [](AnyRecord &r) { r.as<Obs>().owner = -9; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Obs>().owner, -9); }},
      {"a footprint owner is no component", KIND_OBS, KIND_COMP, 9,
       [](AnyRecord &r) { r.as<Obs>().owner = 6; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Obs>().owner, 6); }},
      {"an obstacle's net, not its pin reference", KIND_OBS, KIND_NET, 9,
       [](AnyRecord &r) { r.as<Obs>().net = -6; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Obs>().net, -6); }},
      {"an obstacle's layer", KIND_OBS, KIND_LEV, 9, [](AnyRecord &r) { r.as<Obs>().layer = 9; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Obs>().layer, 8); }},
      {"a text's footprint owner", KIND_TEXT, KIND_SYM, 9,
       [](AnyRecord &r) { r.as<Text>().owner = 7, r.as<Text>().layer = 7; },
       [](AnyRecord &r) {
         // A positive owner is a footprint and is looked up as it is, 7 to 6. A component owner is
         // stored negative, so an obstacle's -6 is looked up as 6 and becomes -5.
         EXPECT_EQ(r.as<Text>().owner, 6);
         EXPECT_EQ(r.as<Text>().layer, 7);
       }},
      {"a text's layer", KIND_TEXT, KIND_LEV, 9, [](AnyRecord &r) { r.as<Text>().layer = 7; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Text>().layer, 6); }},
      {"a colour for all layers", KIND_COLOR, KIND_LEV, 9,
       [](AnyRecord &r) { r.as<Color>().L = 255; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Color>().L, 255); }},
      {"an attribute's owner and sub-index", KIND_ATTR, KIND_NET, 9,
       [](AnyRecord &r) {
         Attr &a = r.as<Attr>();
         // ownerKind decides whether owner is looked up at all: 7 becomes 6 here, but stays 7 in
         // the next case, where it names a component. Sub-index 3 lies below the deleted 5 and
         // keeps its value.
         a.ownerKind = KIND_NET, a.owner = 7, a.secondKind = KIND_NET, a.sub = 3;
       },
       [](AnyRecord &r) {
         EXPECT_EQ(r.as<Attr>().owner, 6);
         EXPECT_EQ(r.as<Attr>().sub, 3);
       }},
      {"an attribute of another owner kind", KIND_ATTR, KIND_NET, 9,
       [](AnyRecord &r) { r.as<Attr>().ownerKind = KIND_COMP, r.as<Attr>().owner = 7; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Attr>().owner, 7); }},
      {"an error marker's layer", KIND_ERROR, KIND_LEV, 9,
       [](AnyRecord &r) { r.as<Error>().L = 6; },
       [](AnyRecord &r) { EXPECT_EQ(r.as<Error>().L, 5); }},
  };
  auto rec = std::make_unique<AnyRecord>();
  for (const auto &c : cases) {
    // Each case starts from zeros, so references a case does not set are 0, which the map leaves
    // at 0.
    std::memset(rec->bytes, 0, sizeof rec->bytes);
    c.make(*rec);
    kv::ObjRenumber(c.kind, map.data(), c.limit, c.recKind, rec->bytes);
    SCOPED_TRACE(c.what);
    c.check(*rec);
  }
}

TEST(ObjRenumber, RecordsWithoutReferencesAndRefusals) {
  testutil::SinkGuard sink;
  const std::vector<int16_t> map = deleteFiveOfNine();
  auto rec = std::make_unique<AnyRecord>();
  for (int16_t recKind : {KIND_SF, KIND_PS, KIND_PACK, KIND_RPT, KIND_APP}) {
    // A byte wrongly taken for a reference would go from 6 to map[6] = 5, so the comparison below
    // would show it.
    std::memset(rec->bytes, 6, sizeof rec->bytes);
    for (int16_t kind : {KIND_LEV, KIND_THRU, KIND_SYM, KIND_COMP, KIND_NET})
      kv::ObjRenumber(kind, map.data(), 9, recKind, rec->bytes);
    for (uint8_t b : rec->bytes)
      ASSERT_EQ(b, 6) << recKind;
  }
  // Code 0 means the call has to return normally: asking for components in a net is accepted,
  // although nothing is refused or reported. The other pairs are refused, with a code that depends
  // on the record kind.
  struct Case {
    int16_t kind, recKind;
    int32_t code;
  } cases[] = {{KIND_LEV, KIND_THRU, 5220493}, {KIND_LEV, KIND_NET, 5220445},
               {KIND_COMP, KIND_DB, 5220533},  {KIND_NET, KIND_NOTE, 5220533},
               {KIND_SYM, KIND_THRU, 0},       {KIND_COMP, KIND_NET, 0}};
  std::memset(rec->bytes, 0, sizeof rec->bytes);
  for (const auto &c : cases) {
    auto call = [&] { kv::ObjRenumber(c.kind, map.data(), 9, c.recKind, rec->bytes); };
    EXPECT_EQ(fatalCode(call), c.code) << c.kind << " in " << c.recKind;
    // Every refusal names the kind being renumbered, not the record's kind.
    if (c.code != 0) {
      // The call is made a second time, because fatalCode gives only the code; the detail is the
      // renumbered kind's number as decimal text.
      EXPECT_EQ(testutil::catchFatal(call).detail, std::to_string(c.kind))
          << c.kind << " in " << c.recKind;
    }
  }
}

} // namespace
