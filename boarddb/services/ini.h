// The settings file "korvel.ini": a text file of sections, each a line
// "[NAME]" followed by command lines "key = value". This module owns how the
// file is found, the one sequential reader of the program, the loader that
// takes every line of a section into a table, and the writer of single keys.
//
// Grammar, line by line (only the blank counts as white space, not the tab):
//   - a line whose first character is "#" is a comment;
//   - trailing blanks are removed and leading blanks skipped; an empty line
//     is skipped, so " # x" is a command whose key begins with "#";
//   - "[" starts a section line: the name runs to the first "]" (or to the
//     line's end) and is upper-cased (a to z); text after "]" is ignored;
//   - any other line is a command: the key is the text before the first
//     "=" less its trailing blanks, the value the text after it less its
//     leading blanks; a line without "=" is a key with an empty value. Keys
//     and values keep their case.
// Sections may repeat; a reader that looks for a name takes each of them.
//
// A line is read whole, however long. A section name, key or value that
// does not fit the caller's field is cut to it and the cut is logged, so a
// long line never spills into a bogus line of its own.
//
// The file is found through the host editor's folder (KORVEL_EDITOR on
// this platform) and then the file search; without the editor's entry a
// "korvel.ini" in the current folder wins over every other place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "boarddb/api.h"

extern "C" {
// 1 when the settings file is open for reading, 0 when it was not found or
// could not be opened. A file still open from an earlier call is closed.
KV_API int ComIniOpen();
// 1 and the next section's name, upper-cased, in name (nameSize bytes); 0 at
// the end of the file or when no file is open.
KV_API int ComIniSection(char *name, size_t nameSize);
// 1 and the next command line of the current section split into key and
// value; 0 at the next section line (which stays pending for ComIniSection)
// or at the end of the file.
KV_API int ComIniCommand(char *key, size_t keySize, char *value, size_t valueSize);
// 1 when no read error occurred (or nothing was open), 0 after a read error.
KV_API int ComIniClose();
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// The most entries ComIniLoadSection keeps.
inline constexpr size_t kIniTableMax = 2001;

struct IniEntry {
  std::string key;
  std::string value; // cut at its first ";"
};

// Every command line of every section of one name, in file order.
struct IniTable {
  std::vector<IniEntry> entries;
};

// Opens the file, fills table with every command line of every section
// called name (compared upper-cased), closes the file. Keys that begin with
// ";" are skipped; a value is cut at its first ";". Past 2001 entries the
// lines are dropped and, the first time in a run, one log line says so. A
// missing file leaves the table empty. Fatal 6060243 while an earlier table
// has not been freed.
void ComIniLoadSection(const char *name, IniTable &table);
// Empties the table and allows the next load.
void ComIniFreeSection(IniTable &table);

// Writes key = value into the first section called section (created at the
// end of the file when missing), replacing the key's first line in it or
// adding one after the section's last command line; a null value removes
// the key's line. Every other line stays byte for byte. A null section asks
// only that earlier writes be on disk, which they always are here. 1 when
// written; 0 when no settings file was found (nothing is written and the
// next call searches again), when the line would not read back as this key
// and value (a line end or Ctrl-Z in a text, a key that would make it a
// comment or a section line, an "=" in the key or blanks around it), or
// when the file could not be rewritten: the caller tells the user.
int ComIniWrite(const char *section, const char *key, const char *value);

// The path ComIniOpen would open now, or empty when none is found.
std::string ComIniPath();

// Forgets the path that ComIniWrite keeps and the table and overflow marks,
// so that tests start from a fresh program.
void ComIniReset();

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
