// The VKX reader's run, its prefix, the record dispatch and the parsers of
// the records.
//
// Every parser is entered with the token after its record keyword and
// returns with the record's closing parenthesis current; the dispatcher
// removes it. The element tables (vkx_records) read the elements that map a
// value onto a field; what needs the board (numbers and names of records,
// references, pads, pins, corners) is read here.
//
// The stores end the run on a record that breaks their rules. A file that
// the writer did not write can hold such a record, so every value that a
// store would refuse is checked here first: the record is warned about and
// left unstored, and the run goes on.
#include "translators/interchange/vkx_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/alternates/alt.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/library/libsym.h"
#include "boarddb/library/libthru.h"
#include "boarddb/obspieces/collect.h"
#include "boarddb/reconnect/pieces.h"
#include "boarddb/reconnect/rebuild.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/services/search.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/aperture.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/color.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/marker.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/pack.h"
#include "boarddb/stores/pinmap.h"
#include "boarddb/stores/strat.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "frame/dialogs.h"
#include "frame/status.h"
#include "translators/common/run_names.h"
#include "translators/common/status_lines.h"
#include "translators/interchange/vkx_lexer.h"
#include "translators/interchange/vkx_records.h"
#include "translators/interchange/vkx_words.h"

namespace xchgimp {
namespace {

using namespace xchg;

constexpr int kMaxNets = 10000, kMaxTexts = 32000, kMaxObs = 32000, kMaxPacks = 2000;
constexpr int kTextStringMax = 100;
constexpr int kMaxColors = 32767;
constexpr int kMaxThrus = 1000, kMaxSyms = 7500, kMaxComps = 7500;

// The run's state: what the prefix said, and what the parsers share.
struct RunState {
  int16_t version = 0;
  int16_t layers = 0, vias = 0; // 0: the prefix did not say
  int16_t majorRev = 0, minorRev = 0;
  bool reconnect = false; // a SEG record was read
  int nextThru = 1;       // the padstack of the next unnumbered THRU record
  int nextLevel = 0;      // the slot of the next unnumbered L record
  int segs = 0;
  Db hdr{};
  int16_t current = 0; // the layer slot or component being read
};

// A reference by name that may point forward, to a record later in the
// file: the mirror of a layer, the cluster and package of a component, as
// the writer names them under switch n. Kept until the body is read.
enum class Ref { Mirror, Cluster, Package };
struct NamedRef {
  Ref kind;
  int16_t index; // the layer slot or component that refers
  std::string name;
};
std::vector<NamedRef> g_refs;

RunState g;

void refresh() { DbGet(&g.hdr); }

ReadContext context() {
  refresh();
  ReadContext ctx;
  ctx.version = g.version;
  ctx.layerCount = g.hdr.layerCount;
  return ctx;
}

template <uint16_t Id, class... A> void statusMsg(int line, A... args) {
  char text[256];
  kv::MsgFormat<Id>(text, sizeof text, args...);
  tr::Status(line, text);
}

bool atClose() { return Lex.kind == LEX_CLOSE; }
bool opensElement() {
  return Lex.kind == LEX_KEY || Lex.kind == LEX_COORD || Lex.kind == LEX_STARS;
}

// The names a record's leading word and its N elements fill, in order
// (name, then nickname or part name, then library name); further ones are
// ignored.
struct NameSlots {
  uint32_t *slot[3] = {};
  int next = 0;
};
NameSlots g_names;

void nameSlots(uint32_t *first, uint32_t *second = nullptr, uint32_t *third = nullptr) {
  g_names = NameSlots{{first, second, third}, 0};
}

// A word standing as the record's next name, consumed.
void leadingName() {
  if (Lex.kind != LEX_WORD) return;
  if (g_names.next < 3 && g_names.slot[g_names.next])
    *g_names.slot[g_names.next++] = NameCreate(Lex.string);
  LexNext();
}

// An N element: true when the current element is one (read; the caller
// skips its end).
bool nameElement() {
  if (Lex.kind != LEX_KEY || Lex.value != KEY_N) return false;
  LexNext();
  leadingName();
  return true;
}

// Reads the elements of a record through its table until the record's
// closing parenthesis; a custom element goes to custom, which reads it
// from its keyword and leaves the rest for the skip. Tokens standing
// directly in the record are skipped.
template <class R> void readElements(R &rec, bool (*custom)(Custom, R &) = nullptr) {
  ReadContext ctx = context();
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    if (nameElement()) {
      LexSkip();
      continue;
    }
    Custom which = Custom::None;
    ReadResult r = ReadElement(rec, ctx, &which);
    if (r == ReadResult::Custom && custom) {
      if (!custom(which, rec)) return;
    } else if (r == ReadResult::Custom) {
      LexNext(); // into the element, which the skip then ends
    } else if (r == ReadResult::Unknown && DebugMode) {
      LexWarnMsg(43002);
    }
    LexSkip();
  }
}

// Leaves the rest of the current record unread, with its closing
// parenthesis current, from wherever inside it the reading stopped.
void abandonTo(int depth) {
  while (LexDepth() >= depth)
    LexNext();
}
constexpr int kRecordDepth = 3; // inside "(VKX (Begin (record"

// The record a numbered or unnumbered record addresses: 0 when it is to be
// skipped, -1 when it is to be created, else the record number.
int addressRecord(int count, int limit, uint16_t fullWarning) {
  if (Lex.kind == LEX_INT) {
    if (!LexRange(1, count + 1)) return 0;
    int n = Lex.value;
    LexNext();
    if (n > count) {
      if (count >= limit) {
        LexWarnMsg(fullWarning);
        return 0;
      }
      return -1;
    }
    return n;
  }
  if (count >= limit) {
    LexWarnMsg(fullWarning);
    return 0;
  }
  return -1;
}

// How the records of a kind are addressed: their count in the header, the
// most the board takes and the warning when it is full, the store's Create,
// and the status line that shows the count after a create (0: none).
struct Addressing {
  int16_t Db::*count;
  int limit;
  uint16_t fullWarning;
  int16_t (*create)();
  int statusLine;
};

// The record that the record being read addresses, created (and the new
// count shown with message CountMsg) when it is a new one; 0 when the
// record is to be skipped. created, when given, says whether it was made.
template <uint16_t CountMsg = 0>
int16_t addressOrCreate(const Addressing &a, bool *created = nullptr) {
  refresh();
  int n = addressRecord(g.hdr.*a.count, a.limit, a.fullWarning);
  if (n == 0) return 0;
  if (created) *created = n < 0;
  if (n > 0) return int16_t(n);
  const int16_t made = a.create();
  refresh();
  if constexpr (CountMsg != 0) statusMsg<CountMsg>(a.statusLine, int(g.hdr.*a.count));
  return made;
}

// ---- header, layers ----

void parseHeader() {
  ReadContext ctx = context();
  while (!atClose()) {
    if (!opensElement()) {
      LexWarnMsg(43110);
      LexNext();
      continue;
    }
    Db hdr;
    DbGet(&hdr);
    Custom which = Custom::None;
    // Drill sizes are written for a person to read; they are not read back.
    const ReadResult r = ReadElement(hdr, ctx, &which);
    if (r == ReadResult::Read)
      DbPut(&hdr);
    else if (r == ReadResult::Custom)
      LexNext();
    LexSkip();
  }
  DbGet(&g.hdr);
  if (g.hdr.DisplayPrecision == 60) {
    g.hdr.DisplayPrecision = g.hdr.UserDiv;
    DbPut(&g.hdr);
  }
}

bool levelCustom(Custom which, Lev &rec) {
  LexNext();
  if (which == Custom::LayerMirror) {
    if (Lex.kind == LEX_INT && Lex.value >= 0 && Lex.value < LEV_SLOTS)
      rec.mirror = uint8_t(Lex.value);
    else if (Lex.kind == LEX_INT)
      LexWarnMsg(43004);
    else if (Lex.kind == LEX_WORD)
      g_refs.push_back({Ref::Mirror, g.current, Lex.string});
  }
  return true;
}

void parseLevel() {
  refresh();
  int slot;
  uint32_t numberName = 0;
  if (Lex.kind == LEX_INT) {
    if (!LexRange(0, 30)) return;
    slot = Lex.value;
    numberName = NameCreate(Lex.string);
    LexNext();
  } else {
    slot = g.nextLevel++;
  }
  if (slot > g.hdr.layerCount) {
    LexWarnMsg(43116);
    return;
  }
  Lev rec;
  LevGet(int16_t(slot), &rec);
  rec.mirror = 0;
  g.current = int16_t(slot);
  if (g.version <= 4601) rec.nickname = rec.libName = 0;
  if (numberName) rec.name = numberName;
  nameSlots(&rec.name, &rec.nickname, &rec.libName);
  leadingName();
  readElements<Lev>(rec, &levelCustom);
  if (g.version <= 4601 && rec.flags == 0) rec.flags = LEV_FLAG_ETCH;
  // A nickname is at most four characters.
  if (rec.nickname && std::strlen(NameStr(rec.nickname)) > 4) {
    LexWarnMsg(43202);
    rec.nickname = 0;
  }
  LevPut(int16_t(slot), &rec);
}

// ---- nets ----

bool g_netFailed;

bool netCustom(Custom which, Net &rec) {
  LexNext();
  if (which != Custom::NetLayers) return true;
  int layer = -1;
  if (Lex.kind == LEX_WORD) {
    layer = LevFind(Lex.string);
    if (layer <= 0) {
      LexWarnMsg(43008);
      layer = -1;
    }
  } else if (Lex.kind == LEX_INT) {
    if (LexRange(0, 30)) layer = Lex.value;
  } else {
    LexWarnMsg(43007);
  }
  if (layer < 0) {
    g_netFailed = true;
    return false;
  }
  LexNext();
  uint32_t bit = 1u << ((layer - 2) & 31);
  if (LexBool())
    rec.layerMask |= bit;
  else
    rec.layerMask &= ~bit;
  return true;
}

void parseNet() {
  const int16_t n = addressOrCreate<43144>({&Db::netCount, kMaxNets, 43140, &NetCreate, 12});
  if (n == 0) return;
  Net rec;
  NetGet(int16_t(n), &rec);
  nameSlots(&rec.name);
  leadingName();
  g_netFailed = false;
  readElements<Net>(rec, &netCustom);
  if (g_netFailed) {
    abandonTo(kRecordDepth);
    return;
  }
  NetPut(int16_t(n), &rec);
}

// ---- connections and route pieces ----

struct ConnRead {
  std::unique_ptr<Conn> buf = std::make_unique<Conn>(); // zeroed: no ends, no corners
  Conn &conn() { return *buf; }
  int ends = 0;
  int layer = 0;
  uint32_t width = 1;
  bool endSet[2] = {false, false};
};

int16_t findComp() {
  if (Lex.kind == LEX_INT) {
    if (!LexRange(1, g.hdr.compCount)) return 0;
    return int16_t(Lex.value);
  }
  if (Lex.kind == LEX_WORD) {
    int16_t c = CompFind(Lex.string);
    if (c <= 0) LexWarnMsg(43149);
    return c > 0 ? c : 0;
  }
  LexWarnMsg(43007);
  return 0;
}

int16_t findPin(const Comp &comp) {
  int pads = comp.footprint > 0 ? SymPads(comp.footprint) : 0;
  if (Lex.kind == LEX_INT) {
    if (!LexRange(1, pads)) return 0;
    return int16_t(Lex.value);
  }
  if (Lex.kind == LEX_WORD) {
    for (int p = 1; p <= pads; ++p) {
      SymPad pad;
      SymGetPad(&comp, int16_t(p), &pad);
      if (pad.name && std::strcmp(NameStr(pad.name), Lex.string) == 0) return int16_t(p);
    }
  }
  LexWarnMsg(43153);
  return 0;
}

void readConnEnd(ConnRead &cr) {
  if (cr.ends == 2) {
    LexWarnMsg(43148);
    return;
  }
  // An end is known by its place: one written after the corners, or after
  // another end, is the second.
  const int end = cr.ends++ > 0 || cr.conn().corners > 0 ? 1 : 0;
  LexNext();
  int16_t comp = findComp();
  if (comp <= 0) return;
  Comp rec;
  CompGet(comp, &rec);
  LexNext();
  int16_t pin = findPin(rec);
  if (pin <= 0) return;
  Conn &c = cr.conn();
  (end == 0 ? c.compA : c.compB) = comp;
  (end == 0 ? c.pinA : c.pinB) = pin;
  cr.endSet[end] = true;
}

ConnCorner *lastCorner(ConnRead &cr, uint16_t warning) {
  Conn &c = cr.conn();
  if (c.corners == 0) {
    LexWarnMsg(warning);
    return nullptr;
  }
  return &c.corner[c.corners - 1];
}

void readConnElement(ConnRead &cr) {
  Conn &c = cr.conn();
  if (Lex.kind == LEX_COORD) {
    int32_t x = Lex.value;
    LexNext();
    if (Lex.kind != LEX_INT) {
      LexWarnMsg(43001);
      return;
    }
    if (c.corners >= CONN_MAX_CORNERS) return;
    ConnCorner &k = c.corner[c.corners++];
    k.x = x;
    k.y = Lex.value;
    k.info = (cr.width & CORNER_WIDTH_MASK) | (uint32_t(cr.layer) << CORNER_LAYER_SHIFT);
    return;
  }
  if (Lex.kind != LEX_KEY) return;
  int key = Lex.value;
  switch (key) {
  case KEY_NET: {
    LexNext();
    int16_t net = 0;
    if (Lex.kind == LEX_INT) {
      if (LexRange(1, g.hdr.netCount)) net = int16_t(Lex.value);
    } else if (Lex.kind == LEX_WORD) {
      net = NetFind(Lex.string);
      if (net <= 0) LexWarnMsg(43150), net = 0;
    } else {
      LexWarnMsg(43007);
    }
    if (net > 0) {
      Net n;
      NetGet(net, &n);
      c.net = net;
      cr.width = n.W;
    }
    return;
  }
  case KEY_P:
    readConnEnd(cr);
    return;
  case KEY_V: {
    ConnCorner *k = lastCorner(cr, 43152);
    LexNext();
    if (!k) return;
    if (Lex.kind != LEX_INT || Lex.value < 0) return (void)LexWarnMsg(43004);
    k->info = (k->info & ~CORNER_VIA_MASK) |
              ((uint32_t(Lex.value) << CORNER_VIA_SHIFT) & CORNER_VIA_MASK);
    return;
  }
  case KEY_LOCKED:
  case KEY_LATCHED:
  case KEY_ANYLOCK:
  case KEY_ARC: {
    ConnCorner *k = lastCorner(cr, 43151);
    LexNext();
    if (!k) return;
    uint32_t bits = key == KEY_LOCKED    ? CORNER_LOCKED
                    : key == KEY_LATCHED ? CORNER_LATCHED
                    : key == KEY_ARC     ? CORNER_ARC
                                         : CORNER_LOCKED | CORNER_LATCHED;
    if (LexBool())
      k->info |= bits;
    else
      k->info &= ~bits;
    return;
  }
  case KEY_L: {
    LexNext();
    if (!LexRange(0, g.hdr.layerCount)) return;
    cr.layer = Lex.value;
    if (c.corners > 0) {
      ConnCorner &k = c.corner[c.corners - 1];
      k.info = (k.info & ~CORNER_LAYER_MASK) | (uint32_t(cr.layer) << CORNER_LAYER_SHIFT);
    }
    return;
  }
  case KEY_W: {
    LexNext();
    if (Lex.kind != LEX_INT || Lex.value <= 0 || Lex.value > 0xFFFF) return (void)LexWarnMsg(43003);
    cr.width = uint32_t(Lex.value);
    if (c.corners > 0) {
      ConnCorner &k = c.corner[c.corners - 1];
      k.info = (k.info & ~CORNER_WIDTH_MASK) | cr.width;
    }
    return;
  }
  default:
    if (DebugMode) LexWarnMsg(43002);
  }
}

void readConn(ConnRead &cr) {
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    readConnElement(cr);
    LexSkip();
  }
}

