// Fuzzing a netlist extractor's reader: every input is written to a file
// of the run's folder and read by the extractor's run, as the program would
// with "-b in.net out.vkn". A run may end in a fatal error (the throwing
// sink turns it into an exception); it must never crash, hang or read
// outside a buffer, and a run that says it wrote the netlist leaves a file
// that reads back record by record to its end record.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/core/records.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/mem.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_folder.h"
#include "translators/common/netlist_file.h"
#include "translators/netlist/netlist_input.h"

namespace nlfuzz {

inline std::string g_in, g_out, g_args;

inline void initialize() {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.net");
  g_out = fuzzfolder::file("out.vkn");
  g_args = "-b " + g_in + " " + g_out;
  // The runs' status lines and messages go to the standard error stream;
  // they would drown the fuzzer's lines and slow it down. The fuzzer and the
  // sanitizers keep writing to the descriptor itself.
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
}

// Every netlist record up to the end record; aborts where a written file
// does not read back.
inline void readBack() {
  if (DbOpenFile(g_out.c_str(), "r") != 1) abort();
  kv::RecordBuffer buf;
  for (;;) {
    int16_t kind = 0;
    kv::DbRead(&kind, buf.get());
    if (kind == 0) abort();
    if (kind == KIND_EOF) break;
  }
  DbCloseFile("r");
}

inline int testOneInput(int (*run)(), const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  unlink(g_out.c_str());
  const int lent = kv::ScratchRecordsLent();
  frame::ResetStatus();
  ParseArgs(g_args.c_str());
  int written = 0;
  if (!fuzzfolder::survives([&] { written = run(); })) {
    // A fatal error leaves the input open, the netlist file begun and the
    // writer's scratch record lent: the program would end here.
    netlist::CloseInput();
    if (kv::ScratchRecordsLent() > lent) MemFreeUnion(tr::NetlistRecord());
  }
  fuzzfolder::closeAll();
  ParseClose();
  if (written == 1) readBack();
  if (kv::ScratchRecordsLent() != lent) abort();
  fuzzfolder::afterInput();
  return 0;
}

} // namespace nlfuzz
