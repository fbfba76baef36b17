// A file A (a fresh board, current database) and a file-B store filled by
// hand, with the reports written to files of the fixture's folder, for the
// merge steps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "eco/fileb.h"
#include "eco/match.h"
#include "eco/run.h"
#include "frame/status.h"
#include "tests/testutil.h"

namespace ecotest {

// The run's state and the file-B store empty before each test and after
// it, every board closed afterwards.
class EcoRunFixture : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    frame::ResetStatus();
    eco::ResetRun();
    eco::ResetFileB();
  }
  void TearDown() override {
    while (kv::CurrentDb())
      kv::DbClose();
    eco::ResetRun();
    eco::ResetFileB();
  }
};

class MergeFixture : public EcoRunFixture {
protected:
  void SetUp() override {
    EcoRunFixture::SetUp();
    CreateDatabase("a");
    DbInit();
    eco::EcoSizeTables();
    eco::Cross() = eco::CrossTables{};
    ASSERT_TRUE(eco::Run().listing.file.Open(dir / "r.LIS"));
    ASSERT_TRUE(eco::Run().errors.file.Open(dir / "r.ERR"));
    eco::Run().listing.open = eco::Run().errors.open = true;
  }
  // File A as it stands is file A as loaded.
  void loaded() { DbGet(&eco::Run().headerA); }
  std::string listing() {
    eco::Run().listing.file.Commit();
    eco::Run().listing.open = false;
    return testutil::readFile(dir / "r.LIS");
  }
  std::string errors() {
    eco::Run().errors.file.Commit();
    eco::Run().errors.open = false;
    return testutil::readFile(dir / "r.ERR");
  }
  // File A's footprint FP2, pads "1" and "2", made on first use.
  int16_t fp2() {
    if (int16_t s = SymFind("FP2")) return s;
    return twoPads("FP2");
  }
  // A new file-A footprint of this name with pads "1" and "2" of padstack
  // P60 at x 600 and 1200.
  int16_t twoPads(const char *name) {
    int16_t thru = ThruFind("P60");
    if (!thru) {
      thru = ThruCreate();
      Thru t;
      ThruGet(thru, &t);
      t.name = nm("P60");
      ThruPut(thru, &t);
    }
    int16_t s = SymCreate();
    auto rec = std::make_unique<Sym>();
    SymGet(s, rec.get());
    rec->hdr.name = nm(name);
    rec->hdr.pads = 2;
    for (int i = 1; i <= 2; ++i) {
      rec->pad[i] = SymPad{};
      rec->pad[i].name = nm(std::to_string(i).c_str());
      rec->pad[i].x = 600 * i;
      rec->pad[i].thru = thru;
    }
    SymPut(s, rec.get());
    return s;
  }
  int16_t compA(const char *name) {
    int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.name = nm(name);
    comp.footprint = fp2();
    CompPut(c, &comp);
    return c;
  }
  int16_t netA(const char *name) {
    int16_t n = NetCreate();
    Net rec;
    NetGet(n, &rec);
    rec.name = nm(name);
    NetPut(n, &rec);
    return n;
  }
  int16_t link(int16_t n, int16_t ca, int16_t pa, int16_t cb, int16_t pb) {
    int16_t i = ConnCreate();
    auto c = std::make_unique<Conn>();
    DbDefault(KIND_CONN, c.get(), 0);
    c->net = n;
    c->compA = ca, c->pinA = pa, c->compB = cb, c->pinB = pb;
    ConnPut(i, c.get());
    return i;
  }
  // File B's records.
  int16_t compB(const char *name) {
    Comp comp{};
    comp.name = nm(name);
    comp.footprint = int16_t(-fp2());
    eco::FileB().comp.push_back(comp);
    eco::FileB().compFootprintName.push_back(0);
    return int16_t(eco::FileB().comp.size() - 1);
  }
  int16_t netB(const char *name, uint8_t group = 0) {
    Net rec{};
    rec.name = nm(name);
    rec.Group = group;
    eco::FileB().net.push_back(rec);
    return int16_t(eco::FileB().net.size() - 1);
  }
  void pinB(int16_t comp, int16_t net, const char *pin) {
    eco::PinNode node;
    node.comp = comp, node.net = net, node.pin = PIN_BY_NAME, node.pinName = nm(pin);
    eco::FileB().pins.push_back(node);
  }
  static uint32_t nm(const char *s) { return NameCreate(s); }
  static std::string str(uint32_t h) { return h ? NameStr(h) : ""; }
  testutil::TempDir dir;
  testutil::SinkGuard sink;
};

} // namespace ecotest