// The connection store's rules for the corners of a route: vias of the
// board, and a width wherever the net has none to give.
bool cornersStorable(const Conn &c) {
  Net net;
  NetGet(c.net, &net);
  for (int k = 0; k + 1 < c.corners; ++k) {
    const uint32_t info = c.corner[k].info;
    if (((info & CORNER_VIA_MASK) >> CORNER_VIA_SHIFT) > uint32_t(g.hdr.viaCount)) return false;
    if ((info & CORNER_WIDTH_MASK) == 0 && net.W == 0) return false;
  }
  return true;
}

void parseConn() {
  refresh();
  if (g.hdr.connCount % 16 == 0) statusMsg<43146>(13, int(g.hdr.connCount));
  ConnRead cr;
  readConn(cr);
  Conn &c = cr.conn();
  // Ends are kept by their place: a connection that reaches a component at
  // either end is one the board needs, so it is stored with the end it has.
  if (!cr.endSet[0] && !cr.endSet[1]) {
    LexWarnMsg(43201);
    return;
  }
  if (c.net <= 0 || !cornersStorable(c)) {
    LexWarnMsg(43202);
    return;
  }
  int16_t n = ConnCreate();
  ConnPut(n, &c);
  refresh();
}

void parseSeg() {
  g.reconnect = true;
  if (++g.segs % 16 == 0) statusMsg<43161>(13, g.segs);
  refresh();
  ConnRead cr;
  readConn(cr);
  SegAdd(&cr.conn());
}

