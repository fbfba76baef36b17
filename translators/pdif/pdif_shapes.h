// Board obstacles and texts made from PDIF graphic items: one copy of a
// shape or a text per board layer that its PDIF layer stands for, and the
// corner lists of the items that make outlines.
//
// A corner list holds at most 1000 corners, an obstacle's limit: the points
// past it are reported as a line error and dropped.
#pragma once

#include <cstdint>

#include "boarddb/core/records.h"

namespace pdif {

inline constexpr int16_t kNoNet = OBS_NO_NET;

// The current item's layers: the reader's mask, or what PDIF's layer name
// stands for when the map has no line of it.
int32_t CurrentMask();
// The width attribute, or the default width when it is 0.
int32_t CurrentWidth();

void CreateObstacle(int32_t mask, const Obs &shape);
// One copy per board layer of the current PDIF layer, with its own width;
// the board-level names (BRDOUT, BARALL, BARVIA, BARPLC, BARCn, BARSn) that
// the map does not give stand for their layers.
void CreateShapeObstacle(const Obs &shape);
// 1 when a text was made; 0 when its string was empty.
int CreateText(int16_t owner, uint32_t name, int32_t dx, int32_t dy);
void TextOnLayers(int32_t mask, const Text &text);

void ReadRectCorners(Obs &obs);
void ReadLineCorners(Obs &obs);
void ReadPolyCorners(Obs &obs);
// The rest of an OL block's point pairs, appended and closed by the first.
void ReadPolyPoints(Obs &obs);
// Appends a corner; false (the point reported and dropped) when the list is
// full.
bool AddCorner(Obs &obs, int32_t x, int32_t y);
void PicOutlineObstacle(Obs &obs, int type);
void ArcObstacle(int16_t owner, int16_t net);
void CircleObstacle(int16_t owner, int16_t net, int type);

} // namespace pdif
