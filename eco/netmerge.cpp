// Merging nets. The pins of file A's connections are hashed once, so that
// both late matching passes stay linear in the pins of the two files.
#include "eco/netmerge.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/services/ini.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/sym.h"
#include "eco/fileb.h"
#include "eco/match.h"
#include "eco/nodes.h"
#include "eco/run.h"
#include "frame/status.h"

namespace eco {
namespace {

// Pairs file B's nets with file A's through shared component pins and then writes them into file
// A. EcoMatchNetsLate turns the pins of file B's nodes into file-A pins by way of the component
// table and looks them up in a hash of file A's connections. EcoMergeNets then updates paired nets
// or writes whole records for new and overridden ones. Colours and the "DEFAULT" net sit in g_nets
// and are fetched on first need, so EcoResetNets has to run before each merge.
constexpr int32_t kColors[16] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF,
                                 0xFFFF00, 0xFFFFFF, 0x7F7F7F, 0x00007F, 0x007F00, 0x7F0000,
                                 0x007F7F, 0x7F007F, 0x7F7F00, 0xC0C0C0};

// The bounds are both included, and index points into kColors. Group 25 lies in GROUP_20TO29,
// whose default index 12 gives 0x007F7F.
struct GroupRange {
  const char *key;
  int lo, hi;
  int index;
};
constexpr GroupRange kDefaultRanges[] = {
    {"GROUP_0", 0, 0, 12},        {"GROUP_1", 1, 1, 1},         {"GROUP_2", 2, 2, 2},
    {"GROUP_3", 3, 3, 3},         {"GROUP_4", 4, 4, 4},         {"GROUP_5", 5, 5, 5},
    {"GROUP_6", 6, 6, 6},         {"GROUP_7", 7, 7, 7},         {"GROUP_8", 8, 8, 8},
    {"GROUP_9", 9, 9, 9},         {"GROUP_10", 10, 10, 10},     {"GROUP_11TO19", 11, 19, 11},
    {"GROUP_20TO29", 20, 29, 12}, {"GROUP_30TO39", 30, 39, 13}, {"GROUP_40TO49", 40, 49, 14},
    {"GROUP_50TO59", 50, 59, 15}, {"GROUP_60TO69", 60, 69, 1},  {"GROUP_70TO79", 70, 79, 2},
    {"GROUP_80TO89", 80, 89, 3},  {"GROUP_90TO99", 90, 99, 4},  {"GROUP_100", 100, 100, 5},
};
constexpr size_t kRanges = sizeof kDefaultRanges / sizeof kDefaultRanges[0];

// Each state starts with its own copy of the default ranges, because the settings overwrite the
// index fields. defaultLooked is kept apart from the number so that a search that found nothing is
// remembered too.
struct NetState {
  GroupRange ranges[kRanges];
  bool colorsRead = false;
  bool defaultLooked = false;
  int16_t defaultNet = 0;
  NetState() { std::memcpy(ranges, kDefaultRanges, sizeof ranges); }
};
NetState g_nets;

const char *str(uint32_t name) { return name ? NameStr(name) : ""; }

void spin(int line, uint16_t message) {
  char text[80];
  EcoSpinner(text);
  frame::StatusPrintf(line, LangStr(message), text);
}

// The nets each pin of file A is on, the net of its highest-numbered
// connection first.
using PinNets = std::unordered_map<uint32_t, std::vector<int16_t>>;
PinNets pinNetsOfFileA() {
  PinNets out;
  Db h;
  DbGet(&h);
  auto conn = std::make_unique<Conn>();
  // Counting down puts the newest number first: if connections 3 and 9 touch one pin with nets 5
  // and 2, its list is 2, 5 and front() gives 2.
  for (int16_t c = h.connCount; c >= 1; --c) {
    ConnGet(c, conn.get());
    if (conn->compA > 0) out[PinKey(conn->compA, conn->pinA)].push_back(conn->net);
    if (conn->compB > 0) out[PinKey(conn->compB, conn->pinB)].push_back(conn->net);
  }
  return out;
}

// The file-A pins a node names: its ends on the paired file-A components,
// a pin given by name looked up among the footprint's pads.
std::vector<uint32_t> nodePins(const NodeEnds &e) {
  std::vector<uint32_t> out;
  for (int k = 0; k < 2; ++k) {
    int16_t a = Cross().comp.partnerOfB(e.comp[k]);
    // This drops an absent end, whose component is 0, as well as a component without a partner.
    if (a <= 0) continue;
    int16_t pin = e.pin[k];
    // A whole connection carries pin numbers, so the search by name applies to references alone.
    // It uses the footprint of the file-A component, which is why the components are merged first.
    if (!e.full && pin == PIN_BY_NAME) {
      Comp comp;
      CompGet(a, &comp);
      pin = comp.footprint > 0 ? kv::SymPadFind(comp.footprint, e.pinName) : 0;
      if (pin <= 0) continue;
    }
    out.push_back(PinKey(a, pin));
  }
  return out;
}

// The component is checked for references alone, where end A must exist; the net is checked for
// both kinds of node.
void checkNode(const NodeEnds &e, int32_t compCode, int32_t netCode) {
  const FileBStore &b = FileB();
  if (!e.full && (e.comp[0] < 1 || e.comp[0] > b.count(b.comp))) ComErrInt(compCode, e.comp[0]);
  if (e.net < 1 || e.net > b.count(b.net)) ComErrInt(netCode, e.net);
}

int16_t defaultNet() {
  if (!g_nets.defaultLooked) {
    g_nets.defaultNet = NetFind("DEFAULT");
    g_nets.defaultLooked = true;
  }
  return g_nets.defaultNet;
}

// Fills the widths that are 0 and leaves the others. Without a "DEFAULT" net the values come from
// the built-in default record.
void fillDefaults(Net &rec) {
  Net d;
  if (int16_t n = defaultNet())
    NetGet(n, &d);
  else
    DbDefault(KIND_NET, &d, 0);
  if (rec.W == 0) rec.W = d.W;
  if (rec.minWidth == 0) rec.minWidth = d.minWidth;
  if (rec.maxWidth == 0) rec.maxWidth = d.maxWidth;
}

} // namespace

