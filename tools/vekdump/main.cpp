// vekdump: prints the records of a board, template, library, strategy or
// netlist file in the dump's canonical text form (boarddb/files/dump.h).
//
//   vekdump FILE         every record, one per line, names resolved
//   vekdump --raw FILE   the record stream as framed in the file, unloaded
//
// Exit status: 0 when the whole file was dumped, 1 when it could not be
// read to its end (the last line says why), 2 for a wrong command line, 6
// for a fatal error of the library (its line on standard error). Loading a
// board writes its log line to korvel.log in the current folder, as every
// program of the suite does.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "boarddb/files/dump.h"
#include "boarddb/services/lang.h"
#include "platform/files.h"
#include "platform/memory.h"

int main(int argc, char **argv) {
  const bool raw = argc > 1 && std::strcmp(argv[1], "--raw") == 0;
  const int first = raw ? 2 : 1;
  const char *path = argc == first + 1 ? argv[first] : nullptr;
  if (!path || path[0] == '-') {
    std::fprintf(stderr, "usage: vekdump [--raw] FILE\n");
    return 2;
  }
  // A loaded board takes some two and a half times its file in memory,
  // the dump's own buffers included.
  struct stat st {};
  if (!raw && ::stat(path, &st) == 0 && S_ISREG(st.st_mode))
    platform::PrepareHeap(size_t(st.st_size) / 2 * 5);
  // The loader's log lines are texts of the control file beside the tool.
  if (!LangInit((platform::ProgramDir() + "/korvel.ctl").c_str())) {
    std::fprintf(stderr, "vekdump: no korvel.ctl beside the program\n");
    return 1;
  }
  std::string out;
  bool ok = raw ? kv::DumpRawFile(path, out) : kv::DumpFile(path, out, stdout);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) && ok ? 0 : 1;
}
