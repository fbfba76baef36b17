// The interchange output primitives: what the interchange writer writes a
// VKX file with, one token at a time.
//
// One output file is open at a time. The primitives put a blank between
// tokens where the reader needs one (two words or numbers in a row) and
// before an opening parenthesis that follows other text on its line, so the
// writer composes records without caring for spacing. Line ends are written
// as carriage return and line feed, as the suite's text files have them.
// Numbers are written in the C locale whatever the process's locale is.
//
// The file is written to a temporary beside its target and renamed into
// place only by a clean EmitCloseFile, so an interrupted or failed write
// leaves the file that was there before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "boarddb/api.h"

extern "C" {
// Creates the output file path. mode 2 (the one mode the writer uses) is a
// text file; other modes are taken the same way. 1 when it is open; 0 when
// it cannot be created or another output is still open.
KV_API int EmitOpenFile(const char *path, int mode);
// "(" and word; an empty (or null) word writes "(" alone. A word that ends
// in a blank needs no further blank before the next token.
KV_API void EmitOpen(const char *word);
// ")"; a line end follows when lineEnd is 1.
KV_API void EmitClose(int lineEnd);
// The word bare.
KV_API void EmitStr(const char *word);
// text in double quotes, each double quote inside written twice. A line
// feed, a carriage return or a Ctrl-Z in text, which no quoted string can
// carry through a text file, is written as a blank.
KV_API void EmitQuote(const char *text);
// n in decimal.
KV_API void EmitLong(int32_t n);
// The coordinate element "(" x y ")", both halves as numbers.
KV_API void EmitCoord(int32_t x, int32_t y);
// v in decimal with a point and never with an exponent, in as few digits as
// read back to the same value. The reader keeps 200 characters of a number:
// a value that needs more is written as the nearest one that fits (a huge
// magnitude as the largest power of ten that fits, a tiny one rounded to the
// digits that fit, but never to zero); not a number is written 0.0.
KV_API void EmitReal(double v);
// The word On for a nonzero flag, Off for 0.
KV_API void EmitBool(int flag);
// A line end.
KV_API void EmitEOL();
// Flushes and closes the file and puts it in place. 1 when everything was
// written; 0 when a write failed or no file was open (then the target is as
// it was).
KV_API int EmitCloseFile();
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {
// The text EmitReal writes for v (at most 200 characters and its NUL, cut
// to size).
void RealText(double v, char *out, size_t size);
} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
