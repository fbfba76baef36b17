// The upper-case names by which the ViewLogic extractor binds the library.
// Each one is the function of the same name in mixed case under another
// name; the extractor imports nothing else from the library.
#pragma once

#include <cstdint>

#include "boarddb/api.h"
#include "boarddb/services/start.h"

extern "C" {
KV_API int DLLINIT(uint16_t version, void *instance, void *mainWindow, KvErrorCallback callback,
                   const char *caption);
KV_API void DEBUGSYNC(uint8_t mode, uint8_t enabled);
KV_API int OUTMODE(int mode);
KV_API void OUTSTR(const char *text);
KV_API void LOGSTR(const char *text);
KV_API void LOGSTRSTR(const char *text1, const char *text2);
KV_API int16_t DBVERSION(char *buf);
KV_API int16_t DBOPENFILE(const char *name, const char *mode);
KV_API int16_t DBWRITE(int16_t kind, void *rec);
KV_API uint32_t DBDEFAULT(int16_t kind, void *rec, int16_t n);
KV_API int16_t DBCLOSEFILE(const char *mode);
KV_API uint32_t NAMECREATE(const char *s);
KV_API uint32_t NAMEFIND(const char *s);
KV_API void NAMELOAD(uint32_t h, int16_t limit, char *buf);
}
