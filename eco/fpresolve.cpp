// Footprint resolution: the check, the linking dialog and its buttons, and
// the appending of the user's choices to USER.PRT.
#include "eco/fpresolve.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/heap.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/search.h"
#include "boarddb/stores/sym.h"
#include "eco/browser.h"
#include "eco/fileb.h"
#include "eco/fpindex.h"
#include "eco/run.h"
#include "frame/app.h"
#include "frame/dialog_builder.h"
#include "frame/status.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace eco {
namespace {

constexpr int32_t kResolveHeapOwner = 39608;
// The button numbers double as the codes that linkCallback receives, so both sides must use the
// same constants.
constexpr uint16_t kLinkTitle = 39600, kBrowse = 39605, kDeferAll = 39615, kEditor = 39635;
constexpr uint16_t kNameRefused = 39640;
// This platform reports itself as the NT line, which has the board editor.
constexpr int kPlatformId = 2;

// One state shared by FpResolve, the dialog and the callbacks, which receive no context of their
// own. Some fields are reset for each component; defer and checked last across calls.
struct ResolveState {
  int heap = 0;
  // search changes when the user picks another footprint or check upper-cases it; source keeps the
  // name first asked for, which PrtAppend needs as the left side of its line.
  std::string search, source, component;
  int16_t pack = 0;
  ResolveMode mode = ResolveMode::ByFootprint;
  bool defer = false;
  // Pairs "footprint|package" that passed the check; a set that grows with
  // the run instead of a fixed table that would start to fail.
  std::unordered_set<std::string> checked;
  bool discrepancy = false;      // the dialog says so
  bool discrepancyShown = false; // OK adds no "unable to find" box
  bool append = false;
  // Set when the libraries may have changed; the index is rebuilt at the next OK or when the
  // browser returns.
  bool reload = false;
};
ResolveState g_state;
bool g_headerWritten = false; // USER.PRT's header, once a run

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

// A box titled "ecomerge" (silent under switch b, as every box of the run).
void box(const std::string &text) {
  frame::FlushStatus();
  if (frame::SwitchOn('b')) return;
  platform::MessageBox("ecomerge", text, platform::BoxKind::Information);
}

std::string format(const char *f, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 2047 characters is cut off.
std::string format(const char *f, ...) {
  char buffer[2048];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buffer, sizeof buffer, f, ap);
  va_end(ap);
  return buffer;
}

// The package footprint that file B gives for the package, or null.
const SymB *packageFootprint(int16_t pack) {
  FileBStore &b = FileB();
  if (pack < 1 || pack >= int16_t(b.sym.size()) || !b.sym[pack]) return nullptr;
  if (!b.sym[pack]->packageFootprint()) return nullptr;
  return &*b.sym[pack];
}

// Returns a copy, because NameStr's text lives in a rotating buffer that later calls overwrite.
std::string packName(int16_t pack) {
  FileBStore &b = FileB();
  if (pack < 1 || pack >= int16_t(b.pack.size()) || !b.pack[pack]) return {};
  return NameStr(b.pack[pack]->hdr.name);
}

// Tells of a pin disagreement: in a box from the OK button, otherwise in
// the error report.
void disagreement(const std::string &text, bool boxes) {
  if (boxes)
    box(text);
  else
    ErrLine("ERROR: %s\n", text.c_str());
  // The first flag changes the wording of the dialog, the second stops linkCallback from adding
  // its "unable to find" box to a disagreement already reported.
  g_state.discrepancy = g_state.discrepancyShown = true;
}

// The check of the search name: found in file A, in the libraries or
// through the part files, and agreeing with the package's pins.
bool check(bool boxes) {
  frame::WaitCursor();
  ResolveState &s = g_state;
  // Upper-cased before the pair is built, so that spellings differing only in case share one entry
  // in checked.
  s.search = upper(s.search);
  const SymB *pins = packageFootprint(s.pack);
  const std::string pack = packName(s.pack);
  const std::string pair = s.search + "|" + pack;
  if (pins && s.checked.count(pair)) return true;
  bool loaded = false;
  int16_t sym = FpFindOrLoad(s.search.c_str(), loaded);
  std::string mapped;
  // The name found in the part files serves only to fetch the footprint. search keeps the unmapped
  // name, and that is what FpResolve hands back.
  if (!sym && kv::PrtFindFootprint(s.search.c_str(), mapped) == 1 && !mapped.empty())
    sym = FpFindOrLoad(mapped.c_str(), loaded);
  if (!sym) return false;
  // Without a pin list from file B there is nothing to compare, so finding the footprint is
  // enough.
  if (!pins) return true;
  auto fp = std::make_unique<Sym>();
  SymGet(sym, fp.get());
  const std::string fpName = NameStr(fp->hdr.name);
  const int pinCount = int(pins->pads.size());
  // Extra pads are allowed: a package of 14 pins passes this test with 16 pads but not with 8.
  if (fp->hdr.pads < pinCount) {
    disagreement(format("Electrical package %s for comp %s has %d pins,                \n but "
                        "footprint %s has only %d pins. \t\t\t\t\nPlease assign a footprint "
                        "with at least %d pins.",
                        pack.c_str(), s.component.c_str(), pinCount, fpName.c_str(),
                        int(fp->hdr.pads), pinCount),
                 boxes);
    return false;
  }
  // Pins are matched by name, not by position. The pad at the same position is tried first, then
  // all pads: pins 1, 2, 3 agree with pads 1, 3, 2. The scan runs from the last pin down, so the
  // message names the last pin that has no pad.
  for (int k = pinCount; k-- > 0;) {
    const std::string pin = NameStr(pins->pads[size_t(k)].name);
    if (pin == NameStr(fp->pad[k + 1].name)) continue;
    bool any = false;
    for (int p = fp->hdr.pads; p >= 1 && !any; --p)
      any = pin == NameStr(fp->pad[p].name);
    if (any) continue;
    disagreement(format("Electrical package %s for comp %s has at least one pin (%s)         "
                        "               \nwhich has no corresponding pin on footprint %s.     "
                        "                   \nYou may edit this footprint, choose another,    "
                        "                    \nor press Cancel at the main dialog             "
                        "           \nto skip this component.",
                        pack.c_str(), s.component.c_str(), pin.c_str(), fpName.c_str()),
                 boxes);
    return false;
  }
  // Only agreement is remembered. A pair that failed is checked again, since the user may have
  // edited the footprint meanwhile.
  s.checked.insert(pair);
  return true;
}

// With code 1 the first footprint of db becomes the new search name. Any other code, or a database
// without footprints, only asks for the index to be rebuilt.
int browseCallback(int16_t db, int, int code) {
  if (code != 1) {
    g_state.reload = true;
    return 0;
  }
  // DbGet and SymGetHeader read the current database, so db is selected for them and the former
  // one is put back before returning.
  int16_t back = kv::DbCurrent();
  kv::DbSelect(db);
  Db hdr;
  DbGet(&hdr);
  if (hdr.symCount > 0) {
    SymHeader sym;
    SymGetHeader(1, &sym);
    g_state.search = NameStr(sym.name);
    g_state.append = true;
  } else {
    g_state.reload = true;
  }
  kv::DbSelect(back);
  return 1;
}

void startEditor() {
  std::string path;
  if (!kv::FindProgram("KORVEL.EXE", path) || !platform::StartProgram(path, {"-L"})) {
    box("The board editor KORVEL.EXE cannot be started.");
    return;
  }
  g_state.reload = true;
}

// Returns 0 only when OK is refused because the check failed; every other path returns 1.
int linkCallback(int code) {
  ResolveState &s = g_state;
  if (code == kBrowse) {
    // Cleared first, so that after the browser returns the flag tells whether this visit chose a
    // footprint.
    s.append = false;
    std::string title = "Footprint for " + s.search;
    LibBrowse(s.search.c_str(), title.c_str(), &browseCallback);
    if (s.reload) {
      FpIndexLoad();
      s.reload = false;
    }
    // A choice made in the browser goes through the OK branch below, and so through the same check
    // as a press of the button.
    if (s.append) frame::UDPostOk();
    return 1;
  }
  if (code == kEditor) {
    startEditor();
    return 1;
  }
  if (code == kDeferAll) {
    // Must be set before OK is posted: the OK branch then accepts without checking the name.
    s.defer = true;
    box("All edits deferred until after Trevalo completion");
    frame::UDPostOk();
    return 1;
  }
  if (code != frame::kUdOkCode) return 1;
  // The rebuild comes before the check, so that a footprint just added to a library can be found.
  if (s.reload) {
    FpIndexLoad();
    s.reload = false;
  }
  if (s.defer || check(true)) {
    // The result is not looked at: a name that cannot be written to USER.PRT does not hold up the
    // choice.
    if (s.append) PrtAppend(s.source, s.search);
    s.append = false;
    return 1;
  }
  if (!s.discrepancyShown)
    box(format("Trevalo was unable to find footprint %s.                \nPlease check your "
               "reference manual for available footprints.                \nIf you have "
               "created a new library, choose \"Add new library ...\"",
               s.search.c_str()));
  // Cleared after each refusal, so the next OK decides afresh whether the "unable to find" box is
  // due.
  s.discrepancyShown = false;
  return 0;
}

int linkDialog() {
  ResolveState &s = g_state;
  using namespace frame;
  if (!UDBeginDialog(&linkCallback, kLinkTitle, nullptr)) return 0;
  UDAddSpace(kUdNewRow);
  // FpResolve has already run the check once, and a pin disagreement found there takes precedence
  // over either wording for a missing footprint. OK repeats the check with boxes on, which shows
  // the details.
  if (s.discrepancy) {
    UDAddText(kUdCentre, 0, "Discrepancies have been found between", kUdNewRow, 1);
    UDAddText(kUdCentre, 0, "electrical package and physical footprint.", kUdNewRow, 1);
    UDAddText(kUdCentre, 0, "Press OK for details.", kUdNewRow, 1);
  } else if (s.mode == ResolveMode::ByFootprint) {
    std::string t = format("Trevalo cannot find the footprint %s for component %s.",
                           s.search.c_str(), s.component.c_str());
    UDAddText(kUdCentre, 0, t.c_str(), kUdNewRow, -2);
  } else {
    std::string t = format("Trevalo cannot find a footprint for component %s", s.component.c_str());
    UDAddText(kUdCentre, 0, t.c_str(), kUdNewRow, 1);
    t = format("from part name %s.", s.search.c_str());
    UDAddText(kUdCentre, 0, t.c_str(), kUdNewRow, -2);
  }
  UDAddText(kUdCentre, 0, "Please choose one of the options below:", kUdNewRow, 1);
  UDAddSpace(kUdNewRow);
  UDAddButton(kUdPush, kBrowse, kUdNewRow, 0, 1);
  UDAddSpace(kUdNewRow);
  UDAddSpace(kUdNewRow);
  UDAddButton(kUdPush, kEditor, kUdNewRow, 0, kPlatformId != 0);
  UDAddSpace(kUdNewRow);
  UDAddSpace(kUdNewRow);
  UDAddButton(kUdPush, kDeferAll, kUdNewRow, 0, 1);
  for (int i = 0; i < 3; ++i)
    UDAddSpace(kUdNewRow);
  return UDRunDialog();
}

} // namespace

