// The *PARTTYPE* and *PART* sections: part types become packages and give
// the decals' footprints their pin names; parts become components, with a
// mirror-image footprint for the parts on the bottom side and their
// reference designator texts.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/common/layer_roles.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace padsimp {

// Turns decimal degrees into sixtieths of a degree within one turn, 0 to 21599, which fits in 16
// bits. For "90.5" the digits give 905 with one decimal; times 60 is 54300, divided by 10 is 5430.
// Multiplying first keeps the fraction. Digits after the twelfth are ignored, so the product
// cannot overflow.
int16_t AngleFromText(const char *text) {
  int64_t v = 0;
  int decimals = 0, digits = 0;
  bool point = false;
  for (const char *c = text; *c; ++c) {
    if (*c == '.')
      point = true;
    else if (std::isdigit(static_cast<unsigned char>(*c)) && digits < 12) {
      v = v * 10 + (*c - '0');
      ++digits;
      if (point) ++decimals;
    }
  }
  v *= 60;
  if (v > 0)
    for (int i = 0; i < decimals; ++i)
      v /= 10;
  return int16_t(v % 21600);
}

namespace {

std::vector<std::string> wordsOf(const std::string &line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t')
      ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// A second footprint buffer beside SymBuffer, for steps that need two footprints at once.
// ownFootprint, CompMir, partFootprint and placeRefText all overwrite it, so its content must not
// be relied on across calls to them.
Sym &otherSym() {
  static auto s = std::make_unique<Sym>();
  return *s;
}

Pack &packBuffer() {
  static auto p = std::make_unique<Pack>();
  return *p;
}

struct PartTypeLine {
  int values = 0;
  std::string name, decals;
  int attrs = 0, gates = 0, signalPins = 0, pinNames = 0;
};

// Reads the heading of a part type in one of three forms, chosen by what earlier sections set. The
// field values counts the conversions; ParsePartType refuses fewer than 4.
PartTypeLine readPartTypeLine(const std::string &line) {
  Run &g = R();
  LineWords w(line, 3);
  PartTypeLine t;
  const char *s = line.c_str();
  if (g.unitsNoted) {
    t.values = std::sscanf(s, "%s %s %s %*s %d %d %d %d %*d", w[0], w[1], w[2], &t.attrs, &t.gates,
                           &t.signalPins, &t.pinNames);
    // The attribute count may be missing, which shifts the other numbers. "RES R0805 I RES 1 2 0"
    // gives six conversions with 1 taken as attrs; the second scan gives gates 1, signalPins 2 and
    // pinNames 0. attrs is cleared because the first scan has filled it.
    if (t.values < 7) {
      t.attrs = 0;
      t.values = std::sscanf(s, "%s %s %s %*s %d %d %d %*d", w[0], w[1], w[2], &t.gates,
                             &t.signalPins, &t.pinNames);
    }
  } else if (g.linesVersion3) {
    t.values =
        std::sscanf(s, "%s %s %*s %d %d %d %*d", w[0], w[1], &t.gates, &t.signalPins, &t.pinNames);
  } else {
    t.values =
        std::sscanf(s, "%s %s %*s %d %d %*d %d", w[0], w[1], &t.gates, &t.signalPins, &t.pinNames);
  }
  t.name = w[0];
  t.decals = w[1];
  return t;
}

int fail(uint16_t id) {
  pads::LogLineError("%s", LangCache(id));
  return -1;
}

// Reads count lines that the extractor has no use for; false at a keyword.
bool skipLines(int count) {
  for (int i = 0; i < count; ++i)
    if (pads::LineIn() != 0 || !pads::TheReader().open) return false;
  return true;
}

// The gates: each pin of a gate gets the gate's name, number and swap value.
bool readGates(int gates, Pack *pack) {
  pads::Reader &rd = pads::TheReader();
  for (int gi = 0; gi < gates; ++gi) {
    if (pads::LineIn() != 0 || !rd.open) return false;
    int value = 0, pins = 0;
    std::sscanf(rd.current.c_str(), "%*c %d %d", &value, &pins);
    // The count sets how many lines are read next, so a value outside the package's range ends the
    // section instead.
    if (pins < 0 || pins > PACK_MAX_PINS) return false;
    // Six pins stand on a line, rounded up: 14 pins take (14 + 5) / 6 = 3 lines.
    for (int l = 0; l < (pins + 5) / 6; ++l) {
      if (pads::LineIn() != 0 || !rd.open) return false;
      const auto words = wordsOf(rd.current);
      for (size_t k = 0; k < words.size() && k < 6; ++k) {
        const std::string &w = words[k];
        // A word is a pin number with an optional swap value after a dot: "3.1" is pin 3 with swap
        // 1, "3" has swap 0. A word that is no number gives pin 0 and is passed over below.
        const size_t dot = w.find('.');
        const int pin = std::atoi(w.substr(0, dot).c_str());
        int swap = 0;
        if (dot != std::string::npos) swap = std::atoi(w.c_str() + dot + 1);
        if (!pack || pin < 1 || pin > pack->hdr.pins) continue;
        pack->pin[pin].gate = uint32_t(30002 + gi);
        pack->pin[pin].gateNum = uint8_t(value);
        pack->pin[pin].value = int16_t(uint8_t(swap));
      }
    }
  }
  return true;
}

// A decal footprint that an earlier part type uses already gets a copy of
// its own when either part type names its pins, so that the names of one
// never land on the other's footprint.
int16_t ownFootprint(int16_t footprint, const PartType &entry, int position, bool namesPins) {
  Run &g = R();
  auto user = g.firstUser.find(footprint);
  const int earlier = user == g.firstUser.end() ? -1 : user->second;
  if (earlier < 0 || (!namesPins && g.partTypes[earlier].pinNames == 0)) return footprint;
  Sym &src = SymBuffer();
  SymGet(footprint, &src);
  Sym &copy = otherSym();
  const int16_t f = SymCreate();
  DbDefault(KIND_SYM, &copy, f);
  char name[300];
  std::snprintf(name, sizeof name, "%.250s-%d", NameStr(entry.name), position);
  copy.hdr.name = NameCreate(name);
  copy.hdr.pads = src.hdr.pads;
  for (int p = 1; p <= src.hdr.pads; ++p) {
    copy.pad[p] = src.pad[p];
    copy.pad[p].name = 0;
  }
  SymPut(f, &copy);
  // g.decals is indexed by footprint number, so it must grow with each new footprint.
  if (g.decals.size() <= size_t(f)) g.decals.resize(size_t(f) + 1);
  g.decals[f] = Decal{0, false, name};
  return f;
}

// The pin names: word k names pad k of the first decal and pin k of the
// package. Names are kept whole.
bool readPinNames(int count, Sym &s, Pack *pack) {
  pads::Reader &rd = pads::TheReader();
  int k = 0;
  while (count > 0) {
    if (pads::LineIn() != 0 || !rd.open) return false;
    const auto words = wordsOf(rd.current);
    for (size_t i = 0; i < words.size() && i < 12; ++i) {
      ++k;
      const uint32_t h = NameCreate(words[i].c_str());
      if (k <= s.hdr.pads) s.pad[k].name = h;
      if (pack && k <= pack->hdr.pins) pack->pin[k].name = h;
    }
    // At least 1 is taken off even for a blank line, so the loop comes to an end.
    count -= std::max<int>(1, int(std::min<size_t>(words.size(), 12)));
  }
  return true;
}

} // namespace

// The lines of a part type follow in a fixed order: heading, attributes, gates, signal pins, pin
// names. They must be read in that order, also where their content is not used. Any failure ends
// the whole section with -1.
int ParsePartType() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  g.partTypes.clear();
  g.partTypeByName.clear();
  g.firstUser.clear();
  LogStr("Extracting *PARTTYPE* data.");
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    const int r = pads::LineIn();
    if (r != 0 || !rd.open) return r;
    const PartTypeLine t = readPartTypeLine(rd.current);
    if (t.values < 4) return fail(41661);
    if (t.gates < 0 || t.gates > PACK_MAX_PINS || t.pinNames < 0 || t.signalPins < 0 || t.attrs < 0)
      return fail(41661);
    PartType entry;
    entry.name = NameCreate(t.name.c_str());
    size_t start = 0;
    // Splits the decal list at its colons: "A:B" gives A in place 0 and B in place 1. Each name
    // must be a known decal, but only the first four are kept; part lines pick one by its
    // position.
    for (int i = 0; start <= t.decals.size(); ++i) {
      size_t colon = t.decals.find(':', start);
      const std::string decal = t.decals.substr(start, colon - start);
      auto found = g.decalByName.find(decal);
      if (found == g.decalByName.end()) {
        pads::LogLineError(LangCache(41668), decal.c_str());
        return -1;
      }
      if (i < 4) entry.decal[i] = found->second;
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (!skipLines(t.attrs)) return fail(41662);
    Pack *pack = nullptr;
    int16_t packIndex = 0;
    Sym &s = SymBuffer();
    if (t.gates > 0) {
      pack = &packBuffer();
      packIndex = PackCreate();
      DbDefault(KIND_PACK, pack, packIndex);
      pack->hdr.name = entry.name;
      // The package has as many pins as the first decal has pads. A part type without gates gets
      // no package, and ParsePart then looks for one by name and falls back to 0.
      pack->hdr.pins = SymPads(entry.decal[0]);
      pack->hdr.flags = 0;
    }
    if (!readGates(t.gates, pack)) return fail(41662);
    if (!skipLines(t.signalPins)) return fail(41662);
    entry.pinNames = t.pinNames;
    g.partTypes.push_back(entry);
    // The reference holds for the rest of this turn, as nothing is added to partTypes until the
    // next one.
    PartType &e = g.partTypes.back();
    for (int i = 0; i < 4; ++i)
      if (e.decal[i]) e.decal[i] = ownFootprint(e.decal[i], e, i, t.pinNames > 0);
    for (int16_t f : e.decal)
      if (f) g.firstUser.emplace(f, int(g.partTypes.size() - 1));
    // Must come after the ownFootprint calls: they may replace decal[0] and they overwrite the
    // buffer behind s.
    SymGet(e.decal[0], &s);
    if (!readPinNames(t.pinNames, s, pack)) return fail(41662);
    SymPut(e.decal[0], &s);
    if (pack) PackPut(packIndex, pack);
    Sym &other = otherSym();
    // The other decals take the pin names of the first by pad number, up to the smaller pad count.
    // A decal equal to the first has them already.
    for (int i = 1; i < 4; ++i) {
      if (!e.decal[i] || e.decal[i] == e.decal[0]) continue;
      SymGet(e.decal[i], &other);
      for (int p = 1; p <= s.hdr.pads && p <= other.hdr.pads; ++p)
        other.pad[p].name = s.pad[p].name;
      SymPut(e.decal[i], &other);
    }
    // When a name occurs twice, the first part type stays the one found by name.
    g.partTypeByName.emplace(t.name, int(g.partTypes.size() - 1));
  }
}

