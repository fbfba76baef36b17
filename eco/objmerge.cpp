// Merging obstacles, texts, attributes and pin maps.
//
// The graphics file B owns are listed by owner once, so that adding them
// to new components and footprints stays linear; "DXF_" names resume from
// the last one made for the same name rather than counting up again.
#include "eco/objmerge.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/core/record_codec.h"
#include "boarddb/library/libsym.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "eco/compmerge.h"
#include "eco/fileb.h"
#include "eco/fpindex.h"
#include "eco/match.h"
#include "eco/run.h"
#include "frame/status.h"

namespace eco {
namespace {

constexpr uint8_t OBS_ORIG = 0x08;
constexpr uint8_t TEXT_DRILL_CHART = 0x40;

const char *str(uint32_t name) { return name ? NameStr(name) : ""; }

void decodeObs(int16_t o, Obs &out) {
  const std::vector<uint8_t> &bytes = FileB().obs[size_t(o)];
  kv::DecodeRecord(KIND_OBS, bytes.data(), bytes.size(), &out);
}

uint8_t mapLayer(uint8_t layer) { return uint8_t(Cross().lev.partnerOfB(layer) & 0xFF); }

// An obstacle of a layer file A lacks would become an obstacle of every
// layer: it is left out and said.
bool layerKept(Obs &rec) {
  uint8_t from = rec.layer;
  rec.layer = mapLayer(from);
  if (from == 0 || rec.layer != 0) return true;
  ListLine("Obstacle %s dropped: its layer is not in file A\n", str(rec.name));
  return false;
}

// A file-B net as file A knows it: by name, since file B's numbering means
// nothing here.
int16_t mapNetByName(int16_t net) {
  const FileBStore &b = FileB();
  if (net < 1 || net > b.count(b.net) || !b.net[size_t(net)]) return 0;
  if (int16_t a = Cross().net.partnerOfB(net)) return a;
  return NetFind(str(b.net[size_t(net)]->name));
}

// Unique "DXF_" names: a name's last made candidate is where the next
// search for the same name starts.
struct UniqueNames {
  std::unordered_map<std::string, std::string> last;
  int16_t (*find)(const char *);

