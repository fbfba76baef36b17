// The netlist extractors' token reader and error lines.
#include "translators/netlist/netlist_lexer.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "frame/app.h"
#include "translators/common/status_lines.h"
#include "translators/netlist/netlist_input.h"

namespace netlist {
namespace {

constexpr int kFirstErrorLine = 11;

const Dialect *g_dialect = nullptr;
Token &g_tok = detail::current;
int g_errorLine = kFirstErrorLine;
void (*g_reportHook)() = nullptr;

// What each byte is to the dialect, looked up once per character instead of
// searching the dialect's sets.
constexpr uint8_t kPunct = 1, kEnder = 2;
uint8_t g_class[256] = {};
// The bytes that end a run of plain name characters read straight from the
// source: the enders, the NUL (reported), and what the source turns into
// something else or counts.
bool g_runStops[256] = {};

void fillClasses(const Dialect &d) {
  std::memset(g_class, 0, sizeof g_class);
  std::memset(g_runStops, 0, sizeof g_runStops);
  for (const char *p = d.punctuation; *p; ++p)
    g_class[uint8_t(*p)] |= kPunct;
  for (const char *p = d.enders; *p; ++p) {
    g_class[uint8_t(*p)] |= kEnder;
    g_runStops[uint8_t(*p)] = true;
  }
  for (int c : {0, int('\r'), int('\n'), tr::kCtrlZ})
    g_runStops[c] = true;
}

// Takes the plain characters after the one just kept into the token, while
// it has room for them; false when one of them is not a digit.
bool takeRun(Input &in, size_t &len) {
  std::string_view run = tr::TakePlainBytes(in.source, g_runStops, kTokenMax - len);
  // Copied as it is looked at: the runs are a few characters long, shorter
  // than a call to copy them would be worth.
  char *to = g_tok.text + len;
  bool digits = true;
  for (size_t i = 0; i < run.size(); ++i) {
    const char c = run[i];
    to[i] = c;
    digits &= c >= '0' && c <= '9';
  }
  len += run.size();
  g_tok.text[len] = '\0';
  return digits;
}

// The end of the file is of no class; neither is NUL, which no set can hold.
bool isClass(int c, uint8_t cls) { return c > 0 && (g_class[c] & cls); }

void setText(const char *text) { std::snprintf(g_tok.text, sizeof g_tok.text, "%s", text); }

// The decimal value of a run of digits, held at the largest 32-bit value
// when the run is longer than the value can be.
int32_t decimalValue(const char *digits) {
  int64_t v = 0;
  for (const char *p = digits; *p; ++p) {
    v = v * 10 + (*p - '0');
    if (v > INT32_MAX) return INT32_MAX;
  }
  return int32_t(v);
}

// In debug mode the programs that ask for it see every token.
int traced(int kind) {
  if (g_dialect->trace && kv::DebugLines()) OutFormat("LexGetToken: %s", g_tok.text);
  return kind;
}

void errorLine(const char *text) { tr::ErrorLine(g_errorLine, text); }

[[noreturn]] void readFailed(tr::TextSource &src) {
  src.readError = false; // reported once, whatever the report does
  NetlistFatal(LangStr(g_dialect->readError));
}

// NextChar for the loops that take every character of the file: the source's
// inline step, without a call per character.
inline void step(Input &in) {
  in.ch = tr::GetChar(in.source);
  if (in.source.eof && in.source.readError) readFailed(in.source);
}

bool isDigit(int c) { return unsigned(c - '0') < 10; }

// The character at p (in the source's buffer from base) becomes the
// current one, as step takes it.
inline void takeNext(Input &in, const unsigned char *p, const unsigned char *base) {
  in.source.pos = size_t(p - base);
  step(in);
}

// The common token read straight from the source's buffer: what lies
// between the current character and the token's end is all in the buffer,
// holds no carriage return, Ctrl-Z or NUL, and the run fits the token.
// Anything else is left to the character-by-character reader, which starts
// from the same place: nothing of the input is taken before the token is
// known to be whole (only the token's text may be written over, and that
// reader writes it afresh). Returns the kind, or 0 when it left the token.
// What the caller's mask makes of the token is the caller's to report.
inline int fastToken(Input &in) {
  tr::TextSource &src = in.source;
  if (src.eof || !src.pushed.empty()) return 0;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *p = base + src.pos;
  const unsigned char *const end = base + src.end;
  uint32_t lineFeeds = 0;
  int ch = in.ch;
  while (ch <= ' ') {
    if (p == end) return 0;
    const int c = *p;
    if (c == '\r' || c == tr::kCtrlZ) return 0;
    ++p;
    lineFeeds += c == '\n';
    ch = c;
  }
  char *const text = g_tok.text;
  text[0] = char(ch);
  if (g_class[ch] & kPunct) {
    // Taken as the careful reader takes it: the character after it comes
    // by the common step, with the token whole for a report on the way.
    src.pos = size_t(p - base);
    src.lineFeeds += lineFeeds;
    text[1] = '\0';
    g_tok.size = 1;
    g_tok.kind = kTokPunct;
    takeNext(in, p, base);
    return kTokPunct;
  }
  // The run after the first character is found first and copied after: it
  // may fill the token and no more (a longer one is the careful reader's to
  // report), and it must end at an ender inside the buffer.
  const unsigned char *const last = size_t(end - p) > kTokenMax - 1 ? p + (kTokenMax - 1) : end;
  const unsigned char *q = p;
  while (q != last && !g_runStops[*q])
    ++q;
  if (q == end) return 0;
  const int next = *q;
  if (!(g_class[next] & kEnder)) return 0; // not a stop (too long), or one it cannot take
  const size_t run = size_t(q - p);
  // Most runs are shorter than one load of the buffer's slack; the text has
  // room for such a load after its first character.
  static_assert(tr::kReadSlack < kTokenMax);
  if (run < tr::kReadSlack)
    std::memcpy(text + 1, p, tr::kReadSlack);
  else
    std::memcpy(text + 1, p, run);
  // A number's value is worked out as its digits are checked, held just
  // past the largest 32-bit value once it is larger.
  bool digits = isDigit(ch);
  int64_t value = ch - '0';
  if (digits)
    for (size_t i = 0; i < run; ++i) {
      const unsigned d = unsigned(p[i] - '0');
      if (d >= 10) {
        digits = false;
        break;
      }
      value = value * 10 + d;
      if (value > INT32_MAX) value = int64_t(INT32_MAX) + 1;
    }
  text[run + 1] = '\0';
  g_tok.size = run + 1;
  lineFeeds += next == '\n';
  src.lineFeeds += lineFeeds;
  const int kind = digits ? kTokNumber : kTokName;
  g_tok.kind = kind;
  if (digits) g_tok.value = value > INT32_MAX ? INT32_MAX : int32_t(value);
  if (next == ',' || next == '\n') {
    takeNext(in, q + 1, base);
  } else {
    src.pos = size_t(q + 1 - base);
    in.ch = next;
  }
  return kind;
}

// A token of a kind the caller's mask lacks.
[[gnu::noinline, gnu::cold]] void reportUnaccepted(int kind) {
  NetlistError(
      LangStr(kind == kTokPunct ? g_dialect->punctNotAccepted : g_dialect->kindNotAccepted));
}

// GetToken's way for what fastToken leaves, character by character.
[[gnu::noinline]] int slowToken(Input &in, int mask) {
  const bool &eof = in.source.eof;
  while (!eof && in.ch <= ' ')
    step(in);
  if (eof) {
    setText("EOF");
    g_tok.size = 3;
    g_tok.kind = kTokEnd;
    return traced(g_tok.kind);
  }
  if (isClass(in.ch, kPunct)) {
    g_tok.text[0] = char(in.ch);
    g_tok.text[1] = '\0';
    g_tok.size = 1;
    g_tok.kind = kTokPunct;
    NextChar();
    if (!(mask & kTokPunct)) NetlistError(LangStr(g_dialect->punctNotAccepted));
    return traced(g_tok.kind);
  }
  bool digits = true;
  size_t len = 0;
  bool tooLong = false, cut = false;
  do {
    int c = in.ch;
    if (c < '0' || c > '9') digits = false;
    // Every name is a C string from here on: it ends at the NUL.
    if (c == 0 && !cut && len < kTokenMax) {
      cut = true;
      NetlistError("NUL byte in a name: the name ends there");
    }
    if (len < kTokenMax) {
      g_tok.text[len++] = char(c);
      g_tok.text[len] = '\0';
      if (!takeRun(in, len)) digits = false;
    } else if (!tooLong) {
      tooLong = true;
      NetlistError("Token too long");
    }
    step(in);
  } while (!eof && !isClass(in.ch, kEnder));
  g_tok.size = std::strlen(g_tok.text);
  g_tok.kind = digits ? kTokNumber : kTokName;
  if (!eof && (in.ch == ',' || in.ch == '\n')) step(in);
  if (g_tok.kind == kTokNumber) g_tok.value = decimalValue(g_tok.text);
  if (!(mask & g_tok.kind)) NetlistError(LangStr(g_dialect->kindNotAccepted));
  return traced(g_tok.kind);
}

// The bytes a plain field may start with, and the run ends that close one.
bool g_fieldFirst[256] = {}, g_fieldEnd[256] = {};
// Every byte that ends a run is at most this: a chunk of the buffer is
// looked at for such bytes at once, and each one found is looked up.
uint8_t g_stopCeiling = 0;
// Whether lines of fields parted by commas may be scanned by scanWindow.
bool g_windowScan = false;
// Whether a keyword may be taken in its common shape: a comma ends runs and
// "(" is a token.
bool g_keywordShape = false;
// Whether a nested list may be skipped a chunk at a time: the run ends are
// the line feed and the three punctuation characters "(),".
bool g_chunkLists = false;

void fillFieldClasses() {
  for (int c = 0; c < 256; ++c) {
    g_fieldFirst[c] = c > ' ' && !g_runStops[c] && !(g_class[c] & kPunct);
    g_fieldEnd[c] = (c == ',' || c == '\n') && (g_class[c] & kEnder);
    if (g_runStops[c]) g_stopCeiling = uint8_t(c);
  }
  // scanWindow lets a field start with any byte above the ceiling.
  bool aboveStartsFields = true;
  for (int c = g_stopCeiling + 1; c < 256; ++c)
    aboveStartsFields = aboveStartsFields && g_fieldFirst[c];
  g_windowScan = g_stopCeiling >= ',' && g_fieldEnd[','] && g_fieldEnd['\n'] && aboveStartsFields;
  detail::PlainTables &plain = detail::plain;
  std::memcpy(plain.fieldFirst, g_fieldFirst, sizeof plain.fieldFirst);
  plain.ceiling = g_stopCeiling;
  plain.on = g_windowScan;
  for (int c = 0; c < 256; ++c)
    plain.punct[c] = (g_class[c] & kPunct) != 0;
  g_keywordShape = (g_class[','] & kEnder) && (g_class['('] & kPunct);
  g_chunkLists = true;
  for (int c = 1; c < 256; ++c) {
    const bool punct = c == '(' || c == ')' || c == ',';
    const uint8_t cls = (punct ? kPunct | kEnder : 0) | (c == '\n' ? kEnder : 0);
    g_chunkLists = g_chunkLists && g_class[c] == cls;
  }
  plain.chunkLists = g_chunkLists;
}

constexpr size_t kChunk = tr::kReadSlack;

// One bit for each of the kChunk bytes at p that may end a run (is at most
// the ceiling). p lies in the buffer, whose slack makes a chunk readable.
inline uint32_t candidateBits(const unsigned char *p) {
#if defined(__SSE2__)
  static_assert(kChunk == 16);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  const __m128i ceiling = _mm_set1_epi8(char(g_stopCeiling));
  return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, ceiling), ceiling)));
