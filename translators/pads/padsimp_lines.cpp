// The *LINES*, *TEXT* and *POUR* sections: drawn items (the board outline,
// copper, keep-outs, other lines) with their texts, free texts and poured
// copper, as board obstacles and texts. The first item line of *LINES*
// tells which of two item-line forms the file uses; the decal and part-type
// readers follow it, and a board note keeps it for the back-annotator.
//
// A section fails on its own errors only: a warning said before or inside
// it (a pour signal without a net, a board without an outline) fails none.
#include <cstdio>
#include <cstring>
#include <memory>

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/text.h"
#include "frame/status.h"
#include "translators/pads/pads_reader.h"
#include "translators/pads/padsimp_state.h"

namespace padsimp {
namespace {

// One record shared by the line and pour readers, built once on the heap and kept between calls.
// Values left by one piece are still there for the next, so each reader must reset or set what it
// relies on.
Obs &itemRecord() {
  static auto rec = std::make_unique<Obs>();
  return *rec;
}

// The section's result: the keyword that ended it, or -1 when it reported
// an error of its own.
int sectionEnd(int r, int errorsBefore) {
  return pads::TheReader().errorCount != errorsBefore ? -1 : r;
}

// The values of a text's first line. The field values counts the conversions sscanf made; callers
// accept 6 or 7, so the mirror letter may be missing and then stays 'N'.
struct TextLine {
  int values = 0;
  int32_t x = 0, y = 0, height = 0, width = 0;
  int layer = 0, rotation = 0;
  std::string rotationText;
  char mirror = 'N';
};

TextLine readTextLine(const std::string &line) {
  LineWords w(line, 2);
  TextLine t;
  if (R().basicUnits) {
    t.values = std::sscanf(line.c_str(), "%d %d %s %d %d %d %c %s", &t.x, &t.y, w[0], &t.layer,
                           &t.height, &t.width, &t.mirror, w[1]);
    // The integer division cuts the width to whole steps of 38100, and textFromLine multiplies it
    // back: 400000 becomes 10 here and 381000 there.
    t.width /= 38100;
    t.rotationText = w[0];
  } else {
    t.values = std::sscanf(line.c_str(), "%d %d %d %d %d %d %c %s", &t.x, &t.y, &t.rotation,
                           &t.layer, &t.height, &t.width, &t.mirror, w[1]);
  }
  return t;
}

// One text per board layer of the text's PADS layer; its string is the
// current line.
void textFromLine(const TextLine &t, int32_t dx, int32_t dy, uint8_t type) {
  Run &g = R();
  const int64_t cf = g.coordinateFactor;
  Text rec;
  DbDefault(KIND_TEXT, &rec, 0);
  rec.x = Clamp32((int64_t(t.x) + dx) * cf);
  rec.y = Clamp32((int64_t(t.y) + dy) * cf);
  rec.W = g.basicUnits ? Clamp32(int64_t(t.width) * 38100) : Clamp32(t.width * cf);
  // Three quarters of the height, cut to a whole number before scaling: a height of 101 gives 75
  // times the factor.
  rec.H = Clamp32(cf * (int64_t(t.height) * 3 / 4));
  rec.Aspect = 100;
  std::snprintf(rec.string, sizeof rec.string, "%.100s", pads::TheReader().current.c_str());
  rec.type = type;
  if (t.mirror == 'M') rec.flags |= 0x1;
  if (g.basicUnits)
    rec.rotation = AngleFromText(t.rotationText.c_str());
  else
    rec.rotation = t.rotation == 90    ? 5400
                   : t.rotation == 180 ? 10800
                   : t.rotation == 270 ? 16200
                                       : 0;
  const uint32_t mask = PadsLayerMask(t.layer);
  Db h;
  DbGet(&h);
  for (int l = 1; l <= h.layerCount && l <= LEV_MAX; ++l) {
    // Bit l - 1 of a layer mask stands for board layer l.
    if (!(mask & (1u << (l - 1)))) continue;
    const int16_t n = TextCreate();
    Text out;
    DbDefault(KIND_TEXT, &out, n);
    const uint32_t name = out.name;
    const int32_t id = out.id;
    // The copy overwrites the whole record, so the name and id that DbDefault gave this text are
    // saved before and put back after.
    out = rec;
    out.name = name;
    out.id = id;
    out.layer = uint8_t(l);
    TextPut(n, &out);
    frame::StatusPrintf(12, LangStr(g.basicUnits ? 41744 : 41743), int(n));
  }
}

struct ItemLine {
  int values = 0;
  std::string type, signal;
  int32_t x = 0, y = 0, width = 0;
  int layer = 0, pieces = 0, texts = 0;
};

// Reads an item line in one of two forms. The short one, for basic units or version 3, has no
// layer and width, which then come with each piece; the long one gives them here, and the pieces
// take them over.
ItemLine readItemLine(const std::string &line) {
  Run &g = R();
  LineWords w(line, 2);
  ItemLine it;
  const char *s = line.c_str();
  if (g.basicUnits || g.linesVersion3)
    it.values =
        std::sscanf(s, "%*s %s %d %d %d %d %s", w[0], &it.x, &it.y, &it.pieces, &it.texts, w[1]);
  else
    it.values = std::sscanf(s, "%*s %s %d %d %d %d %d %d %s", w[0], &it.x, &it.y, &it.layer,
                            &it.width, &it.pieces, &it.texts, w[1]);
  it.type = w[0];
  // A COPPER line has no text count: in the short form the signal follows the piece count
  // directly. The first scan stops at that signal, so the line is scanned again without the count.
  // In the long form the item keeps offset 0 and no signal. The field values still holds the first
  // scan's count.
  if (it.type == "COPPER") {
    it.texts = 0;
    it.x = it.y = 0;
    *w[1] = '\0';
    if (g.basicUnits || g.linesVersion3)
      std::sscanf(s, "%*s %s %d %d %d %s", w[0], &it.x, &it.y, &it.pieces, w[1]);
  }
  it.signal = w[1];
  return it;
}

// One piece of an item with its corner lines, as obstacles. False when
// the section ends inside it.
bool readItemPiece(const ItemLine &it, int16_t net, int32_t &netWidth) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  Obs &rec = itemRecord();
  if (pads::LineIn() != 0 || !rd.open) return false;
  LineWords w(rd.current, 2);
  int corners = 0, width = it.width, layer = it.layer;
  int n =
      g.basicUnits || g.linesVersion3
          ? std::sscanf(rd.current.c_str(), "%s %d %d %d %s", w[0], &corners, &width, &layer, w[1])
          : std::sscanf(rd.current.c_str(), "%s %d %s", w[0], &corners, w[1]);
  if (n < 2) {
    pads::LogLineError("%s", LangCache(41777));
    return true;
  }
  int32_t thou = g.basicUnits ? width / 38100 : width;
  // Taken before copper in basic units has its width replaced by 635 below, so the net gets the
  // width from the file and not the replacement.
  if (it.type == "COPPER") netWidth = thou;
  const std::string piece = w[0];
  rec.corners = 0;
  bool tooMany = false;
  for (int i = 0; i < corners; ++i) {
    if (pads::LineIn() != 0 || !rd.open) return false;
    const CornerLine c = ReadCornerLine(rd.current);
    // One line can add two corners, hence the margin of two. Further lines are still read, so that
    // the reader stands at the next piece when the error is reported.
    if (rec.corners >= OBS_MAX_CORNERS - 2) {
      tooMany = true;
      continue;
    }
    rec.corner[rec.corners++] = ObsCorner{c.x, c.y, 0, 0};
    // A line with more than two values starts an arc: a second corner holds the centre, the middle
    // of the arc's box. A box from 0,0 to 200,100 gives 100,50. The direction is 1 for a negative
    // delta and 2 otherwise.
    if (c.values > 2)
      rec.corner[rec.corners++] =
          ObsCorner{int32_t((int64_t(c.box[0]) + c.box[2]) / 2),
                    int32_t((int64_t(c.box[1]) + c.box[3]) / 2), uint16_t(c.delta < 0 ? 1 : 2), 0};
  }
  if (tooMany) {
    pads::LogLineError("%s", LangCache(41778));
    return true;
  }
  const bool copper =
      it.type == "COPPER" || it.type == "COPPOUR" || it.type == "COPCUT" || it.type == "COPCIR";
  int16_t recNet = net;
  if (it.type == "BOARD") {
    g.boardOutlineSeen = true;
    rec.type = 4;
    recNet = OBS_NO_NET;
  } else if (copper) {
    rec.type = piece == "COPOPN" || piece == "OPEN" ? 0 : 1;
    if (g.basicUnits) width = 635, thou = 1;
  } else {
    rec.type = 0;
  }
  if ((piece == "CIRCLE" || it.type == "COPCIR") && rec.corners >= 2) CircleToArc(rec);
  // These types leave no obstacle. The return comes only after all their corner lines are read, so
  // the next piece starts at the right line.
  if (it.type == "COPPOUR" || it.type == "COPCUT" || it.type == "COPCCO") return true;
  const int64_t cf = g.coordinateFactor;
  // The item's offset is in file units, so it is added before the factor is applied; 64-bit sums
  // and Clamp32 keep large coordinates from wrapping.
  for (int k = 0; k < rec.corners; ++k) {
    rec.corner[k].x = Clamp32((int64_t(rec.corner[k].x) + it.x) * cf);
    rec.corner[k].y = Clamp32((int64_t(rec.corner[k].y) + it.y) * cf);
    rec.corner[k].Width = int16_t(thou);
  }
  rec.owner = 0;
  rec.net = recNet;
  rec.width = g.basicUnits ? width : Clamp32(cf * width);
  OutFormat("parseLine: net %d", int(recNet));
  if (rec.type == 4) {
    // The outline lies on every layer: one obstacle on layer 0.
    auto out = std::make_unique<Obs>();
    const int16_t o = ObsCreate();
    DbDefault(KIND_OBS, out.get(), o);
    const int32_t id = out->id;
    std::memcpy(out.get(), &rec, sizeof(Obs));
    // memcpy also overwrites the id that DbDefault set for this slot, so it is put back. The name
    // is derived from the slot number: obstacle 5 is named 30006.
    out->id = id;
    out->name = uint32_t(30001 + o);
    out->layer = 0;
    out->flags = 0;
    if (rec.corners > 0) ObsPut(o, out.get());
    frame::StatusPrintf(11, LangCache(41740), int(o));
    return true;
  }
  const uint8_t flags = rec.flags;
  // The obstacles are made with flags 0; the old value is restored because the record is shared.
  // Layer 0 stands for all mapped layers.
  rec.flags = 0;
  CreateObstacles(layer == 0 ? AllMappedLayers() : PadsLayerMask(layer), rec, true);
  rec.flags = flags;
  return true;
}

// The texts of an item, each a line of values and its string line.
int readItemTexts(const ItemLine &it) {
  pads::Reader &rd = pads::TheReader();
  for (int i = 0; i < it.texts; ++i) {
    int r = pads::LineIn();
    if (r != 0 || !rd.open) return r;
    const TextLine t = readTextLine(rd.current);
    if (t.values != 6 && t.values != 7) pads::LogLineError("%s", LangCache(41779));
    r = pads::LineIn();
    if (r != 0 || !rd.open) {
      pads::LogLineError("%s", LangCache(41781));
      return r;
    }
    textFromLine(t, it.x, it.y, 0);
  }
  return 0;
}

} // namespace

