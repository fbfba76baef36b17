// The *VIA* and *PARTDECAL* sections: via types become the template's via
// padstacks, decals become footprints with their pads, padstacks and
// outlines. The closing steps add the solder-mask and paste pads that PADS
// leaves implicit and move the outlines of bottom-side decals to the bottom.
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "frame/status.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace padsimp {

// Each word gets a buffer as long as the line plus its terminator, so an unbounded %s scan of that
// same line cannot overrun it, however long the word is.
LineWords::LineWords(const std::string &line, int count)
    : words(size_t(count), std::vector<char>(line.size() + 1, '\0')) {}

// Reads a corner and, for an arc, its angle and the box of its circle. The number of values read
// tells the caller which it was: 2 for a plain corner, 7 for a full arc.
CornerLine ReadCornerLine(const std::string &line) {
  CornerLine c;
  const char *s = line.c_str();
  c.values = std::sscanf(s, "%d %d %*s %d %*s %d %d %d %d", &c.x, &c.y, &c.delta, &c.box[0],
                         &c.box[1], &c.box[2], &c.box[3]);
  // Six values mean the line has no second word and the skip took the first box number. "10 20 A
  // 90 0 0 40 40" first gives the box 0, 40, 40; reading again without the skip gives 0, 0, 40, 40
  // and seven values.
  if (c.values == 6)
    c.values = std::sscanf(s, "%d %d %*s %d %d %d %d %d", &c.x, &c.y, &c.delta, &c.box[0],
                           &c.box[1], &c.box[2], &c.box[3]);
  return c;
}

// The match is exact and case-sensitive. A word outside the list gives PAD_UNDEF, which the later
// steps treat as no pad on that layer.
uint8_t PadShapeOf(const char *w) {
  if (!std::strcmp(w, "R") || !std::strcmp(w, "A") || !std::strcmp(w, "O")) return PAD_ROUND;
  if (!std::strcmp(w, "S")) return PAD_SQUARE;
  if (!std::strcmp(w, "OF")) return PAD_OBLONG;
  if (!std::strcmp(w, "RF")) return PAD_RECT;
  return PAD_UNDEF;
}

// Puts one pad shape on the layers a PADS level stands for: -2 is the top, 0 the bottom, -1 the
// inner layers, and other values go through PadsLayerMask. Extents are measured from the pad's
// centre, so they are half sizes. Called once per level line, it builds up the buffer and leaves
// other layers as they were.
void SetPadOnLevels(Thru &buffer, uint8_t shape, int level, const int32_t extent[4],
                    int32_t drillHalf) {
  Db h;
  DbGet(&h);
  uint32_t mask;
  if (level == -2)
    mask = PadsLayerMask(TopBotSlot("TOP"));
  else if (level == 0)
    mask = PadsLayerMask(TopBotSlot("BOT"));
  else if (level == -1)
    mask = InnerLayerMask();
  else
    mask = PadsLayerMask(level);
  for (int16_t l = 1; l <= h.layerCount && l <= LEV_MAX; ++l) {
    PadShape &pad = buffer.pad[l];
    if (mask & (1u << (l - 1))) {
      std::memcpy(pad.extent, extent, sizeof pad.extent);
      pad.shape = shape;
    }
    Lev lev;
    LevGet(l, &lev);
    // Templates name their drill layers by name or by nickname.
    const std::string name = lev.name ? NameStr(lev.name) : "";
    const std::string nick = lev.nickname ? NameStr(lev.nickname) : "";
    // The hole is drawn as a round pad on the drill layers whatever the level, after the mask step
    // so that it wins there. A zero drill leaves those layers untouched, and with several calls
    // the last nonzero drill stays.
    if (drillHalf && (name == "DRL" || name == "DRD" || nick == "DRL" || nick == "DRD")) {
      for (int32_t &e : pad.extent)
        e = drillHalf;
      pad.shape = PAD_ROUND;
    }
  }
  // An inner-level pad also fills plane layers that still have no shape; a plane pad that is
  // already defined keeps its own.
  if (level != -1) return;
  for (int16_t l = 1; l <= h.layerCount && l <= LEV_MAX; ++l) {
    Lev lev;
    LevGet(l, &lev);
    if ((lev.flags & LEV_FLAG_PLANE) && buffer.pad[l].shape == PAD_UNDEF) {
      std::memcpy(buffer.pad[l].extent, extent, sizeof buffer.pad[l].extent);
      buffer.pad[l].shape = shape;
    }
  }
}

