// The nets of the Protel extractor beyond the NETDEF records.
#pragma once

namespace protel {

// Copper that no net's pin or piece reaches (a version 4 file without
// NETDEF records names no net at all) would be lost when the nets are
// rebuilt: each group of such pieces that meet end to end and touch two pads
// or more becomes a net of its own, with the pads it touches as its pins.
void GiveNetsToLooseCopper();

} // namespace protel
