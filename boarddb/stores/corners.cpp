// Corner-list primitives of connection records.
#include "boarddb/stores/corners.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "boarddb/core/database.h"
#include "boarddb/core/name.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/stores/comp.h"
#include "boarddb/stores/net.h"

namespace kv {
namespace {

constexpr uint32_t PIECE_BITS = CORNER_LAYER_MASK | CORNER_WIDTH_MASK;
constexpr uint32_t MARK_BITS = CORNER_LOCKED | CORNER_LATCHED | CORNER_ARC;

// The name of a connection end's component for the dump.
std::string endName(const Database &db, int16_t comp) {
  if (comp == 0) return "Node";
  if (comp < 0 || comp > db.hdr.compCount) return "???";
  return NameStr(CompRef(comp).name);
}

// A coordinate in user units: whole when it divides evenly.
void appendUnits(std::string &line, int32_t v, int32_t userDiv, const char *whole,
                 const char *fraction) {
  char buf[48];
  if (userDiv != 0 && v % userDiv == 0)
    std::snprintf(buf, sizeof buf, whole, long(v / userDiv));
  else
    std::snprintf(buf, sizeof buf, fraction, double(v) / (userDiv ? userDiv : 1));
  line += buf;
}

std::string cornerLine(const Conn &c, int k, int32_t userDiv) {
  const ConnCorner &p = c.corner[k];
  std::string line = "    crn:" + std::to_string(k);
  appendUnits(line, p.x, userDiv, " [%ld,", " [%5.3f,");
  appendUnits(line, p.y, userDiv, "%ld]", "%5.3f]");
  line += " V:" + std::to_string(CornerVia(p.info));
  if (k + 1 < c.corners) {
    line += " Lev:" + std::to_string(CornerLayer(p.info));
    line += " W:" + std::to_string(CornerWidth(p.info));
    const int64_t dx = int64_t(c.corner[k + 1].x) - p.x, dy = int64_t(c.corner[k + 1].y) - p.y;
    if (CornerLayer(p.info) != 0 && dx != 0 && dy != 0 && dx != dy && dx != -dy) line += " Oblique";
  }
  if (p.info & CORNER_LOCKED) line += " Locked";
  if (p.info & CORNER_LATCHED) line += " Latched";
  if (p.info & CORNER_ARC) line += " Arc";
  return line;
}

} // namespace

void ConnInsertCorners(Conn *conn, int16_t pos, int16_t n) {
  const int count = conn->corners;
  // The limit is the one of a stored connection, so that any connection
  // the store holds can still be edited up to what it may hold; a full one
  // leaves no n in range, so nothing is written past the buffer.
  if (pos < 0 || pos > count) ComErrInt(5240020, pos);
  if (n < 1 || n > CONN_MAX_CORNERS - count) ComErrInt(5240022, n);
  ConnCorner *c = conn->corner;
  c[pos].info &= ~MARK_BITS;
  // Corners behind pos move up by n; at pos = count there are none.
  if (pos + 1 < count) std::copy_backward(c + pos + 1, c + count, c + count + n);
  std::fill(c + pos + 1, c + pos + 1 + n, c[pos]);
  conn->corners = int16_t(count + n);
}

void ConnDeleteCorners(Conn *conn, int16_t pos, int16_t n) {
  const int count = conn->corners;
  if (pos < 0 || pos >= count || count > CONN_MAX_CORNERS + 1) ComErrInt(5240025, pos);
  if (n < 0 || n > count - pos) ComErrInt(5240027, n);
  if (n == 0) return;
  ConnCorner *c = conn->corner;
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
  // The reversal works on a copy of the record, which holds at most 1000
  // corners.
  const int count = conn->corners;
  if (count < 0 || count > CONN_MAX_CORNERS) ComErrInt(5239091, count);
  std::swap(conn->compA, conn->compB);
  std::swap(conn->pinA, conn->pinB);
  if (count == 0) return;
  auto copy = std::make_unique<ConnCorner[]>(size_t(count));
  std::copy(conn->corner, conn->corner + count, copy.get());
  for (int i = 0; i < count; ++i) {
    const ConnCorner &from = copy[size_t(count - 1 - i)];
    ConnCorner &to = conn->corner[i];
    to.x = from.x;
    to.y = from.y;
    // The piece that now leaves corner i arrived at it before.
    const uint32_t piece = i < count - 1 ? copy[size_t(count - 2 - i)].info & PIECE_BITS : 0;
    to.info = (from.info & ~PIECE_BITS) | piece;
  }
}

} // namespace kv

extern "C" void ConnOut(const Conn *conn, const char *title, int16_t full) {
  using namespace kv;
  Database &db = *[] {
    if (!CurrentDb()) ComErrInt(5240201, 405);
    return CurrentDb();
  }();
  const Conn &c = *conn;
  const char *net = c.net >= 1 && c.net <= db.hdr.netCount ? NameStr(NetRef(c.net).name) : "??";
  std::string line = std::string(title ? title : "") + ": Connection from " + endName(db, c.compA) +
                     "." + std::to_string(c.pinA) + " to " + endName(db, c.compB) + "." +
                     std::to_string(c.pinB) + " net \"" + net + "\" (" + std::to_string(c.net) +
                     ")";
  OutStr(line.c_str());
  if (!full) return;
  static const struct {
    uint16_t bit;
    const char *word;
  } kFlags[] = {{CONN_FLAG_DISABLED, " Not-Selected"},  {CONN_FLAG_NOSHOVE, " No-Shove"},
                {CONN_FLAG_NORIPUP, " No-Ripup"},       {CONN_FLAG_NETRULES, " NetAttr"},
                {CONN_FLAG_HIGHLIGHT, " Highlight"},    {CONN_FLAG_ARC, " Arc"},
                {CONN_FLAG_FORCE_DISABLED, " No-Sweep"}};
  line = "\tFlags=";
  for (const auto &f : kFlags)
    if (c.flags & f.bit) line += f.word;
  OutStr(line.c_str());
  const int corners = std::clamp<int>(c.corners, 0, CONN_MAX_CORNERS + 1);
  for (int k = 0; k < corners; ++k)
    OutStr(cornerLine(c, k, db.hdr.UserDiv).c_str());
}
