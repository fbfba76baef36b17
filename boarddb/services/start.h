// The library's start for the programs that bind it: DllInit readies the
// heaps and takes the caption and the error callback with which every fatal
// error of the library then ends.
#pragma once

#include <cstdint>

#include "boarddb/api.h"

extern "C" {
typedef void (*KvErrorCallback)(int code);

// 1 when the library is ready: version is 5004, the heaps are set up (now,
// unless that happened already) and fatal errors end in callback, after the
// log line and the box titled caption. 0 for any other version.
KV_API int DllInit(uint16_t version, void *instance, void *mainWindow, KvErrorCallback callback,
                   const char *caption);
}

namespace kv {
inline constexpr uint16_t kInterfaceVersion = 5004;
}