#else
  uint32_t bits = 0;
  for (size_t i = 0; i < kChunk; ++i)
    bits |= uint32_t(p[i] <= g_stopCeiling) << i;
  return bits;
#endif
}

// The common line, plain fields that commas part and a line feed ends, all
// within two chunks of the buffer: its commas and its line end are found
// from masks of the two chunks, with a step per field and no look at the
// bytes between. False, with line unchanged but for its fields, for any
// other line (blanks in a field, other run ends, a field left empty), which
// the careful scan looks at byte by byte.
inline bool scanWindow(const unsigned char *start, const unsigned char *base,
                       const unsigned char *end, size_t n, FieldLine &line) {
#if defined(__SSE2__)
  if (!g_windowScan || size_t(end - start) < 2 * kChunk) return false;
  const __m128i ceiling = _mm_set1_epi8(char(g_stopCeiling));
  const __m128i comma = _mm_set1_epi8(','), lineFeed = _mm_set1_epi8('\n');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start + kChunk));
  // The bits of the bytes of both chunks that test finds.
  const auto bitsOf = [&](auto test) {
    return uint32_t(_mm_movemask_epi8(test(low))) | uint32_t(_mm_movemask_epi8(test(high)))
                                                        << kChunk;
  };
  uint32_t commas = bitsOf([&](__m128i x) { return _mm_cmpeq_epi8(x, comma); });
  const uint32_t lineFeeds = bitsOf([&](__m128i x) { return _mm_cmpeq_epi8(x, lineFeed); });
  const uint32_t candidates =
      bitsOf([&](__m128i x) { return _mm_cmpeq_epi8(_mm_max_epu8(x, ceiling), ceiling); });
  if (lineFeeds == 0) return false;
  const int lineEnd = std::countr_zero(lineFeeds);
  const uint32_t before = (1u << lineEnd) - 1;
  commas &= before;
  // Every byte of the line but its commas lies above the ceiling now, so
  // each field that is not empty starts as a field may.
  if (candidates & ~commas & before) return false;
  const unsigned char *field = start;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (commas == 0) return false;
    const unsigned char *const q = start + std::countr_zero(commas);
    commas &= commas - 1;
    if (q == field) return false;
    line.fields[i].text = {reinterpret_cast<const char *>(field), size_t(q - field)};
    field = q + 1;
  }
  const unsigned char *const q = start + lineEnd;
  if (commas != 0 || q == field) return false;
  line.fields[n - 1].text = {reinterpret_cast<const char *>(field), size_t(q - field)};
  // The character after the line end becomes the current one as the
  // source's inline step would take it.
  const unsigned char *const after = q + 1;
  if (after >= end || *after == '\r' || *after == tr::kCtrlZ) return false;
  line.next = size_t(after - base);
  line.lineFeeds = 1;
  return true;
