// The COMP, PAD and NET records written anew from the board: a component's
// new position and box and how far it moved, a pad's new position, a net's
// plane word; and the tables that the other records use to find their
// components and nets.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "translators/tango/tback.h"

namespace tangoback {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint8_t kInsertionOutline = 11;

bool isPlaneWord(const std::string &w) { return w == "PD" || w == "PT" || w == "GD" || w == "GT"; }

uint64_t pointKey(int32_t x, int32_t y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }

// The pad of footprint sym that a PAD record names: the first unused pad
// of that name, else the first unused pad named "P n" after its own
// number; 0 when the footprint has neither.
int16_t padOfName(int16_t comp, const Sym &sym, const std::string &name) {
  std::vector<bool> &used = B().padUsed[comp];
  used.resize(size_t(std::max<int16_t>(sym.hdr.pads, 0)) + 1, false);
  for (int16_t p = 1; p <= sym.hdr.pads; ++p)
    if (!used[p] && sym.pad[p].name && name == NameStr(sym.pad[p].name)) return p;
  char own[32];
  for (int16_t p = 1; p <= sym.hdr.pads; ++p) {
    std::snprintf(own, sizeof own, "P %d", int(p));
    if (!used[p] && sym.pad[p].name && std::strcmp(NameStr(sym.pad[p].name), own) == 0) return p;
  }
  return 0;
}

// The component of a PAD record that names none. The extractor made the
// n-th free pad off the planes into the component "NONCOMP n"; failing
// that, a component that no COMP record named whose pad 1 lies where the
// record says (which finds it only where it has not moved).
int16_t compOfFreePad(int32_t number, int32_t x, int32_t y, const std::string &type) {
  Back &b = B();
  if (number != 0) return 0;
  if (!isPlaneWord(type)) {
    char name[32];
    std::snprintf(name, sizeof name, "NONCOMP%d", int(++b.freePads));
    const int16_t comp = CompFind(name);
    if (comp > 0 && comp < int16_t(b.hasTango.size()) && !b.hasTango[comp]) return comp;
  }
  if (!b.unnamedIndexed) {
    b.unnamedIndexed = true;
    Comp c;
    SymPad pad;
    for (int16_t comp = 1; comp <= b.hdr.compCount; ++comp) {
      if (b.hasTango[comp]) continue;
      CompGet(comp, &c);
      SymGetPad(&c, 1, &pad);
      b.unnamedCompAt.emplace(pointKey(TangoX(pad.x), TangoY(pad.y)), comp);
    }
  }
  auto it = b.unnamedCompAt.find(pointKey(x, y));
  return it == b.unnamedCompAt.end() ? 0 : it->second;
}

// The two plane nets of a variant 20 file, from the notes the extractor
// left ("number word").
void readPlaneNotes() {
  Back &b = B();
  b.planesRead = true;
  int found = 0;
  char text[NOTE_MAX_SIZE + 1] = {};
  for (int16_t n = 1; n <= b.hdr.noteCount && found < 2; ++n) {
    NoteGet(n, text);
    int number = 0;
    char word[NOTE_MAX_SIZE + 1] = {};
    if (std::sscanf(text, "%d %s", &number, word) != 2 || !isPlaneWord(word)) continue;
    b.planeNumber[found] = number;
    b.planeWord[found] = word;
    ++found;
  }
}

} // namespace

void TurnPoint(int64_t &x, int64_t &y, int16_t rotation) {
  if (rotation % 5400 == 0) {
    const int64_t ox = x, oy = y;
    switch ((rotation / 5400) & 3) {
    case 1:
      x = -oy, y = ox;
      break;
    case 2:
      x = -ox, y = -oy;
      break;
    case 3:
      x = oy, y = -ox;
      break;
    default:
      break;
    }
    return;
  }
  const double r = double(rotation) * kPi / 10800;
  const double nx = double(x) * std::cos(r) - double(y) * std::sin(r);
  const double ny = double(x) * std::sin(r) + double(y) * std::cos(r);
  x = int64_t(std::trunc(nx));
  y = int64_t(std::trunc(ny));
}

void CompBox(int16_t comp, const Comp &c, int32_t &bx1, int32_t &by1, int32_t &bx2, int32_t &by2) {
  auto o = std::make_unique<Obs>();
  for (int16_t owner : {int16_t(-comp), c.footprint}) {
    auto it = B().obsOfOwner.find(owner);
    if (it == B().obsOfOwner.end()) continue;
    for (int16_t i : it->second) {
      ObsGet(i, o.get());
      if (o->type != kInsertionOutline || o->corners < 1) continue;
      int64_t x1 = o->corner[0].x, y1 = o->corner[0].y, x2 = x1, y2 = y1;
      for (int16_t k = 1; k < o->corners; ++k) {
        x1 = std::min<int64_t>(x1, o->corner[k].x), x2 = std::max<int64_t>(x2, o->corner[k].x);
        y1 = std::min<int64_t>(y1, o->corner[k].y), y2 = std::max<int64_t>(y2, o->corner[k].y);
      }
      TurnPoint(x1, y1, c.rotation);
      TurnPoint(x2, y2, c.rotation);
      bx1 = TangoSize(std::min(x1, x2)), bx2 = TangoSize(std::max(x1, x2));
      by1 = TangoSize(std::min(y1, y2)), by2 = TangoSize(std::max(y1, y2));
      return;
    }
  }
  // Without an insertion outline the file's box moves with the component:
  // made relative here, the caller adds the new position.
  bx1 = by1 = bx2 = by2 = INT32_MIN;
}

