// Host programs.
#include "boarddb/host.h"

#include <string>

#include "boarddb/args.h"
#include "boarddb/log.h"
#include "boarddb/search.h"
#include "platform/process.h"

extern "C" {

// Resolves the program to a path, then starts that path; the log line, at DebugMode 1 only,
// precedes the start.
void Chain() {
  std::string path;
  if (!kv::FindProgram("PLIMO.EXE", path)) return;
  if (DebugMode == 1) OutFormat("Chain: chaining to %s", path.c_str());
  platform::StartProgram(path);
}

} // extern "C"
