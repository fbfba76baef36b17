// pdifback: carries a board's routing, placement, pin nets and texts back
// into the PDIF file the board was made from, as a new copy of that file.
//
// The run (RunPdifBack) loads the board, builds the map from board layers
// to PDIF layer names (settings section PCADBMAPPING) and copies the source
// through the echoing reader; the NET_DEF block is rewritten by
// WriteNetDefs and the SUBCOMP block by RewriteSubcomp, everything else is
// copied as it stands.
#pragma once

#include <cstdint>
#include <string>

#include "boarddb/core/records.h"

namespace pdifback {

struct BackState {
  Db hdr{};
  std::string layerName[31]; // the PDIF name of each board layer; empty: none
  uint16_t layerFlags[31] = {};
  int nets = 0; // nets rewritten over the run
};

BackState &TheBack();

// The program's run: 1 when the copy was written whole.
int RunPdifBack();
// Reads section PCADBMAPPING: 1 when it was read.
int BuildLayermap();
// The copy from the COMPONENT block on: 1 when it reached its end, 0 when
// interrupted.
int CopyPdif();
int ParseEnvironment();

// The rewrites of NET_DEF and SUBCOMP, called behind their keyword with the
// copy switch on.
void WriteNetDefs();
bool NetFullyRouted(int16_t net);
void RewriteSubcomp();

} // namespace pdifback
