// Field lists of every record kind, walked by one reader and one writer.
#include "boarddb/core/record_codec.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "boarddb/core/codec.h"

namespace kv {
namespace {

// Moves fields from a struct into bytes, in call order. It holds no bounds
// of its own: EncodeRecord sizes the whole record before the walk starts,
// and every field list moves exactly the bytes its size counts, so each
// field is a plain store.
struct Writer {
  uint8_t *p;
  [[gnu::always_inline]] void operator()(const uint8_t &v) { codec::PutU8(p, v), p += 1; }
  [[gnu::always_inline]] void operator()(const uint16_t &v) { codec::PutU16(p, v), p += 2; }
  [[gnu::always_inline]] void operator()(const int16_t &v) { codec::PutI16(p, v), p += 2; }
  [[gnu::always_inline]] void operator()(const uint32_t &v) { codec::PutU32(p, v), p += 4; }
  [[gnu::always_inline]] void operator()(const int32_t &v) { codec::PutI32(p, v), p += 4; }
  [[gnu::always_inline]] void operator()(const double &v) { codec::PutF64(p, v), p += 8; }
  [[gnu::always_inline]] void bytes(const void *src, size_t n) {
    std::memcpy(p, src, n);
    p += n;
  }
  template <class T, size_t N> [[gnu::always_inline]] void operator()(const T (&a)[N]) {
    for (const T &v : a)
      (*this)(v);
  }
  template <size_t N> [[gnu::always_inline]] void operator()(const char (&a)[N]) { bytes(a, N); }
  template <class T> [[gnu::always_inline]] void operator()(const char *, const T &v) {
    (*this)(v);
  }
  [[gnu::always_inline]] void name(const char *, const uint32_t &v) { (*this)(v); }
  void begin(const char *, int, bool) {}
  void end() {}
};

// Moves fields from bytes into a struct, in call order. Like the writer it
// holds no bounds: DecodeRecord checks once, before the walk, that the
// bytes hold every field the walk reads.
struct Reader {
  const uint8_t *p;
  [[gnu::always_inline]] void operator()(uint8_t &v) { v = codec::GetU8(p), p += 1; }
  [[gnu::always_inline]] void operator()(uint16_t &v) { v = codec::GetU16(p), p += 2; }
  [[gnu::always_inline]] void operator()(int16_t &v) { v = codec::GetI16(p), p += 2; }
  [[gnu::always_inline]] void operator()(uint32_t &v) { v = codec::GetU32(p), p += 4; }
  [[gnu::always_inline]] void operator()(int32_t &v) { v = codec::GetI32(p), p += 4; }
  [[gnu::always_inline]] void operator()(double &v) { v = codec::GetF64(p), p += 8; }
  [[gnu::always_inline]] void bytes(void *dst, size_t n) {
    std::memcpy(dst, p, n);
    p += n;
  }
  template <class T, size_t N> [[gnu::always_inline]] void operator()(T (&a)[N]) {
    for (T &v : a)
      (*this)(v);
  }
  template <size_t N> [[gnu::always_inline]] void operator()(char (&a)[N]) { bytes(a, N); }
  template <class T> [[gnu::always_inline]] void operator()(const char *, T &v) { (*this)(v); }
  [[gnu::always_inline]] void name(const char *, uint32_t &v) { (*this)(v); }
  void begin(const char *, int, bool) {}
  void end() {}
};

// Shows fields by name for the dump: "field=value" separated by blanks, in
// offset order. Numbers are decimal (floating point with every digit it
// needs), character fields quoted, name handles resolved through nameOf
// (numbers without it), numeric arrays as [a,b,...] or N*v when every
// element of a longer one is v. Nested items print as name[i]={...}; those
// marked to skip print only when a field of theirs is not zero.
// Whether a byte stands for itself in a quoted text, by byte.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x7F; ++c)
      plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;

// Whether each of the eight bytes of w stands for itself (kPlain): none
// below 0x20, none at 0x7F or above, no quote and no backslash. Each test
// is true of the word exactly when it is true of one of its bytes.
constexpr uint64_t everyByte(uint8_t b) { return 0x0101010101010101ull * b; }
inline bool plainWord(uint64_t w) {
  constexpr uint64_t high = everyByte(0x80);
  const auto hasZero = codec::ZeroBytes;
  const uint64_t below = (w - everyByte(0x20)) & ~w & high;
  return (below | (w & high) | hasZero(w ^ everyByte(0x7F)) | hasZero(w ^ everyByte('"')) |
          hasZero(w ^ everyByte('\\'))) == 0;
}

// Writes text quoted at out, which has room for four characters for each
// of its and two more: the end of what is written.
char *quote(char *out, std::string_view text) {
  // Most names and texts are short and plain: from 4 to 16 bytes they are
  // looked at as two words (which may overlap) and copied whole.
  const size_t n = text.size();
  if (n >= 4 && n <= 16) {
    uint64_t first = 0, last = 0;
    if (n >= 8) {
      std::memcpy(&first, text.data(), 8);
      std::memcpy(&last, text.data() + n - 8, 8);
    } else {
      uint32_t a, b;
      std::memcpy(&a, text.data(), 4);
      std::memcpy(&b, text.data() + n - 4, 4);
      first = last = a | uint64_t(b) << 32;
    }
    if (plainWord(first) && plainWord(last)) {
      out[0] = '"';
      codec::CopyShort(out + 1, text.data(), n);
      out[n + 1] = '"';
      return out + n + 2;
    }
  }
  static const char hex[] = "0123456789abcdef";
  *out++ = '"';
  size_t plain = 0; // the start of the run of characters that stand as they are
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = uint8_t(text[i]);
    if (kPlain.plain[c]) continue;
    codec::CopyShort(out, text.data() + plain, i - plain);
    out += i - plain;
    plain = i + 1;
    if (c == '"' || c == '\\') {
      *out++ = '\\';
      *out++ = char(c);
    } else {
      const char escaped[4] = {'\\', 'x', hex[c >> 4], hex[c & 15]};
      std::memcpy(out, escaped, 4);
      out += 4;
    }
  }
  codec::CopyShort(out, text.data() + plain, text.size() - plain);
  out += text.size() - plain;
  *out++ = '"';
  return out;
}

// The four decimal digits of every number below 10^4 with its leading
// zeros, the first in the lowest byte, and the count of its digits without
// them: a number of up to four digits is one look into each table, with no
// branch on its size, and a longer one is two or three such pieces.
struct FourDigits {
  uint32_t text[10000];
  uint8_t count[10000];
  constexpr FourDigits() : text(), count() {
    static_assert(std::endian::native == std::endian::little);
    for (uint32_t v = 0; v < 10000; ++v) {
      text[v] = uint32_t('0' + v / 1000) | uint32_t('0' + v / 100 % 10) << 8 |
                uint32_t('0' + v / 10 % 10) << 16 | uint32_t('0' + v % 10) << 24;
      count[v] = uint8_t(v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1);
    }
  }
};
constexpr FourDigits kFourDigits;

// v below 10^4 at p without its leading zeros; the four bytes from p change.
[[gnu::always_inline]] inline char *shortDecimal(char *p, uint32_t v) {
  const uint32_t count = kFourDigits.count[v];
  const uint32_t text = kFourDigits.text[v] >> (8 * (4 - count));
  std::memcpy(p, &text, 4);
  return p + count;
}

// v below 10^4 at p as four digits.
[[gnu::always_inline]] inline char *fourDigits(char *p, uint32_t v) {
  std::memcpy(p, &kFourDigits.text[v], 4);
  return p + 4;
}

// The decimal digits of v at p, with a minus sign before a negative one:
// the end of what is written, which may be up to 3 bytes short of the last
// byte changed. Every field of the dump is at most 32 bits wide; a dump is
// mostly numbers, and most of them small.
template <class T> [[gnu::always_inline]] inline char *decimal(char *p, T v) {
  static_assert(sizeof(T) <= 4);
  uint32_t u = uint32_t(v);
  if constexpr (std::is_signed_v<T>) {
    if (v < 0) {
      *p++ = '-';
      u = 0u - u;
    }
  }
  if (u < 10000) return shortDecimal(p, u);
  if (u < 100000000) {
    const uint32_t high = u / 10000;
    return fourDigits(shortDecimal(p, high), u - high * 10000);
  }
  const uint32_t top = u / 100000000, rest = u - top * 100000000;
  const uint32_t high = rest / 10000;
  return fourDigits(fourDigits(shortDecimal(p, top), high), rest - high * 10000);
}

// The text of a record is made in place at the end of a RecordText: a
// dump is mostly short keys and numbers, each of which would otherwise be
// an append of its own. A caller that wants a string of its own gets one
// copy, from a scratch text of the thread's own.
thread_local RecordText t_scratch;

// Every field and item writes the blank before it, without a look back at
// what it follows. The first field's blank lands on the blank that ends
// the text before the record (its line's head), so the record's text
// starts at the blank: buf[0] is that blank. The blank of an item's first
// field lands where the item's opening brace goes, and the brace is put
// over it when the item ends.
struct Printer {
  RecordNameOf nameOf;
  RecordText &text;
  size_t base;             // where this record's text starts in text: the blank before it
  char *buf = nullptr;     // text.data + base
  size_t cap = 0, pos = 0; // the record's text is buf[0, pos), its room buf[0, cap)
  struct Open {
    size_t start;
    size_t brace; // where the item's opening brace goes
    bool skipZero;
    bool outerNonzero;
  };
  // The items open, innermost last: the field lists nest items at most
  // two deep, so a record's text needs no allocation for them.
  Open open[4];
  int depth = 0;
  bool nonzero = false; // some field of the innermost open item is not zero

