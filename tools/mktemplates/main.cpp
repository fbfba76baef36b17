// mktemplates: writes the boards a user starts from, built from the board
// database's own defaults, so that they always agree with the library:
//
//   inch.tpl, template.imp   a new board in mils (60 database units each)
//   metric.tpl, template.met a new board in micrometres (100 units each)
//   standard.llb             a footprint library: DIP14, SO8, RES400 and
//                            CAP200 with their padstacks, outlines and
//                            reference texts, in mils
//
//   mktemplates FOLDER       writes the five files into FOLDER
//
// The files hold no time of their making: the same library writes the
// same bytes. Exit status 0 when every file was written, 1 otherwise, 2
// for a call without the one folder.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/geometry/textstroke.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/obsshape.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "platform/files.h"

namespace {

// Slots of the default layer table.
constexpr int kTop = 1, kBottom = 2, kSmTop = 17, kSmBot = 18, kSpTop = 19, kSsTop = 21,
              kDrill = 26;

constexpr int32_t kMil = 60; // database units of an inch board

void newBoard(const char *name) { CreateDatabase(name); }

// A new board in micrometres: 0.01 micrometre a database unit, grids and
// clearances at their nearest round metric values.
void metricHeader() {
  Db h;
  DbGet(&h);
  constexpr int32_t mm = 100000;
  h.InchFactor = 1.0 / 2540000.0;
  h.UserDiv = 100;
  h.DisplayGrid = mm / 100;
  h.DisplayPrecision = 100;
  h.Grid = mm / 2;
  h.PlaceGrid[0] = h.PlaceGrid[1] = 5 * mm / 2;
  h.flags |= DB_FLAG_METRIC;
  h.displayUnit = DB_UNIT_MM;
  h.DrlChartTextHeight = 5 * mm / 2;
  h.DrlChartLineWidth = mm / 5;
  const int32_t clearances[6] = {60000, 30000, 25000, 125000, 40000, 50000};
  for (int i = 0; i < 6; ++i)
    h.clearance[i] = clearances[i];
  DbPut(&h);
}

void metricLayers() {
  for (int16_t s = 0; s < LEV_SLOTS; ++s) {
    Lev l;
    LevGet(s, &l);
    l.PP = l.TP = l.TT = l.VV = l.VP = l.TV = l.Stair = 25000; // 0.25 mm
    LevPut(s, &l);
  }
}

void nameBoard(const char *title) {
  Db h;
  DbGet(&h);
  std::memset(h.name, 0, sizeof h.name);
  std::snprintf(h.name, sizeof h.name, "%s", title);
  DbPut(&h);
}

// Saves the current board and closes it. The file is loaded and saved once
// more, so that it holds what every later load and save of it gives (the
// loader brings a board up to its revision).
bool save(const std::string &path) {
  bool ok = DbSave(path.c_str(), 1) == 1;
  kv::DbClose();
  if (ok && DbLoad(path.c_str(), 1) == 1) {
    ok = DbSave(path.c_str(), 1) == 1;
    kv::DbClose();
  } else {
    ok = false;
  }
  if (!ok) std::fprintf(stderr, "mktemplates: cannot write %s\n", path.c_str());
  return ok;
}

bool writeTemplate(const std::string &path, const char *title, bool metric) {
  newBoard(path.c_str());
  if (metric) metricHeader();
  DbInit();
  if (metric) metricLayers();
  nameBoard(title);
  return save(path);
}

// ---- The footprint library ----------------------------------------------

PadShape pad(uint8_t shape, int32_t halfX, int32_t halfY) {
  PadShape p{};
  p.shape = shape;
  p.extent[0] = p.extent[2] = halfX;
  p.extent[1] = p.extent[3] = halfY;
  return p;
}

// A padstack named name with the pad p on each of the layers.
int16_t padstack(int16_t index, const char *name,
                 std::initializer_list<std::pair<int, PadShape>> pads) {
  if (index == 0) index = ThruCreate();
  Thru t;
  ThruGet(index, &t);
  t.name = NameCreate(name);
  for (const auto &[layer, p] : pads)
    t.pad[layer] = p;
  ThruPut(index, &t);
  return index;
}

struct Pad {
  int32_t x, y;
  int16_t thru;
};

int16_t footprint(const char *name, const std::vector<Pad> &pads) {
  auto rec = std::make_unique<Sym>();
  const int16_t sym = SymCreate();
  DbDefault(KIND_SYM, rec.get(), sym);
  rec->hdr.name = NameCreate(name);
  rec->hdr.pads = int16_t(pads.size());
  for (size_t i = 0; i < pads.size(); ++i) {
    SymPad &p = rec->pad[i + 1];
    p.x = pads[i].x;
    p.y = pads[i].y;
    p.thru = pads[i].thru;
  }
  SymPut(sym, rec.get());
  return sym;
}

// The silk-screen outline of a footprint: a closed rectangle.
void outline(int16_t sym, int32_t halfX, int32_t halfY) {
  auto o = std::make_unique<Obs>();
  const int16_t obs = ObsCreate();
  DbDefault(KIND_OBS, o.get(), obs);
  o->type = 7; // detail drawing
  o->layer = kSsTop;
  o->owner = sym;
  o->width = 10 * kMil;
  const int32_t xs[5] = {-halfX, halfX, halfX, -halfX, -halfX};
  const int32_t ys[5] = {-halfY, -halfY, halfY, halfY, -halfY};
  o->corners = 5;
  for (int i = 0; i < 5; ++i)
    o->corner[i] = ObsCorner{xs[i], ys[i], 0, 0};
  ObsPut(obs, o.get());
}

// The silk-screen outline of a round part: a circle about the origin.
void circleOutline(int16_t sym, int32_t radius) {
  auto o = std::make_unique<Obs>();
  const int16_t obs = ObsCreate();
  DbDefault(KIND_OBS, o.get(), obs);
  o->type = 7;
  o->layer = kSsTop;
  o->owner = sym;
  o->width = 10 * kMil;
  o->flags = kv::OBS_FLAG_CIRCLE;
  o->corners = 3;
  o->corner[0] = ObsCorner{.x = radius, .y = 0, .direction = 0, .Width = 0};
  o->corner[1] = ObsCorner{.x = 0, .y = 0, .direction = kv::OBS_DIR_CCW, .Width = 0};
  o->corner[2] = ObsCorner{.x = radius, .y = 0, .direction = 0, .Width = 0};
  ObsPut(obs, o.get());
}

// The reference designator above the footprint.
void refText(int16_t sym, int32_t y) {
  Text t;
  const int16_t text = TextCreate();
  DbDefault(KIND_TEXT, &t, text);
  t.type = kv::TEXT_REFDES;
  t.layer = kSsTop;
  t.owner = sym;
  t.y = y;
  TextPut(text, &t);
}

bool writeLibrary(const std::string &path) {
  newBoard(path.c_str());
  DbInit();
  nameBoard("Standard footprints");

  const PadShape drill20 = pad(PAD_ROUND, 10 * kMil, 10 * kMil);
  padstack(1, "VIA40_20",
           {{kTop, pad(PAD_ROUND, 20 * kMil, 20 * kMil)},
            {kBottom, pad(PAD_ROUND, 20 * kMil, 20 * kMil)},
            {kDrill, drill20}});
  const PadShape round60 = pad(PAD_ROUND, 30 * kMil, 30 * kMil);
  const PadShape square60 = pad(PAD_SQUARE, 30 * kMil, 30 * kMil);
  const PadShape mask70 = pad(PAD_ROUND, 35 * kMil, 35 * kMil);
  const PadShape squareMask70 = pad(PAD_SQUARE, 35 * kMil, 35 * kMil);
  const PadShape drill35 = pad(PAD_ROUND, 35 * kMil / 2, 35 * kMil / 2);
  const int16_t rnd = padstack(
      0, "RND60_35",
      {{kTop, round60}, {kBottom, round60}, {kSmTop, mask70}, {kSmBot, mask70}, {kDrill, drill35}});
  const int16_t sqr = padstack(0, "SQR60_35",
                               {{kTop, square60},
                                {kBottom, square60},
                                {kSmTop, squareMask70},
                                {kSmBot, squareMask70},
                                {kDrill, drill35}});
  const PadShape rect = pad(PAD_RECT, 30 * kMil, 12 * kMil);
  const int16_t smd = padstack(
      0, "RECT60", {{kTop, rect}, {kSmTop, pad(PAD_RECT, 32 * kMil, 14 * kMil)}, {kSpTop, rect}});

  // DIP14: two rows 300 mil apart, 100 mil pitch, pin 1 square at the top
  // left, counted down the left row and up the right one.
  std::vector<Pad> dip;
  for (int i = 0; i < 7; ++i)
    dip.push_back({-150 * kMil, (300 - 100 * i) * kMil, i == 0 ? sqr : rnd});
  for (int i = 0; i < 7; ++i)
    dip.push_back({150 * kMil, (-300 + 100 * i) * kMil, rnd});
  const int16_t dip14 = footprint("DIP14", dip);
  outline(dip14, 120 * kMil, 370 * kMil);
  refText(dip14, 420 * kMil);

  // SO8: two rows 210 mil apart, 50 mil pitch.
  std::vector<Pad> so;
  for (int i = 0; i < 4; ++i)
    so.push_back({-105 * kMil, (75 - 50 * i) * kMil, smd});
  for (int i = 0; i < 4; ++i)
    so.push_back({105 * kMil, (-75 + 50 * i) * kMil, smd});
  const int16_t so8 = footprint("SO8", so);
  outline(so8, 60 * kMil, 100 * kMil);
  refText(so8, 150 * kMil);

  const int16_t res = footprint("RES400", {{-200 * kMil, 0, rnd}, {200 * kMil, 0, rnd}});
  outline(res, 150 * kMil, 40 * kMil);
  refText(res, 90 * kMil);

  const int16_t cap = footprint("CAP200", {{-100 * kMil, 0, sqr}, {100 * kMil, 0, rnd}});
  circleOutline(cap, 150 * kMil);
  refText(cap, 200 * kMil);
  return save(path);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mktemplates FOLDER\n");
    return 2;
  }
  // Saving writes its log line in the words of the control file.
  if (!LangInit((platform::ProgramDir() + "/korvel.ctl").c_str())) {
    std::fprintf(stderr, "mktemplates: no korvel.ctl beside the program\n");
    return 1;
  }
  const std::string folder = argv[1];
  bool ok = writeTemplate(folder + "/inch.tpl", "Inch template", false);
  ok = writeTemplate(folder + "/metric.tpl", "Metric template", true) && ok;
  ok = writeTemplate(folder + "/template.imp", "Footprint preview", false) && ok;
  ok = writeTemplate(folder + "/template.met", "Footprint preview (metric)", true) && ok;
  ok = writeLibrary(folder + "/standard.llb") && ok;
  return ok ? 0 : 1;
}