// ---- owners, obstacles ----

// The owner of an obstacle or a text from its Sym or Comp element: a
// footprint index, or minus a component index.
void readOwner(int16_t &owner) {
  const bool sym = Lex.value == KEY_SYM;
  LexNext();
  if (sym && atClose()) {
    owner = 0;
    return;
  }
  const int count = sym ? g.hdr.symCount : g.hdr.compCount;
  int16_t found = 0;
  if (Lex.kind == LEX_INT) {
    if (LexRange(1, count)) found = int16_t(Lex.value);
  } else if (Lex.kind == LEX_WORD) {
    found = sym ? SymFind(Lex.string) : CompFind(Lex.string);
    if (found <= 0) LexWarnMsg(sym ? 43156 : 43158), found = 0;
  } else {
    LexWarnMsg(43007);
  }
  if (found > 0) owner = sym ? found : int16_t(-found);
}

int16_t ownerFootprint(int16_t owner) {
  if (owner > 0) return owner;
  Comp c;
  CompGet(int16_t(-owner), &c);
  return c.footprint;
}

void readObsPin(Obs &rec) {
  LexNext();
  if (rec.owner == 0) return (void)LexWarnMsg(43162);
  const int16_t sym = ownerFootprint(rec.owner);
  const int pads = sym > 0 ? SymPads(sym) : 0;
  if (Lex.kind == LEX_INT) {
    if (LexRange(1, pads)) rec.net = int16_t(-Lex.value);
    return;
  }
  if (Lex.kind == LEX_WORD && sym > 0) {
    auto buf = std::make_unique<Sym>();
    SymGet(sym, buf.get());
    for (int p = pads; p >= 1; --p)
      if (buf->pad[p].name && std::strcmp(NameStr(buf->pad[p].name), Lex.string) == 0) {
        rec.net = int16_t(-p);
        return;
      }
  }
  LexWarnMsg(43164);
}

void readObsNet(Obs &rec) {
  switch (Lex.value) {
  case KEY_NONET:
    rec.net = OBS_NO_NET;
    LexNext();
    return;
  case KEY_ANYNET:
    rec.net = 0;
    LexNext();
    return;
  case KEY_P:
    readObsPin(rec);
    return;
  default:
    break;
  }
  LexNext();
  if (Lex.kind == LEX_INT) {
    if (LexRange(1, g.hdr.netCount)) rec.net = int16_t(Lex.value);
  } else if (Lex.kind == LEX_WORD) {
    int16_t n = NetFind(Lex.string);
    if (n > 0)
      rec.net = n;
    else
      LexWarnMsg(43160);
  } else {
    LexWarnMsg(43007);
  }
}

// Corners beyond the store's thousand are dropped: the outline keeps its
// first thousand.
void readObsCorner(Obs &rec) {
  if (Lex.kind == LEX_COORD || Lex.kind == LEX_STARS) {
    const int32_t x = Lex.kind == LEX_STARS ? kUnset : Lex.value;
    LexNext();
    int32_t y;
    if (Lex.kind == LEX_INT)
      y = Lex.value;
    else if (Lex.kind == LEX_WORD && std::strcmp(Lex.string, kUnsetWord) == 0)
      y = kUnset;
    else
      return (void)LexWarnMsg(43001);
    if (rec.corners >= OBS_MAX_CORNERS) return;
    ObsCorner &k = rec.corner[rec.corners++];
    k = ObsCorner{};
    k.x = x;
    k.y = y;
    return;
  }
  const int key = Lex.value;
  LexNext();
  if (rec.corners == 0) return (void)LexWarnMsg(43010);
  ObsCorner &k = rec.corner[rec.corners - 1];
  if (key == KEY_WIDTH) {
    if (Lex.kind == LEX_INT && Lex.value >= 0 && Lex.value <= 0x7FFF)
      k.Width = int16_t(Lex.value);
    else
      LexWarnMsg(43004);
  } else {
    k.direction = key == KEY_CW ? 0x1 : 0x2;
  }
}