  // t.data[at] is the blank before the record, the last character of t.
  Printer(RecordText &t, RecordNameOf names, size_t at) : nameOf(names), text(t), base(at) {
    t.Room(1 << 12);
    buf = t.data.get() + base;
    cap = t.cap - base;
  }
  // The text made, kept in text; the blank before a record that shows no
  // field stays.
  void Finish() { text.used = base + std::max<size_t>(pos, 1); }

  // Room for n more characters at buf + pos.
  [[gnu::always_inline]] char *room(size_t n) {
    if (cap - pos < n) grow(n);
    return buf + pos;
  }
  void grow(size_t n) {
    text.used = base + pos;
    text.Grow(n);
    buf = text.data.get() + base;
    cap = text.cap - base;
  }
  [[gnu::always_inline]] void put(char c) { *room(1) = c, ++pos; }
  [[gnu::always_inline]] void put(const char *s, size_t n) {
    std::memcpy(room(n), s, n);
    pos += n;
  }
  void put(const std::string &s) { put(s.data(), s.size()); }

  // The blank, the name and the sign go in one piece: a dump is mostly keys.
  // Inline, the length of a key that is a literal is known when compiled.
  // The In forms write into room already made for them: a key of size
  // characters needs size + 2, a number kNumberRoom.
  static constexpr size_t kNumberRoom = 40;
  [[gnu::always_inline]] void keyIn(const char *n, size_t size) {
    char *p = buf + pos;
    p[0] = ' ';
    std::memcpy(p + 1, n, size);
    p[1 + size] = '=';
    pos += size + 2;
  }
  template <class T> [[gnu::always_inline]] void valueIn(T v) {
    // to_chars writes what printf's %.17g writes in the C locale, decimal
    // what %lld writes.
    char *p = buf + pos;
    if constexpr (std::is_floating_point_v<T>)
      p = std::to_chars(p, p + kNumberRoom, double(v), std::chars_format::general, 17).ptr;
    else
      p = decimal(p, v);
    pos = size_t(p - buf);
    if (v != T(0)) nonzero = true;
  }
  [[gnu::always_inline]] void key(const char *n) {
    const size_t size = std::strlen(n);
    room(size + 2);
    keyIn(n, size);
  }
  template <class T> [[gnu::always_inline]] void value(T v) {
    room(kNumberRoom);
    valueIn(v);
  }
  void quoted(std::string_view text) {
    // At most four characters for each of the text's and the two quotes.
    pos = size_t(quote(room(text.size() * 4 + 2), text) - buf);
  }
  template <class T>
  [[gnu::always_inline]] std::enable_if_t<std::is_arithmetic_v<T>> operator()(const char *n,
                                                                              const T &v) {
    // A key and its number: one look at the room for both. The value and
    // the place are held in locals while the characters are stored, which
    // the compiler must otherwise read again after each store of a char.
    const T value = v;
    const size_t size = std::strlen(n);
    room(size + 2 + kNumberRoom);
    char *const start = buf;
    const size_t at = pos;
    char *p = start + at;
    p[0] = ' ';
    std::memcpy(p + 1, n, size);
    p += 1 + size;
    *p++ = '=';
    if constexpr (std::is_floating_point_v<T>)
      p = std::to_chars(p, p + kNumberRoom, double(value), std::chars_format::general, 17).ptr;
    else
      p = decimal(p, value);
    pos = size_t(p - start);
    if (value != T(0)) nonzero = true;
  }
  template <size_t N> void operator()(const char *n, const char (&a)[N]) {
    key(n);
    // The trailing NULs go, eight at a time while they last: a character
    // field is mostly a short text in a long field.
    size_t len = N;
    for (uint64_t word = 0; len >= 8; len -= 8) {
      std::memcpy(&word, a + len - 8, 8);
      if (word != 0) break;
    }
    while (len > 0 && a[len - 1] == 0)
      --len;
    quoted(std::string_view(a, len));
    if (len) nonzero = true;
  }
  template <class T, size_t N> void operator()(const char *n, const T (&a)[N]) {
    if constexpr (std::is_array_v<T>) {
      // Rows of a table: each row that is not all zero, numbered from 1.
      for (size_t j = 0; j < N; ++j) {
        bool any = false;
        for (auto v : a[j])
          any = any || v != 0;
        if (!any) continue;
        std::string row = std::string(n) + "[" + std::to_string(j + 1) + "]";
        (*this)(row.c_str(), a[j]);
      }
    } else {
      key(n);
      bool same = N > 4;
      for (size_t i = 1; i < N && same; ++i)
        same = a[i] == a[0];
      if (same) {
        put(std::to_string(N) + "*");
        value(a[0]);
        return;
      }
      put('[');
      for (size_t i = 0; i < N; ++i) {
        if (i) put(',');
        value(a[i]);
      }
      put(']');
    }
  }
  [[gnu::always_inline]] void name(const char *n, const uint32_t &h) {
    key(n);
    // A handle that names no text (a file's own handle, read unloaded)
    // shows as its number.
    const std::string_view text = nameOf ? nameOf(h) : std::string_view();
    if (text.data())
      quoted(text);
    else
      value(h);
    if (h) nonzero = true;
  }
  [[gnu::always_inline]] void begin(const char *n, int index, bool skipZero) {
    assert(depth < int(std::size(open)));
    // The blank, the label, the index and "]=" in one look at the room,
    // from locals (see the key and its number).
    const size_t size = std::strlen(n);
    room(size + 20);
    char *const start = buf;
    size_t at = pos;
    // An item that opens an item's text has the outer brace before its
    // blank, not in place of it.
    if (depth > 0 && at == open[depth - 1].brace) start[at++] = '{';
    char *p = start + at;
    *p++ = ' ';
    std::memcpy(p, n, size);
    p += size;
    *p++ = '[';
    p = decimal(p, index);
    std::memcpy(p, "]=", 2);
    pos = size_t(p + 2 - start);
    open[depth++] = {at, pos, skipZero, nonzero};
    nonzero = false;
  }
  void end() {
    const Open o = open[--depth];
    if (pos == o.brace)
      put('{');
    else
      buf[o.brace] = '{';
    put('}');
    if (o.skipZero && !nonzero) pos = o.start;
    nonzero = nonzero || o.outerNonzero;
  }
};

// The field lists. R is Reader, Writer or Printer, S the record type (const
// for the writer and the printer). Each list is in offset order; the layout test pins the offsets.
template <class R, class S> void fields(R &io, S &h, Header *) {
  io("signature", h.signature);
  io("version", h.version);
  io("subVersion", h.subVersion);
}

template <class R, class S> void fields(R &io, S &d, DrillSize *) {
  io.name("DrlNote", d.DrlNote);
  io("halfDiam", d.halfDiam);
  io.name("DrlTol", d.DrlTol);
  io("reserved12", d.reserved12);
  io("Symbol", d.Symbol);
  io("reserved15", d.reserved15);
}

template <class R, class S> void fields(R &io, S &h, Db *) {
  io("name", h.name);
  io("InchFactor", h.InchFactor);
  io("UserDiv", h.UserDiv);
  io("DisplayGrid", h.DisplayGrid);
  io("Grid", h.Grid);
  io("ViaGrid", h.ViaGrid);
  io("DotGrid", h.DotGrid);
  io("PlaceGrid", h.PlaceGrid);
  io("DetailGrid", h.DetailGrid);
  io("Origin", h.Origin);
  io("flags", h.flags);
  io("BackupInterval", h.BackupInterval);
  io("noteCount", h.noteCount);
  io("reserved126", h.reserved126);
  io("layerCount", h.layerCount);
  io("viaCount", h.viaCount);
  io("thruCount", h.thruCount);
  io("symCount", h.symCount);
  io("compCount", h.compCount);
  io("netCount", h.netCount);
  io("connCount", h.connCount);
  io("obsCount", h.obsCount);
  io("textCount", h.textCount);
  io("packCount", h.packCount);
  io("colorCount", h.colorCount);
  io("rptCount", h.rptCount);
  io("errorCount", h.errorCount);
  io("appCount", h.appCount);
  io("extent", h.extent);
  io("refPoint", h.refPoint);
  io("stretchRange", h.stretchRange);
  io("reserved188", h.reserved188);
  io("View", h.View);
  io("Resume", h.Resume);
  io("TimeUsed", h.TimeUsed);
  io("curSf", h.curSf);
  io("resumePass", h.resumePass);
  io("BackupSweep", h.BackupSweep);
  io("initialised", h.initialised);
  io("changed", h.changed);
  io("reserved240", h.reserved240);
  io("saveMarker", h.saveMarker);
  io("displayScale", h.displayScale);
  io("DisplayPrecision", h.DisplayPrecision);
  io("displayUnit", h.displayUnit);
  io("scaleDigits", h.scaleDigits);
  io("precisionDigits", h.precisionDigits);
  io("inchDigits", h.inchDigits);
  io("idCounter", h.idCounter);
  io("RotateAngle", h.RotateAngle);
  io("AngleSnap", h.AngleSnap);
  io("DrlChartLoc", h.DrlChartLoc);
  io("reserved280", h.reserved280);
  io("drillCount", h.drillCount);
  io("DrlChartTextHeight", h.DrlChartTextHeight);
  io("DrlChartLineWidth", h.DrlChartLineWidth);
  io("reserved290", h.reserved290);
  for (int i = 0; i < DRILL_SIZES; ++i) {
    io.begin("drill", i + 1, true);
    fields(io, h.drill[i], (DrillSize *)nullptr);
    io.end();
  }
  io("PinTestPoints", h.PinTestPoints);
  io("reserved956", h.reserved956);
  io("state", h.state);
  io("clearance", h.clearance);
  io("rescaleMark", h.rescaleMark);
  io("MajorRev", h.MajorRev);
  io("MinorRev", h.MinorRev);
  io("reserved996", h.reserved996);
  io("reserved1052", h.reserved1052);
}

template <class R, class S> void fields(R &io, S &s, Sf *) {
  io("N", s.N);
  io("Diag", s.Diag);
  io("pass", s.pass);
  io("Via", s.Via);
  io("Retry", s.Retry);
  io("Limit", s.Limit);
  io("Attempts", s.Attempts);
  io("layerCount", s.layerCount);
  io("enabledCount", s.enabledCount);
  io("Enabled", s.Enabled);
  io("Dir", s.Dir);
  io("Cost", s.Cost);
  io("BottleNeck", s.BottleNeck);
  io("BoxWidth", s.BoxWidth);
  io("BoxHeight", s.BoxHeight);
  io("widthPart", s.widthPart);
  io("heightPart", s.heightPart);
  io("widthPercent", s.widthPercent);
  io("heightPercent", s.heightPercent);
  io("reserved202", s.reserved202);
  io("BackgroundColor", s.BackgroundColor);
  io("EdgeColor", s.EdgeColor);
  io("DirOrder", s.DirOrder);
  io("OutlineColor", s.OutlineColor);
  io("NameColor", s.NameColor);
  io("HighlightColor", s.HighlightColor);
}

template <class R, class S> void fields(R &io, S &p, Ps *) {
  io("passKind", p.passKind);
  io("passFlags", p.passFlags);
  io("Iterations", p.Iterations);
  io("Attempts", p.Attempts);
  io("thirdCount", p.thirdCount);
  io("Box", p.Box);
  io("reserved136", p.reserved136);
  io("matrix", p.matrix);
  io("reserved140", p.reserved140);
}

template <class R, class S> void fields(R &io, S &l, Lev *) {
  io.name("name", l.name);
  io.name("nickname", l.nickname);
  io.name("libName", l.libName);
  io("id", l.id);
  io("PP", l.PP);
  io("TP", l.TP);
  io("TT", l.TT);
  io("VV", l.VV);
  io("VP", l.VP);
  io("TV", l.TV);
  io("Stair", l.Stair);
  io("reserved44", l.reserved44);
  io("flags", l.flags);
  io("mirror", l.mirror);
  io("reserved51", l.reserved51);
}

template <class R, class S> void fields(R &io, S &p, PadShape *) {
  io("extent", p.extent);
  io("reserved16", p.reserved16);
  io("shape", p.shape);
  io("flags", p.flags);
  io("rotation", p.rotation);
}

template <class R, class S> void fields(R &io, S &t, Thru *) {
  io.name("name", t.name);
  io("id", t.id);
  io("flags", t.flags);
  io("reserved10", t.reserved10);
  for (int l = 0; l < LEV_SLOTS; ++l) {
    io.begin("pad", l, true);
    fields(io, t.pad[l], (PadShape *)nullptr);
    io.end();
  }
}

template <class R, class S> void fields(R &io, S &h, SymHeader *) {
  io.name("name", h.name);
  io("id", h.id);
  io("pads", h.pads);
  io("reserved10", h.reserved10);
  io("reserved12", h.reserved12);
  io("Derived", h.Derived);
  io("carried", h.carried);
}

template <class R, class S> void fields(R &io, S &p, SymPad *) {
  io.name("name", p.name);
  io("x", p.x);
  io("y", p.y);
  io("thru", p.thru);
  io("rules", p.rules);
  io("options", p.options);
}

template <class R, class S> void fields(R &io, S &h, PackHeader *) {
  io.name("name", h.name);
  io("id", h.id);
  io("pins", h.pins);
  io("flags", h.flags);
  io("reserved11", h.reserved11);
  io("reserved12", h.reserved12);
}

template <class R, class S> void fields(R &io, S &p, PackPin *) {
  io.name("gate", p.gate);
  io.name("name", p.name);
  io("value", p.value);
  io("gateNum", p.gateNum);
  io("pinClass", p.pinClass);
  io("reserved12", p.reserved12);
}

template <class R, class S> void fields(R &io, S &c, Comp *) {
  io.name("name", c.name);
  io("id", c.id);
  io("xmin", c.xmin);
  io("ymin", c.ymin);
  io("xmax", c.xmax);
  io("ymax", c.ymax);
  io("x", c.x);
  io("y", c.y);
  io("reserved32", c.reserved32);
  io("flags", c.flags);
  io("footprint", c.footprint);
  io("Group", c.Group);
  io("Cluster", c.Cluster);
  io("rotation", c.rotation);
  io("reserved46", c.reserved46);
  io("package", c.package);
  io("reserved50", c.reserved50);
  io.name("partName", c.partName);
  io.name("Value", c.Value);
}

template <class R, class S> void fields(R &io, S &n, Net *) {
  io.name("name", n.name);
  io("id", n.id);
  io("Color", n.Color);
  io("layerMask", n.layerMask);
  io("minWidth", n.minWidth);
  io("W", n.W);
  io("maxWidth", n.maxWidth);
  io("reserved22", n.reserved22);
  io("Group", n.Group);
  io("Weight", n.Weight);
  io("Reconn", n.Reconn);
  io("flags", n.flags);
  io("length1", n.length1);
  io("length2", n.length2);
  io("reserved36", n.reserved36);
}

template <class R, class S> void fields(R &io, S &c, ConnCorner *) {
  io("x", c.x);
  io("y", c.y);
  io("info", c.info);
}

// The head of a connection, up to and including its corner count.
template <class R, class S> void connHead(R &io, S &c) {
  io("xmin", c.xmin);
  io("ymin", c.ymin);
  io("xmax", c.xmax);
  io("ymax", c.ymax);
  io("reserved16", c.reserved16);
  io("compA", c.compA);
  io("compB", c.compB);
  io("pinA", c.pinA);
  io("pinB", c.pinB);
  io("net", c.net);
  io("flags", c.flags);
  io("reserved32", c.reserved32);
  io("corners", c.corners);
}

template <class R, class S> void fields(R &io, S &c, ObsCorner *) {
  io("x", c.x);
  io("y", c.y);
  io("direction", c.direction);
  io("Width", c.Width);
}

template <class R, class S> void obsHead(R &io, S &o) {
  io.name("name", o.name);
  io("id", o.id);
  io("xmin", o.xmin);
  io("ymin", o.ymin);
  io("xmax", o.xmax);
  io("ymax", o.ymax);
  io("width", o.width);
  io("Grid", o.Grid);
  io("layer", o.layer);
  io("type", o.type);
  io("fill", o.fill);
  io("Rot", o.Rot);
  io("flags", o.flags);
  io("flags2", o.flags2);
  io("net", o.net);
  io("owner", o.owner);
  io("zero42", o.zero42);
  io("gridSteps", o.gridSteps);
  io("corners", o.corners);
}

template <class R, class S> void fields(R &io, S &t, Text *) {
  io.name("name", t.name);
  io("id", t.id);
  io("xmin", t.xmin);
  io("ymin", t.ymin);
  io("xmax", t.xmax);
  io("ymax", t.ymax);
  io("W", t.W);
  io("H", t.H);
  io("x", t.x);
  io("y", t.y);
  io("Rad", t.Rad);
  io("rotation", t.rotation);
  io("owner", t.owner);
  io("Aspect", t.Aspect);
  io("CharRot", t.CharRot);
  io("layer", t.layer);
  io("type", t.type);
  io("flags", t.flags);
  io("string", t.string);
}

template <class R, class S> void fields(R &io, S &c, Color *) {
  io("cls", c.cls);
  io("subKind", c.subKind);
  io("L", c.L);
  io("Group", c.Group);
  io("reserved4", c.reserved4);
  io("Value", c.Value);
}

template <class R, class S> void fields(R &io, S &a, Attr *) {
  io("kind", a.kind);
  io("ownerKind", a.ownerKind);
  io("secondKind", a.secondKind);
  io("flag", a.flag);
  io("owner", a.owner);
  io("sub", a.sub);
  io.name("string", a.string);
  io("Uid", a.Uid);
  io("value", a.value);
}

template <class R, class S> void fields(R &io, S &r, Rpt *) {
  io.name("Output", r.Output);
  io.name("ColorSet", r.ColorSet);
  io.name("Device", r.Device);
  io("flags", r.flags);
  io("reserved14", r.reserved14);
  io.name("fourth", r.fourth);
  io("reserved20", r.reserved20);
  io("entries", r.entries);
  io("reserved68", r.reserved68);
  io("entry", r.entry);
  io("reserved840", r.reserved840);
}

template <class R, class S> void fields(R &io, S &e, Error *) {
  io("x", e.x);
  io("y", e.y);
  io("uid1", e.uid1);
  io("uid2", e.uid2);
  io("OffSet", e.OffSet);
  io("kind1", e.kind1);
  io("kind2", e.kind2);
  io("ErrKind", e.ErrKind);
  io("L", e.L);
  io("flags", e.flags);
  io("reserved25", e.reserved25);
  io("Value", e.Value);
  io("CheckValue", e.CheckValue);
  io("reserved36", e.reserved36);
}

template <class R, class S> void fields(R &io, S &a, App *) {
  io("dcode", a.dcode);
  io("Width", a.Width);
  io("Height", a.Height);
  io("angle", a.angle);
}

template <class R, class S> void fields(R &io, S &p, PinMap *) {
  io("DbUID", p.DbUID);
  io.name("DbPin", p.DbPin);
  io.name("OriginUID", p.OriginUID);
  io.name("OriginPin", p.OriginPin);
}

// The counted items of a variable record: slot 0 and items 1..n of sym and
// pack, corners 0..n-1 of conn and obs.
int clampCount(int n, int max) { return n < 0 ? 0 : std::min(n, max); }

// Items first..last of an array of items (pads, pins, corners), each
// labelled with its number.
template <class R, class A> void items(R &io, const char *label, A &a, int first, int last) {
  using Item = std::remove_cv_t<std::remove_reference_t<decltype(a[0])>>;
  for (int i = first; i <= last; ++i) {
    io.begin(label, i, false);
    fields(io, a[i], (Item *)nullptr);
    io.end();
  }
}

// A table of items 1..n after its unused slot 0, which is written as zeros,
// read into slot 0 as it stands, and shown only when it is not zero.
template <class R, class A> void itemTable(R &io, const char *label, A &a, int n) {
  using Ref = std::remove_reference_t<decltype(a[0])>;
  using Item = std::remove_cv_t<Ref>;
  io.begin(label, 0, true);
  if constexpr (std::is_const_v<Ref>) {
    const Item zero{};
    fields(io, zero, (Item *)nullptr);
  } else {
    fields(io, a[0], (Item *)nullptr);
  }
  io.end();
  items(io, label, a, 1, n);
}

template <class R, class S> void symFields(R &io, S &s, int n) {
  fields(io, s.hdr, (SymHeader *)nullptr);
  if (n >= 0) itemTable(io, "pad", s.pad, n);
}
template <class R, class S> void packFields(R &io, S &p, int n) {
  fields(io, p.hdr, (PackHeader *)nullptr);
  if (n >= 0) itemTable(io, "pin", p.pin, n);
}
template <class R, class S> void connFields(R &io, S &c, int n) {
  connHead(io, c);
  items(io, "corner", c.corner, 0, n - 1);
}
template <class R, class S> void obsFields(R &io, S &o, int n) {
  obsHead(io, o);
  items(io, "corner", o.corner, 0, n - 1);
}

// Walks the field list of kind over rec. n is the item count of a variable
// kind. Returns false for a kind without a struct of its own.
template <class R, class P> bool walk(R &io, int16_t kind, P rec, int n) {
  using B = std::remove_pointer_t<P>;
  constexpr bool w = std::is_const_v<B>;
  auto as = [&](auto *tag) -> auto & {
    using T = std::remove_pointer_t<decltype(tag)>;
    using Q = std::conditional_t<w, const T, T>;
    return *static_cast<Q *>(rec);
  };
  switch (kind) {
  case KIND_HEADER:
  case KIND_EOF:
    fields(io, as((Header *)nullptr), (Header *)nullptr);
    return true;
  case KIND_DB:
    fields(io, as((Db *)nullptr), (Db *)nullptr);
    return true;
  case KIND_SF:
    fields(io, as((Sf *)nullptr), (Sf *)nullptr);
    return true;
  case KIND_PS:
    fields(io, as((Ps *)nullptr), (Ps *)nullptr);
    return true;
  case KIND_LEV:
    fields(io, as((Lev *)nullptr), (Lev *)nullptr);
    return true;
  case KIND_THRU:
    fields(io, as((Thru *)nullptr), (Thru *)nullptr);
    return true;
  case KIND_SYM:
    symFields(io, as((Sym *)nullptr), n);
    return true;
  case KIND_PACK:
    packFields(io, as((Pack *)nullptr), n);
    return true;
  case KIND_COMP:
    fields(io, as((Comp *)nullptr), (Comp *)nullptr);
    return true;
  case KIND_NET:
    fields(io, as((Net *)nullptr), (Net *)nullptr);
    return true;
  case KIND_CONN:
    connFields(io, as((Conn *)nullptr), n);
    return true;
  case KIND_OBS:
    obsFields(io, as((Obs *)nullptr), n);
    return true;
  case KIND_TEXT:
    fields(io, as((Text *)nullptr), (Text *)nullptr);
    return true;
  case KIND_COLOR:
    fields(io, as((Color *)nullptr), (Color *)nullptr);
    return true;
  case KIND_ATTR:
    fields(io, as((Attr *)nullptr), (Attr *)nullptr);
    return true;
  case KIND_RPT:
    fields(io, as((Rpt *)nullptr), (Rpt *)nullptr);
    return true;
  case KIND_ERROR:
    fields(io, as((Error *)nullptr), (Error *)nullptr);
    return true;
  case KIND_APP:
    fields(io, as((App *)nullptr), (App *)nullptr);
    return true;
  case KIND_PINMAP:
    fields(io, as((PinMap *)nullptr), (PinMap *)nullptr);
    return true;
  default:
    return false;
  }
}

// The most items of kind a record holds, 0 for a kind without items.
int maxCount(int16_t kind) {
  RecordItems items;
  return RecordItemsOf(kind, items) ? items.max : 0;
}

} // namespace

