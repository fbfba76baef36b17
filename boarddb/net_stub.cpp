// Placeholder bodies for a store that is not built yet: the database
// initialisation calls them. The store's own module replaces this file.
#include "boarddb/net_state.h"

namespace kv {

void NetInit() {}
void NetAttrChanged(int16_t) {}
void NetRepairColours() {}
int32_t NetIdOf(int16_t) { return 0; }
void NetRenewId(int16_t, int32_t) {}

} // namespace kv