namespace {

// Only shape and extents count, since these are all that NewPadThru takes over from a buffer.
bool samePads(const Thru &a, const Thru &b, int layers) {
  for (int l = 1; l <= layers; ++l)
    if (a.pad[l].shape != b.pad[l].shape ||
        std::memcmp(a.pad[l].extent, b.pad[l].extent, sizeof a.pad[l].extent) != 0)
      return false;
  return true;
}

} // namespace

// Returns a padstack for component pads, sharing an existing one when its pads match on every
// layer, so that equal stacks in different decals do not multiply.
int16_t NewPadThru(const Thru &buffer) {
  Db h;
  DbGet(&h);
  const int layers = std::min<int>(h.layerCount, LEV_MAX);
  // The search starts after the via padstacks, so a component pad never shares a record with a
  // via, even when both look the same.
  for (int16_t t = int16_t(h.viaCount + 1); t <= h.thruCount; ++t) {
    Thru other;
    ThruGet(t, &other);
    if (samePads(buffer, other, layers)) return t;
  }
  const int16_t t = ThruCreate();
  Thru rec;
  DbDefault(KIND_THRU, &rec, t);
  for (int l = 1; l <= layers; ++l) {
    std::memcpy(rec.pad[l].extent, buffer.pad[l].extent, sizeof rec.pad[l].extent);
    rec.pad[l].shape = buffer.pad[l].shape;
    rec.pad[l].flags = 0;
    rec.pad[l].rotation = 0;
  }
  // Generated names count from the end of the vias: with 3 vias, padstack 4 gets 30002 and
  // padstack 5 gets 30003.
  rec.name = uint32_t(30001 + (t - h.viaCount));
  ThruPut(t, &rec);
  frame::StatusPrintf(5, LangStr(41240), int(t));
  return t;
}

// Turns the two ends of a diameter into a full-circle arc: start, centre, and the start again as
// its end. Corners (0,0) and (100,0) become (0,0), centre (50,0), (0,0). The piece must hold
// exactly two corners, and the sums are 64-bit so that large coordinates do not overflow.
void CircleToArc(Obs &obs) {
  const ObsCorner c0 = obs.corner[0], c1 = obs.corner[1];
  obs.corner[1] = c0;
  obs.corner[1].x = int32_t((int64_t(c0.x) + c1.x) / 2);
  obs.corner[1].y = int32_t((int64_t(c0.y) + c1.y) / 2);
  obs.corner[1].direction = 2;
  obs.corner[2] = c0;
  obs.corners = 3;
}

// Stores one copy of the piece for each board layer in the mask, where bit l-1 stands for layer l.
// An empty mask or a piece without corners stores nothing.
void CreateObstacles(uint32_t mask, Obs &piece, bool dropNetOffRouting) {
  if (piece.corners < 1) return;
  Db h;
  DbGet(&h);
  auto rec = std::make_unique<Obs>();
  for (int l = 1; l <= h.layerCount && l <= LEV_MAX; ++l) {
    if (!(mask & (1u << (l - 1)))) continue;
    // Only nets from 0 up are dropped on layers that do not route; the negative numbers that tie
    // copper to a pin are kept.
    if (dropNetOffRouting && !LevIsRouting(l) && piece.net >= 0) piece.net = OBS_NO_NET;
    const int16_t n = ObsCreate();
    DbDefault(KIND_OBS, rec.get(), n);
    // Copying the piece overwrites the whole record, so the id given to the new obstacle is saved
    // first and put back afterwards.
    const int32_t id = rec->id;
    std::memcpy(rec.get(), &piece, sizeof(Obs));
    rec->id = id;
    rec->name = uint32_t(30001 + n);
    rec->layer = uint8_t(l);
    ObsPut(n, rec.get());
    frame::StatusPrintf(11, LangCache(41740), int(n));
  }
}