bool obsCustom(Custom which, Obs &rec) {
  switch (which) {
  case Custom::Owner:
    readOwner(rec.owner);
    break;
  case Custom::ObsNet:
    readObsNet(rec);
    break;
  case Custom::ObsCorners:
    readObsCorner(rec);
    break;
  default:
    LexNext();
    break;
  }
  return true;
}

// The obstacle store's rules: a corner at least, a layer and a net of the
// board, and a circle as its three corners.
bool obsStorable(const Obs &o) {
  if (o.corners < 1 || o.layer > g.hdr.layerCount || o.width < 0) return false;
  if (o.net > 0 && o.net > g.hdr.netCount) return false;
  if (o.flags & 0x4) {
    if (o.corners != 3 || o.corner[2].x != o.corner[0].x || o.corner[2].y != o.corner[0].y ||
        o.corner[1].direction == 0)
      return false;
  }
  return true;
}

void parseObs() {
  bool created = false;
  const int16_t n =
      addressOrCreate<43163>({&Db::obsCount, kMaxObs, 43141, &ObsCreate, 14}, &created);
  if (n == 0) return;
  auto rec = std::make_unique<Obs>();
  ObsGet(int16_t(n), rec.get());
  nameSlots(&rec->name);
  leadingName();
  rec->corners = 0;
  readElements<Obs>(*rec, &obsCustom);
  if (rec->layer == 0) rec->net = OBS_NO_NET;
  if (!obsStorable(*rec)) {
    LexWarnMsg(43202);
    if (created) ObsDelete(int16_t(n));
    return;
  }
  ObsPut(int16_t(n), rec.get());
}

bool textCustom(Custom which, Text &rec) {
  if (which == Custom::Owner)
    readOwner(rec.owner);
  else
    LexNext();
  return true;
}

// ---- footprints, packages ----

// A footprint pad: false when the pad is not to be taken (it failed before
// its padstack was known).
bool readSymPad(SymPad &pad) {
  LexNext();
  if (Lex.kind == LEX_WORD) {
    pad.name = NameCreate(Lex.string);
    LexNext();
  } else if (Lex.kind == LEX_INT) {
    LexNext();
    if (Lex.kind == LEX_KEY && Lex.value == KEY_N) {
      LexNext();
      if (Lex.kind == LEX_WORD) pad.name = NameCreate(Lex.string);
      LexSkip();
    }
  } else {
    LexWarnMsg(43007);
    return false;
  }
  int32_t xy[2];
  for (int32_t &v : xy) {
    if (Lex.kind != LEX_INT) {
      LexWarnMsg(43001);
      return false;
    }
    v = Lex.value;
    LexNext();
  }
  pad.x = xy[0];
  pad.y = xy[1];
  int16_t thru = 0;
  if (Lex.kind == LEX_INT) {
    if (!LexRange(1, g.hdr.thruCount)) return false;
    thru = int16_t(Lex.value);
  } else if (Lex.kind == LEX_WORD) {
    thru = ThruFind(Lex.string);
    if (thru < 1) thru = DbLoadThru(Lex.string);
    refresh();
    if (thru < 1) {
      LexWarnMsg(43009);
      return false;
    }
  } else {
    LexWarnMsg(43007);
    return false;
  }
  pad.thru = thru;
  LexNext();
  while (Lex.kind == LEX_KEY) {
    const int key = Lex.value;
    LexNext();
    if (key == KEY_EXITRULE && Lex.kind == LEX_WORD) {
      if (std::strcmp(Lex.string, "Any") == 0)
        pad.rules |= 0x1;
      else if (std::strcmp(Lex.string, "Long") == 0)
        pad.rules |= 0x2;
    } else if (key == KEY_PREFERREDTHERMAL || key == KEY_PREFERREDTHERMALRELIEF) {
      pad.rules |= SYMPAD_RULE_PREF_THERMAL;
    } else if (key == KEY_FORCEDTHERMAL || key == KEY_FORCEDTHERMALRELIEF) {
      pad.rules |= SYMPAD_RULE_FORCED_THERMAL;
    } else if (key == KEY_VIAUNDER) {
      pad.options |= SYMPAD_OPT_VIAUNDER;
    }
    LexSkip();
  }
  return true;
}

void parseSym() {
  const int16_t n = addressOrCreate<43425>({&Db::symCount, kMaxSyms, 43424, &SymCreate, 10});
  if (n == 0) return;
  auto rec = std::make_unique<Sym>();
  SymGet(int16_t(n), rec.get());
  nameSlots(&rec->hdr.name);
  leadingName();
  ReadContext ctx = context();
  const int stored = rec->hdr.pads;
  int read = 0, bare = 0;
  // Integers standing in the record carry the values of the Uid element.
  int32_t *const carried[] = {&rec->hdr.carried[2], &rec->hdr.carried[3], &rec->hdr.carried[0],
                              &rec->hdr.carried[1]};
  while (!atClose()) {
    if (Lex.kind == LEX_INT) {
      if (bare < 4) *carried[bare++] = Lex.value;
      LexNext();
      continue;
    }
    if (!opensElement()) {
      LexWarnMsg(43006);
      LexNext();
      continue;
    }
    Custom which = Custom::None;
    if (nameElement()) {
    } else if (ReadElement(rec->hdr, ctx, &which) == ReadResult::Custom &&
               which == Custom::SymPads) {
      if (read >= SYM_MAX_PADS) {
        LexWarnMsg(43426);
      } else {
        SymPad pad = read < stored ? rec->pad[read + 1] : SymPad{};
        // A new pad needs a padstack and a name; a stored one keeps what
        // it had where the element failed.
        if (readSymPad(pad) || read < stored) {
          if (read >= stored && (pad.thru < 1 || pad.name == 0))
            LexWarnMsg(43202);
          else
            rec->pad[++read] = pad;
        }
      }
    }
    LexSkip();
  }
  rec->hdr.pads = int16_t(std::max(stored, read));
  SymPut(int16_t(n), rec.get());
}

uint32_t pinText() {
  if (Lex.kind == LEX_WORD || Lex.kind == LEX_INT) return NameCreate(Lex.string);
  LexWarnMsg(43007);
  return 0;
}

bool readPackPin(PackPin &pin) {
  LexNext();
  uint32_t gate = pinText();
  if (!gate) return false;
  LexNext();
  uint32_t name = pinText();
  if (!name) return false;
  pin.gate = gate;
  pin.name = name;
  LexNext();
  if (!LexRange(0, 100)) return true;
  pin.gateNum = uint8_t(Lex.value);
  LexNext();
  if (!LexRange(0, 2000)) return true;
  pin.value = int16_t(Lex.value);
  return true;
}

