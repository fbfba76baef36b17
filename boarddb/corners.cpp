// Corner-list primitives of connection records.
#include "boarddb/corners.h"

#include <algorithm>
#include <memory>

#include "boarddb/error.h"

namespace kv {
namespace {

// Edits a connection's corner list in place: it opens room for new corners, removes a run of them,
// or turns the list end for end. The layer and width bits in a corner's info describe the piece
// leaving it for the next corner, so each edit must keep them with the right piece and keep the
// corner count in step.
constexpr int INSERT_MAX = 999;
constexpr uint32_t PIECE_BITS = CORNER_LAYER_MASK | CORNER_WIDTH_MASK;
constexpr uint32_t MARK_BITS = CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC;

} // namespace

void ConnInsertCorners(Conn *conn, int16_t pos, int16_t n) {
  const int count = conn->corners;
  if (pos < 0 || pos > count || count > INSERT_MAX) ComErrInt(5240020, pos);
  if (n < 1 || n > INSERT_MAX - count) ComErrInt(5240022, n);
  ConnCorner *c = conn->corner;
  // Cleared before the fill below, so neither corner pos nor its copies carry the marks.
  c[pos].info &= ~MARK_BITS;
  // Corners behind pos move up by n; at pos = count there are none.
  if (pos + 1 < count) std::copy_backward(c + pos + 1, c + count, c + count + n);
  // With 4 corners, pos 1 and n 2, old corners 2 and 3 now sit at 4 and 5, and 2 and 3 become
  // copies of 1.
  std::fill(c + pos + 1, c + pos + 1 + n, c[pos]);
  conn->corners = int16_t(count + n);
}

void ConnDeleteCorners(Conn *conn, int16_t pos, int16_t n) {
  const int count = conn->corners;
  if (pos < 0 || pos >= count || count > CONN_MAX_CORNERS + 1) ComErrInt(5240025, pos);
  if (n < 0 || n > count - pos) ComErrInt(5240027, n);
  if (n == 0) return;
  ConnCorner *c = conn->corner;
  // The piece before the gap takes the narrowest width among itself and the deleted corners: 12
  // before deleted 8 and 10 becomes 8.
  if (pos > 0) {
    int width = CornerWidth(c[pos - 1].info);
    for (int k = pos; k < pos + n; ++k)
      width = std::min(width, CornerWidth(c[k].info));
    c[pos - 1].info = WithWidth(c[pos - 1].info, width);
  }
  std::copy(c + pos + n, c + count, c + pos);
  conn->corners = int16_t(count - n);
}

void ConnReverse(Conn *conn) {
  const int count = std::clamp<int>(conn->corners, 0, CONN_MAX_CORNERS + 1);
  std::swap(conn->compA, conn->compB);
  std::swap(conn->pinA, conn->pinB);
  if (count == 0) return;
  // Each new corner draws on two old ones, so writing in place would overwrite values still
  // needed.
  auto copy = std::make_unique<ConnCorner[]>(size_t(count));
  std::copy(conn->corner, conn->corner + count, copy.get());
  for (int i = 0; i < count; ++i) {
    const ConnCorner &from = copy[size_t(count - 1 - i)];
    ConnCorner &to = conn->corner[i];
    to.x = from.x;
    to.y = from.y;
    // The piece that now leaves corner i arrived at it before.
    const uint32_t piece = i < count - 1 ? copy[size_t(count - 2 - i)].info & PIECE_BITS : 0;
    // For corners A, B, C, the new first corner C takes B's piece bits, B takes A's, and A, now
    // last, gets 0.
    to.info = (from.info & ~PIECE_BITS) | piece;
  }
}

} // namespace kv