#else
  (void)start, (void)base, (void)end, (void)n, (void)line;
  return false;
#endif
}

} // namespace

bool ScanFieldLine(size_t n, FieldLine &line) {
  Input &in = In();
  const tr::TextSource &src = in.source;
  if (src.eof || !src.pushed.empty() || n == 0 || n > kFieldsMax) return false;
  if (g_dialect->trace && kv::DebugLines()) return false;
  // The current character was taken from the buffer just before pos; the
  // first field starts there when the byte there is that character (its
  // text is the same either way).
  if (src.pos == 0) return false;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *const end = base + src.end;
  const unsigned char *start = base + src.pos - 1;
  if (*start != in.ch || !g_fieldFirst[*start]) return false;
  if (scanWindow(start, base, end, n, line)) return true;
  // Every run end closes a field, which must not be longer than a token.
  uint32_t lineFeeds = 0;
  size_t i = 0;
  for (const unsigned char *chunk = start; chunk < end; chunk += kChunk) {
    uint32_t bits = candidateBits(chunk);
    if (size_t(end - chunk) < kChunk) bits &= (1u << (end - chunk)) - 1;
    for (; bits != 0; bits &= bits - 1) {
      const unsigned char *const q = chunk + std::countr_zero(bits);
      const int c = *q;
      if (!g_runStops[c]) continue;
      if (!g_fieldEnd[c] || size_t(q - start) > kTokenMax) return false;
      line.fields[i].text = {reinterpret_cast<const char *>(start), size_t(q - start)};
      lineFeeds += c == '\n';
      start = q + 1;
      if (++i == n) {
        // The character after the last field becomes the current one as
        // the source's inline step would take it.
        if (start == end || *start == '\r' || *start == tr::kCtrlZ) return false;
        line.next = size_t(start - base);
        line.lineFeeds = lineFeeds;
        return true;
      }
      if (start == end || !g_fieldFirst[*start]) return false;
    }
    if (size_t(chunk + kChunk - start) > kTokenMax) return false;
  }
  return false;
}

