// The text store.
#include "boarddb/stores/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/alternates/alt_state.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/first_index.h"
#include "boarddb/core/name.h"
#include "boarddb/core/renumber.h"
#include "boarddb/core/slot_chain.h"
#include "boarddb/core/table.h"
#include "boarddb/geometry/angle.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"

namespace kv {
namespace {

// The most texts a board holds: the index is 16 bits wide.
constexpr int TEXT_MAX = 32767;

TextSlot &slotAt(Database &db, int16_t text, int32_t code) {
  return TableAt(db.text.slots, db.hdr.textCount, text, code);
}

void setString(Text &rec, const char *s) {
  std::strncpy(rec.string, s, TEXT_MAX_CHARS);
  rec.string[TEXT_MAX_CHARS] = 0;
}

// The owner chains: an owner beyond the board, and a broken chain.
constexpr OwnerChainCodes kChainCodes{.comp = 21675, .sym = 21671, .head = 21683};

void link(Database &db, int16_t text) {
  OwnerChainLink(db.text, db.hdr, text, db.text.slots[size_t(text)].rec.owner, kChainCodes);
}

// For a stored text: the store changes its owner only after this.
void unlink(Database &db, int16_t text) {
  OwnerChainUnlink(db.text, db.hdr, text, db.text.slots[size_t(text)].rec.owner, kChainCodes);
}

void checkText(const Database &db, const Text &rec) {
  if (rec.type > TEXT_OTHER) ComErrInt(21651, rec.type);
  if (rec.W < 0) ComErrLong(21652, rec.W);
  if (rec.H < 0) ComErrLong(21653, rec.H);
  if (rec.Rad < 0) ComErrLong(21654, rec.Rad);
  if (rec.layer > db.hdr.layerCount) ComErrInt(21656, rec.layer);
  if (rec.Aspect < 1 || rec.Aspect > 1000) ComErrInt(21657, rec.Aspect);
  if (rec.CharRot < 0 || rec.CharRot > 21600) ComErrInt(21658, rec.CharRot);
}

// What TextPut makes of a record outside bulk mode.
void complete(Database &db, int16_t text, Text &rec) {
  if (rec.string[0] == 0) setString(rec, "Empty string");
  if (rec.id == 0) rec.id = DbNewId();
  rec.rotation = ReduceAngle(rec.rotation);
  if (rec.type == TEXT_REFDES) setString(rec, "&Comp");
  if (rec.type == TEXT_SYMNAME) setString(rec, "&FP");
  if (rec.type == TEXT_PACKAGE) setString(rec, "&Pack");
  TextStrokes(rec);
  rec.name =
      NameForRecord(rec.name, rec.id, text, db.text.byName.HeldByOther(rec.name, text), TextFind);
}

const Comp *ownerComp(const Database &db, int16_t owner) {
  if (owner >= 0 || -owner > db.hdr.compCount) return nullptr;
  return &CompRef(int16_t(-owner));
}

// What a package text of comp shows: the name of the component's package,
// else its part name, else message fallback (also without a component).
void setPackageName(const Database &db, Text &rec, const Comp *comp, uint16_t fallback) {
  if (comp && comp->package >= 1 && comp->package <= db.hdr.packCount) {
    PackHeader h;
    PackGetHeader(comp->package, &h);
    setString(rec, NameStr(h.name));
  } else if (comp && comp->partName != 0) {
    setString(rec, NameStr(comp->partName));
  } else {
    setString(rec, LangStr(fallback));
  }
}

// The string a text of a resolved type reads back with.
void resolve(const Database &db, Text &out) {
  const Comp *comp = ownerComp(db, out.owner);
  switch (out.type) {
  case TEXT_REFDES:
    setString(out, LangStr(551));
    break;
  case TEXT_SYMNAME: {
    int16_t sym = out.owner > 0 ? out.owner : comp ? comp->footprint : 0;
    if (sym < 1 || sym > db.hdr.symCount) {
      setString(out, LangStr(552));
      break;
    }
    SymHeader h;
    SymGetHeader(sym, &h);
    setString(out, NameStr(h.name));
    break;
  }
  case TEXT_PACKAGE:
    setPackageName(db, out, comp, 553);
    break;
  default:
    break;
  }
}

bool equalsIgnoringCase(const std::string &a, const char *b) { return FoldCase(a) == FoldCase(b); }

// A component detail text becomes the value of the component's Named
// attribute whose text macro its string names.
void resolveDetail(Text &rec, int16_t comp) {
  std::vector<Attr> named;
  if (comp > 0) {
    AttrSearch(ATTR_NAMED, KIND_COMP, comp, 0);
    for (Attr a; AttrNext(&a);)
      named.push_back(a);
  }
  for (const Attr &a : named)
    for (int16_t e = TextMacroCount(0); e >= 0; --e) {
      char name[256];
      int16_t number;
      TextMacroGet(e, 0, name, &number);
      if (number == a.sub && (equalsIgnoringCase(name, rec.string) ||
                              equalsIgnoringCase(std::string("&") + name, rec.string))) {
        setString(rec, NameStr(a.string));
        return;
      }
    }
  if (rec.string[0] == 0 || rec.string[0] == '&') setString(rec, " ");
}

} // namespace

void TextInit() {
  Database &db = RequireDb(21601);
  db.text = TextStore{};
  db.text.slots.reserve(size_t(std::clamp<int32_t>(db.hdr.textCount, 0, TEXT_MAX)) + 1);
  db.text.byName.Reserve(db.text.slots.capacity());
  db.text.slots.resize(1);
  db.text.symHeads.resize(size_t(std::max<int16_t>(db.hdr.symCount, 0)) + 1);
  db.text.compHeads.resize(size_t(std::max<int16_t>(db.hdr.compCount, 0)) + 1);
}

const Text *TextRef(int16_t text) {
  const TextSlot &s = slotAt(RequireDb(21604), text, 21649);
  return s.stored ? &s.rec : nullptr;
}

int32_t TextIdOf(int16_t text) {
  const Text *t = TextRef(text);
  return t ? t->id : 0;
}

void TextRenewId(int16_t text, int32_t id) {
  const Text *stored = TextRef(text);
  if (!stored) return;
  Text rec = *stored; // the placeholder, not the resolved string
  rec.id = id;
  TextPut(text, &rec);
}

int16_t TextFind(const char *name) {
  Database &db = RequireDb(21692);
  const uint32_t h = NameFind(name);
  return h == 0 ? 0 : db.text.byName.First(h);
}

void TextDelete(int16_t text) {
  Database &db = RequireDb(21603);
  TextStore &s = db.text;
  const int16_t count = db.hdr.textCount;
  if (text < 1 || text > count) ComErrInt(21660, text);
  EraseSwapping(
      s.slots, text, db.hdr.textCount,
      [&](int16_t i) {
        if (!s.slots[size_t(i)].stored) return;
        unlink(db, i);
        s.byName.Remove(s.slots[size_t(i)].rec.name, i);
      },
      [&](int16_t i) {
        if (!s.slots[size_t(i)].stored) return;
        s.byName.Add(s.slots[size_t(i)].rec.name, i);
        link(db, i);
      });
  RenumberKind(KIND_TEXT, SwapMap(text, count), count);
  db.hdr.changed = 1;
}

void TextGetPlaced(int16_t text, int16_t comp, Text *out) {
  RequireDb(21604);
  AltRead(KIND_TEXT, text, out);
  if (comp == 0) {
    if (out->owner != 0) ComErrInt(21682, out->owner);
    return;
  }
  if (out->owner == 0) ComErrInt(21684, comp);
  Comp c;
  AltRead(KIND_COMP, comp, &c);
  TextRotate(out, c.x, c.y, c.rotation);
}

void TextValue(Text *rec, const Comp *comp, bool direct) {
  Database &db = RequireDb(21604);
  switch (rec->type) {
  case TEXT_REFDES:
    setString(*rec, NameStr(comp->name));
    break;
  case TEXT_SYMNAME: {
    int16_t sym = comp->footprint;
    if (sym < 1 || sym > db.hdr.symCount) break;
    auto fp = std::make_unique<Sym>();
    if (direct)
      SymGetHeader(sym, &fp->hdr);
    else
      AltRead(KIND_SYM, sym, fp.get());
    // A footprint copy shows the name of the footprint it was copied from.
    if (fp->hdr.Derived >= 1 && fp->hdr.Derived <= db.hdr.symCount) {
      if (direct)
        SymGetHeader(fp->hdr.Derived, &fp->hdr);
      else
        AltRead(KIND_SYM, fp->hdr.Derived, fp.get());
    }
    setString(*rec, NameStr(fp->hdr.name));
    break;
  }
  case TEXT_PACKAGE:
    setPackageName(db, *rec, comp, 554);
    break;
  case TEXT_COMPDETAIL:
    resolveDetail(*rec, rec->owner < 0 ? int16_t(-rec->owner) : 0);
    break;
  case TEXT_COMPVALUE:
    setString(*rec, NameStr(comp->Value));
    break;
  default:
    break;
  }
}

} // namespace kv

