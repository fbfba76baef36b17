// The records outside the component blocks, copied one by one in the
// arrangement of the file's version: the free copper that the board's own
// routes replace is dropped on the way (free tracks on copper, free vias,
// the free pads of planes and junctions); everything else is written again.
// The same writers write the records of a component block.
#include <cstdio>
#include <cstring>

#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "translators/protel/protelback_state.h"

namespace protelback {
namespace {

bool v6() { return R().version >= 6; }
FILE *out() { return R().out; }
// L and D cast a value to the type that %ld and %d expect; the format and the helper must be
// changed together.
long L(const Values &r, int i) { return long(r.v[i]); }
int D(const Values &r, int i) { return int(r.v[i]); }

// A line that begins with a word is the next record's keyword: a record
// that ran out of values leaves it to the file loop.
bool continuesRecord() {
  tr::PtReader &rd = R().reader;
  const size_t p = rd.pos;
  return p < rd.line.size() && rd.line[p] != ' ' &&
         ((rd.line[p] >= '0' && rd.line[p] <= '9') || rd.line[p] == '-' || rd.line[p] == '+' ||
          rd.line[p] == '.');
}

// The letters stand in the order of Rec, as do the counts in ReadRecord; a new kind must be added
// at the same place in both. A free arc gives "FA", a component's pad "CP".
void keyword(Rec kind, bool component) {
  static const char *const kLetters[] = {"F", "A", "P", "S", "T", "V"};
  std::fprintf(out(), "%c%s\n", component ? 'C' : 'F', kLetters[int(kind)]);
}

// Version 4 has five values on one line. Version 6 has eight, followed by a second line whose form
// depends on the sub-version: two values from 2.7, a single 0 from 2.2, and nothing before.
void writeFill(const Values &r) {
  if (!v6()) {
    std::fprintf(out(), "%ld %ld %ld %ld %ld\n", L(r, 0), L(r, 1), L(r, 2), L(r, 3), L(r, 4));
  } else {
    std::fprintf(out(), "%d %d %ld %ld %ld %ld %ld %d\n", D(r, 0), D(r, 1), L(r, 2), L(r, 3),
                 L(r, 4), L(r, 5), L(r, 6), D(r, 7));
    if (Sub(2700))
      std::fprintf(out(), "%d %d\n", D(r, 8), D(r, 9));
    else if (Sub(2200))
      std::fprintf(out(), "0\n");
  }
  if (DebugMode) OutStr("COMPONENT FILL FOUND");
}

void writeArc(const Values &r) {
  if (!v6()) {
    std::fprintf(out(), "%ld %ld %ld %ld %ld %ld\n", L(r, 0), L(r, 1), L(r, 2), L(r, 3), L(r, 4),
                 L(r, 5));
    return;
  }
  std::fprintf(out(), "%d %d %ld %ld %ld ", D(r, 0), D(r, 1), L(r, 2), L(r, 3), L(r, 4));
  // The two angles come from f, because ReadRecord reads slots 5 and 6 as reals; v would not keep
  // their fractions.
  std::fprintf(out(), "%3.3f %3.3f ", double(r.f[5]), double(r.f[6]));
  std::fprintf(out(), " %ld %ld %d %d\n", L(r, 7), L(r, 8), D(r, 9), D(r, 10));
  if (Sub(2700))
    std::fprintf(out(), " %d %d\n", D(r, 11), D(r, 12));
  else if (Sub(2000))
    std::fprintf(out(), "0\n");
  OutFormat("ProcessArc2: startAngle %ld", long(r.f[5]));
  OutFormat("ProcessArc2: endAngle %ld", long(r.f[6]));
}

// The text has a line of its own after the values in both versions, and an empty text still gets
// one.
void writeString(const Values &r) {
  if (!v6()) {
    std::fprintf(out(), "%ld %ld %ld %ld %ld %ld\n", L(r, 0), L(r, 1), L(r, 2), long(r.f[3]),
                 L(r, 4), L(r, 5));
  } else {
    std::fprintf(out(), "%d %d %ld %ld %ld ", D(r, 0), D(r, 1), L(r, 2), L(r, 3), L(r, 4));
    std::fprintf(out(), "%3.3f ", double(r.f[5]));
    std::fprintf(out(), "%d %d ", D(r, 6), D(r, 7));
    if (Sub(2700)) {
      std::fprintf(out(), "%ld %ld %ld %ld %ld ", L(r, 8), L(r, 9), L(r, 10), L(r, 11), L(r, 12));
      std::fprintf(out(), "%d %d\n", D(r, 13), D(r, 14));
    } else {
      std::fprintf(out(), "%ld %ld %ld %ld %ld\n", L(r, 8), L(r, 9), L(r, 10), L(r, 11), L(r, 12));
    }
    OutFormat("ProcessText2: orient %d font %d layer %d", D(r, 6), D(r, 7), D(r, 8));
  }
  std::fprintf(out(), "%s\n", r.text.c_str());
}

void writeTrack(const Values &r) {
  if (!v6()) {
    std::fprintf(out(), "%ld %ld %ld %ld %ld %ld %ld\n", L(r, 0), L(r, 1), L(r, 2), L(r, 3),
                 L(r, 4), L(r, 5), L(r, 6));
    return;
  }
  // Eleven values come first in every version 6 file; the second line holds three more from 2.7,
  // otherwise a single 0.
  std::fprintf(out(), " %d %d %ld %ld %ld %ld %ld %ld %d %d %d\n", D(r, 0), D(r, 1), L(r, 2),
               L(r, 3), L(r, 4), L(r, 5), L(r, 6), L(r, 7), D(r, 8), D(r, 9), D(r, 10));
  if (Sub(2700))
    std::fprintf(out(), " %d %d %d\n", D(r, 11), D(r, 12), D(r, 13));
  else
    std::fprintf(out(), "0\n");
}

void writeVia(const Values &r) {
  if (!v6()) {
    std::fprintf(out(), "%ld %ld %ld %ld\n", L(r, 0), L(r, 1), L(r, 2), L(r, 3));
    return;
  }
  std::fprintf(out(), "%d %d %ld %ld %ld %ld %d %d %d %d", D(r, 0), D(r, 1), L(r, 2), L(r, 3),
               L(r, 4), L(r, 5), D(r, 6), D(r, 7), D(r, 8), D(r, 9));
  if (Sub(2700))
    std::fprintf(out(), " %d %d %d\n", D(r, 10), D(r, 11), D(r, 12));
  else
    std::fprintf(out(), "\n");
}

// The slot names index the long form. ReadRecord has put the short form's twelve values into the
// same slots, so both forms are written from one layout.
void writePad(const Values &r, bool component) {
  if (!v6()) {
    std::fprintf(out(), "%ld %ld %ld %ld %ld %ld %ld %ld\n", L(r, 0), L(r, 1), L(r, 2), L(r, 3),
                 L(r, 4), L(r, 5), L(r, 6), L(r, 7));
    std::fprintf(out(), "%s\n", r.text.c_str());
    return;
  }
  // A pad is written in the form its sub-version reads: twelve values up
  // to 2.555, where the long form begins.
  if (!Sub(2555)) {
    std::fprintf(out(), " %d %d %ld %ld %ld %ld", D(r, P1), D(r, P2), L(r, PX), L(r, PY), L(r, MXS),
                 L(r, MYS));
    std::fprintf(out(), " %ld %ld %ld %ld %d %d\n", L(r, MSH), L(r, HOLE), L(r, PLANE),
                 L(r, PLAYER), D(r, PNET), D(r, P18));
    std::fprintf(out(), "%s\n", r.text.c_str());
    return;
  }
  std::fprintf(out(), " %d %d %ld %ld %ld %ld", D(r, P1), D(r, P2), L(r, PX), L(r, PY), L(r, TXS),
               L(r, TYS));
  std::fprintf(out(), " %ld %ld %ld %ld", L(r, TSH), L(r, MXS), L(r, MYS), L(r, MSH));
  std::fprintf(out(), " %ld %ld %ld", L(r, BXS), L(r, BYS), L(r, BSH));
  const bool longForm = Sub(2700);
  // From 2.7 a component's pad goes on with its last values on the same line, while a free pad
  // starts a new line for them.
  const bool breakAfterNet = !longForm || !component;
  std::fprintf(out(), breakAfterNet ? " %ld %ld %ld %d %d\n" : " %ld %ld %ld %d %d ", L(r, HOLE),
               L(r, PLANE), L(r, PLAYER), D(r, PNET), D(r, P18));
  if (longForm) {
    std::fprintf(out(), component ? "%3.3f %d %d " : "%f %d %d ", double(r.f[P19]), D(r, 19),
                 D(r, 20));
    std::fprintf(out(), "%d %d %d ", D(r, 21), D(r, 22), D(r, 23));
    std::fprintf(out(), "%d %d\n", D(r, 24), D(r, 25));
  }
  // In the long form a free pad gets its running number as name, which WriteRecord has raised just
  // before.
  if (component)
    std::fprintf(out(), "%s\n", r.text.c_str());
  else
    std::fprintf(out(), "%d\n", int(R().freePad));
}

// True for 0 and the multiples of 3 up to 12. A free pad with another plane value, such as 1 or 4,
// is dropped by WriteRecord.
bool planePadKept(int32_t plane) {
  return plane == 0 || plane == 3 || plane == 6 || plane == 9 || plane == 12;
}

} // namespace

// At the end of the input the position moves behind the old line, so callers that look at the line
// find nothing left instead of reading its contents again.
bool ReadLine() {
  tr::PtReader &rd = R().reader;
  if (tr::ReadNextLine(rd)) return true;
  rd.pos = rd.line.size();
  return false;
}

// Takes all n values from a single line and stores each in v and f alike, which lets writeString
// use f[3] in version 4.
void ReadValues4(Values &r, int n) {
  ReadLine();
  for (int i = 0; i < n; ++i) {
    NextToken(kIntOrEnd);
    r.v[i] = R().tok.intValue;
    r.f[i] = float(R().tok.intValue);
  }
}

// Values may run over several lines: when one is used up, reading goes on in the next as long as
// that begins like a number. Bit i of reals marks value i as real; with integerRealsZero an
// integer found in such a place gives 0.0 instead of its value.
void ReadValues6(Values &r, int n, uint32_t reals, bool integerRealsZero) {
  Run &g = R();
  if (!ReadLine()) return;
  for (int i = 0; i < n; ++i) {
    for (;;) {
      NextToken(kNumberOrEnd);
      if (g.tok.kind != kEnd) break;
      if (!ReadLine()) return;
      if (!continuesRecord()) {
        // The line is handed back for the file loop, and the position is set to the end so that
        // nothing more is taken from it here. Values not reached keep what the caller put there,
        // which is zero from ReadRecord.
        tr::PtUnreadLine(g.reader);
        g.reader.pos = g.reader.line.size();
        r.shortLine = true;
        return;
      }
    }
    r.v[i] = g.tok.intValue;
    if (reals & (1u << i))
      r.f[i] =
          g.tok.kind == kReal ? g.tok.realValue : (integerRealsZero ? 0.0f : float(g.tok.intValue));
    else
      r.f[i] = float(g.tok.intValue);
  }
}

std::string ReadTextLine() {
  ReadLine();
  NextToken(kText);
  return R().tok.text;
}

// A record's name or text line; a record written without one is followed by
// the next record's keyword, which is left to the file loop.
std::string ReadNameLine() {
  static const char *const kKeywords[] = {"CA", "CF",       "COMP",    "CP",     "CS",     "CT",
                                          "CV", "DEFAULTS", "ENDCOMP", "ENDPCB", "FA",     "FF",
                                          "FP", "FS",       "FT",      "FV",     "NETDEF", "PG"};
  tr::PtReader &rd = R().reader;
  if (!ReadLine()) return "";
  // The whole rest of the line must equal a keyword, so a pad called CP1 is still read as a name.
  const std::string line = rd.line.substr(rd.pos);
  for (const char *k : kKeywords)
    if (line == k) {
      tr::PtUnreadLine(rd);
      rd.pos = rd.line.size();
      return "";
    }
  NextToken(kText);
  return R().tok.text;
}

// The record is cleared first, so values that a short record or an older sub-version lacks are 0.
// WriteRecord relies on this when it tests slots that may not have been read.
void ReadRecord(Rec kind, Values &r) {
  r = Values{};
  const bool long6 = Sub(2700);
  if (!v6()) {
    // A track's seventh value, where the file has one, is kept.
    static const int kCounts4[] = {5, 6, 8, 6, 7, 4};
    ReadValues4(r, kCounts4[int(kind)]);
    if (kind == Rec::Pad || kind == Rec::String) r.text = ReadNameLine();
    return;
  }
  switch (kind) {
  case Rec::Fill:
    ReadValues6(r, long6 ? 10 : 8, 0);
    break;
  case Rec::Arc:
    // Bits 5 and 6 mark the two angles as reals, the slots that writeArc prints with decimals.
    ReadValues6(r, long6 ? 13 : 11, (1u << 5) | (1u << 6));
    break;
  case Rec::String:
    ReadValues6(r, long6 ? 15 : 13, 1u << 5);
    r.text = ReadNameLine();
    break;
  case Rec::Track:
    ReadValues6(r, long6 ? 14 : 11, 0);
    break;
  case Rec::Via:
    ReadValues6(r, long6 ? 13 : 10, 0);
    break;
  case Rec::Pad:
    if (!Sub(2555)) {
      Values w;
      ReadValues4(w, 12);
      // Places the short form's values in the long form's slots: the seventh goes to MSH, the
      // eighth to HOLE. The tests in WriteRecord then work for both forms, and the top and bottom
      // sizes stay 0.
      const int slots[12] = {P1, P2, PX, PY, MXS, MYS, MSH, HOLE, PLANE, PLAYER, PNET, P18};
      for (int i = 0; i < 12; ++i)
        r.v[slots[i]] = w.v[i];
    } else {
      ReadValues6(r, long6 ? 26 : 18, 1u << P19, true);
    }
    r.text = ReadNameLine();
    break;
  }
}

// Component records are copied without a filter. Free records are tested before the keyword is
// written, so a dropped one leaves nothing in the file, although its lines have already been read.
void WriteRecord(Rec kind, Values &r, bool component) {
  Run &g = R();
  if (!component) {
    switch (kind) {
    case Rec::Via:
      return; // the board's vias are written in their place
    case Rec::Track:
      // The tracks the board holds as copper are written from its routes:
      // copied as well, they would double on every round trip. A track of
      // a polygon's pour is not on the board, and is kept.
      if (!v6()) {
        // The sixth value is the layer: 6, 9 and 10 are dropped, 7 and 8 are kept.
        if (r.v[5] <= 6 || r.v[5] == 9 || r.v[5] == 10) return;
      } else if (r.v[11] == 0 && r.v[7] <= 16) {
        // Below 2.7 only eleven values are read, so v[11] is 0 and the layer in v[7] decides
        // alone. From 2.7 a track with a nonzero v[11] is kept even on layers up to 16.
        return;
      }
      break;
    case Rec::Pad:
      if (!v6()) {
        if (r.v[6] >= 2 && r.v[6] <= 5) return;
      } else {
        if (r.v[MSH] == 6 || !planePadKept(r.v[PLANE])) return;
        // Raised only for pads that are kept, so dropped ones leave no gaps in the numbers.
        ++g.freePad;
      }
      break;
    default:
      break;
    }
  }
  keyword(kind, component);
  switch (kind) {
  case Rec::Fill:
    writeFill(r);
    break;
  case Rec::Arc:
    writeArc(r);
    break;
  case Rec::Pad:
    // Below 2.55 and in version 4 the free pad keeps its name line.
    if (!component && v6() && !Sub(2550)) {
      writePad(r, true);
      break;
    }
    writePad(r, component);
    break;
  case Rec::String:
    writeString(r);
    break;
  case Rec::Track:
    writeTrack(r);
    break;
  case Rec::Via:
    writeVia(r);
    break;
  }
}

// Expects the two-letter keyword in the current token: the first letter tells component from free,
// the second gives the kind, and a letter not listed counts as a via.
void HandleRecord() {
  Run &g = R();
  const std::string &word = g.tok.text;
  // word refers to the token itself, which ReadRecord overwrites. Both letters must therefore be
  // used before the record is read.
  const bool component = word[0] == 'C';
  Rec kind = Rec::Fill;
  switch (word[1]) {
  case 'A':
    kind = Rec::Arc;
    break;
  case 'F':
    kind = Rec::Fill;
    break;
  case 'P':
    kind = Rec::Pad;
    break;
  case 'S':
    kind = Rec::String;
    break;
  case 'T':
    kind = Rec::Track;
    break;
  default:
    kind = Rec::Via;
    break;
  }
  Values r;
  ReadRecord(kind, r);
  WriteRecord(kind, r, component);
}

// Copies a polygon line by line, unchanged and without the free copper filter, and remembers the
// layer from its first line and the net from its second.
void HandlePolygon() {
  Run &g = R();
  std::fprintf(out(), "PG\n");
  // Writes the line as it was read, then takes its first token so the caller can look at the
  // value; false means the end of the input.
  auto copyLine = [&]() -> bool {
    if (!ReadLine()) return false;
    std::fprintf(out(), "%s\n", g.reader.line.c_str());
    NextToken(kAny);
    return true;
  };
  int32_t layer = 0, net = 0;
  if (copyLine()) layer = g.tok.intValue;
  if (copyLine()) net = g.tok.intValue;
  bool ok = copyLine() && copyLine() && copyLine();
  if (ok) {
    // The token is from the fifth line, whose value is the number of lines that follow: with 4,
    // four more are copied as they are.
    const int32_t n = g.tok.intValue;
    for (int32_t i = 0; ok && i < n; ++i)
      ok = copyLine();
    // The number of lines after that is not given. Copying goes on through the first line that
    // begins with the integer 0 or 1, which is written too, or to the end of the input.
    while (ok && copyLine())
      if (g.tok.kind == kInt && (g.tok.intValue == 0 || g.tok.intValue == 1)) break;
  }
  // Added even when the input ended early, with 0 for what was not read, so the list keeps one
  // entry per polygon in file order.
  g.polygons.emplace_back(layer, net);
}

} // namespace protelback
