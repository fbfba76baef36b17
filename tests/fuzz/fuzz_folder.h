// What the fuzz targets of the library share: a temporary folder of the
// run's own that every input is written into (the current folder, so the
// log lands there too, and gone when the run ends), the throwing fatal
// sink with the suite's control file, and the way back to no open board
// and no open record file after each input.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/error.h"
#include "boarddb/services/lang.h"

namespace fuzzfolder {

inline std::string g_dir;
inline std::vector<std::string> g_files;
inline long g_runs = 0;

// The path of a file of the run's folder; removed when the run ends.
inline std::string file(const std::string &name) {
  std::string path = g_dir + "/" + name;
  g_files.push_back(path);
  return path;
}

// Makes the folder current, installs the throwing sink and reads the
// control file; any failure ends the run, since no input could be tried.
inline void init() {
  char pattern[] = "/tmp/korvel-fuzz-XXXXXX";
  const char *dir = mkdtemp(pattern);
  if (!dir || chdir(dir) != 0) abort();
  g_dir = dir;
  kv::SetFatalSink(&kv::ThrowingFatalSink);
  if (LangInit(KORVEL_BIN_DIR "/korvel.ctl") != 1) abort();
  file("korvel.log");
  atexit([] {
    for (const std::string &f : g_files)
      unlink(f.c_str());
    rmdir(g_dir.c_str());
  });
}

inline void writeInput(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

// No record file open, no write pending, no board context left.
inline void closeAll() {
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

// The log gains a line per load; keep it small.
inline void afterInput() {
  if (++g_runs % 4096 == 0) unlink((g_dir + "/korvel.log").c_str());
}

} // namespace fuzzfolder
