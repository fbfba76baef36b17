// The engineering-change run: opening file A, file B and the reports, the
// stages in their fixed order, and the two endings: the merged board saved
// under a new name, or nothing of the merge kept.
#include "eco/run.h"

#include "eco/browser.h"
#include "eco/fpresolve.h"
#include "frame/dialog_builder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/heap.h"
#include "boarddb/services/host.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/attr.h"
#include "eco/connect.h"
#include "eco/fileb.h"
#include "eco/fpindex.h"
#include "eco/match.h"
#include "eco/merge.h"
#include "eco/unmatched.h"
#include "frame/dialogs.h"
#include "frame/status.h"
#include "platform/console.h"

namespace eco {
using frame::StatusLine;
using frame::StatusPrintf;
using frame::WaitCursor;
namespace {

constexpr char kCaption[] = "ecomerge";
constexpr char kBoardFilter[] = "Binary|*.vek|Template|*.tpl;*.tch";

RunState *g_run = new RunState;

std::string vformat(const char *format, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, ap);
  return text;
}

void write(Report &report, const std::string &text) {
  if (report.open) platform::WriteText(report.file.Stream(), text);
}

// A report that cannot be closed whole is said on the status line of the
// report errors; the run's outcome does not hang on its record of itself.
void closeReport(Report &report) {
  if (!report.open) return;
  report.open = false;
  if (!report.file.Commit()) StatusPrintf(2, LangStr(39119), report.name.c_str());
}

void box(const std::string &text) {
  platform::MessageBox(kCaption, text, platform::BoxKind::Information);
}

std::string formatted(uint16_t id, const std::string &arg) {
  char text[1024];
  std::snprintf(text, sizeof text, LangStr(id), arg.c_str());
  return text;
}

// name with its extension replaced by extension.
std::string withExtension(const std::string &name, const char *extension) {
  std::string buf(name);
  buf.resize(kv::kNameBufSize, '\0');
  frame::StripExtension(buf.data());
  frame::AddExtension(buf.data(), buf.size(), extension);
  return buf.c_str();
}

// An output of the run may never be one of its inputs: with derived names
// and no dialog under switch b, the listing of "a.lis" or the board of a
// file B called "a.vek" would otherwise replace what the run reads.
bool namesAnInput(const std::string &output) {
  const RunState &run = Run();
  return platform::WouldReplace(output, run.fileA) || platform::WouldReplace(output, run.fileB);
}

bool openReport(Report &report, const std::string &name) {
  report.name = name;
  if (namesAnInput(name) || !report.file.Open(name)) {
    StatusPrintf(2, LangStr(39119), name.c_str());
    return false;
  }
  report.open = true;
  return true;
}

void releaseHeaps() {
  RunState &run = Run();
  if (run.workHeap) HeapDeassign(run.workHeap);
  if (run.fileBHeap) HeapDeassign(run.fileBHeap);
  run.workHeap = run.fileBHeap = 0;
}

void showReports() {
  ShowInNotepad(Run().listing.name.c_str());
  ShowInNotepad(Run().errors.name.c_str());
}

// "1 error found" for one, "%d errors found" for every other count: the
// failure path's count line never says "No errors".
std::string failureCountLine(int32_t count) {
  return count == 1 ? "1 error found\n" : std::to_string(count) + " errors found\n";
}

void historyAttr(Attr &attr) {
  const RunState &run = Run();
  attr.kind = ATTR_SOURCE_FILE;
  attr.ownerKind = KIND_COUNT;
  attr.secondKind = KIND_COUNT;
  attr.owner = 0;
  attr.sub = 0;
  attr.string = NameCreate(run.fileB.c_str());
  attr.value = int32_t(kv::FileTimestamp(run.fileB.c_str()));
}

int openFileA() {
  RunState &run = Run();
  if (LoadFilename[0]) {
    frame::AddExtension(LoadFilename, kv::kNameBufSize, ".vek");
  } else {
    const char *title = run.sw.r   ? "File A (new design with unattributed nets)"
                        : run.sw.x ? LangStr(39145)
                                   : LangStr(39110);
    if (!frame::AskOpenFile(title, kBoardFilter, ".vek")) return 0;
  }
  if (run.sw.r)
    StatusPrintf(1, "File A (new design with unattributed nets): %s", LoadFilename);
  else
    StatusPrintf(1, LangStr(run.sw.x ? 39123 : 39111), LoadFilename);
  if (!DbLoad(LoadFilename, 1)) {
    box(formatted(39112, LoadFilename));
    return 0;
  }
  run.fileA = LoadFilename;
  Db hdr;
  DbGet(&hdr);
  hdr.flags |= DB_FLAG_REFDES_NEED | DB_FLAG_COMP_INNER_NEED;
  DbPut(&hdr);
  DbGet(&run.headerA);
  return 1;
}

// "&PATH" at the start of file B's name stands for file A's folder; a
// file A named without one lies in the current folder, which is no prefix
// at all (its own name would make one of a file that is not there).
std::string expandPath(const std::string &name, const std::string &fileA) {
  if (name.compare(0, 5, "&PATH") != 0) return name;
  size_t cut = fileA.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string() : fileA.substr(0, cut + 1);
  return folder + name.substr(5);
}

int openFileB() {
  RunState &run = Run();
  std::strcpy(LoadFilename, StratFilename);
  if (LoadFilename[0]) {
    frame::AddExtension(LoadFilename, kv::kNameBufSize, ".vkn");
  } else if (run.sw.r) {
    if (!frame::AskOpenFile("File B (old design with attributed nets)", kBoardFilter, ".vek"))
      return 0;
  } else if (run.sw.x) {
    if (!frame::AskOpenFile(LangStr(39146), kBoardFilter, ".vek")) return 0;
  } else if (!frame::AskOpenFile(LangStr(39114), "NetList|*.vkn|Binary|*.vek|Template|*.tpl;*.tch",
                                 ".vkn")) {
    return 0;
  }
  std::string name = expandPath(LoadFilename, run.fileA);
  // A folder prefix can carry the name past a path's room: cut, it would
  // name another file.
  if (name.size() > kv::kNameBufSize - 1) {
    box(formatted(39116, name));
    return 0;
  }
  std::strcpy(LoadFilename, name.c_str());
  if (run.sw.r)
    StatusPrintf(2, "File B (old design with attributed nets): %s", LoadFilename);
  else
    StatusPrintf(2, LangStr(run.sw.x ? 39125 : 39115), LoadFilename);
  if (DbOpenFile(LoadFilename, "r") != 1) {
    box(formatted(39116, LoadFilename));
    return 0;
  }
  run.fileB = LoadFilename;
  std::strcpy(StratFilename, LoadFilename);
  return 1;
}

int openReports() {
  RunState &run = Run();
  std::string listing;
  if (!SaveFilename[0]) {
    run.listingNamedInDialog = true;
    if (!frame::AskSaveFile(LangStr(39117), "Listing|*.lis", ".lis")) return 0;
    listing = SaveFilename;
  } else {
    listing = std::strcmp(SaveFilename, "&FILE") == 0 ? run.fileA : std::string(SaveFilename);
  }
  listing = withExtension(listing, ".LIS");
  std::string errors = withExtension(listing, ".ERR");
  StatusPrintf(3, "Report file: %s", listing.c_str());
  StatusPrintf(4, "Error file: %s", errors.c_str());
  WaitCursor();
  if (!openReport(run.listing, listing)) return 0;
  if (!openReport(run.errors, errors)) {
    run.listing.file.Discard();
    run.listing.open = false;
    return 0;
  }
  return 1;
}

// Step by step, the first that fails ends the opening; file B, once open,
// is closed again so that nothing of the run stays behind.
int openAll() {
  if (!openFileA()) return 0;
  FpIndexLoad();
  if (!openFileB()) return 0;
  if (!openReports()) {
    DbCloseFile("r");
    return 0;
  }
  return 1;
}

// The stages that run while each says to go on. The deletions come after
// them, at the run's end, once the run is known to have gone through.
struct Stage {
  int (*run)();
  bool inBoardModes; // also under x or r
};
constexpr Stage kStages[] = {
    {.run = &EcoReadFileB, .inBoardModes = true},
    {.run = &EcoMatch, .inBoardModes = true},
    {.run = &EcoMerge, .inBoardModes = true},
    {.run = &EcoConnect, .inBoardModes = false},
};

bool runStages() {
  const Switches &sw = Run().sw;
  for (const Stage &stage : kStages) {
    if (!stage.inBoardModes && (sw.x || sw.r)) continue;
    if (stage.run() != 1) return false;
  }
  return true;
}

void closeWithCount(bool failed) {
  RunState &run = Run();
  if (failed) {
    std::string count = failureCountLine(run.errorCount);
    ListLine("*EOF*\n");
    ListLine("Unable to complete ECO due to errors\n");
    write(run.listing, count);
    ErrLine("Unable to complete ECO due to errors\n");
    write(run.errors, count);
  } else {
    ListLine("*EOF*\n");
    write(run.listing, CountLine(run.errorCount));
    write(run.errors, CountLine(run.errorCount));
  }
  closeReport(run.listing);
  closeReport(run.errors);
}

int failureEnd() {
  RunState &run = Run();
  std::string out;
  EcoSaveHistory(out);
  kv::NotifyHost(2, out.c_str());
  if (run.errorCount == 1)
    StatusLine(13, "Process incomplete because of 1 error.  Unable to save file.");
  else
    StatusPrintf(13, "Process incomplete because of %d errors.  Unable to save file.",
                 run.errorCount);
  box("Unable to complete ECO due to errors.");
  return 0;
}

} // namespace