namespace {

// The list's end found a chunk of the buffer at a time, from p (the current
// character, with no run under way): only the parentheses move the depth,
// and a run, which lies between two of the run ends, can be too long only
// where two of those lie more than a token apart. Returns the closing ")",
// or null where the byte-by-byte walk must decide: a NUL, carriage return or
// Ctrl-Z, two run ends too far apart, or the buffer's end before the close.
// The chunks may reach into the buffer's slack; what lies past its end is
// never used.
// The bits set in a chunk's line feeds, which are mostly none: without a
// processor's count instruction a count is a call.
inline uint32_t bitCount(uint32_t bits) { return bits == 0 ? 0 : uint32_t(std::popcount(bits)); }

const unsigned char *listEndByChunks(const unsigned char *p, const unsigned char *end,
                                     uint32_t &lineFeeds) {
#if defined(__SSE2__)
  const __m128i open = _mm_set1_epi8('('), close = _mm_set1_epi8(')');
  const __m128i comma = _mm_set1_epi8(','), lineFeed = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128(), cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8(char(tr::kCtrlZ));
  static_assert(tr::kReadSlack >= kChunk);
  int depth = 1;
  uint32_t feeds = 0;
  const unsigned char *lastEnd = p - 1; // where the last run could have started after
  for (const unsigned char *chunk = p; chunk < end; chunk += kChunk) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chunk));
    uint32_t valid = 0xffff;
    if (size_t(end - chunk) < kChunk) valid = (1u << (end - chunk)) - 1;
    const __m128i opens = _mm_cmpeq_epi8(x, open), closes = _mm_cmpeq_epi8(x, close);
    const __m128i lfs = _mm_cmpeq_epi8(x, lineFeed);
    const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, nul), _mm_cmpeq_epi8(x, cr)),
                                     _mm_cmpeq_epi8(x, ctrlZ));
    if (uint32_t(_mm_movemask_epi8(bad)) & valid) return nullptr;
    const uint32_t openBits = uint32_t(_mm_movemask_epi8(opens)) & valid;
    const uint32_t parenBits = uint32_t(_mm_movemask_epi8(_mm_or_si128(opens, closes))) & valid;
    const uint32_t lfBits = uint32_t(_mm_movemask_epi8(lfs)) & valid;
    const uint32_t endBits =
        uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(opens, closes),
                                                _mm_or_si128(lfs, _mm_cmpeq_epi8(x, comma))))) &
        valid;
    if (endBits != 0) {
      if (size_t(chunk + std::countr_zero(endBits) - lastEnd) > kTokenMax + 1) return nullptr;
      lastEnd = chunk + (31 - std::countl_zero(endBits));
    } else if (size_t(chunk + kChunk - lastEnd) > kTokenMax + 1) {
      return nullptr;
    }
    for (uint32_t bits = parenBits; bits != 0; bits &= bits - 1) {
      const int at = std::countr_zero(bits);
      if (openBits >> at & 1) {
        ++depth;
      } else if (--depth == 0) {
        lineFeeds = feeds + bitCount(lfBits & ((1u << at) - 1));
        return chunk + at;
      }
    }
    feeds += bitCount(lfBits);
  }
#else
  (void)p, (void)end, (void)lineFeeds;
#endif
  return nullptr;
}

} // namespace

bool detail::TakeListRestSlow() {
  Input &in = In();
  tr::TextSource &src = in.source;
  if (src.eof || !src.pushed.empty() || src.pos == 0) return false;
  if (g_dialect->trace && kv::DebugLines()) return false;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *const end = base + src.end;
  const unsigned char *p = base + src.pos - 1; // the current character, as in ScanFieldLine
  if (*p != in.ch) return false;
  // The current character was counted when it was taken, if a line feed.
  const uint32_t counted = in.ch == '\n' ? 1 : 0;
  uint32_t lineFeeds = 0;
  const unsigned char *close = g_chunkLists ? listEndByChunks(p, end, lineFeeds) : nullptr;
  if (close == nullptr) {
    int depth = 1;
    size_t run = 0; // the length of the run being read; 0 between tokens
    for (; p != end; ++p) {
      const int c = *p;
      if (c == 0 || c == '\r' || c == tr::kCtrlZ) return false;
      if (run != 0) {
        if (!(g_class[c] & kEnder)) {
          if (++run > kTokenMax) return false;
          continue;
        }
        run = 0;
        // A comma or a line feed goes with the run it ends; any other end
        // starts what comes next.
        if (c == ',' || c == '\n') {
          lineFeeds += c == '\n';
          continue;
        }
      }
      if (c <= ' ') {
        lineFeeds += c == '\n';
      } else if (!(g_class[c] & kPunct)) {
        run = 1;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        close = p;
        break;
      }
    }
    if (close == nullptr) return false;
  }
  g_tok.text[0] = ')';
  g_tok.text[1] = '\0';
  g_tok.size = 1;
  g_tok.kind = kTokPunct;
  g_tok.value = 0;
  src.lineFeeds += lineFeeds - counted;
  takeNext(in, close + 1, base);
  return true;
}