// The layer of the same role on the other side, found through the layer map. A layer without a
// side role is returned as it is; the result is 0 when the opposite role has no layer.
int16_t MirrorLayer(int16_t layer) {
  Lev lev;
  LevGet(layer, &lev);
  // Templates name the side roles' layers by name or by nickname.
  const std::string name = lev.name ? NameStr(lev.name) : "";
  const std::string nick = lev.nickname ? NameStr(lev.nickname) : "";
  for (std::string_view top : tr::kTopRoles) {
    const std::string_view bottom = tr::BottomRole(top);
    if (name == top || nick == top) return int16_t(PadsLayerFind(bottom));
    if (name == bottom || nick == bottom) return int16_t(PadsLayerFind(top));
  }
  return layer;
}

namespace {

// The padstack's mirror image: its pads swapped between the layers of each
// side role, and their x extents exchanged, as the pad itself turns over.
int16_t mirroredThru(int16_t thru) {
  Run &g = R();
  if (thru <= 0) return thru;
  // Each padstack is mirrored once and then taken from the map, so footprints that share a
  // padstack share its mirror image too.
  if (auto it = g.mirroredThru.find(thru); it != g.mirroredThru.end()) return it->second;
  Thru rec;
  ThruGet(thru, &rec);
  for (std::string_view role : tr::kTopRoles) {
    int top = 0, bottom = 0;
    tr::MirrorLayerPair(
        role, [](std::string_view w) { return PadsLayerFind(w); }, top, bottom);
    OutFormat("CompMir: top %d bot %d", top, bottom);
    // Both layers must be known and within the pad array; otherwise this role's pads stay where
    // they are.
    if (top > 0 && bottom > 0 && top <= LEV_MAX && bottom <= LEV_MAX)
      std::swap(rec.pad[top], rec.pad[bottom]);
  }
  for (PadShape &p : rec.pad) {
    std::swap(p.extent[0], p.extent[2]);
    OutFormat("compMir: rad %ld %ld %ld %ld", long(p.extent[0]), long(p.extent[1]),
              long(p.extent[2]), long(p.extent[3]));
  }
  const int16_t m = NewPadThru(rec);
  g.mirroredThru[thru] = m;
  return m;
}

// Copies the footprint's obstacles to the mirrored one, with x negated and each layer changed to
// the other side.
void mirrorObstacles(int16_t from, int16_t to) {
  std::vector<int16_t> mine;
  // The list is gathered before anything is created, so new obstacles cannot come into the chain
  // while it is being walked.
  for (int16_t o = ObsSymFirst(from); o; o = ObsNext(o))
    mine.push_back(o);
  auto obs = std::make_unique<Obs>();
  auto rec = std::make_unique<Obs>();
  for (int16_t o : mine) {
    if (!ObsGet(o, obs.get()) || obs->owner != from) continue;
    for (int k = 0; k < obs->corners; ++k) {
      ObsCorner &c = obs->corner[k];
      c.x = -c.x;
      // A mirrored arc turns the other way: 3 - 1 = 2 and 3 - 2 = 1. Other values mark no turn and
      // stay.
      if (c.direction == 1 || c.direction == 2) c.direction = uint16_t(3 - c.direction);
    }
    obs->layer = uint8_t(MirrorLayer(obs->layer));
    obs->owner = to;
    const int16_t n = ObsCreate();
    DbDefault(KIND_OBS, rec.get(), n);
    obs->id = rec->id;
    obs->name = uint32_t(30001 + n);
    ObsPut(n, obs.get());
  }
}

} // namespace

