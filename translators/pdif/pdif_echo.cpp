// The echoing PDIF reader of the back-annotator.
#include "translators/pdif/pdif_echo.h"

#include <cstring>

#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "platform/files.h"
#include "translators/common/status_lines.h"

namespace pdifback {
namespace {

// Reads PDIF text token by token and, while the copy switch is on, sends the consumed characters
// to the output, so that reading and copying are one pass. take moves the cursor within a line and
// readNextLineEcho from line to line; tokens, attributes and blocks are built on these two. The
// functions share this one reader state, so only one copy can be in progress at a time. EchoStart
// has to come first, and version and userDiv must be set before lengths are converted. After a
// rewrite, SyncAttributes brings the output's attributes back in step with the source.
Echo g_echo;

bool atEnd(const Echo &e) { return e.cursor >= e.end; }
char here(const Echo &e) { return e.line[e.cursor]; }

// Consumes the character at the cursor, echoing it when copying.
void take(Echo &e) {
  if (e.copy) Emit(std::string_view(&e.line[e.cursor], 1));
  ++e.cursor;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

void quotedToken(Echo &e) {
  take(e); // the opening quote
  e.quoted = true;
  for (;;) {
    // A string still open at the end of the line goes on in the next one; the blanks around the
    // break do not reach the token.
    if (atEnd(e)) {
      SkipBlanks();
      continue;
    }
    const char c = here(e);
    take(e);
    if (c == '"') return;
    if (c == '\\' && !atEnd(e)) {
      const char next = here(e);
      take(e);
      e.token += next == 'b' ? ' ' : next;
      continue;
    }
    e.token += c;
  }
}

bool endsWord(char c) { return c == ' ' || c == '{' || c == '[' || c == ']' || c == '}'; }

// Letters are raised only in the token, since take has already echoed them in the source's own
// case. The text ab\bc gives AB C, while any other escape keeps its backslash. On a delimiter the
// token stays empty and nothing is consumed.
void plainToken(Echo &e) {
  while (!atEnd(e) && !endsWord(here(e))) {
    const char c = here(e);
    take(e);
    if (c == '\\' && !atEnd(e)) {
      const char next = here(e);
      take(e);
      if (next == 'b') {
        e.token += ' ';
        continue;
      }
      e.token += c;
      e.token += upper(next);
      continue;
    }
    e.token += upper(c);
  }
}

int16_t smallInt(const std::string &t) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int32_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    if (v < 100000) v = v * 10 + (t[i] - '0');
  return int16_t(negative ? -v : v);
}

// An attribute bracket, its "[" consumed. In a copied stretch the value
// reaches the output as it stands, so it is the output's state too.
void attributeBlock(Echo &e, bool commentEnds) {
  NextToken();
  const std::string key = e.token;
  AttrState &s = e.source;
  if (key == "LY") {
    NextToken();
    s.ly = e.token;
  } else if (key == "LS") {
    NextToken();
    s.ls = e.token;
  } else if (key == "WD") {
    s.wd = Lextoken();
  } else if (key == "TS") {
    s.ts = Lextoken();
  } else if (key == "TJ") {
    NextToken();
    s.tj = e.token;
  } else if (key == "TR") {
    NextToken();
    s.tr = smallInt(e.token);
  } else if (key == "TM") {
    NextToken();
    s.tm = e.token == "Y" ? 1 : 0;
  }
  if (e.copy) {
    AttrState &o = e.output;
    if (key == "LY") o.ly = s.ly;
    if (key == "LS") o.ls = s.ls;
    if (key == "WD") o.wd = s.wd;
    if (key == "TS") o.ts = s.ts;
    if (key == "TJ") o.tj = s.tj;
    if (key == "TR") o.tr = s.tr;
    if (key == "TM") o.tm = s.tm;
  }
  for (;;) {
    // The rest of the bracket, or all that follows an unknown key, is passed over up to the
    // closing one. A percent sign in it starts a comment only for FindKeyword, not for CopyBlock.
    if (atEnd(e) || (commentEnds && here(e) == '%')) {
      readNextLineEcho();
      continue;
    }
    const char c = here(e);
    take(e);
    if (c == ']') return;
  }
}

std::string fixed(const char *format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

} // namespace

Echo &TheEcho() { return g_echo; }

void EchoStart(tr::TextSource &src, FILE *out) {
  g_echo = Echo{};
  g_echo.src = &src;
  g_echo.out = out;
  // The value -1 marks a rotation the output never received, as distinct from a written 0;
  // SyncAttributes compares it as 0.
  g_echo.output.tr = -1;
  g_echo.output.tm = -1;
}

void Emit(std::string_view text) {
  Echo &e = g_echo;
  if (text.empty()) return;
  if (!e.out || !platform::WriteText(e.out, text)) e.outFailed = true;
  e.last = text.back();
}

void readNextLineEcho() {
  Echo &e = g_echo;
  // What is left of the line being left (a comment, trailing blanks) goes
  // with it, so a copied line comes out as it went in.
  if (e.copy) {
    if (e.cursor < e.line.size()) Emit(std::string_view(e.line).substr(e.cursor));
    Emit("\n");
  }
  if (!e.src || !tr::ReadLine(*e.src, e.line)) {
    e.line.clear();
    e.end = e.cursor = 0;
    char text[512];
    kv::MsgFormat<45131>(text, sizeof text, e.section.c_str());
    SwError("%s", text);
  }
  e.end = e.line.size();
  while (e.end > 0 && tr::IsTrimmedByte(e.line[e.end - 1]))
    --e.end;
  e.cursor = 0;
  while (!atEnd(e) && tr::IsTrimmedByte(here(e)))
    take(e);
  ++e.lineNumber;
}

void SkipBlanks() {
  Echo &e = g_echo;
  for (;;) {
    while (!atEnd(e) && here(e) == ' ')
      take(e);
    // On return the cursor stands on a character that is neither blank nor comment, so callers may
    // use here() without testing for the end of the line. Running out of source ends in the error
    // of readNextLineEcho.
    if (!atEnd(e) && here(e) != '%') return;
    readNextLineEcho();
  }
}

void NextToken() {
  Echo &e = g_echo;
  SkipBlanks();
  e.token.clear();
  e.quoted = false;
  if (here(e) == '"')
    quotedToken(e);
  else
    plainToken(e);
  // The cursor may now be on a later line. A change of the copy switch after this call affects
  // only what follows these blanks.
  SkipBlanks();
}

int32_t Lextoken() {
  Echo &e = g_echo;
  NextToken();
  const std::string t = e.token;
  int64_t sign = 1, whole = 0, fraction = 0;
  int decimals = 0;
  bool inFraction = false, reported = false;
  size_t i = 0;
  if (i < t.size() && t[i] == '-') {
    sign = -1;
    ++i;
  }
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && !inFraction) {
      inFraction = true;
    } else if (c >= '0' && c <= '9') {
      if (!inFraction) {
        if (whole < 100000000) whole = whole * 10 + (c - '0');
      } else if (decimals < 2) {
        fraction = fraction * 10 + (c - '0');
        ++decimals;
      } else if (!reported) {
        PdifLineError(LangStr(45133));
        reported = true;
      }
    } else {
      PdifLineError(LangStr(45134));
      break;
    }
  }
  // A single decimal means tenths, so the 5 of 12.5 becomes 50 hundredths.
  if (decimals == 1) fraction *= 10;
  // With userDiv 100, the text 12.5 gives 100 * 1250 / 100 = 1250 from version 6 on. Below 6 the
  // fraction is dropped and the result is 100 * 12 = 1200.
  int64_t v =
      e.version >= 6 ? sign * e.userDiv * (whole * 100 + fraction) / 100 : sign * e.userDiv * whole;
  if (v > INT32_MAX / 2) v = INT32_MAX / 2;
  if (v < -(INT32_MAX / 2)) v = -(INT32_MAX / 2);
  return int32_t(v);
}

