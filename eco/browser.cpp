// The footprint library browser on the console: the library table, the
// sorted footprint list, choosing and previewing, adding and removing
// libraries, and the OK and Cancel endings.
#include "eco/browser.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/library/copy.h"
#include "boarddb/library/libsym.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/heap.h"
#include "boarddb/services/host.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/search.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "eco/preview.h"
#include "frame/about.h"
#include "frame/dialogs.h"
#include "frame/status.h"
#include "platform/answer.h"
#include "platform/console.h"
#include "platform/files.h"

namespace eco {
namespace {

// Runs a footprint picker as a loop over one shared state, g: LibBrowse stores its arguments,
// open() loads the preview database and the library table, then present() and answer() alternate
// until finish() marks the end. The work is done by switching the single current database, so
// helpers that switch it remember the earlier one and select it again. A chosen footprint goes
// through a scratch database into the preview database, which is handed to the callback on OK.
// Footprints point to their library by table index, so a refilled table needs the list emptied.
constexpr int32_t kLibraryHeapOwner = 34106, kListHeapOwner = 34107;
constexpr uint16_t kHelpContext = 62204;

// A database number of 0 means there is none. The selected flags run parallel to libraries and
// must change size with it; selectedLibrary indexes both, with -1 for no choice.
struct BrowserState {
  bool open = false;
  int16_t caller = 0;
  int16_t preview = 0;
  // Nonzero only between open() and release(); open() reports a leftover number as an error.
  int libraryHeap = 0, listHeap = 0;
  // Grows with the section: a table of fixed size would drop libraries.
  std::vector<std::string> libraries;
  std::vector<bool> selected;
  // Whether entry 0 is Local: it is not while no template was found, and a
  // library added then takes entry 0.
  bool local = false;
  int selectedLibrary = -1;
  std::vector<BrowseEntry> footprints;
  std::string name, title;
  BrowseCallback callback = nullptr;
  bool ended = false;
  // The button that ended the browser: 1 for OK, 2 for Cancel, 0 while it still runs.
  int endedWith = 0;
};
BrowserState g;
std::string g_previewPath;
int g_window; // stands for the browser's window

void box(const std::string &text) { frame::ShowMessage(text.c_str()); }

std::string baseName(const std::string &path) { return kv::ComSplitPath(path).base; }

bool isLocal(size_t i) { return g.local && i == 0; }
size_t firstLibrary() { return g.local ? 1 : 0; }
std::string listed(size_t i) { return isLocal(i) ? g.libraries[i] : baseName(g.libraries[i]); }

bool findFile(const std::string &name, std::string &path) {
  char found[kv::kPathBufSize];
  if (!SwFindFile(name.c_str(), found, sizeof found)) return false;
  path = found;
  return true;
}

void selectIfAny(int16_t db) {
  if (db) kv::DbSelect(db);
}

// Empties whichever database is current, so the preview must be selected first. The counts come
// from one header read, and the loops run downwards so that a deletion cannot disturb the numbers
// still to be visited. Components go before the footprints they refer to.
void clearPreviewBoard() {
  Db hdr;
  DbGet(&hdr);
  for (int16_t i = hdr.obsCount; i >= 1; --i)
    ObsDelete(i);
  for (int16_t i = hdr.textCount; i >= 1; --i)
    kv::TextDelete(i);
  for (int16_t i = hdr.compCount; i >= 1; --i)
    CompDelete(i);
  for (int16_t i = hdr.symCount; i >= 1; --i)
    kv::SymDelete(i);
}

void storeUnmodified() {
  Db hdr;
  DbGet(&hdr);
  hdr.changed = 0;
  DbPut(&hdr);
}

// Reloads the preview database from file; without the file the preview
// database, and only it, is emptied.
void loadTemplate(const char *file) {
  // The preview may come back from the reload under another number, so its old number must not be
  // remembered. A 0 here means that the preview was current, or that nothing was, and the new
  // preview is then left selected.
  int16_t remembered = kv::CurrentDb() && kv::DbCurrent() != g.preview ? kv::DbCurrent() : 0;
  std::string path;
  if (findFile(file, path)) {
    if (g.preview) {
      kv::DbSelect(g.preview);
      kv::DbClose();
    }
    if (DbLoad(path.c_str(), 1) != 1) ComErrInt(34134, 111);
    g.preview = kv::DbCurrent();
    if (!remembered) remembered = g.preview;
  } else {
    box("Warning: Could not load template.imp.\nUsing defaults.");
    if (!g.preview) return;
    kv::DbSelect(g.preview);
    clearPreviewBoard();
    if (!remembered) remembered = g.preview;
  }
  kv::DbSelect(g.preview);
  storeUnmodified();
  selectIfAny(remembered);
}

void fillLibraries() {
  kv::IniTable table;
  kv::ComIniLoadSection("LIBRARY", table);
  g.libraries.assign(1, "Local");
  g.local = true;
  for (const kv::IniEntry &entry : table.entries) {
    std::string path;
    // An entry whose file is not found, or whose board is already open, stays out of the table
    // without a message; its key remains in the section.
    if (!findFile(entry.value, path)) continue;
    if (kv::DbFindByName(path.c_str())) continue;
    g.libraries.push_back(path);
  }
  kv::ComIniFreeSection(table);
  g.selected.assign(g.libraries.size(), false);
}

// Inserts after every entry whose name is not greater, case ignored.
void addFootprint(int16_t library, const std::string &name) {
  // Equal names land behind those already present, and libraries are read in table order, so a
  // DIP8 from Local (index 0) stays ahead of a dip8 from library 1.
  auto at = std::upper_bound(g.footprints.begin(), g.footprints.end(), name,
                             [](const std::string &n, const BrowseEntry &e) {
                               return strcasecmp(n.c_str(), e.name.c_str()) < 0;
                             });
  g.footprints.insert(at, {name, library});
}

void addFootprintsOfCurrent(int16_t library) {
  Db hdr;
  DbGet(&hdr);
  for (int16_t s = 1; s <= hdr.symCount; ++s) {
    SymHeader sym;
    SymGetHeader(s, &sym);
    // A derived footprint is a copy made from a base one, so only the bases are offered.
    if (sym.Derived == 0) addFootprint(library, NameStr(sym.name));
  }
}

void fillFootprints() {
  if (g.listHeap) HeapDeassign(g.listHeap);
  g.listHeap = HeapAssignAny(kListHeapOwner);
  g.footprints.clear();
  frame::WaitCursor();
  for (size_t i = 0; i < g.libraries.size(); ++i) {
    if (!g.selected[i]) continue;
    // Loading a library changes the current database, so the earlier one is noted and selected
    // again for each library. Only names and table indexes are kept; the library is closed at
    // once, and draw() later goes back to its path for the footprint itself.
    int16_t back = kv::CurrentDb() ? kv::DbCurrent() : 0;
    if (isLocal(i)) {
      if (g.caller) {
        kv::DbSelect(g.caller);
        addFootprintsOfCurrent(0);
      }
    } else if (kv::DbLoadLib(g.libraries[i].c_str()) == 1) {
      addFootprintsOfCurrent(int16_t(i));
      kv::DbClose();
    }
    selectIfAny(back);
  }
}

// A scratch database with the footprint; 0 when it cannot be had.
int16_t scratchFootprint(int library, const std::string &name) {
  // The caller owns the resulting database and must close it; draw() expects the footprint to be
  // number 1 in it. The database current on entry is selected again on both the success and the
  // failure path.
  int16_t back = kv::DbCurrent();
  int16_t result = 0;
  if (isLocal(size_t(library))) {
    kv::DbSelect(g.caller);
    int16_t sym = SymFind(name.c_str());
    if (sym) {
      CreateDatabase("local_tmp");
      DbInit();
      result = kv::DbCurrent();
      kv::DbCopySym(g.caller, sym, result, 1);
    }
  } else {
    result = kv::DbLoadSymToNewDatabase(name.c_str(), g.libraries[size_t(library)].c_str());
  }
  kv::DbSelect(back);
  return result;
}

// Rebuilds the preview from a fresh template for each footprint. The scratch copy is fetched
// before the template is touched, so a footprint that fails to load leaves the earlier preview as
// it was.
void draw(int library, const std::string &name) {
  if (library < 0) return;
  // Without a preview database there is nothing to draw into; the
  // caller's board must never be cleared or written in its place.
  if (!g.preview) return;
  int16_t scratch = scratchFootprint(library, name);
  if (!scratch) {
    box("Failed to load footprint.");
    return;
  }
  kv::DbSelect(g.caller);
  Db callerHdr;
  DbGet(&callerHdr);
  loadTemplate(callerHdr.flags & DB_FLAG_METRIC ? "template.met" : "template.imp");
  // loadTemplate() has selected the caller's board again and may have changed g.preview, so the
  // preview is selected anew here. Without this the next call would empty the caller's board.
  kv::DbSelect(g.preview);
  clearPreviewBoard();
  int16_t sym = kv::DbCopySym(scratch, 1, g.preview, 1);
  int16_t comp = CompCreate();
  Comp rec;
  DbDefault(KIND_COMP, &rec, comp);
  rec.name = NameCreate(name.c_str());
  rec.footprint = sym;
  CompPut(comp, &rec);
  storeUnmodified();
  // The scratch database only carried the footprint across. DbClose acts on the current database,
  // so the scratch one is selected for it and the preview straight afterwards.
  kv::DbSelect(scratch);
  kv::DbClose();
  kv::DbSelect(g.preview);
  g_previewPath = PreviewFootprint(comp, name);
  if (!g_previewPath.empty()) std::printf("Preview: %s\n", g_previewPath.c_str());
  std::fflush(stdout);
}

// Marks only the library that the footprint came from, but does not refill the list: the
// footprints of the earlier selection stay listed under the same numbers. k must be a valid list
// index, as footprintOf() returns it.
void chooseFootprint(size_t k) {
  const BrowseEntry &e = g.footprints[k];
  std::fill(g.selected.begin(), g.selected.end(), false);
  g.selected[size_t(e.library)] = true;
  g.selectedLibrary = e.library;
  g.name = e.name;
  draw(g.selectedLibrary, g.name);
}

// Writes a library path as a key and value pair: refused when the settings
// file's grammar could not carry it back.
bool writeLibrary(const std::string &path) {
  if (path.find_first_of(";=\r\n\x1a") != std::string::npos ||
      kv::ComIniWrite("LIBRARY", path.c_str(), path.c_str()) != 1) {
    box("The library path '" + path + "' cannot be written to the settings file.");
    return false;
  }
  return true;
}

void report() {
  if (g.callback) g.callback(0, 0, 0);
}

void addLibrary() {
  if (!LoadFilename || !SaveFilename) return; // no command line was parsed
  // The dialog works through the program's two global filename buffers: SaveFilename carries the
  // pattern in and LoadFilename brings the choice back. Both are restored before the result is
  // looked at, so a cancelled dialog leaves them unchanged too.
  std::string keptLoad = LoadFilename ? LoadFilename : "";
  std::string keptSave = SaveFilename ? SaveFilename : "";
  std::snprintf(SaveFilename, kv::kPathBufSize, "%s", "*.llb");
  int chosen =
      frame::AskOpenFile("Add Library", "Library|*.llb|Old Library|*.lib|Board|*.vek", ".llb");
  std::string path = LoadFilename;
  std::snprintf(LoadFilename, kv::kPathBufSize, "%s", keptLoad.c_str());
  std::snprintf(SaveFilename, kv::kPathBufSize, "%s", keptSave.c_str());
  if (!chosen) return;
  for (const std::string &lib : g.libraries)
    if (strcasecmp(lib.c_str(), path.c_str()) == 0) {
      box("Library '" + path + "' is already bound to session.");
      return;
    }
  if (kv::DbFindByName(path.c_str())) {
    box("This file is already active in the system.");
    return;
  }
  // A trial load proves that the file is a library before its path is written to the settings; the
  // database is closed again at once.
  int16_t back = kv::DbCurrent();
  if (kv::DbLoadLib(path.c_str()) != 1) {
    selectIfAny(back);
    box("File '" + path + "' is not a valid library file.");
    return;
  }
  kv::DbClose();
  selectIfAny(back);
  if (!writeLibrary(path)) return;
  // The table grows only after the settings were written, so the two agree. The new library starts
  // unselected, and its footprints appear once a library answer selects it.
  g.libraries.push_back(path);
  g.selected.push_back(false);
  report();
}

// Every key of [LIBRARY] whose value finds the library goes, whatever it
// is called: a key left behind would bring the library back.
int removeKeysOf(const std::string &path) {
  kv::IniTable table;
  kv::ComIniLoadSection("LIBRARY", table);
  std::vector<std::string> keys;
  // The keys are gathered first and deleted after the section is freed, so that no deletion
  // happens while the entries are being walked. Comparing files rather than strings also catches
  // an entry that spells the path differently.
  for (const kv::IniEntry &entry : table.entries) {
    std::string found;
    if (findFile(entry.value, found) && platform::SameFile(found, path)) keys.push_back(entry.key);
  }
  kv::ComIniFreeSection(table);
  int removed = 0;
  for (const std::string &key : keys)
    removed += kv::ComIniWrite("LIBRARY", key.c_str(), nullptr) == 1;
  return removed;
}

void removeLibraries() {
  // The refill below can shift the indexes, so the chosen library is remembered by path. An empty
  // string stands for Local or for no choice.
  std::string remembered = g.selectedLibrary >= 0 && !isLocal(size_t(g.selectedLibrary))
                               ? g.libraries[size_t(g.selectedLibrary)]
                               : std::string();
  std::vector<std::string> doomed;
  // Starting behind Local keeps it from being removed even when it is marked.
  for (size_t i = firstLibrary(); i < g.libraries.size(); ++i)
    if (g.selected[i]) doomed.push_back(g.libraries[i]);
  if (doomed.empty()) {
    box("You must first select a library.");
    return;
  }
  std::string question = "Are you sure you want to remove the following libraries?\n";
  for (const std::string &p : doomed)
    question += p + "\n";
  if (!kv::AskYesNo(question.c_str())) return;
  for (const std::string &p : doomed)
    if (removeKeysOf(p) == 0) box("Library '" + p + "' was not removed: no entry names it.");
  kv::ComIniWrite(nullptr, nullptr, nullptr);
  // The listed footprints carry indexes into the old table, and fillLibraries() clears the marks,
  // so the list is emptied until libraries are selected again.
  g.footprints.clear();
  fillLibraries();
  int was = g.selectedLibrary;
  // Local stays chosen as 0. A library is looked up by path: one chosen at index 2 is found at 1
  // after entry 1 went, and if it was itself removed the choice becomes -1, which makes OK answer
  // that no footprint is selected.
  g.selectedLibrary = was >= 0 && remembered.empty() ? 0 : -1;
  for (size_t i = 1; i < g.libraries.size() && !remembered.empty(); ++i)
    if (strcasecmp(g.libraries[i].c_str(), remembered.c_str()) == 0) g.selectedLibrary = int(i);
  selectIfAny(g.preview);
  report();
}

// Closes the preview before selecting the caller's board, so that the caller gets its own database
// back as current. Zeroing the heap numbers is what lets the next open() pass its checks.
void release() {
  if (g.preview) {
    kv::DbSelect(g.preview);
    kv::DbClose();
    g.preview = 0;
  }
  selectIfAny(g.caller);
  if (g.libraryHeap) HeapDeassign(g.libraryHeap);
  if (g.listHeap) HeapDeassign(g.listHeap);
  g.libraryHeap = g.listHeap = 0;
}

void finish(int button) {
  selectIfAny(g.caller);
  if (button == 1) {
    // Without a preview database nothing could be chosen to hand over.
    if (g.selectedLibrary == -1 || !g.preview) {
      box("No footprint selected.");
      selectIfAny(g.preview);
      return;
    }
    // A callback that returns 0 refuses the choice: the browser stays open with the preview
    // current again. With no callback, OK is accepted as it is. Cancel never reaches this call.
    if (g.callback && g.callback(g.preview, isLocal(size_t(g.selectedLibrary)), 1) == 0) {
      selectIfAny(g.preview);
      return;
    }
  }
  release();
  g.ended = true;
  g.endedWith = button;
}

void open() {
  if (g.libraryHeap) ComErrInt(34101, 668);
  if (g.listHeap) ComErrInt(34102, 669);
  g.libraryHeap = HeapAssignAny(kLibraryHeapOwner);
  g.listHeap = HeapAssignAny(kListHeapOwner);
  g.selectedLibrary = -1;
  g.libraries.clear();
  g.selected.clear();
  g.local = false;
  g.footprints.clear();
  g.caller = kv::CurrentDb() ? kv::DbCurrent() : 0;
  std::string path;
  // Without the template the browser still runs, but with an empty table and no preview, so OK is
  // refused and Cancel is the way out.
  if (!findFile("template.imp", path)) {
    box("Failed to find library template.");
    return;
  }
  if (DbLoad(path.c_str(), 1) != 1) ComErrInt(34134, 707);
  g.preview = kv::DbCurrent();
  loadTemplate("template.imp");
  kv::DbSelect(g.preview);
  fillLibraries();
  // Entry 0 exists here because fillLibraries() puts Local first even when the section is empty.
  g.selected[0] = true;
  fillFootprints();
  if (g.name.empty()) return;
  for (size_t k = 0; k < g.footprints.size(); ++k)
    if (strncasecmp(g.footprints[k].name.c_str(), g.name.c_str(), g.name.size()) == 0) {
      std::fill(g.selected.begin(), g.selected.end(), false);
      g.selectedLibrary = 0;
      draw(0, g.name);
      break;
    }
}

// The printed numbers start at 1 and are the ones that footprintOf() and selectLibraries() accept.
// The listing goes to standard error, apart from the preview path that draw() prints on standard
// output.
void present() {
  std::string out = "Dialog: " + g.title + "\n  Libraries:\n";
  for (size_t i = 0; i < g.libraries.size(); ++i)
    out += std::string(g.selected[i] ? "  [x] " : "  [ ] ") + std::to_string(i + 1) + " " +
           listed(i) + "\n";
  out += "  Footprints:\n";
  for (size_t k = 0; k < g.footprints.size(); ++k)
    out += "    " + std::to_string(k + 1) + " " + g.footprints[k].name + "\n";
  frame::FlushStatus();
  std::fwrite(out.data(), 1, out.size(), stderr);
}

// A position wins over a name: with 20 footprints listed, "12" means the twelfth even if one is
// called 12. With only 5 listed the number is out of range and the name is tried. SIZE_MAX means
// no match.
size_t footprintOf(const std::string &arg) {
  char *end = nullptr;
  long n = std::strtol(arg.c_str(), &end, 10);
  if (!arg.empty() && *end == '\0' && n >= 1 && size_t(n) <= g.footprints.size())
    return size_t(n - 1);
  for (size_t k = 0; k < g.footprints.size(); ++k)
    if (strcasecmp(g.footprints[k].name.c_str(), arg.c_str()) == 0) return k;
  return SIZE_MAX;
}

// Replaces the whole selection, so the word "library" alone unmarks everything and empties the
// list. A word that matches nothing is passed over silently.
void selectLibraries(std::istringstream &words) {
  std::fill(g.selected.begin(), g.selected.end(), false);
  std::string w;
  while (words >> w) {
    char *end = nullptr;
    long n = std::strtol(w.c_str(), &end, 10);
    for (size_t i = 0; i < g.libraries.size(); ++i) {
      bool byNumber = *end == '\0' && size_t(n) == i + 1;
      bool byName = strcasecmp(listed(i).c_str(), w.c_str()) == 0;
      // There is no stop at the first match, so libraries with the same base name in different
      // directories are all marked by that name.
      if (byNumber || byName) g.selected[i] = true;
    }
  }
  fillFootprints();
}

void say(const std::string &text) { platform::ErrorLine(platform::Caption() + ": " + text); }

// When input runs out, the first call presses OK and the next one Cancel. Since finish(2) cannot
// be refused, the loop in LibBrowse ends even if the callback keeps rejecting OK.
void answer(bool &defaultTaken) {
  std::string line;
  if (!platform::ReadAnswer("Browse:", line)) {
    platform::SayDefault(platform::Caption(), defaultTaken ? "Cancel" : "OK");
    finish(defaultTaken ? 2 : 1);
    defaultTaken = true;
    return;
  }
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (strcasecmp(verb.c_str(), "ok") == 0) {
    finish(1);
  } else if (strcasecmp(verb.c_str(), "cancel") == 0) {
    finish(2);
  } else if (strcasecmp(verb.c_str(), "help") == 0) {
    frame::ShowHelpContext(kHelpContext);
  } else if (strcasecmp(verb.c_str(), "add") == 0) {
    addLibrary();
  } else if (strcasecmp(verb.c_str(), "remove") == 0) {
    removeLibraries();
  } else if (strcasecmp(verb.c_str(), "library") == 0) {
    selectLibraries(words);
  } else if (strcasecmp(verb.c_str(), "footprint") == 0) {
    std::string arg;
    // Takes the rest of the line, not one word, so that a footprint name may contain spaces.
    std::getline(words >> std::ws, arg);
    size_t k = footprintOf(arg);
    if (k == SIZE_MAX)
      say("no such footprint: " + arg);
    else
      chooseFootprint(k);
  } else {
    say("no such choice: " + line);
  }
}

} // namespace

int LibBrowse(const char *name, const char *title, BrowseCallback callback) {
  g.name = name ? name : "";
  g.title = title ? title : "Browse Footprints";
  g.callback = callback;
  g.ended = false;
  g.endedWith = 0;
  // Set before open() so that BrowseWindow() already gives an owner for messages shown while the
  // browser opens.
  g.open = true;
  open();
  bool defaultTaken = false;
  while (!g.ended) {
    present();
    answer(defaultTaken);
  }
  g.open = false;
  return g.endedWith == 1 ? 1 : 0;
}

const std::vector<std::string> &BrowseLibraries() { return g.libraries; }
const std::vector<BrowseEntry> &BrowseFootprints() { return g.footprints; }
const std::string &BrowsePreviewPath() { return g_previewPath; }
void *BrowseWindow() { return g.open ? &g_window : nullptr; }

} // namespace eco
