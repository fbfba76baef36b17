// Fuzzing the Protel back-annotator through protelback's run: two boards
// are made once by protelimp's run, of a version 4 and a version 6 file;
// every input is then carried back as the Protel file of one of them (its
// first byte chooses), as the program would with "-b board.vek in.pcb
// out.rou". A run may end in a fatal error (the throwing sink turns it into
// an exception); it must never crash, hang or read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/obspieces/collect.h"
#include "boarddb/services/args.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_folder.h"
#include "translators/protel/protel_run.h"
#include "translators/protel/protel_state.h"
#include "translators/protel/protelback_state.h"

namespace {

std::string g_in, g_args[2];

const char *const kBoards[2] = {
    "PCB FILE 4\nCOMP\nR1\nRES\n\n 1000 1100 60 0 10 7\n 1000 1200 60 0 10 7\n1000 1000 0 0 0\n"
    "CP\n1000 1000 60 60 1 30 1 13\n1\nCP\n1400 1000 60 60 1 30 1 13\n2\nENDCOMP\n"
    "COMP\nR2\nRES\n\n 2000 1100 60 0 10 7\n 2000 1200 60 0 10 7\n2000 1000 0 0 0\n"
    "CP\n2000 1000 60 60 1 30 1 13\n1\nCP\n2400 1000 60 60 1 30 1 13\n2\nENDCOMP\n"
    "FT\n1400 1000 2000 1000 12 1 0\nFV\n1700 1000 50 20\nENDPCB\n",
    "PCB FILE 6 VERSION 2.70\nCOMP\nRES\n0 0 1000000 1000000 0 0 0 0 0 0 0 90.0 0 0\nCS\n"
    "0 0 1000000 1100000 60000 0 0 0 17 0 0 0 0 0 0\nR1\nCP\n"
    "0 0 1000000 1000000 60000 60000 1 60000 60000 1 60000 60000 1 30000 0 34 0 0 0 0 0 0 0 0 0 "
    "0\n1\n"
    "ENDCOMP\nFT\n0 0 1000000 1000000 2000000 1000000 10000 1 0 1 0 0 0 0\nNETDEF\nN1\n(\n1 1\n)\n"
    "DEFAULTS\nx\nENDPCB\n"};

void makeBoard(int i) {
  const std::string pcb = fuzzfolder::file("made" + std::to_string(i) + ".pcb");
  const std::string vek = fuzzfolder::file("board" + std::to_string(i) + ".vek");
  const std::string text = kBoards[i];
  fuzzfolder::writeInput(pcb, reinterpret_cast<const uint8_t *>(text.data()), text.size());
  ParseArgs(("-b " + pcb + " " + vek + " inch.tpl").c_str());
  int saved = 0;
  if (!fuzzfolder::survives([&] { saved = protel::RunProtelImport(); }) || saved != 1) abort();
  protel::ResetState();
  fuzzfolder::closeAll();
  ParseClose();
  g_args[i] = "-b " + vek + " " + g_in + " " + fuzzfolder::file("out.rou");
}

void copyTemplate(const std::string &to) {
  FILE *in = std::fopen(KORVEL_BIN_DIR "/inch.tpl", "rb");
  FILE *out = std::fopen(to.c_str(), "wb");
  if (!in || !out) abort();
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
    std::fwrite(buf, 1, n, out);
  std::fclose(in);
  std::fclose(out);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.pcb");
  copyTemplate(fuzzfolder::file("inch.tpl"));
  // Status lines and messages would drown the fuzzer's own lines.
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  makeBoard(0);
  makeBoard(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const int board = size > 0 ? data[0] & 1 : 0;
  fuzzfolder::writeInput(g_in, data, size);
  frame::ResetStatus();
  ParseArgs(g_args[board].c_str());
  if (!fuzzfolder::survives([&] { protelback::RunProtelBack(); })) kv::ObsPiecesForget();
  fuzzfolder::closeAll();
  ParseClose();
  fuzzfolder::afterInput();
  return 0;
}
