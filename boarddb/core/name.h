// The name table: name handles for strings, per database.
//
// Records hold 32-bit name handles, never text. A handle decodes by value:
//   0                    the empty string;
//   1 .. 65535           the decimal text of value - 30001 (NameCreate and
//                        NameFind give 30001 .. 60001, the numbers 0..30000);
//   65536 .. 16777215    a string stored in the table (one per string);
//   16777216 and above   a packed string of one to four characters, the
//                        first in bits 24-31.
// Handles are valid only within the database that made them.
#pragma once

#include <cstdint>
#include <string_view>

#include "boarddb/api.h"

extern "C" {
// The handle of s, storing s when it is new; the empty string gives 0.
KV_API uint32_t NameCreate(const char *s);
// The handle of s, or 0 when s is neither coded nor stored. Never stores.
KV_API uint32_t NameFind(const char *s);
// The string of h into buf (256 bytes), cut to limit characters when limit
// is below 255.
KV_API void NameLoad(uint32_t h, int16_t limit, char *buf);
// The string of h in a rotating temporary buffer.
KV_API char *NameStr(uint32_t h);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// Raises the number in the name in buf in place (R becomes R2, U19A U20A,
// R99 R100); the text stays within limit characters (limit at most 255).
void NameIncrement(char *buf, int16_t limit);

// NameCreate of a text whose length the caller knows (a name record just
// read), which holds no NUL.
uint32_t NameCreateText(std::string_view v);

// The text of h: in coded for a handle that holds its text itself, else the
// table's own NUL-terminated copy, valid while the table lives. Fatal
// 5221052 for a stored handle the table does not hold.
std::string_view NameText(uint32_t h, char (&coded)[16]);
struct Database;
// NameText in the board db, for a writer of many names that holds it.
std::string_view NameTextIn(const Database &db, uint32_t h, char (&coded)[16]);

// The name of record index of a store whose records each have a name of
// their own, as its Put gives it: a record without one (0xFFFFFFFF) is
// named after its id; one whose name another record holds (taken) takes the
// decimal text of twice its index, raised by NameIncrement (within 100
// characters) until find knows no record of it; any other keeps its name.
uint32_t NameForRecord(uint32_t name, int32_t id, int16_t index, bool taken,
                       int16_t (*find)(const char *));

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
