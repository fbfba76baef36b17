// Writes the fuzz targets' seed sets into the folder given, one folder per
// set (the sets a target starts from are named in tests/fuzz/CMakeLists.txt):
//   board     the board files and the netlist file that the tests lay down
//             byte by byte, in the variants the tests load;
//   ctl       the suite's control file;
//   settings  the default settings file, the writer's fixture and a layer map;
//   parts     part files;
//   library   the suite's footprint library.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/boarddb/board_bytes.h"

namespace {

void put(const std::string &dir, const char *name, const std::string &bytes) {
  std::FILE *f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string slurp(const std::string &path) {
  std::string bytes;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
    bytes.append(buf, n);
  std::fclose(f);
  return bytes;
}

std::string folder(const char *top, const char *set) {
  const std::string dir = std::string(top) + "/" + set;
  ::mkdir(dir.c_str(), 0755);
  return dir;
}

void textSeeds(const char *top) {
  put(folder(top, "ctl"), "korvel.ctl", slurp(KORVEL_BIN_DIR "/korvel.ctl"));
  const std::string settings = folder(top, "settings");
  put(settings, "korvel.ini", slurp(KORVEL_SOURCE_DIR "/data/korvel.ini"));
  put(settings, "write.ini", slurp(KORVEL_SOURCE_DIR "/tests/data/ini/write.ini"));
  put(settings, "layers.ini",
      "[PCADXMAPPING]\r\nTOP = 1 ETCH\r\nBOTTOM = 2-4 COPPER\r\nALL = ALL\r\n"
      "[CADSTARXMAPPING]\r\nLAYER 1 = TOP 28 ETCH\r\nLAYER 2 = 30-27\r\n[FUZZ]\r\nkey=old\r\n");
  put(folder(top, "library"), "standard.llb", slurp(KORVEL_BIN_DIR "/standard.llb"));
  const std::string parts = folder(top, "parts");
  put(parts, "user.prt", "! parts\r\n74LS00 - DIP14\r\n74LS00,,SO14\r\nR\t-\tR0805\r\n");
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
    return 2;
  }
  ::mkdir(argv[1], 0755);
  const std::string dir = std::string(argv[1]) + "/board";
  ::mkdir(dir.c_str(), 0755);
  using boardbytes::board;
  put(dir, "board.vek", board());
  put(dir, "saved.vek", board(boardbytes::marked()));
  put(dir, "rescaled.vek", board(boardbytes::rescaled(2)));
  boardbytes::Options old;
  old.subVersion = 48;
  put(dir, "old.vek", board(old));
  filebytes::File netlist;
  netlist.header().frame(2, std::string(1054, '\0'));
  netlist.name("U1").name("7400").name("DIP14").frame(10, filebytes::Rec(60).b);
  netlist.name("GND").frame(11, filebytes::Rec(44).b);
  netlist.name("7").frame(12, filebytes::Rec(36).i16(20, 1).i16(24, 10000).i16(28, 1).b);
  put(dir, "netlist.vkn", netlist.eof().b);
  textSeeds(argv[1]);
  return 0;
}
