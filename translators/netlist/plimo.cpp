// plimoimp: the run and the netlist grammar.
#include "translators/netlist/plimo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/str.h"
#include "translators/common/netlist_file.h"
#include "translators/common/status_lines.h"
#include "translators/interchange/lexwarn.h"
#include "translators/netlist/netlist_input.h"
#include "translators/netlist/netlist_lexer.h"
#include "translators/netlist/netlist_run.h"

namespace plimo {
namespace {

using netlist::GetToken;
using netlist::kTokAny;
using netlist::kTokEnd;
using netlist::kTokField;
using netlist::Tok;
using netlist::TokIs;

const netlist::Dialect kDialect = {
    .punctuation = "(),&{}",
    .enders = " \n,(){}",
    .formatError = &kv::MsgFormat<15106, const char *>,
    .punctNotAccepted = 15108,
    .kindNotAccepted = 15212,
    .readError = 10202,
    .fatalText = 15204,
    .trace = true,
};

const netlist::RunSetup kRun = {
    .openTitle = 15211,
    .openFilter = "Netlist|*.net",
    .openExtension = ".net",
    .openPattern = false,
    .saveTitle = 15112,
    .saveFilter = "Netlist|*.vkn",
    .saveExtension = ".vkn",
    .noInput = &kv::MsgFormat<15215, const char *>,
    .reading = &kv::MsgFormat<15216, const char *>,
    .written = &kv::MsgFormat<15217, const char *>,
    .closeCode = 15200,
    .closeValue = 159,
};

// A field's text, kept apart from the token that the next read writes over.
struct Text {
  char text[netlist::kTokenMax + 1];
  size_t size = 0;

  Text() { text[0] = '\0'; } // the rest is written before it is read

