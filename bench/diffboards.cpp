// diffboards DIR: builds a fixed series of pseudo-random boards and writes,
// for each, the board as saved (bN.vek), the board saved again after a load
// (bN-again.vek), its dump after the load (bN.dump) and the raw dump of the
// file (bN.raw). The series depends only on the seeds, so two builds of the
// library that read and write boards alike write the same bytes: a change
// to the loader, the writer or the dumper is checked by running this before
// and after it and comparing the folders.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench/bench.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/dump.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/attr.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "platform/files.h"

namespace {

struct Rng {
  std::mt19937 gen;
  int below(int n) { return int(gen() % uint32_t(n)); }
  int32_t coord() { return int32_t(gen() % 400000u) - 200000; }
};

// A name drawn from a few shapes: short (packed into the handle), numeric
// (number-coded), long with a shared tail, and upper or lower case.
std::string randomName(Rng &r, const char *prefix, int i) {
  char buf[64];
  switch (r.below(4)) {
  case 0:
    std::snprintf(buf, sizeof buf, "%c%d", prefix[0], i % 100);
    break;
  case 1:
    std::snprintf(buf, sizeof buf, "%d", r.below(40000));
    break;
  case 2:
    std::snprintf(buf, sizeof buf, "%s%05d_SIGNAL", prefix, i);
    break;
  default:
    std::snprintf(buf, sizeof buf, "%s_%d_%s", prefix, r.below(50), r.below(2) ? "x" : "Y");
  }
  return buf;
}

void library(Rng &r, int thrus, int syms) {
  for (int i = 1; i <= thrus; ++i) {
    int16_t t = ThruCreate();
    Thru rec;
    ThruGet(t, &rec);
    rec.name = NameCreate(randomName(r, "PAD", i).c_str());
    const int layers = 1 + r.below(3);
    for (int l = 1; l <= layers; ++l) {
      const bool round = r.below(2) == 0;
      rec.pad[l].shape = round ? PAD_ROUND : PAD_RECT;
      const int32_t size = 10 + r.below(500);
      for (int32_t &e : rec.pad[l].extent)
        e = round ? size : 10 + r.below(500);
    }
    ThruPut(t, &rec);
  }
  auto sym = std::make_unique<Sym>();
  for (int s = 1; s <= syms; ++s) {
    int16_t n = SymCreate();
    SymGet(n, sym.get());
    sym->hdr.name = NameCreate(randomName(r, "FP", s).c_str());
    const int pads = 1 + r.below(40);
    sym->hdr.pads = int16_t(pads);
    for (int i = 1; i <= pads; ++i) {
      sym->pad[i].x = r.coord() / 100;
      sym->pad[i].y = r.coord() / 100;
      sym->pad[i].thru = int16_t(1 + r.below(thrus + 1));
      sym->pad[i].name = NameCreate(std::to_string(i).c_str());
    }
    SymPut(n, sym.get());
  }
}

void parts(Rng &r, int comps, int syms) {
  for (int c = 1; c <= comps; ++c) {
    int16_t n = CompCreate();
    Comp rec;
    CompGet(n, &rec);
    rec.name = NameCreate(randomName(r, "U", c).c_str());
    rec.partName = NameCreate(randomName(r, "PART", c % 13).c_str());
    if (r.below(3) == 0) rec.Value = NameCreate("10k");
    rec.footprint = int16_t(1 + r.below(syms));
    rec.x = r.coord(), rec.y = r.coord();
    rec.rotation = int16_t(r.below(8) * 2700 + r.below(3));
    if (r.below(5) == 0) rec.flags |= COMP_FLAG_MIRRORED;
    CompPut(n, &rec);
  }
}

void routing(Rng &r, int nets, int conns, int comps) {
  for (int i = 1; i <= nets; ++i) {
    int16_t n = NetCreate();
    Net rec;
    NetGet(n, &rec);
    rec.name = NameCreate(randomName(r, "N", i).c_str());
    rec.minWidth = uint16_t(r.below(20));
    NetPut(n, &rec);
    if (r.below(4) == 0) {
      Attr a = {};
      a.kind = ATTR_NET_SPACE, a.ownerKind = KIND_NET, a.owner = n, a.sub = 1;
      a.value = 1 + r.below(100);
      AttrPut(&a);
    }
  }
  bench::Connections(conns, nets, comps, 1);
}

void shapes(Rng &r, int obs, int texts, int comps, int syms) {
  auto o = std::make_unique<Obs>();
  for (int i = 1; i <= obs; ++i) {
    int16_t n = ObsCreate();
    bench::SquareObstacle(o.get(), n, i, comps, randomName(r, "OBS", i).c_str());
    // Some belong to footprints, so that a load copies them to components.
    if (r.below(6) == 0) o->owner = int16_t(1 + r.below(syms));
    o->width = r.below(30);
    ObsPut(n, o.get());
  }
  Text t;
  for (int i = 1; i <= texts; ++i) {
    int16_t n = TextCreate();
    bench::Label(&t, n, i, comps, randomName(r, "T", i).c_str());
    if (r.below(6) == 0) t.owner = int16_t(1 + r.below(syms)), t.type = uint8_t(r.below(8));
    t.rotation = int16_t(r.below(4) * 5400);
    t.H = 50 + r.below(100);
    TextPut(n, &t);
  }
  for (int i = 0; i < 3; ++i)
    NoteCreate(("note " + std::to_string(r.below(1000))).c_str());
}

bool writeFile(const std::string &path, const std::string &text) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

bool board(const std::string &dir, uint32_t seed) {
  Rng r{std::mt19937(seed)};
  const int thrus = 1 + r.below(30), syms = 1 + r.below(60), comps = 1 + r.below(400),
            nets = 1 + r.below(500), conns = r.below(1500), obs = r.below(1200),
            texts = r.below(900);
  CreateDatabase("diff.vek");
  Db h;
  DbGet(&h);
  h.layerCount = int16_t(2 + r.below(6));
  DbPut(&h);
  DbInit();
  library(r, thrus, syms);
  parts(r, comps, syms);
  routing(r, nets, conns, comps);
  shapes(r, obs, texts, comps, syms);
  const std::string base = dir + "/b" + std::to_string(seed);
  bool ok = DbSave((base + ".vek").c_str(), 1) == 1;
  kv::DbClose();
  ok = DbLoad((base + ".vek").c_str(), 1) == 1 && ok;
  std::string dump;
  kv::DumpBoard(dump);
  ok = DbSave((base + "-again.vek").c_str(), 1) == 1 && ok;
  kv::DbClose();
  std::string raw;
  ok = kv::DumpRawFile((base + "-again.vek").c_str(), raw) && ok;
  return writeFile(base + ".dump", dump) && writeFile(base + ".raw", raw) && ok;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: diffboards DIR\n");
    return 2;
  }
  std::error_code failed;
  if (!std::filesystem::is_directory(argv[1], failed)) {
    std::fprintf(stderr, "diffboards: %s is not a folder\n", argv[1]);
    return 2;
  }
  LangInit((platform::ProgramDir() + "/korvel.ctl").c_str());
  bool ok = true;
  for (uint32_t seed = 1; seed <= 12; ++seed)
    if (!board(argv[1], seed)) {
      std::fprintf(stderr, "diffboards: board %u failed\n", seed);
      ok = false;
    }
  return ok ? 0 : 1;
}