void TakeFieldLine(size_t n, const FieldLine &line) {
  Input &in = In();
  tr::TextSource &src = in.source;
  const Field &f = line.fields[n - 1];
  // A short field is copied in one load, as fastToken copies a run.
  static_assert(kChunk < kTokenMax);
  if (f.text.size() < kChunk)
    std::memcpy(g_tok.text, f.text.data(), kChunk);
  else
    std::memcpy(g_tok.text, f.text.data(), f.text.size());
  g_tok.text[f.text.size()] = '\0';
  g_tok.size = f.text.size();
  // The field's kind and a number's value in one look at its digits.
  int64_t value = 0;
  int kind = kTokNumber;
  for (const char c : f.text) {
    const unsigned digit = unsigned(c - '0');
    if (digit >= 10) {
      kind = kTokName;
      value = 0;
      break;
    }
    value = value * 10 + digit;
    if (value > INT32_MAX) value = INT32_MAX;
  }
  g_tok.kind = kind;
  g_tok.value = int32_t(value);
  const int c = static_cast<unsigned char>(src.buffer[line.next]);
  in.ch = c;
  src.pos = line.next + 1;
  src.lineFeeds += line.lineFeeds + (c == '\n');
}

namespace {

// The reader's steps over the buffer alone, for a look ahead that takes
// nothing: the current character and where the next lies, a step only where
// the source's inline step would hand the byte out as it is.
struct Ahead {
  const unsigned char *p, *end;
  int ch;
  uint32_t lineFeeds = 0; // those handed out since the current character

  bool step() {
    if (p == end || *p == '\r' || *p == tr::kCtrlZ) return false;
    ch = *p++;
    lineFeeds += ch == '\n';
    return true;
  }
  bool skipBlanks() {
    while (ch <= ' ')
      if (!step()) return false;
    return true;
  }
  // A run as fastToken reads it, from the current character on, into run:
  // false where fastToken would leave the token to the careful reader, or
  // where the character after it would not come by a plain step.
  bool takeRun(std::string_view &run) {
    const unsigned char *const first = p - 1;
    if (g_class[ch] & kPunct) return false;
    const unsigned char *const last = size_t(end - p) > kTokenMax - 1 ? p + (kTokenMax - 1) : end;
    const unsigned char *q = p;
    while (q != last && !g_runStops[*q])
      ++q;
    if (q == end) return false;
    const int next = *q;
    if (!(g_class[next] & kEnder)) return false;
    run = {reinterpret_cast<const char *>(first), size_t(q - first)};
    p = q + 1;
    lineFeeds += next == '\n';
    if (next == ',' || next == '\n') return step();
    ch = next;
    return true;
  }
};

// The look ahead from the current character, when the source's buffer holds
// it as it is: false in debug tracing, where every token is told, and where
// characters were taken back or the text has ended.
[[gnu::always_inline]] inline bool startAhead(Ahead &a) {
  Input &in = In();
  const tr::TextSource &src = in.source;
  if (src.eof || !src.pushed.empty() || src.pos == 0) return false;
  if (g_dialect->trace && kv::DebugLines()) return false;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  a = Ahead{base + src.pos, base + src.end, in.ch};
  // A run's text is taken from the buffer, so its first character must be
  // the one before the next: a blank before it makes it so, and the current
  // character was taken from there unless the source handed it out another
  // way.
  return a.ch <= ' ' || a.p[-1] == a.ch;
}

// The punctuation character at next - 1 becomes the current token, as
// GetToken reads it, after the line feeds on the way.
[[gnu::always_inline]] inline void takePunctBefore(size_t next, uint32_t lineFeeds) {
  Input &in = In();
  tr::TextSource &src = in.source;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  g_tok.text[0] = char(base[next - 1]);
  g_tok.text[1] = '\0';
  g_tok.size = 1;
  g_tok.kind = kTokPunct;
  g_tok.value = 0;
  src.lineFeeds += lineFeeds;
  takeNext(in, base + next, base);
}

using detail::g_breaks;
using detail::kRunLook;
using detail::runBreakBits;
using detail::RunBreaks;

void fillRunBreaks() {
  g_breaks = RunBreaks{};
  unsigned char bytes[256];
  size_t count = 0;
  for (int c = ' ' + 1; c < 256; ++c)
    if ((g_class[c] & (kPunct | kEnder)) || g_runStops[c]) bytes[count++] = uint8_t(c);
  // The walk keeps a blank as the current character after a run and ends a
  // list at ")" and a head at a line feed: all must end runs.
  for (int c : {int(' '), int(')'), int('\n')})
    if (!(g_class[c] & kEnder)) return;
  RunBreaks breaks;
  breaks.on = true;
  if (count != 0) {
    // Two ranges parted at the widest gap between the bytes.
    size_t split = 0;
    for (size_t i = 1; i < count; ++i)
      if (bytes[i] - bytes[i - 1] > bytes[split + 1] - bytes[split]) split = i - 1;
    if (count == 1) split = 0;
    const size_t second = count == 1 ? 0 : split + 1;
    breaks.from[0] = bytes[0];
    breaks.span[0] = uint8_t(bytes[count == 1 ? 0 : split] - bytes[0]);
    breaks.from[1] = bytes[second];
    breaks.span[1] = uint8_t(bytes[count - 1] - bytes[second]);
  }
#if defined(__SSE2__)
  for (int i = 0; i < 2; ++i) {
    breaks.fromBytes[i] = _mm_set1_epi8(char(breaks.from[i]));
    breaks.spanBytes[i] = _mm_set1_epi8(char(breaks.span[i]));
  }
#endif
  g_breaks = breaks;
}

// The n runs from the look's current character on, apart by one blank each,
// all in one look: true with the runs and the byte after the last run's end,
// as the walk takes them (no line feed on the way). The last run ends at any
// break, which then lies at *last.
[[gnu::always_inline]] inline bool lookRuns(const Ahead &a, size_t n, std::string_view *runs,
                                            const unsigned char *&last) {
#if defined(__SSE2__)
  if (!g_breaks.on) return false;
  // The look holds the source as it is from its current character on, which
  // lies just before p when it came from there.
  const unsigned char *const start = a.p - 1;
  if (size_t(a.end - start) < kRunLook || *start != a.ch) return false;
  uint32_t bits = runBreakBits(start);
  uint32_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    if (bits == 0) return false;
    const uint32_t at = uint32_t(std::countr_zero(bits));
    // An empty run is a break where a run starts: a blank too many, or
    // punctuation.
    if (at == from) return false;
    runs[i] = {reinterpret_cast<const char *>(start + from), at - from};
    if (i + 1 < n && start[at] != ' ') return false;
    bits &= bits - 1;
    from = at + 1;
  }
  last = start + from - 1;
  return true;
#else
  (void)a, (void)n, (void)runs, (void)last;
  return false;
#endif
}