bool RecordItemsOf(int16_t kind, RecordItems &out) {
  switch (kind) {
  case KIND_SYM:
    out = {8, SYM_PAD_SIZE, SYM_MAX_PADS};
    return true;
  case KIND_PACK:
    out = {8, PACK_PIN_SIZE, PACK_MAX_PINS};
    return true;
  case KIND_CONN:
    out = {34, CONN_CORNER_SIZE, CONN_MAX_CORNERS};
    return true;
  case KIND_OBS:
    out = {46, OBS_CORNER_SIZE, OBS_MAX_CORNERS + 1}; // a closing corner may follow the 1000th
    return true;
  default:
    return false;
  }
}

int RecordItemCount(int16_t kind, const void *rec) {
  switch (kind) {
  case KIND_SYM:
    return static_cast<const Sym *>(rec)->hdr.pads;
  case KIND_PACK:
    return static_cast<const Pack *>(rec)->hdr.pins;
  case KIND_CONN:
    return static_cast<const Conn *>(rec)->corners;
  case KIND_OBS:
    return static_cast<const Obs *>(rec)->corners;
  default:
    return 0;
  }
}

namespace {

size_t counted(size_t whole, size_t head, size_t item, int n, int max) {
  return std::min(whole, head + item * size_t(std::clamp(n, 0, max) + 1));
}

} // namespace