// Returns the mirror image of a footprint, making it on the first request and remembering it in
// g.decals, so all bottom-side parts with the same footprint share one. The name gets "-M" added:
// "R0805" becomes "R0805-M".
int16_t CompMir(int16_t footprint) {
  Run &g = R();
  if (g.decals.size() <= size_t(footprint)) g.decals.resize(size_t(footprint) + 1);
  if (g.decals[footprint].mirrored) return g.decals[footprint].mirrored;
  Sym &s = otherSym();
  SymGet(footprint, &s);
  const int16_t f = SymCreate();
  Sym &copy = SymBuffer();
  SymGet(footprint, &copy);
  for (int p = 1; p <= copy.hdr.pads; ++p) {
    copy.pad[p].thru = mirroredThru(copy.pad[p].thru);
    copy.pad[p].x = -copy.pad[p].x;
  }
  mirrorObstacles(footprint, f);
  const std::string name = std::string(s.hdr.name ? NameStr(s.hdr.name) : "") + "-M";
  copy.hdr.name = NameCreate(name.c_str());
  copy.hdr.id = 0;
  SymPut(f, &copy);
  g.decals[footprint].mirrored = f;
  frame::StatusPrintf(7, LangStr(41570), int(f));
  return f;
}

namespace {

// Puts the designator on the silkscreen and assembly role layers of one side, one text for each of
// the two that exists. The footprint passed in is already the mirrored one for a bottom part, so
// the padstack of pad 1 shows the real side. Only a pad on both sides, as with a through hole,
// leaves the choice to mirror. A footprint without pads counts as bottom.
void placeRefText(int16_t footprint, Text &text, bool mirror) {
  Sym &s = otherSym();
  SymGet(footprint, &s);
  int top = PadsLayerFind("TOP"), bot = PadsLayerFind("BOT");
  if (!top) top = 1;
  if (!bot) bot = 2;
  const int16_t thru = s.hdr.pads > 0 ? s.pad[1].thru : 0;
  const bool onTop = thru > 0 && ThruIsDefined(thru, int16_t(top));
  const bool onBot = thru > 0 && ThruIsDefined(thru, int16_t(bot));
  const bool both = onTop && onBot;
  const bool topSide = both ? !mirror : onTop;
  static const char *const kTopSide[] = {"SST", "AST"}, *const kBottomSide[] = {"SSB", "ASB"};
  for (const char *role : topSide ? kTopSide : kBottomSide) {
    const int layer = PadsLayerFind(role);
    if (layer <= 0) continue;
    const int16_t n = TextCreate();
    Text rec;
    DbDefault(KIND_TEXT, &rec, n);
    const uint32_t defaultName = rec.name;
    const int32_t id = rec.id;
    rec = text;
    rec.id = id;
    // The copy has replaced name and id, so both are set again: the id from this slot, the name
    // from the default or the slot number.
    rec.name = both ? defaultName : uint32_t(30001 + n);
    rec.layer = uint8_t(layer);
    TextPut(n, &rec);
    frame::StatusPrintf(12, LangStr(41543), int(n));
  }
}

struct PartLine {
  int values = 0;
  std::string ref, type, rotation, textRotation = "0";
  int32_t x = 0, y = 0, tx = 0, ty = 0;
  char mirror = 'N';
  int decal = 0;
};

// In basic units the rotation is kept as text, since it may have decimals; otherwise it is a whole
// number of degrees. ParsePart needs six conversions, up to the mirror letter, so the text
// position, its rotation and the decal number may be missing and stay 0.
PartLine readPartLine(const std::string &line) {
  Run &g = R();
  LineWords w(line, 4);
  PartLine p;
  int rot = 0;
  if (g.basicUnits)
    p.values = std::sscanf(line.c_str(), "%s %s %d %d %s %*c %c %d %d %s %d", w[0], w[1], &p.x,
                           &p.y, w[2], &p.mirror, &p.tx, &p.ty, w[3], &p.decal);
  else
    p.values = std::sscanf(line.c_str(), "%s %s %d %d %d %*c %c %d %d %s %d", w[0], w[1], &p.x,
                           &p.y, &rot, &p.mirror, &p.tx, &p.ty, w[3], &p.decal);
  p.ref = w[0];
  p.type = w[1];
  p.rotation = g.basicUnits ? w[2] : std::to_string(rot);
  if (*w[3]) p.textRotation = w[3];
  return p;
}

// Brings an angle into 0 to 21599. The % operator keeps the sign, hence the added turn: -5400
// becomes 16200.
int16_t normalAngle(int64_t a) { return int16_t(((a % 21600) + 21600) % 21600); }

// The footprint a part line names: its decal after "@", or its part type's
// decal of the line's position. 0 when there is none.
int16_t partFootprint(const PartLine &p, std::string &typeName) {
  Run &g = R();
  const size_t at = p.type.find('@');
  typeName = p.type.substr(0, at);
  auto type = g.partTypeByName.find(typeName);
  if (at != std::string::npos) {
    // A footprint made for an earlier part with the same "TYPE@DECAL" word is used again.
    // Otherwise the decal is copied under that whole word, with the pin names of the part type
    // when it is known, so the decal itself stays unchanged for others.
    if (int16_t made = SymFind(p.type.c_str()); made > 0) return made;
    const int16_t decal = SymFind(p.type.c_str() + at + 1);
    if (decal <= 0) return 0;
    Sym &s = SymBuffer();
    SymGet(decal, &s);
    if (type != g.partTypeByName.end()) {
      Sym &names = otherSym();
      SymGet(g.partTypes[type->second].decal[0], &names);
      for (int k = 1; k <= s.hdr.pads && k <= names.hdr.pads; ++k)
        s.pad[k].name = names.pad[k].name;
    }
    const int16_t f = SymCreate();
    s.hdr.name = NameCreate(p.type.c_str());
    s.hdr.id = 0;
    SymPut(f, &s);
    if (g.decals.size() <= size_t(f)) g.decals.resize(size_t(f) + 1);
    g.decals[f].name = p.type;
    return f;
  }
  // Without "@" the part type must be known, and the decal number must be one of the four places
  // kept for it.
  if (type == g.partTypeByName.end() || p.decal < 0 || p.decal > 3) return 0;
  return g.partTypes[type->second].decal[p.decal];
}

// A part that cannot be placed stops the run: said in a box, and on the
// error lines with the line, which a run under switch b shows too.
void partRefused(uint16_t id) {
  frame::ShowMessage(LangStr(id));
  pads::LogLineError("%s", LangStr(id));
}

} // namespace

