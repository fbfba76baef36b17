// Saves, loads and saves again a board of 7,500 components, 20,000 nets,
// 30,000 connections, 30,000 obstacles and 20,000 texts, in a temporary
// folder; then loads and saves the file again several times, dumps it with
// vekdump, and loads it in a process of its own for its peak size. Prints
// the medians beside a plain write() and read() of the same bytes (and of
// the dump's text), each ratio beside its target; then loads two small
// hostile files made to cost a loader that repeats work per record. Exits 1
// when a save of the loaded board differs from the file, a step fails, or
// one takes a second or more.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#include <algorithm>
#include <cstring>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/obs.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"
#include "boarddb/stores/thru.h"
#include "platform/files.h"

namespace {

constexpr int kComps = 7500, kSyms = 150, kPads = 16, kNets = 20000, kConns = 30000, kObs = 30000,
              kTexts = 20000;

constexpr int kRuns = 5; // each timing is the median of this many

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

// The plain cost of the bytes: one write() of them to a new file, and one
// read() of that file into memory, each the median of several runs.
struct PlainIo {
  double write = 0, read = 0;
};

PlainIo plainIo(const std::string &path, const std::string &bytes) {
  std::vector<double> writes, reads;
  // Into memory touched before, as the loads timed beside it have theirs
  // from the second load on: fresh memory would come faulted in or not as
  // the heap happens to hand it out, and the floor would move with that.
  std::unique_ptr<char[]> back(new char[bytes.size()]);
  std::memset(back.get(), 0, bytes.size());
  for (int run = 0; run < kRuns; ++run) {
    auto t = Clock::now();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool wrote = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0) ::close(fd);
    writes.push_back(msSince(t));
    t = Clock::now();
    fd = ::open(path.c_str(), O_RDONLY);
    const bool read = fd >= 0 && ::read(fd, back.get(), bytes.size()) == ssize_t(bytes.size());
    if (fd >= 0) ::close(fd);
    reads.push_back(msSince(t));
    if (!wrote || !read) std::printf("bench_boardfile: the plain write or read failed\n");
  }
  return {bench::Median(writes), bench::Median(reads)};
}

