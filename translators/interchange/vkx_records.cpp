// The element tables of the VKX records, walked by one writer, one reader
// and one lister.
#include "translators/interchange/vkx_records.h"

#include <cstring>
#include <vector>

#include "boarddb/core/name.h"
#include "boarddb/interchange/emit.h"
#include "boarddb/services/args.h"
#include "translators/interchange/vkx_lexer.h"
#include "translators/interchange/vkx_words.h"

namespace xchg {
namespace {

// A keyword as the reader codes it and the writer spells it.
struct Kw {
  // The reader compares this with the code readWith takes from the current token: a keyword's
  // value, -1 for a coordinate, -3 for a token that can open no element.
  int code;
  const char *word;
};
// Pastes KEY_ before the first argument, so the constant and the written spelling stand side by
// side; the spelling is given separately because its case is what the writer puts out.
#define K(code, word) (Kw{KEY_##code, word})

// When the writer writes an element.
struct When {
  // The mode governs the writer. The reader looks at it in take alone, where WriteOnly makes an
  // element unreadable, and the lister ignores it.
  enum Mode { Always, VOrSet, IfSet, ReadOnly, WriteOnly } mode;
  // The table works this out from the record on each walk, also while reading, where it has no
  // effect.
  bool set; // the field is not at its default (a flag set, a value not 0)
  bool eol; // a line end follows the element
};
When always(bool eol = false) { return {When::Always, true, eol}; }
When vOrSet(bool set, bool eol = false) { return {When::VOrSet, set, eol}; }
When ifSet(bool set, bool eol = false) { return {When::IfSet, set, eol}; }
When readOnly() { return {When::ReadOnly, false, false}; }
When writeOnly(bool set) { return {When::WriteOnly, set, false}; }

// What the reader takes for one number; a value outside low..high gives
// warning warn (0: the range warning of LexRange). In a file older than
// Version 3300 a rotation is in whole degrees, -90 to 360.
struct Rule {
  // Both bounds are inclusive.
  int32_t low, high;
  uint16_t warn;
  // When true and the file is older than kDegreesVersion, Reader::integer replaces low..high by
  // -90..360 and multiplies the number by 60, so that the field holds the same unit for old and
  // new files.
  bool degrees = false;
};
// The range test cannot fail here, but the token must still be an integer; another kind gives
// warning 43001.
constexpr Rule kAny{INT32_MIN, INT32_MAX, 0};
constexpr Rule kAbove0{1, INT32_MAX, 43003};
constexpr Rule kNonNeg{0, INT32_MAX, 43004};
constexpr Rule range(int32_t low, int32_t high) { return {low, high, 0}; }
constexpr int16_t kDegreesVersion = 3300;

// Board coordinates are written relative to the reference point.
enum class Rel { None, X, Y };

template <class T> struct Num {
  // A reference into the record. T is deduced const for the writer and plain for the reader, so
  // one table line serves both.
  T &field;
  Rule rule = kAny;
  // Only Writer::value looks at this. The reader stores the number as it stands in the file and
  // adds no reference point back.
  Rel rel = Rel::None;
};
template <class T> Num<T> num(T &f, Rule r = kAny, Rel rel = Rel::None) { return {f, r, rel}; }

// Flags: the element's value is the bit, or its inverse; SetOnly elements
// set the bit and never clear it.
enum class Sense { Set, Inverted, SetOnly };

// A word that names a value of a field.
struct Choice {
  // Since -1 is also the reader's code for a coordinate, tables of bare words belong with word(),
  // which compares text. In choice() or bitChoice() such a table would match a coordinate.
  int code;         // keyword code of a presence word; -1 for a bare word
  const char *word; // the first word of a value is the one written
  // For choice() and word() this is the whole value of the field; for bitChoice() it is the bit to
  // test or set.
  int value;
  // Writer::find skips such an entry, so an old or second spelling can be read but is not written
  // back. Writer::bitChoice does not look at this member and relies on the order of the list.
  bool readerOnly = false; // another word the reader takes for the value
};

// A word-valued element: what the reader takes for a word of no entry
// (warning warn in debug mode only, when warn is not 0), what the writer
// writes for a value of no entry (kErrorWord: the word Error, counted), and
// whether the writer quotes the word.
struct WordRule {
  // Stored into the field when no word matches, so unlike a bad number, a bad word does change the
  // record.
  int readerFallback;
  uint16_t warn;
  const char *writerFallback;
  bool quoted;
};

// What the writer writes for bits none of whose words is set: a word, or
// nothing (kNoWord), or the word Error, counted (kErrorWord).
inline constexpr const char *kNoWord = "";
inline constexpr const char *kErrorWord = nullptr;

// ---- the writer --------------------------------------------------------

struct Writer {
  // A reference to the caller's options, so errors counted during one element table add up over
  // all the records written with them.
  WriteOptions &opt;
  // The writer checks no ranges. This exists so that the shared tables can form their layer rules
  // with any IO type.
  int32_t layerCount() const { return INT32_MAX; }
  bool verbose() const { return opt.v; }
  bool clearances() const { return opt.clearances; }

  // Example: an enabled component has its disabled bit clear, so its Enabled element, a VOrSet
  // one, is left out unless opt.v is on.
  bool shown(const When &w) const {
    switch (w.mode) {
    case When::Always:
      return true;
    case When::VOrSet:
      return opt.v || w.set;
    case When::IfSet:
    case When::WriteOnly:
      return w.set;
    case When::ReadOnly:
      return false;
    }
    return false;
  }
  void close(const When &w) { EmitClose(w.eol ? 1 : 0); }

