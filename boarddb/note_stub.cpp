// Placeholder bodies for a store that is not built yet: the database
// initialisation calls them. The store's own module replaces this file.
#include "boarddb/note_state.h"

namespace kv {

void NoteInit() {}

} // namespace kv
