#include "translators/common/footprint_pads.h"

#include <memory>

#include "boarddb/core/name.h"
#include "boarddb/core/records.h"
#include "boarddb/stores/sym.h"

namespace tr {

int16_t AppendSymPad(int16_t sym, const std::function<std::string(int16_t)> &name, int32_t x,
                     int32_t y, int16_t thru) {
  // Left uncleared: SymGet fills the header and every pad the footprint
  // has, and SymPut reads no more than those.
  auto rec = std::make_unique_for_overwrite<Sym>();
  SymGet(sym, rec.get());
  // A footprint without pads reads as the library's defaults: its header
  // holds the name it was given.
  SymGetHeader(sym, &rec->hdr);
  if (rec->hdr.pads >= SYM_MAX_PADS) return 0;
  const int16_t n = int16_t(rec->hdr.pads + 1);
  SymPad &pad = rec->pad[n];
  pad = SymPad{};
  pad.name = NameCreate(name(n).c_str());
  pad.x = x;
  pad.y = y;
  pad.thru = thru;
  rec->hdr.pads = n;
  SymPut(sym, rec.get());
  return n;
}

} // namespace tr