void EcoResetNets() { g_nets = NetState{}; }

void EcoMatchNetsLate() {
  FileBStore &b = FileB();
  CrossTable &t = Cross().net;
  int16_t countA = Run().headerA.netCount;
  // Counts the file-A nets that can still find a partner, leaving out "DEFAULT". Both passes stop
  // once it reaches 0.
  int toPair = countA - (NetFind("DEFAULT") ? 1 : 0);
  if (toPair <= 0) return;
  std::vector<NodeEnds> nodes = EcoNodeEnds();
  // Nodes are grouped by net once, so a net's pins are found without walking all nodes again.
  std::vector<std::vector<size_t>> byNet(b.net.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    checkNode(nodes[k], 39333, 39334);
    byNet[size_t(nodes[k].net)].push_back(k);
  }
  PinNets pins = pinNetsOfFileA();
  // The keys are worked out in advance because both passes use them.
  std::vector<std::vector<uint32_t>> nodeKeys(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k)
    nodeKeys[k] = nodePins(nodes[k]);
  // The first pass pairs on the name, but wants at least one pin of the file-B net on that same
  // file-A net. A net whose name matches without a common pin is left for the second pass.
  for (int16_t n = b.count(b.net); n >= 1 && toPair > 0; --n) {
    if (!b.net[n] || t.partnerOfB(n)) continue;
    spin(9, 39357);
    int16_t a = NetFind(str(b.net[n]->name));
    if (!t.freeA(a)) continue;
    bool agree = false;
    for (size_t k : byNet[size_t(n)])
      for (uint32_t key : nodeKeys[k]) {
        auto it = pins.find(key);
        if (it == pins.end()) continue;
        for (int16_t net : it->second)
          agree = agree || net == a;
      }
    if (agree) {
      t.pair(a, n);
      --toPair;
    }
  }
  // The second pass ignores names and takes the first free net found on a shared pin, which
  // catches renamed nets.
  for (int16_t n = b.count(b.net); n >= 1 && toPair > 0; --n) {
    if (!b.net[n] || t.partnerOfB(n)) continue;
    spin(9, 39357);
    bool paired = false;
    for (size_t k : byNet[size_t(n)]) {
      for (uint32_t key : nodeKeys[k]) {
        auto it = pins.find(key);
        if (it == pins.end() || it->second.empty()) continue;
        // Just the net of the pin's highest-numbered connection is a candidate; if it is taken,
        // the search goes on with the next pin.
        int16_t candidate = it->second.front();
        if (candidate > 0 && t.freeA(candidate)) {
          t.pair(candidate, n);
          --toPair;
          paired = true;
        }
        if (paired) break;
      }
      if (paired) break;
    }
  }
  frame::StatusLine(9, LangStr(39391));
}

