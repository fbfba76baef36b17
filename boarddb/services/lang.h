// Messages from the control file.
//
// Most texts that the programs show or write are numbered messages of the
// control file "korvel.ctl", found through the file search and opened once
// at start-up (LangInit). Afterwards any code asks for a text by its 16-bit
// message id. The reader keeps the directory in memory and one page in a
// buffer, so texts from one page cost no file access. Every entry is bounded
// to its page: a corrupt control file ends in a fatal error, never in a read
// past the page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// 1 when the control file was found (path goes through the file search, so a
// bare name works), opened and its directory read; 0 when it is not found or
// cannot be opened.
KV_API int LangInit(const char *path);
// 1 and the text (at most limit characters and a NUL; buffer holds limit + 1
// bytes) when id is in the file; 0 and an empty buffer when it is not.
KV_API int LangTest(uint16_t id, size_t limit, char *buffer);
// LangTest; a missing id is fatal. Result 1.
KV_API int LangLoad(uint16_t id, size_t limit, char *buffer);
// The text, at most 255 characters, in a rotating temporary buffer. A missing
// id gives "Msg #N (undefined)" in debug mode and is fatal otherwise.
KV_API const char *LangStr(uint16_t id);
// The text from a cache of ten slots, for texts fetched over and over; valid
// until ten further misses. A missing id is fatal.
KV_API const char *LangCache(uint16_t id);
}

namespace kv {

// Characters a LangCache slot keeps.
inline constexpr size_t kLangCacheSlot = 255;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {
// Closes the control file and forgets the directory and the cache.
void LangClose();
} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