void parsePack() {
  const int16_t n = addressOrCreate({&Db::packCount, kMaxPacks, 43474, &PackCreate, 0});
  if (n == 0) return;
  auto rec = std::make_unique<Pack>();
  PackGet(int16_t(n), rec.get());
  nameSlots(&rec->hdr.name);
  leadingName();
  ReadContext ctx = context();
  const int stored = rec->hdr.pins;
  int read = 0;
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    Custom which = Custom::None;
    if (nameElement()) {
    } else if (ReadElement(rec->hdr, ctx, &which) == ReadResult::Custom &&
               which == Custom::PackPins) {
      if (read >= PACK_MAX_PINS) {
        LexWarnMsg(43426);
      } else {
        PackPin pin = read < stored ? rec->pin[read + 1] : PackPin{};
        if (readPackPin(pin) || read < stored) rec->pin[++read] = pin;
      }
    }
    LexSkip();
  }
  rec->hdr.pins = int16_t(std::max(stored, read));
  PackPut(int16_t(n), rec.get());
}

// ---- texts, notes ----

// The text store's rules, so that a text it would refuse is left out.
bool textStorable(const Text &t) {
  return t.type <= 8 && t.W >= 0 && t.H >= 0 && t.Rad >= 0 && t.layer <= g.hdr.layerCount &&
         t.Aspect >= 1 && t.Aspect <= 1000 && t.CharRot >= 0 && t.CharRot <= 21600 &&
         !(t.owner < 0 && -t.owner > g.hdr.compCount) && t.owner <= g.hdr.symCount;
}

// A new text is created only once it has been read and found storable: the
// store has no delete, so a refused text would stay on the board as a blank.
void parseText() {
  refresh();
  int n = addressRecord(g.hdr.textCount, kMaxTexts, 43142);
  if (n == 0) return;
  Text rec;
  if (n > 0)
    TextGet(int16_t(n), &rec);
  else
    DbDefault(KIND_TEXT, &rec, int16_t(g.hdr.textCount + 1));
  const uint32_t before = rec.name;
  nameSlots(&rec.name);
  leadingName();
  readElements<Text>(rec, &textCustom);
  if (rec.name != before) lstrCpy(rec.string, kTextStringMax + 1, NameStr(rec.name));
  refresh();
  if (!textStorable(rec)) {
    statusMsg<43166>(15, int(g.hdr.textCount));
    return (void)LexWarnMsg(43202);
  }
  if (n < 0) {
    n = TextCreate();
    refresh();
    statusMsg<43165>(15, int(g.hdr.textCount));
  }
  statusMsg<43166>(15, int(g.hdr.textCount));
  TextPut(int16_t(n), &rec);
}

void parseNote() {
  if (Lex.kind == LEX_WORD) {
    NoteCreate(Lex.string);
    LexNext();
  } else {
    LexWarnMsg(43182);
  }
}

// ---- padstacks, components ----

void parseThru() {
  refresh();
  int n;
  if (Lex.kind == LEX_INT) {
    if (!LexRange(1, g.hdr.thruCount + 1)) return;
    n = Lex.value;
    LexNext();
  } else {
    n = g.nextThru++;
  }
  if (n > g.hdr.thruCount) {
    if (g.hdr.thruCount >= kMaxThrus) return (void)LexWarnMsg(43419);
    n = ThruCreate();
    refresh();
    statusMsg<43420>(9, int(g.hdr.thruCount));
  }
  Thru rec;
  ThruGet(int16_t(n), &rec);
  nameSlots(&rec.name);
  leadingName();
  ReadContext ctx = context();
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    if (nameElement()) {
    } else if (Lex.kind == LEX_KEY && Lex.value == KEY_L) {
      LexNext();
      if (LexRange(1, g.hdr.layerCount)) {
        int slot = Lex.value;
        LexNext();
        while (!atClose()) {
          if (!opensElement()) {
            LexNext();
            continue;
          }
          ReadElement(rec.pad[slot], ctx);
          LexSkip();
        }
      }
    } else {
      ReadElement(rec, ctx);
    }
    LexSkip();
  }
  Thru stored;
  ThruGet(int16_t(n), &stored);
  // Thermal and annular pads have one extent: a pad read with four
  // different ones keeps the shape it had.
  for (int slot = 1; slot <= g.hdr.layerCount && slot < LEV_SLOTS; ++slot) {
    const PadShape &p = rec.pad[slot];
    if ((p.shape == PAD_THERMAL || p.shape == PAD_ANNULAR) &&
        (p.extent[1] != p.extent[0] || p.extent[2] != p.extent[0] || p.extent[3] != p.extent[0])) {
      LexWarnMsg(43202);
      rec.pad[slot] = stored.pad[slot];
    }
  }
  ThruPut(int16_t(n), &rec);
}

bool compCustom(Custom which, Comp &rec) {
  LexNext();
  switch (which) {
  case Custom::CompSym:
    if (Lex.kind == LEX_INT) {
      if (LexRange(1, g.hdr.symCount)) rec.footprint = int16_t(Lex.value);
    } else if (Lex.kind == LEX_WORD) {
      int16_t s = SymFind(Lex.string);
      if (s <= 0) {
        s = DbLoadSym(Lex.string, "");
        if (s > 0) {
          Db hdr;
          DbGet(&hdr);
          hdr.flags |= 0x200;
          DbPut(&hdr);
        } else {
          LexWarnMsg(43009);
        }
      }
      if (s > 0) rec.footprint = s;
      refresh();
    } else {
      LexWarnMsg(43007);
    }
    break;
  case Custom::CompCluster:
    if (Lex.kind == LEX_WORD)
      g_refs.push_back({Ref::Cluster, g.current, Lex.string});
    else if (LexRange(0, COMP_MAX))
      rec.Cluster = int16_t(Lex.value);
    break;
  case Custom::CompPackage:
    if (Lex.kind == LEX_WORD)
      g_refs.push_back({Ref::Package, g.current, Lex.string});
    else if (LexRange(0, g.hdr.packCount))
      rec.package = int16_t(Lex.value);
    break;
  default:
    break;
  }
  return true;
}

void parseComp() {
  const int16_t n = addressOrCreate<43436>({&Db::compCount, kMaxComps, 43433, &CompCreate, 11});
  if (n == 0) return;
  Comp rec;
  CompGet(int16_t(n), &rec);
  g.current = int16_t(n);
  nameSlots(&rec.name, &rec.partName);
  leadingName();
  readElements<Comp>(rec, &compCustom);
  if (rec.footprint <= 0 && rec.partName) {
    AltPush();
    AltPop(DbLoadPart(int16_t(n), &rec) == 1 ? 1 : 0);
  }
  refresh();
  if (rec.footprint <= 0) {
    LexWarnMsg(43439);
    // A board without footprints cannot take footprint 1.
    rec.footprint = g.hdr.symCount >= 1 ? 1 : 0;
  }
  CompPut(int16_t(n), &rec);
}

