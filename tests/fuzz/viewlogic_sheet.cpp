// Fuzzing the ViewLogic sheet reader and grammar through viewlogicimp's
// run: every input is the first sheet of a design, read as the program
// would with "-b in.1 out.vkn". A run may end in a fatal error (the
// throwing sink turns it into an exception); it must never crash, hang or
// read outside a buffer, and a netlist that the run says it wrote reads
// back record by record to its end record.
#include <fcntl.h>
#include <unistd.h>

#include "tests/fuzz/netlist_fuzz.h"
#include "translators/viewlogic/vl_reader.h"
#include "translators/viewlogic/vl_run.h"

namespace {
std::string g_args;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  nlfuzz::initialize();
  nlfuzz::g_in = fuzzfolder::file("in.1");
  g_args = "-b " + nlfuzz::g_in + " " + nlfuzz::g_out;
  fuzzfolder::file("in.lis");
  // A block whose design is missing asks for it: no answer, no wait.
  int none = ::open("/dev/null", O_RDONLY);
  if (none >= 0) ::dup2(none, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(nlfuzz::g_in, data, size);
  unlink(nlfuzz::g_out.c_str());
  const int lent = kv::ScratchRecordsLent();
  frame::ResetStatus();
  ParseArgs(g_args.c_str());
  int written = 0;
  if (!fuzzfolder::survives([&] { written = viewlogic::RunViewlogicImport(); })) {
    viewlogic::VlReset();
    if (kv::ScratchRecordsLent() > lent) MemFreeUnion(tr::NetlistRecord());
  }
  fuzzfolder::closeAll();
  ParseClose();
  if (written == 1) nlfuzz::readBack();
  if (kv::ScratchRecordsLent() != lent) abort();
  fuzzfolder::afterInput();
  return 0;
}
