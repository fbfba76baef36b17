// The footprint library browser: the user picks a footprint from the board
// being changed ("Local") or from the library boards of the settings file's
// [LIBRARY] section, sees it previewed, and adds or removes libraries.
//
// The browser keeps one state; it is not re-entrant. While it is open the
// preview database (loaded from "template.imp", or "template.met" for a
// metric board) is current; it holds the footprint previewed as its
// footprint 1 and one component that shows it, and is closed again when the
// browser ends. Every preview is also written as an SVG file whose path is
// printed on standard output ("Preview: PATH"), so that a person can look
// at it.
//
// On the console the browser shows its libraries (selected ones marked)
// and the footprints of the selected libraries, and takes one answer a line:
// "library N ..." selects the libraries of those positions (1 is Local) or
// base names; "footprint N" or "footprint NAME" chooses a footprint by its
// position in the list or its name; "add" asks for a library file to add;
// "remove" removes the selected libraries; "ok", "cancel", "help". Without
// an answer OK is pressed once, then the browser is cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eco {

// The caller's function: on OK (code 1) with the preview database and
// whether the footprint came from Local, a nonzero result accepting the
// choice; after Add or Remove changed [LIBRARY] with (0, 0, 0).
using BrowseCallback = int (*)(int16_t db, int local, int code);

// Shows the browser with name preselected and title as its caption. 1 when
// it ended with OK.
int LibBrowse(const char *name, const char *title, BrowseCallback callback);

// What tests read while the browser is open (from its callback) or after
// it: the library table (entry 0 "Local") and the footprint list as
// "NAME" with the library's table index, in list order.
struct BrowseEntry {
  std::string name;
  int16_t library;
};
const std::vector<std::string> &BrowseLibraries();
const std::vector<BrowseEntry> &BrowseFootprints();
// The path of the last preview's SVG file; empty before the first.
const std::string &BrowsePreviewPath();
// The window of the open browser, or null: the owner of the builder's
// dialogs while the browser is open.
void *BrowseWindow();

} // namespace eco