size_t RecordMemoryBytes(int16_t kind, const void *rec, int spareCorners) {
  switch (kind) {
  case KIND_SF:
    return sizeof(Sf);
  case KIND_PS:
    return sizeof(Ps);
  case KIND_LEV:
    return sizeof(Lev);
  case KIND_THRU:
    return sizeof(Thru);
  case KIND_SYM:
    return counted(sizeof(Sym), offsetof(Sym, pad), sizeof(SymPad),
                   static_cast<const Sym *>(rec)->hdr.pads, SYM_MAX_PADS);
  case KIND_PACK:
    return counted(sizeof(Pack), offsetof(Pack, pin), sizeof(PackPin),
                   static_cast<const Pack *>(rec)->hdr.pins, PACK_MAX_PINS);
  case KIND_COMP:
    return sizeof(Comp);
  case KIND_NET:
    return sizeof(Net);
  case KIND_CONN:
    return counted(sizeof(Conn), offsetof(Conn, corner), sizeof(ConnCorner),
                   static_cast<const Conn *>(rec)->corners, CONN_MAX_CORNERS);
  case KIND_OBS:
    return counted(sizeof(Obs), offsetof(Obs, corner), sizeof(ObsCorner),
                   static_cast<const Obs *>(rec)->corners, OBS_MAX_CORNERS + spareCorners);
  case KIND_TEXT:
    return sizeof(Text);
  case KIND_COLOR:
    return sizeof(Color);
  case KIND_ATTR:
    return sizeof(Attr);
  case KIND_RPT:
    return sizeof(Rpt);
  case KIND_ERROR:
    return sizeof(Error);
  case KIND_APP:
    return sizeof(App);
  case KIND_PINMAP:
    return sizeof(PinMap);
  default:
    return 0;
  }
}

