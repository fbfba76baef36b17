// Fuzzing the PDIF back-annotator through pdifback's run: a board is made
// once from the placed-components fixture by the extractor's steps; every
// input is then carried back as the PDIF file of that board, as the program
// would with "-b board.vek in.pdf out.rou". A run may end in a fatal error
// (the throwing sink turns it into an exception); it must never crash, hang
// or read outside a buffer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "boarddb/files/boardfile.h"
#include "boarddb/services/args.h"
#include "boarddb/stores/note.h"
#include "frame/status.h"
#include "tests/fuzz/fuzz_folder.h"
#include "translators/pdif/pdif_back.h"
#include "translators/pdif/pdif_layers.h"
#include "translators/pdif/pdif_nets.h"
#include "translators/pdif/pdif_reader.h"
#include "translators/pdif/pdif_state.h"
#include "translators/pdif/pdif_structure.h"
#include "translators/pdif/pdif_vekdef.h"

namespace {

std::string g_in, g_args;

void copyFile(const char *from, const std::string &to) {
  std::FILE *in = std::fopen(from, "rb");
  std::FILE *out = std::fopen(to.c_str(), "wb");
  if (!in || !out) abort();
  for (int c; (c = std::fgetc(in)) != EOF;)
    std::fputc(c, out);
  std::fclose(in);
  std::fclose(out);
}

void makeBoard(const std::string &board) {
  pdif::ResetReader();
  pdif::ResetLayers();
  pdif::ResetRun();
  if (DbLoad(KORVEL_BIN_DIR "/inch.tpl", 1) != 1) abort();
  bool made = fuzzfolder::survives([] {
    if (!pdif::PdifOpen(KORVEL_SOURCE_DIR "/tests/data/pdif/placed.pdf") || !pdif::ParsePdif())
      abort();
    pdif::PdifClose();
    if (!pdif::PdifOpen(KORVEL_SOURCE_DIR "/tests/data/pdif/pads.vkd")) abort();
    pdif::ParseVekDef();
    pdif::PdifClose();
    pdif::CheckPadType();
    pdif::MinTree();
  });
  if (!made) abort();
  NoteCreate("CheckSum 128");
  if (DbSave(board.c_str(), 1) != 1) abort();
  fuzzfolder::closeAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.pdf");
  // Both layer maps are read from the settings file of the current folder.
  copyFile(KORVEL_SOURCE_DIR "/data/korvel.ini", fuzzfolder::file("korvel.ini"));
  if (FILE *quiet = std::fopen("/dev/null", "w")) stderr = quiet;
  const std::string board = fuzzfolder::file("board.vek");
  makeBoard(board);
  g_args = "-b " + board + " " + g_in + " " + fuzzfolder::file("out.rou");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  frame::ResetStatus();
  ParseArgs(g_args.c_str());
  fuzzfolder::survives([] { pdifback::RunPdifBack(); });
  fuzzfolder::closeAll();
  ParseClose();
  fuzzfolder::afterInput();
  return 0;
}
