// Warnings by message id.
#include "translators/interchange/lexwarn.h"

#include <cstdio>

#include "boarddb/services/lang.h"

namespace xchg {

int LexWarnMsg(uint16_t id, WarnRoutine routine) {
  char text[kWarnTextMax + 1];
  // A catalogue without the text must not silence the warning: its number
  // still tells the user which problem it was.
  if (!LangTest(id, kWarnTextMax, text)) std::snprintf(text, sizeof text, "Msg %u", unsigned(id));
  return routine(text);
}

} // namespace xchg
