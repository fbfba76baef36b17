// Fuzzing the board-file dump, the text vekdump prints: every input is
// dumped in all three forms, the raw frame stream, the record file form
// of a netlist file and the form DumpFile chooses (a board loaded and
// dumped, or the netlist form). A dump may stop at an error or end in a
// fatal error of the loader; it must never crash, hang or read outside a
// buffer, and it leaves no board, file or scratch record behind. A file
// that dumps raw without an error dumps the same text again: the raw form
// depends on the bytes alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boarddb/files/dump.h"
#include "boarddb/services/mem.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {
std::string g_in;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.vek");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using fuzzfolder::survives;
  fuzzfolder::writeInput(g_in, data, size);
  const int lent = kv::ScratchRecordsLent();
  std::string raw, again, records, chosen;
  bool clean = false;
  survives([&] { clean = kv::DumpRawFile(g_in.c_str(), raw); });
  fuzzfolder::closeAll();
  if (clean) {
    survives([&] { kv::DumpRawFile(g_in.c_str(), again); });
    fuzzfolder::closeAll();
    if (again != raw) {
      std::fprintf(stderr, "the raw dump of one file differs from one run to the next\n");
      abort();
    }
  }
  survives([&] { kv::DumpRecordFile(g_in.c_str(), records); });
  fuzzfolder::closeAll();
  survives([&] { kv::DumpFile(g_in.c_str(), chosen); });
  fuzzfolder::closeAll();
  if (kv::ScratchRecordsLent() != lent) abort();
  fuzzfolder::afterInput();
  return 0;
}