size_t RecordFixedSize(int16_t kind) {
  switch (kind) {
  case KIND_HEADER:
    return HEADER_SIZE;
  case KIND_DB:
    return DB_SIZE;
  case KIND_SF:
    return SF_SIZE;
  case KIND_PS:
    return PS_SIZE;
  case KIND_LEV:
    return LEV_SIZE;
  case KIND_THRU:
    return THRU_SIZE;
  case KIND_SYM:
    return SYM_HEAD_SIZE;
  case KIND_PACK:
    return PACK_HEAD_SIZE;
  case KIND_COMP:
    return COMP_SIZE;
  case KIND_NET:
    return NET_SIZE;
  case KIND_CONN:
    return CONN_HEAD_SIZE;
  case KIND_OBS:
    return OBS_HEAD_SIZE;
  case KIND_TEXT:
    return TEXT_SIZE;
  case KIND_COLOR:
    return COLOR_SIZE;
  case KIND_ATTR:
    return ATTR_SIZE;
  case KIND_RPT:
    return RPT_SIZE;
  case KIND_ERROR:
    return ERROR_SIZE;
  case KIND_EOF:
    return EOF_SIZE;
  case KIND_APP:
    return APP_SIZE;
  case KIND_PINMAP:
    return PINMAP_SIZE;
  default:
    return 0;
  }
}

