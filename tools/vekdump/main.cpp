// vekdump: prints the records of a board, template, library, strategy or
// netlist file in the dump's canonical text form (boarddb/dump.h).
//
//   vekdump FILE         every record, one per line, names resolved
//   vekdump --raw FILE   the record stream as framed in the file, unloaded
//
// Exit status: 0 when the whole file was dumped, 1 when it could not be
// read to its end (the last line says why), 2 for a wrong command line, 6
// for a fatal error of the library (its line on standard error).
#include <cstdio>
#include <cstring>
#include <string>

#include "boarddb/dump.h"

int main(int argc, char **argv) {
  const bool raw = argc > 1 && std::strcmp(argv[1], "--raw") == 0;
  const int first = raw ? 2 : 1;
  const char *path = argc == first + 1 ? argv[first] : nullptr;
  if (!path || path[0] == '-') {
    std::fprintf(stderr, "usage: vekdump [--raw] FILE\n");
    return 2;
  }
  std::string out;
  bool ok = raw ? kv::DumpRawFile(path, out) : kv::DumpFile(path, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 && ok ? 0 : 1;
}
