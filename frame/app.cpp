// The application frame.
#include "frame/app.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "boarddb/services/args.h"
#include "boarddb/services/fatalpath.h"
#include "boarddb/services/host.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/mem.h"
#include "boarddb/services/search.h"
#include "frame/status.h"
#include "platform/console.h"
#include "platform/exitcodes.h"
#include "platform/interrupt.h"

namespace frame {
namespace {

constexpr const char *kTranslatorClass = "Plimo_Korvel_Tool";

const ProgramInfo kPrograms[] = {
    {"pdifimp", "PCAD-PDIF Extractor", kTranslatorClass, false},
    {"cadstarimp", "Cadstar Extractor", kTranslatorClass, false},
    {"padsimp", "Pads-PCB Extractor", kTranslatorClass, false},
    {"protelback", "Protel Back Annotator", kTranslatorClass, false},
    {"xchgimp", "VKX to VEK Extractor", kTranslatorClass, false},
    {"protelimp", "Protel Extractor", kTranslatorClass, false},
    {"tangoback", "Tango Back Annotator", kTranslatorClass, false},
    {"pdifback", "PCAD-PDIF Back Annotator", kTranslatorClass, false},
    {"tangoimp", "Tango Extractor", kTranslatorClass, false},
    {"padsback", "Pads-PCB Back Annotator", kTranslatorClass, false},
    {"xchgback", "VKX Back Annotator", kTranslatorClass, false},
    {"cadstarback", "Cadstar Back Annotator", kTranslatorClass, false},
    {"futurenetimp", "futurenetimp", kTranslatorClass, false},
    {"plimoimp", "plimoimp", kTranslatorClass, false},
    {"viewlogicimp", "ViewLogic Extractor", kTranslatorClass, false, "tolvinar.ctl"},
    {"ecomerge", "Trevalo", "Static_Plimo_Korvel_Tool", true},
};

struct FrameState {
  const ProgramInfo *program = nullptr;
  bool windowAlive = false;
  kv::FatalRoute route; // caption; callback once the library started
};
FrameState g;
int g_window; // what the main window's handle points at

// Debug mode chooses the debug output: d the debugger, else a "debug.lis"
// appended per line, else f "debug.lis" kept open.
void chooseDebugOutput() {
  if (DebugEnabled != 1) return;
  int mode = SwitchOn('d') ? 2 : SwitchOn('a') ? 4 : SwitchOn('f') ? 3 : 0;
  if (mode == 0) return;
  DebugMode = 1;
  OutMode(mode);
}

[[noreturn]] void outOfMemory() { FatalError(kv::kOutOfMemory, "Out of memory"); }

// An exception that reaches no handler (one thrown through a function that
// may not throw) ends here: exhausted memory as the fatal error it is,
// anything else as the abort it always was.
[[noreturn]] void onTerminate() {
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc &) {
      outOfMemory();
    } catch (...) {
    }
  }
  std::abort();
}

int runProgram(int argc, char **argv, const ProgramInfo &info, RunFunction run);

} // namespace

const ProgramInfo *FindProgramInfo(const char *name) {
  for (const auto &p : kPrograms)
    if (std::strcmp(p.name, name) == 0) return &p;
  return nullptr;
}

const char *Caption() { return g.route.caption.c_str(); }

bool SwitchOn(char letter) {
  return Flags && letter >= 'a' && letter <= 'z' && Flags[letter - 'a'];
}

// A double quote or a control character inside an argument would end the
// name early or run it into the next one once the line is parsed again, so
// such an argument is refused rather than carried as other names.
static bool Carriable(const char *arg) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(arg); *p; ++p)
    if (*p < 32 || *p == '"') return false;
  return true;
}

std::string JoinArguments(int argc, char **argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    std::string a = argv[i];
    bool quote = a.empty() || a.find(' ') != std::string::npos;
    line += quote ? "\"" + a + "\"" : a;
  }
  return line;
}

void FatalError(int32_t code, const char *detail) { kv::EndInFatal(g.route, code, detail); }

void ErrorHandler(int code) {
  AppExit();
  ParseClose();
  std::exit(code);
}

void AppExit() {
  g.route.callback = nullptr;
  OutMode(0);
}

int AppInit(uint16_t version, void *instance, void *ownerWindow, KvErrorCallback callback,
            const char *caption) {
  g.route.caption = caption ? caption : "";
  if (version != kv::kInterfaceVersion) FatalError(32903, "Incompatible version of Library");
  const char *ctl = g.program ? g.program->controlFile : "korvel.ctl";
  std::string shown = ctl;
  for (char &c : shown)
    c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  char path[kv::kPathBufSize];
  if (!SwFindFile(ctl, path, sizeof path)) FatalError(32908, ("Cannot find " + shown).c_str());
  if (!LangInit(path)) FatalError(32909, ("Cannot read " + shown).c_str());
  // A program that links the library starts its heaps here too; DllInit
  // does both and hands the library the caption and the callback.
  if (DllInit(version, instance, ownerWindow, callback, caption) == 1) {
    g.route.callback = callback;
    return 1;
  }
  if (g.program && g.program->linksLibrary && !SwitchOn('b'))
    platform::MessageBox(g.route.caption, LangStr(32950), platform::BoxKind::Information);
  return 0;
}

void CloseMainWindow() {
  if (!g.windowAlive) return;
  g.windowAlive = false;
  bool chain = SwitchOn('s');
  AppExit();
  if (chain) Chain();
  ParseClose();
}

int ProgramMain(int argc, char **argv, const char *program, RunFunction run) {
  const ProgramInfo *info = FindProgramInfo(program);
  if (!info) {
    platform::ErrorLine(std::string(program) + ": not a program of the suite");
    return platform::kExitNotDone;
  }
  return ProgramMain(argc, argv, *info, run);
}

// Memory can run out anywhere in a run, in the library or in the job: the
// allocation's exception unwinds to here (the outputs being written are
// removed on the way) and ends the run as the fatal error it is.
int ProgramMain(int argc, char **argv, const ProgramInfo &info, RunFunction run) {
  std::set_terminate(&onTerminate);
  try {
    return runProgram(argc, argv, info, run);
  } catch (const std::bad_alloc &) {
    outOfMemory();
  }
}

namespace {

int runProgram(int argc, char **argv, const ProgramInfo &info, RunFunction run) {
  platform::InstallInterruptKey();
  g.program = &info;
  g.route.caption = info.caption;
  platform::SetCaption(info.caption);
  for (int i = 1; i < argc; ++i)
    if (!Carriable(argv[i])) FatalError(37852, "File name holds a quote or control character");
  ParseArgs(JoinArguments(argc, argv).c_str());

  // The main window: on this platform the caption its boxes carry.
  g.windowAlive = true;
  if (AppInit(kv::kInterfaceVersion, &g, &g_window, &ErrorHandler, info.caption) != 1)
    return platform::kExitNoLibrary;
  ResetKeys();
  chooseDebugOutput();
  DebugSync(DebugMode, DebugEnabled);

  int done = run ? run() : 1;
  bool quiet = SwitchOn('b');
  if (SwitchOn('k')) CloseMainWindow();
  // The posted command: finds no window when switch k closed it.
  if (g.windowAlive) {
    FlushStatus(); // a status line held back comes before the box
    if (done == 1 && !quiet)
      platform::MessageBox(info.caption, "Processing completed", platform::BoxKind::Information);
    CloseMainWindow();
  }
  return done == 1 ? platform::kExitDone : platform::kExitNotDone;
}

} // namespace

} // namespace frame
