// The netlist extractors' token reader and error lines.
//
// Both netlist formats are read as tokens: single punctuation characters and
// runs of other characters that end at a format's own end characters. A run
// of decimal digits is a number, any other run a name. The two formats
// differ in their punctuation, end characters and message texts; a Dialect
// holds those differences, and each program chooses its own once, before
// the first token.
//
// A token keeps at most 80 characters; the 81st is reported once ("Token
// too long") and it and the rest of the run are read but not kept. Errors
// of the reader and of the grammars go to the error status lines, which
// start at line 11 and take two lines a report, and to the log; they do not
// stop the reading. A read error of the file is fatal.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "boarddb/services/args.h"
#include "translators/common/text_source.h"
#include "translators/netlist/netlist_input.h"

namespace netlist {

// Token kinds; a mask of them says which kinds the reader expects.
inline constexpr int kTokEnd = 1; // the end of the file: text "EOF"
inline constexpr int kTokName = 2;
inline constexpr int kTokNumber = 4;
inline constexpr int kTokPunct = 8;
inline constexpr int kTokAny = 15;
inline constexpr int kTokField = kTokName | kTokNumber;

inline constexpr size_t kTokenMax = 80;

struct Token {
  char text[kTokenMax + 1] = {};
  size_t size = 0; // the text's length: up to its first NUL
  int kind = 0;
  int32_t value = 0; // a number's value, saturated at 2147483647
};

struct Dialect {
  const char *punctuation; // characters that are tokens of their own
  const char *enders;      // characters that end a run (besides the end of the file)
  // Line 1 of an error report: the message text as a format with the text.
  int (*formatError)(char *dst, size_t size, const char *text);
  uint16_t punctNotAccepted; // message: punctuation where the mask has none
  uint16_t kindNotAccepted;  // message: a token of a kind the mask lacks
  uint16_t readError;        // message reported before a read error ends the run
  uint16_t fatalText;        // message: the fatal error's text
  bool trace;                // every token to the debug output in debug mode
};

// The code of the reader's fatal error.
inline constexpr int32_t kReaderFatal = 10204;

void UseDialect(const Dialect &dialect);

namespace detail {
inline Token current; // the reader's; read it through Tok()
} // namespace detail

// The current token. The grammars look at every token several times, so
// these cost no call.
inline const Token &Tok() { return detail::current; }
// The current token's text equals text.
inline bool TokIs(const char *text) {
  const char *t = detail::current.text;
  return t[0] == text[0] && (t[0] == '\0' || std::strcmp(t + 1, text + 1) == 0);
}
// The token's text when it is a name or a number; empty otherwise.
const char *FieldText();

// Reads the next token and returns its kind. A kind outside mask is
// reported (the token is read all the same).
int GetToken(int mask);

// The next character of the input; a read error reports the dialect's read
// error and ends the run.
void NextChar();

// A line of plain fields, looked at in the source's buffer before it is
// taken: a grammar that reads many entries of one shape (a keyword and a
// few fields) takes each such entry whole, as the fields' tokens one after
// another would, without a call per token. Only what reading the tokens one
// by one would take without a word is found: each field starts with a
// character above the blank and is not punctuation, runs to a comma or a line
// feed that ends runs, fits a token, and holds no NUL, carriage return or
// Ctrl-Z; the character after the last field's end lies in the buffer and
// is a plain one. Anything else, and every token in debug tracing, is left
// to GetToken.
struct Field {
  std::string_view text; // in the source's buffer: valid until the next read