using namespace kv;

extern "C" {

int16_t TextCreate() {
  Database &db = RequireDb(21602);
  TextStore &s = db.text;
  if (db.hdr.textCount >= TEXT_MAX) ComErrInt(21644, db.hdr.textCount);
  // Growing the table is no memory shortage: the memory report would ease
  // the current routing strategy, changing what the board saves.
  const int16_t n = ++db.hdr.textCount;
  s.slots.emplace_back();
  db.hdr.changed = 1;
  return n;
}

void TextGet(int16_t text, Text *out) {
  Database &db = RequireDb(21604);
  const TextSlot &s = slotAt(db, text, 21649);
  if (!s.stored) {
    DbDefault(KIND_TEXT, out, text);
    return;
  }
  *out = s.rec;
  resolve(db, *out);
}

void TextPut(int16_t text, Text *rec) {
  Database &db = RequireDb(21605);
  // In 64 bits: a board's user divisor may be large enough to overflow. The
  // height stops below the unset value, which a rescale would never change.
  if (rec->H <= 0 && !db.bulk)
    rec->H = int32_t(std::min<int64_t>(int64_t(1000) * db.hdr.UserDiv, COORD_UNSET - 1));
  TextSlot &s = slotAt(db, text, 21650);
  rec->string[TEXT_MAX_CHARS] = 0; // a caller's string never runs past its field
  if (!db.bulk) {
    checkText(db, *rec);
    complete(db, text, *rec);
  }
  if (rec->owner == 0 && !(rec->flags & TEXT_FLAG_DRILLCHART) && rec->xmin <= rec->xmax &&
      rec->xmin != COORD_UNSET) {
    DbExtend(rec->xmin, rec->ymin);
    DbExtend(rec->xmax, rec->ymax);
  }
  // Bulk mode skips what is derived, never a check of an index.
  if (rec->layer > db.hdr.layerCount) ComErrInt(21656, rec->layer);
  if (rec->owner < 0 && -rec->owner > db.hdr.compCount) ComErrInt(21675, rec->owner);
  if (rec->owner > db.hdr.symCount) ComErrInt(21671, rec->owner);
  // A text stored again under its own name keeps its place in the index.
  const bool renamed = !s.stored || s.rec.name != rec->name;
  if (s.stored) {
    unlink(db, text);
    if (renamed) db.text.byName.Remove(s.rec.name, text);
  }
  s.rec = *rec;
  s.stored = true;
  if (renamed) db.text.byName.Add(rec->name, text);
  link(db, text);
  db.hdr.changed = 1;
}

int16_t TextSymFirst(int16_t sym) {
  Database &db = RequireDb(21606);
  if (sym < 1 || sym > db.hdr.symCount) ComErrInt(21643, sym);
  return ChainFirst(db.text.symHeads, sym);
}

int16_t TextCompFirst(int16_t comp) {
  Database &db = RequireDb(21607);
  if (comp < 1 || comp > db.hdr.compCount) ComErrInt(21645, comp);
  return ChainFirst(db.text.compHeads, comp);
}

int16_t TextNext(int16_t text) {
  const TextSlot &s = slotAt(RequireDb(21608), text, 21646);
  return s.stored ? s.next : 0;
}

void TextRotate(Text *rec, int32_t dx, int32_t dy, int16_t angle) {
  const double a = angle * 3.14159265358979323846 / 10800;
  const EditorTurn turn{
      .quarter = angle % 5400 == 0 ? (angle / 5400) & 3 : -1, .c = std::cos(a), .s = std::sin(a)};
  TurnAndMove(rec->x, rec->y, turn, dx, dy);
  rec->rotation = ReduceAngle(int32_t(rec->rotation) + angle);
  TextStrokes(*rec);
}

} // extern "C"
