// The pad-definition file (".vkd"): per PDIF pad type its pad shape and
// size on PDIF layers, read after the PDIF file with the same reader to
// complete the padstacks the PDIF file made; and the closing check that
// warns about pad types still without copper.
//
//   {VEK_DEF {PAD_STACK {PT 12 [LY COMP] {ROUND 60} [LY *] {RECT 40 20 0 0}}}}
#pragma once

namespace pdif {

void ParseVekDef();
void parsePt();
void CheckPadType();
// The board layer on the other side of layer, through the layer map's
// pairs (COMP and SOLDER, MSKGTP and MSKGBT, ...); 0 when it has none.
int PartnerLayer(int layer);

} // namespace pdif
