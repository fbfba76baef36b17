// Placeholder bodies for a store that is not built yet: the database
// initialisation calls them. The store's own module replaces this file.
#include "boarddb/text_state.h"

namespace kv {

void TextInit() {}
int32_t TextIdOf(int16_t) { return 0; }
void TextRenewId(int16_t, int32_t) {}

} // namespace kv
