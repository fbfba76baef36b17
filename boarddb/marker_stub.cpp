// Placeholder bodies for a store that is not built yet: the database
// initialisation calls them. The store's own module replaces this file.
#include "boarddb/marker_state.h"

namespace kv {

void RptInit() {}
void DbAppInit() {}
void DbErrorInit() {}
void PinMapInit() {}

} // namespace kv
