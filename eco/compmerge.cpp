// Merging components. The owned graphics of file A's components are found
// through a table built once from file A's obstacles and texts as loaded,
// so that marking them stays linear in the board.
#include "eco/compmerge.h"

#include <algorithm>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/library/libsym.h"
#include "boarddb/library/partfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/transform/mirror.h"
#include "eco/fileb.h"
#include "eco/fpindex.h"
#include "eco/fpresolve.h"
#include "eco/libmerge.h"
#include "eco/match.h"
#include "eco/run.h"
#include "frame/status.h"

namespace eco {
namespace {

// Carries the components of file B over into file A's board. EcoMergeComps walks file B's records:
// a component with a partner is updated field by field, while an override or a new component takes
// file B's record as a whole through common(). Both ways end in finish(), which settles the
// footprint, gives the component its own copy of it, mirrors it where needed and copies the
// package's pins. A Merge carries the intermediate results between these steps, and the run, file
// B and the cross tables are shared through Run(), FileB() and Cross().
const char *str(uint32_t name) { return name ? NameStr(name) : ""; }

// Keeps a point's distance from its board's origin: with origin A at 1000 and origin B at 200, 500
// becomes 1300. The sum is made in 64 bits and clamped, so it cannot wrap around; an unset
// coordinate stays unset.
int32_t translate(int32_t v, int32_t originA, int32_t originB) {
  if (v == COORD_UNSET) return v;
  int64_t t = int64_t(originA) + (int64_t(v) - originB);
  return int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

// The obstacles and texts each file-A component owned at load, by
// component.
struct Owned {
  std::unordered_map<int16_t, std::vector<int16_t>> obs, text;
  bool built = false;

  // Runs at the first mark(), when earlier components may already have received new graphics; the
  // loop bounds therefore come from headerA and not from a fresh count. A negative owner names a
  // component: owner -5 is filed under component 5.
  void build() {
    const Db &a = Run().headerA;
    auto rec = std::make_unique<Obs>();
    for (int16_t o = a.obsCount; o >= 1; --o) {
      ObsGet(o, rec.get());
      if (rec->owner < 0) obs[int16_t(-rec->owner)].push_back(o);
    }
    for (int16_t t = a.textCount; t >= 1; --t) {
      const Text *text = kv::TextRef(t);
      if (text && text->owner < 0) this->text[int16_t(-text->owner)].push_back(t);
    }
    built = true;
  }
  // Only flags the old graphics as replaced; nothing is deleted here. A component that owned none
  // gets an empty list, and the loops do nothing.
  void mark(int16_t comp) {
    if (!built) build();
    auto rec = std::make_unique<Obs>();
    for (int16_t o : obs[comp]) {
      ObsGet(o, rec.get());
      rec->flags2 |= OBS_REPLACED;
      ObsPut(o, rec.get());
    }
    for (int16_t t : text[comp]) {
      Text rec = *kv::TextRef(t);
      rec.flags |= TEXT_REPLACED;
      TextPut(t, &rec);
    }
  }
};

// What one file-B component's merge carries from step to step.
struct Merge {
  int16_t b = 0; // the file-B component
  int16_t p = 0; // its file-A partner
  bool created = false;
  // The footprint the partner had before the merge, or 0 for a new component; finish() compares
  // against it.
  int16_t oldFootprint = 0;
  bool wasMirrored = false;
  // Asks finish() to mirror the stored component after its record is written.
  bool flip = false;
  Comp rec{};
};

bool mirrored(const Comp &c) { return (c.flags & COMP_FLAG_MIRRORED) != 0; }
void setMirrored(Comp &c, bool on) {
  c.flags = on ? uint16_t(c.flags | COMP_FLAG_MIRRORED) : uint16_t(c.flags & ~COMP_FLAG_MIRRORED);
}

void spin() {
  char text[80];
  EcoSpinner(text);
  frame::StatusPrintf(8, LangStr(39456), text);
}

// Changes selected fields only, and the rest of file A's record stays. An id or group of 0 or less
// in file B does not replace file A's value, and the position is taken only under switch c.
void update(Merge &m, Comp &b) {
  const Switches &sw = Run().sw;
  Comp &r = m.rec;
  CompGet(m.p, &r);
  m.oldFootprint = r.footprint;
  if (b.id > 0) r.id = b.id;
  if (b.Group > 0) r.Group = b.Group;
  if (sw.c) {
    r.x = EcoToFileAX(b.x), r.y = EcoToFileAY(b.y);
    r.rotation = b.rotation;
    if (mirrored(b) != mirrored(r)) {
      m.flip = true;
      r.flags ^= COMP_FLAG_MIRRORED;
    }
  }
  if (b.flags & COMP_FLAG_PINORDER) {
    FpPinCheck(b.package, r.footprint);
    // Cleared in file B's own record, which is held by reference, so later readers of that record
    // see the flag gone.
    b.flags &= uint16_t(~COMP_FLAG_PINORDER);
  }
  if (r.name != b.name) {
    ListLine("Component %s renamed to %s\n", str(r.name), str(b.name));
    r.name = b.name;
  }
  r.package = Cross().pack.partnerOfB(b.package);
  r.partName = b.partName;
}

// The override and the add share how file B's record is taken. False when
// no footprint can be found: the component is reported and left as it is.
bool common(Merge &m, Comp &b, const Comp &before) {
  const Switches &sw = Run().sw;
  Comp &r = m.rec;
  r = b;
  if (r.id < 0) r.id = 0;
  r.Cluster = 0;
  r.reserved32 = 0;
  // An override without switch c keeps file A's place, rotation and side. A new component has no
  // earlier place, so it takes file B's position, moved to file A's origin.
  if (!m.created && !sw.c) {
    r.rotation = before.rotation, r.x = before.x, r.y = before.y;
    setMirrored(r, m.wasMirrored);
  } else {
    // The record keeps its earlier side for now, and the flip flag leaves the mirroring to
    // finish(). For a new component the earlier side counts as not mirrored.
    if (sw.c && mirrored(r) != m.wasMirrored) {
      m.flip = true;
      setMirrored(r, m.wasMirrored);
    }
    r.x = EcoToFileAX(r.x), r.y = EcoToFileAY(r.y);
  }
  if (r.footprint == 0 || (r.flags & COMP_FLAG_PINORDER)) {
    if (!EcoFindCompFootprint(r)) {
      BothLines("ERROR: No footprint found for comp %s\n", str(r.name));
      CountError();
      return false;
    }
  }
  if ((r.flags & COMP_FLAG_PINORDER) && r.footprint > 0) {
    FpPinCheck(b.package, r.footprint);
    r.flags &= uint16_t(~COMP_FLAG_PINORDER);
  }
  r.package = Cross().pack.partnerOfB(b.package);
  return true;
}

std::string symName(int16_t sym) {
  SymHeader h;
  SymGetHeader(sym, &h);
  return str(h.name);
}

int16_t baseOf(int16_t sym) {
  SymHeader h;
  SymGetHeader(sym, &h);
  return h.Derived ? h.Derived : sym;
}

// Flips component p's new copy and its graphics to the bottom side while
// the component record keeps the side and rotation it was given: the copy
// came from the top-side base footprint.
void mirrorCopy(int16_t p, const Comp &r) {
  AltPush();
  kv::CompMirror(p, 1);
  AltPop(1);
  Comp now;
  CompGet(p, &now);
  now.flags = r.flags;
  now.rotation = r.rotation;
  CompPut(p, &now);
}

// Gives the component a derived footprint named after the base and itself, such as DIP14_U3, and
// duplicates the base's graphics with the component as owner. The partner's old graphics are
// marked first, before any new ones exist.
void copyFootprint(Merge &m, Owned &owned) {
  Comp &r = m.rec;
  if (!m.created) owned.mark(m.p);
  int16_t base = r.footprint;
  auto sym = std::make_unique<Sym>();
  SymGet(base, sym.get());
  std::string name = std::string(str(sym->hdr.name)) + "_" + str(r.name);
  sym->hdr.name = NameCreate(name.c_str());
  sym->hdr.Derived = base;
  int16_t copy = SymCreate();
  sym->hdr.id = 0;
  SymPut(copy, sym.get());
  r.footprint = copy;
  // Both chains are read to their end before anything is created, so that new records cannot
  // affect the walk.
  std::vector<int16_t> obs, texts;
  for (int16_t o = ObsSymFirst(base); o; o = ObsNext(o))
    obs.push_back(o);
  for (int16_t t = TextSymFirst(base); t; t = TextNext(t))
    texts.push_back(t);
  auto rec = std::make_unique<Obs>();
  for (int16_t o : obs) {
    ObsGet(o, rec.get());
    rec->owner = int16_t(-m.p);
    rec->id = 0;
    ObsPut(ObsCreate(), rec.get());
  }
  for (int16_t t : texts) {
    Text text = *kv::TextRef(t);
    text.owner = int16_t(-m.p);
    text.id = 0;
    TextPut(TextCreate(), &text);
  }
  // Must come before the mirroring, which takes a component number and works on the stored record.
  CompPut(m.p, &r);
  if (mirrored(r)) {
    mirrorCopy(m.p, r);
    // The new graphics are already mirrored, and a flip left set would make finish() turn them a
    // second time.
    if (m.created) m.flip = false;
  }
}

void packagePins(const Comp &r, const Comp &b) {
  FileBStore &fb = FileB();
  if (r.package <= 0 || b.package <= 0 || b.package >= int16_t(fb.pack.size()) ||
      !fb.pack[b.package])
    return;
  auto rec = std::make_unique<Pack>();
  PackGet(r.package, rec.get());
  EcoCopyPackPins(*rec, *fb.pack[b.package]);
  PackPut(r.package, rec.get());
}

// The steps after the record is taken: the footprint from file B, the own
// copy kept or made, the flip, the package's pins.
void finish(Merge &m, const Comp &b, bool updated, Owned &owned) {
  Comp &r = m.rec;
  if (!updated) {
    // A positive number is file B's and goes through the cross table. A negative one is used
    // directly with its sign removed, so -12 becomes 12. With 0, the footprint that common() found
    // by part name stays.
    if (b.footprint > 0)
      r.footprint = Cross().sym.partnerOfB(b.footprint);
    else if (b.footprint < 0)
      r.footprint = int16_t(-b.footprint);
  }
  // If old and new footprint share a base name, case ignored, the old one stays: a component on
  // DIP14_U3, derived from DIP14, keeps it when file B says dip14, and its graphics are not
  // replaced.
  if (!m.created && m.oldFootprint > 0 && r.footprint > 0 &&
      strcasecmp(symName(baseOf(m.oldFootprint)).c_str(), symName(baseOf(r.footprint)).c_str()) ==
          0)
    r.footprint = m.oldFootprint;
  // A footprint that is its own base is not yet a component's copy, so one is made. The record is
  // read back because the mirroring may have changed the stored one.
  if (r.footprint > 0 && baseOf(r.footprint) == r.footprint) {
    copyFootprint(m, owned);
    CompGet(m.p, &r);
  }
  // A mirrored rotation runs the other way, so 5400 becomes 16200. Zero is left out because it
  // would turn into 21600.
  if (m.flip && r.rotation != 0) r.rotation = int16_t(21600 - r.rotation);
  CompPut(m.p, &r);
  if (m.flip) {
    AltPush();
    kv::CompMirror(m.p, 1);
    AltPop(1);
  }
  packagePins(r, b);
}

} // namespace

int32_t EcoToFileAX(int32_t x) {
  return translate(x, Run().headerA.Origin[0], FileB().header.Origin[0]);
}
int32_t EcoToFileAY(int32_t y) {
  return translate(y, Run().headerA.Origin[1], FileB().header.Origin[1]);
}

// Searches by part name, then by the footprint the part file maps it to, and then turns to
// FpResolve. On success rec.footprint is set; an empty part name returns 0 with the record
// untouched, otherwise partName is left in upper case.
int EcoFindCompFootprint(Comp &rec) {
  std::string part = str(rec.partName);
  if (part.empty()) return 0;
  // Names made later may move the table: keep the text.
  const std::string compName = str(rec.name);
  const char *comp = compName.c_str();
  bool chosen = false;
  for (;;) {
    for (char &ch : part)
      ch = char(toupper(static_cast<unsigned char>(ch)));
    rec.partName = NameCreate(part.c_str());
    bool loaded = false;
    int16_t sym = FpFindOrLoad(part.c_str(), loaded);
    if (sym && !loaded)
      ListLine("Found existing footprint with same name as part %s, comp %s\n", part.c_str(), comp);
    else if (sym)
      ListLine("Found library footprint with same name as part %s, comp %s\n", part.c_str(), comp);
    std::string mapped;
    if (!sym && kv::PrtFindFootprint(part.c_str(), mapped) == 1 && !mapped.empty()) {
      sym = FpFindOrLoad(mapped.c_str(), loaded);
      if (sym && loaded)
        ListLine("Found footprint %s from PRT file for part %s, comp %s\n", mapped.c_str(),
                 part.c_str(), comp);
    }
    rec.footprint = sym;
    if (chosen || FpDeferred()) return sym != 0;
    bool defer = FpDeferred(), asked = false;
    std::string name;
    int r = FpResolve(comp, part.c_str(), defer, ResolveMode::ByPartName, asked, rec.package, name);
    if (r == 1 && !asked) {
      part = name;
      // A name resolved without asking goes through the search once more; the flag ends that
      // second round whether or not it finds a footprint.
      chosen = true;
      continue;
    }
    return r == 1;
  }
}

int EcoMergeComps() {
  FileBStore &fb = FileB();
  CrossTable &t = Cross().comp;
  const Switches &sw = Run().sw;
  int n = 0;
  for (int16_t c = 1; c < int16_t(fb.comp.size()); ++c)
    if (fb.comp[c] && !t.partnerOfB(c)) ++n;
  // The highest component number allowed after the additions: a table of 41 slots, numbers 1 to
  // 40, with 3 unpartnered components gives 43. Components skipped later are counted too, so this
  // is an upper bound.
  int16_t limit = int16_t(t.aToB.size() - 1 + n);
  if (n > 0) t.growA(limit);
  Owned owned;
  int result = 1;
  for (int16_t c = 1; c < int16_t(fb.comp.size()); ++c) {
    if (!fb.comp[c]) continue;
    spin();
    Comp &b = *fb.comp[c];
    Merge m{.b = c, .p = t.partnerOfB(c)};
    if (m.p && !sw.v) {
      update(m, b);
      finish(m, b, true, owned);
      continue;
    }
    Comp before{};
    if (m.p) {
      ListLine("Component %s -- overriding attributes\n", str(b.name));
      CompGet(m.p, &before);
      m.oldFootprint = before.footprint;
      m.wasMirrored = mirrored(before);
    } else {
      ListLine("Adding component %s\n", str(b.name));
      if (CompFind(str(b.name))) {
        // Dropping a component of the new design is a change the board
        // does not get: the run must not pass for clean.
        BothLines("Warning: Ref Des %s already used in DB\n", str(b.name));
        // This counts as an error but leaves the result at 1; only a missing footprint makes the
        // function return 0, and even then the remaining components are merged.
        CountError();
        continue;
      }
      int16_t p = CompCreate();
      if (p < 1 || p > limit) ComErrInt(39461, p);
      m.p = p;
      m.created = true;
      t.pair(p, c);
      m.flip = mirrored(b);
    }
    if (!common(m, b, before)) {
      result = 0;
      continue;
    }
    finish(m, b, false, owned);
  }
  frame::StatusLine(8, LangStr(39483));
  return result;
}

} // namespace eco
