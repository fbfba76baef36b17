// COMP_DEF blocks: one component type each, made into a footprint (its pins
// from PIN_DEF, pads drawn in PIC, outlines and texts) and a package (gates
// from SPKG and PKG) of the board, both named after the COMP_DEF.
#pragma once

#include <string>

namespace pdif {

void ParseComp();

struct PicLayerClass {
  bool pad = false, outline = false, text = false;
};
PicLayerClass ClassifyPicLayer(const std::string &layer);

} // namespace pdif
