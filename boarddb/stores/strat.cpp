// The routing and placement strategies.
#include "boarddb/stores/strat.h"

#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/services/error.h"

namespace kv {
namespace {

constexpr int16_t BOX_MAX = 500;

// Runs f with the header's current-strategy byte set to n, and puts the
// byte back afterwards (also when f ends in a fatal error that a test
// catches). The store's own functions check the byte.
template <class F> void withCurrent(int16_t n, F &&f) {
  Database &db = RequireDb(5250201);
  struct Restore {
    Database &db;
    uint8_t old;
    ~Restore() { db.hdr.curSf = old; }
  } restore{db, db.hdr.curSf};
  // A negative n wraps to a large byte, -1 to 255, which the range check in SfGet or SfPut then
  // refuses.
  db.hdr.curSf = uint8_t(n);
  f();
}

} // namespace

void SfInit() {
  Database &db = RequireDb(5250010);
  for (int16_t n = 0; n < SF_COUNT; ++n)
    DbDefault(KIND_SF, &db.strat.sf[n], n);
  db.strat.exists = true;
}

void PsInit() { DbDefault(KIND_PS, &RequireDb(5224010).strat.ps, 0); }

void SfEaseBox() {
  Database &db = RequireDb(5250201);
  if (db.hdr.curSf >= SF_COUNT) ComErrInt(5250031, db.hdr.curSf);
  Sf &s = db.strat.sf[db.hdr.curSf];
  // A side of 50 or less is left alone, so repeated calls never bring it to 0: 60 becomes 35 and
  // stays there, and 500 ends at 50.
  if (s.BoxWidth > 50) s.BoxWidth = int16_t(s.BoxWidth - 25);
  if (s.BoxHeight > 50) s.BoxHeight = int16_t(s.BoxHeight - 25);
}

void SfGetNumber(int16_t n, Sf *rec) {
  withCurrent(n, [&] { SfGet(rec); });
}

void SfPutNumber(int16_t n, Sf *rec) {
  withCurrent(n, [&] { SfPut(rec); });
}

} // namespace kv

using namespace kv;

extern "C" {

void SfGet(Sf *rec) {
  Database &db = RequireDb(5250201);
  if (db.hdr.curSf >= SF_COUNT) ComErrInt(5250031, db.hdr.curSf);
  *rec = db.strat.sf[db.hdr.curSf];
  const int16_t layers = db.hdr.layerCount;
  rec->layerCount = layers;
  // The count is taken afresh from the caller's copy. On a board of four layers, flags 1, 0, 1, 1
  // and a set flag on layer 5 give 3, with layer 5 shown as 0.
  rec->enabledCount = 0;
  for (int16_t l = 1; l < LEV_SLOTS; ++l) {
    if (l > layers)
      rec->Enabled[l] = 0;
    else if (rec->Enabled[l])
      ++rec->enabledCount;
  }
}

void SfPut(Sf *rec) {
  Database &db = RequireDb(5250211);
  if (db.hdr.curSf >= SF_COUNT) ComErrInt(5250032, db.hdr.curSf);
  // A side of 0 or less becomes the largest box, not the smallest: 0 and 501 both give 500. This
  // repair reaches the caller's record even when a later check is fatal.
  if (rec->BoxWidth <= 0 || rec->BoxWidth > BOX_MAX) rec->BoxWidth = BOX_MAX;
  if (rec->BoxHeight <= 0 || rec->BoxHeight > BOX_MAX) rec->BoxHeight = BOX_MAX;
  // Pass 0 is stored unchecked, as are the costs and directions of layers above the board's count.
  for (int p = 1; p < SF_PASSES; ++p) {
    if (rec->Via[p] > 100) ComErrInt(5250044, rec->Via[p]);
    if (rec->Limit[p] > 100) ComErrInt(5250046, rec->Limit[p]);
    if (rec->Retry[p] > 100) ComErrInt(5250048, rec->Retry[p]);
  }
  for (int l = 1; l <= db.hdr.layerCount && l < LEV_SLOTS; ++l) {
    if (rec->Cost[l] > 100) ComErrInt(5250052, rec->Cost[l]);
    if (rec->Dir[l] > 100) ComErrInt(5250054, rec->Dir[l]);
  }
  // A name that fills the whole field has no room for its terminating zero and is refused.
  if (strnlen(rec->N, sizeof rec->N) >= sizeof rec->N) ComErrVoid(5250056);
  // Bit 0x2 is never stored without bit 0x1: a Diag of 2 becomes 3, while 1 stays 1.
  if (rec->Diag & 0x2) rec->Diag |= 0x1;
  db.strat.sf[db.hdr.curSf] = *rec;
}

void PsGet(Ps *rec) { *rec = RequireDb(5224205).strat.ps; }

void PsPut(const Ps *rec) {
  Database &db = RequireDb(5224206);
  // The first two counts must lie in 0 to 100, but thirdCount has only the lower bound. The record
  // is stored after all passes are checked, so a fatal error keeps the old strategy.
  for (int p = 1; p < PS_PASSES; ++p) {
    if (rec->Iterations[p] < 0 || rec->Iterations[p] > 100) ComErrInt(5224044, rec->Iterations[p]);
    if (rec->Attempts[p] < 0 || rec->Attempts[p] > 100) ComErrInt(5224046, rec->Attempts[p]);
    if (rec->thirdCount[p] < 0) ComErrInt(5224048, rec->thirdCount[p]);
  }
  db.strat.ps = *rec;
}

} // extern "C"
