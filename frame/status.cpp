// Status lines on the canvas and the console, the information box and the
// interrupt key.
#include "frame/status.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "frame/app.h"
#include "platform/console.h"
#include "platform/interrupt.h"

namespace frame {
namespace {

// The console's interval is a tenth of a second, and a changed line asks
// the time on every call: a job that shows a line per record asks it a
// hundred thousand times. The kernel's coarse monotonic clock (a few
// milliseconds fine) answers without reading the hardware timer.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<Clock>;
  static constexpr bool is_steady = true;
  static time_point now() {
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec ts{};
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) == 0)
      return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
#endif
    return time_point(
        std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
  }
};
constexpr auto kConsoleInterval = std::chrono::milliseconds(100);
constexpr size_t kTextMax = 255;
// The canvas keeps the draws since it was last emptied; a long job that
// writes its progress on every step would otherwise grow it without end.
constexpr size_t kCanvasRecordMax = 10000;

struct Slot {
  bool made = false;
  int width = 0; // of the text last drawn
  // The text last drawn, at most 255 characters, in place: a job that shows
  // a line per component changes it on every call, and a copy into a buffer
  // of its own costs no more than the compare before it.
  uint16_t length = 0;
  char chars[kTextMax] = {};
  // The text last written to the console, in place as well: with no string
  // of its own a slot is all zero until it is used, so the slots take no
  // page of memory at a program's start, and none at all while a program
  // shows no status line.
  uint16_t writtenLength = 0;
  char writtenChars[kTextMax] = {};
  // Elsewhere than on a terminal: when the line was last written, and
  // whether it changed since within the interval.
  bool writtenOnce = false;
  Clock::time_point writtenAt;
  bool held = false;

  std::string_view text() const { return {chars, length}; }
  std::string_view written() const { return {writtenChars, writtenLength}; }
  void markWritten() {
    std::memcpy(writtenChars, chars, length);
    writtenLength = length;
  }
  bool empty() const { return length == 0; }
};

std::array<Slot, kStatusLast + 1> g_slots;
platform::Canvas g_canvas;
// The storage of the texts the canvas forgot when it was last emptied: a
// job that shows a line per record draws a hundred thousand texts, and each
// would otherwise allocate its own. What the canvas records is the same
// either way.
std::vector<std::string> g_textStore;

// As the canvas's own Text, made in place in the canvas's list: a text too
// long to lie within its string takes the storage of one the canvas forgot.
void drawText(int x, int y, std::string_view text) {
  // The canvas keeps up to its bound and the two draws of one line past it:
  // room for that from the first draw on, rather than again and again as it
  // fills.
  if (g_canvas.ops.capacity() < kCanvasRecordMax + 2) g_canvas.ops.reserve(kCanvasRecordMax + 2);
  platform::DrawOp &op = g_canvas.ops.emplace_back();
  op.kind = platform::Primitive::Text;
  op.x = x;
  op.y = y;
  op.width = g_canvas.TextWidth(text);
  op.height = g_canvas.Metrics().height;
  op.color = 0;
  if (text.size() > op.text.capacity() && !g_textStore.empty()) {
    op.text = std::move(g_textStore.back());
    g_textStore.pop_back();
    op.text.clear();
  }
  // Appended to the empty text: a plain copy where an assignment would
  // first look whether the text lies within the string's own.
  op.text.append(text);
}

void emptyCanvas() {
  // Only a text too long to lie within its string has storage to keep.
  const size_t inPlace = std::string().capacity();
  g_textStore.reserve(kCanvasRecordMax + 2);
  for (platform::DrawOp &op : g_canvas.ops)
    if (op.text.capacity() > inPlace) g_textStore.push_back(std::move(op.text));
  g_canvas.ops.clear();
}

bool g_interrupted = false;

// The console side of the status lines. On a terminal the block is redrawn
// when a line changes, but a line that changes again within the interval
// after it was drawn is held. Elsewhere a line that changes again within the
// interval after it was written is held back, whatever other lines do in
// between: a job that writes its progress on several lines in turn would
// otherwise write every step. The newest text of every held line is shown
// when its interval is over and the job writes or polls again, before
// another line is written, before a box and at the end.
struct Console {
  bool decided = false; // whether standard error is a terminal
  bool terminal = false;
  std::vector<int> held;     // not on a terminal: the newest change last
  bool redrawHeld = false;   // on a terminal: a change is not on screen yet
  int drawnLine = -1;        // on a terminal: the line that caused the last redraw
  Clock::time_point drawnAt; // ... and when
  int drawn = 0;             // on a terminal: lines in the block on screen
};
Console g_console;
bool g_flushAtExit = false;

int lineY(int n) {
  platform::TextMetrics m = g_canvas.Metrics();
  return m.externalLeading + (n + 1) * m.height;
}
int lineX() { return 10 * g_canvas.Metrics().averageCharWidth; }

void writeLine(int n) {
  Slot &s = g_slots[size_t(n)];
  if (s.text() == s.written()) return;
  s.markWritten();
  if (!s.empty()) platform::ErrorLine(s.text());
}

