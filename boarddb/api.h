// Export marking for the board database library.
//
// The library is compiled with hidden visibility; only names marked KV_API
// and listed in boarddb/exports.txt leave libboarddb.so. Every exported name
// is extern "C" so that programs bind to it by its plain name.
//
// A header declares its exports (and the records, constants and inline
// helpers that callers of the exports need) for everyone; what only the
// library itself may call stands in a section guarded by
// KORVEL_BOARDDB_INTERNAL, and a header that is wholly internal refuses to
// be included without it. The library's sources and whoever links the
// static library define it; a program that binds libboarddb.so does not.
#pragma once

#define KV_API __attribute__((visibility("default")))
