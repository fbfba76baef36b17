// Component-level services of the board: the board box of a component
// pin's pad, with the pad turned by the component's rotation.
#pragma once

#include <algorithm>
#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/core/records.h"

extern "C" {
// The board box of a pad of the given extents and shape placed at (x, y)
// and turned by rot (sixtieths of a degree): the pad's centre turns about
// (x, y) with it. Fatal 5230097 for shape 0, 5230098 above 7.
KV_API void CompPadRot(int32_t x, int32_t y, const PadShape *pad, int16_t rot, int32_t *boxLeft,
                       int32_t *boxBottom, int32_t *boxRight, int32_t *boxTop);
}

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// padOut receives pin of component comp as SymGetPad gives it; boxOut, laid
// out like a pad, receives the pad's board box on layer in place of the
// extents (min x, min y, max x, max y), the pad's shape and flags, and in
// its rotation the angle the box was turned by when it is not exact (0 for
// an exact box). The component is read through the open alternates.
void CompPinPadBox(int16_t comp, int16_t pin, int16_t layer, SymPad *padOut, PadShape *boxOut);

// The sine and cosine of the angle a box was last turned by, for a caller
// that boxes many pads of one component at one angle.
struct PadTurn {
  int32_t rot = -1;
  double c = 0, s = 0;
};

// The board box (min x, min y, max x, max y) of pad placed at (x, y) on a
// component turned by compRot. Returns the angle by which a shape was turned
// that quarter turns cannot give exactly, else 0. turn, when given, keeps
// the sine and cosine from one call to the next.
int16_t PadBoardBox(int32_t x, int32_t y, const PadShape &pad, int32_t compRot, int32_t box[4],
                    PadTurn *turn = nullptr);

// PadBoardBox's box of pad placed at (0, 0), before it is bounded to 32
// bits: the same pad placed anywhere has the box PadReachBox gives, so a
// caller boxes many pads of one shape with one turn of the shape.
int16_t PadBoxReach(const PadShape &pad, int32_t compRot, int64_t reach[4],
                    PadTurn *turn = nullptr);
// Shapes whose outline a turn leaves as it is.
inline bool PadTurnsExactly(uint8_t shape) {
  return shape == PAD_UNDEF || shape == PAD_ROUND || shape == PAD_THERMAL || shape == PAD_ANNULAR;
}

// The box of pad turned by the angle of cosine c and sine s, placed at
// (0, 0), before it is bounded to 32 bits. Fatal 5230097 for shape 0,
// 5230098 above 7.
void PadTurnedReach(const PadShape &pad, double c, double s, int64_t reach[4]);

// PadBoxReach for the many pads of one component: the component's angle
// is reduced once; a pad without a rotation of its own is turned by it
// alone, and the sine and cosine of a turn are taken once.
struct PadReacher {
  explicit PadReacher(int32_t compRot);
  // PadBoxReach(pad, compRot, reach).
  void Reach(const PadShape &pad, int64_t reach[4]) {
    if (pad.rotation != 0) {
      PadBoxReach(pad, compRot, reach, &turn);
      return;
    }
    if (!onQuarter && !PadTurnsExactly(pad.shape)) {
      PadTurnedReach(pad, cosA, sinA, reach);
      return;
    }
    // A quarter turn makes the top extent the new left one.
    const int32_t *e = pad.extent;
    reach[0] = -int64_t(e[(0 - quarter) & 3]);
    reach[1] = -int64_t(e[(1 - quarter) & 3]);
    reach[2] = e[(2 - quarter) & 3];
    reach[3] = e[(3 - quarter) & 3];
  }
  int32_t compRot;
  int quarter;               // the whole quarter turns of the reduced angle
  bool onQuarter;            // whether the angle is a whole number of quarter turns
  double cosA = 1, sinA = 0; // of the reduced angle, when it is not on a quarter
  PadTurn turn;              // of the last pad with a rotation of its own
};

// The box of a pad at (x, y) whose box at (0, 0) is reach.
inline void PadReachBox(int32_t x, int32_t y, const int64_t reach[4], int32_t box[4]) {
  auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  box[0] = clamp32(x + reach[0]);
  box[1] = clamp32(y + reach[1]);
  box[2] = clamp32(x + reach[2]);
  box[3] = clamp32(y + reach[3]);
}

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
