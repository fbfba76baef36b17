// Saves, loads and saves again a board of 7,500 components, 20,000 nets,
// 30,000 connections, 30,000 obstacles and 20,000 texts, in a temporary
// folder. Prints each step's time, the file's size, and the time to write
// and read the same number of bytes plainly; then loads two small hostile
// files made to cost a loader that repeats work per record. Exits 1 when
// the second save differs from the first, or a step takes a second or more.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "boarddb/stores/attr.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/core/db.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/core/name.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/files/recfile.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "platform/files.h"

namespace {

constexpr int kComps = 7500, kSyms = 150, kPads = 16, kNets = 20000, kConns = 30000, kObs = 30000,
              kTexts = 20000;

using bench::Clock;
using bench::msSince;

void parts() {
  const int16_t t = bench::RoundPadstack(300, true);
  char name[32];
  for (int s = 1; s <= kSyms; ++s) {
    std::snprintf(name, sizeof name, "FP%03d", s);
    bench::Footprint(
        name, kPads, t, [](int i) { return (i % 8) * 1000; }, [](int i) { return (i / 8) * 3000; });
  }
  for (int c = 1; c <= kComps; ++c) {
    int16_t n = CompCreate();
    Comp rec;
    CompGet(n, &rec);
    std::snprintf(name, sizeof name, "U%d", c);
    rec.name = NameCreate(name);
    std::snprintf(name, sizeof name, "PART%d", c % 40);
    rec.partName = NameCreate(name);
    rec.footprint = int16_t(1 + c % kSyms);
    rec.x = (c % 100) * 12000;
    rec.y = (c / 100) * 9000;
    CompPut(n, &rec);
  }
}

void nets() {
  char name[32];
  for (int i = 1; i <= kNets; ++i) {
    int16_t n = NetCreate();
    Net rec;
    NetGet(n, &rec);
    std::snprintf(name, sizeof name, "NET_%05d", i);
    rec.name = NameCreate(name);
    NetPut(n, &rec);
  }
  bench::Connections(kConns, kNets, kComps, kPads);
}

void obstaclesAndTexts() {
  auto o = std::make_unique<Obs>();
  char name[32];
  for (int i = 1; i <= kObs; ++i) {
    int16_t n = ObsCreate();
    std::snprintf(name, sizeof name, "OBS%d", i);
    bench::SquareObstacle(o.get(), n, i, kComps, name);
    ObsPut(n, o.get());
  }
  Text t;
  for (int i = 1; i <= kTexts; ++i) {
    int16_t n = TextCreate();
    std::snprintf(name, sizeof name, "TXT%d", i);
    bench::Label(&t, n, i, kComps, name);
    TextPut(n, &t);
  }
}

std::string readAll(const std::string &path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  FILE *f = std::fopen(path.c_str(), "rb");
  size_t n = f ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
  if (f) std::fclose(f);
  bytes.resize(n);
  return bytes;
}

// Writes and reads back size bytes in the pieces a record file has on
// average: the cost of the bytes alone.
double plainIo(const std::string &path, size_t size, size_t piece) {
  std::vector<char> buf(piece, 'x');
  auto t = Clock::now();
  FILE *f = std::fopen(path.c_str(), "wb");
  for (size_t done = 0; done < size; done += piece)
    std::fwrite(buf.data(), 1, std::min(piece, size - done), f);
  std::fclose(f);
  f = std::fopen(path.c_str(), "rb");
  while (std::fread(buf.data(), 1, piece, f) == piece) {
  }
  std::fclose(f);
  return msSince(t);
}

// Files a hostile writer could make, small but costly to a loader that
// repeats work per record: a net's rule attributes set and cleared over
// and over after the net's many connections, and a file of the older
// sub-version whose footprint has many detail texts and many components.
void writeName(const char *text) {
  char buf[NAME_MAX_SIZE];
  std::snprintf(buf, sizeof buf, "%s", text);
  DbWrite(KIND_NAME, buf);
}

// A scratch record of its own, the library's kind, read as any record
// struct.
struct Record : kv::RecordBuffer {
  template <class T> T &as() { return *static_cast<T *>(get()); }
};

// A header, a via, a footprint of one pad and comps components using it.
void writeHostileStart(int16_t comps) {
  Record r;
  DbWrite(KIND_HEADER, &r.as<Header>());
  Db &h = r.as<Db>();
  DbDefault(KIND_DB, &h, 0);
  h.layerCount = 2;
  h.compCount = comps;
  DbWrite(KIND_DB, &h);
  writeName("VIA");
  DbDefault(KIND_THRU, &r.as<Thru>(), 1);
  DbWrite(KIND_THRU, &r.as<Thru>());
  writeName("F");
  writeName("1");
  Sym &sym = r.as<Sym>();
  DbDefault(KIND_SYM, &sym, 1);
  sym.hdr.pads = 1;
  sym.pad[1].thru = 1;
  DbWrite(KIND_SYM, &sym);
  for (int16_t c = 1; c <= comps; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "U%d", c);
    writeName(name);
    Comp &comp = r.as<Comp>();
    DbDefault(KIND_COMP, &comp, c);
    comp.footprint = 1;
    comp.x = c * 1000;
    DbWrite(KIND_COMP, &comp);
  }
}

