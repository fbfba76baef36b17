// The debug pause.
#include "frame/debugpause.h"

#include <string>

#include "boarddb/services/args.h"
#include "frame/app.h"
#include "platform/answer.h"
#include "platform/console.h"

namespace frame {
namespace {
// Set by F3 and not cleared again; later pauses still print their text but return before asking
// for a key.
bool g_skipPauses = false;
}

void DebugPause(const char *text) {
  if (DebugEnabled != 1) return;
  platform::ErrorLine(std::string(Caption()) + ": " + (text ? text : ""));
  if (g_skipPauses) return;
  for (;;) {
    std::string key;
    if (!platform::ReadAnswer("[F2 go on, F3 go on without pauses, F1 stop] ", key)) {
      platform::SayDefault(Caption(), "F2");
      return;
    }
    // Raises just the letter f, so "f3" works like "F3"; any answer other than the three keys asks
    // again.
    for (char &c : key)
      c = (c == 'f') ? 'F' : c;
    if (key == "F2") return;
    if (key == "F3") {
      g_skipPauses = true;
      return;
    }
    if (key == "F1") FatalError(32814, "Terminated by user");
  }
}

} // namespace frame
