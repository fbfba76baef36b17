// The ViewLogic sheet grammar.
#include "translators/viewlogic/vl_grammar.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "boarddb/services/aliases.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "frame/status.h"
#include "translators/common/status_lines.h"
#include "translators/viewlogic/vl_reader.h"
#include "translators/viewlogic/vl_tables.h"

namespace viewlogic {
namespace {

constexpr size_t kPinSlotMax = 750;

BlockPush g_push = nullptr;
int g_sheet = 1;

char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Keywords and attribute names compare without regard to case.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

bool is(std::string_view word) { return same(VlTok().text, word); }

std::string upper(std::string s) {
  for (char &c : s)
    c = up(c);
  return s;
}

// A name's text, as the netlist file holds it (at most 100 characters).
std::string nameText(uint32_t handle) {
  char buf[104] = {};
  NAMELOAD(handle, 100, buf);
  return buf;
}

template <unsigned Id, typename... Args> void errorLine(Args... args) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  VlError(text);
}

template <unsigned Id, typename... Args> void status(int line, Args... args) {
  char text[512];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  tr::Status(line, text);
}

// A message box that the report keeps too.
void box(uint16_t id) {
  frame::ShowMessage(LangStr(id));
  VlReportLine(LangStr(id));
}

// The name without a library prefix ("lib:NAND2" is NAND2).
std::string withoutPrefix(const std::string &text) {
  size_t colon = text.find(':');
  return colon == std::string::npos ? text : text.substr(colon + 1);
}

// The value of an attribute: the text after its "=", or the next token.
std::string attributeValue(const std::string &token) {
  size_t eq = token.find('=');
  if (eq != std::string::npos) return token.substr(eq + 1);
  VlGetToken(kTokAny);
  return VlTok().text;
}

// The decimal number that text begins with (a sign allowed); ok false when
// it holds no digit. Held within 32 bits.
int64_t leadingNumber(std::string_view text, bool &ok) {
  size_t i = 0;
  bool minus = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) minus = text[i++] == '-';
  int64_t v = 0;
  ok = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    ok = true;
    if (v < INT32_MAX) v = v * 10 + (text[i] - '0');
  }
  if (v > INT32_MAX) v = INT32_MAX;
  return minus ? -v : v;
}

// "[x:y]" at the start of text: false when its ":" or "]" is missing.
bool parseRange(std::string_view text, int64_t &x, int64_t &y) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  size_t close = text.find(']', colon);
  if (close == std::string_view::npos) return false;
  bool digits = false; // a range end without digits is 0
  x = leadingNumber(text.substr(1, colon - 1), digits);
  y = leadingNumber(text.substr(colon + 1, close - colon - 1), digits);
  return true;
}

int64_t stepTowards(int64_t from, int64_t to) { return from < to ? 1 : -1; }

// AS: the symbol, and one attribute of it.
void parseSymAttr() {
  VlGetToken(kTokAny);
  const std::string symbol = withoutPrefix(VlTok().text);
  int sym = VlSymFind(symbol.c_str());
  if (sym == 0) {
    sym = VlSymNew();
    VlSymPut(sym, VlSymEntry{.name = NAMECREATE(symbol.c_str())});
    status<20147>(5, sym);
  }
  VlGetToken(kTokAny);
  if (VlTok().kind != kTokName) ComErrInt(20150, 458);
  const std::string token = VlTok().text;
  const std::string attribute = token.substr(0, token.find('='));
  VlSymEntry entry;
  if (same(attribute, "PKG_TYPE")) {
    const std::string value = attributeValue(token);
    VlSymGet(sym, entry);
    entry.package = NAMECREATE(value.c_str());
    VlSymPut(sym, entry);
  } else if (same(attribute, "SIGNAL")) {
    const std::string value = attributeValue(token);
    size_t semi = value.find(';');
    // A supply pin needs both its net and its pin to be one.
    if (semi == std::string::npos || semi == 0 || semi + 1 == value.size()) {
      errorLine<20153>(nameText(NAMEFIND(symbol.c_str())).c_str());
      VlSkipLine();
      return;
    }
    const std::string net = value.substr(0, semi);
    int n = VlNetFind(net.c_str());
    if (n == 0) {
      n = VlNetNew();
      VlNetPut(n, VlNetEntry{.name = NAMECREATE(net.c_str())});
      status<20156>(7, n);
    }
    VlSymGet(sym, entry);
    VlPinAdd(entry.globalPins, NAMECREATE(value.substr(semi + 1).c_str()), int16_t(n));
    VlSymPut(sym, entry);
  }
  VlSkipLine();
}

