// Matching file A and file B. Names are looked up through the stores'
// name indexes, placements through a hash of file A's component positions,
// so that the passes stay linear in the number of components.
#include "eco/match.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "eco/fileb.h"
#include "eco/run.h"
#include "frame/status.h"

namespace eco {
using frame::StatusLine;
using frame::StatusPrintf;
using frame::WaitCursor;
namespace {

// Pairs file-B objects with file-A objects kind by kind and keeps the result in g_cross. EcoMatch
// sizes the tables from both files, then each matcher walks file B, skips what is already paired
// and takes a file-A object that is still free, so an earlier pairing is not overwritten.
// Footprints and packages have to be paired before the components, because the component tests
// read their tables. The component passes run from strict evidence to loose and share one snapshot
// of file A's components.
CrossTables g_cross;

void spin(uint16_t message) {
  char text[80];
  EcoSpinner(text);
  StatusPrintf(7, LangStr(message), text);
}

void checkVias(const Db &a) {
  const Db &b = FileB().header;
  // A file B that counts no vias raises no complaint.
  if (b.viaCount == 0 || b.viaCount == a.viaCount) return;
  BothLines("ERROR: Different number of vias defined\nThis product cannot add/delete vias\n");
  CountError();
}

// Each file-B layer goes through its whole chain before the next one is looked at: the name, then
// the nickname, then the library name, then the first file-A layer still free.
void matchLayers(int16_t countA) {
  FileBStore &b = FileB();
  CrossTable &t = g_cross.lev;
  for (int16_t s = 1; s < int16_t(b.lev.size()); ++s) {
    if (!b.lev[s] || t.partnerOfB(s)) continue;
    const Lev &lb = *b.lev[s];
    int16_t found = LevFind(NameStr(lb.name));
    // A name that is not found and a layer that is already taken are treated alike: found becomes
    // 0 and the fallbacks run.
    if (!t.freeA(found)) found = 0;
    for (int pass = 0; pass < 3 && !found; ++pass) {
      for (int16_t a = 1; a <= countA && !found; ++a) {
        if (!t.freeA(a)) continue;
        Lev la;
        // The last pass takes a free layer whatever it holds, so no record is read for it.
        if (pass < 2) LevGet(a, &la);
        if (pass == 2 || (pass == 0 && la.nickname == lb.nickname) ||
            (pass == 1 && la.libName == lb.libName))
          found = a;
      }
    }
    if (found) t.pair(found, s);
  }
}

void matchVias(int16_t viasA) {
  FileBStore &b = FileB();
  CrossTable &t = g_cross.thru;
  for (int16_t p = 1; p <= b.header.viaCount && p < int16_t(b.thru.size()); ++p) {
    if (!b.thru[p] || t.partnerOfB(p)) continue;
    int16_t a = ThruFind(NameStr(b.thru[p]->name));
    // The upper bound keeps a file-B via from pairing with a padstack that has the same name,
    // since both kinds share the thru table.
    if (a >= 1 && a <= viasA && t.freeA(a)) t.pair(a, p);
  }
}

void matchPadstacks(int16_t viasA) {
  FileBStore &b = FileB();
  CrossTable &t = g_cross.thru;
  for (int16_t p = int16_t(viasA + 1); p < int16_t(b.thru.size()); ++p) {
    if (!b.thru[p] || t.partnerOfB(p)) continue;
    int16_t a = ThruFind(NameStr(b.thru[p]->name));
    if (t.freeA(a)) t.pair(a, p);
  }
}

void matchFootprints() {
  FileBStore &b = FileB();
  CrossTable &t = g_cross.sym;
  for (int16_t s = 1; s < int16_t(b.sym.size()); ++s) {
    // Package footprints are passed over here and stay without a partner in this table.
    if (!b.sym[s] || b.sym[s]->packageFootprint() || t.partnerOfB(s)) continue;
    int16_t a = SymFind(NameStr(b.sym[s]->hdr.name));
    if (t.freeA(a)) t.pair(a, s);
  }
}

void matchPackages() {
  FileBStore &b = FileB();
  CrossTable &t = g_cross.pack;
  for (int16_t p = 1; p < int16_t(b.pack.size()); ++p) {
    if (!b.pack[p] || t.partnerOfB(p)) continue;
    int16_t a = PackFind(NameStr(b.pack[p]->hdr.name));
    if (t.freeA(a)) t.pair(a, p);
  }
}

std::string text(uint32_t name) { return name ? NameStr(name) : ""; }

// The component passes see file A's components as they were when matching
// began, and find them by placement through a hash of positions.
struct CompsA {
  std::vector<Comp> comp; // 1-based
  std::unordered_map<uint64_t, std::vector<int16_t>> byPlace;

