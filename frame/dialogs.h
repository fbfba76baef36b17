// The file dialogs and the helpers of their names and type filters.
//
// A run function asks for the files that its command line did not give
// through AskOpenFile and AskSaveFile, which work on the library's name
// buffers: the open dialog starts from the text of SaveFilename (so a
// caller preselects a file by putting it there) and leaves its choice in
// LoadFilename; the save dialog works on SaveFilename. The chosen name is
// kept as the user gave it, so that it opens the file it names; whatever
// compares it must do so without regard to case.
//
// On the console a dialog shows its title, its types and its proposed name
// on standard error and takes a path from the answer source: on a terminal
// the user types it; otherwise the next line of standard input is the
// answer. An empty answer takes the proposed name; the answer "cancel"
// (in any case) cancels ("./cancel" names a file so called). Without any
// answer the open dialog takes its preselected name, or is cancelled when
// it has none, and the save dialog takes its proposed name. An answer that
// the dialog cannot take (a missing file to open, a folder that does not
// exist, a read-only file to save over, a path longer than 4095 bytes) is
// said and asked again; overwriting an existing file asks first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frame {

// Appends extension (with its point) to the name in buffer (of bufferSize
// bytes) unless the name has one: a point after its last backslash or
// slash, the name's first character not counted. An empty name stays
// empty. False, with the name unchanged, when the result would not fit.
bool AddExtension(char *name, size_t bufferSize, const char *extension);
// Cuts name at the last point after its last backslash or slash (the first
// character not counted).
void StripExtension(char *name);

// The dialog filter of a description "name|pattern|name|pattern...": for
// each pair the text "name (pattern)" and the pattern, each ended by a NUL,
// and one more NUL after the last. A name without a pattern is dropped.
std::string MakeFilter(std::string_view description);

// 1 when a file was chosen, 0 when the dialog was cancelled. LoadFilename
// then holds the choice, or, on cancel, the text the dialog started with.
// extension is the default extension, with or without its point.
int AskOpenFile(const char *title, const char *description, const char *extension);
// 1 when a name was chosen, at once under switch b, 0 when cancelled.
// SaveFilename holds the name: first proposed as LoadFilename without its
// extension (when SaveFilename is empty) with the default extension added.
int AskSaveFile(const char *title, const char *description, const char *extension);

} // namespace frame