// A pin slot of the instance being read.
struct Slot {
  enum Kind { Open, Plain, Bus } kind = Open;
  int net = 0;
  uint32_t base = 0; // the bus's name, upper-cased
  int64_t first = 0, last = 0;
};

struct Instance {
  int32_t number = 0;
  std::string symbolName;
  int sym = 0;
  std::vector<Slot> slots;
  int comp = 0;
  std::string compName;
};

// The instance number: the digits after the "I" of "$<digits>I<digits>",
// as a signed 16-bit number.
int32_t instanceNumber(const std::string &id) {
  uint16_t v = 0;
  for (size_t i = id.find('I') + 1; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i)
    v = uint16_t(v * 10 + (id[i] - '0'));
  return int16_t(v);
}

// A bus pin token "NAME[a:b]": its members become nets. 0 after an error.
int takeBus(Instance &in, Slot &slot, const std::string &token) {
  size_t open = token.find('[');
  const std::string base = upper(token.substr(0, open));
  int64_t a = 0, b = 0;
  if (!parseRange(std::string_view(token).substr(open), a, b) || base.empty() ||
      (a > b ? a - b : b - a) >= kNetMax) {
    errorLine<20175>(in.symbolName.c_str());
    VlSkipLine();
    return 0;
  }
  if (a == b) {
    errorLine<20176>(in.symbolName.c_str());
    VlSkipLine();
    return 0;
  }
  for (int64_t m = a;; m += stepTowards(a, b)) {
    VlNetFindCreate((base + std::to_string(m)).c_str());
    if (m == b) break;
  }
  slot = Slot{.kind = Slot::Bus, .base = NAMECREATE(base.c_str()), .first = a, .last = b};
  return 1;
}

// The REFDES: the instance's component, found or made.
void takeRefdes(Instance &in, const std::string &token) {
  std::string refdes;
  if (token.find('=') != std::string::npos) {
    refdes = token.substr(token.find('=') + 1);
  } else {
    VlGetToken(kTokName);
    refdes = VlTok().text;
  }
  refdes = refdes.substr(0, refdes.find('`'));
  if (refdes.empty() || refdes.find('?') != std::string::npos) {
    errorLine<20177>(in.symbolName.c_str());
    // The instance numbers start again on every sheet: the sheet keeps the
    // made-up names of two sheets apart.
    refdes = "X" + std::to_string(g_sheet) + "I" + std::to_string(in.number);
  }
  in.comp = VlCompFind(refdes.c_str());
  if (in.comp == 0) {
    in.comp = VlCompNew();
    VlCompPut(in.comp, VlCompEntry{.name = NAMECREATE(refdes.c_str()),
                                   .instance = in.number,
                                   .symbol = int16_t(in.sym)});
    status<20180>(6, in.comp);
  }
  VlCompEntry comp;
  VlCompGet(in.comp, comp);
  in.compName = nameText(comp.name);
  VlSkipLine();
}

void addPin(const Instance &in, const std::string &pin, int net) {
  VlCompEntry comp;
  VlCompGet(in.comp, comp);
  VlPinAdd(comp.pins, NAMECREATE(pin.c_str()), int16_t(net));
  VlCompPut(in.comp, comp);
}

// The text of a "#" pin entry: after its "=", or the next token. False
// (error line Id) when the token is no "#" entry.
template <unsigned Id> bool pinEntry(const Instance &in, std::string &entry) {
  VlGetToken(kTokAny);
  const std::string token = VlTok().text;
  if (token.empty() || token[0] != '#') {
    errorLine<Id>(in.symbolName.c_str(), in.compName.c_str());
    VlSkipLine();
    return false;
  }
  entry = attributeValue(token);
  return true;
}

