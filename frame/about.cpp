// The About box and the help file on the console.
#include "frame/about.h"

#include <cstdio>

#include "boarddb/core/db.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/search.h"
#include "frame/status.h"
#include "platform/console.h"
#include "platform/files.h"

namespace frame {
namespace {

// What each program converts: the one-line description of its About box.
struct Description {
  const char *program;
  const char *text;
};
const Description kDescriptions[] = {
    {"pdifimp", "Converts a PCAD PDIF design into a board or a netlist"},
    {"pdifback", "Carries a board's placement and routing back into its PDIF design"},
    {"cadstarimp", "Converts a CadStar design into a board"},
    {"cadstarback", "Carries a board's placement and routing back into its CadStar design"},
    {"padsimp", "Converts a PADS-PCB design into a board"},
    {"padsback", "Carries a board's placement and routing back into its PADS-PCB design"},
    {"protelimp", "Converts a Protel PCB file into a board"},
    {"protelback", "Carries a board's placement and routing back into its Protel PCB file"},
    {"tangoimp", "Converts a Tango PCB file into a board"},
    {"tangoback", "Carries a board's placement and routing back into its Tango PCB file"},
    {"xchgimp", "Converts a VKX interchange file into a board"},
    {"xchgback", "Writes a board as a VKX interchange file"},
    {"viewlogicimp", "Converts ViewLogic schematic sheets into a netlist"},
    {"futurenetimp", "Converts a FutureNet netlist into a netlist file"},
    {"plimoimp", "Converts a Plimo netlist into a netlist file"},
    {"ecomerge", "Merges an engineering change into a board"},
};

constexpr const char *kEdition = "4-Sep-96 Edition";
constexpr const char *kSuiteLine = "Korvelon board translators";
constexpr uint16_t kNoHelpFile = 38025;

// The file name of the running program.
std::string runningProgram() {
  std::string exe = platform::ProgramPath();
  return exe.substr(exe.rfind('/') + 1);
}

bool findHelpFile(std::string &path) {
  char found[kv::kPathBufSize];
  if (!SwFindFile("KORVEL.HLP", found, sizeof found)) return false;
  path = found;
  return true;
}

} // namespace

std::string AboutText(const std::string &program) {
  const char *description = "";
  for (const auto &d : kDescriptions)
    if (program == d.program) description = d.text;
  char version[256];
  DbVersion(version);
  return program + "\n" + description + "\n" + version + "\n" + kEdition + "\n" + kSuiteLine + "\n";
}

int ShowAbout() {
  FlushStatus();
  std::string text = AboutText(runningProgram());
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 1;
}

int ShowHelp(uint16_t command, uint32_t data) {
  std::string path;
  if (!findHelpFile(path)) {
    ShowMessage(LangStr(kNoHelpFile));
    // The user may have put the file in place while the message showed.
    if (!findHelpFile(path)) {
      ShowMessage(LangStr(kNoHelpFile));
      return 0;
    }
  }
  FlushStatus();
  std::string line = "Help: " + path;
  if (command == kHelpContext)
    line += " context " + std::to_string(data);
  else if (command == kHelpContents)
    line += " contents";
  else
    line += " command " + std::to_string(command) + (data ? " " + std::to_string(data) : "");
  platform::ErrorLine(line);
  return 1;
}

int ShowHelpContents() { return ShowHelp(kHelpContents, 0); }
int ShowHelpContext(uint16_t id) { return ShowHelp(kHelpContext, id); }

} // namespace frame
