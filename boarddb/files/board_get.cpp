// Records by kind and index for the walks in board order.
#include "boarddb/files/board_get.h"

#include "boarddb/core/records.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/rpt.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace kv {

// Reads one record by choosing the store's getter from kind, so that a walk over many kinds needs
// only this call. The kind alone decides which type rec is treated as, so a buffer too small for
// that kind would be overrun. The index is narrowed to 16 bits and passed on without a range check
// here; it follows the kind's own numbering, so 0 is the first layer but comes before the first
// net. A kind that kBoardKinds marks Indexed or Single needs a case here, or walking it ends in
// the fatal default.
void BoardRecordGet(int16_t kind, int index, void *rec) {
  const auto i = int16_t(index);
  switch (kind) {
  case KIND_SF:
    return SfGetNumber(i, static_cast<Sf *>(rec));
  case KIND_PS:
    return PsGet(static_cast<Ps *>(rec));
  case KIND_LEV:
    return LevGet(i, static_cast<Lev *>(rec));
  case KIND_THRU:
    return ThruGet(i, static_cast<Thru *>(rec));
  case KIND_SYM:
    return SymGet(i, static_cast<Sym *>(rec));
  case KIND_PACK:
    return PackGet(i, static_cast<Pack *>(rec));
  case KIND_COMP:
    return CompGet(i, static_cast<Comp *>(rec));
  case KIND_NET:
    return NetGet(i, static_cast<Net *>(rec));
  case KIND_CONN:
    return ConnGet(i, static_cast<Conn *>(rec));
  case KIND_OBS:
    ObsGet(i, static_cast<Obs *>(rec));
    return;
  case KIND_TEXT:
    return TextGet(i, static_cast<Text *>(rec));
  case KIND_NOTE:
    return NoteGet(i, static_cast<char *>(rec));
  case KIND_COLOR:
    return DbColorGet(i, static_cast<Color *>(rec));
  case KIND_RPT:
    return RptGet(i, static_cast<Rpt *>(rec));
  case KIND_APP:
    return DbAppGet(i, static_cast<App *>(rec));
  case KIND_ERROR:
    return DbErrorGet(i, static_cast<Error *>(rec));
  default:
    ComErrInt(21902, kind);
  }
}

} // namespace kv
