// Placeholder bodies for a store that is not built yet: the database
// initialisation calls them. The store's own module replaces this file.
#include "boarddb/obs_state.h"

namespace kv {

void ObsInit() {}
int32_t ObsIdOf(int16_t) { return 0; }
void ObsRenewId(int16_t, int32_t) {}

} // namespace kv