  // kTokNumber when every character is a digit, else kTokName, as the
  // field's token would be.
  int kind() const {
    for (char c : text)
      if (unsigned(c - '0') >= 10) return kTokName;
    return kTokNumber;
  }
  // A number's value, held at the largest 32-bit value as a token's is.
  int32_t value() const {
    int64_t v = 0;
    for (char c : text) {
      v = v * 10 + (c - '0');
      if (v > INT32_MAX) v = INT32_MAX;
    }
    return int32_t(v);
  }
};
inline constexpr size_t kFieldsMax = 8;
struct FieldLine {
  Field fields[kFieldsMax];
  // The reader's: where the source goes on and the line feeds on the way.
  size_t next = 0;
  uint32_t lineFeeds = 0;
};
// Looks at the next n tokens (at most kFieldsMax), from the current
// character on: true when they are all plain fields as above. Takes nothing.
bool ScanFieldLine(size_t n, FieldLine &line);
// Takes the fields ScanFieldLine found, nothing read since: the reader is
// left as n calls of GetToken would leave it, the last field the current
// token. Nothing is reported, and the fields' texts stay valid until the
// next read.
void TakeFieldLine(size_t n, const FieldLine &line);

// The common line of plain fields, looked at in one step: the current
// character and what follows it up to a line feed, all of it in one look
// at the buffer (shorter than 32 characters, with the buffer going on for
// some way after it), every byte of it above the run ends but for commas,
// no field empty, and the character after the line feed a plain one. It is
// then what ScanFieldLine finds for as many fields as the line has, so that
// a grammar that knows the line's shape splits it at its commas itself.
// Anything else, and every token in debug tracing, is left to
// ScanFieldLine or GetToken.
struct PlainLine {
  const char *text = nullptr; // the line's first character, in the source's buffer
  uint32_t commas = 0;        // bit i: text[i] is a comma
  uint32_t size = 0;          // the characters before the line feed
  // The field from..to (to not included) of the line.
  std::string_view field(uint32_t from, uint32_t to) const { return {text + from, to - from}; }
};
inline bool ScanPlainLine(PlainLine &line);
// Takes the line ScanPlainLine found, nothing read since, as the tokens of
// its fields one after another would, its last field the current token:
// kind and value are those the field's token has. Nothing is reported.
inline void TakePlainLine(const PlainLine &line, int kind, int32_t value);

// Takes the rest of a list whose "(" has been read, through the ")" that
// closes it, as GetToken(kTokAny) calls until then would, when all of it
// lies in the source's buffer and reading it token by token would report
// nothing (no NUL, carriage return or Ctrl-Z, no run longer than a token):
// true then, with ")" the current token. False, with nothing taken,
// otherwise, and in debug tracing. Mostly the rest is one short line, such
// as "ATTR,(FONT,2),SIZE)", looked at in one step without a call.
inline bool TakeListRest();

// A two-field list, "(" first second ")", read up to its "(" (the current
// token), looked at in the source's buffer before it is taken, so that a
// grammar takes it whole when reading its tokens one by one would read two
// plain runs and a ")" and report nothing: each run fits a token, holds no
// NUL, and, with the blanks around it, lies in the buffer without a carriage
// return or Ctrl-Z; the second does not start with notFirst. When a "("
// follows the ")" as plainly, it is taken too, so that a grammar reads a
// run of such lists a step each. Anything else, and every token in debug
// tracing, is left to GetToken.
struct PairList {
  std::string_view first, second; // in the source's buffer: valid until the next read
  bool opensNext = false;         // a "(" follows the ")": it is taken too
  // The reader's: where the source goes on and the line feeds on the way.
  size_t next = 0;
  uint32_t lineFeeds = 0;
};
// Looks at the list's rest from the current character on: true when it is
// a plain pair as above. Takes nothing.
bool ScanPairList(char notFirst, PairList &pair);
// The pair that follows one found with opensNext, looked at where taking
// that one would leave the reader, before it is taken: true when it is as
// plain, and then pair is what ScanPairList would find there, but that its
// next and lineFeeds count from where prev started, so that taking pair
// takes both. A run of pairs is so looked at one after another and taken
// once, at its last; the texts of all of them stay valid until then. False,
// prev still to be taken, for anything else.
inline bool ScanNextPair(char notFirst, const PairList &prev, PairList &pair);
// A run of pairs whose first is looked at as those after it are: pair is
// made as if a pair before the current "(" had been found with opensNext
// and taken (taking it would take nothing), when the current character is
// a run's first, as the buffer holds it. False, with pair unchanged, where
// ScanPairList must look at the first pair, and in debug tracing.
bool StartPairs(PairList &pair);
// The pairs after pair, looked at one after another as ScanNextPair looks at
// each, at most max of them, in one call: their runs (pin, net) go to runs,
// and pair becomes the last of them found, whose taking takes them all.
// Returns how many were found: fewer than max where the next is not plain
// or there is none.
size_t ScanNextPairs(char notFirst, PairList &pair, size_t max, std::string_view (*runs)[2]);
// Takes the list ScanPairList found, nothing read since: the reader is left
// as the GetToken calls through the ")" (and the "(") would leave it, that
// ")" or "(" the current token. Nothing is reported. The texts of the
// fields may be gone: the next character may be read into the buffer.
void TakePairList(const PairList &pair);

// The head of a list: n plain runs (at most kHeadMax) after its "(" (the
// current token) and the "(" of the first list inside it, looked at and
// taken as ScanPairList and TakePairList look at and take a pair: the runs
// as plain as a pair's, the "(" after blanks alone.
inline constexpr size_t kHeadMax = 4;
struct HeadList {
  std::string_view fields[kHeadMax]; // in the source's buffer: valid until the next read
  size_t next = 0;
  uint32_t lineFeeds = 0;
};
bool ScanHeadList(size_t n, HeadList &head);
// The reader is left as the GetToken calls through the "(" would leave it.
void TakeHeadList(const HeadList &head);

// The next token taken in one look when it is one of a grammar's few
// keywords, without the walk of a token read: blanks, then one of words
// (each a short plain name: no digit first, no punctuation, no blank), an
// ender that goes with the run (a comma or a line feed) right after it, all
// of it in the source's buffer without a carriage return or Ctrl-Z, and not
// in debug tracing. With open, a "(" stands first, after the blanks, and its
// token is taken on the way. The reader is then left as GetToken(kTokAny)
// would leave it (twice with open), the word the current token: the word's
// index + 1 is returned. 0, with nothing taken, for anything else, which is
// GetToken's to read (and to report).
size_t TakeKeyword(const std::string_view *words, size_t n, bool open);

// A grammar's few keywords made ready for TakeKeyword's one look: each word
// of one to six characters with its comma as an 8-byte little-endian load
// of the buffer has them, and the mask of those bytes. Made once, at
// compile time, by the grammar that takes them.
inline constexpr size_t kKeywordsMax = 4;
struct Keywords {
  const std::string_view *words = nullptr;
  size_t n = 0;
  uint64_t want[kKeywordsMax] = {};
  uint64_t mask[kKeywordsMax] = {}; // 0: a word the one look leaves to the walk
};
template <size_t N> constexpr Keywords MakeKeywords(const std::string_view (&words)[N]) {
  static_assert(N <= kKeywordsMax);
  Keywords keys{.words = words, .n = N};
  for (size_t w = 0; w < N; ++w) {
    const std::string_view word = words[w];
    // A word with its comma past one load, or none, never matches: its
    // want has a bit its mask takes away.
    keys.want[w] = 1;
    if (word.empty() || word.size() > 6) continue;
    uint64_t want = uint64_t(uint8_t(',')) << (8 * word.size());
    for (size_t i = 0; i < word.size(); ++i)
      want |= uint64_t(uint8_t(word[i])) << (8 * i);
    keys.want[w] = want;
    keys.mask[w] = ~uint64_t(0) >> (8 * (7 - word.size()));
  }
  // The walk gives up on a word that another starts with; the one look
  // then leaves all the words to it, to give the same answer.
  for (size_t w = 0; w < N; ++w)
    for (size_t v = 0; v < N; ++v)
      if (v != w && words[v].starts_with(words[w])) {
        for (size_t u = 0; u < N; ++u)
          keys.mask[u] = 0;
        return keys;
      }
  return keys;
}
// TakeKeyword with words made ready: the same answer and the same reader
// after it, the common shape compared in one load for all the words.
size_t TakeKeyword(const Keywords &keys, bool open);

// The next token taken without a call when it is punctuation, as GetToken
// takes it: after blanks, all in the source's buffer without a carriage
// return or Ctrl-Z, with the character after it too, and not in debug
// tracing: true then, the reader left as GetToken(kTokAny) would leave it.
// False, with nothing taken, for anything else, which is GetToken's to read.
inline bool TakePunct();

// Reports text on the next two error status lines and in the log: the
// dialect's first line with text, then "Error on line N near TOKEN". 0.
int NetlistError(const char *text);
// NetlistError, then the fatal error 10204 with the dialect's fatal text.
[[noreturn]] void NetlistFatal(const char *text);
// Ends the run with the fatal error of the text (code 2), shown on the next
// error status line first: outside debug mode the fatal error itself goes
// to the log alone.
[[noreturn]] void StopRun(const char *text);

// Has hook called before every report of the reader: NetlistError,
// StopRun and the fatal errors that go through them. A program whose
// reports must come after what another thread was handed to write waits for
// that thread there. Null: nothing is called.
void SetReportHook(void (*hook)());

// Starts the reader state over: error lines at 11, a fresh token, no
// report hook.
void ResetReader();

// The plain line is looked at for every entry of a list: it costs no call.
namespace detail {
struct PlainTables {
  bool fieldFirst[256] = {}; // the bytes a plain field may start with
  uint8_t ceiling = 0;       // every byte that ends a run is at most this
  bool on = false;           // the dialect's lines may be looked at so
  bool traced = false;       // the dialect tells every token in debug mode
  bool punct[256] = {};      // the dialect's punctuation
  bool chunkLists = false;   // runs end at a line feed and "(),", which are tokens
};
inline PlainTables plain; // set by UseDialect
} // namespace detail

[[gnu::always_inline]] inline bool ScanPlainLine(PlainLine &line) {
#if defined(__SSE2__)
  constexpr size_t kLook = 16;
  static_assert(tr::kReadSlack >= kLook);
  const detail::PlainTables &t = detail::plain;
  Input &in = In();
  const tr::TextSource &src = in.source;
  if (!t.on || src.eof || !src.pushed.empty() || src.pos == 0) return false;
  if (t.traced && kv::DebugLines()) return false;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *const start = base + src.pos - 1;
  // The byte after the line feed is looked at too: the two looks end a byte
  // short of the buffer's end at least.
  if (src.pos + 2 * kLook > src.end || *start != in.ch || !t.fieldFirst[*start]) return false;
  const __m128i ceiling = _mm_set1_epi8(char(t.ceiling));
  const __m128i comma = _mm_set1_epi8(','), lineFeed = _mm_set1_epi8('\n');
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start + kLook));
  const auto bitsOf = [&](__m128i lowTest, __m128i highTest) {
    return uint32_t(_mm_movemask_epi8(lowTest)) | uint32_t(_mm_movemask_epi8(highTest)) << kLook;
  };
  const uint32_t lineFeeds = bitsOf(_mm_cmpeq_epi8(low, lineFeed), _mm_cmpeq_epi8(high, lineFeed));
  if (lineFeeds == 0) return false;
  const uint32_t size = uint32_t(std::countr_zero(lineFeeds));
  const uint32_t before = (1u << size) - 1;
  const uint32_t commas = bitsOf(_mm_cmpeq_epi8(low, comma), _mm_cmpeq_epi8(high, comma)) & before;
  const uint32_t candidates = bitsOf(_mm_cmpeq_epi8(_mm_max_epu8(low, ceiling), ceiling),
                                     _mm_cmpeq_epi8(_mm_max_epu8(high, ceiling), ceiling));
  // A field is empty where one of its ends follows another; the first byte
  // is no comma.
  const uint32_t ends = commas | 1u << size;
  if ((candidates & ~commas & before) != 0 || (ends & ends << 1) != 0) return false;
  const unsigned char after = start[size + 1];
  if (after == '\r' || after == tr::kCtrlZ) return false;
  line.text = reinterpret_cast<const char *>(start);
  line.commas = commas;
  line.size = size;
  return true;
