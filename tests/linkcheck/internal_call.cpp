// Outside the library, a store's internal reader is not declared, though
// the namespace it lives in is (for the constants programs may use).
#include "boarddb/services/str.h"
#include "boarddb/stores/comp.h"

int16_t firstFootprint() { return kv::CompRef(1).footprint; }
