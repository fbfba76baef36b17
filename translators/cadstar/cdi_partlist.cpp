// The part list of a CadStar file.
#include "translators/cadstar/cdi_partlist.h"

#include <cctype>
#include <cstring>

#include "boarddb/core/name.h"
#include "boarddb/core/records.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/sym.h"
#include "frame/status.h"
#include "translators/cadstar/cdi_reader.h"

namespace cadstar {
namespace {

// Reads the part list section into one shared table, which links component name handles to list
// entries and list entries to pin names, and answers look-ups from it. Part lines create the
// entries and the pin lists met after them fill those entries, so the order of lines in the
// section matters. The look-ups find a component only after parseIFL has read its part line, and
// ResetPartList puts the table back to its empty state.
PartList g_parts;

bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string alnumRun(const char *&p) {
  const char *start = p;
  while (isAlnum(*p))
    ++p;
  return std::string(start, p);
}

std::string wordAt(const char *p) {
  p = skipWhite(p);
  return std::string(p, skipWord(p));
}

// Gives 0 for an empty name, and for an unknown one unless create is set. A new entry is at least
// 1, because lists starts with one element.
int listEntry(const std::string &name, bool create) {
  if (name.empty()) return 0;
  uint32_t h = NameCreate(name.c_str());
  auto it = g_parts.listOf.find(h);
  if (it != g_parts.listOf.end()) return it->second;
  if (!create) return 0;
  g_parts.lists.emplace_back();
  g_parts.lists.back().name = h;
  int entry = int(g_parts.lists.size() - 1);
  g_parts.listOf.emplace(h, entry);
  return entry;
}

// The pins of one "/.PNM" list, up to the first line that is not a pin.
void readPins(int entry, void (*echo)(const std::string &), bool back) {
  Reader &r = TheReader();
  r.pending = false;
  while (nextDataLine()) {
    const char *p = Current();
    // The line that ends the list stays pending, so parseIFL handles it next.
    if (p[0] != '/' || p[1] == '.' || std::strncmp(p, ".EOD", 4) == 0) return;
    if (echo) echo(WholeCurrent());
    r.pending = false;
    int16_t number = 0, ok = 0;
    int32_t unread = 0;
    p = readInt(p + 1, number, ok, unread);
    // A line whose number can't be read is echoed but stores nothing.
    if (ok != 1) continue;
    if (number < 0 || number > kPinMax) {
      char t[200];
      if (back)
        kv::MsgFormat<6254>(t, sizeof t, int(number));
      else
        kv::MsgFormat<5412>(t, sizeof t, int(number));
      LogLineError(t);
      continue;
    }
    p = skipWhite(p);
    std::string name = alnumRun(p);
    g_parts.lists[entry].pins[number] = NameCreate(name.c_str());
    // A changed pin makes the name index stale, so PinLookUp has to build it again.
    g_parts.lists[entry].indexed = false;
    g_parts.lists[entry].numberOf.clear();
  }
}

void readPart(const char *p) {
  ++p;
  std::string comp = alnumRun(p);
  std::string list = wordAt(p);
  // A component listed twice keeps the later list.
  g_parts.partOf[NameCreate(comp.c_str())] = listEntry(list, true);
}

} // namespace

PartList &ThePartList() { return g_parts; }

void ResetPartList() { g_parts = PartList{}; }

void parseIFL(void (*echo)(const std::string &line), bool back) {
  Reader &r = TheReader();
  g_parts.present = true;
  while (!frame::AskInterrupt()) {
    if (!nextDataLine()) break;
    const char *p = Current();
    if (std::strncmp(p, ".EOD", 4) == 0) break;
    if (echo) echo(WholeCurrent());
    r.pending = false;
    if (std::strncmp(p, "/.PNM", 5) == 0) {
      // Looked up without creating: a list name that no earlier part line gave sends its pins to
      // entry 0.
      readPins(listEntry(wordAt(p + 5), false), echo, back);
    } else if (std::strncmp(p, "/.CPI", 5) == 0) {
      continue;
    } else if (p[0] == '/') {
      readPart(p);
    }
  }
  if (DebugMode) OutStr("End parseIFL");
}

uint32_t PinNameOf(uint32_t component, int pin) {
  auto it = g_parts.partOf.find(component);
  if (it == g_parts.partOf.end() || pin < 1 || pin > 1999) return 0;
  return g_parts.lists[it->second].pins[pin];
}

int PinLookUp(uint32_t pinName, uint32_t component) {
  if (DebugMode) OutFormat("PinLookUp comp %s pin %s", NameStr(component), NameStr(pinName));
  auto it = g_parts.partOf.find(component);
  if (it == g_parts.partOf.end()) {
    frame::StatusLine(25, "PINLOOKUP FAILURE");
    if (DebugMode) OutStr("PINLOOKUP FAILURE");
    return 0;
  }
  PinList &list = g_parts.lists[it->second];
  if (!list.indexed) {
    // Counting down lets the lowest number win: if pins 3 and 7 share a name, 7 is stored first
    // and 3 then replaces it.
    for (int n = 1999; n >= 1; --n)
      if (list.pins[n]) list.numberOf[list.pins[n]] = n;
    list.indexed = true;
  }
  auto pin = list.numberOf.find(pinName);
  return pin == list.numberOf.end() ? 0 : pin->second;
}

void updatePinName(int16_t footprint, uint32_t component) {
  auto it = g_parts.partOf.find(component);
  if (it == g_parts.partOf.end()) return;
  const std::vector<uint32_t> &pins = g_parts.lists[it->second].pins;
  static Sym sym;
  SymGet(footprint, &sym);
  // Pads count from 1, and a pin without a name leaves the pad's present name alone.
  for (int j = 1; j <= sym.hdr.pads && j <= kPinMax; ++j)
    if (pins[j]) sym.pad[j].name = pins[j];
  SymPut(footprint, &sym);
  if (DebugMode) OutStr("updatePinName");
}

} // namespace cadstar
