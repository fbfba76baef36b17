// The dialog builder: dialogs described at run time as rows of controls.
//
// A program describes a dialog as a sequence of texts, buttons, check boxes,
// radio buttons and spaces, row by row, nested in groups; the builder lays
// the controls out in dialog units (a line is 8 high, a character 4 wide)
// and runs the dialog modally. A button's id is also the message id of its
// label, and the title's message id is also the dialog's help id. The
// builder adds a closing row of OK, Help and Cancel to every dialog.
//
// The program's callback hears 4 when the dialog starts, 1 when OK is
// pressed (1 closes the dialog, anything else keeps it open), 2 when it is
// cancelled, and the id of any other button pressed. A callback may build
// and run another dialog: it is nested, owned by the outer one, and the
// outer one is current again when it ends. At most five dialogs are open.
//
// On the console a dialog is shown as text on standard error: its title,
// then each control with its label and state. Its answers come from the
// answer source, one line each: the label of a button to press (without
// its "&", in any case) or its id; "LABEL=N" sets a check box or radio
// button to state N, a check box's label alone toggles it. Without an answer
// the default button, OK, is pressed once; a dialog that stays open after
// that is cancelled, so that a run without a person never blocks.
//
// Misuse of the builder (a duplicate id, more than 99 entries, unknown
// flags, unbalanced groups, a text for an id that no control has) is fatal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frame {

// The callback codes, and the ids of the fixed buttons (also their labels'
// message ids).
inline constexpr int kUdInit = 4, kUdOkCode = 1, kUdCancelCode = 2;
inline constexpr uint16_t kUdOk = 31340, kUdCancel = 31342, kUdHelp = 31344;
// The message posted to the main window for help: its wParam is the help id.
inline constexpr int kUdHelpMessage = 2024;

// Builder flags of UDAddButton.
inline constexpr uint32_t kUdPush = 1, kUdDefPush = 2, kUdCheck = 4, kUdRadio = 8, kUdCheck3 = 16,
                          kUdGroupBox = 32;
// Builder flags of UDAddText.
inline constexpr uint32_t kUdLeft = 64, kUdCentre = 128, kUdRight = 256, kUdIcon = 512;
// For both: the control starts greyed.
inline constexpr uint32_t kUdDisabled = 0x20000000;

// Row modes: 0 starts a row, 1 continues it, 2 to 4 fill rows of that many.
inline constexpr int kUdNewRow = 0, kUdSameRow = 1;

// The entry kinds.
enum UdKind : int8_t {
  kUdGroupStart = -3,
  kUdGroupEnd = -2,
  kUdSpace = -1,
  kUdText = 1,
  kUdButton = 2
};

using UDCallback = int (*)(int code);

// One control entry as the builder keeps it (dialog units).
struct UdEntry {
  int8_t kind = 0;
  uint16_t id = 0;
  int rowMode = 0;
  uint32_t flags = 0;
  bool enabled = true;
  int state = 0; // check state 0, 1, 2
  int x = 0, y = 0, cx = 0, cy = 0;
  int32_t value = 0;
  std::string text;
  char accel = 0;
};

int UDBeginDialog(UDCallback callback, uint16_t titleId, const char *title);
int UDBeginGroup(uint16_t titleId, int rowMode, int enabled);
void UDEndGroup();
int UDAddButton(uint32_t flags, uint16_t id, int rowMode, int checked, int enable);
int UDAddText(uint32_t flags, uint16_t id, const char *text, int rowMode, int lines);
int UDAddSpace(int rowMode);
int UDSetText(uint16_t id, int32_t value, const char *text);
// The check state while the dialog is shown; 2 for an id no control has.
int UDIsButtonChecked(uint16_t id);
// 1 when the dialog ended with OK, 0 when it was cancelled.
int UDRunDialog();
// Presses OK of the shown current dialog (after the callback returns).
void UDPostOk();
// The current dialog's window, or null.
void *UDDialogWindow();
// The character after the first "&", upper-cased; 0 when there is none.
char parseAccel(const char *text);

// The program's UDOwnerWindow: a window to own the builder's dialogs, or
// null. Unset, no window is offered.
void UDSetOwnerWindowSource(void *(*source)());

// The dialog procedure's messages, and the procedure itself: the console's
// modal loop sends every event of a shown dialog through it.
inline constexpr unsigned kUdMsgInit = 0x0110, kUdMsgCommand = 0x0111, kUdMsgClose = 0x0010;
intptr_t UIMSDlgWndProc(void *dialog, unsigned message, uintptr_t wParam, intptr_t lParam);

// What tests read of the current dialog: its entries as laid out (entry 0
// is the dialog), its title, its owner, and the layout as one line per
// entry ("kind id x,y cx x cy text").
const std::vector<UdEntry> &UDEntries();
const std::string &UDTitle();
void *UDOwner();
std::string UDLayoutText();
// The help id that the last Help press posted to the main window; 0 when
// none was.
uint16_t UDLastHelpPosted();
// Forgets every open dialog (tests).
void UDReset();

} // namespace frame
