// The end of a normal run: what file B, the complete new design, lacks
// leaves file A, and so do the graphics that new footprint copies
// replaced.
#pragma once

namespace eco {

// Deletes the obstacles and texts the component merge marked as replaced.
// Runs whether or not unmatched objects are kept: a copy's graphics stand
// in their place.
void EcoDeleteReplaced();
// Deletes every electric component and every net without a partner in
// file B, then renumbers the clusters and groups the deletions left
// pointing past the last component.
void EcoDeleteUnmatched();

} // namespace eco
