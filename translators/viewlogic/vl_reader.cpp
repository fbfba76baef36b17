// The ViewLogic sheet reader.
#include "translators/viewlogic/vl_reader.h"

#include <climits>

#include "boarddb/services/aliases.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "frame/app.h"
#include "platform/files.h"
#include "translators/common/status_lines.h"
#include "translators/common/text_source.h"

namespace viewlogic {
namespace {

constexpr int kFirstErrorLine = 13;

struct Reader {
  tr::TextSource source;
  bool open = false;
  int ch = ' '; // the current character, tr::kEndOfText at the end
  bool atEnd = false;
  Token tok;
  Token pushed; // empty text: nothing pushed back
  // Opening another sheet leaves this alone; only VlReset sets it back.
  int errorLine = kFirstErrorLine;
  FILE *report = nullptr;
};
Reader g;

bool endsToken(int c) {
  return c == ',' || c == ' ' || c == '`' || c == '\t' || c == '\n' || c == tr::kEndOfText;
}

// The decimal value of a text of digits, held at INT32_MAX when it passes it.
int32_t digitsValue(const std::string &text) {
  // Held in 64 bits: v is at most INT32_MAX before each step, so the multiplication cannot
  // overflow ahead of the check.
  int64_t v = 0;
  for (char c : text) {
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return INT32_MAX;
  }
  return int32_t(v);
}

// One token; a lone "=" between a name and its value is passed over.
void readToken(int mask) {
  Token &t = g.tok;
  t.value = 0;
  // A token handed out again keeps its first line number and is not checked against mask.
  if (!g.pushed.text.empty()) {
    t = g.pushed;
    g.pushed = Token{};
    return;
  }
  do {
    // Line feeds are skipped here too, so a token may come from a later line; callers compare
    // Token::line to notice.
    while (g.ch != tr::kEndOfText && g.ch <= ' ')
      VlGetChar();
    t.line = g.source.lineFeeds;
    if (g.ch == tr::kEndOfText) {
      t.text = "EOF";
      t.kind = kTokEnd;
      return;
    }
    t.kind = kTokNumber;
    t.text.clear();
    bool warned = false;
    while (!endsToken(g.ch)) {
      if (g.ch < '0' || g.ch > '9') t.kind = kTokName;
      // The excess of a long token is still consumed, and still decides its kind, so that it does
      // not turn up as the next token.
      if (t.text.size() < kTokenMax) {
        t.text += char(g.ch);
      } else if (!warned) {
        warned = true;
        VlError(LangStr(20223));
      }
      VlGetChar();
    }
    // A blank or line feed stays current, which lets VlSkipLine stop at the token's own line. For
    // "A,,B" the first comma goes with A, the second ends an empty number token of value 0, and B
    // follows.
    if (g.ch == ',' || g.ch == '`' || g.ch == '\t') VlGetChar();
    t.value = t.kind == kTokNumber ? digitsValue(t.text) : 0;
    if (!(t.kind & mask)) {
      VlError(LangStr(20227));
      return;
    }
  } while (t.text == "=");
}

} // namespace

int VlOpen(const char *name) {
  if (g.open) tr::CloseSource(g.source);
  g.open = tr::OpenSource(g.source, name);
  if (!g.open) return 0;
  // The blank makes the first readToken fetch the sheet's first character.
  g.ch = ' ';
  g.atEnd = false;
  g.pushed = Token{};
  return 1;
}

void VlClose() {
  if (!g.open) ComErrInt(20201, 96);
  tr::CloseSource(g.source);
  g.open = false;
  g.pushed = Token{};
}

void VlGetChar() {
  // With no sheet open, reading acts as if at the end of a file.
  if (!g.open) {
    g.ch = tr::kEndOfText;
    g.atEnd = true;
    return;
  }
  g.ch = tr::GetChar(g.source);
  if (g.ch != tr::kEndOfText) return;
  if (g.source.readError) VlFatal(LangStr(20218));
  g.atEnd = true;
}

void VlSkipLine() {
  // A pushed-back token survives the skip. A second call in a row does not move, as the line feed
  // is still current.
  while (g.ch != '\n' && g.ch != tr::kEndOfText)
    VlGetChar();
  if (g.ch == tr::kEndOfText) {
    g.tok.text = "EOF";
    g.tok.kind = kTokEnd;
    g.tok.value = 0;
  }
}

void VlGetToken(int mask) { readToken(mask); }

void VlUngetToken() {
  // Empty text in g.pushed marks the slot as free, so an empty token could not be told from none.
  if (!g.tok.text.empty()) g.pushed = g.tok;
}

Token &VlTok() { return g.tok; }
uint32_t VlLine() { return g.source.lineFeeds; }
bool VlAtEnd() { return g.atEnd; }

void VlSetReport(FILE *report) { g.report = report; }

void VlReportLine(const char *text) {
  if (!g.report) return;
  platform::WriteText(g.report, text);
  platform::WriteText(g.report, "\n");
}

void VlError(const char *text) {
  char lines[2][512];
  kv::MsgFormat<20205>(lines[0], sizeof lines[0], text);
  kv::MsgFormat<20202>(lines[1], sizeof lines[1], unsigned(g.source.lineFeeds));
  for (const char *line : lines) {
    tr::Status(g.errorLine, line);
    // The count stops at 101, so once it gets there all further error lines share that status
    // line.
    if (g.errorLine <= 100) ++g.errorLine;
    LOGSTR(line);
    VlReportLine(line);
  }
}

void VlFatal(const char *text) {
  VlError(text);
  frame::FatalError(20213, LangStr(20213));
}

void VlReset() {
  // The source is closed first because the assignment overwrites it; the report pointer is dropped
  // without closing the file.
  if (g.open) tr::CloseSource(g.source);
  g = Reader{};
}

} // namespace viewlogic