#else
  (void)line;
  return false;
#endif
}

// The lists of a netlist are mostly runs apart by one blank, in a few
// dozen bytes: those are found in one look at the buffer, with one bit for
// each byte that may end a plain run (a blank or control byte, or a byte in
// one of two ranges that hold the dialect's punctuation and run ends), and
// anything else is left to the walk a character at a time. A run's bytes are
// then a plain subset of what that walk takes into a run, and its end is
// checked to be one the walk ends it at: a byte of the ranges that ends no
// run only sends its list to the walk. Here, as the pairs of a run are
// looked at without a call.
namespace detail {
inline constexpr size_t kRunLook = 2 * tr::kReadSlack;
struct RunBreaks {
  bool on = false;
  unsigned char from[2] = {' ', ' '}; // the ranges' first bytes
  unsigned char span[2] = {0, 0};     // and their last less their first
#if defined(__SSE2__)
  __m128i fromBytes[2] = {}, spanBytes[2] = {}; // each byte of them 16 times
#endif
};
inline RunBreaks g_breaks; // set by UseDialect

// The possible run ends among the kRunLook bytes at p, which lie in the
// buffer, by the ranges of breaks (g_breaks, or a caller's copy of it that
// stays in registers over a loop).
[[gnu::always_inline]] inline uint32_t runBreakBits(const unsigned char *p,
                                                    const RunBreaks &breaks = g_breaks) {
#if defined(__SSE2__)
  static_assert(kRunLook == 32);
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i from0 = breaks.fromBytes[0], span0 = breaks.spanBytes[0];
  const __m128i from1 = breaks.fromBytes[1], span1 = breaks.spanBytes[1];
  const auto bitsOf = [&](__m128i x) {
    const __m128i blanks = _mm_cmpeq_epi8(_mm_max_epu8(x, blank), blank);
    const __m128i in0 = _mm_sub_epi8(x, from0), in1 = _mm_sub_epi8(x, from1);
    const __m128i ranges = _mm_or_si128(_mm_cmpeq_epi8(_mm_max_epu8(in0, span0), span0),
                                        _mm_cmpeq_epi8(_mm_max_epu8(in1, span1), span1));
    return uint32_t(_mm_movemask_epi8(_mm_or_si128(blanks, ranges)));
  };
  return bitsOf(low) | bitsOf(high) << 16;
#else
  (void)p, (void)breaks;
  return ~0u;
#endif
}

// ScanNextPair's way for what its inline look leaves.
bool ScanNextPairSlow(char notFirst, const PairList &prev, PairList &pair);
} // namespace detail