// ---- strategies, colours ----

void readSfBox(Sf &sf) {
  if (!LexRange(50, 500)) return;
  sf.BoxWidth = int16_t(Lex.value);
  LexNext();
  if (!LexRange(50, 500)) return;
  sf.BoxHeight = int16_t(Lex.value);
  LexNext();
  if (!LexRange(0, 100)) return;
  sf.widthPercent = uint8_t(Lex.value);
  sf.widthPart = int16_t(Lex.value * sf.BoxWidth / 100);
  LexNext();
  if (!LexRange(0, 100)) return;
  sf.heightPercent = uint8_t(Lex.value);
  sf.heightPart = int16_t(Lex.value * sf.BoxHeight / 100);
}

// The elements of a record or of a part of one (a wrapper passed as it is
// made), each read into it; an element that names nothing known is skipped.
template <class Part> void readPart(Part &&part) {
  ReadContext ctx = context();
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    ReadElement(part, ctx);
    LexSkip();
  }
}

void readSfElement(Sf &sf) {
  const int key = Lex.kind == LEX_KEY ? Lex.value : -1;
  LexNext();
  switch (key) {
  case KEY_N:
    if (Lex.kind == LEX_WORD) {
      std::memset(sf.N, 0, sizeof sf.N);
      lstrCpy(sf.N, sizeof sf.N, Lex.string);
    }
    break;
  case KEY_DIAG: {
    const int v = Lex.kind == LEX_WORD ? ValueOf(WordList::Diag, Lex.string) : -1;
    if (v < 0)
      LexWarnMsg(43351);
    else
      sf.Diag = uint16_t((sf.Diag & ~0x3u) | unsigned(v));
    break;
  }
  case KEY_DIR:
    for (uint8_t &d : sf.DirOrder) {
      if (atClose()) break;
      int v = Lex.kind == LEX_WORD ? ValueOf(WordList::Direction, Lex.string) : -1;
      if (v < 0) {
        if (DebugMode) LexWarnMsg(43353);
        v = 0;
      }
      d = uint8_t(v);
      LexNext();
    }
    break;
  case KEY_PASS:
    if (LexRange(0, SF_PASSES - 1)) {
      const int i = Lex.value;
      LexNext();
      readPart(SfPass{sf, i});
    }
    break;
  case KEY_L:
    if (LexRange(1, g.hdr.layerCount)) {
      const int i = Lex.value;
      LexNext();
      readPart(SfLayer{sf, i});
    }
    break;
  case KEY_BOX:
    readSfBox(sf);
    break;
  case KEY_EDGECOLOR:
  case KEY_BACKGROUNDCOLOR:
  case KEY_OUTLINECOLOR:
  case KEY_NAMECOLOR:
  case KEY_HIGHLIGHTCOLOR: {
    if (Lex.kind != LEX_INT) return (void)LexWarnMsg(43001);
    int32_t &c = key == KEY_EDGECOLOR         ? sf.EdgeColor
                 : key == KEY_BACKGROUNDCOLOR ? sf.BackgroundColor
                 : key == KEY_OUTLINECOLOR    ? sf.OutlineColor
                 : key == KEY_NAMECOLOR       ? sf.NameColor
                                              : sf.HighlightColor;
    c = Lex.value;
    break;
  }
  default:
    if (DebugMode) LexWarnMsg(43002);
  }
}

void parseSF() {
  if (!LexRange(0, 8)) return;
  const uint8_t number = uint8_t(Lex.value);
  LexNext();
  Db hdr;
  DbGet(&hdr);
  const uint8_t saved = hdr.curSf;
  hdr.curSf = number;
  DbPut(&hdr);
  refresh();
  Sf sf;
  SfGet(&sf);
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    readSfElement(sf);
    LexSkip();
  }
  SfPut(&sf);
  DbGet(&hdr);
  hdr.curSf = saved;
  DbPut(&hdr);
}

void parsePs() {
  ReadContext ctx = context();
  Ps ps;
  PsGet(&ps);
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    if (Lex.kind == LEX_KEY && Lex.value == KEY_PASS) {
      LexNext();
      if (LexRange(0, PS_PASSES - 1)) {
        const int i = Lex.value;
        LexNext();
        readPart(PsPass{ps, i});
      }
    } else {
      ReadElement(ps, ctx);
    }
    LexSkip();
  }
  PsPut(&ps);
}

// One value of a colour entry: its keyword and an integer, in their place.
bool colorValue(int key, uint16_t missing, uint16_t notInt, int32_t &out) {
  if (Lex.kind != LEX_KEY || Lex.value != key) {
    LexWarnMsg(missing);
    return false;
  }
  LexNext();
  if (Lex.kind != LEX_INT) {
    LexWarnMsg(notInt);
    return false;
  }
  out = Lex.value;
  LexSkip();
  return true;
}

void parseColorEntry(int cls) {
  LexNext();
  int32_t layer, group, value;
  if (!colorValue(KEY_L, 43371, 43370, layer) || !colorValue(KEY_GROUP, 43373, 43372, group) ||
      !colorValue(KEY_VALUE, 43375, 43374, value))
    return;
  Color c{};
  c.cls = uint8_t(cls);
  c.L = uint8_t(layer);
  c.Group = uint8_t(group);
  c.Value = uint32_t(value);
  if (cls == 5 || cls == 6) {
    const uint16_t warning = cls == 5 ? 43376 : 43377;
    if (Lex.kind != LEX_KEY) return (void)LexWarnMsg(warning);
    if (Lex.value == KEY_KIND) {
      LexNext();
      if (Lex.kind == LEX_INT && Lex.value >= 0 && Lex.value <= 255)
        c.subKind = uint8_t(Lex.value);
      else
        LexWarnMsg(43001);
    } else {
      Color probe = c;
      probe.subKind = 255;
      ReadElement(probe, context());
      if (probe.subKind == 255)
        LexWarnMsg(warning);
      else
        c.subKind = probe.subKind;
    }
  }
  int16_t index = DbColorFind(&c);
  if (index <= 0) {
    refresh();
    if (g.hdr.colorCount >= kMaxColors) return (void)LexWarnMsg(43202);
    index = DbColorCreate();
  }
  DbColorPut(index, &c);
}

void parseColor() {
  while (!atClose()) {
    if (Lex.kind != LEX_KEY) {
      LexNext();
      continue;
    }
    const int cls = ColorClassOf(Lex.value);
    const int depth = LexDepth();
    if (cls >= 0) parseColorEntry(cls);
    abandonTo(depth);
    LexSkip();
  }
}

// ---- markers, reports, apertures, pin maps, attributes ----

int errorKindByName(const char *word) {
  for (int i = 1; i <= 31; ++i)
    if (std::strcmp(LangStr(ErrorTypeName(int16_t(i))), word) == 0) return i;
  return 0;
}

