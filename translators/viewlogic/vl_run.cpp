// viewlogicimp's run, its design list and the netlist it writes.
#include "translators/viewlogic/vl_run.h"

#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/records.h"
#include "boarddb/services/aliases.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/host.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "frame/dialogs.h"
#include "frame/status.h"
#include "platform/files.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/viewlogic/vl_grammar.h"
#include "translators/viewlogic/vl_reader.h"
#include "translators/viewlogic/vl_tables.h"

namespace viewlogic {
namespace {

// A design still to be read, with the designs that led to it (their names
// upper-cased, as blocks name them).
struct Design {
  std::string name; // the path of its sheets without their extension
  std::vector<std::string> path;
};

// The most block designs that one run takes: a design that instances a
// block twice, whose design instances the next twice, and so on, would
// otherwise have its sheets read twice as often at every level.
constexpr int kBlockDesignsMax = 10000;

struct RunState {
  int blocks = 0;                // designs pushed for blocks in the run
  std::vector<Design> list;      // the last pushed is read first
  std::string folder;            // of the first design: blocks are looked for there
  std::vector<std::string> path; // of the design being read, itself included
  int sheets = 0;                // read in the run
};
RunState g;

template <unsigned Id, typename... Args> std::string format(Args... args) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  return text;
}

template <unsigned Id, typename... Args> void errorLine(Args... args) {
  VlError(format<Id>(args...).c_str());
}

std::string upper(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

std::string baseName(const std::string &name) {
  size_t sep = name.find_last_of("/\\");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

std::string withoutExtension(const std::string &name) {
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  frame::StripExtension(buf.data());
  return buf.data();
}

std::string sheetName(const std::string &design, int n) { return design + "." + std::to_string(n); }

bool sheetExists(const std::string &design, int n) {
  std::string found;
  return platform::FindExisting(sheetName(design, n), found);
}

// Whether the netlist file would be written over a sheet of the design.
bool netlistReplacesSheet(const std::string &design) {
  for (int n = 1; sheetExists(design, n); ++n)
    if (platform::WouldReplace(SaveFilename, sheetName(design, n))) return true;
  return false;
}

// The first sheet of a block's design that the sheet names is missing: the
// user may point at it. The design then is the one chosen.
bool askForDesign(std::string &design) {
  frame::ShowMessage(format<20102>(sheetName(design, 1).c_str()).c_str());
  // The dialog would start from the netlist's name: it starts empty.
  const std::string netlist = SaveFilename;
  *SaveFilename = '\0';
  const bool chosen = frame::AskOpenFile(LangStr(20107), "All|*.*", ".") == 1;
  lstrCpy(SaveFilename, kv::kNameBufSize, netlist.c_str());
  if (!chosen) return false;
  design = withoutExtension(LoadFilename);
  return sheetExists(design, 1);
}

// A design onto the list. False when its first sheet is missing and the
// user did not show it.
bool DesignListPush(std::string &design, std::vector<std::string> path) {
  if (!sheetExists(design, 1) && !askForDesign(design)) return false;
  g.list.push_back(Design{.name = design, .path = std::move(path)});
  return true;
}

bool onPath(const std::string &name) {
  for (const std::string &on : g.path)
    if (on == upper(name)) return true;
  return false;
}

bool DesignListPop(Design &design) {
  if (g.list.empty()) return false;
  design = std::move(g.list.back());
  g.list.pop_back();
  return true;
}

// The grammar's hierarchical block: its design is read after this one.
int pushBlock(const char *symbol) {
  const std::string name = symbol;
  if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
      name == "..") {
    errorLine<20170>(symbol);
    return 0;
  }
  if (onPath(name)) {
    errorLine<20173>(symbol);
    return 0;
  }
  std::string design = g.folder + name;
  if (!sheetExists(design, 1) && !askForDesign(design)) {
    errorLine<20172>(symbol);
    return 0;
  }
  // A design that the user showed in place of the block is guarded as the
  // block's own name is: the dialog is no way around the cycle guard.
  if (onPath(baseName(design))) {
    errorLine<20173>(symbol);
    return 0;
  }
  if (netlistReplacesSheet(design)) {
    errorLine<10257>(static_cast<const char *>(SaveFilename));
    return 0;
  }
  if (g.blocks == kBlockDesignsMax) {
    errorLine<20178>(symbol);
    return 0;
  }
  ++g.blocks;
  DesignListPush(design, g.path);
  return 1;
}

std::string nameText(uint32_t handle) {
  char buf[104] = {};
  NAMELOAD(handle, 100, buf);
  return buf;
}

void writeName(uint32_t handle) { tr::WriteName(nameText(handle).c_str()); }

void writeComponents() {
  for (int i = 1; i <= VlCompCount(); ++i) {
    VlCompEntry comp;
    VlSymEntry sym;
    VlCompGet(i, comp);
    VlSymGet(comp.symbol, sym);
    writeName(comp.name);
    writeName(sym.name);
    if (sym.package) writeName(sym.package);
    void *record = tr::NetlistRecord();
    DBDEFAULT(KIND_COMP, record, int16_t(i));
    static_cast<Comp *>(record)->id = comp.instance;
    tr::WriteRecord(KIND_COMP, record);
  }
}

void writeNets() {
  for (int i = 1; i <= VlNetCount(); ++i) {
    VlNetEntry net;
    VlNetGet(i, net);
    writeName(net.name);
    tr::WriteNet(i);
  }
}

void writePin(const VlPinNode &pin, int comp) {
  writeName(pin.name);
  tr::WritePinRef(comp, pin.net);
}

// Every component of a symbol gets the symbol's global pins: the
// components of each symbol are listed once, in entry order.
void writeGlobalPins() {
  std::vector<std::vector<int>> compsOf(size_t(VlSymCount()) + 1);
  for (int i = 1; i <= VlCompCount(); ++i) {
    VlCompEntry comp;
    VlCompGet(i, comp);
    compsOf[size_t(comp.symbol)].push_back(i);
  }
  for (int j = 1; j <= VlSymCount(); ++j) {
    VlSymEntry sym;
    VlSymGet(j, sym);
    for (int node = sym.globalPins; node != kNoPin; node = VlPin(node).next)
      for (int comp : compsOf[size_t(j)])
        writePin(VlPin(node), comp);
  }
}

void writeNetlist() {
  writeComponents();
  writeNets();
  for (int i = 1; i <= VlCompCount(); ++i) {
    VlCompEntry comp;
    VlCompGet(i, comp);
    for (int node = comp.pins; node != kNoPin; node = VlPin(node).next)
      writePin(VlPin(node), i);
  }
  writeGlobalPins();
}

// Reads the sheets of one design; false when one ended with an error.
bool readDesign(const Design &design) {
  g.path = design.path;
  g.path.push_back(upper(baseName(design.name)));
  for (int n = 1;; ++n) {
    const std::string sheet = sheetName(design.name, n);
    if (!VlOpen(sheet.c_str())) return true;
    tr::Status(2, format<20114>(sheet.c_str()).c_str());
    LOGSTRSTR(LangStr(20166), sheet.c_str());
    VlReportLine(format<20142>(sheet.c_str()).c_str());
    VlSetSheetNumber(++g.sheets);
    const int ended = parseDrawing();
    VlClose();
    if (!ended) return false;
  }
}

// The netlist's name: given, with ".vkn" when it has no extension, or
// asked for. False when the dialog was cancelled or the name does not fit.
bool takeNetlistName() {
  if (*SaveFilename) return frame::AddExtension(SaveFilename, kv::kNameBufSize, ".vkn");
  return frame::AskSaveFile(LangStr(20108), "Netlist|*.vkn", ".vkn") == 1;
}

// Says on status line 7 that the netlist file is not written; 0.
template <unsigned Id> int notWritten(platform::OutputFile &report) {
  const std::string text = format<Id>(static_cast<const char *>(SaveFilename));
  tr::Status(7, text.c_str());
  VlReportLine(text.c_str());
  VlSetReport(nullptr);
  report.Commit();
  return 0;
}

void openReport(platform::OutputFile &report, const std::string &name) {
  if (report.Open(name)) {
    VlSetReport(report.Stream());
  } else {
    LOGSTRSTR(LangStr(20111), name.c_str());
    VlSetReport(nullptr);
  }
}

} // namespace

int RunViewlogicImport() {
  if (!*LoadFilename && frame::AskOpenFile(LangStr(20101), "All|*.*", ".") != 1) return 0;
  g = RunState{};
  const std::string design = withoutExtension(LoadFilename);
  const std::string reportName = design + ".lis";
  const std::string first = sheetName(design, 1);
  const size_t sep = design.find_last_of("/\\");
  g.folder = sep == std::string::npos ? "" : design.substr(0, sep + 1);

  platform::OutputFile report;
  openReport(report, reportName);
  if (!VlOpen(first.c_str())) SwError("%s", format<20105>(first.c_str()).c_str());
  VlClose();

  if (!takeNetlistName()) {
    VlSetReport(nullptr);
    report.Commit();
    return 0;
  }
  const std::string netlist = SaveFilename;
  // The netlist file is renamed into place at its end: over a sheet, or over
  // the report, it would take the place of what the run reads or writes.
  if (netlistReplacesSheet(design) || netlist == reportName ||
      platform::WouldReplace(netlist, reportName))
    return notWritten<10257>(report);
  if (!tr::BeginNetlist(netlist.c_str())) return notWritten<20120>(report);

  // The names of the tables are the library's name handles, which live in
  // a board context: an empty one holds them for the run.
  CreateDatabase("viewlogicimp");
  VlTablesInit();
  VlSetBlockPush(&pushBlock);
  std::string top = design;
  DesignListPush(top, {});
  for (Design d; DesignListPop(d);)
    if (!readDesign(d)) break;
  writeNetlist();
  const bool whole = tr::EndNetlist(netlist.c_str());
  VlSetBlockPush(nullptr);

  const std::string done = whole ? format<20117>(netlist.c_str()) : format<20120>(netlist.c_str());
  tr::Status(10, done.c_str());
  VlReportLine(done.c_str());
  frame::StatusLine(12, LangStr(20123));
  VlReportLine(LangStr(20123));
  VlSetReport(nullptr);
  if (report.Stream() && report.Commit()) ShowInNotepad(reportName.c_str());
  g.list.clear();
  return whole ? 1 : 0;
}

} // namespace viewlogic
