// The last merge steps: file B's obstacles and texts (free ones under
// "DXF_" names in board-to-board mode; those of components and footprints
// new to file A in normal mode), its attributes and its pin maps.
#pragma once

namespace eco {

// Board-to-board mode.
void EcoMergeObstacles();
void EcoMergeText();
// Normal mode: pairs by name, then adds the graphics file B gives the
// components and footprints this run created.
void EcoMatchObstaclesLate();
void EcoMergeOwnedObstacles();
void EcoMatchTextsLate();
void EcoMergeOwnedTexts();
// Normal and attribute mode.
void EcoMergeAttributes();
// Normal mode.
void EcoMergePinMaps();

} // namespace eco