namespace {

// One working record serves all pieces, allocated on first use and kept off the stack; ParseDec
// clears it at the start of the section.
Obs &pieceRecord() {
  static auto rec = std::make_unique<Obs>();
  return *rec;
}

// The top silkscreen and assembly layers as a mask. A role the board lacks adds no bit, so with
// neither present no outline is created.
uint32_t decalDetailLayers() {
  uint32_t m = 0;
  for (const char *role : {"SST", "AST"})
    if (int l = PadsLayerFind(role); l > 0 && l <= 32) m |= 1u << (l - 1);
  return m;
}

// Logs the message against the current input line. The -1 ends the section; the bool readers write
// "fail(id), false" to log and return false in one statement.
int fail(uint16_t id) {
  pads::LogLineError("%s", LangCache(id));
  return -1;
}

// One piece of a decal with its corner lines. False when a line fails.
bool readPiece(int16_t footprint) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  Obs &piece = pieceRecord();
  if (pads::LineIn() != 0 || !rd.open) return fail(41223), false;
  LineWords w(rd.current, 2);
  int corners = 0, level = 0, pin = 0, width = 0;
  // Only BASIC files and version 3 lines carry width, level and pin in the piece header; other
  // files give just the type and the corner count.
  int n = g.basicUnits || g.linesVersion3
              ? std::sscanf(rd.current.c_str(), "%s %d %d %d %d %s", w[0], &corners, &width, &level,
                            &pin, w[1])
              : std::sscanf(rd.current.c_str(), "%s %d %s", w[0], &corners, w[1]);
  if (n < 2) return fail(41223), false;
  if (n < 5) pin = 0;
  if (!(g.basicUnits || g.linesVersion3)) width = 0, level = 0;
  if (corners < 0 || corners > OBS_MAX_CORNERS - 1) return fail(41224), false;
  const int32_t thouWidth = g.basicUnits ? width / 38100 : width;
  const std::string type = w[0];
  const bool known = type == "COPOPN" || type == "COPCLS" || type == "CLOSED" || type == "OPEN" ||
                     type == "CIRCLE";
  const int64_t cf = g.coordinateFactor;
  piece.corners = 0;
  for (int i = 0; i < corners; ++i) {
    if (pads::LineIn() != 0 || !rd.open) return fail(41223), false;
    // Corner lines of an unknown type are still read, one by one, so that the next piece or
    // terminal starts on the right line.
    if (!known) continue;
    CornerLine c = ReadCornerLine(rd.current);
    // An arc corner fills two records, so the header's count does not bound the total and the
    // filled count is checked again.
    if (piece.corners >= OBS_MAX_CORNERS - 1) return fail(41224), false;
    ObsCorner &k = piece.corner[piece.corners++];
    k = ObsCorner{Clamp32(c.x * cf), Clamp32(c.y * cf), 0, int16_t(thouWidth)};
    // A box that is not all zero marks an arc. Its centre is the middle of the box and follows the
    // start corner: box 0, 0, 200, 200 gives (100,100) before scaling. A negative angle sets
    // direction 1, any other 2.
    if (c.values > 2 && (c.box[0] || c.box[1] || c.box[2] || c.box[3])) {
      piece.flags = 2;
      ObsCorner &m = piece.corner[piece.corners++];
      m = ObsCorner{Clamp32((int64_t(c.box[0]) + c.box[2]) / 2 * cf),
                    Clamp32((int64_t(c.box[1]) + c.box[3]) / 2 * cf), uint16_t(c.delta < 0 ? 1 : 2),
                    int16_t(thouWidth)};
    }
  }
  if (!known) return true;
  if (type == "COPOPN")
    piece.type = 0;
  else if (type == "COPCLS")
    piece.type = 1;
  else if (type == "CLOSED" || type == "OPEN")
    piece.type = 7;
  if (type == "CIRCLE" && piece.corners == 2) CircleToArc(piece);
  piece.width = g.basicUnits ? width : Clamp32(cf * width);
  piece.owner = footprint;
  OutFormat("ParseDec: pin %d", pin);
  // Copper of pin p is stored as net -p-1, so pin 1 gives -2 and cannot be mistaken for a real
  // net. Without a pin in range, an OPEN piece has no net and the others get 0.
  piece.net = pin >= 1 && pin <= 1999 ? int16_t(-pin - 1) : type == "OPEN" ? OBS_NO_NET : 0;
  // Copper with a level goes to that level's layers; outlines, and pieces without a level, go to
  // the silkscreen and assembly layers.
  const uint32_t mask = level != 0 && piece.type != 7 ? PadsLayerMask(level) : decalDetailLayers();
  CreateObstacles(mask, piece, true);
  return true;
}