void readErrObject(Error &e) {
  LexNext();
  uint8_t *kinds[] = {&e.kind1, &e.kind2};
  for (uint8_t *k : kinds) {
    if (atClose()) return;
    const char *w = Lex.kind == LEX_WORD ? Lex.string : "";
    if (std::strcmp(w, "COMP") == 0)
      *k = 10;
    else if (std::strcmp(w, "CONN") == 0)
      *k = 12;
    else if (std::strcmp(w, "OBS") == 0)
      *k = 13;
    else
      LexWarnMsg(43002);
    LexNext();
  }
}

// False when the marker is to be left as it was: an ErrKind number out of
// range stops the record.
bool readErrKind(Error &e) {
  LexNext();
  if (Lex.kind == LEX_INT) {
    if (!LexRange(1, 32)) return false;
    e.ErrKind = uint8_t(Lex.value);
  } else if (Lex.kind == LEX_WORD) {
    e.ErrKind = uint8_t(errorKindByName(Lex.string));
  }
  return true;
}

void parseError() {
  refresh();
  int n = addressRecord(g.hdr.errorCount, 32, 43176);
  if (n == 0) return;
  // A new marker is made only once it is known to be whole.
  Error e{};
  if (n > 0) DbErrorGet(int16_t(n), &e);
  uint32_t unnamed = 0; // a marker has no name of its own to keep
  nameSlots(&unnamed);
  leadingName();
  ReadContext ctx = context();
  while (!atClose()) {
    if (!opensElement()) {
      LexNext();
      continue;
    }
    if (nameElement()) {
    } else if (Lex.kind == LEX_KEY && Lex.value == KEY_ERRKIND) {
      if (!readErrKind(e)) return abandonTo(kRecordDepth);
    } else {
      Custom which = Custom::None;
      if (ReadElement(e, ctx, &which) == ReadResult::Custom && which == Custom::ErrObject)
        readErrObject(e);
    }
    LexSkip();
  }
  if (e.ErrKind < 1 || e.ErrKind > 32 || e.L > g.hdr.layerCount) return (void)LexWarnMsg(43202);
  if (n < 0) {
    n = DbErrorCreate();
    refresh();
    statusMsg<43178>(16, int(g.hdr.errorCount));
  }
  DbErrorPut(int16_t(n), &e);
}

void parseReport() {
  refresh();
  int n;
  if (Lex.kind == LEX_INT) {
    if (!LexRange(1, g.hdr.rptCount + 1)) return;
    n = Lex.value;
    LexNext();
  } else {
    n = g.hdr.rptCount + 1;
  }
  if (n > g.hdr.rptCount && g.hdr.rptCount >= 1000) return (void)LexWarnMsg(43171);
  statusMsg<43172>(17, n);
  AltPush();
  Rpt rec{};
  if (n > g.hdr.rptCount) {
    int16_t number = AltPut(18, int16_t(n), 0, &rec);
    AltHeader h{};
    AltLoad(number, &h, &rec);
    h.flags |= 0x1;
    AltStore(&h, &rec);
  }
  AltGet(18, int16_t(n), &rec);
  readPart(rec);
  AltPut(18, int16_t(n), 0, &rec);
  AltPop(1);
}

void parseAperture() {
  if (Lex.kind == LEX_INT) {
    statusMsg<43173>(19, int(Lex.value));
    LexNext();
  }
  App a{};
  readPart(a);
  const unsigned dcode = a.dcode & 0xFFFF;
  refresh();
  if (dcode < 10 || dcode > 2001 || g.hdr.appCount >= 2000) return (void)LexWarnMsg(43202);
  DbAppPut(DbAppCreate(), &a);
}

void parsePinMap() {
  if (Lex.kind == LEX_INT) {
    statusMsg<43173>(18, int(Lex.value));
    LexNext();
  }
  PinMap m{};
  readPart(m);
  // The map holds components by their ids, which are negative.
  if (m.DbUID >= 0) return (void)LexWarnMsg(43202);
  PinMapPut(&m);
}

int wordValue(WordList list) { return Lex.kind == LEX_WORD ? ValueOf(list, Lex.string) : -1; }

void ParseAttr() {
  const int owner = wordValue(WordList::AttrOwnerKind);
  if (owner < 0) return (void)LexWarnMsg(43002);
  LexNext();
  if (Lex.kind != LEX_INT || Lex.value < 0 || Lex.value > 32767) return (void)LexWarnMsg(43004);
  const int16_t index = int16_t(Lex.value);
  LexNext();
  int second = wordValue(WordList::AttrSecondKind);
  int16_t sub = 0;
  if (second >= 0) {
    LexNext();
    if (Lex.kind != LEX_INT) return (void)LexWarnMsg(43001);
    if (second != 22 && Lex.value < 0) return (void)LexWarnMsg(43004);
    sub = int16_t(Lex.value);
    LexNext();
  } else {
    second = 0;
  }
  const int kind = wordValue(WordList::AttrKind);
  if (kind < 0) return (void)LexWarnMsg(43002);
  LexNext();
  Attr a{};
  AttrGet(uint8_t(kind), uint8_t(owner), index, sub, &a);
  a.kind = uint8_t(kind);
  a.ownerKind = uint8_t(owner);
  a.owner = index;
  a.sub = sub;
  a.secondKind = uint8_t(second);
  if (Lex.kind != LEX_WORD) return (void)LexWarnMsg(43007);
  a.string = NameCreate(Lex.string);
  LexNext();
  if (Lex.kind != LEX_INT) return (void)LexWarnMsg(43001);
  a.value = Lex.value;
  LexNext();
  if (Lex.kind == LEX_WORD && std::strcmp(Lex.string, "UID") == 0) {
    LexNext();
    if (Lex.kind != LEX_INT) return (void)LexWarnMsg(43004);
    a.Uid = Lex.value;
    LexNext();
  }
  AttrPut(&a);
}

// ---- prefix, body ----

void parsePrefix() {
  while (!(Lex.kind == LEX_KEY && Lex.value == KEY_VKX))
    LexNext();
  LexNext();
  while (!(Lex.kind == LEX_KEY && Lex.value == KEY_BEGIN)) {
    if (Lex.kind != LEX_KEY) {
      LexWarnMsg(43102);
      while (Lex.kind != LEX_KEY)
        LexNext();
      continue;
    }
    int key = Lex.value;
    LexNext();
    switch (key) {
    case KEY_VERSION:
      g.version = int16_t(Lex.value);
      statusMsg<43105>(6, int(g.version));
      break;
    case KEY_L:
      if (LexRange(1, 30)) {
        g.layers = int16_t(Lex.value);
        statusMsg<43104>(7, int(g.layers));
      }
      break;
    case KEY_V:
      if (LexRange(1, 250)) {
        g.vias = int16_t(Lex.value);
        statusMsg<43106>(8, int(g.vias));
      }
      break;
    case KEY_MAJORREV:
    case KEY_MINORREV:
      if (Lex.kind == LEX_INT)
        (key == KEY_MAJORREV ? g.majorRev : g.minorRev) = int16_t(Lex.value);
      else
        LexWarnMsg(43001);
      break;
    case KEY_ERROR:
      break;
    default:
      LexWarnMsg(43002);
    }
    LexSkip();
  }
  LexNext();
}

