// Fuzzing the board file loader: every input is written to a file in a
// temporary folder of the run's own and loaded as a board. A load may fail
// or end in a fatal error (the throwing sink turns it into an exception);
// it must never crash, hang or read outside a buffer. A board that loads is
// saved, and the saved file must load again: the loader accepts every
// record the writer writes. That board saved once more, loaded and saved
// again gives the same bytes: a board that has been through a save and a
// load is at rest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/services/mem.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

using fuzzfolder::closeAll;
using fuzzfolder::survives;

std::string g_in, g_out, g_again, g_last;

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.vek");
  g_out = fuzzfolder::file("out.vek");
  g_again = fuzzfolder::file("again.vek");
  g_last = fuzzfolder::file("last.vek");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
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
    if (survives([&] { DbSave(g_again.c_str(), 1); })) {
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
  fuzzfolder::afterInput();
  return 0;
}