RunState &Run() { return *g_run; }

void ResetRun() {
  releaseHeaps();
  FpResolveReset();
  delete g_run;
  g_run = new RunState;
}

void ListLine(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  write(Run().listing, vformat(format, ap));
  va_end(ap);
}

void ErrLine(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  write(Run().errors, vformat(format, ap));
  va_end(ap);
}

void BothLines(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = vformat(format, ap);
  va_end(ap);
  write(Run().listing, text);
  write(Run().errors, text);
}

void CountError() { ++Run().errorCount; }

std::string CountLine(int32_t count) {
  if (count == 0) return "No errors found\n";
  return failureCountLine(count);
}

int EcoReadSchGlobal() {
  if (!ComIniOpen()) return 0;
  RunState &run = Run();
  char section[256], key[1024], value[1024];
  bool stop = false;
  while (!stop && ComIniSection(section, sizeof section)) {
    if (std::strcmp(section, "SCHGLOBAL") != 0) continue;
    while (!stop && ComIniCommand(key, sizeof key, value, sizeof value)) {
      if (std::strlen(key) >= 256) {
        LogStrStr("SCHGLOBAL value too long:", key);
        stop = true;
        break;
      }
      int64_t number = 0;
      bool digits = true;
      for (const char *p = value; *p; ++p) {
        if (*p < '0' || *p > '9') {
          digits = false;
          break;
        }
        // Past 32 bits the number is out of range, whatever digits follow.
        if (number >= 0) number = number * 10 + (*p - '0');
        if (number > INT32_MAX) number = -1;
      }
      if (!digits) {
        LogStrStr("Attribute value must be an integer: ", value);
        stop = true;
      } else if (number < 0) {
        LogStrStr("Attribute number out-of-range: ", value);
        stop = true;
      } else {
        LogStrStr("UserDiv from Korvel.INI for Trevalo: ", value);
        run.defaultUserDiv = int32_t(number);
      }
    }
  }
  return ComIniClose() == 1 ? 1 : 0;
}