size_t RecordSize(int16_t kind, const void *rec) {
  if (kind == KIND_NAME || kind == KIND_NOTE)
    return strnlen(static_cast<const char *>(rec), NOTE_MAX_SIZE - 1) + 1;
  size_t fixed = RecordFixedSize(kind);
  RecordItems items;
  if (!RecordItemsOf(kind, items)) return fixed;
  int n = RecordItemCount(kind, rec);
  return n <= 0 ? fixed : fixed + items.itemSize * size_t(n);
}

size_t EncodeRecord(int16_t kind, const void *rec, uint8_t *out) {
  if (kind == KIND_NAME || kind == KIND_NOTE) {
    const size_t size = RecordSize(kind, rec);
    std::memcpy(out, rec, size - 1);
    out[size - 1] = 0;
    return size;
  }
  // The walk moves exactly the bytes RecordSize counts for a count within
  // 0..max (DbWrite refuses any other), and a negative count moves the head
  // alone: its end gives the size without a second look at the kind.
  const size_t size =
      EncodeFields(kind, rec, clampCount(RecordItemCount(kind, rec), maxCount(kind)), out);
  assert(size == RecordSize(kind, rec) || RecordItemCount(kind, rec) > maxCount(kind));
  return size;
}

// The writer is a local of this function alone, so once the walk is
// flattened into it its place stays in a register: a writer that a walk
// reaches through memory must be reread after every byte stored, as the
// bytes could be its own.
[[gnu::flatten]] size_t EncodeFields(int16_t kind, const void *rec, int n, uint8_t *out) {
  Writer io{out};
  return walk(io, kind, rec, n) ? size_t(io.p - out) : 0;
}

