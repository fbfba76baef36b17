// Placeholder bodies for the alternates, which are not built yet: no
// alternate is ever open, so a read through them is the store's own Get.
// The alternates' own module replaces this file.
#include <cstring>

#include "boarddb/alternates/alt.h"
#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/obj.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/core/records.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {

bool AltIsOpen() { return false; }

// No alternate is open, so no entry needs renumbering.
void AltRenumber(int16_t, const int16_t *, int16_t) {}

void AltRead(int16_t kind, int16_t index, void *rec) {
  switch (kind) {
  case KIND_THRU:
    ThruGet(index, static_cast<Thru *>(rec));
    return;
  case KIND_SYM:
    SymGet(index, static_cast<Sym *>(rec));
    return;
  case KIND_PACK:
    PackGet(index, static_cast<Pack *>(rec));
    return;
  case KIND_COMP:
    CompGet(index, static_cast<Comp *>(rec));
    return;
  case KIND_NET:
    NetGet(index, static_cast<Net *>(rec));
    return;
  case KIND_CONN:
    ConnGet(index, static_cast<Conn *>(rec));
    return;
  case KIND_OBS:
    ObsGet(index, static_cast<Obs *>(rec));
    return;
  case KIND_TEXT:
    TextGet(index, static_cast<Text *>(rec));
    return;
  default:
    ComErrInt(5220049, kind);
  }
}

// Until the change sets are built no level is ever open: every read
// through them is the store's own.
int16_t AltDepth() { return 0; }
int16_t AltCount() { return 0; }
const void *AltGetRef(int16_t kind, int16_t index) {
  if (kind == KIND_COMP) return &CompRef(index);
  if (kind == KIND_CONN) return ConnRef(index);
  ComErrInt(5255666, kind);
}
} // namespace kv

extern "C" int AltGet(int16_t kind, int16_t index, void *rec) {
  kv::ObjGet(kind, index, rec);
  return 0;
}
