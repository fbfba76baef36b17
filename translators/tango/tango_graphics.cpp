// BOARD, FILL, POLY/PNT, ARC and STR/TEXT records: the board outline,
// keep-outs, polygons, arcs and texts, each drawn once per board layer that
// its Tango layer maps to; those of a component relative to its origin.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/services/msgfmt.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"
#include "translators/common/status_lines.h"
#include "translators/tango/tango_state.h"

namespace tango {
namespace {

// Reads the drawing records and stores them as obstacles or texts. Each parser builds one record
// in board coordinates, subtracts the origin when the record belongs to a placed component, and
// hands it to StoreObstacle or, for texts, to a loop of its own. CompOfNumber knows only placed
// components, so COMP records must be handled first: arcs and texts of an unplaced one are
// dropped, while its polygons stay on the board. A Tango layer with no mask yields nothing, though
// its records are still read.
constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kLineWidth = 10 * kUnit;
constexpr int32_t kPolyCorners = OBS_MAX_CORNERS - 1;

void showObstacle(int16_t index) {
  char text[64];
  kv::MsgFormat<49637>(text, sizeof text, int(index));
  tr::Status(9, text);
}

void rectangle(Obs &o, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  o.corners = 5;
  o.corner[0] = {x1, y1, 0, 0};
  o.corner[1] = {x2, y1, 0, 0};
  o.corner[2] = {x2, y2, 0, 0};
  o.corner[3] = {x1, y2, 0, 0};
  o.corner[4] = {x1, y1, 0, 0};
}

// The limits are tested while the value is still a double, since converting one out of range is
// undefined.
int32_t clampCoord(double v) {
  return v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : int32_t(v);
}

void ProcessArc(int32_t radius, int32_t start, int32_t sweep, int32_t width, int32_t layer,
                int32_t cx, int32_t cy, int32_t number) {
  const uint32_t mask = TangoLayerMask(layer);
  if (mask == 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Ignoring arcs on layer = %d ", int(layer));
    tr::Status(21, text);
    return;
  }
  auto o = std::make_unique<Obs>();
  *o = Obs{};
  o->flags = 0x2;
  o->width = width;
  o->net = OBS_NO_NET;
  int32_t ox = 0, oy = 0;
  if (number != 0) {
    const CompInfo *info = CompOfNumber(number);
    if (!info) return;
    o->type = 7;
    o->owner = info->footprint;
    ox = info->x;
    oy = info->y;
  }
  const int32_t x = Minus(cx, ox), y = Minus(cy, oy);
  int64_t end = int64_t(start) + sweep;
  // An arc from 270 sweeping 180 ends at 450, which becomes 90; a sweep of 360 from 0 keeps its
  // 360.
  if (end > 360) end -= 360;
  const double a = double(start) * kPi / 180, b = double(end) * kPi / 180;
  o->corners = 3;
  o->corner[0] = {clampCoord(x + std::trunc(radius * std::cos(a))),
                  clampCoord(y + std::trunc(radius * std::sin(a))), 0, 0};
  // The corners run start, centre, end; the 2 in the third field sets the centre apart from the
  // arc's ends.
  o->corner[1] = {x, y, 2, 0};
  o->corner[2] = {clampCoord(x + std::trunc(radius * std::cos(b))),
                  clampCoord(y + std::trunc(radius * std::sin(b))), 0, 0};
  StoreObstacle(*o, mask);
}

} // namespace

void StoreObstacle(const Obs &built, uint32_t mask) {
  auto rec = std::make_unique<Obs>();
  ForEachLayer(mask, [&](int16_t n) {
    const int16_t index = ObsCreate();
    DbDefault(KIND_OBS, rec.get(), index);
    // The name from DbDefault belongs to the new record, so it is carried over the whole-record
    // copy.
    const uint32_t name = rec->name;
    *rec = built;
    rec->name = name;
    rec->layer = uint8_t(n);
    ObsPut(index, rec.get());
    showObstacle(index);
  });
}

void ParseBoard() {
  State &s = St();
  const uint32_t mask = TangoLayerMask(TangoLayerIndex("BOARD"));
  int32_t v[4];
  for (auto &value : v) {
    if (!Tok(tr::kTokInt)) {
      tr::LogLineError(s.reader, "%s", LangStr(49633));
      // The rest of the line is no record of its own.
      NextRecord();
      return;
    }
    // Nothing is stored until all four numbers are read, so a short record leaves no partial
    // outline.
    value = Db60(s.reader.tokenInt);
  }
  NextRecord();
  auto o = std::make_unique<Obs>();
  *o = Obs{};
  o->type = 0;
  o->net = OBS_NO_NET;
  o->width = kLineWidth;
  rectangle(*o, v[0], v[1], v[2], v[3]);
  StoreObstacle(*o, mask);
}

void ParseFill() {
  auto o = std::make_unique<Obs>();
  do {
    const int32_t layer = ReadInt();
    int32_t v[4];
    for (auto &value : v)
      value = Db60(ReadInt());
    *o = Obs{};
    o->type = 1;
    o->net = OBS_NO_NET;
    o->width = kLineWidth;
    rectangle(*o, v[0], v[1], v[2], v[3]);
    StoreObstacle(*o, TangoLayerMask(layer));
    NextRecord();
  } while (SameKeyword());
}

void ParsePoly() {
  State &s = St();
  const int32_t layer = ReadInt();
  char text[64];
  std::snprintf(text, sizeof text, "ParsePoly: Layer %d", int(layer));
  LogStr(text);
  const uint32_t mask = TangoLayerMask(layer);
  const int32_t count = ReadInt();
  ReadInt();
  const int32_t number = ReadInt();
  auto o = std::make_unique<Obs>();
  *o = Obs{};
  o->type = 1;
  o->net = OBS_NO_NET;
  o->width = kLineWidth;
  // The corners are those the PNT lines give: a polygon whose corners end
  // early keeps the ones read, and one of more corners than an obstacle
  // holds keeps as many as leave room for the corner that closes it.
  int32_t read = 0;
  bool cut = false;
  NextRecord();
  for (int32_t i = 0; i < count && s.reader.tokenText == "PNT" && !s.reader.endOfInput; ++i) {
    const int32_t x = Db60(ReadInt()), y = Db60(ReadInt());
    // Corners beyond the limit are still read, so the reader ends up past the last PNT line.
    if (read < kPolyCorners)
      o->corner[read++] = {x, y, 0, 0};
    else
      cut = true;
    NextRecord();
  }
  if (cut) tr::LogLineError(s.reader, "%s", LangStr(49639));
  if (read < count && !cut) tr::LogLineError(s.reader, LangStr(49638), int(count), int(read));
  if (read < 2) return;
  o->corners = int16_t(read);
  // Without a placed component the polygon keeps type 1 and its board coordinates.
  if (const CompInfo *info = number > 0 ? CompOfNumber(number) : nullptr) {
    o->type = 7;
    o->owner = int16_t(-info->comp);
    for (int32_t i = 0; i < read; ++i) {
      o->corner[i].x = Minus(o->corner[i].x, info->x);
      o->corner[i].y = Minus(o->corner[i].y, info->y);
    }
  }
  StoreObstacle(*o, mask);
}

void ParseArcRecord() {
  // Declarators of one declaration are initialised left to right, which fixes the order of the
  // reads; passing the same reads as function arguments would not.
  const int32_t radius = Db60(ReadInt()), start = ReadInt(), sweep = ReadInt(),
                width = Db60(ReadInt()), layer = ReadInt();
  const int32_t cx = Db60(ReadInt()), cy = Db60(ReadInt());
  ReadInt();
  const int32_t number = ReadInt();
  ReadInt();
  if (number >= 0) ProcessArc(radius, start, sweep, width, layer, cx, cy, number);
  NextRecord();
}

void newParseOneText() {
  do {
    std::string string = ReadString();
    // A string of nothing but blanks becomes empty here and is not stored below, though its record
    // is still read to the end.
    string.erase(0, string.find_first_not_of(' ') == std::string::npos
                        ? string.size()
                        : string.find_first_not_of(' '));
    const int32_t height = Db60(ReadInt()), rotation = ReadInt(), width = Db60(ReadInt()),
                  layer = ReadInt();
    const int32_t x = Db60(ReadInt()), y = Db60(ReadInt());
    for (int i = 0; i < 4; ++i)
      ReadInt();
    const int32_t number = ReadInt();
    const uint32_t mask = TangoLayerMask(layer);
    const CompInfo *info = number > 0 ? CompOfNumber(number) : nullptr;
    if (number < 0 || (number > 0 && !info)) {
      NextRecord();
      continue;
    }
    Text t;
    DbDefault(KIND_TEXT, &t, 0);
    t.type = 0;
    t.owner = 0;
    if (info) {
      // The two placeholders count only in a component's text: the type belongs to the footprint,
      // which is a positive owner, and the reference to the component, whose owner is its negated
      // number. In a text of no component the words stay as they are.
      if (string == ".TYPE" || string == ".type") {
        string = info->type;
        t.type = 2;
        t.owner = info->footprint;
      } else if (string == ".REFDES" || string == ".refdes") {
        string = info->refdes;
        t.type = 1;
        t.owner = int16_t(-info->comp);
      } else {
        t.type = 5;
        t.owner = int16_t(-info->comp);
      }
    }
    t.x = info ? Minus(x, info->x) : x;
    t.y = info ? Minus(y, info->y) : y;
    // Values 0 to 3 are quarter turns of 5400, so 3 gives 16200. Values 4 to 7 repeat them with
    // flag 0x1 set: 6 gives 10800. Others keep the default.
    if (rotation >= 0 && rotation <= 3) t.rotation = int16_t(rotation * 5400);
    if (rotation >= 4 && rotation <= 7) {
      t.flags |= 0x1;
      t.rotation = int16_t((rotation - 4) * 5400);
    }
    t.H = height;
    t.W = width;
    // A string too long for the record is cut to fit, with its terminator.
    std::snprintf(t.string, sizeof t.string, "%s", string.c_str());
    if (!string.empty()) {
      ForEachLayer(mask, [&](int16_t n) {
        const int16_t index = TextCreate();
        Text rec;
        DbDefault(KIND_TEXT, &rec, index);
        const uint32_t name = rec.name;
        rec = t;
        rec.name = name;
        rec.layer = uint8_t(n);
        TextPut(index, &rec);
      });
    }
    NextRecord();
  } while (SameKeyword());
}

} // namespace tango