[[gnu::flatten]] size_t EncodeConn(const Conn &rec, int n, uint8_t *out) {
  Writer io{out};
  connFields(io, rec, n);
  return size_t(io.p - out);
}

[[gnu::flatten]] size_t EncodeComp(const Comp &rec, uint8_t *out) {
  Writer io{out};
  fields(io, rec, (Comp *)nullptr);
  return size_t(io.p - out);
}

[[gnu::flatten]] size_t EncodeNet(const Net &rec, uint8_t *out) {
  Writer io{out};
  fields(io, rec, (Net *)nullptr);
  return size_t(io.p - out);
}

// As EncodeFields: the reader's place stays in a register.
[[gnu::flatten]] size_t DecodeFields(int16_t kind, const uint8_t *in, int n, void *rec) {
  Reader io{in};
  return walk(io, kind, rec, n) ? size_t(io.p - in) : 0;
}

bool DecodeRecord(int16_t kind, const uint8_t *in, size_t len, void *rec) {
  if (kind == KIND_NAME || kind == KIND_NOTE) {
    size_t n = std::min(len, NOTE_MAX_SIZE - 1);
    std::memcpy(rec, in, n);
    static_cast<char *>(rec)[n] = 0;
    return true;
  }
  size_t fixed = RecordFixedSize(kind);
  if (fixed == 0 || len < fixed) return false;
  RecordItems items;
  int n = 0;
  if (RecordItemsOf(kind, items)) {
    // The count sits in the head, within the fixed part just bounded; the
    // items read are those that both the count and len reach.
    const int avail = int((len - fixed) / items.itemSize);
    n = std::min(clampCount(codec::GetI16(in + items.countAt), items.max), avail);
  }
  // The walk reads fixed + n items, all within len.
  [[maybe_unused]] const size_t read = DecodeFields(kind, in, n, rec);
  assert(read == fixed + (n > 0 ? size_t(n) * items.itemSize : 0));
  return true;
}

