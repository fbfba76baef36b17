// Fuzzing the FutureNet netlist reader through futurenetimp's run.
#include "tests/fuzz/netlist_fuzz.h"
#include "translators/netlist/futurenet.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  nlfuzz::initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return nlfuzz::testOneInput(&futurenet::RunFutureNetImport, data, size);
}
