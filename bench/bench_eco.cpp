// Reads, matches, merges and connects a generated netlist of 7,500 components and
// 30,000 pins (four pins each, on 7,500 nets) into an empty inch template,
// as ecomerge's stages do, and then the same netlist into the board that
// already holds components of those names and places, so that every
// component pass has work. Exits 1 when a step takes three seconds or more
// or a stage does not go on.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench.h"
#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/lang.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"
#include "eco/connect.h"
#include "eco/fileb.h"
#include "eco/match.h"
#include "eco/merge.h"
#include "eco/run.h"
#include "eco/unmatched.h"
#include "platform/files.h"

namespace {

constexpr int kComps = 7500, kPinsPerComp = 4, kNets = 7500;
constexpr double kLimitMs = 3000;

using bench::Clock;
using bench::msSince;

void writeNetlist(const std::string &path) {
  CreateDatabase("writer");
  DbInit();
  DbOpenFile(path.c_str(), "w");
  kv::RecordBuffer buf;
  DbWrite(KIND_HEADER, buf.get());
  Db zero{};
  DbWrite(KIND_DB, &zero);
  auto name = [](const std::string &s) { DbWrite(KIND_NAME, const_cast<char *>(s.c_str())); };
  for (int c = 1; c <= kComps; ++c) {
    name("U" + std::to_string(c));
    name("PART" + std::to_string(c % 40));
    Comp comp;
    DbDefault(KIND_COMP, &comp, int16_t(c));
    DbWrite(KIND_COMP, &comp);
  }
  for (int n = 1; n <= kNets; ++n) {
    name("N" + std::to_string(n));
    Net net;
    DbDefault(KIND_NET, &net, int16_t(n));
    DbWrite(KIND_NET, &net);
  }
  for (int c = 1; c <= kComps; ++c) {
    for (int p = 1; p <= kPinsPerComp; ++p) {
      name(std::to_string(p));
      Conn &conn = *static_cast<Conn *>(buf.get());
      DbDefault(KIND_CONN, &conn, 0);
      conn.compA = int16_t(c);
      conn.net = int16_t((c * kPinsPerComp + p) % kNets + 1);
      conn.pinA = PIN_BY_NAME;
      DbWrite(KIND_CONN, &conn);
    }
  }
  DbWrite(KIND_EOF, buf.get());
  DbCloseFile("w");
  kv::DbClose();
}

// The footprints the parts name, four pads each, on the board's first
// padstack (one is made when it has none).
void partFootprints() {
  Db h;
  DbGet(&h);
  int16_t thru = h.thruCount;
  if (thru == 0) {
    thru = ThruCreate();
    Thru t;
    ThruGet(thru, &t);
    ThruPut(thru, &t);
  }
  auto rec = std::make_unique<Sym>();
  for (int k = 0; k < 40; ++k) {
    std::string name = "PART" + std::to_string(k);
    if (SymFind(name.c_str())) continue;
    int16_t s = SymCreate();
    SymGet(s, rec.get());
    rec->hdr.name = NameCreate(name.c_str());
    rec->hdr.pads = kPinsPerComp;
    for (int p = 1; p <= kPinsPerComp; ++p) {
      rec->pad[p] = SymPad{};
      rec->pad[p].name = NameCreate(std::to_string(p).c_str());
      rec->pad[p].x = 600 * p;
      rec->pad[p].thru = thru;
    }
    SymPut(s, rec.get());
  }
}

// One pass of the stages; false when one did not go on or was
// too slow.
bool mergeOnce(const char *title, const std::string &board, const std::string &netlist) {
  eco::ResetRun();
  eco::ResetFileB();
  auto t = Clock::now();
  if (DbLoad(board.c_str(), 1) != 1) return false;
  partFootprints();
  DbGet(&eco::Run().headerA);
  DbOpenFile(netlist.c_str(), "r");
  auto t0 = Clock::now();
  bool ok = eco::EcoReadFileB() == 1;
  double read = msSince(t0);
  t0 = Clock::now();
  ok = ok && eco::EcoMatch() == 1;
  double match = msSince(t0);
  t0 = Clock::now();
  ok = ok && eco::EcoMerge() == 1;
  double merge = msSince(t0);
  t0 = Clock::now();
  ok = ok && eco::EcoConnect() == 1;
  eco::EcoDeleteReplaced();
  eco::EcoDeleteUnmatched();
  double connect = msSince(t0);
  double all = msSince(t);
  std::printf("%s: read %.0f ms, match %.0f ms, merge %.0f ms, connect and delete %.0f ms, all "
              "%.0f ms, %d errors\n",
              title, read, match, merge, connect, all, int(eco::Run().errorCount));
  while (kv::CurrentDb())
    kv::DbClose();
  return ok && eco::Run().errorCount == 0 && read < kLimitMs && match < kLimitMs &&
         merge < kLimitMs && connect < kLimitMs;
}

// The template with a component of each name of the netlist on its part's
// footprint, each at a place of its own.
void placedBoard(const std::string &tpl, const std::string &out) {
  DbLoad(tpl.c_str(), 1);
  partFootprints();
  for (int c = 1; c <= kComps; ++c) {
    int16_t i = CompCreate();
    Comp comp;
    CompGet(i, &comp);
    comp.name = NameCreate(("U" + std::to_string(c)).c_str());
    comp.x = 1000 * (c % 100), comp.y = 1000 * (c / 100);
    comp.footprint = SymFind(("PART" + std::to_string(c % 40)).c_str());
    CompPut(i, &comp);
  }
  DbSave(out.c_str(), 1);
  kv::DbClose();
}

} // namespace

int main() {
  LangInit((platform::ProgramDir() + "/korvel.ctl").c_str());
  char folder[] = "/tmp/bench-eco-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::string dir = folder, netlist = dir + "/big.vkn", placed = dir + "/placed.vek";
  std::string tpl = platform::ProgramDir() + "/inch.tpl";
  auto t = Clock::now();
  writeNetlist(netlist);
  std::printf("netlist of %d components and %d pins written in %.0f ms\n", kComps,
              kComps * kPinsPerComp, msSince(t));
  bool ok = mergeOnce("into the empty template", tpl, netlist);
  placedBoard(tpl, placed);
  ok = mergeOnce("into a board of the same components", placed, netlist) && ok;
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