int EcoOpenFiles() {
  RunState &run = Run();
  if (!openAll()) return 0;
  if (!run.sw.r) {
    Attr attr{};
    historyAttr(attr);
    AttrPut(&attr);
  }
  ListLine("Trevalo Report\n");
  ListLine("FILE-A: %s\n", run.fileA.c_str());
  ListLine("FILE-B: %s\n", run.fileB.c_str());
  ErrLine("Trevalo Error Report\n");
  ErrLine("FILE-A: %s\n", run.fileA.c_str());
  ErrLine("FILE-B: %s\n", run.fileB.c_str());
  return 1;
}

int EcoSaveResult(std::string &out) {
  out = withExtension(Run().listing.name, ".vek");
  std::strcpy(SaveFilename, out.c_str());
  if (!frame::AskSaveFile(LangStr(39121), "Binary|*.vek", ".vek")) return 0;
  std::string name = SaveFilename;
  WaitCursor();
  if (namesAnInput(name)) {
    box(formatted(39147, name));
    return 0;
  }
  out = name;
  StatusPrintf(12, LangStr(39120), name.c_str());
  Db hdr;
  DbGet(&hdr);
  hdr.changed = 0;
  hdr.flags &= uint16_t(~DB_FLAG_WAS);
  hdr.initialised = 1;
  DbPut(&hdr);
  if (!DbSave(name.c_str(), 1)) {
    box(formatted(39122, name));
    return 0;
  }
  return 1;
}