// The common pair of a run, "pin net)" and the blanks after it, found in
// one look without a call: taking prev leaves its "(" the token and the
// byte after it, a run's first, the current character (the byte is no
// break, so no line end nor what the source turns into one).
[[gnu::always_inline]] inline bool ScanNextPair(char notFirst, const PairList &prev,
                                                PairList &pair) {
  using detail::kRunLook;
  const tr::TextSource &src = In().source;
  const size_t at = prev.next;
  if (prev.opensNext && detail::g_breaks.on && at + kRunLook <= src.end) {
    const unsigned char *const start =
        reinterpret_cast<const unsigned char *>(src.buffer.data()) + at;
    uint32_t bits = detail::runBreakBits(start);
    // The pin: a run up to one blank; the net: a run up to the ")".
    const uint32_t blank = uint32_t(std::countr_zero(bits | 1u << 31));
    bits &= bits - 1;
    const uint32_t close = uint32_t(std::countr_zero(bits | 1u << 31));
    if (blank != 0 && start[blank] == ' ' && close > blank + 1 && start[close] == ')' &&
        start[blank + 1] != uint8_t(notFirst)) {
      // The blanks after the ")" as the source's steps would take them,
      // up to the next "(" or to what ends the run, within a load's room.
      const unsigned char *const after = start + close + 1;
      const size_t left = src.end - at - (close + 1); // the bytes from after on
      const size_t most = left < tr::kReadSlack ? left : tr::kReadSlack;
      size_t i = 0;
      uint32_t feeds = 0;
      for (; i < most && after[i] <= ' ' && after[i] != '\r' && after[i] != tr::kCtrlZ; ++i)
        feeds += after[i] == '\n';
      if (i < tr::kReadSlack) {
        const bool opens = i < left && after[i] == '(';
        pair.first = {reinterpret_cast<const char *>(start), blank};
        pair.second = {reinterpret_cast<const char *>(start + blank + 1), close - blank - 1};
        pair.next = opens ? at + close + 2 + i : at + close + 1;
        pair.lineFeeds = prev.lineFeeds + (opens ? feeds : 0);
        pair.opensNext = opens;
        return true;
      }
    }
  }
  return detail::ScanNextPairSlow(notFirst, prev, pair);
}

