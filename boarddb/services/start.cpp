// The library's start.
#include "boarddb/services/start.h"

#include "boarddb/services/fatalpath.h"
#include "boarddb/services/heap.h"
#include "boarddb/services/str.h"
#include "platform/console.h"

namespace {

// DllInit fills this and libraryFatal reads it when an error arrives, so a repeated DllInit
// replaces caption and callback.
kv::FatalRoute g_route;

[[noreturn]] void libraryFatal(int32_t code, const char *detail) {
  kv::EndInFatal(g_route, code, detail);
}

} // namespace

extern "C" {

int DllInit(uint16_t version, void *, void *, KvErrorCallback callback, const char *caption) {
  // Tested before anything is changed, so a refused call leaves heaps, route and sink as they
  // were.
  if (version != kv::kInterfaceVersion) return 0;
  if (!kv::HeapsReady()) HeapInit();
  char bounded[kv::kTextMax + 1];
  // A null caption becomes an empty text.
  lstrCpy(bounded, sizeof bounded, caption);
  g_route.caption = bounded;
  // The library's own boxes (AskYesNo) carry the caption too.
  platform::SetCaption(bounded);
  g_route.callback = callback;
  // Installed after the route is filled, so the first fatal error routed here finds both caption
  // and callback set.
  kv::SetFatalSink(&libraryFatal);
  return 1;
}

} // extern "C"