  bool empty() const { return size == 0; }
  std::string_view view() const { return {text, size}; }
  void clear() {
    text[0] = '\0';
    size = 0;
  }
  // Most names are short: one fixed copy takes them with their NUL.
  void takeToken() {
    constexpr size_t kShort = 16;
    static_assert(kShort <= sizeof text);
    if (Tok().size < kShort)
      std::memcpy(text, Tok().text, kShort);
    else
      std::memcpy(text, Tok().text, Tok().size + 1);
    size = Tok().size;
  }
};

// A record read and not yet written: a component, with the fields of its
// header, or a pin pair (a pin name and its net; without a pin name only
// the net is looked up and, when new, written).
struct Pending {
  enum class Kind { Component, Pin } kind = Kind::Component;
  int comp = 0;         // the component's number, or the pin's
  Text field[3];        // footprint, designator, value; or pin and net
  netlist::NameKey net; // a pin's net, its name in field[1]
};

// Records are written some pins after they are read. A pin's net is looked
// up in a table too large to stay in the cache, and the grammar reads the
// next pins while the net's slot, fetched when its pin was read, is on its
// way: the lookups of many pins overlap instead of each waiting in turn.
// Nothing else depends on when a record is written (a run that ends in a
// fatal error leaves no netlist), but for the error of one net too many,
// which names the token just read: a pin that could take the last number is
// written as soon as it is read, and so is every record in debug mode,
// where the trace tells of each as it is read.
constexpr size_t kHeldMax = 32;

struct RunState {
  int compCount = 0;
  int netCount = 0;
  // Net e + 1 is entry e: a name is added once, when it takes its number.
  netlist::NameIndex netNames;
  Pending held[kHeldMax]; // a ring: the oldest at first, count of them
  size_t first = 0, count = 0;
  int heldPins = 0; // pins among them: each could take a net number
};
RunState g;

// The number of a pin's net; a new name takes the next number and is
// written.
int NetFindCreate(const Pending &pin);

bool atEnd() { return Tok().kind == kTokEnd; }

void warn(uint16_t id) { xchg::LexWarnMsg(id, &netlist::NetlistError); }

// Names go into the netlist in capitals (ASCII letters only, as the
// library's LstrToUpper makes them), through a buffer of the writer's size.
// A token always fits it whole.
static_assert(netlist::kTokenMax <= kv::kTextMax);
// Eight bytes at a time: a byte of 'a' to 'z' loses its 0x20 bit, any other
// byte (those of 128 and above among them) is left as it is.
uint64_t upperWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  const uint64_t low7 = w & (0x7f * kOnes);
  const uint64_t fromA = low7 + (0x80 - 'a') * kOnes; // top bit: at least 'a'
  const uint64_t pastZ = low7 + (0x7f - 'z') * kOnes; // top bit: beyond 'z'
  const uint64_t lower = fromA & ~pastZ & ~w & (0x80 * kOnes);
  return w ^ (lower >> 2);
}

void writeUpper(const Text &name) {
  char buf[kv::kTextMax + 1];
  // Whole words of the text, its bytes past the name included: the text's
  // room holds them, and the writer is told where the name ends.
  static_assert((netlist::kTokenMax + 7) / 8 * 8 <= sizeof name.text);
  for (size_t i = 0; i < name.size; i += 8) {
    uint64_t w;
    std::memcpy(&w, name.text + i, 8);
    w = upperWord(w);
    std::memcpy(buf + i, &w, 8);
  }
  tr::WriteName(std::string_view(buf, name.size));
}

// What reading one field of an entry came to.
enum class Field {
  Taken, // a name or a number
  Empty, // another token, reported
  Held,  // a "(" or ")" in its place, reported and left for the pin loop
  End,   // the end of the file, reported: the entry ends
};

Field readField(Text &text) {
  text.clear();
  GetToken(kTokAny);
  if (atEnd()) {
    warn(15201);
    return Field::End;
  }
  if (Tok().kind & kTokField) {
    text.takeToken();
    return Field::Taken;
  }
  warn(15202);
  // A list that opens or closes where a field belongs is read as the list
  // it is, so that one missing field does not shift the entries after it.
  return TokIs("(") || TokIs(")") ? Field::Held : Field::Empty;
}

// The header of an entry: identifier, footprint, reference designator,
// value. False when the file ends inside it; held tells that the current
// token is to be read by the pin loop.
bool readHeader(Text (&fields)[3], bool &held) {
  held = false;
  GetToken(kTokAny);
  if (atEnd()) {
    warn(15201);
    return false;
  }
  if (TokIs("(") || TokIs(")")) {
    warn(15202);
    held = true;
    return true;
  }
  for (Text &field : fields) {
    Field f = readField(field);
    if (f == Field::End) return false;
    if (f == Field::Held) {
      held = true;
      return true;
    }
  }
  return true;
}

void writeComponent(const Pending &c) {
  const Text &footprint = c.field[0], &refdes = c.field[1], &value = c.field[2];
  writeUpper(refdes);
  writeUpper(value);
  writeUpper(footprint);
  tr::WriteComponent(c.comp);
  if (kv::DebugLines())
    OutFormat("parseOneComp: comp %s part %s fp %s", refdes.text, value.text, footprint.text);
}

void writePin(const Pending &p) {
  // The net exists from the first time its name is read, so nets keep the
  // numbers of their first appearance even where the pin is left out.
  const int number = NetFindCreate(p);
  const Text &pin = p.field[0];
  if (pin.empty()) return;
  writeUpper(pin);
  tr::WritePinRef(p.comp, number);
  if (kv::DebugLines()) OutFormat("Net %d comp %d pin %s", number, p.comp, pin.text);
}

// Writes the oldest record held back.
void writeOldest() {
  Pending &p = g.held[g.first];
  g.first = (g.first + 1) % kHeldMax;
  --g.count;
  if (p.kind == Pending::Kind::Pin) {
    --g.heldPins;
    writePin(p);
  } else {
    writeComponent(p);
  }
}

void writeHeld() {
  while (g.count > 0)
    writeOldest();
}

// Room for the next record, filled by the caller and then kept by keep();
// the oldest is written first when every place is taken.
Pending &nextPending() {
  if (g.count == kHeldMax) writeOldest();
  return g.held[(g.first + g.count) % kHeldMax];
}

void keep(Pending &p) {
  ++g.count;
  if (p.kind == Pending::Kind::Pin) {
    ++g.heldPins;
    g.netNames.Prefetch(p.net);
  }
  if (kv::DebugLines() || g.netCount + g.heldPins >= tr::kNumberMax) writeHeld();
}

// One pin pair, entered on its "(": the pin and its net. A net whose name
// begins with "?" is unconnected; a pair without a net writes nothing, and
// one without a pin name writes only its net.
Field pinPair() {
  Pending &p = nextPending();
  Text &pin = p.field[0], &net = p.field[1];
  Field f = readField(pin);
  if (f == Field::End || f == Field::Held) return f;
  f = readField(net);
  if (f != Field::Taken) return f;
  if (net.text[0] == '?') return f;
  p.kind = Pending::Kind::Pin;
  p.comp = g.compCount;
  p.net = netlist::NameIndex::Key(net.view());
  keep(p);
  return f;
}

int NetFindCreate(const Pending &pin) {
  const int e = g.netNames.Find(pin.net);
  if (e >= 0) return e + 1;
  netlist::NextNetNumber(g.netCount);
  g.netNames.Add(pin.net);
  const Text &name = pin.field[1];
  writeUpper(name);
  tr::WriteNet(g.netCount);
  if (kv::DebugLines()) OutFormat("Netname %d %s\n", g.netCount, name.text);
  return g.netCount;
}

void SkipBraces() {
  int depth = 1;
  while (depth > 0) {
    GetToken(kTokAny);
    if (atEnd()) break;
    if (TokIs("{"))
      ++depth;
    else if (TokIs("}"))
      --depth;
  }
  GetToken(kTokAny);
}

void parseOneComp() {
  Pending &c = nextPending();
  for (Text &field : c.field)
    field.clear();
  bool held = false;
  if (!readHeader(c.field, held)) return;
  c.kind = Pending::Kind::Component;
  // Numbered as read: one too many is said where it is read.
  c.comp = netlist::NextCompNumber(g.compCount);
  keep(c);
  int depth = 1;
  if (!held) GetToken(kTokAny);
  while (depth > 0 && !atEnd()) {
    bool keep = false;
    if (TokIs("(")) {
      ++depth;
      Field f = pinPair();
      if (f == Field::End) return;
      keep = f == Field::Held;
    } else if (TokIs(")")) {
      --depth;
    }
    if (!keep) GetToken(kTokAny);
  }
  if (kv::DebugLines()) OutFormat("Finish parseOneComp : %s", Tok().text);
}

void parseEntireFile() {
  do
    GetToken(kTokAny);
  while (!atEnd() && !TokIs("("));
  if (atEnd()) netlist::StopRun(LangStr(15206));
  GetToken(kTokAny);
  if (atEnd() || !TokIs("{")) netlist::StopRun(LangStr(15208));
  SkipBraces();
  while (!netlist::In().source.eof) {
    if (kv::DebugLines()) OutFormat("parseEntireFile: %s", Tok().text);
    if (TokIs("(")) {
      parseOneComp();
      continue;
    }
    if (!TokIs(")")) netlist::NetlistError(LangStr(15209));
    GetToken(kTokAny);
  }
}

// Sizes the net table once from the file's length instead of growing it
// as nets come: a net is named by a few pins at least, some ten bytes a pin
// pair, and no file holds more than the most nets a netlist file takes.
void reserveNets() {
  constexpr uint64_t kBytesPerNet = 128;
  g.netNames.Reserve(
      size_t(std::min<uint64_t>(netlist::InputSize() / kBytesPerNet, uint64_t(tr::kNumberMax))));
}

} // namespace

void ParserReset() {
  g = RunState{};
  netlist::ResetReader();
  netlist::UseDialect(kDialect);
}

int RunPlimoNetlistImport() {
  ParserReset();
  if (!netlist::BeginRun(kRun)) return 0;
  reserveNets();
  parseEntireFile();
  writeHeld();
  if (!netlist::EndRun(kRun)) return 0;
  tr::Status(9, LangStr(15220));
  return 1;
}

} // namespace plimo