[[gnu::always_inline]] inline bool TakePunct() {
  const detail::PlainTables &t = detail::plain;
  Input &in = In();
  tr::TextSource &src = in.source;
  if (src.eof || !src.pushed.empty() || (t.traced && kv::DebugLines())) return false;
  const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
  const unsigned char *p = base + src.pos;
  const unsigned char *const end = base + src.end;
  int ch = in.ch;
  uint32_t lineFeeds = 0;
  while (ch <= ' ') {
    if (p == end || *p == '\r' || *p == tr::kCtrlZ) return false;
    ch = *p++;
    lineFeeds += ch == '\n';
  }
  if (!t.punct[ch] || p == end || *p == '\r' || *p == tr::kCtrlZ) return false;
  Token &tok = detail::current;
  tok.text[0] = char(ch);
  tok.text[1] = '\0';
  tok.size = 1;
  tok.kind = kTokPunct;
  tok.value = 0;
  const int next = *p;
  in.ch = next;
  src.pos = size_t(p - base) + 1;
  src.lineFeeds += lineFeeds + (next == '\n');
  return true;
}

namespace detail {
// TakeListRest's way for what its one look leaves: the list's rest walked a
// chunk or a character at a time, as far as the buffer holds it.
bool TakeListRestSlow();
} // namespace detail

