// COMPONENT, ENVIRONMENT, DISPLAY, APERTURE_TABLE and DETAIL.
#include "translators/pdif/pdif_structure.h"

#include <algorithm>
#include <string>

#include "boarddb/core/name.h"
#include "boarddb/core/records.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "frame/status.h"
#include "translators/pdif/pdif_annotate.h"
#include "translators/pdif/pdif_compdef.h"
#include "translators/pdif/pdif_instance.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_nets.h"
#include "translators/pdif/pdif_padstack.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"

namespace pdif {
namespace {

// Walks a PDIF file from the outside in: the environment first, then the layer map, the aperture
// tables and the sections of DETAIL, each handed to its reader. The order matters, since the layer
// list must stand before the map is read. Results gather in the shared run, layer and reader state
// rather than in return values. A required keyword that is not found ends the program here,
// through an error call that does not return. In netlist mode the board-only parts are passed
// over.
[[noreturn]] void fatal(uint16_t id) { SwError("%s", LangStr(id)); }

// FindKeyword returns the position of the match in its comma list, so a single keyword is found
// only when it gives 1.
void need(const char *keyword, uint16_t id) {
  if (FindKeyword(keyword) != 1) fatal(id);
}

void section(const char *path) { TheReader().section = path; }

} // namespace

int ParsePdif() {
  section("COMPONENT");
  need("COMPONENT", 45301);
  section("ENVIRONMENT");
  need("ENVIRONMENT", 45302);
  ParseEnvironment();
  RunState &run = Run();
  // In netlist mode ParseEnvironment returns before it reads a layer list, so the map, side masks
  // and mirror pairs are left alone too.
  if (!run.netlist) {
    // The design's layer list, read before the map, stays.
    Layers().map.clear();
    if (ReadLayerMap() != 1) fatal(45200);
    if (frame::AskInterrupt()) return 0;
    SetSideMasks();
    BuildMirrorPairs();
  }
  section("DISPLAY");
  if (FindKeyword("DISPLAY") == 1) SkipBlock();
  run.defaultWidth = TheReader().attr.width;
  // Several aperture tables may come before DETAIL. The first DETAIL ends the loop, so a table
  // after it is not read.
  for (;;) {
    section("COMPONENT");
    switch (FindKeyword("APERTURE_TABLE,DETAIL")) {
    case 1:
      ParseApertureTable();
      run.aperturesPresent = true;
      break;
    case 2:
      parseDetail();
      return 1;
    default:
      return 0;
    }
  }
}

int ParseEnvironment() {
  Reader &r = TheReader();
  need("PDIFVREV", 45130);
  NextToken();
  int version = 0;
  // Only the part before the first dot counts: "12.5" gives 1 * 10 + 2 = 12.
  for (char c : r.token) {
    if (c == '.') break;
    version = int16_t(version * 10 + (c - 48));
  }
  r.version = version;
  SkipBlock();
  if (DebugMode) OutFormat("ParseEnvironment: version %d", version);
  need("DBTYPE", 45399);
  NextToken();
  if (Run().netlist) {
    if (r.token != "Schematic") fatal(45398);
  } else if (r.token.compare(0, 8, "PC-Board") != 0) {
    fatal(45397);
  }
  SkipBlock();
  if (Run().netlist) {
    // The skip above left DBTYPE; this one leaves ENVIRONMENT.
    SkipBlock();
    return 1;
  }
  DbarrayInit();
  need("LYRSTR", 45304);
  ParseLyrstr();
  need("LYRPHID", 45305);
  parseLyrphid();
  if (FindKeyword("POLYAP") == 1) {
    Run().polygonAperture = ReadCoord();
    SkipBlock();
    SkipBlock();
  }
  return 1;
}

// Tokens are taken in pairs, the first a layer name and the second dropped. A name starting with
// "$" is left out and takes no index, so "$X 1 TOP 2" puts TOP at index 0. parseLyrphid relies on
// these indexes.
int ParseLyrstr() {
  Reader &r = TheReader();
  std::vector<LyrstrEntry> &list = Layers().lyrstr;
  list.clear();
  while (MoreInBlock()) {
    NextToken();
    if (r.token.empty() || r.token[0] != '$') {
      // The list holds at most 151 names; one more ends the run.
      if (list.size() >= 151) fatal(45218);
      if (r.tokenCut) PdifLineErrorMsg(45216);
      list.push_back({r.token, false});
    }
    if (!MoreInBlock()) break;
    NextToken();
  }
  SkipBlock();
  return 1;
}

int parseLyrphid() {
  std::vector<LyrstrEntry> &list = Layers().lyrstr;
  for (;;) {
    int32_t v[3];
    int n = 0;
    // Values come in threes; an incomplete group at the end of the block is dropped.
    while (n < 3 && MoreInBlock())
      v[n++] = ReadInt();
    if (n < 3) break;
    // An entry counts as physical when the third value repeats the first: "3 0 3" marks entry 3,
    // "3 0 5" does not. A number outside the list is ignored.
    if (v[2] == v[0] && v[0] >= 0 && size_t(v[0]) < list.size()) list[size_t(v[0])].physical = true;
    if (DebugMode) OutFormat("parseLyrphid: layer %d %d", int(v[0]), int(v[2] == v[0]));
  }
  SkipBlock();
  return 1;
}

void ParseApertureTable() {
  Reader &r = TheReader();
  RunState &run = Run();
  while (FindKeyword("APRNUM") == 1) {
    const int32_t n = ReadInt();
    section("APERTURE_TABLE/APRNUM");
    // A number out of range is reported and its block skipped, so neither the table nor the sizes
    // carried to the next aperture change.
    if (n < 1 || n > kApertureMax) {
      PdifLineErrorMsg(45960);
      SkipBlock();
      continue;
    }
    // The table grows on demand: number 200 fits the initial 201 slots, number 350 enlarges it to
    // 351.
    if (size_t(n) >= run.apertures.size()) run.apertures.resize(size_t(n) + 1);
    Aperture a = run.lastAperture;
    // Only the sizes carry over from the aperture before; the shape must be named again or it
    // stays 0.
    a.shape = 0;
    for (;;) {
      int k = FindKeyword("SHP,ODIA,OWD,OHT,APROT");
      if (k == 0) break;
      if (k == 1) {
        NextToken();
        static const struct {
          const char *word;
          int16_t shape;
        } shapes[] = {{"RECTANGLE", 4}, {"ROUND", 1},   {"OVAL", 5},    {"SQUARE", 2},
                      {"TARGET", 1},    {"THERMAL", 6}, {"POLYGON", -1}};
        for (const auto &s : shapes)
          if (r.token == s.word) a.shape = s.shape;
      } else if (k == 2) {
        // Sizes are stored as halves in whole units: a diameter of 60 gives 30 both ways, 25 gives
        // 12.
        a.halfWidth = a.halfHeight = ReadCoord() / 2;
      } else if (k == 3) {
        a.halfWidth = ReadCoord() / 2;
        // The height follows the width only when SHP stood before OWD, since the shape is not
        // known earlier.
        if (a.shape == 2) a.halfHeight = a.halfWidth;
      } else if (k == 4) {
        a.halfHeight = ReadCoord() / 2;
      } else {
        NextToken();
      }
      SkipBlock();
    }
    run.apertures[size_t(n)] = a;
    run.lastAperture = a;
  }
  if (DebugMode)
    for (size_t i = 1; i < run.apertures.size(); ++i)
      OutFormat("aprNum %d shape %d width %ld height %ld", int(i), int(run.apertures[i].shape),
                long(run.apertures[i].halfWidth), long(run.apertures[i].halfHeight));
}

Flash ApertureShape() {
  Flash f;
  // The position of the item is read just to reach the aperture number behind it.
  ReadCoord();
  ReadCoord();
  const int32_t n = ReadInt();
  const RunState &run = Run();
  // An unknown aperture gives a flash with zero halves and shape 0; the block is still consumed.
  if (n < 1 || size_t(n) >= run.apertures.size()) {
    SkipBlock();
    return f;
  }
  const int32_t r = ReadInt();
  if (r < 0 || r > 3) ComErrInt(45010, int16_t(r));
  // Rotation codes 0 to 3 become steps of 5400, so code 3 gives 16200, which still fits 16 bits.
  f.rotation = int16_t(r * 5400);
  const Aperture &a = run.apertures[size_t(n)];
  f.halfWidth = a.halfWidth;
  f.halfHeight = a.halfHeight;
  // A polygon aperture has no pad shape: its box stands for it. A shape of
  // one size takes the larger of its halves on every side.
  if (a.shape == -1 || a.shape == 4) {
    f.shape = PAD_RECT;
  } else if (a.shape == 1 || a.shape == 2 || a.shape == 6) {
    f.shape = uint8_t(a.shape);
    f.halfWidth = f.halfHeight = std::max(a.halfWidth, a.halfHeight);
  } else if (a.shape == 5) {
    f.shape = PAD_OVAL;
  }
  SkipBlock();
  return f;
}

void parseDetail() {
  RunState &run = Run();
  for (;;) {
    section("DETAIL");
    const int k = FindKeyword("ANNOTATE,NET_DEF,PAD_STACK,SUBCOMP");
    if (k == 0) break;
    static const char *const paths[] = {"DETAIL/ANNOTATE", "DETAIL/NET_DEF", "DETAIL/PAD_STACK",
                                        "DETAIL/SUBCOMP"};
    static const char *const debug[] = {"parseDetail: annotate", "parseDetail: net_def",
                                        "parseDetail: pad_stack", "parseDetail: subcomp"};
    section(paths[k - 1]);
    if (DebugMode) OutStr(debug[k - 1]);
    // In netlist mode PAD_STACK and ANNOTATE fall through to the skip at the end, while NET_DEF
    // and SUBCOMP are read in both modes.
    if (k == 3 && !run.netlist) {
      ParsePadStack();
      ChangeThruName();
      CopyInnerPadDefs();
      FillSmtPadDefs();
    } else if (k == 2) {
      ParseNetDef();
    } else if (k == 1 && !run.netlist) {
      parseAnnotate();
    } else if (k == 4) {
      ParseSubcomp();
    } else {
      SkipBlock();
    }
    // An interrupt leaves DETAIL between two sections, yet ParsePdif still returns 1 for it.
    if (frame::AskInterrupt()) break;
  }
}

void ParseSubcomp() {
  for (;;) {
    section("DETAIL/SUBCOMP");
    // Definitions and instances are taken in file order, so an instance in netlist mode sees the
    // COMP_DEF read last before it.
    int k = FindKeyword("COMP_DEF,I");
    if (k == 0) return;
    if (k == 1) {
      section("DETAIL/SUBCOMP/COMP_DEF");
      ParseComp();
    } else {
      section("DETAIL/SUBCOMP/I");
      ParseInstance();
    }
  }
}

} // namespace pdif
