// The two passes that finish reading file B: components drawn as several
// parts (one record per gate) joined into one, and the footprints named by
// file B's components found in file A, the libraries or the part files.
#include <string>
#include <unordered_map>

#include "boarddb/core/name.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/files/recfile.h"
#include "boarddb/library/libsym.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/sym.h"
#include "eco/fileb.h"
#include "eco/fpindex.h"
#include "eco/fpresolve.h"
#include "eco/run.h"
#include "frame/status.h"

namespace eco {
using frame::StatusLine;
using frame::StatusPrintf;
using frame::WaitCursor;
namespace {

constexpr uint16_t COMP_FLAG_PIN_ORDER = 0x2000; // the package's pins follow its footprint

void spin(int16_t line, uint16_t message) {
  char text[80];
  EcoSpinner(text);
  StatusPrintf(line, LangStr(message), text);
}

// The gate tag of the counter-th part: B for the second, up to Z, then
// the counter in decimal.
std::string partTag(int counter) {
  if (counter >= 1 && counter <= 26) return std::string(1, char('A' + counter - 1));
  return std::to_string(counter);
}

// Packages emptied by a join stand for the package they went into.
struct PackageMap {
  std::vector<int16_t> to;
  int16_t resolve(int16_t p) const {
    while (p > 0 && p < int16_t(to.size()) && to[p] != 0)
      p = to[p];
    return p;
  }
};

struct Join {
  int16_t comp;
  PackB pack;
  SymB sym;
  int counter = 1;
};

// Appends part j's package (and its package footprint) to the join, or
// reports why it cannot: a package of more than 2000 pins would be cut.
bool appendPart(Join &join, int16_t j, int16_t pj) {
  FileBStore &b = FileB();
  const PackB &part = *b.pack[pj];
  size_t pads = b.sym.size() > size_t(pj) && b.sym[pj] ? b.sym[pj]->pads.size() : 0;
  if (join.pack.pins.size() + part.pins.size() > size_t(PACK_MAX_PINS) ||
      join.sym.pads.size() + pads > size_t(SYM_MAX_PADS)) {
    BothLines("ERROR: Component %s: its parts together have more than %d pins; part %s is "
              "not joined\n",
              NameStr(b.comp[join.comp]->name), PACK_MAX_PINS, NameStr(part.hdr.name));
    CountError();
    return false;
  }
  ++join.counter;
  uint32_t tag = NameCreate(partTag(join.counter).c_str());
  for (PackPin pin : part.pins) {
    pin.gate = tag;
    pin.gateNum = uint8_t(join.counter);
    join.pack.pins.push_back(pin);
  }
  if (pads) {
    for (const SymPad &pad : b.sym[pj]->pads)
      join.sym.pads.push_back(pad);
  }
  (void)j;
  return true;
}

void finishJoin(Join &join, int16_t p) {
  FileBStore &b = FileB();
  if (join.pack.pins.size() != b.pack[p]->pins.size()) {
    join.pack.hdr.pins = int16_t(join.pack.pins.size());
    b.pack[p] = std::move(join.pack);
  }
  if (join.sym.pads.size() != b.sym[p]->pads.size()) {
    join.sym.hdr.pads = int16_t(join.sym.pads.size());
    b.sym[p] = std::move(join.sym);
  }
}

// The pin nodes of joined parts go to the first part, by their component
// or by end A of their whole connection.
void movePinNodes(const std::vector<int16_t> &compTo) {
  FileBStore &b = FileB();
  auto target = [&](int16_t c) { return c > 0 && c < int16_t(compTo.size()) ? compTo[c] : 0; };
  kv::RecordBuffer buf;
  for (PinNode &node : b.pins) {
    if (node.full.empty()) {
      if (int16_t to = target(node.comp)) node.comp = to;
      continue;
    }
    Conn &conn = *static_cast<Conn *>(buf.get());
    kv::DecodeRecord(KIND_CONN, node.full.data(), node.full.size(), &conn);
    if (int16_t to = target(conn.compA)) {
      conn.compA = to;
      node.full.resize(kv::RecordSize(KIND_CONN, &conn));
      kv::EncodeRecord(KIND_CONN, &conn, node.full.data());
    }
  }
}

} // namespace

void EcoMergeMultiPart() {
  FileBStore &b = FileB();
  int16_t comps = b.count(b.comp);
  // Later components by reference designator, in file order.
  std::unordered_map<uint32_t, std::vector<int16_t>> byName;
  std::vector<size_t> place(b.comp.size(), 0);
  for (int16_t i = 1; i <= comps; ++i) {
    if (!b.comp[i]) continue;
    auto &same = byName[b.comp[i]->name];
    place[i] = same.size();
    same.push_back(i);
  }
  PackageMap packs{std::vector<int16_t>(b.pack.size(), 0)};
  std::vector<int16_t> compTo(b.comp.size(), 0);
  auto present = [&](auto &table, int16_t k) {
    return k > 0 && k < int16_t(table.size()) && table[k].has_value();
  };
  for (int16_t i = 1; i <= comps; ++i) {
    if (!b.comp[i]) continue;
    int16_t p = packs.resolve(b.comp[i]->package);
    b.comp[i]->package = p;
    if (!present(b.pack, p) || !present(b.sym, p)) continue;
    const std::vector<int16_t> &same = byName[b.comp[i]->name];
    if (place[i] + 1 >= same.size()) continue;
    spin(5, 39259);
    Join join{.comp = i, .pack = *b.pack[p], .sym = *b.sym[p]};
    for (size_t k = place[i] + 1; k < same.size(); ++k) {
      int16_t j = same[k];
      if (!b.comp[j]) continue;
      int16_t pj = packs.resolve(b.comp[j]->package);
      if (pj != p && !present(b.pack, pj)) continue;
      if (pj != p) {
        if (!appendPart(join, j, pj)) continue;
        b.pack[pj].reset();
        if (present(b.sym, pj)) b.sym[pj].reset();
        packs.to[pj] = p;
      }
      b.comp[j].reset();
      compTo[j] = i;
    }
    finishJoin(join, p);
  }
  for (auto &comp : b.comp)
    if (comp) comp->package = packs.resolve(comp->package);
  movePinNodes(compTo);
}

namespace {

// The footprint of one lookup: in file A or the libraries, else through
// the part files. 0 when neither has it.
int16_t lookUp(int16_t c, const std::string &name) {
  FileBStore &b = FileB();
  bool loaded = false;
  int16_t sym = FpFindOrLoad(name.c_str(), loaded);
  if (sym && loaded) ListLine("Adding footprint %s\n", name.c_str());
  if (sym) return sym;
  std::string mapped;
  if (kv::PrtFindFootprint(name.c_str(), mapped) == 1 && !mapped.empty()) {
    sym = FpFindOrLoad(mapped.c_str(), loaded);
    if (sym && loaded)
      ListLine("Found footprint %s from PRT file for original FP %s, comp %s\n", mapped.c_str(),
               name.c_str(), NameStr(b.comp[c]->name));
  }
  return sym;
}

// The footprint for component c, asking the user once when it is not found
// or does not agree with the package; pinCheck tells whether the package
// may be reordered by it.
int16_t resolveOne(int16_t c, std::string name, bool &pinCheck) {
  FileBStore &b = FileB();
  pinCheck = true;
  bool called = false;
  for (;;) {
    int16_t sym = lookUp(c, name);
    if (!sym && (called || FpDeferred())) {
      ListLine("Warning: Unable to find footprint %s for comp %s.  Will try part name.\n",
               name.c_str(), NameStr(b.comp[c]->name));
      return 0;
    }
    if (sym && (called || FpDeferred())) return sym;
    called = true;
    bool defer = FpDeferred(), asked = false;
    std::string chosen;
    const std::string comp = NameStr(b.comp[c]->name);
    int r = FpResolve(comp.c_str(), name.c_str(), defer, ResolveMode::ByFootprint, asked,
                      b.comp[c]->package, chosen);
    if (r == 1 && !asked) {
      name = chosen;
      continue;
    }
    if (sym && r == 0) pinCheck = false;
    if (!sym && r == 1) sym = lookUp(c, chosen);
    // Neither found nor chosen: the component merge tries the part name.
    if (!sym)
      ListLine("Warning: Unable to find footprint %s for comp %s.  Will try part name.\n",
               name.c_str(), NameStr(b.comp[c]->name));
    return sym;
  }
}

} // namespace

int EcoResolveFootprints() {
  FileBStore &b = FileB();
  for (int16_t c = 1; c <= b.count(b.comp); ++c) {
    if (!b.comp[c] || b.compFootprintName[c] == 0) continue;
    spin(6, 39284);
    std::string name = NameStr(b.compFootprintName[c]);
    bool pinCheck = true;
    int16_t sym = resolveOne(c, name, pinCheck);
    Comp &comp = *b.comp[c];
    comp.footprint = int16_t(-sym);
    if (sym && pinCheck && (comp.flags & COMP_FLAG_PIN_ORDER)) {
      FpPinCheck(comp.package, sym);
      comp.flags &= uint16_t(~COMP_FLAG_PIN_ORDER);
    }
  }
  FpResolveDone();
  return 1;
}

} // namespace eco