  // The cast to 32 bits first stops a negative y from spreading its sign over x: x 1 and y -1 give
  // 0x00000001FFFFFFFF.
  static uint64_t place(const Comp &c) { return (uint64_t(uint32_t(c.x)) << 32) | uint32_t(c.y); }
  void load(int16_t count) {
    comp.assign(size_t(count) + 1, Comp{});
    // Loading in ascending order leaves each position's list ascending, so a search by place
    // offers the lowest-numbered component first.
    for (int16_t a = 1; a <= count; ++a) {
      CompGet(a, &comp[a]);
      byPlace[place(comp[a])].push_back(a);
    }
  }
};

bool footprintsAgree(const Comp &b, const Comp &a) {
  if (b.footprint > 0) return g_cross.sym.partnerOfB(b.footprint) == a.footprint;
  // A negative footprint is a file-A number with its sign turned and needs no table: -7 agrees
  // with file-A footprint 7.
  if (b.footprint < 0) return -b.footprint == a.footprint;
  return false;
}

// Decides whether a component found by name is the same part. One agreement is enough: footprint,
// package, part name, id or position.
bool confirmed(const Comp &b, const Comp &a) {
  if (footprintsAgree(b, a)) return true;
  // The test for a positive package matters because an unpaired file-B package gives partner 0,
  // which would equal a component without a package.
  if (a.package > 0 && g_cross.pack.partnerOfB(b.package) == a.package) return true;
  std::string part = text(b.partName);
  if (!part.empty() && part == text(a.partName)) return true;
  if (b.id == a.id) return true;
  return b.x == a.x && b.y == a.y;
}

// One pass over the unpaired file-B components; pick gives the file-A
// partner or 0.
template <class Pick> void compPass(Pick pick) {
  FileBStore &b = FileB();
  CrossTable &t = g_cross.comp;
  for (int16_t c = 1; c < int16_t(b.comp.size()); ++c) {
    if (!b.comp[c] || t.partnerOfB(c)) continue;
    spin(39356);
    int16_t a = pick(*b.comp[c]);
    // A pick of 0 fails freeA, so the component stays unpaired for the next pass.
    if (t.freeA(a)) t.pair(a, c);
  }
}

bool allCompsPaired() {
  const FileBStore &b = FileB();
  for (int16_t c = 1; c < int16_t(b.comp.size()); ++c)
    if (b.comp[c] && !g_cross.comp.partnerOfB(c)) return false;
  return true;
}

} // namespace

// The extra entry is slot 0, which stays unused because objects count from 1. Assigning also
// clears earlier pairings.
void CrossTable::size(int16_t countA, int16_t countB) {
  aToB.assign(size_t(countA > 0 ? countA : 0) + 1, 0);
  bToA.assign(size_t(countB > 0 ? countB : 0) + 1, 0);
}

// Writes without a range check, so both indexes must already fit their tables and a must be free.
void CrossTable::pair(int16_t a, int16_t b) {
  aToB[a] = b;
  bToA[b] = a;
}

void CrossTable::growA(int16_t countA) {
  if (countA >= int16_t(aToB.size())) aToB.resize(size_t(countA) + 1, 0);
}

CrossTables &Cross() { return g_cross; }

// Pass 1 wants the name and a confirmation, pass 2 the position and footprint, pass 3 the position
// alone, pass 4 the name alone. A renamed component that did not move is therefore found by its
// place before a mere name can claim its partner.
void EcoMatchComps() {
  CompsA compsA;
  // The snapshot takes its size from the table, so the component table must be sized before this
  // is called.
  compsA.load(int16_t(g_cross.comp.aToB.size() - 1));
  const CrossTable &t = g_cross.comp;
  auto byName = [&](const Comp &b) { return CompFind(NameStr(b.name)); };
  auto atPlace = [&](const Comp &b, bool withFootprint) -> int16_t {
    if (withFootprint && b.footprint == 0) return 0;
    auto it = compsA.byPlace.find(CompsA::place(b));
    if (it == compsA.byPlace.end()) return 0;
    for (int16_t a : it->second)
      if (t.freeA(a) && (!withFootprint || footprintsAgree(b, compsA.comp[a]))) return a;
    return 0;
  };
  bool done = false;
  for (int pass = 1; pass <= 4 && !done; ++pass) {
    compPass([&](const Comp &b) -> int16_t {
      switch (pass) {
      case 1: {
        int16_t a = byName(b);
        // freeA comes first because it also proves that a lies inside the snapshot.
        return t.freeA(a) && confirmed(b, compsA.comp[a]) ? a : 0;
      }
      case 2:
        return atPlace(b, true);
      case 3:
        return atPlace(b, false);
      default:
        return byName(b);
      }
    });
    done = allCompsPaired();
  }
  StatusLine(7, LangStr(39383));
}

int EcoMatch() {
  const FileBStore &b = FileB();
  const Switches &sw = Run().sw;
  // File A's side covers what file A holds now, footprints and padstacks
  // loaded from libraries while file B was read included.
  Db a;
  DbGet(&a);
  // Starting from empty tables drops the pairings of a previous run.
  g_cross = CrossTables{};
  g_cross.lev.size(a.layerCount, int16_t(b.lev.size()) - 1);
  g_cross.thru.size(a.thruCount, b.count(b.thru));
  g_cross.sym.size(a.symCount, b.count(b.sym));
  g_cross.pack.size(a.packCount, b.count(b.pack));
  g_cross.comp.size(a.compCount, b.count(b.comp));
  g_cross.net.size(a.netCount, b.count(b.net));
  g_cross.obs.size(a.obsCount, int16_t(b.obs.size() - 1));
  g_cross.text.size(a.textCount, b.count(b.text));
  if (!sw.x) checkVias(a);
  matchLayers(a.layerCount);
  // Board-to-board mode ends here; the other tables are sized but hold no pairs.
  if (sw.x) return 1;
  matchVias(a.viaCount);
  matchPadstacks(a.viaCount);
  matchFootprints();
  matchPackages();
  EcoMatchComps();
  return 1;
}

} // namespace eco
