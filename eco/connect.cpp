// Connecting. The pins of each net are hashed by (net, component, pin), so
// that collecting them from both files is linear in the pins.
#include "eco/connect.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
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

const char *str(uint32_t name) { return name ? NameStr(name) : ""; }

void spin() {
  char text[80];
  EcoSpinner(text);
  frame::StatusPrintf(11, LangStr(39567), text);
}

// One pin of one net, numbered as in file A. Both flags set means the pin stays, inB alone that it
// must be added, inA alone that it must leave; updateNet works from these three cases.
struct PinEntry {
  int16_t comp, pin;
  bool inA, inB;
};

// The pin list of every file-A net, newest entry first.
struct PinLists {
  int16_t nets = 0;
  std::vector<PinEntry> entries;
  std::vector<std::vector<size_t>> byNet; // entry indexes, oldest first
  std::unordered_map<uint64_t, size_t> index;

  // Has to run before entry(), which refuses every net while nets is 0. Slot 0 of byNet stays
  // unused.
  void size(int16_t count) {
    nets = count;
    byNet.assign(size_t(count) + 1, {});
  }
  // Finds or creates the pin's entry. fromA sets the flags of a new entry only; for an existing
  // one the caller sets the missing flag, as collectFileA does. The reference holds only until the
  // next new entry, since push_back may move the entries.
  PinEntry &entry(int16_t comp, int16_t pin, int16_t net, bool fromA) {
    if (net < 1 || net > nets) ComErrInt(39569, net);
    // The net fills the bits from 32 up: net 3 gives 3 << 32 with PinKey below it, so one pin on
    // two nets makes two entries.
    uint64_t key = (uint64_t(uint16_t(net)) << 32) | PinKey(comp, pin);
    auto [it, added] = index.emplace(key, entries.size());
    if (added) {
      entries.push_back(PinEntry{comp, pin, fromA, !fromA});
      byNet[size_t(net)].push_back(it->second);
    }
    return entries[it->second];
  }
};

struct Footprint {
  int16_t pads = 0;
  std::string name;
};
// Without a footprint the result is 0 pads and an empty name, so inRange then refuses every pin
// number.
Footprint footprintOf(const Comp &c) {
  Footprint f;
  if (c.footprint <= 0) return f;
  SymHeader h;
  SymGetHeader(c.footprint, &h);
  f.pads = h.pads;
  f.name = str(h.name);
  return f;
}

std::string padName(const Comp &c, int16_t pin) {
  SymPad pad;
  SymGetPad(&c, pin, &pad);
  return str(pad.name);
}

std::string netName(int16_t net) {
  Db h;
  DbGet(&h);
  if (net < 1 || net > h.netCount) return "Unknown";
  Net rec;
  NetGet(net, &rec);
  return str(rec.name);
}

// File B's pin names become pad numbers of the paired file-A component.
void resolvePinNames() {
  FileBStore &b = FileB();
  for (PinNode &node : b.pins) {
    if (!node.full.empty() || node.pin != PIN_BY_NAME) continue;
    if (node.pinName == 0) ComErrVoid(39501);
    int16_t a = Cross().comp.partnerOfB(node.comp);
    // A component that was not merged (its name was taken, a counted
    // error) has no pins in file A.
    if (a <= 0) {
      node.comp = 0, node.pin = 0;
      continue;
    }
    Comp comp;
    CompGet(a, &comp);
    // A component without a footprint keeps pin 0 and takes the same path as an unknown pin name:
    // the error is counted, the node zeroed and the loop goes on.
    int16_t pin = comp.footprint > 0 ? kv::SymPadFind(comp.footprint, node.pinName) : 0;
    if (pin > 0) {
      node.pin = pin;
      continue;
    }
    BothLines("ERROR: Component %s (with fp %s) has no pin %s\n", str(comp.name),
              footprintOf(comp).name.c_str(), str(node.pinName));
    CountError();
    node.comp = 0, node.pin = 0;
  }
}