bool writeNetRules(const std::string &path, int conns, int toggles) {
  if (!DbOpenFile(path.c_str(), "w")) return false;
  writeHostileStart(2);
  Record r;
  writeName("GND");
  DbDefault(KIND_NET, &r.as<Net>(), 1);
  DbWrite(KIND_NET, &r.as<Net>());
  Conn &c = r.as<Conn>();
  for (int i = 0; i < conns; ++i) {
    DbDefault(KIND_CONN, &c, 0);
    c.compA = 1, c.pinA = 1, c.compB = 2, c.pinB = 1, c.net = 1;
    DbWrite(KIND_CONN, &c);
  }
  for (int i = 0; i < toggles; ++i) {
    Attr a = {};
    a.kind = ATTR_NET_SPACE, a.ownerKind = KIND_NET, a.owner = 1, a.sub = 1;
    a.value = i % 2 ? 0 : 1;
    writeName("");
    DbWrite(KIND_ATTR, &a);
  }
  DbWrite(KIND_EOF, &r.as<Header>());
  return DbCloseFile("w") == 1;
}

// The file header and end record as DbWrite makes them, with the older
// sub-version put in afterwards.
bool writeOlderTexts(const std::string &path, int16_t comps, int texts) {
  if (!DbOpenFile(path.c_str(), "w")) return false;
  writeHostileStart(comps);
  Text t;
  for (int i = 0; i < texts; ++i) {
    writeName("D");
    DbDefault(KIND_TEXT, &t, 1);
    t.owner = 1, t.layer = 1, t.type = 6;
    std::snprintf(t.string, sizeof t.string, "detail");
    DbWrite(KIND_TEXT, &t);
  }
  Record end;
  DbWrite(KIND_EOF, &end.as<Header>());
  if (DbCloseFile("w") != 1) return false;
  std::string bytes = readAll(path);
  bytes[4 + 42] = bytes[bytes.size() - 2] = 48;
  FILE *f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return f && std::fclose(f) == 0 && ok;
}

// Loads path; a load that ends in a fatal error counts as done (the
// older-texts file overfills the text table in the end).
double timedLoad(const std::string &path) {
  kv::FatalSink previous = kv::SetFatalSink(&kv::ThrowingFatalSink);
  auto t = Clock::now();
  try {
    DbLoad(path.c_str(), 1);
  } catch (const kv::FatalException &) {
  }
  const double ms = msSince(t);
  if (kv::DbFileIsOpen('r')) DbCloseFile("r");
  while (kv::CurrentDb())
    kv::DbClose();
  kv::SetFatalSink(previous);
  return ms;
}

} // namespace

int main() {
  char pattern[] = "/tmp/korvel-bench-XXXXXX";
  const char *dir = mkdtemp(pattern);
  if (!dir || chdir(dir) != 0) return 1;
  LangInit((platform::ProgramDir() + "/korvel.ctl").c_str());
  const std::string first = std::string(dir) + "/first.vek",
                    second = std::string(dir) + "/second.vek",
                    plain = std::string(dir) + "/plain.bin";
  bench::NewBoard([](Db &h) {
    h.layerCount = 4;
    h.compCount = kComps;
    h.netCount = kNets;
    h.connCount = kConns;
    h.obsCount = kObs;
    h.textCount = kTexts;
  });
  auto t = Clock::now();
  parts();
  nets();
  obstaclesAndTexts();
  const double fill = msSince(t);
  t = Clock::now();
  bool ok = DbSave(first.c_str(), 1) == 1;
  const double save1 = msSince(t);
  kv::DbClose();
  t = Clock::now();
  ok = DbLoad(first.c_str(), 1) == 1 && ok;
  const double load = msSince(t);
  Db loaded;
  DbGet(&loaded);
  t = Clock::now();
  ok = DbSave(second.c_str(), 1) == 1 && ok;
  const double save2 = msSince(t);
  kv::DbClose();
  // A board made in memory gains its footprint copies on its first load,
  // so the second save is the one that must stay as it is.
  t = Clock::now();
  ok = DbLoad(second.c_str(), 1) == 1 && ok;
  const double load2 = msSince(t);
  const std::string third = std::string(dir) + "/third.vek";
  ok = DbSave(third.c_str(), 1) == 1 && ok;
  kv::DbClose();
  const bool same = readAll(second) == readAll(third);
  const size_t bytes = std::filesystem::file_size(second);
  const long records = long(loaded.compCount) + loaded.netCount + loaded.connCount +
                       loaded.obsCount + loaded.textCount + loaded.symCount;
  const double io = plainIo(plain, bytes, bytes / size_t(records * 2 + 1));
  std::printf("bench_boardfile: %d components (%d footprints after the copies), %d nets, %d "
              "connections, %d obstacles, %d texts built %.1f ms; save %.1f ms, load %.1f ms, "
              "save again %.1f ms, load again %.1f ms; file %zu bytes; writing and reading as many "
              "bytes %.1f ms (the second load and save %.1f times that)\n",
              loaded.compCount, loaded.symCount, loaded.netCount, loaded.connCount, loaded.obsCount,
              loaded.textCount, fill, save1, load, save2, load2, bytes, io, (load2 + save2) / io);
  if (!ok) std::printf("bench_boardfile: a save or a load failed\n");
  if (!same) std::printf("bench_boardfile: the board saved again differs\n");
  const std::string rules = std::string(dir) + "/rules.vek",
                    older = std::string(dir) + "/older.vek";
  const bool written = writeNetRules(rules, kConns, 100000) && writeOlderTexts(older, 7500, 30000);
  const double loadRules = timedLoad(rules), loadOlder = timedLoad(older);
  std::printf("bench_boardfile: hostile files: %d connections and 100,000 rule attributes of "
              "their net %.1f ms; an older file of 7,500 components and 30,000 detail texts of "
              "their footprint %.1f ms\n",
              kConns, loadRules, loadOlder);
  if (!written) std::printf("bench_boardfile: a hostile file could not be written\n");
  std::filesystem::remove_all(dir);
  return ok && same && written && save1 < 1000 && load < 1000 && save2 < 1000 && load2 < 1000 &&
                 loadRules < 1000 && loadOlder < 1000
             ? 0
             : 1;
}
