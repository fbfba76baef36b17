// Outside the library, a wholly internal header refuses to be included.
#include "boarddb/core/database.h"
#include "boarddb/stores/comp_state.h"
