// The attribute store: extra named or numeric facts on any object of a
// board, keyed by kind, owner kind, owner and sub-index, found by key
// through a hash index and listed newest first. Stores that move records
// renumber the owners through AttrRenumber.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// 1 when the attribute of the key exists and is set (string or value not
// 0). Found: out holds the stored record (also when unset). Not found: out
// is zero apart from the key, ready to fill and store.
KV_API int16_t AttrGet(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub, Attr *out);
// Inserts or replaces the attribute of rec's key; replacing changes the
// string, the value and the flag byte only.
KV_API void AttrPut(const Attr *rec);
// Starts an iteration at the newest attribute; 0 in a field means any.
KV_API void AttrSearch(uint8_t kind, uint8_t ownerKind, int16_t owner, int16_t sub);
// The next set attribute that passes the filter, newest first: 1, or 0 and
// out zeroed at the end.
KV_API int16_t AttrNext(Attr *out);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Records of kind moved: map[i] (i = 0 to mapLast) is the new index of old
// index i, and above limit for a record that is gone, whose attributes are
// cleared. Owners outside the map are left as they are.
void AttrRenumber(uint8_t kind, const int16_t *map, int16_t mapLast, int16_t limit);

// The same for the sub-index of the attributes of one attribute kind and
// owner kind whose sub-index names a record without saying so in the second
// kind (a net's per-layer rules name layers).
void AttrRenumberSub(uint8_t attrKind, uint8_t ownerKind, const int16_t *map, int16_t mapLast,
                     int16_t limit);

// The text-macro tables (no program fills them: each category answers with
// one empty entry numbered 0).
int16_t TextMacroCount(int16_t category);
void TextMacroGet(int16_t index, int16_t category, char *name, int16_t *number);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