// One pad stack of a decal; its padstack goes to its pin, or to every pad.
bool readPadStack(const std::string &decal, Sym &s, int terminals) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  Thru buffer{};
  if (pads::LineIn() != 0 || !rd.open) return fail(41229), false;
  int pin = 0, lines = 0;
  LineWords w(rd.current, 1);
  // Exactly two values are wanted: the spare word catches trailing text, which makes the line an
  // error.
  if (std::sscanf(rd.current.c_str(), "%*s %d %d %s", &pin, &lines, w[0]) != 2)
    return fail(41229), false;
  // BASIC sizes are first cut to whole thousandths of an inch, 38100 units each, and scaled back
  // by k: 2286000 becomes 60, and the half size 60 * 38100 / 2 = 1143000.
  const int64_t k = g.basicUnits ? 38100 : g.coordinateFactor;
  int32_t drill = 0;
  for (int i = 0; i < lines; ++i) {
    if (pads::LineIn() != 0 || !rd.open) return fail(41231), false;
    LineWords sw(rd.current, 1);
    int level = 0, size = 0, fourth = 0, length = 0, offset = 0, d = 0;
    int n = std::sscanf(rd.current.c_str(), "%d %d %s %d %d %d %d", &level, &size, sw[0], &fourth,
                        &length, &offset, &d);
    if (n < 3) return fail(41231), false;
    // A line that names no drill takes the drill of the line before, so one given on the first
    // line holds for the whole stack.
    if (n < 7) d = drill;
    if (g.basicUnits) {
      size /= 38100, length /= 38100, offset /= 38100, d /= 38100;
      // With fewer than six values the fourth is a size and is scaled; in longer lines it gives
      // the pad's orientation and must stay as read.
      if (n < 6) fourth /= 38100;
    }
    uint8_t shape = PadShapeOf(sw[0]);
    // For shape A the fourth value is cleared before the next step, so it is not taken as the
    // drill.
    if (!std::strcmp(sw[0], "A")) fourth = 0;
    if (i == 0 && n < 6) d = fourth;
    drill = d;
    // The pad is widened to at least its hole. A size still zero then means no pad, except for a
    // square, which is kept at 2 thousandths.
    if (size < d) size = d;
    if (size == 0) {
      if (shape == PAD_SQUARE)
        size = 2;
      else
        shape = PAD_UNDEF;
    }
    const int32_t half = Clamp32(size * k / 2);
    int32_t e[4] = {half, half, half, half};
    if (shape == PAD_OBLONG || shape == PAD_RECT) {
      // The offset shifts the pad along its length: length 100 and offset 10 reach 40 one way and
      // 60 the other. Orientation 0 puts the length on extents 0 and 2, any other on 1 and 3.
      const int32_t lo = Clamp32(length * k / 2 - offset * k),
                    hi = Clamp32(length * k / 2 + offset * k);
      if (fourth == 0)
        e[0] = lo, e[2] = hi;
      else
        e[1] = lo, e[3] = hi;
    }
    SetPadOnLevels(buffer, shape, level, e, Clamp32(d * k / 2));
  }
  Db h;
  DbGet(&h);
  int16_t padstack;
  // The first stacks fill the template's via padstacks, as far as both the slot limit and the
  // board's via count allow; later ones become shared pad padstacks.
  if (++g.viaCounter <= g.viaSlots && g.viaCounter <= h.viaCount) {
    buffer.name = NameCreate(decal.c_str());
    ThruPut(int16_t(g.viaCounter), &buffer);
    frame::StatusPrintf(6, LangStr(41230), g.viaCounter);
    padstack = int16_t(g.viaCounter);
  } else {
    padstack = NewPadThru(buffer);
  }
  g.lastPadstack = padstack;
  if (pin < 0 || pin > terminals) return fail(41229), false;
  // Pin 0 sets every terminal, so the order of the stacks matters: a later stack for a single pin
  // overrides the common one.
  if (pin)
    s.pad[pin].thru = padstack;
  else
    for (int p = 1; p <= terminals; ++p)
      s.pad[p].thru = padstack;
  return true;
}

