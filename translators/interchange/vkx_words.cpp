// The value words of the VKX records.
#include "translators/interchange/vkx_words.h"

#include <strings.h>

#include <cstring>
#include <span>

#include "translators/interchange/vkx_keywords.h"

namespace xchg {
namespace {

// Keeps the value words in static tables and converts between a value and its word by scanning the
// chosen table from the top. Writing skips rows marked readerOnly and reading skips rows marked
// writerOnly, so an alias or a one-way word needs just a flag on its row.
struct Word {
  const char *word; // as the writer writes it
  int value;
  int code = -1;           // keyword code where the word opens an element
  bool readerOnly = false; // another word the reader takes
  bool writerOnly = false; // written, never read
};

// UpperExact upper-cases the table's word but not the input, so the input must already be in
// capitals.
enum class Compare { UpperExact, Exact, CaseBlind };

// Value 21 has no row, so WordOf gives null for it. The spelling differs from the second-kind list
// in places: 6 is L here and Lev there.
constexpr Word kAttrOwnerKinds[] = {
    {"Ioerr", 0}, {"Header", 1}, {"DB", 2},    {"Sf", 3},     {"Ps", 4},     {"Name", 5},
    {"L", 6},     {"Thru", 7},   {"Sym", 8},   {"Pack", 9},   {"Comp", 10},  {"Net", 11},
    {"Conn", 12}, {"Obs", 13},   {"Text", 14}, {"Note", 15},  {"Color", 16}, {"Attr", 17},
    {"Rpt", 18},  {"Error", 19}, {"Eof", 20},  {"Count", 22},
};
constexpr Word kAttrSecondKinds[] = {
    {"IoErr", 0}, {"Header", 1}, {"Db", 2},    {"Sf", 3},      {"Ps", 4},     {"Name", 5},
    {"Lev", 6},   {"Thru", 7},   {"Sym", 8},   {"Pack", 9},    {"Comp", 10},  {"Net", 11},
    {"Conn", 12}, {"Obs", 13},   {"Text", 14}, {"Note", 15},   {"Color", 16}, {"Attr", 17},
    {"Rpt", 18},  {"Error", 19}, {"Eof", 20},  {"Noattr", 21}, {"Count", 22}, {"Pin", 23},
};
// The values have gaps at 17, 20 and 25, which is why each row states its value instead of relying
// on its position.
constexpr Word kAttrKinds[] = {
    {"Err", 0},
    {"AltSym", 1},
    {"Jumper", 2},
    {"Was", 3},
    {"User", 4},
    {"Height", 5},
    {"GroupRestrict", 6},
    {"ViaRestrict", 7},
    {"GateId", 8},
    {"NetMax", 9},
    {"NetMin", 10},
    {"NetParallel", 11},
    {"LevNet", 12},
    {"SourceFile", 13},
    {"ObsHole", 14},
    {"ReportComment", 15},
    {"NetSpace", 16},
    {"NetwidthByLev", 18},
    {"Named", 19},
    {"PadsFpXmod", 21},
    {"PadsFpYmod", 22},
    {"PadsCompXmod", 23},
    {"PadsCompYmod", 24},
    {"GateUIDAttr", 26},
    {"SourceModeAttr", 27},
};
constexpr Word kErrObjectKinds[] = {{"Comp", 10}, {"Conn", 12}, {"Obs", 13}};
// Value 6 has two rows: both words read back as 6, but ThermalRelief is the one written because
// Thermal is readerOnly.
constexpr Word kPadShapes[] = {
    {"UNDEF", 0, KEY_UNDEF},
    {"Round", 1, KEY_ROUND},
    {"Square", 2, KEY_SQUARE},
    {"Oblong", 3, KEY_OBLONG},
    {"Rect", 4, KEY_RECT},
    {"Oval", 5, KEY_OVAL},
    {"ThermalRelief", 6, KEY_THERMALRELIEF},
    {"Thermal", 6, KEY_THERMAL, true},
    {"Annular", 7, KEY_ANNULAR},
    // Only a record stored without the padstack store's checks holds it.
    {"Other", 8, KEY_OTHER, false, true},
};
constexpr Word kExitRules[] = {{"Std", 0}, {"Any", 1}, {"Long", 2}};
// Each value is a single bit and WordOf compares whole values, so a combination such as 3 (UP with
// DOWN) finds no word.
constexpr Word kDirections[] = {{"UP", 1}, {"DOWN", 2}, {"LEFT", 4}, {"RIGHT", 8}, {"NEXT", 16}};
constexpr Word kDiags[] = {{"Off", 0}, {"On", 1}, {"Max", 3}};

struct List {
  std::span<const Word> words;
  Compare compare;
};

List listOf(WordList l) {
  switch (l) {
  case WordList::AttrOwnerKind:
    return {kAttrOwnerKinds, Compare::UpperExact};
  case WordList::AttrSecondKind:
    return {kAttrSecondKinds, Compare::UpperExact};
  case WordList::AttrKind:
    return {kAttrKinds, Compare::UpperExact};
  case WordList::ErrObjectKind:
    return {kErrObjectKinds, Compare::UpperExact};
  case WordList::PadShape:
    return {kPadShapes, Compare::UpperExact};
  case WordList::ExitRule:
    return {kExitRules, Compare::Exact};
  case WordList::Direction:
    return {kDirections, Compare::CaseBlind};
  case WordList::Diag:
    return {kDiags, Compare::CaseBlind};
  }
  // A value outside the enumerators gets an empty list, so both lookups report no match.
  return {};
}

// word equals the list's word w by the list's rule.
bool same(const char *word, const char *w, Compare how) {
  switch (how) {
  case Compare::Exact:
    return std::strcmp(word, w) == 0;
  case Compare::CaseBlind:
    return strcasecmp(word, w) == 0;
  case Compare::UpperExact:
    // COMP matches the row Comp, while Comp as input fails at its second letter. A shorter input
    // fails at its terminator, so the loop never reads beyond it.
    for (; *w; ++w, ++word)
      if (*word != (*w >= 'a' && *w <= 'z' ? *w - 'a' + 'A' : *w)) return false;
    // Rejects input that continues after the table's word, such as COMPX.
    return *word == 0;
  }
  return false;
}

} // namespace

const char *WordOf(WordList list, int value) {
  for (const Word &w : listOf(list).words)
    if (w.value == value && !w.readerOnly) return w.word;
  return nullptr;
}

// Zero is a valid value in several lists, so callers must test for -1 rather than for zero.
int ValueOf(WordList list, const char *word) {
  if (!word) return -1;
  List l = listOf(list);
  for (const Word &w : l.words)
    if (!w.writerOnly && same(word, w.word, l.compare)) return w.value;
  return -1;
}

int PadShapeOf(int code) {
  for (const Word &w : kPadShapes)
    if (w.code == code && !w.writerOnly) return w.value;
  return -1;
}

} // namespace xchg
