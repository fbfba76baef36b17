// The extraction's work tables.
#include "translators/pdif/pdif_state.h"

#include "boarddb/core/db.h"
#include "boarddb/core/records.h"

namespace pdif {
namespace {
// One run record is shared by the whole program; the two header queries fetch the board header
// anew on each call.
RunState g_run;
} // namespace

RunState &Run() { return g_run; }

void ResetRun() {
  g_run = RunState{};
  g_run.padTypes[0].thru = 1;
  // Slot 0 stays unused, hence the extra element.
  g_run.apertures.assign(kApertureStart + 1, Aperture{});
}

int32_t UserDiv() {
  Db h;
  DbGet(&h);
  return h.UserDiv;
}

int16_t ViaCount() {
  Db h;
  DbGet(&h);
  return h.viaCount;
}

} // namespace pdif
