// The layer store and its default table.
#include "boarddb/stores/lev.h"

#include <string_view>

#include <cstdio>
#include <cstring>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/stores/thru.h"

namespace kv {
namespace {

// Keeps the layers in a fixed table in which the slot number is the index: LevInit fills it with
// defaults, LevRef and LevPut reach single slots, and the searches run from slot 1 up to the
// header's layer count. Names are stored as handles, so a search turns its text into a handle once
// and then compares integers; only LevLibFind goes on to compare text. LevInit checks the layer
// count but does not set it, so the header must hold a valid count first.
struct DefaultLayer {
  const char *name;
  const char *nick;
  const char *lib;
  uint8_t mirror;
};

// Slots 0 to 26 of a new board; slots 5 to 16 are the inner layers.
const DefaultLayer kHead[] = {
    {.name = "GLOBAL", .nick = "0", .lib = "0", .mirror = 0},
    {.name = "TOP", .nick = "TOP", .lib = "TOP", .mirror = 2},
    {.name = "BOTTOM", .nick = "BOT", .lib = "BOT", .mirror = 1},
    {.name = "GND", .nick = "GND", .lib = "PLANE", .mirror = 0},
    {.name = "POWER", .nick = "PWR", .lib = "PLANE", .mirror = 0},
};
// Five head rows and twelve inner layers come before these, so the first row lands in slot 17. The
// mirror numbers rely on that: SMTOP in slot 17 names 18, and SMBOT in slot 18 names 17.
const DefaultLayer kTail[] = {
    {.name = "SMTOP", .nick = "SMT", .lib = "SMTOP", .mirror = 18},
    {.name = "SMBOT", .nick = "SMB", .lib = "SMBOT", .mirror = 17},
    {.name = "SPTOP", .nick = "SPT", .lib = "SPTOP", .mirror = 20},
    {.name = "SPBOT", .nick = "SPB", .lib = "SPBOT", .mirror = 19},
    {.name = "SSTOP", .nick = "SST", .lib = "SSTOP", .mirror = 22},
    {.name = "SSBOT", .nick = "SSB", .lib = "SSBOT", .mirror = 21},
    {.name = "ASYTOP", .nick = "AST", .lib = "ASYTOP", .mirror = 24},
    {.name = "ASYBOT", .nick = "ASB", .lib = "ASYBOT", .mirror = 23},
    {.name = "DRLDWG", .nick = "DRD", .lib = "DRLDWG", .mirror = 0},
    {.name = "DRILL", .nick = "DRL", .lib = "DRILL", .mirror = 0},
};

void nameSlot(Lev &l, const char *name, const char *nick, const char *lib, uint8_t mirror) {
  // A nickname has at most four characters; the longest one LevInit builds, IN12, just fits.
  if (std::strlen(nick) > 4) ComErrExpect(21391);
  l.name = NameCreate(name);
  l.nickname = NameCreate(nick);
  l.libName = NameCreate(lib);
  l.mirror = mirror;
}

// The first slot 1..count whose field holds handle h, 0 when none.
int16_t findBy(const Database &db, uint32_t Lev::*field, uint32_t h) {
  // Slot 0 is skipped, which leaves 0 free to mean "none"; the second bound keeps the scan inside
  // the table whatever the count says.
  for (int s = 1; s <= db.hdr.layerCount && s < LEV_SLOTS; ++s)
    if (db.lev.lev[s].*field == h) return s;
  return 0;
}

// Letters a to z only, as the rest of the library upper-cases: bytes of 128
// and above are ordinary characters and compare exactly.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
  auto up = [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

// The first slot 1..count one of whose three names equals name ignoring case.
int16_t findIgnoringCase(const Database &db, std::string_view name) {
  for (int s = 1; s <= db.hdr.layerCount && s < LEV_SLOTS; ++s) {
    const Lev &l = db.lev.lev[s];
    // Slots are the outer loop, so a library name matching in slot 2 wins over a name matching in
    // slot 3.
    for (uint32_t h : {l.name, l.nickname, l.libName})
      if (equalIgnoringCase(NameStr(h), name)) return s;
  }
  return 0;
}

} // namespace

void LevInit() {
  Database &db = RequireDb(21302);
  if (db.hdr.layerCount < 1 || db.hdr.layerCount > LEV_MAX) ComErrInt(21312, db.hdr.layerCount);
  // Every slot gets a default record first, including those above 26 that no row below names.
  for (int16_t s = 0; s < LEV_SLOTS; ++s)
    DbDefault(KIND_LEV, &db.lev.lev[s], s);
  int16_t s = 0;
  for (const auto &d : kHead)
    nameSlot(db.lev.lev[s++], d.name, d.nick, d.lib, d.mirror);
  for (int i = 1; i <= 12; ++i) {
    char name[16], nick[8];
    std::snprintf(name, sizeof name, "INNER%d", i);
    std::snprintf(nick, sizeof nick, "IN%d", i);
    nameSlot(db.lev.lev[s++], name, nick, "INNER", 0);
  }
  for (const auto &d : kTail)
    nameSlot(db.lev.lev[s++], d.name, d.nick, d.lib, d.mirror);
}

int16_t LevCreate() {
  Database &db = RequireDb(21303);
  if (db.hdr.layerCount >= LEV_MAX) return 0;
  // Only the count grows: the new layer starts with whatever record its slot already holds.
  ++db.hdr.layerCount;
  db.hdr.changed = 1;
  return db.hdr.layerCount;
}

const Lev &LevRef(int16_t lev) {
  Database &db = RequireDb(21309);
  if (lev < 0 || lev >= LEV_SLOTS) ComErrInt(21340, lev);
  return db.lev.lev[lev];
}

} // namespace kv

using namespace kv;

extern "C" {

void LevGet(int16_t lev, Lev *out) { *out = LevRef(lev); }

void LevPut(int16_t lev, Lev *rec) {
  Database &db = RequireDb(21304);
  if (lev < 0 || lev >= LEV_SLOTS) ComErrInt(21342, lev);
  // The old record is compared before it is overwritten, because only a flag going from clear to
  // set has a consequence. A new jumper flag just marks the header for a later repair.
  const Lev &old = db.lev.lev[lev];
  if ((rec->flags & LEV_FLAG_JUMPER) && !(old.flags & LEV_FLAG_JUMPER))
    db.hdr.flags |= DB_FLAG_JUMPER_REPAIR;
  if ((rec->flags & LEV_FLAG_DRILL) && !(old.flags & LEV_FLAG_DRILL)) ThruSetBaseLev(lev);
  if (rec->id == 0) rec->id = DbNewId();
  db.lev.lev[lev] = *rec;
  db.hdr.changed = 1;
}

// Thirty slots at most: a scan is the index.
int16_t LevFind(const char *name) {
  Database &db = RequireDb(21306);
  uint32_t h = NameFind(name);
  if (h == 0) return 0;
  // All names are tried before any nickname, so a layer named GND in slot 3 wins over one
  // nicknamed GND in slot 2.
  if (int16_t s = findBy(db, &Lev::name, h)) return s;
  return findBy(db, &Lev::nickname, h);
}

int16_t LevNickFind(const char *name) {
  Database &db = RequireDb(21308);
  uint32_t h = NameFind(name);
  return h == 0 ? 0 : findBy(db, &Lev::nickname, h);
}

int16_t LevLibFind(const char *name) {
  Database &db = RequireDb(21310);
  if (!name || !*name) return 0;
  // Exact library names in all layers come before any match that ignores case, even one in a lower
  // slot.
  if (uint32_t h = NameFind(name))
    if (int16_t s = findBy(db, &Lev::libName, h)) return s;
  return findIgnoringCase(db, name);
}

} // extern "C"
