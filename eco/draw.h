// Drawing a component of the board view: its origin marks and pads, and
// its obstacles and texts, mapped to pixels of the current view and
// recorded on its canvas.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace eco {

// Origin marks and pads; nothing for an unplaced component or one without
// a footprint.
void ViewDrawComp(int16_t comp, const Comp &rec, int mode);
// Obstacles and texts of the component's chains, placed at the component.
void ViewDrawCompGraphics(int16_t comp, const Comp &rec, int mode);
// Rebuilds what the board's header changed: colour tables, palette and the
// per-padstack layer choice.
void ViewRefreshColors();
void ViewPadLayers();
void ViewDrawPad(int16_t comp, int16_t pin, const SymPad &pad, int16_t rotation, int layer,
                 int mode);
void ViewDrawOrigin(int32_t x, int32_t y, int mode, int style);
void ViewDrawText(const Text &text, int mode);
void ViewDrawObstacle(const Obs &rec, int mode);
void ViewDrawObstacleShape(const Obs &rec, int mode);

} // namespace eco