  template <class T> void value(const Num<T> &n) {
    // The subtraction is done in 64 bits so that it cannot overflow. A field of 2000000000 with a
    // reference of -1000000000 gives 3000000000, which is then held at 2147483647.
    int64_t v = n.field;
    // The unset value stays as it is; a shifted value that leaves 32 bits
    // is held at their limits, never wrapped.
    if (n.rel != Rel::None && v != kUnset) {
      v -= n.rel == Rel::X ? opt.refX : opt.refY;
      if (v > INT32_MAX) v = INT32_MAX;
      if (v < INT32_MIN) v = INT32_MIN;
    }
    EmitLong(int32_t(v));
  }
  // The fold over the comma operator emits the values left to right, in the order in which
  // Reader::nums expects them.
  template <class... T> void nums(Kw k, When w, Num<T>... values) {
    if (!shown(w)) return;
    EmitOpen(k.word);
    (value(values), ...);
    close(w);
  }
  // With Inverted the file states the opposite of the stored bit: a component with
  // COMP_FLAG_DISABLED set is written as Enabled with Off. Set and SetOnly write alike.
  template <class T> void flag(Kw k, When w, const T &flags, unsigned bit, Sense s = Sense::Set) {
    if (!shown(w)) return;
    bool on = (flags & bit) != 0;
    boolean(k, w, s == Sense::Inverted ? !on : on);
  }
  // Written as the bare word when the bit is set and not at all when it is clear, whatever opt.v
  // says, so a clear bit leaves no trace in the file.
  template <class T> void presence(Kw k, const T &flags, unsigned bit) {
    if (!(flags & bit)) return;
    EmitOpen(k.word);
    EmitClose(0);
  }
  template <class T> void boolField(Kw k, When w, const T &field) {
    if (shown(w)) boolean(k, w, field != 0);
  }
  // On is implied by the bare word and spelled out only under opt.v; Off must be spelled out in
  // either case, or the element would read as on.
  void boolean(Kw k, When w, bool on) {
    EmitOpen(k.word);
    if (!on)
      EmitStr("Off");
    else if (opt.v)
      EmitStr("On");
    close(w);
  }
  void real(Kw k, When w, const double &field, uint16_t) {
    if (!shown(w)) return;
    EmitOpen(k.word);
    EmitReal(field);
    close(w);
  }
  // The record holds a name handle, not text. The string is looked up here and quoted; the last
  // parameter, the reader's warning, is unused.
  void name(Kw k, When w, const uint32_t &handle, uint16_t) {
    if (!shown(w)) return;
    EmitOpen(k.word);
    EmitQuote(NameStr(handle));
    close(w);
  }
  // A coordinate has no keyword and no When, so it is written for each record whose table has one.
  // Passing board as false leaves both halves unshifted, for positions that are not in the board's
  // frame.
  template <class T> void pos(const T &x, const T &y, bool board = true) {
    EmitOpen("");
    value(Num<const T>{x, kAny, board ? Rel::X : Rel::None});
    value(Num<const T>{y, kAny, board ? Rel::Y : Rel::None});
    EmitClose(0);
  }
  // Returns the first entry with this value that is not readerOnly, so a field value of 0 among
  // the text types gives Free and not Static. Null means that the value has no word to write.
  template <class T, size_t N> const Choice *find(const T &field, const Choice (&list)[N]) {
    for (const Choice &c : list)
      if (c.value == int(field) && !c.readerOnly) return &c;
    return nullptr;
  }
  // Counts the failure in opt.errors and still returns a word, so the element stays complete and
  // the writing goes on.
  const char *orError(const Choice *c) {
    if (c) return c->word;
    ++opt.errors;
    return "Error";
  }
  template <class T, size_t N>
  void choice(const T &field, const Choice (&list)[N], bool eol = false) {
    // The keyword is itself the value, so the element has no content. A value without an entry
    // still gives an element, named Error.
    EmitOpen(orError(find(field, list)));
    EmitClose(eol ? 1 : 0);
  }
  template <class T, size_t N>
  void word(Kw k, When w, const T &field, const Choice (&list)[N], const WordRule &rule) {
    if (!shown(w)) return;
    const Choice *c = find(field, list);
    // Three steps: the word of the value, else the rule's fallback, else Error. Only the last is
    // counted, so an aperture kind of 0 is written Undefined without raising the error count.
    const char *text = c ? c->word : rule.writerFallback ? rule.writerFallback : orError(nullptr);
    EmitOpen(k.word);
    if (rule.quoted)
      EmitQuote(text);
    else
      EmitStr(text);
    close(w);
  }
  template <class T, size_t N>
  void bitChoice(const T &field, const Choice (&list)[N], unsigned, const char *fallback,
                 bool eol = false) {
    const char *word = nullptr;
    // The first entry whose bit is set wins, so the order of the list decides when several are
    // set. A routing pass with both 0x40 and 0x80 is written Reroute, as that entry stands before
    // CDE.
    for (const Choice &c : list)
      if (!word && (field & unsigned(c.value))) word = c.word;
    if (!word) word = fallback;
    // This compares pointers, not text, so a caller must pass kNoWord itself and not some other
    // literal.
    if (word == kNoWord) return;
    if (!word) {
      ++opt.errors;
      word = "Error";
    }
    EmitOpen(word);
    EmitClose(eol ? 1 : 0);
  }
  // A pad's shape element: the shape word and its extents, one for the
  // round and square shapes, four for the others, none for UNDEF; a shape
  // that has no word is written (Error n) and counted.
  void padShape(const PadShape &pad) {
    const char *w = WordOf(WordList::PadShape, pad.shape);
    EmitOpen(w ? w : "Error");
    if (!w) {
      ++opt.errors;
      EmitLong(pad.shape);
    } else if (pad.shape == PAD_ROUND || pad.shape == PAD_SQUARE) {
      // The reader copies this single extent to all four, so the other three are not kept in the
      // file for these shapes.
      EmitLong(pad.extent[0]);
    } else if (pad.shape != PAD_UNDEF) {
      for (int32_t e : pad.extent)
        EmitLong(e);
    }
    EmitClose(0);
  }
  // Elements that a table line cannot express go to the caller's callback at this place in the
  // order. The codes serve the reader and the lister and are ignored here; without a callback
  // nothing is written.
  template <class R, class... C> void custom(Custom what, const R &rec, C...) {
    if (opt.custom) opt.custom(what, &rec, opt);
  }
};

// ---- the reader --------------------------------------------------------

struct Reader {
  const ReadContext &ctx;
  // Fixed when the Reader is made. The lexer moves on once an element is taken, so later lines of
  // the table must compare with this and not with the current token.
  int code;          // the element's keyword code; -1 for a coordinate
  // One Reader handles one element, yet every line of its table runs. Once this is set the
  // remaining lines do nothing, so the first line that matches a code wins.
  bool done = false; // the element was found
  // Names the custom element that matched, which readWith passes to its caller; None means that
  // the table dealt with the element itself.
  Custom customSeen = Custom::None;
  int32_t layerCount() const { return ctx.layerCount; }
  bool verbose() const { return false; }
  bool clearances() const { return true; }

  // Takes the element when it is this one, and moves to its first value.
  bool take(Kw k, When w) {
    // Marks the element as found before its values are checked. An element with a bad value
    // therefore still counts as read, after its warning, and not as unknown.
    if (done || k.code != code || w.mode == When::WriteOnly) return false;
    done = true;
    LexNext();
    return true;
  }
  // The current token as a value of rule r, into v; consumed when taken.
  bool integer(const Rule &r, int32_t &v) {
    // Example: in an old file 90 passes the -90..360 range and is stored as 5400, whereas a file
    // of version 3300 or later has to say 5400 itself.
    Rule use = r;
    if (r.degrees && ctx.version < kDegreesVersion) use = {-90, 360, 0};
    if (Lex.kind != LEX_INT) {
      LexWarnMsg(43001);
      return false;
    }
    // A refused number is not consumed and v is left alone; it is still the current token when the
    // caller goes on.
    if (Lex.value < use.low || Lex.value > use.high) {
      if (use.warn)
        LexWarnMsg(use.warn);
      else
        LexRange(use.low, use.high);
      return false;
    }
    v = Lex.value;
    if (r.degrees && ctx.version < kDegreesVersion) v *= 60;
    LexNext();
    return true;
  }
  // A field takes the low bits of the value where it is narrower.
  template <class T> static void store(T &field, int32_t v) { field = T(uint32_t(v)); }

