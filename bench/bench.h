// What the benchmark programs share: the clock their steps are timed by, a
// new board in memory, and the records they fill it with, so that each
// program states only its sizes and what it measures.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The middle of the times (the upper one of an even count).
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The time of reading the file line by line, each line's bytes summed: the
// floor that any reader of the file stands on. lines gets their count.
inline double TimeReadingLines(const std::string &path, size_t &lines) {
  Clock::time_point t = Clock::now();
  std::ifstream in(path);
  unsigned sum = 0;
  lines = 0;
  for (std::string line; std::getline(in, line); ++lines)
    for (char c : line)
      sum = (sum & 0x13) + unsigned(c);
  const double ms = msSince(t);
  if (sum == 0xFFFFFFFF) std::printf("-");
  return ms;
}

// Prints a program's run beside the time of reading its input's lines, in
// columns width wide, after the bench's name; whether the run is within
// limitMs, exited 0 and wrote what it should (whole).
inline bool ReportRun(const char *bench, int width, const char *what, double ms, double limitMs,
                      int status, bool whole, double readingMs, size_t lines) {
  const bool ok = status == 0 && whole && ms < limitMs;
  std::printf("%s: %-*s %6.1f ms (target at most %.0f ms), exit %d %s\n", bench, width, what, ms,
              limitMs, status, ok ? "ok" : "FAILED");
  std::printf("%s: %-*s %6.1f ms, %zu lines\n", bench, width, "reading the same file's lines",
              readingMs, lines);
  return ok;
}

// Whether the board a program saved at path holds comps components, nets
// nets and at least one connection per net; what it holds is printed
// either way, after the bench's name.
inline bool SavedBoardHolds(const char *bench, const std::string &bin, const std::string &path,
                            int comps, int nets) {
  LangInit((bin + "/korvel.ctl").c_str());
  if (DbLoad(path.c_str(), 1) != 1) {
    std::printf("%s: the board %s does not load\n", bench, path.c_str());
    return false;
  }
  Db h;
  DbGet(&h);
  kv::DbClose();
  std::printf("%s: the board holds %d components, %d nets, %d connections\n", bench, h.compCount,
              h.netCount, h.connCount);
  return h.compCount == comps && h.netCount == nets && h.connCount >= nets;
}

// Starts a new board in memory. setUp gives the header its layer count and
// the counts that size the tables before they are built.
inline void NewBoard(void (*setUp)(Db &header)) {
  CreateDatabase("bench.vek");
  Db h;
  DbGet(&h);
  setUp(h);
  DbPut(&h);
  DbInit();
}

// A padstack of round pads extent wide on layer 1, and on layer 2 as well
// when bothLayers.
inline int16_t RoundPadstack(int32_t extent, bool bothLayers) {
  int16_t t = ThruCreate();
  Thru pad;
  ThruGet(t, &pad);
  pad.pad[1].shape = PAD_ROUND;
  for (int32_t &e : pad.pad[1].extent)
    e = extent;
  if (bothLayers) pad.pad[2] = pad.pad[1];
  ThruPut(t, &pad);
  return t;
}

// A footprint of pads pads of padstack thru, pad i at (x(i), y(i)); unnamed
// when name is empty.
inline int16_t Footprint(const char *name, int pads, int16_t thru, int32_t (*x)(int),
                         int32_t (*y)(int)) {
  auto sym = std::make_unique<Sym>();
  int16_t s = SymCreate();
  SymGet(s, sym.get());
  if (*name) sym->hdr.name = NameCreate(name);
  sym->hdr.pads = int16_t(pads);
  for (int i = 1; i <= pads; ++i) {
    sym->pad[i].x = x(i);
    sym->pad[i].y = y(i);
    sym->pad[i].thru = thru;
  }
  SymPut(s, sym.get());
  return s;
}

// count unrouted connections spread over nets nets and comps components,
// between pins 1 to pads.
inline void Connections(int count, int nets, int comps, int pads) {
  auto c = std::make_unique<Conn>();
  for (int i = 1; i <= count; ++i) {
    int16_t n = ConnCreate();
    DbDefault(KIND_CONN, c.get(), 0);
    c->net = int16_t(1 + i % nets);
    c->compA = int16_t(1 + i % comps);
    c->pinA = int16_t(1 + i % pads);
    c->compB = int16_t(1 + (i / 7) % comps);
    c->pinB = int16_t(1 + (i / 3) % pads);
    ConnPut(n, c.get());
  }
}

// Obstacle n, the ith of a grid of squares on layer 1: the odd ones the
// board's, the even ones owned by one of comps components.
inline void SquareObstacle(Obs *o, int16_t n, int i, int comps, const char *name) {
  DbDefault(KIND_OBS, o, n);
  o->name = NameCreate(name);
  o->type = uint8_t(i % 2 ? 1 : 7);
  o->layer = 1;
  o->owner = int16_t(i % 2 ? 0 : -(1 + i % comps));
  o->corners = 4;
  const int32_t x = (i % 200) * 1000, y = (i / 200) * 1000;
  const int32_t pts[4][2] = {{x, y}, {x + 500, y}, {x + 500, y + 500}, {x, y + 500}};
  for (int k = 0; k < 4; ++k)
    o->corner[k].x = pts[k][0], o->corner[k].y = pts[k][1];
}

// Text n, the ith of a grid of labels on layer 1, owned as SquareObstacle's
// obstacles are.
inline void Label(Text *t, int16_t n, int i, int comps, const char *name) {
  DbDefault(KIND_TEXT, t, n);
  t->name = NameCreate(name);
  std::snprintf(t->string, sizeof t->string, "label %d", i);
  t->layer = 1;
  t->owner = int16_t(i % 2 ? 0 : -(1 + i % comps));
  t->x = (i % 200) * 1000;
  t->y = (i / 200) * 1000;
}

} // namespace bench
