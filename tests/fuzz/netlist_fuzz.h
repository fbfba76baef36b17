// Fuzzing a netlist extractor's reader: every input is written to a file
// in a temporary folder of the run's own and read by the extractor's run,
// as the program would with "-b in.net out.vkn". A run may end in a fatal
// error (the throwing sink turns it into an exception); it must never
// crash, hang or read outside a buffer, and a run that says it wrote the
// netlist leaves a file that reads back record by record to its end record.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/core/records.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/mem.h"
#include "frame/status.h"
#include "translators/common/netlist_file.h"
#include "translators/netlist/netlist_input.h"

namespace nlfuzz {

inline std::string g_dir, g_in, g_out, g_args;
inline long g_runs = 0;

inline void initialize() {
  char pattern[] = "/tmp/korvel-fuzz-XXXXXX";
  const char *dir = mkdtemp(pattern);
  if (!dir || chdir(dir) != 0) abort();
  g_dir = dir;
  g_in = g_dir + "/in.net";
  g_out = g_dir + "/out.vkn";
  g_args = "-b " + g_in + " " + g_out;
  kv::SetFatalSink(&kv::ThrowingFatalSink);
  // The runs' status lines and messages go to the standard error stream;
  // they would drown the fuzzer's lines and slow it down. The fuzzer and the
  // sanitizers keep writing to the descriptor itself.
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  if (LangInit(KORVEL_BIN_DIR "/korvel.ctl") != 1) abort();
  // The folder goes when the run ends.
  atexit([] {
    unlink(g_in.c_str());
    unlink(g_out.c_str());
    unlink((g_dir + "/korvel.log").c_str());
    rmdir(g_dir.c_str());
  });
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
  FILE *f = std::fopen(g_in.c_str(), "wb");
  if (!f) abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  unlink(g_out.c_str());
  const int lent = kv::ScratchRecordsLent();
  frame::ResetStatus();
  ParseArgs(g_args.c_str());
  int written = 0;
  try {
    written = run();
  } catch (const kv::FatalException &) {
    // A fatal error leaves the input open, the netlist file begun and the
    // writer's scratch record lent: the program would end here.
    netlist::CloseInput();
    kv::DbAbandonWrite();
    if (kv::ScratchRecordsLent() > lent) MemFreeUnion(tr::NetlistRecord());
  }
  ParseClose();
  if (written == 1) readBack();
  if (kv::ScratchRecordsLent() != lent) abort();
  // The log gains lines per run; keep it small.
  if (++g_runs % 4096 == 0) unlink((g_dir + "/korvel.log").c_str());
  return 0;
}

} // namespace nlfuzz