// Each turn of the loop expects an item line in rd.current. It handles the item's pieces, then its
// texts, then reads the next item line. An interrupt ends the section with 0, whatever errors were
// counted.
int parseLine() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  const int errorsBefore = rd.errorCount;
  LogStr(LangStr(41720));
  int r = pads::LineIn();
  {
    LineWords w(rd.current, 2);
    int v[6];
    const int n = std::sscanf(rd.current.c_str(), "%*s %s %d %d %d %d %d %d %s", w[0], &v[0], &v[1],
                              &v[2], &v[3], &v[4], &v[5], w[1]);
    // A short-form line gives at most five conversions when its signal is not a number: "OUT BOARD
    // 0 0 1 0" gives 5, "OUT BOARD 0 0 1 10 1 0" gives 7. This only looks at the line; the loop
    // reads the same one again. The flag must be settled before the first readItemLine.
    if (n >= 6) g.linesVersion3 = false;
    NoteCreate(n >= 6 ? "*REMARK* PADS_PCB Version 1.0" : "*REMARK* PADS_PCB Version 3.0");
  }
  if (r != 0 || !rd.open) return sectionEnd(r, errorsBefore);
  Obs &rec = itemRecord();
  rec = Obs{};
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    const ItemLine it = readItemLine(rd.current);
    if (it.values < 4 || it.values > 7) pads::LogLineError(LangCache(41775), rd.current.c_str());
    int16_t net = OBS_NO_NET;
    if (it.type == "COPPER" && !it.signal.empty()) {
      net = NetByName(it.signal.c_str());
      // An unknown signal on copper makes a new net, and netByName gets it so that later sections
      // find the same one. Its widths start at 0, which lets the step after the pieces fill in W.
      if (net < 0) {
        const int16_t n = NetCreate();
        Net rec;
        NetGet(n, &rec);
        rec.minWidth = rec.W = rec.maxWidth = 0;
        rec.name = NameCreate(it.signal.c_str());
        rec.flags = 0;
        NetPut(n, &rec);
        g.netByName[it.signal] = n;
        net = n;
      }
    }
    int32_t netWidth = it.width;
    bool ended = false;
    for (int p = 0; p < it.pieces && !ended; ++p)
      ended = !readItemPiece(it, net, netWidth);
    if (ended) {
      // The item ends before its pieces do.
      if (rd.open) pads::LogLineError("%s", LangCache(41777));
      // The keyword met inside the item is not passed on: the section ends with 0, or with -1 if
      // errors were counted.
      r = 0;
      break;
    }
    if (net > 0) {
      Net n;
      NetGet(net, &n);
      // Only a net without a width takes the copper's. A value outside 1 to 65535 does not fit and
      // gives 10 instead.
      if (n.W == 0) n.W = uint16_t(netWidth > 0 && netWidth < 65536 ? netWidth : 10);
      NetPut(net, &n);
    }
    r = readItemTexts(it);
    if (r != 0 || !rd.open) break;
    r = pads::LineIn();
    if (r != 0 || !rd.open) break;
  }
  if (!g.boardOutlineSeen) pads::LogLineWarning("%s", LangStr(41790));
  return sectionEnd(r, errorsBefore);
}

