// Fuzzing the control-file reader: every input is written to a file of the
// run's folder and opened as the catalogue, as a "korvel.ctl" in the current
// folder would be. Opening may fail or end in a fatal error; it must never
// crash or read outside a page. A catalogue that opens is asked for texts,
// and texts with conversions are formatted with the arguments their callers
// pass: a text whose conversions do not agree with its callers' never gets
// this far. The suite's own catalogue is opened again after each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boarddb/services/lang.h"
#include "boarddb/services/msgfmt.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

std::string g_in;

// Ids of every signature the catalogue knows, and one the input chooses.
void askTexts(const uint8_t *data, size_t size) {
  char buf[512];
  const uint16_t chosen = size >= 8 ? uint16_t(data[6] | data[7] << 8) : 1;
  for (uint16_t id : {uint16_t(1), uint16_t(10111), uint16_t(38025), uint16_t(65535), chosen}) {
    LangTest(id, 255, buf);
    LangTest(id, 3, buf);
  }
  char line[512];
  kv::MsgFormat<10115>(line, sizeof line, "in.net");     // one text
  kv::MsgFormat<10251>(line, sizeof line, int(32000));   // one int
  kv::MsgFormat<10255>(line, 8, "a name longer than 8"); // cut to its buffer
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  g_in = fuzzfolder::file("in.ctl");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  bool opened = false;
  fuzzfolder::survives([&] { opened = LangInit(g_in.c_str()) == 1; });
  if (opened) fuzzfolder::survives([&] { askTexts(data, size); });
  kv::LangClose();
  if (LangInit(KORVEL_BIN_DIR "/korvel.ctl") != 1) abort();
  fuzzfolder::afterInput();
  return 0;
}
