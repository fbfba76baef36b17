// Obstacles and texts on the layers of a PDIF layer.
#include "translators/pdif/pdif_shapes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"
#include "translators/common/status_lines.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// The text flag of a text drawn mirrored.
constexpr uint8_t kTextMirrored = 0x1;

// A corner keeps its width in 16 bits while an obstacle has 32, so 40000 becomes 32767 and a
// negative width 0 instead of wrapping round.
int16_t cornerWidth(int32_t w) { return int16_t(std::clamp<int32_t>(w, 0, 32767)); }

bool isSilk(const std::string &l) { return l == "SLKSCR" || l == "SLKBOT" || l == "SLKTOP"; }

void zeroObs(Obs &o) { std::memset(&o, 0, sizeof o); }

// Makes one obstacle record on one layer. Only the corners, owner, net and flags come from shape;
// type, layer and width come from the arguments and all other fields from the defaults, so a field
// newly set on a shape is lost unless it is copied here too. The annotate argument only selects
// the status message.
void putCopy(const Obs &shape, int layer, uint8_t type, int32_t width, bool annotate = false) {
  const int16_t index = ObsCreate();
  Obs o;
  DbDefault(KIND_OBS, &o, index);
  o.corners = shape.corners;
  std::copy(shape.corner, shape.corner + shape.corners, o.corner);
  o.owner = shape.owner;
  o.net = shape.net;
  o.flags = shape.flags;
  o.type = type;
  o.layer = uint8_t(layer);
  o.width = std::max(width, 0);
  ObsPut(index, &o);
  char text[256];
  if (annotate)
    kv::MsgFormat<45401>(text, sizeof text, int(index));
  else
    kv::MsgFormat<45616>(text, sizeof text, int(index));
  tr::Status(7, text);
}

} // namespace

int32_t CurrentMask() {
  const Reader &r = TheReader();
  return r.attr.layerMask ? r.attr.layerMask : PdifLayerBits(r.attr.layerName);
}

// Only 0 counts as not given. A negative width passes through and is raised to 0 in putCopy.
int32_t CurrentWidth() {
  const int32_t w = TheReader().attr.width;
  return w != 0 ? w : Run().defaultWidth;
}

// The width is the one in force, not shape.width, unlike in CreateShapeObstacle. A shape of type 1
// gets a second set of copies, of type 9 on kAllLayers, but only when mask is exactly
// kRoutingLayers; a mask of some routing layers gets the first set alone.
void CreateObstacle(int32_t mask, const Obs &shape) {
  if (shape.corners < 1) return;
  const int32_t width = CurrentWidth();
  for (int layer : MaskLayers(mask))
    putCopy(shape, layer, shape.type, width);
  if (shape.type == 1 && mask == kRoutingLayers)
    for (int layer : MaskLayers(kAllLayers))
      putCopy(shape, layer, 9, width);
}

void CreateShapeObstacle(const Obs &shape) {
  if (shape.corners < 1 || shape.type == 20) return;
  const Reader &r = TheReader();
  const std::string &l = r.attr.layerName;
  // BARINT is resolved by its name even when the layer map has a line for it; for other names the
  // map's mask decides.
  int32_t mask = l == "BARINT" ? PdifLayerBits(l) : r.attr.layerMask;
  if (mask != 0) {
    for (int layer : MaskLayers(mask))
      putCopy(shape, layer, shape.type, shape.width, true);
    // Layers given by the map replace the built-in meaning of the name, so none of the extra
    // copies below are made.
    return;
  }
  if (l == "BRDOUT" || l == "BARALL" || l == "BARVIA" || l == "BARPLC")
    for (int layer : MaskLayers(kRoutingLayers))
      putCopy(shape, layer, shape.type, shape.width, true);
  // BARALL thus leaves two obstacles on each routing layer, one of the shape's own type and one of
  // type 9.
  if (l == "BARALL")
    for (int layer : MaskLayers(kRoutingLayers))
      putCopy(shape, layer, 9, shape.width, true);
  // The board outline also goes to the layers with these roles; a role that the board does not
  // have gives 0 and is passed over.
  if (l == "BRDOUT")
    for (const char *role : {"AST", "ASB", "DRD"})
      if (int layer = LayerForRole(role)) putCopy(shape, layer, shape.type, shape.width, true);
  // The fourth letter picks the side: BARC1 goes to the TOP layer and BARS1 to the BOT layer. At
  // most two characters may follow it. These copies take the default obstacle width instead of the
  // shape's.
  if (l.size() <= 6 && (l.compare(0, 4, "BARC") == 0 || l.compare(0, 4, "BARS") == 0)) {
    Obs plain;
    DbDefault(KIND_OBS, &plain, 0);
    if (int layer = LayerForRole(l[3] == 'C' ? "TOP" : "BOT"))
      putCopy(shape, layer, shape.type, plain.width, true);
  }
}