// A pair's rest from the look's current character on, as ScanPairList says.
[[gnu::always_inline]] inline bool scanPair(Ahead a, const unsigned char *base, char notFirst,
                                            PairList &pair) {
  std::string_view runs[2];
  const unsigned char *last = nullptr;
  if (lookRuns(a, 2, runs, last) && *last == ')') {
    if (runs[1][0] == notFirst) return false;
    pair.first = runs[0];
    pair.second = runs[1];
    // What most pairs end in: the list's end, or the next pair after one
    // blank, found without a step.
    const unsigned char *const after = last + 1;
    if (after + 1 < a.end && after[0] == ' ' && after[1] == '(') {
      pair.next = size_t(after + 2 - base);
      pair.lineFeeds = 0;
      pair.opensNext = true;
      return true;
    }
    if (after < a.end && after[0] > ' ' && after[0] != '(') {
      pair.next = size_t(after - base);
      pair.lineFeeds = 0;
      pair.opensNext = false;
      return true;
    }
    a.p = after;
    a.ch = ')';
  } else {
    if (!a.skipBlanks() || !a.takeRun(pair.first)) return false;
    if (!a.skipBlanks() || !a.takeRun(pair.second) || pair.second[0] == notFirst) return false;
    if (!a.skipBlanks() || a.ch != ')') return false;
  }
  // What the source hands out after the ")" is the common step's to take
  // unless a plain "(" follows.
  pair.next = size_t(a.p - base);
  pair.lineFeeds = a.lineFeeds;
  pair.opensNext = a.step() && a.skipBlanks() && a.ch == '(';
  if (pair.opensNext) {
    pair.next = size_t(a.p - base);
    pair.lineFeeds = a.lineFeeds;
  }
  return true;
}

} // namespace

bool ScanPairList(char notFirst, PairList &pair) {
  Ahead a;
  if (!startAhead(a)) return false;
  return scanPair(a, reinterpret_cast<const unsigned char *>(In().source.buffer.data()), notFirst,
                  pair);
}

bool detail::ScanNextPairSlow(char notFirst, const PairList &prev, PairList &pair) {
  const tr::TextSource &src = In().source;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  // Taking prev would leave the byte after its "(" current, by the common
  // step when it is a plain byte of the buffer; the look starts there.
  const size_t at = prev.next;
  if (!prev.opensNext || at >= src.end || base[at] == '\r' || base[at] == tr::kCtrlZ) return false;
  const Ahead a{base + at + 1, base + src.end, base[at]};
  if (!scanPair(a, base, notFirst, pair)) return false;
  pair.lineFeeds += prev.lineFeeds + (base[at] == '\n');
  return true;
}

bool StartPairs(PairList &pair) {
  const Input &in = In();
  const tr::TextSource &src = in.source;
  if (src.eof || !src.pushed.empty() || src.pos == 0) return false;
  if (g_dialect->trace && kv::DebugLines()) return false;
  // Taking a pair that ends in the "(" would leave this character current,
  // taken from just before pos: the next pair's look starts there.
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  if (in.ch <= ' ' || base[src.pos - 1] != in.ch) return false;
  pair.next = src.pos - 1;
  pair.lineFeeds = 0;
  pair.opensNext = true;
  return true;
}