// The peak resident size of this process so far, in kilobytes.
long peakKb() {
  FILE *f = std::fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (f && std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  if (f) std::fclose(f);
  return kb;
}

// Runs program with args, its standard output to out (or discarded): the
// wall time in milliseconds, negative when it did not exit 0. The standard
// output of the run is the text read back by the caller.
double timedRun(const std::vector<std::string> &args, const std::string &out) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto t = Clock::now();
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  const double ms = msSince(t);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The peak resident size of a process that does nothing but load path, in
// kilobytes: this bench runs itself for it.
long loadPeakKb(const std::string &path) {
  const std::string out = path + ".rss";
  if (timedRun({platform::ProgramPath(), "--load", path}, out) < 0) return -1;
  std::string text = readAll(out);
  return std::atol(text.c_str());
}

// A measured ratio beside its target, and whether it is within it.
bool ratio(const char *what, double value, double target) {
  const bool within = value <= target;
  std::printf("bench_boardfile: %-34s %6.2fx  (target at most %gx) %s\n", what, value, target,
              within ? "ok" : "OVER");
  return within;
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

// The child run of loadPeakKb: loads path and prints its peak size.
int loadOnly(const char *path) {
  LangInit((platform::ProgramDir() + "/korvel.ctl").c_str());
  // KORVEL_BENCH_LOADS repeats the load, for a profiler.
  const int loads = getenv("KORVEL_BENCH_LOADS") ? std::atoi(getenv("KORVEL_BENCH_LOADS")) : 1;
  for (int i = 1; i < loads; ++i)
    if (DbLoad(path, 1) == 1) kv::DbClose();
  if (DbLoad(path, 1) != 1) return 1;
  std::printf("%ld\n", peakKb());
  // KORVEL_BENCH_SAVES saves the loaded board so many times, for a profiler.
  const int saves = getenv("KORVEL_BENCH_SAVES") ? std::atoi(getenv("KORVEL_BENCH_SAVES")) : 0;
  for (int i = 0; i < saves; ++i)
    DbSave((std::string(path) + ".again").c_str(), 1);
  return 0;
}

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--load") == 0) return loadOnly(argv[2]);
  char pattern[] = "/tmp/korvel-bench-XXXXXX";
  const char *dir = mkdtemp(pattern);
  if (!dir || chdir(dir) != 0) return 1;
  LangInit((platform::ProgramDir() + "/korvel.ctl").c_str());
  const std::string first = std::string(dir) + "/first.vek",
                    second = std::string(dir) + "/second.vek",
                    third = std::string(dir) + "/third.vek",
                    plain = std::string(dir) + "/plain.bin", text = std::string(dir) + "/dump.txt";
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
  const double load1 = msSince(t);
  Db loaded;
  DbGet(&loaded);
  ok = DbSave(second.c_str(), 1) == 1 && ok;
  kv::DbClose();
  // A board made in memory gains its footprint copies on its first load,
  // so the second save is the board measured, and every save of it loaded
  // again must give its bytes.
  const std::string bytes = readAll(second);
  std::vector<double> loads, saves, dumps;
  bool same = true;
  for (int run = 0; run < kRuns; ++run) {
    t = Clock::now();
    ok = DbLoad(second.c_str(), 1) == 1 && ok;
    loads.push_back(msSince(t));
    t = Clock::now();
    ok = DbSave(third.c_str(), 1) == 1 && ok;
    saves.push_back(msSince(t));
    kv::DbClose();
    same = same && readAll(third) == bytes;
  }
  const std::string vekdump = platform::ProgramDir() + "/vekdump";
  for (int run = 0; run < kRuns; ++run) {
    const double ms = timedRun({vekdump, second}, text);
    ok = ms >= 0 && ok;
    dumps.push_back(ms);
  }
  const PlainIo io = plainIo(plain, bytes);
  const std::string dumped = readAll(text);
  const PlainIo dumpIo = plainIo(plain, dumped);
  const long peak = loadPeakKb(second);
  const double load = bench::Median(loads), save = bench::Median(saves),
               dump = bench::Median(dumps);
  std::printf("bench_boardfile: %d components (%d footprints after the copies), %d nets, %d "
              "connections, %d obstacles, %d texts built %.1f ms; first save %.1f ms, first load "
              "%.1f ms\n",
              loaded.compCount, loaded.symCount, loaded.netCount, loaded.connCount, loaded.obsCount,
              loaded.textCount, fill, save1, load1);
  std::printf("bench_boardfile: file %zu bytes: load %.1f ms, save %.1f ms, read() %.2f ms, "
              "write() %.2f ms (medians of %d)\n",
              bytes.size(), load, save, io.read, io.write, kRuns);
  std::printf("bench_boardfile: vekdump %.1f ms for %zu bytes of text, write() of them %.2f ms\n",
              dump, dumped.size(), dumpIo.write);
  std::printf("bench_boardfile: peak resident size of a process that loads the file: %ld kB\n",
              peak);
  ratio("load / read()", load / io.read, 8);
  ratio("save / write()", save / io.write, 3);
  ratio("vekdump / write() of its text", dump / dumpIo.write, 5);
  ratio("load's peak size / file size", peak * 1024.0 / double(bytes.size()), 3);
  if (!ok) std::printf("bench_boardfile: a save, a load or the dump failed\n");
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
  // KORVEL_BENCH_KEEP keeps the files, for a profiler's runs of --load.
  if (getenv("KORVEL_BENCH_KEEP"))
    std::printf("bench_boardfile: files kept in %s\n", dir);
  else
    std::filesystem::remove_all(dir);
  return ok && same && written && save1 < 1000 && load1 < 1000 && save < 1000 && load < 1000 &&
                 peak > 0 && loadRules < 1000 && loadOlder < 1000
             ? 0
             : 1;
}
