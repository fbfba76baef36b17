// Stores 30,000 obstacles and 30,000 texts in index order on one board
// (every one named, half of them owned by components, a quarter of them
// given a name already in use), stores every one a second time, then finds
// each by name and walks every owner chain, checking each answer; and
// routes 20,000 connections on 5,000 nets and finds each by its pin.
// Prints the times; exits 1 when an answer is wrong or the whole run takes
// a second or more.
#include <chrono>
#include <cstdio>
#include <memory>

#include "boarddb/comp.h"
#include "boarddb/conn.h"
#include "boarddb/database.h"
#include "boarddb/db.h"
#include "boarddb/name.h"
#include "boarddb/net.h"
#include "boarddb/obs.h"
#include "boarddb/sym.h"
#include "boarddb/text.h"
#include "boarddb/thru.h"

namespace {

constexpr int kObs = 30000, kTexts = 30000, kComps = 1000, kNets = 5000, kConns = 20000;

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void parts() {
  int16_t t = ThruCreate();
  Thru pad;
  ThruGet(t, &pad);
  pad.pad[1].shape = PAD_ROUND;
  for (int32_t &e : pad.pad[1].extent)
    e = 30;
  ThruPut(t, &pad);
  auto sym = std::make_unique<Sym>();
  int16_t s = SymCreate();
  SymGet(s, sym.get());
  sym->hdr.pads = 8;
  for (int i = 1; i <= 8; ++i) {
    sym->pad[i].x = i * 100;
    sym->pad[i].thru = t;
  }
  SymPut(s, sym.get());
  for (int c = 1; c <= kComps; ++c) {
    int16_t n = CompCreate();
    Comp rec;
    CompGet(n, &rec);
    rec.footprint = s;
    rec.x = (c % 40) * 3000;
    rec.y = (c / 40) * 3000;
    CompPut(n, &rec);
  }
}

char *nameOf(char *buf, const char *prefix, int i) {
  // Every fourth record repeats the name of the one before, so that the
  // store must make it unique.
  std::snprintf(buf, 32, "%s%d", prefix, i % 4 == 0 ? i - 1 : i);
  return buf;
}

void obstacles(bool again) {
  auto o = std::make_unique<Obs>();
  char name[32];
  for (int i = 1; i <= kObs; ++i) {
    if (again) {
      ObsGet(int16_t(i), o.get());
    } else {
      int16_t n = ObsCreate();
      DbDefault(KIND_OBS, o.get(), n);
      o->name = NameCreate(nameOf(name, "OBS", i));
      o->type = uint8_t(i % 2 ? 1 : 7);
      o->layer = 1;
      o->owner = int16_t(i % 2 ? 0 : -(1 + i % kComps));
      o->corners = 4;
      const int32_t x = (i % 200) * 1000, y = (i / 200) * 1000;
      const int32_t pts[4][2] = {{x, y}, {x + 500, y}, {x + 500, y + 500}, {x, y + 500}};
      for (int k = 0; k < 4; ++k)
        o->corner[k].x = pts[k][0], o->corner[k].y = pts[k][1];
    }
    ObsPut(int16_t(i), o.get());
  }
}

void texts(bool again) {
  Text t;
  char name[32];
  for (int i = 1; i <= kTexts; ++i) {
    if (again) {
      t = *kv::TextRef(int16_t(i));
    } else {
      int16_t n = TextCreate();
      DbDefault(KIND_TEXT, &t, n);
      t.name = NameCreate(nameOf(name, "TXT", i));
      std::snprintf(t.string, sizeof t.string, "label %d", i);
      t.layer = 1;
      t.owner = int16_t(i % 2 ? 0 : -(1 + i % kComps));
      t.x = (i % 200) * 1000;
      t.y = (i / 200) * 1000;
    }
    TextPut(int16_t(i), &t);
  }
}

void connections() {
  for (int i = 0; i < kNets; ++i)
    NetCreate();
  auto c = std::make_unique<Conn>();
  for (int i = 1; i <= kConns; ++i) {
    int16_t n = ConnCreate();
    DbDefault(KIND_CONN, c.get(), 0);
    c->net = int16_t(1 + i % kNets);
    c->compA = int16_t(1 + i % kComps);
    c->pinA = int16_t(1 + i % 8);
    c->compB = int16_t(1 + (i / 7) % kComps);
    c->pinB = int16_t(1 + (i / 3) % 8);
    ConnPut(n, c.get());
  }
}

int check() {
  int wrong = 0;
  char name[32];
  for (int i = 1; i <= kObs; i += 2) // odd ones keep their names
    wrong += kv::ObsFind(nameOf(name, "OBS", i)) != (i % 4 == 0 ? i - 1 : i);
  for (int i = 1; i <= kTexts; i += 2)
    wrong += kv::TextFind(nameOf(name, "TXT", i)) != (i % 4 == 0 ? i - 1 : i);
  long owned = 0;
  for (int c = 1; c <= kComps; ++c) {
    for (int16_t o = ObsCompFirst(c); o != 0; o = ObsNext(o))
      wrong += kv::ObsGetRef(o).head.owner != -c, ++owned;
    for (int16_t t = TextCompFirst(c); t != 0; t = TextNext(t))
      wrong += kv::TextRef(t)->owner != -c, ++owned;
  }
  wrong += owned != kObs / 2 + kTexts / 2;
  long board = 0;
  for (int16_t o = ObsSymFirst(0); o != 0; o = ObsNext(o))
    ++board;
  wrong += board != kObs / 2;
  for (int i = 1; i <= kConns; ++i) {
    const int16_t comp = int16_t(1 + i % kComps), pin = int16_t(1 + i % 8);
    int16_t found = 0;
    for (int16_t c = ConnFind(comp, pin, 0); c != 0 && found == 0; c = ConnFind(comp, pin, c))
      if (c == i) found = c;
    wrong += found != i;
  }
  return wrong;
}

} // namespace

int main() {
  auto start = Clock::now();
  Db h;
  CreateDatabase("bench.vek");
  DbGet(&h);
  h.layerCount = 4;
  h.connCount = kConns;
  DbPut(&h);
  DbInit();
  parts();
  auto t = Clock::now();
  obstacles(false);
  texts(false);
  double first = msSince(t);
  t = Clock::now();
  obstacles(true);
  texts(true);
  double again = msSince(t);
  t = Clock::now();
  connections();
  double conns = msSince(t);
  t = Clock::now();
  int wrong = check();
  double finds = msSince(t);
  double total = msSince(start);
  std::printf("bench_objects: %d obstacles and %d texts stored %.1f ms, stored again %.1f ms, "
              "%d connections %.1f ms, finds and walks %.1f ms, total %.1f ms\n",
              kObs, kTexts, first, again, kConns, conns, finds, total);
  if (wrong) std::printf("bench_objects: %d answers were wrong\n", wrong);
  kv::DbClose();
  return wrong == 0 && total < 1000 ? 0 : 1;
}
