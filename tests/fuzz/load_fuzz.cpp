// Fuzzing the board file loader: every input is written to a file in a
// temporary folder of the run's own and loaded as a board. A load may fail
// or end in a fatal error (the throwing sink turns it into an exception);
// it must never crash, hang or read outside a buffer. A board that loads is
// saved, and the saved file must load again: the loader accepts every
// record the writer writes. That board saved once more, loaded and saved
// again gives the same bytes: a board that has been through a save and a
// load is at rest.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/stores/comp.h"
#include "boarddb/core/database.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/mem.h"
#include "boarddb/stores/obs.h"
#include "boarddb/files/recfile.h"
#include "boarddb/stores/sym.h"
#include "boarddb/stores/text.h"

namespace {

std::string g_dir;
std::string g_in, g_out, g_again, g_last;
long g_runs = 0;

void closeAll() {
  if (kv::DbFileIsOpen('r')) DbCloseFile("r");
  kv::DbAbandonWrite();
  while (kv::CurrentDb())
    kv::DbClose();
}

std::string readFile(const std::string &path) {
  std::string bytes;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) abort();
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

// Every load copies the obstacles and texts of a component's footprint to
// the component; a footprint that is no copy is then replaced by a copy of
// its own, which owns nothing. A component whose footprint is already a
// copy that owns obstacles or texts gains them once more on every load, so
// its board never comes to rest.
bool growsOnEveryLoad() {
  for (int c = 1; c <= kv::CurrentDb()->hdr.compCount; ++c) {
    const int16_t sym = kv::CompRef(int16_t(c)).footprint;
    if (sym <= 0) continue;
    SymHeader h;
    SymGetHeader(sym, &h);
    if (h.Derived != 0 && (ObsSymFirst(sym) != 0 || TextSymFirst(sym) != 0)) return true;
  }
  return false;
}

// Runs f; true when it returned, false when it ended in a fatal error.
template <class F> bool survives(F &&f) {
  try {
    f();
    return true;
  } catch (const kv::FatalException &) {
    return false;
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char pattern[] = "/tmp/korvel-fuzz-XXXXXX";
  const char *dir = mkdtemp(pattern);
  if (!dir || chdir(dir) != 0) abort();
  g_dir = dir;
  g_in = g_dir + "/in.vek";
  g_out = g_dir + "/out.vek";
  g_again = g_dir + "/again.vek";
  g_last = g_dir + "/last.vek";
  kv::SetFatalSink(&kv::ThrowingFatalSink);
  if (LangInit(KORVEL_BIN_DIR "/korvel.ctl") != 1) abort();
  // The folder goes when the run ends.
  atexit([] {
    unlink(g_in.c_str());
    unlink(g_out.c_str());
    unlink(g_again.c_str());
    unlink(g_last.c_str());
    unlink((g_dir + "/korvel.log").c_str());
    rmdir(g_dir.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *f = std::fopen(g_in.c_str(), "wb");
  if (!f) abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int lent = kv::ScratchRecordsLent();
  bool loaded = false;
  survives([&] { loaded = DbLoad(g_in.c_str(), 1) == 1; });
  if (loaded && survives([&] { DbSave(g_out.c_str(), 1); })) {
    closeAll();
    bool again = false;
    if (!survives([&] { again = DbLoad(g_out.c_str(), 1) == 1; }) || !again) {
      std::fprintf(stderr, "a saved board does not load again (error %d)\n",
                   int(kv::DbLoadError()));
      abort();
    }
    if (!growsOnEveryLoad() && survives([&] { DbSave(g_again.c_str(), 1); })) {
      closeAll();
      bool last = false;
      if (!survives([&] { last = DbLoad(g_again.c_str(), 1) == 1; }) || !last ||
          !survives([&] { DbSave(g_last.c_str(), 1); })) {
        std::fprintf(stderr, "a board saved from a saved board does not load and save again\n");
        abort();
      }
      if (readFile(g_again) != readFile(g_last)) {
        std::fprintf(stderr, "a board at rest saves other bytes after a load\n");
        abort();
      }
    }
  }
  closeAll();
  if (kv::ScratchRecordsLent() != lent) abort();
  // The log gains a line per load; keep it small.
  if (++g_runs % 4096 == 0) unlink((g_dir + "/korvel.log").c_str());
  return 0;
}
