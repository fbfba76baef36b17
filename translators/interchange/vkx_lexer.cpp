// The VKX lexer over the translators' text source.
#include "translators/interchange/vkx_lexer.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "frame/app.h"
#include "translators/common/status_lines.h"
#include "translators/common/text_source.h"
#include "translators/interchange/lexwarn.h"

namespace xchg {

// Splits a parenthesised text into tokens and leaves the current one in Lex. LexOpen must come
// first: it rebuilds the keyword hash table and clears the state in g. Each LexNext then skips
// blanks and comments and picks a reader by the next character; an opening parenthesis is read
// together with the token after it. LexSkip, LexRange and LexBool work on the token already in
// Lex. Warnings take two status lines each, and an error that cannot be passed over ends in fatal.
// Lex and g are shared, so one file is read at a time.
LexToken Lex;

namespace {

constexpr int kEnd = tr::kEndOfText;
constexpr int kMaxDepth = 9;       // parentheses nest at most this deep
constexpr int kFirstWarnLine = 22; // the warning lines start here
constexpr int kPathEntryMax = 255; // characters of one keyword path entry
constexpr int kSpareEntries = 100; // unknown words the table learns
constexpr int kSpareText = 1000;   // ... and the room for their texts

// Code and text come from one word, so they cannot disagree. The operands of ## and # are not
// expanded first, which is why KW(NULL) gives KEY_NULL and "NULL" although NULL is itself a macro.
#define KW(w)                                                                                      \
  { nullptr, KEY_##w, #w }
// The keywords in code order.
LexKeyword LexKeywordTable[kKeywordCount] = {
    KW(VKX),
    KW(BEGIN),
    KW(HEADER),
    KW(VERSION),
    KW(ENABLED),
    KW(LOCKED),
    KW(C),
    KW(L),
    KW(NORENAME),
    KW(MAJORREV),
    KW(MINORREV),
    KW(N),
    KW(P),
    KW(V),
    KW(W),
    KW(UID),
    KW(PLACESTRAT),
    KW(MATRIX),
    KW(CELL),
    KW(PROXPLACE),
    KW(CLUSTERASSIGN),
    KW(CLUSTERPLACE),
    KW(SEG),
    KW(SWAPPIN),
    KW(SWAPCOMP),
    KW(ALIGN),
    KW(FASTRECON),
    KW(GATESWAP),
    KW(ITERATIONS),
    KW(MATRXNOSWP),
    KW(MATRXNODRC),
    KW(CLASSIFY),
    KW(GRID),
    KW(VIAGRID),
    KW(USERDIV),
    KW(DISPLAYGRID),
    KW(PLACEGRID),
    KW(DETAILGRID),
    KW(ORIGIN),
    KW(DOTGRID),
    KW(BACKUPINTERVAL),
    KW(TIMEUSED),
    KW(INCHFACTOR),
    KW(BACKUPSWEEP),
    KW(MULTIVIA),
    KW(OFFGRID),
    KW(REPAIR),
    KW(COMPNAMENEED),
    KW(REFDESNEED),
    KW(COMPINNERNEED),
    KW(METRIC),
    KW(NOOBSEDIT),
    KW(NOCOMPEDIT),
    KW(ETCH),
    KW(COPPER),
    KW(SPARE),
    KW(UNUSED),
    KW(PLANE),
    KW(DOC),
    KW(DRILL),
    KW(RECONN),
    KW(VIEW),
    KW(RESUME),
    KW(HEIGHTKEEPIN),
    KW(HEIGHTKEEPOUT),
    KW(HOLE),
    KW(STRAT),
    KW(EDGECOLOR),
    KW(BACKGROUNDCOLOR),
    KW(OUTLINECOLOR),
    KW(NAMECOLOR),
    KW(HIGHLIGHTCOLOR),
    KW(DIAG),
    KW(DONE),
    KW(GROUPKEEPIN),
    KW(GROUPKEEPOUT),
    KW(VIACOLOR),
    KW(COMPINNER),
    KW(COMPOUTER),
    KW(COLOR),
    KW(BACKGROUND),
    KW(DEFAULT),
    KW(EDGE),
    KW(ERRCOLOR),
    KW(GENERATED),
    KW(ARC),
    KW(CIRCLE),
    KW(SHAVABLE),
    KW(POURED),
    KW(SHRINKED),
    KW(HEATHOLE),
    KW(NOFILL),
    KW(LINEFILL),
    KW(CROSSFILL),
    KW(SOLIDFILL),
    KW(ROT),
    KW(ORIG),
    KW(CREATED),
    KW(PASS),
    KW(HEUR),
    KW(MAZE),
    KW(PARTIAL),
    KW(DIR),
    KW(COST),
    KW(BOTTLENECK),
    KW(NEAREST),
    KW(ECO),
    KW(CDE),
    KW(STAIR),
    KW(VIAREDUCE),
    KW(FAST),
    KW(DISPERSION),
    KW(REROUTE),
    KW(VALUE),
    KW(VIA),
    KW(RETRY),
    KW(LIMIT),
    KW(ATTEMPTS),
    KW(BOX),
    KW(TT),
    KW(TV),
    KW(TP),
    KW(VV),
    KW(VP),
    KW(PP),
    KW(JUMPER),
    KW(TESTPT),
    KW(LATCHED),
    KW(ANYLOCK),
    KW(SYM),
    KW(DERIVED),
    KW(EXITRULE),
    KW(PREFERREDTHERMAL),
    KW(PREFERREDTHERMALRELIEF),
    KW(FORCEDTHERMAL),
    KW(FORCEDTHERMALRELIEF),
    KW(VIAUNDER),
    KW(PACKAGE),
    KW(RECONNECT),
    KW(RECONNEEDED),
    KW(NETVIARESTRICT),
    KW(TEMP),
    KW(HIGHLIGHT),
    KW(COMP),
    KW(R),
    KW(ROUTABLE),
    KW(NONELECTRIC),
    KW(CLUSTER),
    KW(GROUP),
    KW(PLACED),
    KW(KEY),
    KW(MIRROR),
    KW(MIRRORED),
    KW(FIXED),
    KW(COMPNAME),
    KW(REFDES),
    KW(SYMNAME),
    KW(THRU),
    KW(PADSTACK),
    KW(UNDEF),
    KW(ROUND),
    KW(SQUARE),
    KW(OBLONG),
    KW(RECT),
    KW(OVAL),
    KW(ANNULAR),
    KW(THERMAL),
    KW(THERMALRELIEF),
    KW(LGTHERMAL),
    KW(NONPLATED),
    KW(NET),
    KW(MAX),
    KW(SHOVE),
    KW(RIPUP),
    KW(PINNAME),
    KW(SHARE),
    KW(WEIGHT),
    KW(CRN),
    KW(OBS),
    KW(OUTLINE),
    KW(KEEPOUT),
    KW(KEEPIN),
    KW(AVOID),
    KW(NOVIA),
    KW(PART),
    KW(DATUM),
    KW(NOCONNECT),
    KW(NULL),
    KW(DETAIL),
    KW(COMPKEEPIN),
    KW(COMPKEEPOUT),
    KW(COMPOUTLINE),
    KW(INSERTIONOUTLINE),
    KW(NONET),
    KW(ANYNET),
    KW(CW),
    KW(CCW),
    KW(WIDTH),
    KW(TEXT),
    KW(NOTE),
    KW(ATTR),
    KW(H),
    KW(RAD),
    KW(ASPECT),
    KW(CHARROT),
    KW(STATIC),
    KW(FREE),
    KW(COMPDETAIL),
    KW(COMPVALUE),
    KW(SYMDETAIL),
    KW(OTHER),
    KW(ERROR),
    KW(ERR),
    KW(OBJECT),
    KW(OFFSET),
    KW(AUTHORIZE),
    KW(MZ),
    KW(CHECKVALUE),
    KW(ERRKIND),
    KW(REPORT),
    KW(OUTPUT),
    KW(COLORSET),
    KW(DEVICE),
    KW(DISPLAYPRECISION),
    KW(DRILLCHART),
    KW(ROTATEANGLE),
    KW(ANGLESNAP),
    KW(PINTESTPOINTS),
    KW(DRLCHARTLOC),
    KW(DRLCHARTTEXTHEIGHT),
    KW(DRLCHARTLINEWIDTH),
    KW(DRILLSIZE),
    KW(DIAM),
    KW(SYMBOL),
    KW(DRLTOL),
    KW(DRLNOTE),
    KW(END),
    KW(APERTURE),
    KW(DCODE),
    KW(KIND),
    KW(SHAPE),
    KW(HEIGHT),
    KW(ANGLE),
    KW(PINMAP),
    KW(DBUID),
    KW(DBPIN),
    KW(ORIGINUID),
    KW(ORIGINPIN),
    KW(MIN),
};
#undef KW

// The state of the file being read, which LexOpen sets back. path is indexed by depth, which is 1
// inside the first parenthesis, so path[0] stays empty.
struct State {
  tr::TextSource src;
  bool open = false;
  int ch = ' ';      // the character after the current token
  uint32_t line = 0; // line feeds read
  int depth = 0;
  char path[kMaxDepth + 1][kPathEntryMax + 1] = {};
  int warnLine = kFirstWarnLine;
  LexKeyword *buckets[kLexBuckets] = {};
  LexKeyword spare[kSpareEntries] = {};
  int spareUsed = 0;
  char spareText[kSpareText] = {};
  int spareTextLeft = kSpareText; // the texts are taken from the end
};

State g;
LexFatalRoutine g_fatal = nullptr;

// A routine set by LexSetFatalRoutine goes first and may leave by a throw or a jump. If it
// returns, frame::FatalError takes over, because callers have no path for carrying on.
[[noreturn]] void fatal(int32_t code, const char *detail) {
  if (g_fatal) g_fatal(code, detail);
  frame::FatalError(code, detail);
}

// The end of the file ends nothing by itself: it is only an error when a
// token must begin there.
void readChar() {
  int c = tr::GetChar(g.src);
  // The count moves on when the line feed becomes the look-ahead, so a word that ends its line has
  // already raised it when its token is returned.
  if (c == '\n') ++g.line;
  g.ch = c;
}

[[noreturn]] void endOfFile() {
  // A failed read is told apart from a text that ends too soon; for the latter the message depends
  // on whether no, one or more parentheses are still open.
  uint16_t id = g.src.readError ? 43230 : g.depth == 0 ? 43231 : g.depth == 1 ? 43232 : 43233;
  char text[kWarnTextMax + 1];
  if (!LangTest(id, kWarnTextMax, text)) std::snprintf(text, sizeof text, "Msg %u", unsigned(id));
  LexFatal(text);
}

// These tests do not depend on the locale, and kEnd (-1) matches none of them, so the collecting
// loops stop at the end of the file.
bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Collects a token's characters into Lex.string: the first 200 are kept,
// the first one beyond them is reported with warnId, the rest are dropped.
struct Collector {
  uint16_t warnId;
  int len = 0;
  bool warned = false;
  // Lex.string is emptied at once and stays terminated after each character, because a warning
  // raised halfway prints it as the current token.
  explicit Collector(uint16_t id) : warnId(id) { Lex.string[0] = 0; }
  void add(int c) {
    if (len < kLexTextMax) {
      Lex.string[len++] = char(c);
      Lex.string[len] = 0;
    } else if (!warned) {
      warned = true;
      LexWarnMsg(warnId);
    }
  }
};

void readQuoted() {
  Lex.kind = LEX_WORD;
  Collector text(43254);
  readChar();
  for (;;) {
    // The text so far is returned as a word; the missing end is reported by the next LexNext,
    // which finds kEnd.
    if (g.ch == kEnd) return;
    // A quoted text cannot span lines. The line feed stays in ch, and the next LexNext skips it as
    // a blank.
    if (g.ch == '\n') {
      LexWarnMsg(43253);
      return;
    }
    // A quote ends the text unless another follows at once; the pair stands for one quote, so
    // "A""B" gives A"B.
    if (g.ch == '"') {
      readChar();
      if (g.ch != '"') return;
    }
    text.add(g.ch);
    readChar();
  }
}

void readWord() {
  Lex.kind = LEX_WORD;
  Collector text(43255);
  while (isLetter(g.ch) || isDigit(g.ch) || g.ch == '*') {
    // Unquoted words are folded to upper case because the keyword table and LexBool compare
    // exactly, in upper case. Quoted text keeps its case.
    text.add(g.ch >= 'a' && g.ch <= 'z' ? g.ch - 'a' + 'A' : g.ch);
    readChar();
  }
}

// The decimal value of an optional sign and the digits after it; whatever
// follows them is ignored. Held at the 32-bit limits.
int32_t integerValue(const char *s) {
  bool negative = *s == '-';
  if (negative) ++s;
  int64_t v = 0;
  for (; isDigit(*s); ++s) {
    v = v * 10 + (*s - '0');
    // Holding v at 2147483648 keeps the next multiplication far inside 64 bits however many digits
    // follow, and still lets -2147483648 be reached. So 9999999999 ends as 2147483647 and
    // -9999999999 as -2147483648.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  v = negative ? -v : v;
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

void readNumber() {
  Collector text(43258);
  // Minus signs and points are taken anywhere, so 12-5 is one token, of value 12, and 1.2.3 is one
  // token, of value 1.2.
  while (isDigit(g.ch) || g.ch == '-' || g.ch == '.') {
    text.add(g.ch);
    readChar();
  }
  if (std::strchr(Lex.string, '.')) {
    Lex.kind = LEX_REAL;
    double v = 0.0;
    const char *s = Lex.string, *e = s + std::strlen(s);
    if (std::from_chars(s, e, v).ec != std::errc()) v = 0.0;
    Lex.real = v;
    // The limits are tested before the cast, since converting a double outside the int32_t range
    // is undefined. Inside it the fraction is dropped: 2.9 gives 2 and -2.9 gives -2.
    Lex.value = v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : int32_t(v);
  } else {
    Lex.kind = LEX_INT;
    Lex.value = integerValue(Lex.string);
    Lex.real = Lex.value;
  }
}

void setPath(int d, const char *text) { std::snprintf(g.path[d], sizeof g.path[d], "%s", text); }

// Takes an unknown word into the table with KEY_ERROR, so that it is
// reported once only; nothing when the spare entries or their room are used
// up.
void learnUnknown(const char *word) {
  // The word is copied because the table keeps only a pointer and the next token overwrites
  // Lex.string. The size includes the final zero: FOO takes 4 bytes, so as the first word it lies
  // at offset 996 of 1000.
  int size = int(std::strlen(word)) + 1;
  if (g.spareUsed >= kSpareEntries || size > g.spareTextLeft) return;
  g.spareTextLeft -= size;
  char *text = g.spareText + g.spareTextLeft;
  std::memcpy(text, word, size_t(size));
  LexKeyword &e = g.spare[g.spareUsed++];
  e = {nullptr, KEY_ERROR, text};
  LexDefine(&e);
}

void readOpen() {
  // The depth is raised before the next token is read, so nested openings are counted as they
  // come. This also bounds the recursion between LexNext and readOpen: the tenth open level is
  // fatal.
  int d = ++g.depth;
  if (d > kMaxDepth) {
    char text[kWarnTextMax + 1];
    if (!LangTest(43286, kWarnTextMax, text)) std::snprintf(text, sizeof text, "Msg 43286");
    LexFatal(text);
  }
  readChar();
  LexNext();
  // The first token of a coordinate is already consumed here and only its kind is replaced. For
  // (100 200) the caller gets LEX_COORD with 100 in Lex.value and Lex.real, and the next LexNext
  // gives 200.
  if (Lex.kind != LEX_WORD) {
    Lex.kind = LEX_COORD;
    setPath(d, "COORD");
  } else if (std::strcmp(Lex.string, kUnsetWord) == 0) {
    Lex.kind = LEX_STARS;
    setPath(d, "COORD");
  } else {
    Lex.kind = LEX_KEY;
    setPath(d, Lex.string);
    int code = LexLookup(Lex.string);
    // An unknown keyword still opens a group with a valid code, so the caller can pass over it
    // with LexSkip. Once learned, the word is found with KEY_ERROR and this warning is not
    // repeated.
    Lex.value = code < 0 ? KEY_ERROR : code;
    if (code < 0) {
      LexWarnMsg(43211);
      learnUnknown(Lex.string);
    }
  }
}

void resetTable() {
  std::memset(g.buckets, 0, sizeof g.buckets);
  // LexDefine takes a non-null next as a sign that the entry is already linked, so the links of
  // the previous file must go first. Clearing the buckets also drops learned words and entries
  // added from outside, which need LexDefine again after each LexOpen.
  for (LexKeyword &e : LexKeywordTable)
    e.next = nullptr;
  g.spareUsed = 0;
  g.spareTextLeft = kSpareText;
  for (LexKeyword &e : LexKeywordTable)
    LexDefine(&e);
}

// Gives LexWarn the signature that the shared LexWarnMsg calls; the result is not used here.
int warnRoutine(const char *text) {
  LexWarn(text);
  return 0;
}

} // namespace

// Everything is reset before the file is tried, so after a result of 0 the keyword table is filled
// and Lex is empty, but no file is open.
int LexOpen(const char *path) {
  if (g.open) tr::CloseSource(g.src);
  g.open = false;
  resetTable();
  // The blank stands in for a look-ahead: the first LexNext skips it and so reads the first
  // character of the file.
  g.ch = ' ';
  g.line = 0;
  g.depth = 0;
  g.warnLine = kFirstWarnLine;
  std::memset(g.path, 0, sizeof g.path);
  Lex = LexToken{};
  if (!path || !tr::OpenSource(g.src, path)) return 0;
  g.open = true;
  return 1;
}

void LexClose() {
  if (!g.open) ComErrInt(43220, 432);
  tr::CloseSource(g.src);
  g.open = false;
}

void LexNext() {
  Lex.value = 0;
  Lex.real = 0.0;
  for (;;) {
    // This test comes first in each round, so a comment or blanks running to the end of the file
    // also lead here.
    if (g.ch == kEnd) endOfFile();
    if (g.ch > 127) {
      LexWarnMsg(43251);
      readChar();
    } else if (isSpace(g.ch)) {
      readChar();
    } else if (g.ch == '!') {
      while (g.ch != '\n' && g.ch != kEnd)
        readChar();
      if (g.ch == '\n') readChar();
    } else {
      break;
    }
  }
  // ch holds the first character of the token, and each reader leaves in it the first character it
  // did not use.
  if (g.ch == '"') {
    readQuoted();
  } else if (isLetter(g.ch) || g.ch == '*') {
    readWord();
  } else if (g.ch == '(') {
    readOpen();
  } else if (g.ch == ')') {
    Lex.kind = LEX_CLOSE;
    std::strcpy(Lex.string, ")");
    readChar();
    // A stray closing parenthesis at the outermost level has nothing to
    // close.
    if (g.depth > 0) --g.depth;
  } else if (isDigit(g.ch) || g.ch == '-') {
    readNumber();
  } else {
    // The character becomes a one-character word and is consumed, so reading moves on. It is
    // stored before the warning, which then names it.
    Lex.kind = LEX_WORD;
    Lex.string[0] = char(g.ch);
    Lex.string[1] = 0;
    readChar();
    LexWarnMsg(43259);
  }
}

// Passes over the rest of the group that encloses the current token and reads the token after its
// closing parenthesis. In (A x (B 1) y) z, a call at x goes to level 1 at B, back to 0, then to -1
// at the last parenthesis, and leaves z current. A token must follow, since LexNext treats the end
// of the file as fatal.
void LexSkip() {
  if (Lex.kind == LEX_CLOSE) {
    LexNext();
    return;
  }
  int level = 0;
  while (level >= 0) {
    if (Lex.kind == LEX_KEY || Lex.kind == LEX_COORD || Lex.kind == LEX_STARS)
      ++level;
    else if (Lex.kind == LEX_CLOSE)
      --level;
    LexNext();
  }
}

// Both limits are allowed, and a number written with a point is refused even when it is whole. The
// token stays current, so the caller takes Lex.value and then calls LexNext itself.
int LexRange(int32_t low, int32_t high) {
  if (Lex.kind != LEX_INT) {
    LexWarnMsg(43001);
    return 0;
  }
  if (Lex.value < low || Lex.value > high) {
    char text[256];
    kv::MsgFormat<43274>(text, sizeof text, int(low), int(high));
    LexWarn(text);
    return 0;
  }
  return 1;
}

// Unlike LexRange, this moves past the value it used. An unknown word or a number other than 0 and
// 1 is reported, counts as true and is passed over too.
int LexBool() {
  static const char *const kTrue[] = {"YES", "Y", "ON", "TRUE"};
  static const char *const kFalse[] = {"NO", "N", "OFF", "FALSE"};
  int result = 1;
  if (Lex.kind == LEX_INT) {
    if (Lex.value == 0)
      result = 0;
    else if (Lex.value != 1)
      LexWarnMsg(43005);
  } else if (Lex.kind == LEX_WORD) {
    bool known = false;
    for (const char *w : kTrue)
      known = known || std::strcmp(Lex.string, w) == 0;
    for (const char *w : kFalse)
      if (std::strcmp(Lex.string, w) == 0) known = true, result = 0;
    if (!known) LexWarnMsg(43005);
  } else {
    // With no value present, as at a closing parenthesis, the answer is true and the token is left
    // for the caller.
    return 1;
  }
  LexNext();
  return result;
}

void LexWarn(const char *text) {
  char line[512];
  kv::MsgFormat<43241>(line, sizeof line, text);
  tr::ErrorLine(g.warnLine, line);
  std::string where = "  ";
  if (g.depth >= 3) {
    where += LangStr(43242);
    where += ' ';
    // At depth 5 this joins levels 3, 4 and 5 with slashes. The second bound is needed because
    // readOpen reports the tenth level with depth already at 10, one past the last path entry.
    for (int d = 3; d <= g.depth && d <= kMaxDepth; ++d) {
      if (d > 3) where += '/';
      where += g.path[d];
    }
    where += ' ';
  } else if (g.depth == 1) {
    where += LangStr(43243);
    where += ' ';
    where += g.path[1];
    where += ' ';
  }
  if (Lex.string[0]) {
    where += LangStr(43244);
    where += ' ';
    where += Lex.string;
    where += ' ';
  }
  char count[128];
  kv::MsgFormat<43245>(count, sizeof count, int(g.line));
  where += count;
  tr::ErrorLine(g.warnLine, where.c_str());
}

void LexWarnMsg(uint16_t id) { xchg::LexWarnMsg(id, &warnRoutine); }

void LexFatal(const char *text) {
  // The reason is shown and logged first, because fatal may not come back and carries only the
  // general text of 43299.
  LexWarn(text);
  fatal(43299, LangStr(43299));
}

void LexSetFatalRoutine(LexFatalRoutine routine) { g_fatal = routine; }

int LexHash(const char *word) {
  const auto *p = reinterpret_cast<const signed char *>(word);
  // Reading signed bytes gives the same hash whether or not plain char is signed. An empty word
  // returns early, as the loop below would start past its final zero.
  if (!*p) return 0;
  // For CW: 67 * 310 = 20770, then 87 + 20770 * 9 = 187017, which is 55945 in 16 bits and -9591
  // when signed, so the bucket is 9591 % kLexBuckets.
  uint16_t h = uint16_t(int16_t(*p) * 310);
  for (++p; *p; ++p)
    h = uint16_t(int(*p) + int(h) * 9);
  int v = int16_t(h);
  if (v < 0) v = -v; // -32768 becomes 32768
  return v % kLexBuckets;
}

// Links the entry itself, not a copy, so the entry and its text must outlive their use in the
// table.
void LexDefine(LexKeyword *entry) {
  if (entry->next) ComErrInt(43265, 917);
  LexKeyword *&head = g.buckets[LexHash(entry->text)];
  // A second entry with the same text would hide the first, as new entries go to the head and
  // LexLookup stops at the first match.
  for (const LexKeyword *e = head; e; e = e->next)
    if (std::strcmp(e->text, entry->text) == 0) fatal(43284, entry->text);
  entry->next = head;
  head = entry;
}

int LexLookup(const char *word) {
  for (const LexKeyword *e = g.buckets[LexHash(word)]; e; e = e->next)
    if (std::strcmp(e->text, word) == 0) return e->code;
  return -1;
}

uint32_t LexLine() { return g.line; }
int LexDepth() { return g.depth; }
// The pointer leads into the live path: the entry outlasts its group and is overwritten when
// another group opens at the same depth.
const char *LexPath(int d) { return d >= 0 && d <= kMaxDepth ? g.path[d] : ""; }

} // namespace xchg
