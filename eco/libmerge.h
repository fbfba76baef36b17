// The first merge steps: file A's layers, padstacks, footprints and
// packages brought in line with file B's before the components, which
// refer to them through the cross-index tables.
//
// A paired file-A object takes file B's uid when file B has one and file
// B's name; a new one is created with file B's name. Every change is a
// line of the listing.
#pragma once

#include "boarddb/core/records.h"
#include "eco/fileb.h"

namespace eco {

void EcoMergeLayers();
void EcoMergePadstacks();
void EcoMergeFootprints();
void EcoMergePackages();

// Gives package rec (named by its new name) the pins of file B's package:
// gate, pin name, value, gate number and class. An unnamed pin d becomes
// "Pin<d>" in both, with a listing line.
void EcoCopyPackPins(Pack &rec, PackB &b);

} // namespace eco
