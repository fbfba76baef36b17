// Merging layers, padstacks, footprints and packages. Each kind is walked
// once in file-B order; the new file-A objects extend the file-A side of
// the kind's cross-index table, which was made room for beforehand.
#include "eco/libmerge.h"

#include <memory>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "eco/match.h"
#include "eco/run.h"

namespace eco {
namespace {

const char *str(uint32_t name) { return name ? NameStr(name) : ""; }

void takeUid(int32_t &a, int32_t b) {
  if (b > 0) a = b;
}

// A freshly created object keeps its default uid, never a negative one.
void newUid(int32_t &id) {
  if (id < 0) id = 0;
}

// Makes room for the file-B objects still unpaired and gives the highest
// file-A index a created object may have.
template <class Table>
int16_t roomFor(CrossTable &t, const Table &table, bool (*counts)(const Table &, size_t)) {
  int n = 0;
  for (size_t i = 1; i < table.size(); ++i)
    if (counts(table, i) && !t.partnerOfB(int16_t(i))) ++n;
  int16_t limit = int16_t(t.aToB.size() - 1 + n);
  if (n > 0) t.growA(limit);
  return limit;
}

template <class T> bool present(const std::vector<std::optional<T>> &table, size_t i) {
  return bool(table[i]);
}
bool footprintMerged(const std::vector<std::optional<SymB>> &table, size_t i) {
  return table[i] && !table[i]->packageFootprint();
}

// A created object's index, checked against the room made for it.
int16_t created(int16_t index, int16_t limit, int32_t fatal) {
  if (index < 1 || index > limit) ComErrInt(fatal, index);
  return index;
}

// The pads of a padstack new to file A: slot 0 is file B's slot 0, each
// layer's pad goes to the file-A layer paired with it. A layer of file B
// that file A lacks has nowhere to go; its pad is dropped and said, so
// that it never overwrites the all-layers pad.
void mapPads(Thru &rec, const Thru &b) {
  const FileBStore &fb = FileB();
  const CrossTable &lev = Cross().lev;
  rec.pad[0] = b.pad[0];
  for (int16_t j = 1; j < int16_t(fb.lev.size()) && j < LEV_SLOTS; ++j) {
    int16_t a = lev.partnerOfB(j);
    if (a > 0 && a < LEV_SLOTS) {
      rec.pad[a] = b.pad[j];
    } else if (b.pad[j].shape != 0) {
      ListLine("Pad of layer %s of padstack %s dropped: the layer is not in file A\n",
               fb.lev[j] ? str(fb.lev[j]->name) : "?", str(b.name));
    }
  }
}

void copyPads(Sym &rec, const SymB &b) {
  const CrossTable &thru = Cross().thru;
  rec.hdr.pads = int16_t(b.pads.size());
  for (size_t i = 0; i < b.pads.size() && i < SYM_MAX_PADS; ++i) {
    SymPad &pad = rec.pad[i + 1];
    const SymPad &from = b.pads[i];
    pad = from;
    pad.thru = thru.partnerOfB(from.thru);
  }
}

} // namespace

void EcoMergeLayers() {
  FileBStore &fb = FileB();
  CrossTable &t = Cross().lev;
  int16_t countB = int16_t(fb.lev.size() - 1);
  int16_t countA = Run().headerA.layerCount;
  if (countB > 0) {
    for (int16_t s = 1; s <= countB; ++s)
      if (fb.lev[s] && !t.partnerOfB(s))
        ListLine("Layer %s not found in file A\n", str(fb.lev[s]->name));
    for (int16_t a = 1; a <= countA; ++a) {
      if (t.partnerOfA(a)) continue;
      Lev lev;
      LevGet(a, &lev);
      ListLine("Layer %s not found in file B\n", str(lev.name));
    }
  }
  for (int16_t s = 1; s <= countB; ++s) {
    int16_t a = t.partnerOfB(s);
    if (!fb.lev[s] || !a) continue;
    const Lev &b = *fb.lev[s];
    Lev lev;
    LevGet(a, &lev);
    takeUid(lev.id, b.id);
    if (lev.name != b.name) {
      ListLine("Layer %s renamed to %s\n", str(lev.name), str(b.name));
      lev.name = b.name;
    }
    LevPut(a, &lev);
  }
}

void EcoMergePadstacks() {
  FileBStore &fb = FileB();
  CrossTable &t = Cross().thru;
  int16_t limit = roomFor(t, fb.thru, &present<Thru>);
  for (int16_t p = 1; p < int16_t(fb.thru.size()); ++p) {
    if (!fb.thru[p]) continue;
    const Thru &b = *fb.thru[p];
    Thru rec;
    int16_t a = t.partnerOfB(p);
    if (a) {
      ThruGet(a, &rec);
      takeUid(rec.id, b.id);
      if (rec.name != b.name) {
        ListLine("Padstack %s renamed to %s\n", str(rec.name), str(b.name));
        rec.name = b.name;
      }
    } else {
      ListLine("Adding padstacks %s\n", str(b.name));
      a = created(ThruCreate(), limit, 39441);
      t.pair(a, p);
      ThruGet(a, &rec);
      rec.name = b.name;
      newUid(rec.id);
      mapPads(rec, b);
    }
    ThruPut(a, &rec);
  }
}

void EcoMergeFootprints() {
  FileBStore &fb = FileB();
  CrossTable &t = Cross().sym;
  int16_t limit = roomFor(t, fb.sym, &footprintMerged);
  auto rec = std::make_unique<Sym>();
  for (int16_t s = 1; s < int16_t(fb.sym.size()); ++s) {
    if (!footprintMerged(fb.sym, size_t(s))) continue;
    const SymB &b = *fb.sym[s];
    int16_t a = t.partnerOfB(s);
    if (a) {
      SymGet(a, rec.get());
      takeUid(rec->hdr.id, b.hdr.id);
      if (rec->hdr.name != b.hdr.name) {
        ListLine("Footprint %s renamed to %s\n", str(rec->hdr.name), str(b.hdr.name));
        rec->hdr.name = b.hdr.name;
      }
    } else {
      ListLine("Adding footprint %s\n", str(b.hdr.name));
      a = created(SymCreate(), limit, 39451);
      t.pair(a, s);
      SymGet(a, rec.get());
      rec->hdr.name = b.hdr.name;
      newUid(rec->hdr.id);
    }
    copyPads(*rec, b);
    SymPut(a, rec.get());
  }
}

void EcoCopyPackPins(Pack &rec, PackB &b) {
  rec.hdr.pins = int16_t(b.pins.size());
  for (size_t i = 0; i < b.pins.size() && i < PACK_MAX_PINS; ++i) {
    PackPin &from = b.pins[i];
    int d = int(i + 1);
    if (*str(from.name) == '\0') {
      std::string name = "Pin" + std::to_string(d);
      from.name = NameCreate(name.c_str());
      ListLine("Pin %d of Package %s defaulted to pin name %s\n", d, str(rec.hdr.name),
               name.c_str());
    }
    PackPin &pin = rec.pin[d];
    pin.gate = from.gate;
    pin.name = from.name;
    pin.value = from.value;
    pin.gateNum = from.gateNum;
    pin.pinClass = from.pinClass;
  }
}

void EcoMergePackages() {
  FileBStore &fb = FileB();
  CrossTable &t = Cross().pack;
  int16_t limit = roomFor(t, fb.pack, &present<PackB>);
  auto rec = std::make_unique<Pack>();
  for (int16_t p = 1; p < int16_t(fb.pack.size()); ++p) {
    if (!fb.pack[p]) continue;
    PackB &b = *fb.pack[p];
    int16_t a = t.partnerOfB(p);
    if (a) {
      PackGet(a, rec.get());
      takeUid(rec->hdr.id, b.hdr.id);
      if (rec->hdr.pins != int16_t(b.pins.size()))
        ListLine("Total pins of package %s changed from %d to %d\n", str(rec->hdr.name),
                 rec->hdr.pins, int(b.pins.size()));
      if (rec->hdr.name != b.hdr.name) {
        ListLine("Package %s renamed to %s\n", str(rec->hdr.name), str(b.hdr.name));
        rec->hdr.name = b.hdr.name;
      }
    } else {
      ListLine("Adding package %s\n", str(b.hdr.name));
      a = created(PackCreate(), limit, 39431);
      t.pair(a, p);
      PackGet(a, rec.get());
      rec->hdr.name = b.hdr.name;
      newUid(rec->hdr.id);
    }
    EcoCopyPackPins(*rec, b);
    PackPut(a, rec.get());
  }
}

} // namespace eco
