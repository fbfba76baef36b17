// State of the text store inside a database context (boarddb/database.h).
//
// Empty until the text store is built; its module fills this struct and replaces text_stub.cpp.
#pragma once

#include <cstdint>

namespace kv {

struct TextStore {};

void TextInit(); // called by DbInit

// Object ids of texts for DbFixIds, as for obstacles.
int32_t TextIdOf(int16_t text);
void TextRenewId(int16_t text, int32_t id);

} // namespace kv