namespace {

// The common pairs after pair, as ScanNextPair's inline look finds each, at
// most max of them, with nothing but the place in the buffer and the line
// feeds carried from one to the next; pair becomes the last found. Stops
// at the first pair the look leaves to the walk.
size_t scanCommonPairs(char notFirst, PairList &pair, size_t max, std::string_view (*runs)[2]) {
  const tr::TextSource &src = In().source;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const size_t end = src.end;
  size_t at = pair.next;
  uint32_t lineFeeds = pair.lineFeeds;
  bool opens = pair.opensNext;
  const RunBreaks breaks = g_breaks; // not looked up again for every pair
  if (!breaks.on) return 0;
  size_t n = 0;
  for (; n < max && opens && at + kRunLook <= end; ++n) {
    const unsigned char *const start = base + at;
    uint32_t bits = runBreakBits(start, breaks);
    const uint32_t blank = uint32_t(std::countr_zero(bits | 1u << 31));
    bits &= bits - 1;
    const uint32_t close = uint32_t(std::countr_zero(bits | 1u << 31));
    if (blank == 0 || start[blank] != ' ' || close <= blank + 1 || start[close] != ')' ||
        start[blank + 1] == uint8_t(notFirst))
      break;
    const unsigned char *const after = start + close + 1;
    const size_t left = end - at - (close + 1);
    const size_t most = left < tr::kReadSlack ? left : tr::kReadSlack;
    runs[n][0] = {reinterpret_cast<const char *>(start), blank};
    runs[n][1] = {reinterpret_cast<const char *>(start + blank + 1), close - blank - 1};
    // Most pairs are followed by one blank and the next pair; the others by
    // blanks as the source's steps take them, up to the next "(" or to what
    // ends the run, within a load's room.
    if (most > 1 && after[0] == ' ' && after[1] == '(') {
      at += close + 3;
      continue;
    }
    size_t i = 0;
    uint32_t feeds = 0;
    for (; i < most && after[i] <= ' ' && after[i] != '\r' && after[i] != tr::kCtrlZ; ++i)
      feeds += after[i] == '\n';
    if (i == tr::kReadSlack) break;
    opens = i < left && after[i] == '(';
    if (opens) {
      at += close + 2 + i;
      lineFeeds += feeds;
    } else {
      at += close + 1;
    }
  }
  if (n != 0) {
    pair.first = runs[n - 1][0];
    pair.second = runs[n - 1][1];
    pair.next = at;
    pair.lineFeeds = lineFeeds;
    pair.opensNext = opens;
  }
  return n;
}

} // namespace

size_t ScanNextPairs(char notFirst, PairList &pair, size_t max, std::string_view (*runs)[2]) {
  size_t n = 0;
  for (;;) {
    n += scanCommonPairs(notFirst, pair, max - n, runs + n);
    // The pair that the look left, if any, through the walk.
    PairList next;
    if (n == max || !pair.opensNext || !ScanNextPair(notFirst, pair, next)) return n;
    runs[n][0] = next.first;
    runs[n][1] = next.second;
    pair = next;
    ++n;
  }
}

void TakePairList(const PairList &pair) { takePunctBefore(pair.next, pair.lineFeeds); }

bool ScanHeadList(size_t n, HeadList &head) {
  Ahead a;
  if (n == 0 || n > kHeadMax || !startAhead(a)) return false;
  const unsigned char *last = nullptr;
  if (lookRuns(a, n, head.fields, last) && (*last == ' ' || *last == '\n')) {
    // The blanks after the last run are the walk's to take.
    a.p = last + 1;
    a.ch = *last;
    a.lineFeeds = *last == '\n';
  } else {
    for (size_t i = 0; i < n; ++i)
      if (!a.skipBlanks() || !a.takeRun(head.fields[i])) return false;
  }
  if (!a.skipBlanks() || a.ch != '(') return false;
  head.next = size_t(a.p - reinterpret_cast<const unsigned char *>(In().source.buffer.data()));
  head.lineFeeds = a.lineFeeds;
  return true;
}

void TakeHeadList(const HeadList &head) { takePunctBefore(head.next, head.lineFeeds); }

namespace {

// TakeKeyword's way for what its common shape leaves: blanks as fastToken
// takes them, a "(" apart from its word, a word not of three or four
// characters.
[[gnu::noinline]] size_t takeKeywordSlow(const std::string_view *words, size_t n, bool open) {
  Input &in = In();
  tr::TextSource &src = in.source;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *p = base + src.pos;
  const unsigned char *const end = base + src.end;
  uint32_t lineFeeds = 0;
  int ch = in.ch;
  // The blanks and the "(" as fastToken would take them, the "(" its own
  // token; the first character of the word is then at p - 1.
  const auto skipBlanks = [&] {
    while (ch <= ' ') {
      if (p == end) return false;
      const int c = *p;
      if (c == '\r' || c == tr::kCtrlZ) return false;
      ++p;
      lineFeeds += c == '\n';
      ch = c;
    }
    return true;
  };
  if (!skipBlanks()) return 0;
  if (open) {
    if (ch != '(' || !(g_class['('] & kPunct) || p == end) return 0;
    // The character after the "(" comes by the common step.
    ch = *p++;
    if (ch == '\r' || ch == tr::kCtrlZ || ch == 0) return 0;
    lineFeeds += ch == '\n';
    if (!skipBlanks()) return 0;
  }
  // The word's first character must have come from the buffer as it is.
  if (p == base || p[-1] != ch) return 0;
  const unsigned char *const first = p - 1;
  const size_t room = size_t(end - first);
  for (size_t w = 0; w < n; ++w) {
    const std::string_view word = words[w];
    const size_t size = word.size();
    // The word, then the ender that closes its run, in the buffer; the
    // words are short, and most differ in their first character.
    if (size == 0 || size >= room || first[0] != uint8_t(word[0])) continue;
    size_t i = 1;
    while (i < size && first[i] == uint8_t(word[i]))
      ++i;
    if (i != size) continue;
    const int next = first[size];
    if ((next != ',' && next != '\n') || !(g_class[next] & kEnder)) return 0;
    // Copied from the buffer in one load of its slack, as fastToken copies
    // a short run.
    if (size < tr::kReadSlack)
      std::memcpy(g_tok.text, first, tr::kReadSlack);
    else
      std::memcpy(g_tok.text, first, size);
    g_tok.text[size] = '\0';
    g_tok.size = size;
    g_tok.kind = kTokName;
    g_tok.value = 0;
    src.lineFeeds += lineFeeds + (next == '\n');
    takeNext(in, first + size + 1, base);
    return w + 1;
  }
  return 0;
}

} // namespace

