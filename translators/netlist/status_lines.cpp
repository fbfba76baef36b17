// The netlist extractors' status lines.
#include "translators/netlist/status_lines.h"

#include "frame/status.h"

namespace netlist {

void Status(int n, const char *text) {
  if (n >= 0 && n <= frame::kStatusLast) frame::StatusLine(int16_t(n), text);
}

void StatusNext(int &line, const char *text) {
  Status(line, text);
  if (line <= frame::kStatusLast) ++line;
}

} // namespace netlist
