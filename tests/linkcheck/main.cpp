// A program that binds libboarddb.so the way every translator does: it is
// compiled without the library's internal sections and linked against the
// shared library alone, then builds a small board through exported names,
// saves it, and loads and saves it twice more, the last two saves giving the
// same bytes. A call to
// an internal would not compile here; a name missing from the export list
// would not link; a wrong answer from an export ends the run with exit 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/geometry/dist.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/mem.h"
#include "boarddb/services/start.h"
#include "boarddb/services/str.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/conn.h"
#include "boarddb/stores/lev.h"
#include "boarddb/stores/net.h"
#include "boarddb/stores/note.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/thru.h"

namespace {

int failures = 0;

void expect(bool ok, const char *what) {
  if (ok) return;
  std::fprintf(stderr, "linkcheck: %s\n", what);
  ++failures;
}

void onFatal(int code) { std::fprintf(stderr, "linkcheck: fatal error, exit %d\n", code); }

std::string fileBytes(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void startUp() {
  ParseArgs("-b linkcheck_a.vek linkcheck_b.vek linkcheck_c.vek");
  expect(Flags[1] == 1, "switch b is not set");
  expect(std::strcmp(LoadFilename, "linkcheck_a.vek") == 0, "first file name");
  expect(std::strcmp(SaveFilename, "linkcheck_b.vek") == 0, "second file name");
  expect(DllInit(kv::kInterfaceVersion, nullptr, nullptr, onFatal, "linkcheck") == 1, "DllInit");
  expect(LangInit("korvel.ctl") == 1, "korvel.ctl not found beside the program");
  char text[kv::kTextMax + 1];
  expect(LangTest(551, kv::kTextMax, text) == 1 && std::strcmp(text, "RefDes") == 0, "message 551");
  char version[64] = "";
  expect(DbVersion(version) == kv::kInterfaceVersion, "DbVersion");
}

void strings() {
  char buf[16];
  lstrCpy(buf, sizeof buf, "u1");
  LstrToUpper(buf, sizeof buf, buf);
  lstrCat(buf, sizeof buf, "-A");
  expect(std::strcmp(buf, "U1-A") == 0, "lstrCpy, LstrToUpper, lstrCat");
  expect(DistPointPoint(0, 0, 3000, 4000) == 5000, "DistPointPoint");
  void *scratch = MemAllocUnion();
  // The record lent last is the one given back; its lock count is then 0.
  expect(scratch != nullptr && MemFreeUnion(scratch) == 0, "scratch record");
}

// Two pads of one padstack on a footprint, two components on it and one
// net between their first pins.
void buildBoard() {
  CreateDatabase("linkcheck_a.vek");
  Db hdr;
  DbGet(&hdr);
  hdr.layerCount = 2;
  DbPut(&hdr);
  DbInit();
  expect(LevFind("TOP") == 1 && LevFind("BOTTOM") == 2, "LevFind");

  int16_t thru = ThruCreate();
  Thru pad;
  ThruGet(thru, &pad);
  pad.name = NameCreate("ROUND60");
  pad.pad[1].shape = PAD_ROUND;
  for (int32_t &e : pad.pad[1].extent)
    e = 30;
  pad.pad[2] = pad.pad[1];
  ThruPut(thru, &pad);

  auto sym = std::make_unique<Sym>();
  int16_t s = SymCreate();
  SymGet(s, sym.get());
  sym->hdr.name = NameCreate("DIP2");
  sym->hdr.pads = 2;
  for (int i = 1; i <= 2; ++i) {
    sym->pad[i].x = i * 100;
    sym->pad[i].thru = thru;
  }
  SymPut(s, sym.get());
  expect(SymPads(s) == 2, "SymPads");

  const char *names[] = {"U1", "U2"};
  for (int i = 0; i < 2; ++i) {
    int16_t c = CompCreate();
    Comp comp;
    CompGet(c, &comp);
    comp.name = NameCreate(names[i]);
    comp.footprint = s;
    comp.x = 1000 * (i + 1);
    CompPut(c, &comp);
  }

  int16_t n = NetCreate();
  Net net;
  NetGet(n, &net);
  net.name = NameCreate("GND");
  NetPut(n, &net);
  auto conn = std::make_unique<Conn>();
  int16_t k = ConnCreate();
  DbDefault(KIND_CONN, conn.get(), 0);
  conn->net = n;
  conn->compA = 1;
  conn->pinA = 1;
  conn->compB = 2;
  conn->pinB = 1;
  ConnPut(k, conn.get());
  NoteCreate("CheckSum 42");
}

void checkBoard(const char *when) {
  std::string what = std::string(when) + ": ";
  expect(CompFind("U2") == 2, (what + "CompFind").c_str());
  expect(SymFind("dip2") >= 1, (what + "SymFind").c_str());
  expect(ThruFind("ROUND60") >= 1, (what + "ThruFind").c_str());
  int16_t n = NetFind("GND");
  expect(n == 1 && ConnNetFirst(n) != 0, (what + "NetFind, ConnNetFirst").c_str());
  expect(std::strcmp(NameStr(NameFind("GND")), "GND") == 0, (what + "NameStr").c_str());
  char note[256] = "";
  NoteGet(1, note);
  expect(std::strcmp(note, "CheckSum 42") == 0, (what + "NoteGet").c_str());
}

} // namespace

int main() {
  startUp();
  strings();
  buildBoard();
  checkBoard("built");
  expect(DbSave(LoadFilename, 1) == 1, "DbSave of the built board");
  expect(DbLoad(LoadFilename, 1) == 1, "DbLoad");
  checkBoard("loaded");
  expect(DbSave(SaveFilename, 1) == 1, "DbSave of the loaded board");
  expect(DbLoad(SaveFilename, 1) == 1, "DbLoad of the saved board");
  checkBoard("loaded again");
  expect(DbSave(StratFilename, 1) == 1, "DbSave of the board loaded again");
  std::string second = fileBytes(SaveFilename), third = fileBytes(StratFilename);
  expect(!second.empty() && second == third, "save, load, save gives other bytes");
  ParseClose();
  if (failures == 0) std::printf("linkcheck: every export answered\n");
  return failures == 0 ? 0 : 1;
}
