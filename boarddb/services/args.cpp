// Switches and file arguments.
#include "boarddb/services/args.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/services/mem.h"

extern "C" {
char *LoadFilename = nullptr;
char *SaveFilename = nullptr;
char *StratFilename = nullptr;
uint8_t *Flags = nullptr;
uint8_t DebugMode = 0;
uint8_t DebugEnabled = 0;
}

namespace {

// The blocks behind the four exported pointers, in the order ParseInit makes
// them; each with its allocation code and its lock failure.
struct ArgBuffer {
  char **text; // or null for the switch array
  size_t size;
  int32_t ramCode;
  int32_t lockCode;
  int16_t lockValue;
  MemHandle handle;
};
ArgBuffer g_buffers[] = {
    {.text = &LoadFilename,
     .size = kv::kNameBufSize,
     .ramCode = 37822,
     .lockCode = 37824,
     .lockValue = 423,
     .handle = nullptr},
    {.text = &SaveFilename,
     .size = kv::kNameBufSize,
     .ramCode = 37832,
     .lockCode = 37834,
     .lockValue = 432,
     .handle = nullptr},
    {.text = &StratFilename,
     .size = kv::kNameBufSize,
     .ramCode = 37842,
     .lockCode = 37844,
     .lockValue = 441,
     .handle = nullptr},
    {.text = nullptr,
     .size = 26,
     .ramCode = 37812,
     .lockCode = 37814,
     .lockValue = 454,
     .handle = nullptr},
};

void **pointerOf(ArgBuffer &b) {
  return b.text ? reinterpret_cast<void **>(b.text) : reinterpret_cast<void **>(&Flags);
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int letterIndex(char c) { return (c >= 'a' ? c - 'a' : c - 'A'); }

// Blank and control characters; bytes of 128 and above are name characters.
bool isSeparator(unsigned char c) { return c <= 32; }

// A slash and a letter is a switch only when the argument that begins with
// it holds no further slash and no point and names no existing file.
bool slashIsSwitch(const char *p) {
  size_t n = 0;
  while (p[n] && !isSeparator((unsigned char)p[n]))
    ++n;
  for (size_t i = 1; i < n; ++i)
    if (p[i] == '/' || p[i] == '.') return false;
  std::string arg(p, n);
  struct stat st;
  return ::stat(arg.c_str(), &st) != 0;
}

// A file name runs to the first blank outside double quotes or to the first
// control character. Gives its end.
const char *fileNameEnd(const char *p) {
  bool quoted = false;
  for (; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c == '"')
      quoted = !quoted;
    else if (c < 32 || (c == ' ' && !quoted))
      break;
  }
  return p;
}

void storeName(int k, const char *begin, const char *end) {
  // A quote at the start is dropped, then a quote as the last character.
  if (begin < end && *begin == '"') ++begin;
  if (begin < end && end[-1] == '"') --end;
  char *dst = k == 1 ? LoadFilename : k == 2 ? SaveFilename : k == 3 ? StratFilename : nullptr;
  if (!dst) return; // a fourth and later names are read over
  size_t n = size_t(end - begin);
  if (n >= kv::kNameBufSize) kv::RaiseFatal(37851, "File name longer than 4095 bytes");
  std::memcpy(dst, begin, n);
  dst[n] = '\0';
}

} // namespace

namespace kv {

void ParseInit() {
  for (auto &b : g_buffers) {
    if (b.handle) {
      MemUnlock(b.handle);
      MemFree(b.handle);
    }
    b.handle = MemAlloc(b.size);
    if (!b.handle) ComErrRam(b.ramCode);
    void *p = MemLock(b.handle);
    if (!p) ComErrInt(b.lockCode, b.lockValue);
    *pointerOf(b) = p;
  }
}

bool Switch(char c) { return Flags && isLetter(c) && Flags[letterIndex(c)] != 0; }

} // namespace kv

extern "C" {

void ParseArgs(const char *commandLine) {
  kv::ParseInit();
  if (std::getenv("VEKDEBUG")) DebugEnabled = 1;
  std::memset(Flags, 0, 26);
  const char *p = commandLine ? commandLine : "";
  int k = 0;
  while (*p) {
    unsigned char c = (unsigned char)*p;
    if (isSeparator(c)) {
      ++p;
      continue;
    }
    if ((c == '-' || (c == '/' && slashIsSwitch(p)))) {
      if (isLetter(p[1])) {
        Flags[letterIndex(p[1])] = 1;
        p += 2;
      } else {
        ++p;
      }
      // Under switch z the rest of a switch argument is skipped; without it
      // the characters after the letter start a new token.
      if (Flags['z' - 'a'])
        while (*p && *p != ' ')
          ++p;
      continue;
    }
    const char *end = fileNameEnd(p);
    storeName(++k, p, end);
    p = end;
  }
}

void ParseClose() {
  OutFormat("ParseClose: started");
  // Flags first, then the save, strategy and load names.
  for (int i : {3, 1, 2, 0}) {
    ArgBuffer &b = g_buffers[i];
    if (!b.handle) continue;
    MemUnlock(b.handle);
    MemFree(b.handle);
    b.handle = nullptr;
    *pointerOf(b) = nullptr;
  }
  OutFormat("ParseClose: done");
}

void DebugSync(uint8_t mode, uint8_t enabled) {
  DebugMode = mode;
  DebugEnabled = enabled;
}

} // extern "C"