int EcoSaveHistory(std::string &out) {
  RunState &run = Run();
  out = run.fileA;
  kv::DbDiscard();
  if (run.listingNamedInDialog) return 1;
  if (!DbLoad(run.fileA.c_str(), 1)) return 0;
  Attr attr{};
  int result = 1;
  // Only the history attribute would change: a file A without it stays
  // as it is on disk, and one with it is replaced whole or not at all.
  if (AttrGet(ATTR_SOURCE_FILE, KIND_COUNT, 0, 0, &attr) == 1) {
    Db hdr;
    DbGet(&hdr);
    hdr.changed = 0;
    hdr.flags &= uint16_t(~DB_FLAG_WAS);
    DbPut(&hdr);
    historyAttr(attr);
    AttrPut(&attr);
    if (!DbSave(run.fileA.c_str(), 1)) {
      box(formatted(39122, run.fileA));
      result = 0;
    }
  }
  kv::DbDiscard();
  return result;
}

void EcoSpinner(char *text) {
  RunState &run = Run();
  run.spinner = int16_t(run.spinner % 75);
  text[0] = ' ';
  for (int col = 1; col <= 74; ++col)
    text[col] = col == run.spinner ? '/' : col == run.spinner + 1 ? '\\' : '.';
  text[75] = '\0';
  ++run.spinner;
}

int EcoRun() {
  RunState &run = Run();
  WaitCursor();
  // The browser, while it is open, owns the dialogs built from it.
  frame::UDSetOwnerWindowSource(&BrowseWindow);
  run.fileBHeap = HeapAssign(39190);
  run.workHeap = HeapAssign(39421);
  run.sw = {.x = kv::Switch('x'),
            .r = kv::Switch('r'),
            .n = kv::Switch('n'),
            .v = kv::Switch('v') || kv::Switch('r'),
            .c = kv::Switch('c'),
            .b = kv::Switch('b')};
  EcoReadSchGlobal();
  if (EcoOpenFiles() != 1) return 0;
  ListLine("If \"*EOF*\" immediately follows, no changes were made\n");
  if (run.sw.c) ListLine("Overriding all component coordinates\n");
  if (!runStages()) {
    releaseHeaps();
    closeWithCount(true);
    showReports();
    return failureEnd();
  }
  if (!run.sw.x && !run.sw.r) {
    EcoDeleteReplaced();
    if (!run.sw.n) EcoDeleteUnmatched();
  }
  closeWithCount(false);
  if (run.errorCount != 0) {
    showReports();
    releaseHeaps();
    return failureEnd();
  }
  if (!run.sw.b) ShowInNotepad(run.listing.name.c_str());
  DbRepair();
  std::string out;
  int saved = EcoSaveResult(out);
  releaseHeaps();
  if (!saved) {
    // Nothing was written under out: there is nothing to tell the others.
    StatusLine(13, LangStr(39148));
    return 0;
  }
  kv::NotifyHost(2, out.c_str());
  StatusLine(13, "Finished.");
  return 1;
}

} // namespace eco
