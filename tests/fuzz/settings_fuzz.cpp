// Fuzzing the settings-file readers: every input is the "korvel.ini" of the
// current folder, where the search finds it first. It is read line by line
// into small fields, loaded section by section, read as a layer map onto a
// board of 30 layers, and written: a key written into it is found again by
// the loader with the value written. A read may end in a fatal error (a
// layer map past its limit); it must never crash, hang or read outside a
// buffer.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boarddb/core/database.h"
#include "boarddb/core/db.h"
#include "boarddb/services/ini.h"
#include "frame/layermap.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

std::string g_in;

void readLineByLine() {
  if (ComIniOpen() != 1) return;
  char name[8], key[8], value[300];
  while (ComIniSection(name, sizeof name) == 1)
    while (ComIniCommand(key, sizeof key, value, sizeof value) == 1) {
    }
  ComIniClose();
}

void loadSections() {
  for (const char *section : {"LIBRARY", "SCHGLOBAL", "NET_COLORS"}) {
    kv::IniTable table;
    kv::ComIniLoadSection(section, table);
    kv::ComIniFreeSection(table);
  }
}

void readLayerMaps() {
  CreateDatabase("map.vek");
  Db h;
  DbGet(&h);
  h.layerCount = 30;
  DbPut(&h);
  DbInit();
  std::vector<frame::LayerMapEntry> table;
  frame::BuildLayermap(table);
  frame::LayerMapOptions o;
  o.section = "CADSTARXMAPPING";
  o.lastMaskLayer = 26;
  o.upperCaseValue = false;
  o.routingWords = false;
  frame::BuildLayermap(table, o);
}

// A key written is read back: the loader finds it in its section with the
// value given, whatever the rest of the file holds.
void writeAndReadBack() {
  if (kv::ComIniWrite("FUZZ", "key", "v a;lue") != 1) return;
  kv::IniTable table;
  kv::ComIniLoadSection("fuzz", table);
  bool found = false;
  for (const auto &e : table.entries)
    found = found || (e.key == "key" && e.value == "v a");
  kv::ComIniFreeSection(table);
  if (!found) {
    std::fprintf(stderr, "a key written into the settings file is not read back\n");
    abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfolder::init();
  ::unsetenv("KORVEL_EDITOR");
  g_in = fuzzfolder::file("korvel.ini");
  fuzzfolder::file("map.vek");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzfolder::writeInput(g_in, data, size);
  kv::ComIniReset();
  fuzzfolder::survives(readLineByLine);
  fuzzfolder::survives(loadSections);
  kv::ComIniReset();
  fuzzfolder::survives(readLayerMaps);
  fuzzfolder::closeAll();
  kv::ComIniReset();
  fuzzfolder::survives(writeAndReadBack);
  kv::ComIniReset();
  fuzzfolder::afterInput();
  return 0;
}
