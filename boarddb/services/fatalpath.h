// The one path by which a fatal error ends a program: the text goes to the
// log, the box is shown, the callback is called, and the process ends with
// exit code 6. The box comes before the callback, which does not return: a
// user who runs a program in normal mode learns what ended it and its code
// on standard error, even when the log cannot be written. A fatal error
// raised while the path is already at work shows its box and ends the
// process at once.
//
// Both the library (for its own fatal errors, with the caption and callback
// its start received) and the frame (for the fatal errors of start-up) walk
// this path, each with its own route; it is inline so that a program bound
// to the shared library carries the same steps. It uses only exported names
// of the library and the platform layer that both carry.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "platform/console.h"
#include "platform/exitcodes.h"

namespace kv {

using ErrorCallback = void (*)(int code);

struct FatalRoute {
  std::string caption;
  ErrorCallback callback = nullptr;
  bool inProgress = false;
};

[[noreturn]] inline void EndInFatal(FatalRoute &route, int32_t code, const char *detail) {
  std::string text = FatalErrorText(code, detail ? detail : "");
  auto box = [&] { platform::MessageBox(route.caption, text, platform::BoxKind::Stop); };
  if (route.inProgress) {
    box();
    std::exit(platform::kExitFatal);
  }
  route.inProgress = true;
  LogStr(text.c_str());
  box();
  if (route.callback) route.callback(platform::kExitFatal);
  OutMode(0);
  std::exit(platform::kExitFatal);
}

} // namespace kv