  // The element's When matters here only for WriteOnly; a value at its default is read like any
  // other.
  template <class... T> void nums(Kw k, When w, Num<T>... values) {
    if (!take(k, w)) return;
    readAll(values...);
  }
  // Every value of an element or none: one that breaks its rule leaves the
  // fields as they were.
  template <class... T> void readAll(Num<T>... values) {
    // Values are collected here first and stored only after the last one has passed. For PlaceGrid
    // with 100 and -5, the -5 gives warning 43004 and both fields keep what they had. The && stops
    // at the first failure, so later values are not read and give no further warnings.
    int32_t got[sizeof...(T)];
    size_t i = 0;
    bool ok = true;
    ((ok = ok && integer(values.rule, got[i++])), ...);
    if (!ok) return;
    // The second fold walks the same array again from its start, pairing each number with its
    // field.
    i = 0;
    (store(values.field, got[i++]), ...);
  }
  template <class T> void flag(Kw k, When w, T &flags, unsigned bit, Sense s = Sense::Set) {
    if (!take(k, w)) return;
    // The sense is turned round before the bit is touched: Enabled with a false value sets the
    // disabled bit, and with a true value clears it.
    bool on = LexBool() != 0;
    if (s == Sense::Inverted) on = !on;
    if (on)
      flags = T(flags | bit);
    else if (s != Sense::SetOnly)
      flags = T(flags & ~bit);
  }
  // More lenient than the writer, which gives only the bare word: a value after the word is read
  // too, and a false one clears the bit.
  template <class T> void presence(Kw k, T &flags, unsigned bit) { flag(k, always(), flags, bit); }
  template <class T> void boolField(Kw k, When w, T &field) {
    if (take(k, w)) field = T(LexBool() ? 1 : 0);
  }
  void real(Kw k, When w, double &field, uint16_t warn) {
    if (!take(k, w)) return;
    // The field changes only for a real token above 0. Any other token, or a real of 0 or less,
    // gives the warning and keeps the old value.
    if (Lex.kind == LEX_REAL && Lex.real > 0)
      field = Lex.real;
    else
      LexWarnMsg(warn);
  }
  void name(Kw k, When w, uint32_t &handle, uint16_t warn) {
    if (!take(k, w)) return;
    // Only a word makes a new handle; on any other token the field keeps its old one. The token is
    // left current in both cases.
    if (Lex.kind == LEX_WORD)
      handle = NameCreate(Lex.string);
    else
      LexWarnMsg(warn);
  }
  // A coordinate element: the first half came with the parenthesis, the
  // second must be an integer.
  template <class T> void pos(T &x, T &y, bool = true) {
    // Code -1 stands for both forms of a coordinate, an integer first half and a row of stars,
    // which reads as kUnset.
    if (done || code != -1) return;
    done = true;
    int32_t first = Lex.kind == LEX_STARS ? kUnset : Lex.value;
    LexNext();
    int32_t second;
    // Neither half is stored before the second has been read, so a broken coordinate leaves the
    // old position whole.
    if (!integer(kAny, second)) return;
    store(x, first);
    store(y, second);
  }
  template <class T, size_t N> void choice(T &field, const Choice (&list)[N], bool = false) {
    if (done) return;
    // Reader-only entries are matched as well: Static and Free both give text type 0. A keyword
    // that is not in the list leaves done unset, for the next table line to try.
    for (const Choice &c : list)
      if (c.code == code) {
        done = true;
        store(field, c.value);
        LexNext();
        return;
      }
  }
  // A bare word compared without regard to case; another word gives
  // fallback (warning warn in debug mode only).
  template <class T, size_t N>
  void word(Kw k, When w, T &field, const Choice (&list)[N], const WordRule &rule) {
    // Unlike integer, this leaves the word as the current token after using it.
    if (!take(k, w)) return;
    // Entries marked readerOnly count here, which is how the drawing aperture shapes other than
    // LINE are still understood.
    for (const Choice &c : list)
      if (Lex.kind == LEX_WORD && strcasecmp(Lex.string, c.word) == 0) {
        store(field, c.value);
        return;
      }
    // Outside debug mode an unknown word passes silently and only the fallback value shows it.
    if (DebugMode && rule.warn) LexWarnMsg(rule.warn);
    store(field, rule.readerFallback);
  }
  template <class T, size_t N>
  void bitChoice(T &field, const Choice (&list)[N], unsigned clear, const char *, bool = false) {
    if (done) return;
    for (const Choice &c : list)
      if (c.code == code) {
        done = true;
        // The mask clears the whole group first, so one choice replaces another and the unrelated
        // bits stay. A routing pass word of 0x1002 read with CDE becomes 0x1080: Maze goes,
        // Enabled remains.
        field = T((field & ~clear) | unsigned(c.value));
        LexNext();
        return;
      }
  }
  // A shape element: UNDEF clears the extents; a round or square shape's
  // one extent stands for all four; the other shapes read four, each 0 or
  // more, and keep those read before a bad one.
  void padShape(PadShape &pad) {
    // done must be tested first, because after a match the current token is no longer the
    // element's keyword.
    const int shape = done || Lex.kind != LEX_KEY ? -1 : PadShapeOf(code);
    if (shape < 0) return;
    done = true;
    LexNext();
    // The shape is stored before its extents are checked, so a bad extent leaves the new shape
    // together with old extents.
    pad.shape = uint8_t(shape);
    if (shape == PAD_UNDEF) {
      for (int32_t &e : pad.extent)
        e = 0;
      return;
    }
    int32_t v;
    if (shape == PAD_ROUND || shape == PAD_SQUARE) {
      if (integer(kNonNeg, v))
        for (int32_t &e : pad.extent)
          e = v;
      return;
    }
    // Example: Rect with 10, 20 and -1 sets the first two extents, warns at the third with 43004
    // and leaves the last two as they were.
    for (int32_t &e : pad.extent) {
      if (!integer(kNonNeg, v)) return;
      e = v;
    }
  }
  // Claims the element but does not move the lexer: the keyword or coordinate is still the current
  // token when the caller's own parser takes over. The record is not touched.
  template <class R, class... C> void custom(Custom what, R &, C... codes) {
    if (done) return;
    const bool mine = (... || (codes == code));
    if (mine) {
      done = true;
      customSeen = what;
    }
  }
};

// ---- the lister --------------------------------------------------------

struct Lister {
  // Called once for each name a table line answers to, with data passed through unchanged.
  void (*each)(const ElementInfo &, void *);
  void *data;
  int32_t layerCount() const { return INT32_MAX; }
  bool verbose() const { return false; }
  bool clearances() const { return true; }
  // The ElementInfo is a temporary, so a callback that wants to keep it has to copy it.
  void put(int code, const char *word) { each({code, word}, data); }
  // The When is ignored, so the list holds read-only and write-only elements as well as those both
  // sides use.
  template <class... T> void nums(Kw k, When, Num<T>...) { put(k.code, k.word); }
  template <class T> void flag(Kw k, When, T &, unsigned, Sense = Sense::Set) {
    put(k.code, k.word);
  }
  template <class T> void presence(Kw k, T &, unsigned) { put(k.code, k.word); }
  template <class T> void boolField(Kw k, When, T &) { put(k.code, k.word); }
  void real(Kw k, When, double &, uint16_t) { put(k.code, k.word); }
  void name(Kw k, When, uint32_t &, uint16_t) { put(k.code, k.word); }
  // A coordinate is listed under -1, the same code the reader gives it.
  template <class T> void pos(T &, T &, bool = true) { put(-1, ""); }
  // One table line gives several entries here, since each word of the list is an element keyword
  // of its own; reader-only words are included.
  template <class T, size_t N> void choice(T &, const Choice (&list)[N], bool = false) {
    for (const Choice &c : list)
      put(c.code, c.word);
  }
  template <class T, size_t N> void word(Kw k, When, T &, const Choice (&)[N], const WordRule &) {
    put(k.code, k.word);
  }
  template <class T, size_t N>
  void bitChoice(T &, const Choice (&list)[N], unsigned, const char *, bool = false) {
    for (const Choice &c : list)
      put(c.code, c.word);
  }
  void padShape(PadShape &) {
    // The shapes need a list here because the reader and the writer find them through the
    // functions of vkx_words, not through a Choice table. A new shape has to be added in both
    // places to be listed.
    static const Kw shapes[] = {K(UNDEF, "UNDEF"),
                                K(ROUND, "Round"),
                                K(SQUARE, "Square"),
                                K(OBLONG, "Oblong"),
                                K(RECT, "Rect"),
                                K(OVAL, "Oval"),
                                K(THERMALRELIEF, "ThermalRelief"),
                                K(THERMAL, "Thermal"),
                                K(ANNULAR, "Annular")};
    for (const Kw &k : shapes)
      put(k.code, k.word);
  }
  // Custom elements have no spelling in the tables, so they are listed by code only, one entry for
  // each code that opens them.
  template <class R, class... C> void custom(Custom, R &, C... codes) { (put(codes, ""), ...); }
};

// ---- the tables ----------------------------------------------------------
//
// IO is the writer, the reader or the lister; S the record, const for the
// writer. Each list is in the order the writer writes the elements.

template <class IO, class S> void elements(IO &io, S &h, Db *) {
  // Grid is the one grid that must be at least 1; the others also take 0. The last parameter of
  // each elements function is a null pointer whose type alone picks the table, so it must not be
  // dereferenced.
  io.nums(K(GRID, "Grid"), always(true), num(h.Grid, kAbove0));
  io.nums(K(VIAGRID, "ViaGrid"), always(true), num(h.ViaGrid, kNonNeg));
  io.nums(K(USERDIV, "UserDiv"), always(true), num(h.UserDiv, kNonNeg));
  io.nums(K(DISPLAYGRID, "DisplayGrid"), always(true), num(h.DisplayGrid, kNonNeg));
  io.nums(K(PLACEGRID, "PlaceGrid"), always(true), num(h.PlaceGrid[0], kNonNeg),
          num(h.PlaceGrid[1], kNonNeg));
  io.nums(K(DETAILGRID, "DetailGrid"), always(true), num(h.DetailGrid[0], kNonNeg),
          num(h.DetailGrid[1], kNonNeg));
  io.nums(K(DOTGRID, "DotGrid"), always(true), num(h.DotGrid[0], kNonNeg),
          num(h.DotGrid[1], kNonNeg));
  io.nums(K(DISPLAYPRECISION, "DisplayPrecision"), always(true), num(h.DisplayPrecision, kNonNeg));
  io.nums(K(ORIGIN, "Origin"), always(true), num(h.Origin[0], kNonNeg, Rel::X),
          num(h.Origin[1], kNonNeg, Rel::Y));
  // The factor must be a real above 0, or warning 43112 is given and the board keeps the one it
  // has.
  io.real(K(INCHFACTOR, "InchFactor"), always(true), h.InchFactor, 43112);
  // A board without a view (height 0) has no view position, and nothing
  // moves it with the board: written as stored, it reads back the same.
  const bool viewSet = h.View[3] > 0;
  io.nums(K(VIEW, "View"), vOrSet(viewSet, true),
          num(h.View[0], kAny, viewSet ? Rel::X : Rel::None),
          num(h.View[1], kAny, viewSet ? Rel::Y : Rel::None), num(h.View[2], kNonNeg),
          num(h.View[3], kNonNeg));
  // Resume[0] doubles as the mark that there is a resume point: when it is kUnset the element is
  // written only under opt.v. Its five values are taken together, so a pass outside 0..8 discards
  // the position as well.
  io.nums(K(RESUME, "Resume"), vOrSet(h.Resume[0] != kUnset, true), num(h.resumePass, range(0, 8)),
          num(h.Resume[0], kAny, Rel::X), num(h.Resume[1], kAny, Rel::Y), num(h.Resume[2]),
          num(h.Resume[3]));
  // The board stores the opposite bit, so a true OffGrid clears DB_FLAG_ONGRID.
  io.flag(K(OFFGRID, "OffGrid"), always(), h.flags, DB_FLAG_ONGRID, Sense::Inverted);
  io.flag(K(MULTIVIA, "MultiVia"), always(), h.flags, DB_FLAG_MULTIVIA);
  io.flag(K(METRIC, "Metric"), always(), h.flags, DB_FLAG_METRIC);
  io.presence(K(RECONN, "Reconn"), h.flags, DB_FLAG_RECONN);
  io.presence(K(REPAIR, "Repair"), h.flags, DB_FLAG_REPAIR);
  io.presence(K(REFDESNEED, "RefDesNeed"), h.flags, DB_FLAG_REFDES_NEED);
  // Another word for RefDesNeed on the same bit, taken when reading and not written.
  io.flag(K(COMPNAMENEED, "CompNameNeed"), readOnly(), h.flags, DB_FLAG_REFDES_NEED);
  io.presence(K(COMPINNERNEED, "CompInnerNeed"), h.flags, DB_FLAG_COMP_INNER_NEED);
  io.presence(K(NOOBSEDIT, "NoObsEdit"), h.flags, DB_FLAG_NO_OBS_EDIT);
  io.presence(K(NOCOMPEDIT, "NoCompEdit"), h.flags, DB_FLAG_NO_COMP_EDIT);
  io.boolField(K(BACKUPSWEEP, "BackupSweep"), always(), h.BackupSweep);
  io.nums(K(BACKUPINTERVAL, "BackupInterval"), always(), num(h.BackupInterval, range(0, 60)));
  io.nums(K(TIMEUSED, "TimeUsed"), always(true), num(h.TimeUsed, kNonNeg));
  io.nums(K(ROTATEANGLE, "RotateAngle"), always(true), num(h.RotateAngle, range(0, 21540)));
  io.nums(K(ANGLESNAP, "AngleSnap"), always(true), num(h.AngleSnap, range(0, 5400)));
  io.boolField(K(PINTESTPOINTS, "PinTestPoints"), always(true), h.PinTestPoints);
  io.nums(K(DRLCHARTLOC, "DrlChartLoc"), always(true), num(h.DrlChartLoc[0], kAny, Rel::X),
          num(h.DrlChartLoc[1], kAny, Rel::Y));
  io.nums(K(DRLCHARTTEXTHEIGHT, "DrlChartTextHeight"), always(true),
          num(h.DrlChartTextHeight, range(1, 300000000)));
  io.nums(K(DRLCHARTLINEWIDTH, "DrlChartLineWidth"), always(true),
          num(h.DrlChartLineWidth, range(1, 1000000)));
  // Handed out after all the plain settings, so the caller's drill sizes close the board's
  // elements in the file.
  io.custom(Custom::DrillSizes, h, int(KEY_DRILLSIZE));
}

template <class IO, class S> void elements(IO &io, S &l, Lev *) {
  io.nums(K(UID, "Uid"), always(), num(l.id));
  // Each layer flag is written only when set, or in either state under opt.v. The reader changes
  // just the bit of the element it meets, so a flag left out of the file keeps the value the layer
  // already had.
  io.flag(K(JUMPER, "Jumper"), vOrSet(l.flags & LEV_FLAG_JUMPER), l.flags, LEV_FLAG_JUMPER);
  io.flag(K(ETCH, "Etch"), vOrSet(l.flags & LEV_FLAG_ETCH), l.flags, LEV_FLAG_ETCH);
  // Copper sets the same bit as Etch and is written back as Etch.
  io.flag(K(COPPER, "Copper"), readOnly(), l.flags, LEV_FLAG_ETCH);
  io.flag(K(PLANE, "Plane"), vOrSet(l.flags & LEV_FLAG_PLANE), l.flags, LEV_FLAG_PLANE);
  io.flag(K(DOC, "Doc"), vOrSet(l.flags & LEV_FLAG_DOC), l.flags, LEV_FLAG_DOC);
  io.flag(K(DRILL, "Drill"), vOrSet(l.flags & LEV_FLAG_DRILL), l.flags, LEV_FLAG_DRILL);
  io.flag(K(UNUSED, "Unused"), vOrSet(l.flags & LEV_FLAG_UNUSED), l.flags, LEV_FLAG_UNUSED);
  // The reader's second word for Unused.
  io.flag(K(SPARE, "Spare"), readOnly(), l.flags, LEV_FLAG_UNUSED);
  io.custom(Custom::LayerMirror, l, int(KEY_MIRROR));
  // The global layer (slot 0) has no clearances: the record writer leaves
  // them out there.
  io.nums(K(TT, "TT"), ifSet(io.clearances()), num(l.TT, kNonNeg));
  // TT to Stair hang on the same condition, so the writer puts out all seven or none of them. The
  // reader takes each one wherever it appears.
  io.nums(K(TV, "TV"), ifSet(io.clearances()), num(l.TV, kNonNeg));
  io.nums(K(TP, "TP"), ifSet(io.clearances()), num(l.TP, kNonNeg));
  io.nums(K(VV, "VV"), ifSet(io.clearances()), num(l.VV, kNonNeg));
  io.nums(K(VP, "VP"), ifSet(io.clearances()), num(l.VP, kNonNeg));
  io.nums(K(PP, "PP"), ifSet(io.clearances()), num(l.PP, kNonNeg));
  io.nums(K(STAIR, "Stair"), ifSet(io.clearances()), num(l.Stair, kNonNeg));
}

template <class IO, class S> void elements(IO &io, S &t, Thru *) {
  io.nums(K(UID, "Uid"), always(), num(t.id));
  // These three flags use always, so a clear one is written with Off and the file states each of
  // them for every record.
  io.flag(K(TESTPT, "TestPt"), always(), t.flags, THRU_FLAG_TESTPT);
  io.flag(K(NONPLATED, "NonPlated"), always(), t.flags, THRU_FLAG_NONPLATED);
  io.flag(K(LGTHERMAL, "LgThermal"), always(true), t.flags, THRU_FLAG_LGTHERMAL);
}

// Uid carries five integers here, and the reader needs all five or changes none. A file with 7, a,
// b, c, d gives id 7 and the carried values c, d, a, b in index order.
template <class IO, class S> void elements(IO &io, S &s, SymHeader *) {
  // The carried values in the order of their bytes 24, 28, 16, 20.
  io.nums(K(UID, "Uid"), always(), num(s.id), num(s.carried[2]), num(s.carried[3]),
          num(s.carried[0]), num(s.carried[1]));
  io.nums(K(DERIVED, "Derived"), always(true), num(s.Derived));
  io.custom(Custom::SymPads, s, int(KEY_P));
}

template <class IO, class S> void elements(IO &io, S &p, PackHeader *) {
  io.nums(K(UID, "Uid"), always(true), num(p.id));
  // Code -2 is none of the codes readWith produces, and take refuses WriteOnly besides, so
  // ReadElement reports this word as unknown.
  io.flag(Kw{-2, "Within"}, writeOnly(p.flags & PACK_FLAG_WITHIN), p.flags, PACK_FLAG_WITHIN);
  io.custom(Custom::PackPins, p, int(KEY_P));
}

template <class IO, class S> void elements(IO &io, S &c, Comp *) {
  io.nums(K(UID, "Uid"), always(), num(c.id));
  // A copy taken before any element is read. It feeds only the write conditions, so it does not
  // matter that it is out of date once the reader changes the flags.
  const auto f = c.flags;
  // Enabled and Placed are kept as their opposites, so a zero flag word means an enabled and
  // placed component, and neither element need be written for it.
  io.flag(K(ENABLED, "Enabled"), vOrSet(f & COMP_FLAG_DISABLED), c.flags, COMP_FLAG_DISABLED,
          Sense::Inverted);
  io.flag(K(PLACED, "Placed"), vOrSet(f & COMP_FLAG_UNPLACED), c.flags, COMP_FLAG_UNPLACED,
          Sense::Inverted);
  io.flag(K(FIXED, "Fixed"), vOrSet(f & COMP_FLAG_FIXED), c.flags, COMP_FLAG_FIXED);
  io.flag(K(KEY, "Key"), vOrSet(f & COMP_FLAG_KEY), c.flags, COMP_FLAG_KEY);
  io.flag(K(LOCKED, "Locked"), vOrSet(f & COMP_FLAG_LOCKED), c.flags, COMP_FLAG_LOCKED);
  io.flag(K(MIRRORED, "Mirrored"), vOrSet(f & COMP_FLAG_MIRRORED), c.flags, COMP_FLAG_MIRRORED);
  io.flag(K(NONELECTRIC, "NonElectric"), vOrSet(f & COMP_FLAG_NONELECTRIC), c.flags,
          COMP_FLAG_NONELECTRIC);
  io.flag(K(NORENAME, "NoRename"), vOrSet(f & COMP_FLAG_NORENAME), c.flags, COMP_FLAG_NORENAME);
  io.pos(c.x, c.y);
  // Marked as degrees, so the file's version decides the unit: 90 in an old file and 5400 in a
  // newer one give the same rotation.
  io.nums(K(R, "R"), vOrSet(c.rotation != 0),
          num(c.rotation, Rule{-5400, 21600, 0, /*degrees=*/true}));
  io.name(K(VALUE, "Value"), always(), c.Value, 43011);
  io.custom(Custom::CompSym, c, int(KEY_SYM));
  io.custom(Custom::CompCluster, c, int(KEY_CLUSTER));
  io.nums(K(GROUP, "Group"), vOrSet(c.Group != 0), num(c.Group, range(0, 7500)));
  io.custom(Custom::CompPackage, c, int(KEY_PACKAGE));
  // Accepted on reading only; the writer hands the package to the custom callback just above and
  // puts out no Part.
  io.name(K(PART, "Part"), readOnly(), c.partName, 43007);
}

// Bare words, found by their text within the Reconn element, hence the -1 codes. A word not listed
// here reads as None.
constexpr Choice kReconnWords[] = {
    {-1, "None", RECONN_NONE}, {-1, "Vert", RECONN_VERT}, {-1, "Horz", RECONN_HORZ},
    {-1, "Min", RECONN_MIN},   {-1, "Std", RECONN_STD},   {-1, "Max", RECONN_MAX},
    {-1, "Ecl", RECONN_ECL},
};

template <class IO, class S> void elements(IO &io, S &n, Net *) {
  io.nums(K(UID, "Uid"), always(), num(n.id));
  io.nums(K(W, "W"), always(), num(n.W, kNonNeg));
  io.nums(K(MIN, "Min"), always(), num(n.minWidth, kNonNeg));
  io.nums(K(MAX, "Max"), always(), num(n.maxWidth, kNonNeg));
  io.nums(K(WEIGHT, "Weight"), always(), num(n.Weight, range(0, 100)));
  io.nums(K(GROUP, "Group"), always(), num(n.Group));
  io.nums(K(COLOR, "Color"), always(), num(n.Color));
  const auto f = n.flags;
  // Enabled, Shove, Ripup, Share and Reconnect are stored as their negatives and appear in the
  // file when refused; the flags after them are stored as they read.
  io.flag(K(ENABLED, "Enabled"), vOrSet(f & NET_FLAG_DISABLED), n.flags, NET_FLAG_DISABLED,
          Sense::Inverted);
  io.flag(K(SHOVE, "Shove"), vOrSet(f & NET_FLAG_NOSHOVE), n.flags, NET_FLAG_NOSHOVE,
          Sense::Inverted);
  io.flag(K(RIPUP, "Ripup"), vOrSet(f & NET_FLAG_NORIPUP), n.flags, NET_FLAG_NORIPUP,
          Sense::Inverted);
  io.flag(K(SHARE, "Share"), vOrSet(f & NET_FLAG_NOSHARE), n.flags, NET_FLAG_NOSHARE,
          Sense::Inverted);
  io.flag(K(RECONNECT, "Reconnect"), vOrSet(f & NET_FLAG_NORECONNECT), n.flags,
          NET_FLAG_NORECONNECT, Sense::Inverted);
  io.flag(K(RECONNEEDED, "ReconNeeded"), vOrSet(f & NET_FLAG_RECON_NEEDED), n.flags,
          NET_FLAG_RECON_NEEDED);
  io.flag(K(NETVIARESTRICT, "NetViaRestrict"), vOrSet(f & NET_FLAG_VIA_RESTRICT), n.flags,
          NET_FLAG_VIA_RESTRICT);
  io.flag(K(TEMP, "Temp"), vOrSet(f & NET_FLAG_TEMP), n.flags, NET_FLAG_TEMP);
  io.flag(K(HIGHLIGHT, "Highlight"), vOrSet(f & NET_FLAG_HIGHLIGHT), n.flags, NET_FLAG_HIGHLIGHT);
  io.flag(K(TESTPT, "TestPt"), vOrSet(f & NET_FLAG_TESTPT), n.flags, NET_FLAG_TESTPT);
  // A default net reconnects by Std.
  io.word(K(RECONN, "Reconn"), vOrSet(n.Reconn != RECONN_STD), n.Reconn, kReconnWords,
          WordRule{.readerFallback = RECONN_NONE,
                   .warn = 43145,
                   .writerFallback = kErrorWord,
                   .quoted = false});
  // Comes after the net's own elements, and only the L keyword leads to it.
  io.custom(Custom::NetLayers, n, int(KEY_L));
}

// These keywords stand as elements of their own and not as values after a type keyword. An
// obstacle should hold one; if a file gives several, each replaces the one before.
constexpr Choice kObsTypes[] = {
    {KEY_OUTLINE, "OutLine", 0},
    {KEY_KEEPOUT, "KeepOut", 1},
    {KEY_AVOID, "Avoid", 2},
    {KEY_NOVIA, "NoVia", 3},
    {KEY_KEEPIN, "KeepIn", 4},
    {KEY_TEXT, "Text", 5},
    {KEY_NULL, "Null", 6},
    {KEY_DETAIL, "Detail", 7},
    {KEY_COMPKEEPIN, "CompKeepin", 8},
    {KEY_COMPKEEPOUT, "CompKeepout", 9},
    {KEY_COMPOUTLINE, "CompOutline", 10},
    {KEY_INSERTIONOUTLINE, "InsertionOutline", 11},
    {KEY_MATRIX, "Matrix", 12},
    {KEY_GROUPKEEPIN, "GroupKeepIn", 13},
    {KEY_GROUPKEEPOUT, "GroupKeepOut", 14},
    {KEY_HEIGHTKEEPIN, "HeightKeepIn", 15},
    {KEY_HEIGHTKEEPOUT, "HeightKeepOut", 16},
    {KEY_HOLE, "Hole", 17},
    {KEY_POURED, "Poured", 18},
    {KEY_SHAVABLE, "Shavable", 19},
};
// Value 3 has no word, so a fill of 3 would be written as Error and counted.
constexpr Choice kObsFills[] = {
    {KEY_NOFILL, "NoFill", 0},
    {KEY_LINEFILL, "LineFill", 1},
    {KEY_CROSSFILL, "CrossFill", 2},
    {KEY_SOLIDFILL, "SolidFill", 4},
};

template <class IO, class S> void elements(IO &io, S &o, Obs *) {
  io.nums(K(UID, "Uid"), always(), num(o.id));
  io.choice(o.type, kObsTypes);
  io.choice(o.fill, kObsFills);
  io.nums(K(GRID, "Grid"), always(), num(o.Grid));
  // A rotation of 0 is left out even under opt.v, because this is IfSet and not VOrSet. The reader
  // then leaves Rot at whatever the record started with.
  io.nums(K(ROT, "Rot"), ifSet(o.Rot != 0), num(o.Rot, range(-5400, 21600)));
  io.presence(K(GENERATED, "Generated"), o.flags, 0x1u);
  io.presence(K(ARC, "Arc"), o.flags, 0x2u);
  io.presence(K(CIRCLE, "Circle"), o.flags, 0x4u);
  io.presence(K(ORIG, "Orig"), o.flags, 0x8u);
  io.presence(K(CREATED, "Created"), o.flags, 0x10u);
  io.presence(K(SHRINKED, "Shrinked"), o.flags, 0x80u);
  // HeatHole and DrillChart live in the second flag word, so their bits 0x1 and 0x8 do not clash
  // with Generated and Orig in the first.
  io.presence(K(HEATHOLE, "HeatHole"), o.flags2, 0x1u);
  io.presence(K(DRILLCHART, "DrillChart"), o.flags2, 0x8u);
  io.custom(Custom::Owner, o, int(KEY_SYM), int(KEY_COMP));
  // The limit includes the layer count itself: with a count of 4, layers 0 to 4 are taken and 5
  // gives the range warning.
  io.nums(K(L, "L"), always(), num(o.layer, range(0, io.layerCount())));
  io.nums(K(W, "W"), always(), num(o.width, kNonNeg));
  // Four keywords lead to one custom element. The caller learns only that it is ObsNet and has to
  // look at the current token to tell them apart.
  io.custom(Custom::ObsNet, o, int(KEY_NONET), int(KEY_ANYNET), int(KEY_P), int(KEY_NET));
  // The -1 claims bare coordinates, so an obstacle's points go to the caller's parser and not to
  // pos().
  io.custom(Custom::ObsCorners, o, -1, int(KEY_WIDTH), int(KEY_CW), int(KEY_CCW));
}

// Static and CompName are further reader words for Free and RefDes, so a text read under either is
// written back under the first word of its value.
constexpr Choice kTextTypes[] = {
    {KEY_FREE, "Free", 0},
    {KEY_STATIC, "Static", 0, true},
    {KEY_REFDES, "RefDes", 1},
    {KEY_COMPNAME, "CompName", 1, true},
    {KEY_SYMNAME, "SymName", 2},
    {KEY_PACKAGE, "Package", 3},
    {KEY_P, "P", 4},
    {KEY_COMPDETAIL, "CompDetail", 5},
    {KEY_SYMDETAIL, "SymDetail", 6},
    {KEY_COMPVALUE, "CompValue", 7},
    {KEY_OTHER, "Other", 8},
};

template <class IO, class S> void elements(IO &io, S &t, Text *) {
  io.nums(K(UID, "Uid"), always(), num(t.id));
  io.nums(K(W, "W"), always(), num(t.W, kNonNeg));
  io.nums(K(H, "H"), always(), num(t.H, kNonNeg));
  // A text that a footprint or component owns stands in its owner's frame.
  io.pos(t.x, t.y, t.owner == 0);
  // Rad, R, Aspect and CharRot are left out when 0, also under opt.v, so a reader relies on the
  // record starting with 0 in them.
  io.nums(K(RAD, "Rad"), ifSet(t.Rad != 0), num(t.Rad, kNonNeg));
  io.nums(K(R, "R"), ifSet(t.rotation != 0), num(t.rotation));
  io.custom(Custom::Owner, t, int(KEY_SYM), int(KEY_COMP));
  io.nums(K(ASPECT, "Aspect"), ifSet(t.Aspect != 0), num(t.Aspect, kNonNeg));
  io.nums(K(CHARROT, "CharRot"), ifSet(t.CharRot != 0), num(t.CharRot));
  io.nums(K(L, "L"), always(), num(t.layer, range(0, io.layerCount())));
  io.choice(t.type, kTextTypes);
  io.flag(K(DRILLCHART, "DrillChart"), always(), t.flags, 0x40u);
  io.flag(K(MIRRORED, "Mirrored"), always(), t.flags, 0x1u);
}

template <class IO, class S> void elements(IO &io, S &e, Error *) {
  io.pos(e.x, e.y);
  io.nums(K(ERRKIND, "ErrKind"), always(), num(e.ErrKind, range(1, 32)));
  io.custom(Custom::ErrObject, e, int(KEY_OBJECT));
  // Both ids must be integers, or neither is stored; the same holds for the two offsets below.
  io.nums(K(UID, "Uid"), always(), num(e.uid1), num(e.uid2));
  io.nums(K(OFFSET, "OffSet"), always(), num(e.OffSet[0]), num(e.OffSet[1]));
  io.nums(K(L, "L"), always(), num(e.L, range(0, io.layerCount())));
  // Under opt.v this is written for every error, and that in turn keeps Mz out. Without opt.v,
  // flags of 0x2 give Mz, while 0x3 gives Authorize alone.
  io.flag(K(AUTHORIZE, "Authorize"), vOrSet(e.flags & 0x1), e.flags, 0x1u);
  // Mz is written only where Authorize is not.
  const bool authorizeShown = io.verbose() || (e.flags & 0x1);
  io.flag(K(MZ, "Mz"), ifSet((e.flags & 0x2) && !authorizeShown), e.flags, 0x2u);
  // The longer word for the Mz bit, for reading only.
  io.flag(K(MAZE, "Maze"), readOnly(), e.flags, 0x2u);
  io.nums(K(VALUE, "Value"), always(), num(e.Value));
  io.nums(K(CHECKVALUE, "CheckValue"), always(), num(e.CheckValue));
}

template <class IO, class S> void elements(IO &io, S &r, Rpt *) {
  io.name(K(OUTPUT, "Output"), always(), r.Output, 43011);
  io.name(K(COLORSET, "ColorSet"), always(), r.ColorSet, 43011);
  io.name(K(DEVICE, "Device"), always(), r.Device, 43011);
  // Here the bit is stored the right way round, unlike for components and nets: a disabled report
  // is the default and is left out unless opt.v is on.
  io.flag(K(ENABLED, "Enabled"), vOrSet(r.flags & 0x1), r.flags, 0x1u);
}

template <class IO, class S> void elements(IO &io, S &p, PinMap *) {
  // DbUID is a number, while OriginUID below is kept as a name, so the foreign id may be any word.
  io.nums(K(DBUID, "DbUID"), always(), num(p.DbUID));
  io.name(K(DBPIN, "DbPin"), always(), p.DbPin, 43011);
  io.name(K(ORIGINUID, "OriginUID"), always(), p.OriginUID, 43011);
  io.name(K(ORIGINPIN, "OriginPin"), always(), p.OriginPin, 43011);
}

// The classes of colour entries: the word that opens a colour record's
// class element. The writer writes them in lower case with a blank after.
constexpr Choice kColorClasses[] = {
    {KEY_BACKGROUND, "background ", 0},
    {KEY_DEFAULT, "default ", 1},
    {KEY_VIA, "via ", 2},
    {KEY_THRU, "thru ", 3},
    {KEY_PADSTACK, "Padstack ", 3, true},
    {KEY_NET, "net ", 4},
    {KEY_OBS, "obs ", 5},
    {KEY_TEXT, "text ", 6},
    {KEY_HIGHLIGHT, "highlight ", 7},
    {KEY_EDGE, "edge ", 8},
    {KEY_ERRCOLOR, "errcolor ", 9},
    {KEY_DATUM, "datum ", 10},
    {KEY_GRID, "grid ", 11},
};

// The sub-kinds of colour entries of obstacles and of texts.
constexpr Choice kObsSubKinds[] = {
    {KEY_OUTLINE, "outline", 0},
    {KEY_KEEPOUT, "keepOut", 1},
    {KEY_AVOID, "avoid", 2},
    {KEY_NOVIA, "noVia", 3},
    {KEY_KEEPIN, "keepIn", 4},
    {KEY_TEXT, "text", 5},
    {KEY_NULL, "null", 6},
    {KEY_COMPDETAIL, "compDetail", 7},
    {KEY_COMPKEEPIN, "compKeepIn", 8},
    {KEY_COMPKEEPOUT, "compKeepOut", 9},
    {KEY_COMPINNER, "compInner", 10},
    {KEY_COMPOUTER, "compOuter", 11},
    {KEY_MATRIX, "matrix", 12},
    {KEY_GROUPKEEPIN, "groupKeepIn", 13},
    {KEY_GROUPKEEPOUT, "groupKeepOut", 14},
    {KEY_HEIGHTKEEPIN, "heightKeepIn", 15},
    {KEY_HEIGHTKEEPOUT, "heightKeepOut", 16},
    {KEY_HOLE, "hole", 17},
    {KEY_OTHER, "other", 20},
};
// A sub-kind number means nothing without its class: 1 is RefDes here but keepOut among the
// obstacles.
constexpr Choice kTextSubKinds[] = {
    {KEY_FREE, "free", 0},           {KEY_STATIC, "Static", 0, true},
    {KEY_REFDES, "RefDes", 1},       {KEY_COMPNAME, "CompName", 1, true},
    {KEY_SYMNAME, "symName", 2},     {KEY_PACKAGE, "package", 3},
    {KEY_PINNAME, "pinName", 4},     {KEY_COMPDETAIL, "compDetail", 5},
    {KEY_SYMDETAIL, "symDetail", 6}, {KEY_OTHER, "Other", 8, true},
};
// These have to agree with the values of obs and text in kColorClasses, since the colour table
// picks its sub-kind words by them.
constexpr uint8_t kColorObs = 5, kColorText = 6;

// Inside a colour record's class element; the class word opens it. The
// reader wants L, Group and Value in this order, which its parser checks.
template <class IO, class S> void elements(IO &io, S &c, Color *) {
  io.nums(K(L, "L"), always(), num(c.L));
  io.nums(K(GROUP, "Group"), always(), num(c.Group));
  io.nums(K(VALUE, "Value"), always(), num(c.Value));
  // The class must be in the record before its elements are read. A word such as outline is
  // matched only while cls is 5; under a class without sub-kind words it comes back as unknown.
  if (c.cls == kColorObs) io.choice(c.subKind, kObsSubKinds);
  if (c.cls == kColorText) io.choice(c.subKind, kTextSubKinds);
  // Takes the sub-kind as a plain number for any class; the writer uses the words instead.
  io.nums(K(KIND, "Kind"), readOnly(), num(c.subKind));
}

// An aperture's fields, out of the bits of its two packed words.
struct AppFields {
  uint16_t DCode;
  uint8_t kind;
  uint8_t shape;
  int32_t Width, Height;
  int16_t Angle;
  // Keeps the upper 16 bits in place, so the flag masks of the table apply to them unshifted.
  uint32_t angleFlags; // the fourth word without its angle
};
// A dcode word of 0x0201000A unpacks to DCode 10, kind 1 (Draw) and shape 2. The angle is the low
// half of its word read as a signed number, so 0xFFFF there is -1.
AppFields unpack(const App &a) {
  return {
      uint16_t(a.dcode & 0xFFFF), uint8_t(a.dcode >> 16), uint8_t(a.dcode >> 24), a.Width, a.Height,
      int16_t(uint16_t(a.angle)), a.angle & 0xFFFF0000u};
}
// The exact inverse of unpack: all the bits of both words go back, including those no element
// names, so an aperture that is unpacked and packed without a change stays the same.
void pack(const AppFields &f, App &a) {
  a.dcode = f.DCode | uint32_t(f.kind) << 16 | uint32_t(f.shape) << 24;
  a.Width = f.Width;
  a.Height = f.Height;
  // The cast to uint16_t keeps a negative angle in the low half. Without it the sign would spread
  // upward and set every flag bit.
  a.angle = uint16_t(f.Angle) | f.angleFlags;
}

constexpr uint8_t kAppDraw = 1;
// A kind other than these two is written Undefined, and that word, having no entry, reads back as
// 0.
constexpr Choice kAppKinds[] = {{-1, "Draw", kAppDraw}, {-1, "Flash", 2}};
// A drawing aperture's shape is written LINE whatever its byte; the reader
// takes LINE as 1 only for a drawing aperture.
constexpr Choice kAppShapes[] = {
    {-1, "Round", 1}, {-1, "Square", 2},        {-1, "Oblong", 3},  {-1, "Rect", 4},
    {-1, "Oval", 5},  {-1, "ThermalRelief", 6}, {-1, "Annular", 7}, {-1, "UNDEF", 0},
};
// All but LINE are readerOnly, so the writer finds no word for shapes 2 to 7 and uses its
// fallback, which is LINE as well.
constexpr Choice kAppDrawShapes[] = {
    {-1, "LINE", 1},
    {-1, "Round", 1, true},
    {-1, "Square", 2, true},
    {-1, "Oblong", 3, true},
    {-1, "Rect", 4, true},
    {-1, "Oval", 5, true},
    {-1, "ThermalRelief", 6, true},
    {-1, "Annular", 7, true},
};

template <class IO, class S> void elements(IO &io, S &a, AppFields *) {
  io.nums(K(DCODE, "DCode"), always(), num(a.DCode));
  io.word(K(KIND, "Kind"), always(), a.kind, kAppKinds,
          WordRule{.readerFallback = 0, .warn = 0, .writerFallback = "Undefined", .quoted = true});
  // The kind held at this moment chooses the words, so when reading, Kind has to come before
  // Shape. LINE met while the kind is still 0 is not in the other list and stores 0.
  if (a.kind == kAppDraw)
    io.word(K(SHAPE, "Shape"), always(), a.shape, kAppDrawShapes,
            WordRule{.readerFallback = 0, .warn = 0, .writerFallback = "LINE", .quoted = true});
  else
    io.word(K(SHAPE, "Shape"), always(), a.shape, kAppShapes,
            WordRule{.readerFallback = 0, .warn = 0, .writerFallback = "UNDEF", .quoted = true});
  io.nums(K(WIDTH, "Width"), always(), num(a.Width));
  io.nums(K(HEIGHT, "Height"), always(), num(a.Height));
  io.nums(K(ANGLE, "Angle"), always(), num(a.Angle));
  // These bits lie above the low 16, out of reach of the angle that pack puts beside them.
  io.presence(K(CREATED, "Created"), a.angleFlags, 0x20000u);
  io.presence(K(LGTHERMAL, "LgThermal"), a.angleFlags, 0x40000u);
}

// Inside a padstack's pad element; its layer number is the caller's.
template <class IO, class S> void elements(IO &io, S &pad, PadShape *) {
  // Must precede the elements below in the file for the writer's order, though the reader takes
  // them in any order. A shape keyword opens it, so there is no element name before the shape.
  io.padShape(pad);
  io.flag(K(NOCONNECT, "NoConnect"), vOrSet(pad.flags & PAD_FLAG_NOCONNECT), pad.flags,
          PAD_FLAG_NOCONNECT);
  io.nums(K(R, "R"), vOrSet(pad.rotation != 0),
          num(pad.rotation, Rule{-5400, 16200, 0, /*degrees=*/true}));
}

// The algorithm of a routing pass, in the writer's order of preference
// (Maze when none is set); the reader clears every algorithm bit and sets
// the one of its word. ECO is the reader's other word for CDE.
constexpr Choice kSfAlgorithms[] = {
    {KEY_HEUR, "Heur", 0x1},
    {KEY_REROUTE, "Reroute", 0x40},
    {KEY_CDE, "CDE", 0x80},
    {KEY_DISPERSION, "Dispersion", 0x800},
    {KEY_VIAREDUCE, "ViaReduce", 0x200},
    {KEY_MAZE, "Maze", 0x2},
    {KEY_ECO, "ECO", 0x80},
};
// Wider than the table: 0x100 has no word but is cleared too, so that no older algorithm bit
// survives a new choice.
constexpr unsigned kSfAlgorithmBits = 0x1 | 0x2 | 0x40 | 0x80 | 0x100 | 0x200 | 0x800;

// A routing strategy's pass p.
struct SfPassTag {};
// The pass and layer tables take the same record and an index, so only the tag type tells the
// overloads apart. The index is used as it comes; keeping it within the arrays is the caller's
// duty.
template <class IO, class S> void elements(IO &io, S &sf, int p, SfPassTag *) {
  // One word holds the switches, the algorithm and the options. It is taken by reference so that
  // each line changes its own bits in the record.
  auto &w = sf.pass[p];
  io.flag(K(ENABLED, "Enabled"), always(), w, 0x1000u);
  io.flag(K(DONE, "Done"), always(), w, 0x2000u);
  io.bitChoice(w, kSfAlgorithms, kSfAlgorithmBits, "Maze", true);
  io.flag(K(NEAREST, "Nearest"), always(), w, 0x4u);
  io.flag(K(PARTIAL, "Partial"), always(), w, 0x10u);
  io.flag(K(FAST, "Fast"), always(), w, 0x400u);
  io.nums(K(VIA, "Via"), always(), num(sf.Via[p], range(0, 100)));
  io.nums(K(RETRY, "Retry"), always(), num(sf.Retry[p], range(0, 100)));
  io.nums(K(LIMIT, "Limit"), always(), num(sf.Limit[p], range(0, 100)));
  io.nums(K(ATTEMPTS, "Attempts"), always(), num(sf.Attempts[p], range(0, 100)));
}

// A routing strategy's layer l.
struct SfLayerTag {};
template <class IO, class S> void elements(IO &io, S &sf, int l, SfLayerTag *) {
  // Each layer setting has an array of its own indexed by l, so Enabled is a whole field here and
  // not a bit as in a pass.
  io.boolField(K(ENABLED, "Enabled"), always(), sf.Enabled[l]);
  io.nums(K(DIR, "Dir"), always(), num(sf.Dir[l], range(0, 100)));
  io.nums(K(COST, "Cost"), always(), num(sf.Cost[l], range(0, 100)));
  io.nums(K(BOTTLENECK, "BottleNeck"), always(), num(sf.BottleNeck[l], range(0, 100)));
}

// The kind of a placement pass, in the writer's order of preference; none
// set is written Error.
constexpr Choice kPsKinds[] = {
    {KEY_CLUSTERASSIGN, "ClusterAssign", 0x1}, {KEY_CLUSTERPLACE, "ClusterPlace", 0x2},
    {KEY_PROXPLACE, "ProxPlace", 0x4},         {KEY_SWAPPIN, "SwapPin", 0x80},
    {KEY_SWAPCOMP, "SwapComp", 0x10},          {KEY_ALIGN, "Align", 0x20},
    {KEY_CLASSIFY, "Classify", 0x40},
};
// Also clears 0x100 and 0x200, which no word of the kind table can set.
constexpr unsigned kPsKindBits = 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200;

// The placement strategy's pass i.
struct PsPassTag {};
template <class IO, class S> void elements(IO &io, S &ps, int i, PsPassTag *) {
  // Unlike a routing pass, which falls back to Maze, a placement pass with no known kind is
  // written Error and counted.
  io.bitChoice(ps.passKind[i], kPsKinds, kPsKindBits, kErrorWord);
  auto &f = ps.passFlags[i];
  io.flag(K(ENABLED, "Enabled"), always(), f, 0x1u);
  io.flag(K(DONE, "Done"), always(), f, 0x2u);
  io.flag(K(FASTRECON, "FastRecon"), vOrSet(f & 0x4), f, 0x4u);
  io.flag(K(GATESWAP, "GateSwap"), vOrSet(f & 0x8), f, 0x8u);
  io.nums(K(ITERATIONS, "Iterations"), always(), num(ps.Iterations[i], range(0, 100)));
  io.nums(K(ATTEMPTS, "Attempts"), always(), num(ps.Attempts[i], range(0, 100)));
}

// The placement strategy without its passes.
constexpr Choice kPsMatrix[] = {
    {KEY_MATRXNOSWP, "MatrxNoSwp", 0x100},
    {KEY_MATRXNODRC, "MatrxNoDrc", 0x200},
};
template <class IO, class S> void elements(IO &io, S &ps, Ps *) {
  // The box is written as stored, with no shift to the reference point, and is replaced only when
  // all four numbers are good.
  io.nums(K(BOX, "Box"), always(true), num(ps.Box[0]), num(ps.Box[1]), num(ps.Box[2]),
          num(ps.Box[3]));
  // The two words exclude each other on reading, since the mask clears both bits first. With
  // neither bit set the element is left out and is no error.
  io.bitChoice(ps.matrix, kPsMatrix, 0x300u, kNoWord);
}

} // namespace

namespace {

template <class R> void writeWith(const R &rec, WriteOptions &opt) {
  Writer w{opt};
  // The typed null pointer selects the table of R. The record is passed const, so a table line
  // cannot change it while writing.
  elements(w, rec, static_cast<R *>(nullptr));
}

template <class R> ReadResult readWith(R &rec, const ReadContext &ctx, Custom *custom) {
  // Expects the lexer on the first token inside the parenthesis. A token that is neither keyword
  // nor coordinate gets -3, which no table line uses, and so ends as unknown.
  int code = Lex.kind == LEX_KEY                              ? Lex.value
             : Lex.kind == LEX_COORD || Lex.kind == LEX_STARS ? -1
                                                              : -3;
  Reader r{ctx, code};
  elements(r, rec, static_cast<R *>(nullptr));
  if (!r.done) {
    // Steps over the first token only; whatever else the element holds is left for the caller to
    // skip.
    LexNext();
    return ReadResult::Unknown;
  }
  // Read means that the element was recognised, not that its value was accepted: one that broke
  // its rule has given its warning and also ends here.
  if (r.customSeen == Custom::None) return ReadResult::Read;
  // The out parameter may be null, and it is written only in this case, so callers should not look
  // at it for the other results.
  if (custom) *custom = r.customSeen;
  return ReadResult::Custom;
}

} // namespace

// Defines the three public functions of one record type over its single table. A macro is needed
// because they are ordinary overloads and a full specialization, while the templates stay private
// to this namespace. The lister gets an empty record just to have fields to bind to.
#define VKX_RECORD(R)                                                                              \
  void WriteElements(const R &rec, WriteOptions &opt) { writeWith(rec, opt); }                     \
  ReadResult ReadElement(R &rec, const ReadContext &ctx, Custom *custom) {                         \
    return readWith(rec, ctx, custom);                                                             \
  }                                                                                                \
  template <> void ListElements<R>(void (*each)(const ElementInfo &, void *), void *data) {        \
    R rec{};                                                                                       \
    Lister l{each, data};                                                                          \
    elements(l, rec, static_cast<R *>(nullptr));                                                   \
  }
VKX_RECORD(Db)
VKX_RECORD(Lev)
VKX_RECORD(Thru)
VKX_RECORD(SymHeader)
VKX_RECORD(PackHeader)
VKX_RECORD(Comp)
VKX_RECORD(Net)
VKX_RECORD(Obs)
VKX_RECORD(Text)
VKX_RECORD(Error)
VKX_RECORD(Rpt)
VKX_RECORD(PinMap)
VKX_RECORD(Ps)
VKX_RECORD(Color)
VKX_RECORD(PadShape)
#undef VKX_RECORD

// Apertures are read and written through their unpacked fields.
void WriteElements(const App &rec, WriteOptions &opt) { writeWith(unpack(rec), opt); }
// The fields are put back whatever the outcome. After an unknown or refused element this returns
// the same bits, so the aperture does not change.
ReadResult ReadElement(App &rec, const ReadContext &ctx, Custom *custom) {
  AppFields f = unpack(rec);
  ReadResult r = readWith(f, ctx, custom);
  pack(f, rec);
  return r;
}
template <> void ListElements<App>(void (*each)(const ElementInfo &, void *), void *data) {
  // Listed through the unpacked type, since the element table is written for AppFields and not for
  // App.
  AppFields f{};
  Lister l{each, data};
  elements(l, f, static_cast<AppFields *>(nullptr));
}

// Padstack and thru both give 3. A keyword that opens no colour class gives -1, which the caller
// has to test before using it as a class.
int ColorClassOf(int code) {
  for (const Choice &c : kColorClasses)
    if (c.code == code) return c.value;
  return -1;
}

// The word carries its trailing blank, so the caller adds none. Null is returned for a number
// without a class, and class 3 gives thru.
const char *ColorClassWord(int cls) {
  for (const Choice &c : kColorClasses)
    if (c.value == cls && !c.readerOnly) return c.word;
  return nullptr;
}

// The elements inside an element: a pass or a layer of a strategy.
#define VKX_PART(Part, R, Tag)                                                                     \
  void WriteElements(const Part &part, WriteOptions &opt) {                                        \
    Writer w{opt};                                                                                 \
    elements(w, part.rec, part.index, static_cast<Tag *>(nullptr));                                \
  }                                                                                                \
  ReadResult ReadElement(Part part, const ReadContext &ctx, Custom *) {                            \
    int code = Lex.kind == LEX_KEY ? Lex.value : -3;                                               \
    Reader r{ctx, code};                                                                           \
    elements(r, part.rec, part.index, static_cast<Tag *>(nullptr));                                \
    if (!r.done) LexNext();                                                                        \
    return r.done ? ReadResult::Read : ReadResult::Unknown;                                        \
  }                                                                                                \
  template <> void ListElements<Part>(void (*each)(const ElementInfo &, void *), void *data) {     \
    R rec{};                                                                                       \
    Lister l{each, data};                                                                          \
    elements(l, rec, 0, static_cast<Tag *>(nullptr));                                              \
  }
// Reading a part differs from reading a record: coordinates are not recognised, and the Custom
// argument is ignored because these tables hold no custom elements. The lister uses index 0, as
// the names are the same for every pass or layer.
VKX_PART(SfPass, Sf, SfPassTag)
VKX_PART(SfLayer, Sf, SfLayerTag)
VKX_PART(PsPass, Ps, PsPassTag)
#undef VKX_PART

} // namespace xchg
