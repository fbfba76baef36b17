// Fuzzing the library-footprint reader: every input is a library file of the
// run's folder, from which footprints are taken into a fresh board, as a
// translator takes the footprints its board lacks. A read may fail or end in
// a fatal error (a malformed library); it must never crash, hang or read
// outside a buffer. A board that took a footprint saves, and the saved file
// loads again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/files/boardfile.h"
#include "boarddb/library/libsym.h"
#include "boarddb/services/mem.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

std::string g_in, g_out;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.llb");
  g_out = fuzzfolder::file("out.vek");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  // The index of a library's names is kept while its file looks unchanged;
  // inputs written within one second may look alike.
  kv::LibIndexForget();
  const int lent = kv::ScratchRecordsLent();
  CreateDatabase("board.vek");
  DbInit();
  int taken = 0;
  for (const char *name : {"DIP14", "so8", "RES400", "MISSING"})
    fuzzfolder::survives([&] { taken += DbLoadSym(name, g_in.c_str()) > 0; });
  if (taken > 0 && fuzzfolder::survives([&] { DbSave(g_out.c_str(), 1); })) {
    fuzzfolder::closeAll();
    bool again = false;
    if (!fuzzfolder::survives([&] { again = DbLoad(g_out.c_str(), 1) == 1; }) || !again) {
      std::fprintf(stderr, "a board with footprints from a library does not load again\n");
      abort();
    }
  }
  fuzzfolder::closeAll();
  if (kv::ScratchRecordsLent() != lent) abort();
  fuzzfolder::afterInput();
  return 0;
}