// The rest of a nested list within one look at the buffer: its ")" closing
// it within 31 bytes of the current character, no NUL, carriage return or
// Ctrl-Z before it, and the character after it a plain step of the source.
// Every run in the look is shorter than a token, so the walk would take the
// same ")" and report nothing. Anything else is the walk's.
[[gnu::always_inline]] inline bool TakeListRest() {
#if defined(__SSE2__)
  constexpr size_t kLook = 16;
  static_assert(2 * kLook <= kTokenMax);
  const detail::PlainTables &t = detail::plain;
  Input &in = In();
  tr::TextSource &src = in.source;
  if (t.chunkLists && !src.eof && src.pushed.empty() && src.pos != 0 &&
      src.pos + 2 * kLook <= src.end && !(t.traced && kv::DebugLines())) {
    const unsigned char *const base = reinterpret_cast<const unsigned char *>(src.buffer.data());
    const unsigned char *const start = base + src.pos - 1; // the current character
    if (*start == in.ch) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start + kLook));
      const auto bitsOf = [&](__m128i byte) {
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(low, byte))) |
               uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(high, byte))) << kLook;
      };
      const uint32_t opens = bitsOf(_mm_set1_epi8('('));
      const uint32_t parens = opens | bitsOf(_mm_set1_epi8(')'));
      int depth = 1;
      uint32_t close = 2 * kLook;
      for (uint32_t bits = parens; bits != 0; bits &= bits - 1) {
        const uint32_t at = uint32_t(std::countr_zero(bits));
        if (opens >> at & 1) {
          ++depth;
        } else if (--depth == 0) {
          close = at;
          break;
        }
      }
      if (close < 2 * kLook - 1) {
        const uint32_t through = (2u << close) - 1; // the bytes up to the ")"
        const uint32_t bad = bitsOf(_mm_setzero_si128()) | bitsOf(_mm_set1_epi8('\r')) |
                             bitsOf(_mm_set1_epi8(char(tr::kCtrlZ)));
        const int next = start[close + 1];
        if ((bad & through) == 0 && next != '\r' && next != tr::kCtrlZ) {
          const uint32_t feeds = bitsOf(_mm_set1_epi8('\n')) & through;
          Token &tok = detail::current;
          tok.text[0] = ')';
          tok.text[1] = '\0';
          tok.size = 1;
          tok.kind = kTokPunct;
          tok.value = 0;
          // A line feed current was counted when it was taken.
          src.lineFeeds += (feeds == 0 ? 0 : uint32_t(std::popcount(feeds))) -
                           (in.ch == '\n' ? 1 : 0) + (next == '\n' ? 1 : 0);
          in.ch = next;
          src.pos = size_t(start - base) + close + 2;
          return true;
        }
      }
    }
  }
#endif
  return detail::TakeListRestSlow();
}

[[gnu::always_inline]] inline void TakePlainLine(const PlainLine &line, int kind, int32_t value) {
  constexpr size_t kLook = 16;
  Input &in = In();
  tr::TextSource &src = in.source;
  Token &tok = detail::current;
  const char *const text = line.text;
  const uint32_t from = line.commas == 0 ? 0 : 32 - uint32_t(std::countl_zero(line.commas));
  const size_t size = line.size - from;
  // The field is copied in a load or two of fixed size, which stay inside the
  // buffer and its slack (the line starts two looks before its end at
  // least); what lies past the field is written over or never read.
  static_assert(2 * kLook <= kTokenMax);
  if (size < kLook)
    std::memcpy(tok.text, text + from, kLook);
  else
    std::memcpy(tok.text, text + from, 2 * kLook);
  tok.text[size] = '\0';
  tok.size = size;
  tok.kind = kind;
  tok.value = value;
  const size_t next = size_t(text - src.buffer.data()) + line.size + 1;
  const int c = static_cast<unsigned char>(src.buffer[next]);
  in.ch = c;
  src.pos = next + 1;
  src.lineFeeds += 1 + (c == '\n');
}

} // namespace netlist