void BuildCompMap() {
  Back &b = B();
  do {
    std::string strings[5];
    strings[0] = ReadString();
    const int16_t comp = CompFind(strings[0].c_str());
    Comp c{};
    if (comp > 0) CompGet(comp, &c);
    if (DebugMode && comp > 0) {
      OutFormat("BuildCompMap: userDiv = %d ", int(b.div));
      OutFormat("BuildCompMap: comp name is: %s, compid is: %d", strings[0].c_str(), int(comp));
      OutFormat("BuildCompMap: compView.x is: %ld, compView.y is: %ld", long(c.x), long(c.y));
      OutFormat("BuildCompMap: compView.symIndex is: %d ", int(c.footprint));
    }
    for (int i = 1; i < 5; ++i)
      strings[i] = ReadString();
    int32_t v[8];
    for (auto &f : v)
      f = ReadInt();
    const int32_t x = v[0], y = v[1], number = v[6], extra = v[7];
    int32_t bx1 = v[2], by1 = v[3], bx2 = v[4], by2 = v[5];
    Write("COMP ");
    for (int i = 0; i < 5; ++i)
      Write(i < 4 ? "\"%s\" " : "\"%s\"", strings[i].c_str());
    int32_t dx = 0, dy = 0;
    if (comp > 0 && c.x != 0) dx = TangoX(c.x) - x;
    if (comp > 0 && c.y != 0) dy = TangoY(c.y) - y;
    const int32_t nx = x + dx, ny = y + dy;
    if (comp > 0) {
      int32_t r1 = 0, s1 = 0, r2 = 0, s2 = 0;
      CompBox(comp, c, r1, s1, r2, s2);
      if (r1 == INT32_MIN) {
        r1 = bx1 - x, s1 = by1 - y, r2 = bx2 - x, s2 = by2 - y;
      }
      Write(" %ld %ld %ld %ld %ld %ld", long(nx), long(ny), long(r1 + nx), long(s1 + ny),
            long(r2 + nx), long(s2 + ny));
      b.tangoOfComp[comp] = number;
      b.hasTango[comp] = true;
      b.xShift[comp] = dx;
      b.yShift[comp] = dy;
      b.compsOfTango[number].push_back(comp);
    } else {
      Write(" %ld %ld %ld %ld %ld %ld", long(x), long(y), long(bx1), long(by1), long(bx2),
            long(by2));
    }
    Write(" %d %d\n", int(number), int(extra));
    NextRecord();
  } while (SameKeyword());
}

void RewritePads() {
  Back &b = B();
  do {
    std::string shape = ReadWord().substr(0, 2);
    int32_t sx = ReadInt(), sy = ReadInt();
    const int32_t drill = ReadInt();
    std::string side = ReadWord().substr(0, 2);
    const std::string type = ReadWord().substr(0, 2);
    const std::string name = ReadString();
    int32_t x = ReadInt(), y = ReadInt();
    const int32_t net = ReadInt(), number = ReadInt(), extra = ReadInt();
    if (isPlaneWord(type) && b.planePadSet.insert(pointKey(x, y)).second)
      b.planePads.emplace_back(x, y);

    const int16_t comp = number > 0 ? CompOfTango(number) : compOfFreePad(number, x, y, type);
    if (comp > 0) {
      Comp c;
      CompGet(comp, &c);
      static Sym sym;
      SymGet(c.footprint, &sym);
      if (DebugMode) OutFormat("compView.symIndex=%d", int(c.footprint));
      const int16_t pad = number > 0 ? padOfName(comp, sym, name) : 1;
      // A component that no COMP record named has no shift of its own: its
      // pad is always where the board has it.
      const bool moved =
          c.rotation != 0 || b.xShift[comp] != 0 || b.yShift[comp] != 0 || !b.hasTango[comp];
      if (moved && pad > 0 && pad <= sym.hdr.pads) {
        SymPad at;
        SymGetPad(&c, pad, &at);
        x = TangoX(at.x), y = TangoY(at.y);
        if (c.rotation / 60 == 90 || c.rotation / 60 == 270) std::swap(sx, sy);
      } else if (moved) {
        // A pad the footprint no longer has moves with its component.
        x += b.xShift[comp], y += b.yShift[comp];
      }
      if (pad > 0 && number > 0) B().padUsed[comp][pad] = true;
      if (c.flags & COMP_FLAG_MIRRORED) side = side == "TL" ? "BL" : side == "BL" ? "TL" : side;
    }
    Write("PAD %s %d %d %d %s %s \"%s\" %ld %ld %d %d %d \n", shape.c_str(), int(sx), int(sy),
          int(drill), side.c_str(), type.c_str(), name.c_str(), long(x), long(y), int(net),
          int(number), int(extra));
    NextRecord();
  } while (SameKeyword());
}

void RewriteNet() {
  Back &b = B();
  if (b.variant == 20 && !b.planesRead) readPlaneNotes();
  do {
    const std::string name = ReadString();
    const int32_t number = ReadInt();
    const int32_t extraA = ReadInt(), extraB = ReadInt();
    Write("NET \"%s\" %d", name.c_str(), int(number));
    const int16_t net = NetFind(name.c_str());
    if (net > 0 && size_t(net) < b.tangoOfNet.size()) b.tangoOfNet[net] = number;
    if (b.variant == 17) {
      Write(" %d %d 1 0\n", int(extraA), int(extraB));
    } else {
      const char *word = "NP";
      for (int i = 0; i < 2; ++i)
        if (!b.planeWord[i].empty() && number == b.planeNumber[i]) {
          word = b.planeWord[i].c_str();
          break;
        }
      Write(" %d %d 1 %s\n", int(extraA), int(extraB), word);
    }
    NextRecord();
  } while (SameKeyword());
}

} // namespace tangoback
