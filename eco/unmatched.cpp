// Deleting what file B lacks. Every loop runs from the last index down, so
// that a deletion only moves records already visited.
#include "eco/unmatched.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"
#include "eco/compmerge.h"
#include "eco/match.h"
#include "eco/run.h"

namespace eco {
namespace {

const char *str(uint32_t name) { return name ? NameStr(name) : ""; }

bool unpaired(const CrossTable &t, int16_t a) {
  return a > 0 && a < int16_t(t.aToB.size()) && t.aToB[size_t(a)] == 0;
}

// Gives every value of field above the component count the lowest number
// no component uses, the same one for every component that held it.
void renumber(int16_t Comp::*field) {
  Db h;
  DbGet(&h);
  int16_t n = h.compCount;
  std::vector<bool> used(size_t(n) + 1, false);
  std::vector<Comp> comps(size_t(n) + 1);
  for (int16_t c = 1; c <= n; ++c) {
    CompGet(c, &comps[size_t(c)]);
    int16_t v = comps[size_t(c)].*field;
    if (v >= 1 && v <= n) used[size_t(v)] = true;
  }
  std::unordered_map<int16_t, int16_t> given;
  int16_t next = 1;
  for (int16_t c = 1; c <= n; ++c) {
    Comp &rec = comps[size_t(c)];
    int16_t v = rec.*field;
    if (v <= n) continue;
    auto it = given.find(v);
    if (it == given.end()) {
      while (next <= n && used[size_t(next)])
        ++next;
      int16_t s = next <= n ? next : 0;
      if (s) used[size_t(s)] = true;
      it = given.emplace(v, s).first;
    }
    rec.*field = it->second;
    CompPut(c, &rec);
  }
}

} // namespace

void EcoDeleteReplaced() {
  Db h;
  DbGet(&h);
  auto rec = std::make_unique<Obs>();
  for (int16_t o = h.obsCount; o >= 1; --o) {
    ObsGet(o, rec.get());
    if (rec->flags2 & OBS_REPLACED) ObsDelete(o);
  }
  for (int16_t t = h.textCount; t >= 1; --t) {
    const Text *text = kv::TextRef(t);
    if (text && (text->flags & TEXT_REPLACED)) kv::TextDelete(t);
  }
}

void EcoDeleteUnmatched() {
  Db h;
  DbGet(&h);
  const CrossTable &comps = Cross().comp, &nets = Cross().net;
  for (int16_t c = h.compCount; c >= 1; --c) {
    if (!unpaired(comps, c)) continue;
    Comp rec;
    CompGet(c, &rec);
    if (rec.flags & COMP_FLAG_NONELECTRIC) continue;
    ListLine("Deleting component %s\n", str(rec.name));
    CompDelete(c);
  }
  renumber(&Comp::Cluster);
  renumber(&Comp::Group);
  DbGet(&h);
  for (int16_t n = h.netCount; n >= 1; --n) {
    if (!unpaired(nets, n)) continue;
    Net rec;
    NetGet(n, &rec);
    ListLine("Deleting net %s\n", str(rec.name));
    NetDelete(n);
  }
  DbGet(&Run().headerA);
}

} // namespace eco