// Has to run before collectFileA: the entries made here carry inB, and collectFileA cuts each end
// whose entry lacks it. Ends whose component has no file-A partner are left out.
void collectFileB(PinLists &lists) {
  for (const NodeEnds &e : EcoNodeEnds()) {
    int16_t net = Cross().net.partnerOfB(e.net);
    for (int k = 0; k < 2; ++k) {
      if (e.comp[k] == 0) continue;
      int16_t a = Cross().comp.partnerOfB(e.comp[k]);
      if (a > 0) lists.entry(a, e.pin[k], net, false);
    }
  }
}

// Cuts the ends of file A's connections on pins their net no longer has.
void collectFileA(PinLists &lists, std::vector<char> &changed) {
  RunState &run = Run();
  auto conn = std::make_unique<Conn>();
  for (int16_t i = 1; i <= run.headerA.connCount; ++i) {
    ConnGet(i, conn.get());
    bool cut = false;
    int16_t *comps[2] = {&conn->compA, &conn->compB}, *pins[2] = {&conn->pinA, &conn->pinB};
    for (int k = 0; k < 2; ++k) {
      if (*comps[k] == 0) continue;
      PinEntry &e = lists.entry(*comps[k], *pins[k], conn->net, true);
      if (!e.inB) {
        *comps[k] = 0, *pins[k] = 0;
        conn->corners = 0;
        cut = true;
      }
      // Set for a cut end too, so that updateNet can report the pin as deleted.
      e.inA = true;
    }
    if (!cut) continue;
    int16_t before = run.headerA.connCount;
    int16_t net = conn->net;
    ConnPut(i, conn.get());
    DbGet(&run.headerA);
    // ConnPut may remove a connection with no end left, and another may then stand at its number.
    // With 5 connections and number 3 removed, the count falls to 4 and i steps back to 2, so that
    // the loop looks at 3 again.
    if (run.headerA.connCount < before) {
      ListLine("Warning: Neither end of File A connection attaches to a pin\n");
      ListLine("\tUnattached connection being deleted from Net %s\n", netName(net).c_str());
      --i;
    } else if (net >= 1 && net < int16_t(changed.size())) {
      changed[size_t(net)] = 1;
    }
  }
}

bool inRange(const Comp &comp, int16_t pin, const Footprint &f) {
  if (pin >= 1 && pin <= f.pads) return true;
  BothLines("ERROR: Comp %s.%d using fp %s is out of range(1-%d)\n", str(comp.name), pin,
            f.name.c_str(), f.pads);
  CountError();
  return false;
}

// A pin that only file B has becomes a connection with one end, left for rebuild to join to the
// net. A deletion is only listed here, because collectFileA has already cut the end.
bool updateNet(PinLists &lists, int16_t net) {
  auto conn = std::make_unique<Conn>();
  DbDefault(KIND_CONN, conn.get(), 0);
  conn->net = net;
  bool changed = false;
  const std::vector<size_t> &list = lists.byNet[size_t(net)];
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    const PinEntry &e = lists.entries[*it];
    if (e.inA && e.inB) continue;
    // Set ahead of the range check, so a net with a refused pin is rebuilt as well.
    changed = true;
    if (e.comp <= 0) continue;
    Comp comp;
    CompGet(e.comp, &comp);
    Footprint f = footprintOf(comp);
    if (e.inB) {
      if (!inRange(comp, e.pin, f)) continue;
      if (net <= Run().headerA.netCount)
        ListLine("Adding %s.%s to net %s\n", str(comp.name), padName(comp, e.pin).c_str(),
                 netName(net).c_str());
      conn->compA = e.comp, conn->pinA = e.pin;
      SegAdd(conn.get());
    } else if (e.pin > f.pads) {
      // A pin above the pad count has no pad to take a name from, so its number is printed.
      ListLine("Deleting %s.%d from net %s\n", str(comp.name), e.pin, netName(net).c_str());
    } else {
      ListLine("Deleting %s.%s from net %s\n", str(comp.name), padName(comp, e.pin).c_str(),
               netName(net).c_str());
    }
  }
  return changed;
}

