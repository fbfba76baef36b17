// Fatal error reporters and the sink they end in.
#include "boarddb/services/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "boarddb/services/fatalpath.h"
#include "platform/console.h"

namespace kv {
namespace {

// Until the library's start hands it a caption and a callback, a fatal error
// (a corrupt control file, a command line it cannot carry) walks the same
// path without a callback: the log line, the box, exit code 6.
[[noreturn]] void defaultSink(int32_t code, const char *detail) {
  static FatalRoute route;
  route.caption = platform::Caption();
  EndInFatal(route, code, detail);
}

FatalSink g_sink = &defaultSink;

} // namespace

FatalSink SetFatalSink(FatalSink sink) {
  FatalSink old = g_sink;
  g_sink = sink ? sink : &defaultSink;
  return old;
}

void RaiseFatal(int32_t code, const char *detail) {
  g_sink(code, detail ? detail : "");
  std::exit(6);
}

void ThrowingFatalSink(int32_t code, const char *detail) {
  throw FatalException{code, detail ? detail : ""};
}

} // namespace kv

extern "C" {

void ComErrVoid(int32_t code) { kv::RaiseFatal(code, ""); }

void ComErrInt(int32_t code, int16_t value) {
  char detail[32];
  if (value < -1000)
    std::snprintf(detail, sizeof detail, "%d, %u", int(value), unsigned(uint16_t(value)));
  else
    std::snprintf(detail, sizeof detail, "%d", int(value));
  kv::RaiseFatal(code, detail);
}

void ComErrLong(int32_t code, int32_t value) {
  char detail[16];
  std::snprintf(detail, sizeof detail, "%ld", long(value));
  kv::RaiseFatal(code, detail);
}

void SwError(const char *format, ...) {
  char detail[80] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
  }
  kv::RaiseFatal(2, detail);
}

} // extern "C"

#include "boarddb/services/args.h"
#include "boarddb/stores/strat.h"

extern "C" {

void ComErrExpect(int32_t code) {
  if (DebugEnabled == 1) kv::RaiseFatal(code, "Failed EXPECT");
}

// The caller goes on without the memory it asked for; the router gets a
// smaller search box to work with. The code is not used.
void ComErrRam(int32_t) { kv::SfEaseBox(); }

} // extern "C"