bool endsBusEntries() {
  return VlTok().kind == kTokEnd || is("API") || is("W") || is("M") || is("EW") || is("I");
}

// The pin entries of a bus slot, matched with its members in turn.
int takeBusPins(const Instance &in, const Slot &slot) {
  if (slot.base == 0) SwError("%s", LangStr(20191));
  std::string entry;
  if (!pinEntry<20192>(in, entry)) return 0;
  const std::string base = nameText(slot.base);
  const int64_t step = stepTowards(slot.first, slot.last);
  int64_t member = slot.first;
  bool membersLeft = true, overrun = false;
  auto connect = [&](const std::string &pin) {
    if (!membersLeft) {
      overrun = true;
      return false;
    }
    int net = VlNetFind((base + std::to_string(member)).c_str());
    if (net == 0) SwError("%s", LangStr(20195));
    addPin(in, pin, net);
    if (member == slot.last)
      membersLeft = false;
    else
      member += step;
    return true;
  };
  for (;;) {
    if (entry.empty() || entry[0] != '[') {
      connect(entry);
    } else {
      int64_t x = 0, y = 0;
      if (!parseRange(entry, x, y)) {
        errorLine<20196>(in.symbolName.c_str(), in.compName.c_str());
        VlSkipLine();
        return 0;
      }
      if (x == y) {
        errorLine<20197>(in.symbolName.c_str(), in.compName.c_str());
        VlSkipLine();
        return 0;
      }
      for (int64_t p = x; connect(std::to_string(p)) && p != y; p += stepTowards(x, y)) {
      }
    }
    VlGetToken(kTokAny);
    if (endsBusEntries()) break;
    entry = VlTok().text;
  }
  VlUngetToken();
  if (membersLeft || overrun) errorLine<20199>(in.symbolName.c_str(), in.compName.c_str());
  return 1;
}

// The API lines of the instance: one per pin slot.
int takeApiLines(Instance &in) {
  int apiCount = 0;
  const int pinCount = int(in.slots.size());
  for (;;) {
    VlGetToken(kTokAny);
    if (!is("API")) {
      VlUngetToken();
      if (apiCount != pinCount) {
        errorLine<20183>(in.symbolName.c_str(), in.compName.c_str(), apiCount, pinCount);
        return 0;
      }
      return 1;
    }
    ++apiCount;
    VlGetToken(kTokAny);
    VlGetToken(kTokAny);
    VlGetToken(kTokNumber);
    const int32_t n = VlTok().kind == kTokNumber ? VlTok().value : 0;
    if (n < 1 || n > pinCount) {
      errorLine<20186>(in.symbolName.c_str(), in.compName.c_str());
      VlSkipLine();
      return 0;
    }
    const Slot &slot = in.slots[size_t(n - 1)];
    if (slot.kind == Slot::Bus) {
      if (!takeBusPins(in, slot)) return 0;
      continue;
    }
    std::string pin;
    if (!pinEntry<20189>(in, pin)) return 0;
    if (slot.kind == Slot::Plain) {
      if (pin.empty()) {
        errorLine<20189>(in.symbolName.c_str(), in.compName.c_str());
        VlSkipLine();
        return 0;
      }
      addPin(in, pin, slot.net);
    }
    VlSkipLine();
  }
}

// A hierarchical block: its design goes on the design list.
int takeBlock(const Instance &in) {
  if (!g_push || !g_push(in.symbolName.c_str())) return 0;
  if (is("I") || is("EW"))
    VlUngetToken();
  else
    VlSkipLine();
  return 1;
}