void dispatch(int key) {
  switch (key) {
  case KEY_HEADER:
    parseHeader();
    break;
  case KEY_L:
    parseLevel();
    break;
  case KEY_NET:
    parseNet();
    break;
  case KEY_C:
    parseConn();
    break;
  case KEY_SEG:
    parseSeg();
    break;
  case KEY_TEXT:
    parseText();
    break;
  case KEY_NOTE:
    parseNote();
    break;
  case KEY_THRU:
  case KEY_PADSTACK:
    parseThru();
    break;
  case KEY_COMP:
    parseComp();
    break;
  case KEY_SYM:
    parseSym();
    break;
  case KEY_PACKAGE:
    parsePack();
    break;
  case KEY_OBS:
    parseObs();
    break;
  case KEY_STRAT:
    parseSF();
    break;
  case KEY_PLACESTRAT:
    parsePs();
    break;
  case KEY_COLOR:
    parseColor();
    break;
  case KEY_ERR:
    parseError();
    break;
  case KEY_REPORT:
    parseReport();
    break;
  case KEY_APERTURE:
    parseAperture();
    break;
  case KEY_PINMAP:
    parsePinMap();
    break;
  case KEY_ATTR:
    ParseAttr();
    break;
  default:
    if (DebugMode) LexWarnMsg(43002);
  }
}

void parseBody() {
  while (!(Lex.kind == LEX_KEY && Lex.value == KEY_END)) {
    if (Lex.kind != LEX_KEY) {
      LexWarnMsg(43180);
      while (Lex.kind != LEX_KEY)
        LexNext();
      continue;
    }
    int key = Lex.value;
    LexNext();
    dispatch(key);
    LexSkip();
  }
  refresh();
  statusMsg<43184>(13, int(g.hdr.connCount));
  statusMsg<43185>(14, int(g.hdr.obsCount));
  // The closing parenthesis of End, and nothing after it.
  LexNext();
}

// The record a named reference names: 0 for the empty name (no record),
// -1 with a warning when the board has none of that name.
template <uint16_t NotFound>
int16_t resolved(const std::string &name, int16_t (*find)(const char *)) {
  if (name.empty()) return 0;
  int16_t found = find(name.c_str());
  if (found > 0) return found;
  char text[256];
  kv::MsgFormat<NotFound>(text, sizeof text, name.c_str());
  LexWarn(text);
  return -1;
}

// Gives the named references their records, now that every record of the
// file is on the board; a name the board lacks leaves the field as read.
void resolveNamedRefs() {
  for (const NamedRef &r : g_refs) {
    if (r.kind == Ref::Mirror) {
      int16_t mirror = resolved<43203>(r.name, &LevFind);
      if (mirror < 0) continue;
      Lev lev;
      LevGet(r.index, &lev);
      lev.mirror = uint8_t(mirror);
      LevPut(r.index, &lev);
      continue;
    }
    int16_t found = r.kind == Ref::Cluster ? resolved<43204>(r.name, &CompFind)
                                           : resolved<43205>(r.name, &PackFind);
    if (found < 0) continue;
    Comp comp;
    CompGet(r.index, &comp);
    (r.kind == Ref::Cluster ? comp.Cluster : comp.package) = found;
    CompPut(r.index, &comp);
  }
  g_refs.clear();
}

// False when the user interrupted: the board then lacks the routes of the
// nets not yet rebuilt, and is not saved.
bool ReconnectAll() {
  refresh();
  PlMakePoly();
  SegReconn(0);
  for (int net = 1; net <= g.hdr.netCount; ++net) {
    Net rec;
    NetGet(int16_t(net), &rec);
    statusMsg<43120>(13, rec.name ? NameStr(rec.name) : "");
    if (frame::AskInterrupt()) return false;
    SegReconn(int16_t(net));
  }
  PlObsSeg(0);
  char done[256];
  std::snprintf(done, sizeof done, "%-75s", LangStr(43167));
  tr::Status(13, done);
  return true;
}

// Why the run stops: in a message box, and on the last status line, which
// stays to be read where no box is shown.
void fail(const char *text) {
  tr::Status(21, text);
  frame::ShowMessage(text);
}

bool startBoard(bool fromTemplate, const char *templ, const char *board) {
  if (fromTemplate) {
    if (DbLoad(templ, 1) != 1) {
      char text[512];
      kv::MsgFormat<43191>(text, sizeof text, templ);
      fail(text);
      return false;
    }
    return true;
  }
  CreateDatabase(board);
  Db hdr;
  DbGet(&hdr);
  // A prefix without counts leaves the defaults: no store takes a board of
  // no layers or no vias.
  if (g.layers > 0) hdr.layerCount = g.layers;
  if (g.vias > 0) hdr.viaCount = g.vias;
  if (hdr.viaCount > hdr.thruCount) hdr.thruCount = hdr.viaCount;
  hdr.MajorRev = g.majorRev;
  hdr.MinorRev = g.minorRev;
  DbPut(&hdr);
  DbInit();
  return true;
}

} // namespace

int RunInterchangeImport() {
  g = RunState{};
  g_refs.clear();
  static const tr::FileAsk source{43186, "Interchange|*.vkx|", ".vkx", ".vkx", "*.vkx"};
  static const tr::FileAsk board{
      43187, "Board|*.vek|Strategy|*.sf|Template|*.tpl;*.tch|Post Process|*.ppf", ".vek", ".vek",
      nullptr};
  if (tr::TakeName(LoadFilename, source, true) != tr::NameTaken::Taken) return 0;
  if (tr::TakeName(SaveFilename, board, false) != tr::NameTaken::Taken) return 0;
  std::string input = LoadFilename, output = SaveFilename;
  char text[512];
  if (!LexOpen(input.c_str())) {
    kv::MsgFormat<43188>(text, sizeof text, input.c_str());
    SwError("%s", text);
  }
  statusMsg<43189>(3, input.c_str());

  std::string templ = StratFilename;
  const bool fromTemplate = !templ.empty();
  if (!fromTemplate)
    templ = "std.sf";
  else if (templ.find('.', templ.rfind('/') + 1) == std::string::npos)
    templ += ".vek";
  char found[4096];
  if (!SwFindFile(templ.c_str(), found, sizeof found)) {
    kv::MsgFormat<43190>(text, sizeof text, templ.c_str());
    fail(text);
    LexClose();
    return 0;
  }
  frame::WaitCursor();
  LexNext();
  parsePrefix();
  if (!startBoard(fromTemplate, found, output.c_str())) {
    LexClose();
    return 0;
  }
  parseBody();
  resolveNamedRefs();
  if (g.reconnect && !ReconnectAll()) {
    LexClose();
    fail(LangStr(43200));
    return 0;
  }
  LexClose();
  statusMsg<43197>(20, output.c_str());
  if (DbSave(output.c_str(), 1) != 1) {
    fail(LangStr(43198));
    return 0;
  }
  tr::Status(21, LangStr(43199));
  return 1;
}

} // namespace xchgimp
