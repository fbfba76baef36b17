// Fuzzing the part-file reader: every input is the "user.prt" of the
// current folder, and parts are looked up in it: a few fixed names and the
// first word of the input, so that lines that map a part are reached. A
// lookup must never crash, hang or read outside a line, and one that finds
// a footprint gives a name without a NUL.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "boarddb/library/partfile.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

std::string g_in;

std::string firstWord(const uint8_t *data, size_t size) {
  std::string word;
  for (size_t i = 0; i < size && i < 64; ++i) {
    const char c = char(data[i]);
    if (c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r' || c == '\0') {
      if (!word.empty()) break;
      continue;
    }
    word += c;
  }
  return word;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("user.prt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  kv::PrtForget();
  const std::string word = firstWord(data, size);
  for (const std::string &part : {std::string("74LS00"), std::string(""), word}) {
    std::string footprint;
    if (kv::PrtScanFile("user.prt", part.c_str(), footprint) == 1 &&
        footprint.find('\0') != std::string::npos)
      abort();
  }
  fuzzfolder::afterInput();
  return 0;
}