// Handles one part for each line: footprint, component, then designator text. A line that cannot
// be read or has no footprint ends the section with -1; the parts before it stay in the database.
int ParsePart() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  LogStr("Extracting *PART* data.");
  int r = 0;
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    r = pads::LineIn();
    if (r != 0 || !rd.open) break;
    const PartLine p = readPartLine(rd.current);
    if (p.values < 6) {
      partRefused(41510);
      return -1;
    }
    int16_t rotation = g.basicUnits ? AngleFromText(p.rotation.c_str())
                                    : normalAngle(int64_t(std::atoi(p.rotation.c_str())) * 60);
    std::string typeName;
    int16_t footprint = partFootprint(p, typeName);
    if (footprint <= 0) {
      partRefused(41540);
      return -1;
    }
    const bool mirror = p.mirror == 'M';
    const int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    // Component positions in basic units are taken as they are; otherwise the file's factor
    // applies.
    const int64_t cf = g.basicUnits ? 1 : g.coordinateFactor;
    comp.x = Clamp32(p.x * cf);
    comp.y = Clamp32(p.y * cf);
    comp.name = NameCreate(p.ref.c_str());
    if (mirror) {
      footprint = CompMir(footprint);
      comp.flags |= COMP_FLAG_MIRRORED;
      // Seen from the other side the angle runs backwards: 5400 becomes 16200. An angle of 0 is
      // left alone, as 21600 would be a full turn outside the normal range.
      if (rotation) rotation = int16_t(21600 - rotation);
    }
    comp.footprint = footprint;
    comp.rotation = rotation;
    comp.package = PackFind(typeName.c_str());
    if (comp.package < 0) comp.package = 0;
    CompPut(c, &comp);
    frame::StatusPrintf(9, LangStr(41530), int(c));
    // Grows with 20 spare places so that it is not resized for each part; new places hold -1,
    // which stands for no part type.
    if (g.compPartType.size() <= size_t(c)) g.compPartType.resize(size_t(c) + 20, -1);
    auto type = g.partTypeByName.find(typeName);
    g.compPartType[c] = type == g.partTypeByName.end() ? -1 : type->second;

    Text text;
    DbDefault(KIND_TEXT, &text, int16_t(0));
    // The text belongs to the component by its negated number.
    text.owner = int16_t(-c);
    text.layer = 0;
    text.type = 1;
    text.rotation = AngleFromText(p.textRotation.c_str());
    if (mirror) text.flags |= 0x1;
    std::snprintf(text.string, sizeof text.string, "%.100s", p.ref.c_str());
    if (g.basicUnits) {
      text.x = p.tx;
      text.y = p.ty;
      text.W = g.refWidth;
      // When height and width are equal, the height becomes ten times the width: 10 and 10 give a
      // height of 100.
      text.H = g.refHeight == g.refWidth ? Clamp32(int64_t(10) * g.refWidth) : g.refHeight;
    } else {
      text.x = Clamp32(int64_t(p.tx) * cf);
      text.y = Clamp32(int64_t(p.ty) * cf);
      text.W = Clamp32(int64_t(g.refWidth) * cf);
      text.H = Clamp32(int64_t(g.refHeight) * cf);
    }
    if (mirror) {
      // The text turns over with its part: x changes sign and the angle runs backwards, again
      // leaving 0 as it is.
      text.x = -text.x;
      if (text.rotation) text.rotation = int16_t(21600 - text.rotation);
    }
    placeRefText(footprint, text, mirror);
  }
  Db h;
  DbGet(&h);
  // Reached only when the parts end at a keyword or at the end of the file; an interrupt or a
  // refused part returns before the flags are set.
  h.flags |= DB_FLAG_REFDES_NEED | DB_FLAG_COMP_INNER_NEED;
  DbPut(&h);
  return r;
}

} // namespace padsimp