namespace {

// Whether a keyword may be taken in one look at all: not at the end, not
// after a pushed-back token, not in debug tracing.
[[gnu::always_inline]] inline bool keywordLookable(const Input &in) {
  const tr::TextSource &src = in.source;
  if (src.eof || !src.pushed.empty()) return false;
  return !(g_dialect->trace && kv::DebugLines());
}

// The common shape's first character: the word right after a line feed (and
// the "("), or the current character its first, with 8 bytes of the buffer
// from the position on; nullptr where the shape is not the common one.
[[gnu::always_inline]] inline const unsigned char *commonFirst(const Input &in, bool open) {
  const tr::TextSource &src = in.source;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *const p = base + src.pos;
  if (!g_keywordShape || src.pos == 0 || p[-1] != in.ch || src.end - src.pos < 8) return nullptr;
  if (in.ch == '\n') return !open ? p : *p == '(' ? p + 1 : nullptr;
  if (!open && in.ch > ' ') return p - 1;
  return nullptr;
}

// Takes the word of size at first, its comma right after it, in the common
// shape: false, nothing taken, where the byte after the comma is past the
// buffer's end, a carriage return or Ctrl-Z.
[[gnu::always_inline]] inline bool takeCommonWord(Input &in, const unsigned char *first,
                                                  size_t size) {
  tr::TextSource &src = in.source;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *const after = first + size + 1;
  if (after >= base + src.end) return false;
  const int c = *after;
  if (c == '\r' || c == tr::kCtrlZ) return false;
  std::memcpy(g_tok.text, first, tr::kReadSlack);
  g_tok.text[size] = '\0';
  g_tok.size = size;
  g_tok.kind = kTokName;
  g_tok.value = 0;
  // A line feed current was counted when it was taken.
  in.ch = c;
  src.pos = size_t(after + 1 - base);
  src.lineFeeds += c == '\n';
  return true;
}

} // namespace

size_t TakeKeyword(const std::string_view *words, size_t n, bool open) {
  Input &in = In();
  if (!keywordLookable(in)) return 0;
  // The common shape first: a comma after the word and a plain byte after
  // that, compared a word at a time.
  if (const unsigned char *const first = commonFirst(in, open)) {
    uint32_t head = 0;
    std::memcpy(&head, first, sizeof head);
    for (size_t w = 0; w < n; ++w) {
      const std::string_view word = words[w];
      const size_t size = word.size();
      if (size < 3 || size > 4) continue;
      // The word's bytes and, for three, its comma, as the load has them.
      const uint32_t want = uint32_t(uint8_t(word[0])) | uint32_t(uint8_t(word[1])) << 8 |
                            uint32_t(uint8_t(word[2])) << 16 |
                            uint32_t(size == 4 ? uint8_t(word[3]) : uint8_t(',')) << 24;
      if (std::endian::native != std::endian::little || head != want) continue;
      if (size == 4 && first[4] != ',') continue;
      if (!takeCommonWord(in, first, size)) break;
      return w + 1;
    }
  }
  return takeKeywordSlow(words, n, open);
}

size_t TakeKeyword(const Keywords &keys, bool open) {
  Input &in = In();
  if (!keywordLookable(in)) return 0;
  // The common shape in one load: the word and its comma under each mask.
  // Bytes past the buffer's end are the read's slack; a word that reaches
  // them is refused by takeCommonWord.
  if (const unsigned char *const first = commonFirst(in, open);
      std::endian::native == std::endian::little && first != nullptr) {
    uint64_t head = 0;
    std::memcpy(&head, first, sizeof head);
    for (size_t w = 0; w < keys.n; ++w) {
      if ((head & keys.mask[w]) != keys.want[w]) continue;
      if (!takeCommonWord(in, first, keys.words[w].size())) break;
      return w + 1;
    }
  }
  return takeKeywordSlow(keys.words, keys.n, open);
}

void UseDialect(const Dialect &dialect) {
  g_dialect = &dialect;
  detail::plain.traced = dialect.trace;
  fillClasses(dialect);
  fillFieldClasses();
  fillRunBreaks();
}

void ResetReader() {
  g_tok = Token{};
  g_errorLine = kFirstErrorLine;
  g_reportHook = nullptr;
}

const char *FieldText() { return (g_tok.kind & kTokField) ? g_tok.text : ""; }

void NextChar() { step(In()); }

int GetToken(int mask) {
  Input &in = In();
  g_tok.value = 0;
  const int kind = fastToken(in);
  if (kind == 0) return slowToken(in, mask);
  if (!(mask & kind)) reportUnaccepted(kind);
  return traced(kind);
}

void SetReportHook(void (*hook)()) { g_reportHook = hook; }

int NetlistError(const char *text) {
  if (g_reportHook) g_reportHook();
  char line[512];
  g_dialect->formatError(line, sizeof line, text);
  errorLine(line);
  std::snprintf(line, sizeof line, "Error on line %u near %s", unsigned(In().source.lineFeeds),
                g_tok.text);
  errorLine(line);
  return 0;
}

void StopRun(const char *text) {
  if (g_reportHook) g_reportHook();
  tr::StatusNext(g_errorLine, text);
  SwError("%s", text);
}

void NetlistFatal(const char *text) {
  NetlistError(text);
  frame::FatalError(kReaderFatal, LangStr(g_dialect->fatalText));
}

} // namespace netlist
