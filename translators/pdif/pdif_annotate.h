// The ANNOTATE section: the board-level drawing of a PDIF design (board
// outline, keep-outs, no-via areas, free texts) as obstacles and texts.
#pragma once

namespace pdif {

void parseAnnotate();

} // namespace pdif
