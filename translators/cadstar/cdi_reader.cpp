// The CadStar line reader.
#include "translators/cadstar/cdi_reader.h"

#include <cstdio>
#include <cstring>

#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "translators/common/status_lines.h"

namespace cadstar {
namespace {

// Turns source bytes into trimmed lines, numbers and error reports, with this one object as the
// shared state. A line goes from tr::ReadLine into whole, is cut into line, and stays pending
// until a caller clears the flag; nextDataLine and findLineStart take a pending line before they
// read another. The number readers walk plain text pointers, while the error functions quote
// whatever line is current, so a caller has to report a problem before it reads on.
Reader g_reader;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The sign of a number: -1 after a "-" (passed over), 1 otherwise.
int readSign(const char *&p) {
  if (*p == '-') {
    ++p;
    return -1;
  }
  if (*p == '+') ++p;
  return 1;
}

void formatLine(uint16_t id, char *text, size_t size, int32_t number, const char *line) {
  if (id == 6115)
    kv::MsgFormat<6115>(text, size, int(number), line);
  else
    kv::MsgFormat<5615>(text, size, int(number), line);
}

void formatWarning(uint16_t id, char *text, size_t size, const char *what, int32_t number) {
  if (id == 6110)
    kv::MsgFormat<6110>(text, size, what, int(number));
  else
    kv::MsgFormat<5610>(text, size, what, int(number));
}

} // namespace

Reader &TheReader() { return g_reader; }

namespace {
// The error count, status line and message numbers are left alone, so they carry on from one file
// to the next.
void startOver(Reader &r) {
  r.whole.clear();
  r.line.clear();
  r.at = 0;
  r.pending = false;
  r.endCode = 0;
  r.lineNumber = 0;
}
} // namespace

bool OpenCadstarFile(const char *name) {
  Reader &r = g_reader;
  r.src = &r.own;
  r.own.sum = &tr::kSumEveryByte;
  // Kept across OpenSource and put back after it, so the sum goes on whatever opening does to the
  // field.
  const uint16_t checksum = r.own.checksum;
  if (!tr::OpenSource(r.own, name)) return false;
  r.own.checksum = checksum;
  startOver(r);
  return true;
}

void UseSource(tr::TextSource &src) {
  g_reader.src = &src;
  startOver(g_reader);
}

void CloseCadstarFile() { tr::CloseSource(*g_reader.src); }

// Points into the reader's own buffer: the next line read overwrites it, so text needed longer
// must be copied first.
const char *Current() { return g_reader.line.c_str() + g_reader.at; }

std::string WholeCurrent() { return g_reader.whole.substr(g_reader.at); }

bool nextLine() {
  Reader &r = g_reader;
  if (r.endCode) return false;
  if (!tr::ReadLine(*r.src, r.whole)) {
    r.endCode = -1;
    r.pending = false;
    r.whole.clear();
    r.line.clear();
    r.at = 0;
    return false;
  }
  r.pending = true;
  ++r.lineNumber;
  // The cut comes before the blanks are skipped, so 30 leading blanks leave at most 70 characters
  // to the section readers.
  r.line.assign(r.whole, 0, kLineMax);
  r.at = 0;
  while (r.at < r.line.size() && IsBlank(r.line[r.at]))
    ++r.at;
  return true;
}

bool nextDataLine() {
  Reader &r = g_reader;
  for (;;) {
    if (!r.pending && !nextLine()) return false;
    while (r.line.size() > r.at && IsBlank(r.line.back()))
      r.line.pop_back();
    while (r.whole.size() > r.at && IsBlank(r.whole.back()))
      r.whole.pop_back();
    if (r.line.size() > r.at) return true;
    r.pending = false;
  }
}

bool findLineStart(const char *set) {
  Reader &r = g_reader;
  for (;;) {
    if (!r.pending && !nextLine()) return false;
    char c = *Current();
    // strchr also finds the terminator of set, so without the first test an empty line would
    // match.
    if (c != '\0' && std::strchr(set, c)) return true;
    r.pending = false;
  }
}

const char *skipWhite(const char *text) {
  while (IsBlank(*text))
    ++text;
  return text;
}

const char *skipWord(const char *text) {
  while (*text && !IsBlank(*text))
    ++text;
  return text;
}

const char *readInt(const char *text, int16_t &value, int16_t &ok, int32_t &errors) {
  const char *start = skipWhite(text);
  const char *p = start;
  value = 0;
  ok = 0;
  const int sign = readSign(p);
  uint16_t v = 0;
  while (*p && !IsBlank(*p) && *p != ',' && *p != ']') {
    if (!isDigit(*p)) {
      ok = -1;
      break;
    }
    ok = 1;
    // Wraps modulo 65536: 65535 counts as read and gives -1.
    v = uint16_t(v * 10 + (*p - '0'));
    ++p;
  }
  value = int16_t(sign < 0 ? uint16_t(-v) : v);
  // After a bad character the digits before it stay in value (12A leaves 12 with ok -1). The text
  // returned is the start of the field, so a further read meets the same field again.
  if (ok == 1) return p;
  ++errors;
  return start;
}

const char *ParseDec2Mils(const char *text, int16_t &value, int16_t &ok, int32_t &errors) {
  const char *start = skipWhite(text);
  const char *p = start;
  value = 0;
  ok = 0;
  const int sign = readSign(p);
  uint16_t whole = 0;
  int32_t decimals = 0;
  while (*p && !IsBlank(*p) && *p != '.') {
    if (!isDigit(*p)) {
      ok = -1;
      break;
    }
    ok = 1;
    whole = uint16_t(whole * 10 + (*p - '0'));
    ++p;
  }
  if (ok != -1 && *p == '.') {
    ++p;
    for (int weight = 100; *p && !IsBlank(*p); weight /= 10, ++p) {
      // The weight reaches 0 at a fourth decimal, which makes the number bad even if that digit is
      // 0.
      if (!isDigit(*p) || weight < 1) {
        ok = -1;
        break;
      }
      ok = 1;
      decimals += (*p - '0') * weight;
    }
  }
  if (ok != 1) {
    ++errors;
    return start;
  }
  // The sign is applied last, to the whole sum: -0.25 has whole 0 and decimals 250 and gives -250.
  const int32_t number = (int32_t(whole) * 1000 + decimals) * sign;
  // ok stays 1 and errors is not raised here, so the caller goes on with 0; only the reader's own
  // count notes the problem.
  if (number > 32767 || number < -32768) {
    // Out of the range of the file's numbers, at either end.
    char t[200];
    kv::MsgFormat<5640>(t, sizeof t, std::string(start, p).c_str());
    LogLineError(t);
    return p;
  }
  value = int16_t(number);
  return p;
}

bool isCadstarSection(const char *text) {
  static const char *const kNames[] = {
      "PCB", "IMP", "ASS", "BOA", "IDX", "IFL", "CMP", "COM", "CCP", "CTX", "OUT", "COD", "CON",
      "ROU", "FIG", "TDP", "DTX", "CSP", "COP", "EOD", "OFF", "TEX", "MAT", "ERR", "RES"};
  for (const char *n : kNames)
    if (std::strncmp(text, n, 3) == 0) return true;
  return false;
}

void LogLineError(const char *text) {
  Reader &r = g_reader;
  tr::ErrorLine(r.statusLine, text);
  char line[400];
  formatLine(r.errorMessage, line, sizeof line, r.lineNumber, r.line.c_str() + r.at);
  tr::ErrorLine(r.statusLine, line);
  ++r.errors;
}

void LineWarning(const char *text) {
  Reader &r = g_reader;
  char t[300];
  formatWarning(r.warningMessage, t, sizeof t, text, r.lineNumber);
  LogLineError(t);
  if (r.warningShowsLine) LogStrStr("->", r.line.c_str() + r.at);
}

} // namespace cadstar