// Switch n: file B's pins join their nets, nothing leaves.
void addAllFileBPins(std::vector<char> &changed) {
  // Serves the report only: a pin already on its net is not listed as added, yet its connection
  // can still go to SegAdd.
  std::unordered_set<uint64_t> onNet;
  Db h;
  DbGet(&h);
  auto conn = std::make_unique<Conn>();
  for (int16_t c = 1; c <= h.connCount; ++c) {
    ConnGet(c, conn.get());
    for (auto [comp, pin] : {std::pair{conn->compA, conn->pinA}, {conn->compB, conn->pinB}})
      if (comp) onNet.insert((uint64_t(uint16_t(conn->net)) << 32) | PinKey(comp, pin));
  }
  for (const NodeEnds &e : EcoNodeEnds()) {
    spin();
    int16_t net = Cross().net.partnerOfB(e.net);
    if (net >= 1 && net < int16_t(changed.size())) changed[size_t(net)] = 1;
    DbDefault(KIND_CONN, conn.get(), 0);
    conn->net = net;
    bool accepted = false;
    int16_t *comps[2] = {&conn->compA, &conn->compB}, *pins[2] = {&conn->pinA, &conn->pinB};
    for (int k = 0; k < 2; ++k) {
      if (e.comp[k] == 0) continue;
      int16_t a = Cross().comp.partnerOfB(e.comp[k]);
      if (a <= 0) {
        accepted = false;
        continue;
      }
      *comps[k] = a, *pins[k] = e.pin[k];
      Comp comp;
      CompGet(a, &comp);
      accepted = inRange(comp, e.pin[k], footprintOf(comp));
      if (accepted && !onNet.count((uint64_t(uint16_t(net)) << 32) | PinKey(a, e.pin[k])))
        ListLine("Adding %s.%s to net %s\n", str(comp.name), padName(comp, e.pin[k]).c_str(),
                 netName(net).c_str());
    }
    if (accepted) SegAdd(conn.get());
  }
}

void rebuild(const std::vector<char> &changed) {
  Db h;
  DbGet(&h);
  auto conn = std::make_unique<Conn>();
  // Runs downwards, so the connections still to visit have lower numbers than the one being
  // deleted.
  for (int16_t c = h.connCount; c >= 1; --c) {
    spin();
    ConnGet(c, conn.get());
    if (conn->net < 1 || conn->net >= int16_t(changed.size()) || !changed[size_t(conn->net)])
      continue;
    SegAdd(conn.get());
    ConnDelete(c);
  }
  SegReconn(0);
  for (int16_t n = int16_t(changed.size() - 1); n >= 1; --n) {
    if (!changed[size_t(n)]) continue;
    spin();
    Net rec;
    NetGet(n, &rec);
    rec.flags &= uint16_t(~NET_FLAG_RECON_NEEDED);
    NetPut(n, &rec);
    SegReconn(n);
  }
}

// Reads the header afresh at both calls, since its counts may have changed in between and an old
// copy would write them back. The flag stands until rebuild has returned.
void headerFlag(bool on) {
  Db h;
  DbGet(&h);
  h.flags =
      on ? uint16_t(h.flags | DB_FLAG_REBUILD_NETS) : uint16_t(h.flags & ~DB_FLAG_REBUILD_NETS);
  DbPut(&h);
}

} // namespace

int EcoConnect() {
  headerFlag(true);
  Db h;
  DbGet(&h);
  std::vector<char> changed(size_t(h.netCount) + 1, 0);
  // Comes first because both branches below work with pin numbers, not names.
  resolvePinNames();
  if (Run().sw.n) {
    addAllFileBPins(changed);
  } else {
    PinLists lists;
    DbGet(&h);
    lists.size(h.netCount);
    collectFileB(lists);
    collectFileA(lists, changed);
    for (int16_t i = 1; i <= lists.nets; ++i) {
      spin();
      // A net without a file-B partner skips updateNet. collectFileA has already cut its ends, as
      // no file-B pin was entered for it, and has marked it if a cut connection remained.
      if (Cross().net.partnerOfA(i) && updateNet(lists, i)) changed[size_t(i)] = 1;
    }
  }
  rebuild(changed);
  headerFlag(false);
  frame::StatusLine(11, LangStr(39583));
  return 1;
}

} // namespace eco