// The counts of a decal's headline. The value count includes the name: 5 for name and four counts,
// 6 with a trailing word.
struct DecalLine {
  int values = 0;
  std::string name;
  int pieces = 0, terminals = 0, stacks = 0, labels = 0;
};

DecalLine readDecalLine(const std::string &line) {
  Run &g = R();
  LineWords w(line, 2);
  DecalLine d;
  // The formats differ in how many fields lie between the name and the counts: seven when units
  // are noted, five for version 3 lines, six otherwise. A wrong choice would shift every count.
  const char *format = g.unitsNoted      ? "%s %*s %*s %*s %*s %*s %*s  %d %d %d %d %s"
                       : g.linesVersion3 ? "%s %*s %*s %*s %*s %*s  %d %d %d %d %s"
                                         : "%s %*s %*s %*s %*s %*s %*d %d %d %d %d %s";
  d.values =
      std::sscanf(line.c_str(), format, w[0], &d.pieces, &d.terminals, &d.stacks, &d.labels, w[1]);
  d.name = w[0];
  return d;
}

// Solder-mask pads for through-hole padstacks, paste pads for the others,
// five thousandths larger than their copper, where the padstack has none.
void addAllOtherPadstacks() {
  Run &g = R();
  const int32_t k = g.basicUnits ? 5 * 38100 : 5 * g.coordinateFactor;
  Db h;
  DbGet(&h);
  int drl = 0;
  for (int16_t l = 1; l <= h.layerCount && !drl; ++l) {
    Lev lev;
    LevGet(l, &lev);
    if (lev.flags & LEV_FLAG_DRILL) drl = l;
  }
  const int top = PadsLayerFind("TOP"), bot = PadsLayerFind("BOT");
  // PadsLayerFind gives 0 for a role the board lacks. Without both outer layers there is no copper
  // to derive from; a missing mask or paste layer is merely skipped by give.
  if (!top || !bot) return;
  const int smt = PadsLayerFind("SMT"), smb = PadsLayerFind("SMB");
  const int spt = PadsLayerFind("SPT"), spb = PadsLayerFind("SPB");
  auto grown = [k](const PadShape &p) {
    PadShape q = p;
    for (int32_t &e : q.extent)
      e = Clamp32(int64_t(e) + k);
    return q;
  };
  for (int16_t t = 1; t <= h.thruCount; ++t) {
    Thru rec;
    ThruGet(t, &rec);
    bool changed = false;
    // Fills a layer only when it has no pad yet, so mask and paste pads that the source states
    // itself are kept.
    auto give = [&](int layer, const PadShape &p) {
      if (layer > 0 && layer <= LEV_MAX && rec.pad[layer].shape == PAD_UNDEF) {
        rec.pad[layer] = grown(p);
        changed = true;
      }
    };
    // A pad on the drill layer marks a through-hole stack. Both mask sides then get the larger of
    // the two outer pads, compared by their first extent.
    if (drl && rec.pad[drl].shape != PAD_UNDEF) {
      const PadShape &larger =
          rec.pad[bot].extent[0] > rec.pad[top].extent[0] ? rec.pad[bot] : rec.pad[top];
      const PadShape copy = larger;
      give(smt, copy);
      give(smb, copy);
    } else if (rec.pad[top].shape != PAD_UNDEF) {
      give(spt, rec.pad[top]);
    } else {
      give(spb, rec.pad[bot]);
    }
    if (changed) ThruPut(t, &rec);
  }
}