  std::string make(const char *name) {
    std::string base = std::string("DXF_") + name;
    if (base.size() > 255) base.resize(255);
    auto it = last.find(base);
    std::string candidate = it == last.end() ? base : it->second;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", candidate.c_str());
    while (find(buf))
      kv::NameIncrement(buf, 255);
    last[base] = buf;
    return buf;
  }
};

int countUnpaired(const CrossTable &t, int16_t count) {
  int n = 0;
  for (int16_t i = 1; i <= count; ++i)
    if (!t.partnerOfB(i)) ++n;
  return n;
}

void status(int line, const char *format) {
  char text[80];
  EcoSpinner(text);
  frame::StatusPrintf(line, format, text);
}

// File B's graphics by owner: components as negative owners, footprints
// as positive ones.
std::unordered_map<int16_t, std::vector<int16_t>> obsByOwner() {
  std::unordered_map<int16_t, std::vector<int16_t>> out;
  auto rec = std::make_unique<Obs>();
  for (int16_t o = 1; o < int16_t(FileB().obs.size()); ++o) {
    if (FileB().obs[size_t(o)].empty()) continue;
    decodeObs(o, *rec);
    if (rec->owner != 0) out[rec->owner].push_back(o);
  }
  return out;
}

std::unordered_map<int16_t, std::vector<int16_t>> textsByOwner() {
  std::unordered_map<int16_t, std::vector<int16_t>> out;
  const FileBStore &b = FileB();
  for (int16_t t = 1; t <= b.count(b.text); ++t)
    if (b.text[size_t(t)] && b.text[size_t(t)]->owner != 0)
      out[b.text[size_t(t)]->owner].push_back(t);
  return out;
}

// For each file-B owner whose file-A partner this run created, add owned
// in file A under the partner.
template <class Add>
void addOwned(const std::unordered_map<int16_t, std::vector<int16_t>> &byOwner, Add add) {
  Db h;
  DbGet(&h);
  const Db &a = Run().headerA;
  const FileBStore &b = FileB();
  const CrossTable &comps = Cross().comp, &syms = Cross().sym;
  if (h.compCount > a.compCount)
    for (int16_t c = 1; c <= b.count(b.comp); ++c) {
      int16_t p = comps.partnerOfB(c);
      auto it = byOwner.find(int16_t(-c));
      if (p > a.compCount && it != byOwner.end())
        for (int16_t item : it->second)
          add(item, int16_t(-p), true);
    }
  if (h.symCount > a.symCount)
    for (int16_t s = 1; s <= b.count(b.sym); ++s) {
      int16_t p = syms.partnerOfB(s);
      auto it = byOwner.find(s);
      if (p > a.symCount && it != byOwner.end())
        for (int16_t item : it->second)
          add(item, p, false);
    }
}

} // namespace

void EcoMergeObstacles() {
  FileBStore &b = FileB();
  CrossTable &t = Cross().obs;
  int16_t countB = int16_t(b.obs.size() - 1);
  int n = countUnpaired(t, countB);
  int16_t limit = int16_t(t.aToB.size() - 1 + n);
  if (n > 0) t.growA(limit);
  UniqueNames names{.last = {}, .find = &kv::ObsFind};
  auto rec = std::make_unique<Obs>();
  for (int16_t o = 1; o <= countB; ++o) {
    status(8, "Merging obstacles: %s");
    if (b.obs[size_t(o)].empty()) continue;
    decodeObs(o, *rec);
    if (rec->owner != 0 || (rec->flags & OBS_ORIG)) continue;
    if (!layerKept(*rec)) continue;
    int16_t a = t.partnerOfB(o);
    if (!a) {
      ListLine("Adding obs %s\n", str(rec->name));
      a = ObsCreate();
      if (a < 1 || a > limit) ComErrInt(39472, a);
      t.pair(a, o);
    }
    if (rec->id < 0) rec->id = 0;
    rec->xmin = EcoToFileAX(rec->xmin), rec->xmax = EcoToFileAX(rec->xmax);
    rec->ymin = EcoToFileAY(rec->ymin), rec->ymax = EcoToFileAY(rec->ymax);
    for (int k = 0; k < std::min<int>(rec->corners, OBS_MAX_CORNERS); ++k)
      rec->corner[k].x = EcoToFileAX(rec->corner[k].x),
      rec->corner[k].y = EcoToFileAY(rec->corner[k].y);
    rec->net = mapNetByName(rec->net);
    rec->name = NameCreate(names.make(str(rec->name)).c_str());
    ObsPut(a, rec.get());
  }
  frame::StatusPrintf(8, "Merging obstacles: completed.%69s", "");
}

void EcoMergeText() {
  FileBStore &b = FileB();
  CrossTable &t = Cross().text;
  int16_t countB = b.count(b.text);
  int n = countUnpaired(t, countB);
  int16_t limit = int16_t(t.aToB.size() - 1 + n);
  if (n > 0) t.growA(limit);
  UniqueNames names{.last = {}, .find = &kv::TextFind};
  for (int16_t i = 1; i <= countB; ++i) {
    status(10, "Merging text: %s");
    if (!b.text[size_t(i)]) continue;
    Text rec = *b.text[size_t(i)];
    if (rec.owner != 0 || (rec.flags & TEXT_DRILL_CHART)) continue;
    int16_t a = t.partnerOfB(i);
    if (!a) {
      ListLine("Adding txt %s\n", str(rec.name));
      a = TextCreate();
      if (a < 1 || a > limit) ComErrInt(39473, a);
      t.pair(a, i);
    }
    if (rec.id < 0) rec.id = 0;
    rec.x = EcoToFileAX(rec.x), rec.y = EcoToFileAY(rec.y);
    rec.xmin = EcoToFileAX(rec.xmin), rec.xmax = EcoToFileAX(rec.xmax);
    rec.ymin = EcoToFileAY(rec.ymin), rec.ymax = EcoToFileAY(rec.ymax);
    rec.layer = mapLayer(rec.layer);
    rec.name = NameCreate(names.make(str(rec.name)).c_str());
    TextPut(a, &rec);
  }
  frame::StatusPrintf(10, "Merging text: completed.%75s", "");
}

void EcoMatchObstaclesLate() {
  CrossTable &t = Cross().obs;
  auto rec = std::make_unique<Obs>();
  for (int16_t o = 1; o < int16_t(FileB().obs.size()); ++o) {
    if (FileB().obs[size_t(o)].empty() || t.partnerOfB(o)) continue;
    decodeObs(o, *rec);
    int16_t a = kv::ObsFind(str(rec->name));
    if (t.freeA(a)) t.pair(a, o);
  }
}

void EcoMatchTextsLate() {
  const FileBStore &b = FileB();
  CrossTable &t = Cross().text;
  for (int16_t i = 1; i <= b.count(b.text); ++i) {
    if (!b.text[size_t(i)] || t.partnerOfB(i)) continue;
    int16_t a = kv::TextFind(str(b.text[size_t(i)]->name));
    if (t.freeA(a)) t.pair(a, i);
  }
}

void EcoMergeOwnedObstacles() {
  auto rec = std::make_unique<Obs>();
  addOwned(obsByOwner(), [&](int16_t o, int16_t owner, bool ofComp) {
    decodeObs(o, *rec);
    if (!layerKept(*rec)) return;
    ListLine(ofComp ? "Adding comp obstacles %s\n" : "Adding sym obstacles %s\n", str(rec->name));
    rec->owner = owner;
    rec->net = mapNetByName(rec->net);
    if (rec->id < 0) rec->id = 0;
    ObsPut(ObsCreate(), rec.get());
  });
}

void EcoMergeOwnedTexts() {
  addOwned(textsByOwner(), [&](int16_t i, int16_t owner, bool ofComp) {
    Text rec = *FileB().text[size_t(i)];
    ListLine(ofComp ? "Adding comp texts %s\n" : "Adding sym texts %s\n", str(rec.name));
    rec.owner = owner;
    rec.layer = mapLayer(rec.layer);
    if (rec.id < 0) rec.id = 0;
    TextPut(TextCreate(), &rec);
  });
}

namespace {

// The cross-index table of an owner kind; none for kinds whose numbers
// are the same in both files (the board, a pin).
const CrossTable *tableOf(uint8_t kind) {
  CrossTables &x = Cross();
  switch (kind) {
  case KIND_LEV:
    return &x.lev;
  case KIND_THRU:
    return &x.thru;
  case KIND_SYM:
    return &x.sym;
  case KIND_PACK:
    return &x.pack;
  case KIND_COMP:
    return &x.comp;
  case KIND_NET:
    return &x.net;
  case KIND_OBS:
    return &x.obs;
  case KIND_TEXT:
    return &x.text;
  default:
    return nullptr;
  }
}

// Maps owner and sub-index into file A; false when one of them names a
// file-B object without a partner.
bool mapAttr(Attr &rec) {
  if (const CrossTable *t = tableOf(rec.ownerKind); t && rec.owner > 0) {
    int16_t a = t->partnerOfB(rec.owner);
    if (!a) return false;
    rec.owner = a;
  }
  if (const CrossTable *t = tableOf(rec.secondKind); t && rec.sub > 0) {
    int16_t a = t->partnerOfB(rec.sub);
    if (!a) return false;
    rec.sub = a;
  }
  return true;
}

// File A's attributes of one owner kind, unset: file B's replace them.
void clearOwnerKind(uint8_t ownerKind) {
  std::vector<Attr> found;
  Attr rec;
  AttrSearch(0, ownerKind, 0, 0);
  while (AttrNext(&rec))
    found.push_back(rec);
  for (Attr &a : found) {
    a.string = 0, a.value = 0;
    AttrPut(&a);
  }
}

void loadAlternateFootprint(const Attr &rec) {
  std::string name = str(rec.string);
  for (char &ch : name)
    ch = char(toupper(static_cast<unsigned char>(ch)));
  if (name.empty() || SymFind(name.c_str())) return;
  std::string path;
  FpIndexFind(name.c_str(), path);
  if (!path.empty()) DbLoadSym(name.c_str(), path.c_str());
}

} // namespace

void EcoMergeAttributes() {
  const Switches &sw = Run().sw;
  const FileBStore &b = FileB();
  // Attribute mode takes only file B's net attributes, so only file A's
  // net attributes make way for them.
  if (sw.v) {
    if (!sw.r) clearOwnerKind(KIND_COMP);
    clearOwnerKind(KIND_NET);
  }
  for (auto it = b.attrs.rbegin(); it != b.attrs.rend(); ++it) {
    Attr from = *it;
    if (sw.r && from.ownerKind != KIND_NET) continue;
    if (from.kind == ATTR_SOURCE_FILE && from.owner == 0 &&
        strcasecmp(str(from.string), Run().fileB.c_str()) != 0) {
      Attr mine;
      if (AttrGet(ATTR_SOURCE_FILE, KIND_COUNT, 0, 0, &mine) == 1) continue;
      from = mine;
    }
    Attr key = from;
    if (!mapAttr(key)) {
      ListLine("Attribute of kind %d dropped: its object (kind %d, %d) is not in file A\n",
               int(from.kind), int(from.ownerKind), int(from.owner));
      continue;
    }
    Attr rec;
    AttrGet(key.kind, key.ownerKind, key.owner, key.sub, &rec);
    rec.string = from.string;
    rec.Uid = from.Uid;
    rec.value = from.value;
    rec.secondKind = from.secondKind;
    AttrPut(&rec);
    if (rec.kind == ATTR_ALTSYM && rec.owner != 0 && rec.string != 0) loadAlternateFootprint(rec);
  }
}

void EcoMergePinMaps() {
  const FileBStore &b = FileB();
  for (auto it = b.pinMaps.rbegin(); it != b.pinMaps.rend(); ++it) {
    // Pin maps are keyed by a component's object id, which is negative.
    if (it->DbUID >= 0) {
      ListLine("Pin map of %d dropped: it names no component\n", int(it->DbUID));
      continue;
    }
    PinMapPut(&*it);
  }
}

} // namespace eco