// Tries the name silently and opens the dialog only when that fails. asked becomes true when the
// silent check succeeds or the dialog returns 0, and stays false when the dialog gives another
// result or the work is deferred.
int FpResolve(const char *component, const char *search, bool &defer, ResolveMode mode, bool &asked,
              int16_t pack, std::string &name) {
  ResolveState &s = g_state;
  if (!s.heap) s.heap = HeapAssignAny(kResolveHeapOwner);
  s.search.clear();
  s.discrepancy = s.discrepancyShown = false;
  asked = false;
  s.mode = mode;
  // Only this mode takes over the caller's flag. In the other mode a deferral from an earlier call
  // still holds.
  if (mode == ResolveMode::ByFootprint) s.defer = defer;
  // A deferred call returns before name is touched, so the caller keeps what it had there.
  if (s.defer) {
    defer = true;
    return 0;
  }
  s.search = search ? search : "";
  // Copied before check upper-cases search, so it keeps the caller's spelling.
  s.source = s.search;
  s.component = component ? component : "";
  s.pack = pack;
  if (check(false)) {
    asked = true;
    name = s.search;
    return 1;
  }
  int result = linkDialog();
  if (result == 0) asked = true;
  defer = s.defer;
  name = s.search;
  return result;
}

// Releases the heap and forgets the checked pairs but keeps defer, so FpDeferred still answers
// afterwards. A second call does no harm, as heap is then 0.
void FpResolveDone() {
  if (g_state.heap) HeapDeassign(g_state.heap);
  g_state.heap = 0;
  g_state.checked.clear();
}