void TextOnLayers(int32_t mask, const Text &text) {
  for (int layer : MaskLayers(mask)) {
    const int16_t index = TextCreate();
    Text t = text;
    t.layer = uint8_t(layer);
    TextPut(index, &t);
    char line[256];
    kv::MsgFormat<45618>(line, sizeof line, int(index));
    tr::Status(8, line);
  }
}

// A negative owner means that the string is the given name and no token is read; otherwise the
// next token is the string, and name only serves to tell whether it repeats the owner's name. The
// return value speaks of the string alone: with an empty mask no record is made and the result is
// still 1.
int CreateText(int16_t owner, uint32_t name, int32_t dx, int32_t dy) {
  Reader &r = TheReader();
  const int32_t mask = CurrentMask();
  Text t;
  DbDefault(KIND_TEXT, &t, 0);
  std::string s;
  if (owner < 0) {
    const char *n = NameStr(name);
    s = n ? n : "";
  } else {
    NextToken();
    s = r.token;
    // Leading blanks are dropped, and a string of blanks alone becomes empty.
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
  }
  // This leaves before the coordinates are read, so they remain in the block for the caller to
  // pass over.
  if (s.empty()) return 0;
  if (s.size() > size_t(TEXT_MAX_CHARS)) {
    PdifLineErrorMsg(45963);
    // An overlong string is reported but still placed, cut to the limit; the copy below also needs
    // room for the closing zero byte.
    s.resize(TEXT_MAX_CHARS);
  }
  std::memcpy(t.string, s.c_str(), s.size() + 1);
  t.x = ReadCoord() + dx;
  t.y = ReadCoord() + dy;
  t.W = r.attr.width != 0 ? r.attr.width : UserDiv() * 10;
  t.H = r.attr.textSize;
  t.Rad = 0;
  // A quarter turn is 5400 units. The mask keeps whole turns out: TR 5 gives 5400, the same as TR
  // 1.
  t.rotation = int16_t((r.attr.textRot & 3) * 5400);
  t.owner = owner;
  const char *ownName = name ? NameStr(name) : nullptr;
  // Type 1 is a text made from a name, 0 one without an owner, 2 an owner's text equal to its name
  // and 6 any other text of an owner.
  t.type = owner < 0 ? 1 : owner > 0 ? (ownName && s == ownName ? 2 : 6) : 0;
  if (r.attr.textMirror) t.flags |= kTextMirrored;
  TextOnLayers(mask, t);
  return 1;
}

bool AddCorner(Obs &obs, int32_t x, int32_t y) {
  if (obs.corners >= kCornerMax) {
    PdifLineErrorMsg(45962);
    return false;
  }
  ObsCorner &c = obs.corner[obs.corners++];
  c.x = x;
  c.y = y;
  c.direction = 0;
  c.Width = 0;
  return true;
}

namespace {
// The rest of the item's point pairs, the first point over the limit said
// once.
void readPoints(Obs &obs) {
  bool full = false;
  while (MoreInBlock()) {
    // Points are read even after the list is full, so that the loop still reaches the end of the
    // block.
    int32_t x = ReadCoord(), y = ReadCoord();
    if (!full) full = !AddCorner(obs, x, y);
  }
}
} // namespace

// Makes a closed outline of five corners: 0 0 10 5 gives (0,0), (0,5), (10,5), (10,0), (0,0).
void ReadRectCorners(Obs &obs) {
  int32_t x1 = ReadCoord(), y1 = ReadCoord(), x2 = ReadCoord(), y2 = ReadCoord();
  obs.corners = 0;
  AddCorner(obs, x1, y1);
  AddCorner(obs, x1, y2);
  AddCorner(obs, x2, y2);
  AddCorner(obs, x2, y1);
  AddCorner(obs, x1, y1);
  SkipBlock();
}

void ReadLineCorners(Obs &obs) {
  obs.corners = 0;
  readPoints(obs);
  SkipBlock();
}

