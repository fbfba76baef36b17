// What the netlist extractors' runs take from the application frame: the
// status lines, the file dialogs and the file-name extension rule. Each
// program calls them through here, so the frame's own versions stand behind
// one small module.
#pragma once

#include <cstddef>

namespace netlist {

// Shows text on status line n (0 to 100; higher lines show nothing).
void Status(int n, const char *text);

// The open-file dialog: 1 and LoadFilename holding the choice, or 0 when
// cancelled. filter is "name|pattern" pairs; extension the default one.
int AskOpen(const char *title, const char *filter, const char *extension);
// The save-file dialog on SaveFilename: 1 when a name was chosen.
int AskSave(const char *title, const char *filter, const char *extension);

// Appends extension to the name in buffer (of size bytes) unless the name's
// last component has a point; false, the name unchanged, when it would not
// fit.
bool AddExtension(char *name, size_t size, const char *extension);

} // namespace netlist