// Judges a footprint by its first pad alone: 0 when it lies on both sides, 1 for the top, 2
// otherwise. A footprint without a pad or padstack counts as top, so its outlines stay put.
int padstackSide(int16_t footprint) {
  Sym &s = SymBuffer();
  SymGet(footprint, &s);
  if (s.hdr.pads < 1 || s.pad[1].thru < 1) return 1;
  int top = PadsLayerFind("TOP"), bot = PadsLayerFind("BOT");
  if (!top) top = 1;
  if (!bot) bot = 2;
  const bool onTop = ThruIsDefined(s.pad[1].thru, int16_t(top));
  const bool onBot = ThruIsDefined(s.pad[1].thru, int16_t(bot));
  return onTop && onBot ? 0 : onTop ? 1 : 2;
}

// The outlines of decals whose pads lie on the bottom go to the bottom's
// silkscreen and assembly layers.
void MoveBottomDetails() {
  Db h;
  DbGet(&h);
  // The side of each footprint is worked out once here, since many obstacles may share an owner.
  std::vector<bool> bottom(size_t(h.symCount) + 1, false);
  for (int16_t f = 1; f <= h.symCount; ++f)
    bottom[f] = padstackSide(f) == 2;
  const int sst = PadsLayerFind("SST"), ssb = PadsLayerFind("SSB");
  const int ast = PadsLayerFind("AST"), asb = PadsLayerFind("ASB");
  auto obs = std::make_unique<Obs>();
  for (int16_t i = h.obsCount; i >= 1; --i) {
    if (!ObsGet(i, obs.get())) continue;
    // Only outlines, type 7, owned by a bottom footprint move. Copper keeps the layers its level
    // gave it.
    if (obs->owner <= 0 || obs->owner > h.symCount || !bottom[obs->owner] || obs->type != 7)
      continue;
    if (sst && obs->layer == sst && ssb)
      obs->layer = uint8_t(ssb);
    else if (ast && obs->layer == ast && asb)
      obs->layer = uint8_t(asb);
    else
      continue;
    ObsPut(i, obs.get());
  }
}

// The terminals, and the pad stacks that give them their padstacks.
bool readTerminalsAndStacks(const DecalLine &d, Sym &s) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  // A pad is named by its number until its part type names it.
  for (int t = 1; t <= d.terminals; ++t) {
    s.pad[t] = SymPad{};
    // Pad 1 is named 30002, pad 2 30003, and so on. Clearing each pad first also drops what the
    // previous decal left in the shared record.
    s.pad[t].name = uint32_t(30001 + t);
  }
  for (int t = 1; t <= d.terminals; ++t) {
    if (pads::LineIn() != 0 || !rd.open) return fail(41227), false;
    int x = 0, y = 0;
    if (std::sscanf(rd.current.c_str(), "T%d %d", &x, &y) < 2) return fail(41227), false;
    s.pad[t].x = Clamp32(int64_t(x) * g.coordinateFactor);
    s.pad[t].y = Clamp32(int64_t(y) * g.coordinateFactor);
  }
  for (int i = 0; i < d.stacks; ++i)
    if (!readPadStack(d.name, s, d.terminals)) return false;
  return true;
}

} // namespace

// Overwrites the template's via padstacks in order, at most three. Returns the slot of the keyword
// that ended the section, or 0 at the end of the file or on an interrupt.
int ParseVia() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  g.viaSlots = 3;
  LogStr(LangStr(41280));
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    int r = pads::LineIn();
    LineWords w(rd.current, 2);
    int drill = 0, lines = 0, a = 0, b = 0;
    std::sscanf(rd.current.c_str(), "%s %d %d %d %d %s", w[0], &drill, &lines, &a, &b, w[1]);
    if (r != 0 || !rd.open) {
      // Marks the via decals as dealt with, so that ParseDec makes a footprint of each decal it
      // meets.
      g.decalCounter = g.viaSlots;
      return r;
    }
    const std::string name = w[0];
    Thru buffer{};
    for (int i = 0; i < lines; ++i) {
      r = pads::LineIn();
      // A section that ends inside a via returns before ThruPut, so a half-read via is not stored.
      if (r != 0 || !rd.open) {
        g.decalCounter = g.viaSlots;
        return r;
      }
      LineWords sw(rd.current, 1);
      int level = 0, size = 0, d = drill;
      if (std::sscanf(rd.current.c_str(), "%d %d %s %d", &level, &size, sw[0], &d) < 4) d = drill;
      size /= 38100;
      d /= 38100;
      uint8_t shape = PadShapeOf(sw[0]);
      // Here the hole is cut down to the pad, the reverse of readPadStack, which widens the pad. A
      // zero size therefore also means no hole.
      if (d > size) d = size;
      if (size == 0) {
        if (shape == PAD_SQUARE)
          size = 2;
        else
          shape = PAD_UNDEF;
      }
      const int32_t h = Clamp32(int64_t(size) * 38100 / 2);
      const int32_t e[4] = {h, h, h, h};
      SetPadOnLevels(buffer, shape, level, e, Clamp32(int64_t(d) * 38100 / 2));
    }
    Db hdr;
    DbGet(&hdr);
    // A via beyond the slots is logged and dropped; its lines are already consumed, so reading
    // goes on with the next one.
    if (++g.viaCounter > g.viaSlots || g.viaCounter > hdr.viaCount) {
      pads::LogLineError("%s", LangStr(41286));
      continue;
    }
    buffer.name = NameCreate(name.c_str());
    ThruPut(int16_t(g.viaCounter), &buffer);
    frame::StatusPrintf(6, LangStr(41283), g.viaCounter);
  }
}