void ReadPolyPoints(Obs &obs) {
  // obs may already hold an earlier outline, so this one is closed by its own first point and not
  // by corner 0. Three points add four corners. The block is left for the caller to skip.
  const int first = obs.corners;
  readPoints(obs);
  // Closed by its first point, which takes the last place of a full list.
  if (obs.corners > first) {
    if (obs.corners >= kCornerMax) obs.corners = kCornerMax - 1;
    AddCorner(obs, obs.corner[first].x, obs.corner[first].y);
  }
}

// FindKeyword gives the keyword's place in the list, counted from 1, and 0 when there are no more.
// Several OL blocks add to the same corner list, the last POLYAP sets the width, and without one
// the width is 0. SkipBlock ends every block, used or not.
void ReadPolyCorners(Obs &obs) {
  obs.corners = 0;
  int32_t width = 0;
  for (;;) {
    int k = FindKeyword("OL,Cv,PV,POLYAP");
    if (k == 0) break;
    if (k == 1) {
      // The number in front of the points is read only to get past it.
      ReadInt();
      ReadPolyPoints(obs);
    } else if (k == 4) {
      width = ReadCoord();
    }
    SkipBlock();
  }
  obs.width = width;
}

// The layer name outranks the type passed in, so the caller's type counts only on layers not named
// below. An outline with fewer than two corners is shown with the previous line and dropped,
// without being added to the error count.
void PicOutlineObstacle(Obs &obs, int type) {
  Reader &r = TheReader();
  if (obs.corners < 2) {
    std::string text = "Error on line " + std::to_string(r.lineNumber - 1) + ": " + r.previous;
    tr::StatusNext(r.statusLine, text.c_str());
    PdifReport("Bad coordinate found -- at least two corners expected");
    return;
  }
  const int32_t mask = CurrentMask();
  const std::string &l = r.attr.layerName;
  if (l == "INSRTN" || l == "INSRTP" || l == "INSRBT") type = 11;
  if (l == "ASSY") type = 10;
  if (isSilk(l)) type = 7;
  obs.type = uint8_t(type);
  CreateObstacle(mask, obs);
}

void ArcObstacle(int16_t owner, int16_t net) {
  const Reader &r = TheReader();
  int32_t w = r.attr.width > 0         ? r.attr.width
              : Run().defaultWidth > 0 ? Run().defaultWidth
                                       : UserDiv();
  Obs o;
  zeroObs(o);
  readPoints(o);
  SkipBlock();
  if (o.corners < 2) return;
  for (int i = 0; i < o.corners; ++i)
    o.corner[i].Width = cornerWidth(w);
  // The item gives the centre first, but an obstacle wants it between the ends: centre, start, end
  // becomes start, centre, end. Direction 2 marks the centre, as in CircleObstacle.
  std::swap(o.corner[0], o.corner[1]);
  o.corner[1].direction = 2;
  // Callers pass 0 for no net, while the record has its own value for it.
  o.net = net ? net : kNoNet;
  o.owner = owner;
  o.flags = 2;
  o.type = owner ? 7 : 0;
  o.width = w;
  CreateObstacle(CurrentMask(), o);
}

void CircleObstacle(int16_t owner, int16_t net, int type) {
  const Reader &r = TheReader();
  int32_t v[3] = {};
  int n = 0;
  while (MoreInBlock()) {
    // The three places are used in rotation, so only the last three numbers survive however many
    // there are. After a, b, c, d they hold d, b, c, and the indexes below pick b, c, d as x, y
    // and radius.
    v[n % 3] = ReadCoord();
    ++n;
  }
  SkipBlock();
  if (n < 3) return;
  // The last triple of the item.
  const int32_t x = v[(n - 3) % 3], y = v[(n - 2) % 3], radius = v[(n - 1) % 3];
  Obs o;
  DbDefault(KIND_OBS, &o, 0);
  o.flags = 4;
  o.corners = 0;
  // A circle is an arc that ends where it starts: centre (100,50) with radius 20 gives (80,50),
  // (100,50), (80,50), the middle corner being the centre.
  AddCorner(o, x - radius, y);
  AddCorner(o, x, y);
  o.corner[1].direction = 2;
  AddCorner(o, x - radius, y);
  o.owner = owner;
  o.net = net ? net : kNoNet;
  o.type = uint8_t(isSilk(r.attr.layerName) ? 7 : type);
  o.width = r.attr.width > 0         ? r.attr.width
            : Run().defaultWidth > 0 ? Run().defaultWidth
                                     : UserDiv() * 10;
  CreateObstacle(CurrentMask(), o);
}

} // namespace pdif