bool FpDeferred() { return g_state.defer; }

void FpResolveReset() {
  // Has to come first: a fresh state would lose the heap number before it is released.
  FpResolveDone();
  g_state = ResolveState{};
  g_headerWritten = false;
}

// Blanks, control characters, commas and DEL are refused, and so is an empty name. The unsigned
// type matters: as signed values, bytes from 0x80 up would be negative and fail the first test.
bool PrtNameWritable(const std::string &name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == ',' || c == 0x7F) return false;
  return true;
}

// Uses local time, so the text depends on the machine's zone. 0:05 becomes 12:05 am and 13:05
// becomes 1:05 pm.
std::string PrtDateText(std::time_t t) {
  static const char *const months[] = {"Jan", "Feb", "Mar",  "Apr", "May", "June",
                                       "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&t, &tm);
  // A twelve-hour clock: noon is 12 pm, midnight 12 am.
  int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  const char *half = tm.tm_hour >= 12 ? "pm" : "am";
  return format("%s %d, %d  --  %d:%02d %s", months[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900, hour,
                tm.tm_min, half);
}

// Returns 1 only when the line was written and the file closed without error. A choice equal to
// the source apart from case adds nothing.
int PrtAppend(const std::string &source, const std::string &chosen) {
  if (chosen.empty() || upper(chosen) == upper(source)) return 0;
  if (!PrtNameWritable(source) || !PrtNameWritable(chosen)) {
    char text[512];
    std::snprintf(text, sizeof text, LangStr(kNameRefused), source.c_str(), chosen.c_str());
    frame::ShowMessage(text);
    ListLine("%s\n", text);
    return 0;
  }
  // From here on each path must reach ComPopDir, or the run would stay in the DATA directory.
  if (!ComPushDir("DATA")) return 0;
  FILE *f = platform::OpenExisting("USER.PRT", "a+");
  if (!f) f = std::fopen("USER.PRT", "a+");
  int written = 0;
  if (f) {
    std::string text;
    if (!g_headerWritten) {
      text += "\n\n! *********************************************************";
      text += "\n! Trevalo edits: " + PrtDateText(platform::Now());
      text += format("\n! Source file: %s", StratFilename ? StratFilename : "");
      text += "\n! =========================================================";
      text += "\n! Source FP       -  Korvel FP";
      text += "\n! =========================================================\n";
    }
    text += format("  %-14s  -  %s\n", source.c_str(), chosen.c_str());
    bool ok = platform::WriteText(f, text);
    // fclose stands first so that it runs even after a failed write; it can also report an error
    // in flushing buffered text.
    ok = std::fclose(f) == 0 && ok;
    if (ok) {
      // Set only after success, so a failed attempt leaves the header to be written with the next
      // choice.
      g_headerWritten = true;
      written = 1;
    }
    kv::PrtForget();
  }
  ComPopDir();
  return written;
}

} // namespace eco