// Reads each decal in the order headline, pieces, labels, terminals, pad stacks, and stores the
// footprint last. Returns the next section's slot, 0 at the end of the file or on an interrupt,
// and -1 on a bad line.
int ParseDec() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  g.viaSlots = g.unitsNoted ? 3 : 2;
  LogStr(LangStr(41210));
  pieceRecord() = Obs{};
  Sym &s = SymBuffer();
  int16_t footprint = 0;
  int r = 0;
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    r = pads::LineIn();
    const DecalLine d = readDecalLine(rd.current);
    if (r != 0 || !rd.open) break;
    if (d.values < 4 || d.values > 6) {
      OutFormat("Decal headline: numFields %d", d.values);
      return fail(41221);
    }
    if (d.terminals < 0 || d.terminals > SYM_MAX_PADS || d.pieces < 0 || d.stacks < 0 ||
        d.labels < 0)
      return fail(41222);
    // Decals counted within the via slots get no footprint: only their pad stacks matter, and
    // readPadStack puts those in the via padstacks.
    if (++g.decalCounter > g.viaSlots) {
      footprint = SymCreate();
      SymGet(footprint, &s);
    }
    s.hdr.pads = int16_t(d.terminals);
    for (int p = 0; p < d.pieces; ++p)
      if (!readPiece(footprint)) return -1;
    // Each label takes two lines, read only to keep the reader in step.
    for (int l = 0; l < d.labels; ++l) {
      if (pads::LineIn() != 0 || !rd.open) return fail(41225);
      if (pads::LineIn() != 0 || !rd.open) return fail(41225);
    }
    if (!readTerminalsAndStacks(d, s)) return -1;
    // A decal without terminals gets a single pad with the last padstack read; its Decal entry
    // records that the source had none.
    if (d.terminals == 0) {
      s.hdr.pads = 1;
      s.pad[1] = SymPad{};
      s.pad[1].name = 30002;
      s.pad[1].thru = g.lastPadstack;
    }
    if (g.decalCounter > g.viaSlots && footprint > 0) {
      // A terminal that no pad stack reached takes the decal's last one.
      for (int p = 1; p <= s.hdr.pads; ++p)
        if (s.pad[p].thru <= 0) {
          if (g.lastPadstack <= 0) return fail(41228);
          s.pad[p].thru = g.lastPadstack;
        }
      s.hdr.name = NameCreate(d.name.c_str());
      SymPut(footprint, &s);
      // The table is indexed by footprint number, so it grows to hold the new one.
      if (g.decals.size() <= size_t(footprint)) g.decals.resize(size_t(footprint) + 1);
      g.decals[footprint] = Decal{0, d.terminals == 0, d.name};
      g.decalByName.emplace(d.name, footprint);
      frame::StatusPrintf(7, LangStr(41260), int(footprint));
    }
  }
  // The closing steps go over the stored padstacks, footprints and obstacles, so they run only
  // once the whole section has been read.
  LogStr("addAllOtherPadstacks");
  addAllOtherPadstacks();
  MoveBottomDetails();
  return r;
}

} // namespace padsimp
