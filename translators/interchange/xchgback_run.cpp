// The run of xchgback: the board and the output names, the sections to
// write, the load and repair, and the frame of the VKX file around the
// section writers. The board file is only read.
#include <cstdio>

#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/interchange/emit.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/str.h"
#include "frame/app.h"
#include "frame/dialog_builder.h"
#include "frame/dialogs.h"
#include "frame/status.h"
#include "platform/files.h"
#include "translators/common/status_lines.h"
#include "translators/interchange/xchgback.h"

namespace xchgback {
namespace {

// The check boxes of the section dialog, by their message id.
struct SectionBox {
  int id;
  uint16_t bit;
};
constexpr SectionBox kBoxes[] = {
    {43500, kHeader},  {43505, kStrat},     {43510, kLayers},     {43515, kPadstacks},
    {43520, kSymbols}, {43525, kPackages},  {43530, kComponents}, {43535, kNets},
    {43540, kRoutes},  {43545, kObstacles}, {43550, kTexts},      {43555, kNotes},
    {43560, kErrors},  {43565, kReports},   {43575, kPinMaps},    {43580, kApertures},
};
constexpr int kAllBox = 43570;

// The mask the section dialog gave when it was closed with OK.
uint16_t g_mask = 0;

bool checkedNow(int id, void *) { return frame::UDIsButtonChecked(uint16_t(id)) != 0; }

// OK always closes the dialog, with the mask of the boxes then checked.
int SelectSectionsProc(int event) {
  if (event != frame::kUdOkCode) return 0;
  g_mask = SectionMask(checkedNow, nullptr);
  return 1;
}

// The sections to write, chosen in a dialog of check boxes in two columns
// with the All box alone on the last row. 1 when it was closed with OK.
bool SelectSections(uint16_t &mask) {
  if (!frame::UDBeginDialog(&SelectSectionsProc, 43501, nullptr)) return false;
  frame::UDBeginGroup(0, frame::kUdNewRow, 1);
  bool firstColumn = true;
  for (const SectionBox &b : kBoxes) {
    frame::UDAddButton(frame::kUdCheck, uint16_t(b.id),
                       firstColumn ? frame::kUdNewRow : frame::kUdSameRow, 0, 1);
    firstColumn = !firstColumn;
  }
  frame::UDAddButton(frame::kUdCheck, kAllBox, frame::kUdNewRow, 1, 1);
  frame::UDAddSpace(frame::kUdNewRow);
  frame::UDEndGroup();
  if (frame::UDRunDialog() != 1) return false;
  mask = g_mask;
  return true;
}

void showName(int line, uint16_t id, const char *name) {
  char text[600];
  snprintf(text, sizeof text, LangStr(id), name);
  tr::Status(line, text);
}

void writeFrame(uint16_t mask, const Options &o) {
  Db h;
  DbGet(&h);
  EmitOpen("VKX");
  EmitEOL();
  EmitOpen("Version");
  EmitLong(5004);
  EmitClose(1);
  EmitOpen("MajorRev");
  EmitLong(h.MajorRev);
  EmitClose(0);
  EmitOpen("MinorRev");
  EmitLong(h.MinorRev);
  EmitClose(1);
  if (mask & kHeader) {
    EmitOpen("L");
    EmitLong(h.layerCount);
    EmitClose(0);
    EmitOpen("V");
    EmitLong(h.viaCount);
    EmitClose(0);
  }
  EmitEOL();
  EmitOpen("Begin");
  EmitEOL();
  const int errors = WriteSections(mask, o);
  EmitOpen("End");
  EmitClose(0);
  EmitClose(0);
  EmitClose(1);
  if (!EmitCloseFile()) SwError(LangStr(43745), SaveFilename);
  char text[128];
  if (errors == 0)
    tr::Status(18, LangStr(43730));
  else if (errors == 1)
    tr::Status(18, LangStr(43735));
  else {
    snprintf(text, sizeof text, LangStr(43740), errors);
    tr::Status(18, text);
  }
}

// Whether the output would replace the board it is written from, under
// whatever spelling either name has.
bool outputIsTheBoard() {
  FILE *board = platform::OpenInput(LoadFilename);
  if (!board) return false;
  const bool same = platform::IsRunInput(SaveFilename);
  fclose(board);
  return same;
}

} // namespace

uint16_t SectionMask(bool (*checked)(int id, void *data), void *data) {
  if (checked(kAllBox, data)) return kAllSections;
  uint16_t mask = 0;
  for (const SectionBox &b : kBoxes)
    if (checked(b.id, data)) mask |= b.bit;
  return mask;
}

int RunInterchangeBack() {
  constexpr size_t kNameSize = 4096;
  if (!*LoadFilename) {
    lstrCpy(LoadFilename, kNameSize, "*.vek");
    if (frame::AskOpenFile(LangStr(43710),
                           "Board|*.vek|Strategy|*.sf|Template|*.tpl;*.tch|Post Process|*.ppf|",
                           ".vek") != 1)
      return 0;
  } else if (!frame::AddExtension(LoadFilename, kNameSize, ".vek")) {
    SwError(LangStr(43729), LoadFilename);
  }
  if (!*SaveFilename) {
    if (frame::AskSaveFile(LangStr(43715), "VEK Interchange|*.vkx", ".vkx") != 1) return 0;
  } else if (!frame::AddExtension(SaveFilename, kNameSize, ".vkx")) {
    SwError("Unable to open: %s", SaveFilename);
  }
  if (outputIsTheBoard()) {
    showName(4, 43746, SaveFilename);
    return 0;
  }
  uint16_t mask = 0;
  if (!SelectSections(mask)) return 0;
  frame::WaitCursor();
  if (!DbOpenFile(LoadFilename, "r")) SwError(LangStr(43729), LoadFilename);
  DbCloseFile("r");
  showName(3, 43720, LoadFilename);
  if (!DbLoad(LoadFilename, 1)) SwError(LangStr(43749), LoadFilename);
  if (!EmitOpenFile(SaveFilename, 2)) SwError("Unable to open: %s", SaveFilename);
  showName(4, 43725, SaveFilename);
  Options o;
  o.v = frame::SwitchOn('v');
  o.n = frame::SwitchOn('n');
  o.t = frame::SwitchOn('t');
  DbRepair();
  writeFrame(mask, o);
  return 1;
}

} // namespace xchgback
