// Export marking for the board database library.
//
// The library is compiled with hidden visibility; only names marked KV_API
// and listed in boarddb/exports.txt leave libboarddb.so. Every exported name
// is extern "C" so that programs bind to it by its plain name.
#pragma once

#define KV_API __attribute__((visibility("default")))