void EcoMergeNets() {
  FileBStore &b = FileB();
  CrossTable &t = Cross().net;
  const Switches &sw = Run().sw;
  int n = 0;
  for (int16_t i = 1; i <= b.count(b.net); ++i)
    if (b.net[i] && !t.partnerOfB(i)) ++n;
  // The highest number a new net may get: with 40 file-A nets and 3 unpaired ones the limit is 43.
  // The table must grow before the loop because pair does not check its range.
  int16_t limit = int16_t(t.aToB.size() - 1 + n);
  if (n > 0) t.growA(limit);
  for (int16_t i = 1; i <= b.count(b.net); ++i) {
    if (!b.net[i]) continue;
    spin(10, 39457);
    const Net &from = *b.net[i];
    int16_t p = t.partnerOfB(i);
    Net rec;
    // An update keeps file A's value wherever file B has 0, except for the name, which is taken
    // over whenever it differs.
    if (p && !sw.v) {
      NetGet(p, &rec);
      if (from.id > 0) rec.id = from.id;
      if (from.Group != 0) rec.Group = from.Group;
      if (from.W != 0) rec.W = from.W;
      if (from.minWidth != 0) rec.minWidth = from.minWidth;
      if (from.maxWidth != 0) rec.maxWidth = from.maxWidth;
      if (rec.name != from.name) {
        ListLine("Net %s renamed to %s\n", str(rec.name), str(from.name));
        rec.name = from.name;
      }
      NetPut(p, &rec);
      continue;
    }
    if (p) {
      ListLine("Net %s -- overriding attributes\n", str(from.name));
    } else {
      ListLine("Adding net %s\n", str(from.name));
      p = NetCreate();
      if (p < 1 || p > limit) ComErrInt(39471, p);
      t.pair(p, i);
    }
    // New and overridden nets take file B's whole record, so an overridden net loses its old
    // widths; those that file B leaves at 0 are then filled from the defaults.
    rec = from;
    if (rec.id < 0) rec.id = 0;
    fillDefaults(rec);
    // With switch r the colour from file B's record stays instead of the group's.
    if (!sw.r) EcoNetColor(rec);
    NetPut(p, &rec);
  }
  frame::StatusLine(10, LangStr(39491));
}

void EcoNetColor(Net &net) {
  if (!g_nets.colorsRead) EcoReadNetColors();
  for (const GroupRange &r : g_nets.ranges)
    if (net.Group >= r.lo && net.Group <= r.hi) {
      net.Color = kColors[r.index];
      return;
    }
  // A group above 100 is in no range: the net keeps the colour it has.
}

void EcoReadNetColors() {
  // Set before the settings are opened, so that missing settings are not looked for again with
  // each net.
  g_nets.colorsRead = true;
  if (!ComIniOpen()) return;
  char section[256], key[1024], value[1024];
  bool stop = false;
  while (!stop && ComIniSection(section, sizeof section)) {
    if (std::strcmp(section, "NET_COLORS") != 0) continue;
    while (!stop && ComIniCommand(key, sizeof key, value, sizeof value)) {
      if (std::strlen(key) >= 256) {
        LogStrStr("NET_COLORS value too long:", key);
        stop = true;
        break;
      }
      long number = 0;
      bool digits = true;
      for (const char *p = value; *p && digits; ++p) {
        digits = *p >= '0' && *p <= '9';
        // Adding digits stops once the number is past 15, so a long value cannot overflow: 99999
        // stops at 99 and is then refused as out of range. An empty value counts as 0.
        if (digits && number <= 15) number = number * 10 + (*p - '0');
      }
      if (!digits) {
        LogStrStr("Net color attribute value must be an integer: ", value);
        // A bad value ends the reading, but ranges set before it keep their new colours.
        stop = true;
      } else if (number > 15) {
        LogStrStr("Net color attribute number out-of-range: ", value);
        stop = true;
      } else {
        bool known = false;
        for (GroupRange &r : g_nets.ranges)
          if (std::strcmp(r.key, key) == 0) {
            r.index = int(number);
            known = true;
          }
        // An unknown key is logged and reading goes on with the next one.
        if (!known) LogStr("Unknown net group range");
      }
    }
  }
  ComIniClose();
}

} // namespace eco
