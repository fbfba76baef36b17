// The package store.
#include <memory>

#include "board_fixture.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/pack.h"

namespace {

using Packages = Board;

// PackGet makes up names for a package that was never stored, taking the package's from its index
// and each pin's from its number. PackGetHeader returns the header as it is held, with the name
// still 0.
TEST_F(Packages, UnstoredPackageReadsAsTheDefault) {
  init();
  int16_t p = PackCreate();
  auto pack = std::make_unique<Pack>();
  PackGet(p, pack.get());
  EXPECT_STREQ(NameStr(pack->hdr.name), "1");
  EXPECT_STREQ(NameStr(pack->pin[12].name), "12");
  PackHeader h;
  PackGetHeader(p, &h);
  EXPECT_EQ(h.name, 0u);
}

TEST_F(Packages, PutGetFindAndPinClasses) {
  init();
  int16_t p = PackCreate(), q = PackCreate();
  auto pack = std::make_unique<Pack>();
  PackGet(p, pack.get());
  pack->hdr.name = NameCreate("7400");
  pack->hdr.pins = 4;
  pack->hdr.flags = PACK_FLAG_WITHIN;
  pack->pin[3].gate = NameCreate("A");
  pack->pin[3].pinClass = 0x12;
  PackPut(p, pack.get());
  EXPECT_LT(pack->hdr.id, 0);
  // The id is cleared so that the second package does not reuse the one just written back into the
  // record. Both now have the same name, and the search returns the first.
  pack->hdr.id = 0;
  PackPut(q, pack.get());
  EXPECT_EQ(PackFind("7400"), p);
  // The whole name must match, not just its beginning.
  EXPECT_EQ(PackFind("74000"), 0);
  auto back = std::make_unique<Pack>();
  PackGet(p, back.get());
  EXPECT_EQ(back->hdr.pins, 4);
  EXPECT_EQ(back->hdr.flags, PACK_FLAG_WITHIN);
  EXPECT_STREQ(NameStr(back->pin[3].gate), "A");
  int16_t c = CompCreate();
  Comp comp;
  CompGet(c, &comp);
  // A component without a package, a pin beyond the pin count and component 0 all give class 0
  // rather than a fatal error.
  EXPECT_EQ(kv::PackPinType(c, 3), 0) << "no package";
  comp.package = p;
  CompPut(c, &comp);
  EXPECT_EQ(kv::PackPinType(c, 3), 0x12);
  EXPECT_EQ(kv::PackPinType(c, 5), 0) << "a pin the package does not have";
  EXPECT_EQ(kv::PackPinType(0, 1), 0);
}

TEST_F(Packages, ChecksHoldInBulkModeToo) {
  init();
  int16_t p = PackCreate();
  auto pack = std::make_unique<Pack>();
  for (bool bulk : {false, true}) {
    kv::DbSetBulk(bulk);
    PackGet(p, pack.get());
    pack->hdr.pins = 3;
    pack->pin[3].name = 0;
    EXPECT_EQ(fatalCode([&] { PackPut(p, pack.get()); }), 5227054);
    // The record is read again because the previous check left pin 3 without a name.
    PackGet(p, pack.get());
    pack->hdr.pins = 3;
    pack->pin[2].pinClass = 0x80;
    EXPECT_EQ(fatalCode([&] { PackPut(p, pack.get()); }), 5227055);
    // Pin 2 still has its refused class, so the code expected here also shows that the pin count
    // is checked first.
    pack->hdr.pins = 2001;
    EXPECT_EQ(fatalCode([&] { PackPut(p, pack.get()); }), 5227052);
  }
}

TEST_F(Packages, CannotBeDeleted) {
  init();
  PackCreate();
  // Only package 1 exists, so 2 is refused as missing and 1 is refused because packages stay.
  EXPECT_EQ(fatalCode([] { kv::PackDelete(2); }), 5227047);
  EXPECT_EQ(fatalCode([] { kv::PackDelete(1); }), 5227048);
}

} // namespace
