// Fuzzing the board file loader: every input is written to a file in a
// temporary folder of the run's own and loaded as a board. A load may fail
// or end in a fatal error (the throwing sink turns it into an exception);
// it must never crash, hang or read outside a buffer. A board that loads is
// saved, and the saved file must load again: the loader accepts every
// record the writer writes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/boardfile.h"
#include "boarddb/database.h"
#include "boarddb/error.h"
#include "boarddb/lang.h"
#include "boarddb/mem.h"
#include "boarddb/recfile.h"

namespace {

std::string g_dir;
std::string g_in, g_out;
long g_runs = 0;

void closeAll() {
  if (kv::DbFileIsOpen('r')) DbCloseFile("r");
  kv::DbAbandonWrite();
  while (kv::CurrentDb())
    kv::DbClose();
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
  kv::SetFatalSink(&kv::ThrowingFatalSink);
  if (LangInit(KORVEL_BIN_DIR "/korvel.ctl") != 1) abort();
  // The folder goes when the run ends.
  atexit([] {
    unlink(g_in.c_str());
    unlink(g_out.c_str());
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
  }
  closeAll();
  if (kv::ScratchRecordsLent() != lent) abort();
  // The log gains a line per load; keep it small.
  if (++g_runs % 4096 == 0) unlink((g_dir + "/korvel.log").c_str());
  return 0;
}