void PdifLineError(const char *text) {
  Echo &e = g_echo;
  std::string line = "Error on line " + std::to_string(e.lineNumber) + ": " + e.line;
  tr::ErrorLine(e.errorLine, line.c_str());
  line = std::string(text) + " in " + e.section + " section";
  tr::ErrorLine(e.errorLine, line.c_str());
}

void CopyBlock() {
  Echo &e = g_echo;
  // The caller has consumed the opening brace, so the depth starts at 1; the text a {b} c} takes
  // it to 2, 1 and 0. With the copy switch off the same walk discards the block.
  int depth = 1;
  bool quote = false;
  while (depth > 0) {
    if (atEnd(e)) {
      // A quote left open ends with its line, so it cannot hide the braces of the lines below.
      quote = false;
      readNextLineEcho();
      continue;
    }
    const char c = here(e);
    if (c == '"') {
      quote = !quote;
      take(e);
    } else if (c == '%' && !quote) {
      readNextLineEcho();
    } else if (c == '[' && !quote) {
      take(e);
      attributeBlock(e, false);
    } else if (c == '\\') {
      take(e);
      // The escaped character is taken unexamined, so an escaped quote or brace changes neither
      // the quote state nor the depth.
      if (!atEnd(e)) take(e);
    } else {
      if (!quote && c == '{') ++depth;
      if (!quote && c == '}') --depth;
      take(e);
    }
  }
  SkipBlanks();
}