char *PutDecimal(char *out, int32_t v) { return decimal(out, v); }

void AppendQuoted(std::string &out, std::string_view text) {
  const size_t at = out.size();
  out.resize(at + text.size() * 4 + 2);
  out.resize(size_t(quote(out.data() + at, text) - out.data()));
}

void AppendRecordFieldsText(std::string &out, int16_t kind, const void *rec, RecordNameOf nameOf) {
  if (kind == KIND_NAME || kind == KIND_NOTE) {
    out += "text=";
    auto text = static_cast<const char *>(rec);
    AppendQuoted(out, std::string_view(text, strnlen(text, RECORD_MAX_SIZE)));
    return;
  }
  // The scratch text starts with the blank the first field writes again.
  t_scratch.used = 0;
  t_scratch.Put(" ", 1);
  AppendRecordFieldsText(t_scratch, kind, rec, nameOf);
  out.append(t_scratch.data.get() + 1, t_scratch.used - 1);
}

void RecordText::Grow(size_t n) {
  size_t size = std::max<size_t>(cap * 2, 1 << 16);
  while (size - used < n)
    size *= 2;
  std::unique_ptr<char[]> bigger(new char[size]);
  if (used) std::memcpy(bigger.get(), data.get(), used);
  data = std::move(bigger);
  cap = size;
}

void AppendRecordFieldsText(RecordText &text, int16_t kind, const void *rec, RecordNameOf nameOf) {
  if (kind == KIND_NAME || kind == KIND_NOTE) {
    auto s = static_cast<const char *>(rec);
    const std::string_view v(s, strnlen(s, RECORD_MAX_SIZE));
    text.Put("text=", 5);
    text.used = size_t(quote(text.Room(v.size() * 4 + 2), v) - text.data.get());
    return;
  }
  // A line's head ends in a blank, which the first field writes again;
  // without one, the blank is lent for the time of the walk.
  const bool lent = text.used == 0 || text.data[text.used - 1] != ' ';
  if (lent) text.Put(" ", 1);
  const size_t at = text.used - 1;
  Printer io(text, nameOf, at);
  walk(io, kind, rec, clampCount(RecordItemCount(kind, rec), maxCount(kind)));
  io.Finish();
  if (lent) {
    char *start = text.data.get() + at;
    std::memmove(start, start + 1, text.used - at - 1);
    --text.used;
  }
}

std::string RecordFieldsText(int16_t kind, const void *rec, RecordNameOf nameOf) {
  std::string out;
  AppendRecordFieldsText(out, kind, rec, nameOf);
  return out;
}

} // namespace kv