// Reads pairs of lines, values then string, until a keyword or the end of the file. The positions
// are the board's own, so the offset is 0. A wrong number of values is reported without stopping
// the section.
int ParseText() {
  pads::Reader &rd = pads::TheReader();
  const int errorsBefore = rd.errorCount;
  LogStr(LangStr(41710));
  for (;;) {
    int r = pads::LineIn();
    if (r != 0 || !rd.open) return sectionEnd(r, errorsBefore);
    const TextLine t = readTextLine(rd.current);
    if (t.values != 6 && t.values != 7) pads::LogLineError(LangCache(41771), rd.current.c_str());
    r = pads::LineIn();
    if (!rd.open) return sectionEnd(0, errorsBefore);
    if (r != 0) pads::LogLineError("%s", LangCache(41773));
    textFromLine(t, 0, 0, 0);
    if (r != 0) return sectionEnd(r, errorsBefore);
  }
}

namespace {

// The obstacles of one pour outline on each board layer of mask.
void createPourObstacles(uint32_t mask, Obs &rec, const std::string &name) {
  if (rec.corners < 3) return;
  Db h;
  DbGet(&h);
  auto out = std::make_unique<Obs>();
  for (int l = 1; l <= h.layerCount && l <= LEV_MAX; ++l) {
    if (!(mask & (1u << (l - 1)))) continue;
    const int16_t n = ObsCreate();
    DbDefault(KIND_OBS, out.get(), n);
    const int32_t id = out->id;
    std::memcpy(out.get(), &rec, sizeof(Obs));
    out->id = id;
    out->layer = uint8_t(l);
    out->name = NameCreate(name.c_str());
    ObsPut(n, out.get());
    frame::StatusPrintf(11, LangCache(41740), int(n));
  }
}

// One piece of a pour item. False when the section ends inside it.
bool readPourPiece(const std::string &name, const std::string &type, int32_t ix, int32_t iy,
                   int16_t net) {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  Obs &rec = itemRecord();
  rec = Obs{};
  if (pads::LineIn() != 0 || !rd.open) return false;
  LineWords w(rd.current, 2);
  int corners = 0, arcs = 0, width = 0, level = 0;
  std::sscanf(rd.current.c_str(), "%s %d %d %d %d %s", w[0], &corners, &arcs, &width, &level, w[1]);
  const int64_t lines = int64_t(corners) + arcs;
  const int32_t thou = width / 38100;
  const bool dropped =
      type == "HATOUT" || type == "VOIDOUT" || type == "PADTHERM" || type == "VIATHERM";
  const bool circle = std::strcmp(w[0], "CIRCLE") == 0;
  if (circle && lines != 2 && !dropped) pads::LogLineError("%s", LangStr(41753));
  bool tooMany = false;
  for (int64_t i = 0; i < lines; ++i) {
    if (pads::LineIn() != 0 || !rd.open) return false;
    // Pieces that will not be used still have their lines read here, or the next piece would start
    // in the middle of this one.
    if (dropped || (circle && lines != 2)) continue;
    int x = 0, y = 0, start = 0, delta = 0;
    LineWords cw(rd.current, 1);
    const int n = std::sscanf(rd.current.c_str(), "%d %d %d %d %s", &x, &y, &start, &delta, cw[0]);
    if (rec.corners >= OBS_MAX_CORNERS - 2) {
      tooMany = true;
      continue;
    }
    ObsCorner &c = rec.corner[rec.corners++];
    c = ObsCorner{x, y, uint16_t(!circle && n > 2 ? (delta < 0 ? 1 : 2) : 0), int16_t(thou)};
  }
  if (dropped || (circle && lines != 2)) return true;
  if (tooMany) {
    pads::LogLineError("%s", LangCache(41778));
    return true;
  }
  // A circle comes as the two ends of a diameter. The centre is put between them, so 0,0 and 200,0
  // become 0,0, 100,0 and 200,0: half a circle, turning in direction 2. The other half is made
  // below from the same corners with direction 1 and a name ending in "-2".
  if (circle) {
    const ObsCorner p0 = rec.corner[0], p1 = rec.corner[1];
    rec.corner[1] = ObsCorner{int32_t((int64_t(p0.x) + p1.x) / 2),
                              int32_t((int64_t(p0.y) + p1.y) / 2), 2, p0.Width};
    rec.corner[2] = p1;
    rec.corners = 3;
  }
  for (int k = 0; k < rec.corners; ++k) {
    rec.corner[k].x = Clamp32((int64_t(rec.corner[k].x) + ix) * g.coordinateFactor);
    rec.corner[k].y = Clamp32((int64_t(rec.corner[k].y) + iy) * g.coordinateFactor);
  }
  rec.width = width;
  rec.type = 18;
  rec.fill = 4;
  rec.Grid = g.hatchGrid / 38100;
  rec.gridSteps = uint16_t(g.pourSpace / 38100);
  rec.net = net;
  const uint32_t mask = level == 0 ? AllMappedLayers() : PadsLayerMask(level);
  createPourObstacles(mask, rec, name);
  if (circle) {
    rec.corner[1].direction = 1;
    createPourObstacles(mask, rec, name + "-2");
  }
  return true;
}

} // namespace