int FindKeyword(const char *list) {
  Echo &e = g_echo;
  for (;;) {
    SkipBlanks();
    const char c = here(e);
    if (c == '[') {
      take(e);
      attributeBlock(e, true);
    } else if (c == ']') {
      take(e);
      PdifLineError(LangStr(45132));
    } else if (c == '{') {
      take(e);
      NextToken();
      int index = 0;
      for (const char *p = list;;) {
        ++index;
        const char *comma = std::strchr(p, ',');
        const size_t len = comma ? size_t(comma - p) : std::strlen(p);
        // Whole words are compared, so R does not match FR. The cursor is left inside the matched
        // block, and the caller has to read or copy it to its end.
        if (e.token.size() == len && e.token.compare(0, len, p, len) == 0) return index;
        if (!comma) break;
        p = comma + 1;
      }
      CopyBlock();
    } else if (c == '}') {
      take(e);
      SkipBlanks();
      return 0;
    } else {
      NextToken();
    }
  }
}

bool MoreInBlock() {
  SkipBlanks();
  // The closing brace is only looked at; FindKeyword or CopyBlock has to consume it.
  return here(g_echo) != '}';
}

std::string Quoted(std::string_view text) {
  std::string q = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string NameToken(std::string_view name) {
  bool plain = !name.empty();
  // Lower case forces quotes because plainToken would raise it: GND stays bare, Net1 is quoted. An
  // empty name is quoted too.
  for (const char c : name)
    if (tr::IsTrimmedByte(c) || endsWord(c) || c == '"' || c == '\\' || c == '%' ||
        (c >= 'a' && c <= 'z'))
      plain = false;
  return plain ? std::string(name) : Quoted(name);
}

std::string Units(int64_t dbUnits) {
  const int32_t div = g_echo.userDiv > 0 ? g_echo.userDiv : 1;
  // With userDiv 100, 1250 units are written as 12.50 here and as 12 below version 6, where the
  // division drops the remainder.
  if (g_echo.version >= 6) return fixed("%.2f", double(dbUnits) / div);
  return std::to_string(dbUnits / div);
}

void EmitLayer(std::string_view name, const char *after) {
  Emit("[Ly " + Quoted(name) + "]" + after);
  g_echo.output.ly = name;
}
void EmitStyle(std::string_view style, const char *after) {
  Emit("[Ls " + Quoted(style) + "]" + after);
  g_echo.output.ls = style;
}
void EmitWidth(int32_t width, const char *after) {
  Emit("[Wd " + Units(width) + "]" + after);
  g_echo.output.wd = width;
}
void EmitTextSize(int32_t size, const char *after) {
  Emit("[Ts " + Units(size) + "]" + after);
  g_echo.output.ts = size;
}
void EmitJustify(std::string_view just, const char *after) {
  Emit("[Tj " + Quoted(just) + "]" + after);
  g_echo.output.tj = just;
}
void EmitRotation(int16_t quarters, const char *after) {
  Emit("[Tr " + std::to_string(quarters) + "]" + after);
  g_echo.output.tr = quarters;
}
void EmitMirror(int16_t mirror, const char *after) {
  Emit(std::string("[Tm \"") + (mirror == 1 ? "Y" : "N") + "\"]" + after);
  g_echo.output.tm = mirror;
}

void SyncAttributes() {
  const AttrState &s = g_echo.source;
  const AttrState &o = g_echo.output;
  const char *gap = "";
  // The first bracket gets no gap and later ones a space, so a gap that is no longer empty also
  // tells the last step that something was written.
  auto next = [&gap]() {
    const char *g = gap;
    gap = " ";
    Emit(g);
  };
  // A text the source never set cannot be restated.
  if (o.ly != s.ly && !s.ly.empty()) next(), EmitLayer(s.ly, "");
  if (o.ls != s.ls && !s.ls.empty()) next(), EmitStyle(s.ls);
  if (o.wd != s.wd) next(), EmitWidth(s.wd);
  if (o.ts != s.ts) next(), EmitTextSize(s.ts);
  if (o.tj != s.tj && !s.tj.empty()) next(), EmitJustify(s.tj);
  if ((o.tr < 0 ? 0 : o.tr) != s.tr) next(), EmitRotation(s.tr);
  if ((o.tm < 0 ? 0 : o.tm) != s.tm) next(), EmitMirror(s.tm);
  if (*gap) Emit("\n");
}

} // namespace pdifback