int terminalColumns() {
  winsize ws{};
  if (::ioctl(2, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1) return ws.ws_col - 1;
  return 79;
}

// Draws the block of non-empty lines over the block drawn before.
void redrawBlock() {
  std::string out;
  if (g_console.drawn > 0) out += "\r\x1b[" + std::to_string(g_console.drawn) + "A";
  size_t cols = size_t(terminalColumns());
  int count = 0;
  for (auto &s : g_slots) {
    s.markWritten();
    if (s.empty()) continue;
    out += "\x1b[2K";
    out += s.text().substr(0, cols);
    out += '\n';
    ++count;
  }
  out += "\x1b[J";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
  g_console.drawn = count;
}

void redrawNow(Clock::time_point now) {
  redrawBlock();
  g_console.redrawHeld = false;
  g_console.drawnAt = now;
}

void writeNow(int n, Clock::time_point now) {
  Slot &s = g_slots[size_t(n)];
  writeLine(n);
  s.held = false;
  s.writtenOnce = true;
  s.writtenAt = now;
}

// Writes the held lines whose interval is over (all of them when all is
// set), other than except, in the order of their newest changes.
void writeHeld(Clock::time_point now, bool all, int except = -1) {
  auto &held = g_console.held;
  size_t kept = 0;
  for (int n : held) {
    Slot &s = g_slots[size_t(n)];
    if (n != except && (all || now - s.writtenAt >= kConsoleInterval))
      writeNow(n, now);
    else
      held[kept++] = n;
  }
  held.resize(kept);
}

void showHeldWhenDue() {
  if (g_console.terminal) {
    if (!g_console.redrawHeld) return;
    const Clock::time_point now = Clock::now();
    if (now - g_console.drawnAt >= kConsoleInterval) redrawNow(now);
    return;
  }
  if (!g_console.held.empty()) writeHeld(Clock::now(), false);
}

void atExit() { FlushStatus(); }

void showOnConsole(int n) {
  if (!g_console.decided) {
    g_console.decided = true;
    g_console.terminal = ::isatty(2) == 1;
  }
  if (!g_flushAtExit) {
    g_flushAtExit = true;
    std::atexit(atExit);
  }
  const Clock::time_point now = Clock::now();
  if (g_console.terminal) {
    if (n == g_console.drawnLine && now - g_console.drawnAt < kConsoleInterval) {
      g_console.redrawHeld = true;
      return;
    }
    redrawNow(now);
    g_console.drawnLine = n;
    return;
  }
  Slot &s = g_slots[size_t(n)];
  if (s.writtenOnce && now - s.writtenAt < kConsoleInterval) {
    // Kept in the order of their newest changes; a line that changes again
    // and again is mostly the newest already.
    if (s.held && g_console.held.back() == n) return;
    if (s.held) std::erase(g_console.held, n);
    g_console.held.push_back(n);
    s.held = true;
    return;
  }
  // What changed before this line is written before it, and stays in order.
  writeHeld(now, true, n);
  if (s.held) std::erase(g_console.held, n);
  writeNow(n, now);
}

} // namespace

int StatusLine(int16_t n, const char *text) {
  if (n > kStatusLast) return 0;
  if (n < 0) ComErrInt(33402, 109);
  const std::string_view t(text ? text : "");

  if (g_canvas.ops.size() >= kCanvasRecordMax) emptyCanvas();
  Slot &s = g_slots[size_t(n)];
  // The text is drawn whole; only what is kept for repainting is cut.
  int w = g_canvas.TextWidth(t);
  if (s.width > w)
    g_canvas.FillRect(lineX() + w, lineY(n), s.width - w, g_canvas.Metrics().height,
                      platform::kWhite);
  drawText(lineX(), lineY(n), t);
  const std::string_view kept = t.substr(0, kTextMax);
  const bool changed =
      kept.size() != s.length || std::memcmp(kept.data(), s.chars, kept.size()) != 0;
  s.made = true;
  s.width = w;
  if (changed) {
    std::memmove(s.chars, kept.data(), kept.size());
    s.length = uint16_t(kept.size());
    showOnConsole(n);
  } else {
    showHeldWhenDue();
  }
  return 1;
}

int StatusPrintf(int16_t n, const char *format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  return StatusLine(n, text);
}

void RedrawStatus(platform::Canvas &context) {
  for (int n = 1; n <= kStatusLast; ++n)
    if (g_slots[size_t(n)].made) context.Text(lineX(), lineY(n), g_slots[size_t(n)].text());
}

std::string StatusText(int n) {
  if (n < 0 || n > kStatusLast) return "";
  return std::string(g_slots[size_t(n)].text());
}

platform::Canvas &MainCanvas() { return g_canvas; }

void FlushStatus() {
  if (g_console.terminal) {
    if (g_console.redrawHeld) redrawNow(Clock::now());
  } else if (!g_console.held.empty()) {
    writeHeld(Clock::now(), true);
  }
  // What follows (a box, the shell's prompt) stays below the block; the
  // next status line starts a new one.
  g_console.drawn = 0;
}

void ResetStatus() {
  for (auto &s : g_slots)
    s = Slot{};
  g_canvas.ops.clear();
  g_textStore.clear();
  g_console = Console{}; // standard error is looked at again
}

void WaitCursor() {}

void ShowMessage(const char *text) {
  FlushStatus();
  if (SwitchOn('b')) return;
  platform::MessageBox(platform::Caption(), text ? text : "", platform::BoxKind::Information);
}

void ResetKeys() {
  platform::ResetInterruptKey();
  g_interrupted = false;
}

int AskInterrupt() {
  showHeldWhenDue();
  if (platform::PollInterruptKey()) {
    if (kv::DebugLines()) OutStr("AskInterrupt: Found ESC to be down");
    g_interrupted = true;
    return 27;
  }
  return g_interrupted ? 1 : 0;
}

} // namespace frame