int ParsePour() {
  Run &g = R();
  pads::Reader &rd = pads::TheReader();
  // Without noted units the section is read through and dropped, so the caller still gets the
  // keyword that follows it.
  if (!g.unitsNoted) {
    for (;;) {
      const int r = pads::LineIn();
      if (r != 0 || !rd.open) return r;
    }
  }
  const int errorsBefore = rd.errorCount;
  LogStr(LangStr(41750));
  int r = pads::LineIn();
  for (;;) {
    if (frame::AskInterrupt()) return 0;
    if (r != 0 || !rd.open) return sectionEnd(r, errorsBefore);
    LineWords w(rd.current, 4);
    int x = 0, y = 0, pieces = 0, flags = 0;
    const int n = std::sscanf(rd.current.c_str(), "%s %s %d %d %d %d %*s %s %s", w[0], w[1], &x, &y,
                              &pieces, &flags, w[2], w[3]);
    if (n < 6) pads::LogLineError("%s", LangStr(41752));
    int16_t net = 0;
    if (*w[2]) {
      net = NetFind(w[2]);
      // Unlike copper in *LINES*, a pour does not create a missing net: it is warned about and the
      // pour goes on with net 0.
      if (net <= 0) {
        pads::LogLineWarning("%s", LangStr(41758));
        net = 0;
      }
    }
    const std::string name = w[0], type = w[1];
    bool ended = false;
    for (int p = 0; p < pieces && !ended; ++p)
      ended = !readPourPiece(name, type, x, y, net);
    if (ended) {
      if (rd.open) pads::LogLineError("%s", LangStr(41752));
      return sectionEnd(0, errorsBefore);
    }
    r = pads::LineIn();
  }
}

} // namespace padsimp
