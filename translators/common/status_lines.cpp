// The translators' status lines and error lines.
#include "translators/common/status_lines.h"

#include "boarddb/services/log.h"
#include "frame/status.h"

namespace tr {

// Shows messages on status lines: ErrorLine goes through StatusNext to Status and also logs, so
// reports past the last line still reach the log.
void Status(int n, const char *text) {
  if (n >= 0 && n <= frame::kStatusLast) frame::StatusLine(int16_t(n), text);
}

void StatusNext(int &line, const char *text) {
  Status(line, text);
  if (line <= frame::kStatusLast) ++line;
}

void ErrorLine(int &line, const char *text) {
  StatusNext(line, text);
  LogStr(text);
}

} // namespace tr
