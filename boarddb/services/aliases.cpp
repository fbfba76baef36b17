// Forwarders for the extractor's upper-case names. They are functions of
// their own rather than symbol aliases so that each keeps the signature
// of its header and a change there fails to compile here.
#include "boarddb/services/aliases.h"

#include "boarddb/core/db.h"
#include "boarddb/core/name.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/log.h"

extern "C" {

int DLLINIT(uint16_t version, void *instance, void *mainWindow, KvErrorCallback callback,
            const char *caption) {
  return DllInit(version, instance, mainWindow, callback, caption);
}
void DEBUGSYNC(uint8_t mode, uint8_t enabled) { DebugSync(mode, enabled); }
int OUTMODE(int mode) { return OutMode(mode); }
void OUTSTR(const char *text) { OutStr(text); }
void LOGSTR(const char *text) { LogStr(text); }
void LOGSTRSTR(const char *text1, const char *text2) { LogStrStr(text1, text2); }
int16_t DBVERSION(char *buf) { return DbVersion(buf); }
int16_t DBOPENFILE(const char *name, const char *mode) { return DbOpenFile(name, mode); }
int16_t DBWRITE(int16_t kind, void *rec) { return DbWrite(kind, rec); }
uint32_t DBDEFAULT(int16_t kind, void *rec, int16_t n) { return DbDefault(kind, rec, n); }
int16_t DBCLOSEFILE(const char *mode) { return DbCloseFile(mode); }
uint32_t NAMECREATE(const char *s) { return NameCreate(s); }
uint32_t NAMEFIND(const char *s) { return NameFind(s); }
void NAMELOAD(uint32_t h, int16_t limit, char *buf) { NameLoad(h, limit, buf); }

} // extern "C"
