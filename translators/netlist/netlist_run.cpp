// The common steps of the netlist extractors' runs.
#include "translators/netlist/netlist_run.h"

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "frame/dialogs.h"
#include "platform/files.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"

namespace netlist {
namespace {

constexpr size_t kNameSize = kv::kNameBufSize;

// The input name, from the command line or the open dialog. False when the
// dialog was cancelled.
bool takeInputName(const RunSetup &setup) {
  if (*LoadFilename) {
    // A name that cannot take its extension is one that cannot be opened.
    if (!frame::AddExtension(LoadFilename, kNameSize, ".NET")) {
      char text[512];
      setup.noInput(text, sizeof text, LoadFilename);
      netlist::StopRun(text);
    }
    return true;
  }
  if (setup.openPattern) lstrCpy(LoadFilename, kNameSize, "*.net");
  return frame::AskOpenFile(LangStr(setup.openTitle), setup.openFilter, setup.openExtension) == 1;
}

enum class OutputName { Taken, Cancelled, TooLong };

OutputName takeOutputName(const RunSetup &setup) {
  if (*SaveFilename)
    return frame::AddExtension(SaveFilename, kNameSize, ".VKN") ? OutputName::Taken
                                                                : OutputName::TooLong;
  return frame::AskSaveFile(LangStr(setup.saveTitle), setup.saveFilter, setup.saveExtension) == 1
             ? OutputName::Taken
             : OutputName::Cancelled;
}

void sayOnLine7(const char *text) { tr::Status(7, text); }

template <uint16_t TooMany> int nextNumber(int &count) {
  if (count >= tr::kNumberMax) {
    char text[512];
    kv::MsgFormat<TooMany>(text, sizeof text, tr::kNumberMax);
    NetlistFatal(text);
  }
  return ++count;
}

// Says on status line 7 message Id about the output's name; 0, the run's
// "not done".
template <unsigned Id> int outputNotDone() {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, SaveFilename);
  sayOnLine7(text);
  return 0;
}

} // namespace

int BeginRun(const RunSetup &setup) {
  if (!takeInputName(setup)) return 0;
  char text[512];
  switch (takeOutputName(setup)) {
  case OutputName::Taken:
    break;
  case OutputName::Cancelled:
    return 0;
  case OutputName::TooLong:
    return outputNotDone<10255>();
  }
  platform::InputRefusal why;
  if (!NetlistOpen(LoadFilename, &why)) {
    if (why == platform::InputRefusal::NotAFile)
      kv::MsgFormat<10256>(text, sizeof text, LoadFilename);
    else
      setup.noInput(text, sizeof text, LoadFilename);
    netlist::StopRun(text);
  }
  setup.reading(text, sizeof text, LoadFilename);
  tr::Status(2, text);
  // Writing the netlist over its own source would lose the source, under
  // whatever name the source was found.
  if (platform::IsRunInput(SaveFilename)) {
    CloseInput();
    return outputNotDone<10253>();
  }
  if (!tr::BeginNetlist(SaveFilename)) {
    CloseInput();
    return outputNotDone<10255>();
  }
  return 1;
}

int EndRun(const RunSetup &setup) {
  if (!CloseInput()) ComErrInt(setup.closeCode, setup.closeValue);
  if (!tr::EndNetlist(SaveFilename)) return outputNotDone<10254>();
  char text[512];
  setup.written(text, sizeof text, SaveFilename);
  sayOnLine7(text);
  return 1;
}

int NextCompNumber(int &count) { return nextNumber<10251>(count); }
int NextNetNumber(int &count) { return nextNumber<10252>(count); }

} // namespace netlist