// I: an instance of a symbol, with its pins, REFDES and API lines. 1 when
// the record loop may go on.
int parseInstance() {
  const uint32_t line = VlTok().line;
  VlGetToken(kTokAny);
  const std::string id = VlTok().text;
  if (id.empty() || id[0] != '$') {
    VlSkipLine();
    return 1;
  }
  if (id.find('I') == std::string::npos) {
    errorLine<20165>();
    VlSkipLine();
    return 0;
  }
  Instance in;
  in.number = instanceNumber(id);
  VlGetToken(kTokAny);
  in.symbolName = withoutPrefix(VlTok().text);
  in.sym = VlSymFind(in.symbolName.c_str());
  if (in.sym == 0) {
    errorLine<20168>(VlTok().text.c_str());
    VlSkipLine();
    return 0;
  }
  bool attributes = false;
  for (;;) {
    VlGetToken(kTokAny);
    const Token &t = VlTok();
    if (t.kind == kTokEnd) {
      // The record loop reports a sheet that ends inside a record.
      VlUngetToken();
      return 1;
    }
    if (same(std::string_view(t.text).substr(0, 6), "REFDES")) {
      takeRefdes(in, std::string(t.text));
      return takeApiLines(in);
    }
    if (t.line != line) return takeBlock(in);
    if (attributes || t.text.find('=') != std::string::npos) {
      attributes = true;
      continue;
    }
    if (in.slots.size() >= kPinSlotMax) {
      errorLine<20171>(int(in.number), in.symbolName.c_str());
      return 0;
    }
    Slot &slot = in.slots.emplace_back();
    // An empty field names no net: it stays unconnected like "?".
    if (t.text.empty() || t.text[0] == '?') continue;
    if (t.text.find('[') == std::string::npos) {
      slot = Slot{.kind = Slot::Plain, .net = VlNetFindCreate(t.text.c_str())};
    } else if (!takeBus(in, slot, std::string(t.text))) {
      return 0;
    }
  }
}

// V: the version "major.minor". False when it has no point.
bool takeVersion() {
  VlGetToken(kTokAny);
  const std::string &v = VlTok().text;
  size_t point = v.find('.');
  if (point == std::string::npos) return false;
  auto part = [&](std::string_view s) {
    int64_t n = 0;
    for (size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 100000; ++i)
      n = n * 10 + (s[i] - '0');
    return int(n);
  };
  status<20132>(3, part(std::string_view(v).substr(0, point)),
                part(std::string_view(v).substr(point + 1)));
  return true;
}

// The records from DW to EW.
int readDrawing() {
  for (;;) {
    VlGetToken(kTokAny);
    const Token &t = VlTok();
    if (t.kind != kTokName) {
      errorLine<20138>(t.text.c_str());
      return 0;
    }
    if (is("EW")) return 1;
    if (is("AS")) {
      parseSymAttr();
    } else if (is("AP") || is("AN") || is("W") || is("M") || is("P") || is("G") || is("SA")) {
      VlSkipLine();
    } else if (is("I")) {
      if (!parseInstance()) return 0;
    } else if (is("API")) {
      errorLine<20141>();
      return 0;
    } else {
      errorLine<20143>(t.text.c_str());
      VlSkipLine();
      if (VlAtEnd()) SwError("%s", LangStr(20144));
    }
  }
}

} // namespace

void VlSetBlockPush(BlockPush push) { g_push = push; }
void VlSetSheetNumber(int sheet) { g_sheet = sheet; }

int VlNetFindCreate(const char *name) {
  int n = VlNetFind(name);
  if (n != 0) return n;
  n = VlNetNew();
  VlNetPut(n, VlNetEntry{.name = NAMECREATE(name)});
  status<20174>(7, n);
  return n;
}

int parseDrawing() {
  for (;;) {
    VlGetToken(kTokAny);
    if (VlTok().kind == kTokEnd) {
      box(20126);
      return 0;
    }
    if (is("V")) {
      if (!takeVersion()) {
        box(20129);
        return 0;
      }
      continue;
    }
    if (!is("DW")) {
      VlSkipLine();
      continue;
    }
    VlGetToken(kTokAny);
    status<20135>(4, VlTok().text.c_str());
    VlSkipLine();
    return readDrawing();
  }
}

} // namespace viewlogic
