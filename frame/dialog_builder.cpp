// The dialog builder: entries, their sizes, the arrangement in rows and
// groups, and the console's modal loop that stands in for the dialog
// template and the platform's dialog manager.
#include "frame/dialog_builder.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/heap.h"
#include "boarddb/services/lang.h"
#include "frame/about.h"
#include "frame/status.h"
#include "platform/answer.h"
#include "platform/console.h"

namespace frame {
namespace {

constexpr int L = 8; // line height, dialog units
constexpr int W = 4; // character width
constexpr int kCaptionHeight = 10;
constexpr int kSlots = 5;
// Entry 0, the dialog itself, is not counted. UDRunDialog adds five entries of its own (a space,
// three buttons and the group's end), which leaves 94 for the program.
constexpr int kEntriesMax = 99;
constexpr size_t kTextMax = 255;
// The console's screen in dialog units (640 x 480 pixels at base units of
// 8 x 16 pixels per 4 x 8 units).
constexpr int kScreenCx = 320, kScreenCy = 240;

// One dialog from UDBeginDialog to the end of UDRunDialog. The entries form a flat list in which a
// group is the run from its start to its end entry, so the order of the builder calls is the
// structure the layout reads.
struct Dialog {
  std::string title;
  uint16_t helpId = 0;
  UDCallback callback = nullptr;
  bool shown = false;
  int x = 0, y = 0, cx = 0, cy = 0;
  int depth = 1;
  int rowCounter[33] = {};
  int formerSlot = 0;
  int heap = 0;
  void *owner = nullptr;
  std::vector<UdEntry> entries; // entry 0 is the dialog
  bool okPosted = false;
  int endedWith = 0; // the id of the button that ended it; 0 while shown
};

// The slots hold pointers, so a Dialog reference kept by an outer modal loop stays valid while
// nested dialogs come and go.
std::unique_ptr<Dialog> g_slots[kSlots + 1];
int g_current = 0;
void *(*g_ownerSource)() = nullptr;
uint16_t g_lastHelp = 0;
int g_mainWindow; // stands for the main window as an owner

Dialog &current() {
  if (g_current == 0 || !g_slots[g_current]) ComErrVoid(31106);
  return *g_slots[g_current];
}

std::string cut(const char *text) {
  std::string s = text ? text : "";
  if (s.size() > kTextMax) s.resize(kTextMax);
  return s;
}

// The message's text, or empty when the control file has none.
std::string message(uint16_t id) {
  char buffer[kTextMax + 1];
  if (id == 0 || LangTest(id, kTextMax, buffer) != 1) return {};
  return buffer;
}

// Adds every entry after the root. The returned reference points into the entries vector and holds
// until the next entry is added, so callers must finish with it before that.
UdEntry &newControl(int rowMode, uint16_t id, int8_t kind) {
  Dialog &d = current();
  if (d.entries.empty()) ComErrVoid(31106);
  if (rowMode < 0 || rowMode > 32) ComErrVoid(31107);
  if (id != 0)
    for (const UdEntry &e : d.entries)
      if (e.id == id) ComErrInt(31109, int16_t(id));
  if (int(d.entries.size()) >= kEntriesMax + 1) ComErrVoid(31181);
  // Turns a fill mode into new row or same row. In mode 3 a fresh counter of 100 gives a new row
  // and becomes 1, the next two controls raise it to 3, and the fourth starts a row again.
  if (rowMode >= 2 && rowMode <= 4) {
    int &counter = d.rowCounter[d.depth];
    if (counter < rowMode) {
      ++counter;
      rowMode = kUdSameRow;
    } else {
      counter = 1;
      rowMode = kUdNewRow;
    }
  }
  UdEntry e;
  e.kind = kind;
  e.id = id;
  e.rowMode = rowMode;
  d.entries.push_back(e);
  return d.entries.back();
}

bool isCheckLike(uint32_t flags) { return flags & (kUdCheck | kUdCheck3 | kUdRadio); }

// The label's length counts its "&" too. A push button "OK" gets (2 + 2) * 4 = 16 by 8 + 2 + 2 =
// 12; a check box with that label gets 8 more width for its mark and a height of 10.
void sizeButton(UdEntry &e) {
  int len = int(e.text.size());
  e.cx = (len + 2) * W + (isCheckLike(e.flags) ? W * 2 : 0);
  e.cy = L + L / 4;
  if (e.flags & (kUdPush | kUdDefPush)) e.cy += L / 4;
  if (e.flags & kUdGroupBox) e.cy = 0;
}

// Layout -----------------------------------------------------------------

bool hasBox(const UdEntry &e) { return e.kind == kUdGroupStart && (e.flags & kUdGroupBox); }

struct Extent {
  int cx = 0, cy = 0;
};

// Measures the contents of the group that starts at entry g and sizes its
// inner groups; the index of its end entry goes to end.
Extent measureGroup(std::vector<UdEntry> &es, size_t g, size_t &end) {
  // A row is as wide as its entries plus 2 units each and as high as its tallest; the group takes
  // the widest row and the sum of the heights. Two buttons of 16 in one row measure 2 * 18 = 36.
  Extent contents;
  int rowW = 0, rowH = 0;
  bool started = false;
  size_t i = g + 1;
  for (; i < es.size() && es[i].kind != kUdGroupEnd; ++i) {
    if (es[i].rowMode == kUdNewRow && started) {
      contents.cx = std::max(contents.cx, rowW);
      contents.cy += rowH;
      rowW = rowH = 0;
    }
    started = true;
    // Keeps the index of the group's start, because i moves on to the group's end entry; the row
    // then counts the whole group as one entry.
    size_t at = i;
    if (es[i].kind == kUdGroupStart) {
      size_t inner = 0;
      Extent c = measureGroup(es, i, inner);
      es[at].cx = std::max(es[at].cx, c.cx);
      es[at].cy = std::max(es[at].cy, c.cy) + L / 2;
      i = inner;
    }
    rowW += es[at].cx + W / 2;
    rowH = std::max(rowH, es[at].cy);
  }
  contents.cx = std::max(contents.cx, rowW);
  contents.cy += rowH;
  end = i;
  if (hasBox(es[g])) {
    contents.cy += L / 2 + 2 * L;
    contents.cx = std::max(contents.cx + 2 * W, es[g].cx);
  } else {
    contents.cy += L / 4;
  }
  return contents;
}

// Places the entries of the group at g, whose own position is (gx, gy) and
// width gw, row by row.
void placeGroup(std::vector<UdEntry> &es, size_t g, int gx, int gy, int gw) {
  int y = 4 + (hasBox(es[g]) ? L : 0);
  size_t i = g + 1;
  while (i < es.size() && es[i].kind != kUdGroupEnd) {
    // One row: the run up to the next entry that starts a row, inner
    // groups counted as one entry.
    std::vector<size_t> row;
    // The first entry is taken without a test, since its own new-row mode would otherwise end the
    // row at once and the outer loop would not advance.
    size_t k = i;
    do {
      row.push_back(k);
      if (es[k].kind == kUdGroupStart) {
        int open = 0;
        for (; k < es.size(); ++k) {
          if (es[k].kind == kUdGroupStart) ++open;
          if (es[k].kind == kUdGroupEnd && --open == 0) break;
        }
      }
      ++k;
    } while (k < es.size() && es[k].kind != kUdGroupEnd && es[k].rowMode != kUdNewRow);
    int sum = 0, height = 0;
    for (size_t r : row) {
      sum += es[r].cx;
      height = std::max(height, es[r].cy);
    }
    // Shares the spare width before, between and after the entries. With gw 100 and widths 16 and
    // 24 the gap is 60 / 3 = 20, so they stand at 20 and 56. The measured width keeps the gap at 1
    // or more.
    int gap = (gw - sum) / int(row.size() + 1);
    int x = gap;
    for (size_t r : row) {
      es[r].x = gx + x;
      es[r].y = gy + y;
      if (es[r].kind == kUdGroupStart) placeGroup(es, r, es[r].x, es[r].y, es[r].cx);
      x += es[r].cx + gap;
    }
    y += height;
    i = k;
  }
}

// Measuring must come first, as placing reads the group widths it stores. Controls are placed
// relative to the dialog, the dialog relative to the screen: a width of 120 gives x = (320 - 120)
// / 2 = 100.
void placeControls(Dialog &d) {
  std::vector<UdEntry> &es = d.entries;
  size_t end = 0;
  Extent c = measureGroup(es, 0, end);
  es[0].cx = std::max(es[0].cx, c.cx);
  es[0].cy = c.cy;
  d.cx = es[0].cx;
  d.cy = es[0].cy + L;
  d.x = (kScreenCx - d.cx) / 2;
  d.y = (kScreenCy - d.cy) / 2;
  placeGroup(es, 0, 0, 0, es[0].cx);
}

// The console's dialog --------------------------------------------------

std::string label(const UdEntry &e) {
  std::string s;
  for (char c : e.text)
    if (c != '&') s += c;
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.pop_back();
  size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}

void present(const Dialog &d) {
  std::string out = "Dialog: " + d.title + "\n";
  for (size_t i = 1; i < d.entries.size(); ++i) {
    const UdEntry &e = d.entries[i];
    std::string line;
    if (e.kind == kUdText && !(e.flags & kUdIcon)) {
      line = "  " + label(e);
    } else if (e.kind == kUdGroupStart && hasBox(e)) {
      line = "  -- " + label(e) + " --";
    } else if (e.kind == kUdButton && (e.flags & kUdGroupBox)) {
      line = "  -- " + label(e) + " --";
    } else if (e.kind == kUdButton && isCheckLike(e.flags)) {
      const char *mark = e.state == 1 ? "x" : e.state == 2 ? "?" : " ";
      line = std::string(e.flags & kUdRadio ? "  (" : "  [") + mark +
             (e.flags & kUdRadio ? ") " : "] ") + label(e);
    } else if (e.kind == kUdButton) {
      line = "  <" + label(e) + ">";
    } else {
      continue;
    }
    if (!e.enabled) line += " (greyed)";
    out += line + "\n";
  }
  FlushStatus();
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

// Returns the first button in entry order whose id or label matches. The name counts as an id when
// strtol consumes all of it; an empty name is excluded because it would pass as a complete 0.
UdEntry *findAnswer(Dialog &d, const std::string &name) {
  char *end = nullptr;
  long id = std::strtol(name.c_str(), &end, 10);
  for (size_t i = 1; i < d.entries.size(); ++i) {
    UdEntry &e = d.entries[i];
    if (e.kind != kUdButton || (e.flags & kUdGroupBox)) continue;
    if (!name.empty() && *end == '\0' && e.id == id) return &e;
    if (!e.text.empty() && strcasecmp(label(e).c_str(), name.c_str()) == 0) return &e;
  }
  return nullptr;
}

void say(const std::string &text) { platform::ErrorLine(platform::Caption() + ": " + text); }

void send(Dialog &d, unsigned message, uintptr_t wParam) { UIMSDlgWndProc(&d, message, wParam, 0); }

// One answer: a button pressed or a state set. False when there was none.
bool takeAnswer(Dialog &d, bool &defaultTaken) {
  std::string answer;
  if (!platform::ReadAnswer("Choose a button:", answer)) {
    // The flag lives in runModal for the whole dialog, so the second missing answer closes it, and
    // the callback cannot refuse a close.
    if (defaultTaken) {
      platform::SayDefault(platform::Caption(), "Cancel");
      send(d, kUdMsgClose, 0);
    } else {
      platform::SayDefault(platform::Caption(), "OK");
      defaultTaken = true;
      send(d, kUdMsgCommand, kUdOk);
    }
    return false;
  }
  answer = trimmed(answer);
  std::string name = answer, state;
  size_t eq = answer.rfind('=');
  if (eq != std::string::npos) {
    name = trimmed(answer.substr(0, eq));
    state = trimmed(answer.substr(eq + 1));
  }
  UdEntry *e = findAnswer(d, name);
  if (!e) {
    say("no such button: " + answer);
    return true;
  }
  if (!e->enabled) {
    say("the button is greyed: " + label(*e));
    return true;
  }
  if (isCheckLike(e->flags)) {
    // State 2 is open to a three-state box, and to a plain one that is in it now. By label alone
    // the first goes 1, 2, 0, 1; a plain box started in 2 goes to (2 + 1) % 3 = 0 and from then on
    // alternates between 1 and 0.
    int max = (e->flags & kUdCheck3) || e->state == 2 ? 2 : 1;
    if (!state.empty()) {
      int v = std::atoi(state.c_str());
      if (state.find_first_not_of("0123456789") != std::string::npos || v > max) {
        say("no such state: " + answer);
        return true;
      }
      e->state = v;
    } else {
      e->state = (e->flags & kUdRadio) ? 1 : (e->state + 1) % (max + 1);
    }
    if (e->flags & kUdRadio && e->state == 1) {
      // One radio button of a run of them is on.
      for (UdEntry &o : d.entries)
        if (&o != e && (o.flags & kUdRadio)) o.state = 0;
    }
  }
  // Sent after the state is set, so that a callback calling UDIsButtonChecked reads the new value.
  send(d, kUdMsgCommand, e->id);
  return true;
}

void runModal(Dialog &d) {
  d.shown = true;
  send(d, kUdMsgInit, 0);
  bool defaultTaken = false;
  while (d.endedWith == 0) {
    // Cleared before the command is sent, so an OK posted by the callback during it is kept for
    // the next turn. No answer is asked for a posted OK.
    if (d.okPosted) {
      d.okPosted = false;
      send(d, kUdMsgCommand, kUdOk);
      continue;
    }
    present(d);
    takeAnswer(d, defaultTaken);
  }
  d.shown = false;
}

} // namespace

char parseAccel(const char *text) {
  const char *amp = text ? std::strchr(text, '&') : nullptr;
  if (!amp || amp[1] == '\0') return 0;
  return char(std::toupper(static_cast<unsigned char>(amp[1])));
}

// Returns 0, after a message, when all five slots are taken. g_current is then unchanged, so
// further builder calls would reach the dialog that was current before.
int UDBeginDialog(UDCallback callback, uint16_t titleId, const char *title) {
  int slot = 0;
  for (int s = 1; s <= kSlots && !slot; ++s)
    if (!g_slots[s]) slot = s;
  if (!slot) {
    ShowMessage(LangStr(31307));
    return 0;
  }
  auto d = std::make_unique<Dialog>();
  d->heap = HeapAssignAny(31308);
  d->callback = callback;
  d->helpId = titleId;
  d->formerSlot = g_current;
  // 100 is above every fill mode, so the first control of the group starts a row.
  d->rowCounter[1] = 100;
  if (title && *title) {
    char probe[kTextMax + 1];
    if (DebugMode && LangTest(titleId, kTextMax, probe) != 1) ComErrLong(3130920, titleId);
    d->title = cut(title);
  } else {
    d->title = message(titleId);
    if (d->title.empty()) ComErrLong(3130920, titleId);
  }
  UdEntry root;
  root.kind = kUdGroupStart;
  root.value = -1;
  root.cx = int(d->title.size()) * W;
  root.cy = L + kCaptionHeight;
  d->entries.push_back(root);
  g_slots[slot] = std::move(d);
  g_current = slot;
  return 1;
}

int UDBeginGroup(uint16_t titleId, int rowMode, int enabled) {
  // Added before the depth grows, so the group's start counts as one control in the row of the
  // group around it.
  UdEntry &e = newControl(rowMode, 0, kUdGroupStart);
  Dialog &d = current();
  if (titleId) {
    e.text = message(titleId);
    e.flags = kUdGroupBox;
    e.cx = int(e.text.size() + 1) * W;
    e.cy = 0;
  }
  e.enabled = enabled != 0;
  if (d.depth >= 32) ComErrVoid(31107);
  ++d.depth;
  d.rowCounter[d.depth] = 100;
  return 1;
}

void UDEndGroup() {
  Dialog &d = current();
  if (d.depth == 0) ComErrVoid(32622);
  --d.depth;
  newControl(kUdNewRow, 0, kUdGroupEnd);
}

int UDAddButton(uint32_t flags, uint16_t id, int rowMode, int checked, int enable) {
  uint32_t kind = flags & ~kUdDisabled;
  if (kind != kUdPush && kind != kUdDefPush && kind != kUdCheck && kind != kUdCheck3 &&
      kind != kUdRadio && kind != kUdGroupBox)
    ComErrVoid(32628);
  UdEntry &e = newControl(rowMode, id, kUdButton);
  e.flags = flags;
  e.enabled = !(flags & kUdDisabled) && enable != 0;
  e.value = id;
  // enable has a second use: from 2 up it puts a plain check box in state 2 and a radio button in
  // 0, whatever checked says. A three-state box starts in 1 or 2.
  if (kind == kUdCheck) e.state = enable >= 2 ? 2 : (checked ? 1 : 0);
  if (kind == kUdCheck3) e.state = checked ? 1 : 2;
  if (kind == kUdRadio) e.state = enable >= 2 ? 0 : (checked ? 1 : 0);
  std::string text = message(id);
  // UDSetText also sizes the button; one without a message keeps size 0 and an empty label until
  // the program sets a text.
  if (!text.empty()) UDSetText(id, id, text.c_str());
  return 1;
}

int UDAddText(uint32_t flags, uint16_t id, const char *text, int rowMode, int lines) {
  uint32_t kind = flags & ~kUdDisabled;
  if (kind != kUdLeft && kind != kUdCentre && kind != kUdRight && kind != kUdIcon)
    ComErrVoid(32629);
  UdEntry &e = newControl(rowMode, id, kUdText);
  e.flags = flags;
  e.text = cut(text);
  e.accel = parseAccel(e.text.c_str());
  e.value = id;
  e.enabled = !(flags & kUdDisabled) && lines != 0;
  if (kind == kUdIcon) {
    e.cx = 16 + W; // the system icon, 32 pixels
    e.cy = 16 + L / 4;
  } else {
    e.cx = (int(e.text.size()) + 1) * W * 7 / 8 + W;
    e.cy = L + L / 4 + (lines < -1 ? L * (-lines - 1) : 0);
  }
  return 1;
}

int UDAddSpace(int rowMode) {
  UdEntry &e = newControl(rowMode, 0, kUdSpace);
  e.cx = W / 2;
  e.cy = L / 4;
  return 1;
}

int UDSetText(uint16_t id, int32_t value, const char *text) {
  Dialog &d = current();
  // Runs from the newest entry down to 1 and leaves out the dialog's own. The new width is stored,
  // but positions are computed in UDRunDialog before the dialog is shown, so a text set later
  // moves nothing.
  for (size_t i = d.entries.size(); i-- > 1;) {
    UdEntry &e = d.entries[i];
    if (e.id != id) continue;
    e.value = value;
    e.text = cut(text);
    e.accel = parseAccel(e.text.c_str());
    if (e.kind == kUdButton) {
      sizeButton(e);
    } else {
      e.cx = (int(e.text.size()) + 1) * W * 7 / 8 + W;
    }
    return 1;
  }
  ComErrInt(32671, int16_t(id));
}

// States live in the dialog, which UDRunDialog releases when it returns, so the program has to
// read them from its callback. An id without a button is fatal in debug mode.
int UDIsButtonChecked(uint16_t id) {
  Dialog &d = current();
  for (const UdEntry &e : d.entries)
    if (e.id == id && e.kind == kUdButton) return std::min(e.state, 2);
  if (DebugMode) ComErrInt(32679, int16_t(id));
  return 2;
}

int UDRunDialog() {
  Dialog &d = current();
  UDAddSpace(kUdNewRow);
  UDAddButton(kUdDefPush, kUdOk, kUdNewRow, 0, 1);
  UDAddButton(kUdPush, kUdHelp, kUdSameRow, 0, 1);
  UDAddButton(kUdPush, kUdCancel, kUdSameRow, 0, 1);
  UDEndGroup();
  if (d.depth != 0) ComErrVoid(31313);
  placeControls(d);
  if (void *owner = g_ownerSource ? g_ownerSource() : nullptr)
    d.owner = owner;
  else if (d.formerSlot && g_slots[d.formerSlot])
    d.owner = g_slots[d.formerSlot].get();
  else
    d.owner = &g_mainWindow;
  runModal(d);
  // Everything needed from d is read before reset destroys it. The slot freed is g_current, so a
  // dialog begun in the callback must have been run to its end by now.
  int result = d.endedWith == kUdOk ? 1 : 0;
  HeapDeassign(d.heap);
  int slot = g_current;
  g_current = d.formerSlot;
  g_slots[slot].reset();
  return result;
}

void UDPostOk() {
  if (g_current == 0 || !g_slots[g_current] || !g_slots[g_current]->shown) ComErrVoid(31356);
  g_slots[g_current]->okPosted = true;
}

void *UDDialogWindow() {
  if (g_current == 0 || !g_slots[g_current] || !g_slots[g_current]->shown) return nullptr;
  return g_slots[g_current].get();
}

void UDSetOwnerWindowSource(void *(*source)()) { g_ownerSource = source; }

intptr_t UIMSDlgWndProc(void *window, unsigned message, uintptr_t wParam, intptr_t) {
  Dialog &d = *static_cast<Dialog *>(window);
  // A dialog without a callback behaves as if it had answered 1, so OK closes it.
  auto call = [&d](int code) { return d.callback ? d.callback(code) : 1; };
  if (message == kUdMsgInit) {
    for (const UdEntry &e : d.entries)
      if (e.kind == kUdButton && (e.state < 0 || e.state > 2)) ComErrVoid(3130701);
    call(kUdInit);
    return 1;
  }
  if (message == kUdMsgClose) {
    call(kUdCancelCode);
    d.endedWith = kUdCancel;
    return 1;
  }
  if (message != kUdMsgCommand) return 0;
  uint16_t id = uint16_t(wParam & 0xFFFF);
  if (id == 2 || id == kUdCancel) {
    call(kUdCancelCode);
    d.endedWith = kUdCancel;
    return 1;
  }
  if (id == kUdOk) {
    if (call(kUdOkCode) == 1) d.endedWith = kUdOk;
    return 1;
  }
  if (id == kUdHelp) {
    g_lastHelp = d.helpId;
    ShowHelpContext(d.helpId);
    return 1;
  }
  for (const UdEntry &e : d.entries)
    if (e.kind == kUdButton && e.id == id) {
      call(id);
      return 1;
    }
  return 0;
}

const std::vector<UdEntry> &UDEntries() { return current().entries; }
const std::string &UDTitle() { return current().title; }
void *UDOwner() { return current().owner; }
uint16_t UDLastHelpPosted() { return g_lastHelp; }

std::string UDLayoutText() {
  const Dialog &d = current();
  static const char *kinds[] = {"group", "end", "space", "", "text", "button"};
  char line[400];
  std::snprintf(line, sizeof line, "dialog %d,%d %dx%d \"%s\"\n", d.x, d.y, d.cx, d.cy,
                d.title.c_str());
  std::string out = line;
  for (size_t i = 1; i < d.entries.size(); ++i) {
    const UdEntry &e = d.entries[i];
    std::snprintf(line, sizeof line, "%-6s %5u %3d,%-3d %3dx%-3d %s%s\n", kinds[e.kind + 3],
                  unsigned(e.id), e.x, e.y, e.cx, e.cy, e.text.c_str(),
                  e.enabled ? "" : " (greyed)");
    out += line;
  }
  return out;
}

// Destroys the dialogs in place, so it must not be called from a callback, where runModal still
// uses one.
void UDReset() {
  for (auto &s : g_slots)
    if (s) {
      HeapDeassign(s->heap);
      s.reset();
    }
  g_current = 0;
  g_lastHelp = 0;
  g_ownerSource = nullptr;
}

} // namespace frame
