// The CadStar back-annotator's copy: its state, its section loop and the
// writers of the sections it writes anew from the board (".COM", ".CON",
// ".ROU"). Every other section is copied line by line, whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "boarddb/core/records.h"
#include "translators/cadstar/cdi_reader.h"

namespace cadstar {

struct OldNet {
  uint32_t name = 0; // the net's name in the source's ".CON", 0 when none
  int16_t code = 0;  // its track code there
};

struct Back {
  int16_t version = 0;
  int16_t viaOfPair[16] = {};       // the CadStar via of each layer-pair code
  int16_t boardLayer[33] = {};      // board layer of each CadStar layer
  int16_t cadLayer[LEV_SLOTS] = {}; // lowest CadStar layer of each board layer
  std::vector<OldNet> nets;         // by board net
  FILE *out = nullptr;
  int outErrors = 0;
  bool broken = false;  // the copy was interrupted
  bool noBoard = false; // the source holds no board section
  std::string sourceName;
  Db hdr;
};

Back &TheBack();

// The layer map of section CADSTARBMAPPING; 0 when it is missing.
int BuildBackLayermap();
int16_t CadstarLayerOf(int16_t boardLayer);

int WriteOutText(const std::string &text);
int WriteOutLine(const std::string &text);
// A coordinate or size in the file's form: thousandths with three places.
std::string NumberForm(int32_t units);

int ParseEntireFile();
void skipSection(bool copy);
void parseBackCon();

int writeCon();
int writeCom();
int writeRou();

// The net code a connection of net is written under.
int NetCodeOf(int16_t net);

} // namespace cadstar
