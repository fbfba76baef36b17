// ANNOTATE: lines, rectangles, polygons, arcs, texts and circles.
#include "translators/pdif/pdif_annotate.h"

#include <string>

#include "boarddb/core/db.h"
#include "boarddb/core/records.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_shapes.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Turns each drawing item of the section into an obstacle or a text. parseAnnotate finds the next
// keyword, takes the layer current at that point and hands the item to the matching reader. A
// mapped layer starts from type 0; on an unmapped one the layer's name picks the type or has the
// item skipped. One obstacle record and one polygon width serve the whole section.
bool startsWith(const std::string &s, const char *p) { return s.rfind(p, 0) == 0; }

// The type of an item on a layer that the map does not give: -1 when the
// layer holds nothing of the board's.
int unmappedType(const std::string &l) {
  if (l == "BRDOUT") return 4;
  if (l == "BARALL") return 1;
  if (l == "BARVIA") return 3;
  // The lengths bound the suffix: BARC and BARS take at most two more characters, so BARS12 gives
  // 1 and BARS123 gives -1, while BARIN needs at least one more.
  if (l.size() <= 6 && (startsWith(l, "BARC") || startsWith(l, "BARS"))) return 1;
  if (l.size() >= 6 && startsWith(l, "BARIN")) return 1;
  return -1;
}

void shape(Obs &o, int type, int32_t width) {
  o.type = uint8_t(type);
  o.width = width;
  o.owner = 0;
  o.net = kNoNet;
  CreateShapeObstacle(o);
}

void polygon(Obs &o, bool mapped, int e, int32_t &polygonWidth) {
  for (;;) {
    const int k = FindKeyword("OL,CV,PV,POLY");
    if (k == 0) return;
    if (k == 1) {
      ReadInt();
      ReadPolyPoints(o);
      // The width outlives this call through the reference: while it is still 0 the aperture fills
      // it in, and a POLY value counts only for the outlines after it.
      if (polygonWidth == 0) polygonWidth = Run().polygonAperture;
      shape(o, mapped ? 0 : e, polygonWidth);
    } else if (k == 4) {
      polygonWidth = ReadCoord();
    }
    SkipBlock();
  }
}

} // namespace

void parseAnnotate() {
  Reader &r = TheReader();
  Obs o;
  DbDefault(KIND_OBS, &o, 0);
  int32_t polygonWidth = 0;
  for (;;) {
    const int k = FindKeyword("L,R,FR,POLY,ARC,T,C");
    if (k == 0) return;
    const std::string l = r.attr.layerName;
    if (DebugMode) OutFormat("ParseAnnotate:LayerName %s", l.c_str());
    const bool mapped = r.attr.layerMask != 0;
    const int e = mapped ? 0 : unmappedType(l);
    if (e < 0) {
      SkipBlock();
      continue;
    }
    o.corners = 0;
    switch (k) {
    case 1: { // L
      ReadLineCorners(o);
      const bool closed = o.corners >= 2 && o.corner[0].x == o.corner[o.corners - 1].x &&
                          o.corner[0].y == o.corner[o.corners - 1].y;
      // Only a closed line on an unmapped layer takes that layer's type: a BRDOUT line that
      // returns to its first point gives 4, an open one 0.
      shape(o, !mapped && closed ? e : 0, CurrentWidth());
      break;
    }
    case 2: // R
    case 3: // FR
      if (DebugMode && k == 2) OutStr("parseAnnotate: R");
      ReadRectCorners(o);
      shape(o, mapped ? (k == 2 ? 0 : 1) : e, CurrentWidth());
      break;
    case 4:
      polygon(o, mapped, e, polygonWidth);
      break;
    case 5:
      ArcObstacle(0, 0);
      break;
    case 6:
      CreateText(0, 0, 0, 0);
      SkipBlock();
      break;
    default:
      CircleObstacle(0, 0, mapped ? 0 : e);
      break;
    }
  }
}

} // namespace pdif
