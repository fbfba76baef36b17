// The control-file reader.
#include "boarddb/services/lang.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "boarddb/core/codec.h"
#include "boarddb/msgsig.h"
#include "boarddb/services/args.h"
#include "boarddb/services/ctlformat.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/services/mem.h"
#include "boarddb/services/search.h"
#include "boarddb/services/str.h"
#include "platform/files.h"

namespace {

struct Reader {
  FILE *file = nullptr;
  int pages = 0;                // n of the directory
  MemHandle dirBlock = nullptr; // the highest id of every text page
  uint8_t *highest = nullptr;
  // Text pages are read once, when first asked for: a job that shows
  // messages from several pages in turn would otherwise read the file again
  // on every message. The check at the start reads its pages into the same
  // place, but a page counts as read only once it was asked for.
  std::unique_ptr<uint8_t[]> pageCache; // page k at (k - 1) * kPageSize
  std::vector<bool> held;               // page k read
};
Reader g;

struct CacheSlot {
  uint16_t id;
  bool used;
  char text[kv::kLangCacheSlot + 1];
};
CacheSlot g_cache[10];
int g_cacheSlot = 0;

// Texts already found, whole and unscrambled, by id: a job that shows a
// message per component would otherwise search the directory and a page and
// unscramble the text on every line. The file does not change while it is
// open, so an entry stays good until LangClose. Two ids that share a place
// only cost a search again.
//
// The texts lie apart from their ids, so that forgetting every entry (at
// each LangInit) writes a few lines of memory, not a page per few texts.
struct FoundText {
  uint16_t id;
  bool used;
  uint16_t length;
};
constexpr size_t kFoundPlaces = 64;
FoundText g_found[kFoundPlaces];
char g_foundText[kFoundPlaces][ctl::kPageSize];

uint16_t highestOf(int k) { return codec::GetU16(g.highest + 2 * (k - 1)); }

// Text page k (1 to pages), read from the file unless it was read before.
const uint8_t *loadPage(int k) {
  uint8_t *page = g.pageCache.get() + size_t(k - 1) * ctl::kPageSize;
  if (g.held[size_t(k - 1)]) return page;
  std::memset(page, 0, ctl::kPageSize);
  if (std::fseek(g.file, long(k) * long(ctl::kPageSize), SEEK_SET) != 0 ||
      std::fread(page, 1, ctl::kPageSize, g.file) != ctl::kPageSize)
    ComErrInt(38736, int16_t(k));
  if (codec::GetU16(page) != ctl::kMagic) ComErrInt(38735, 363);
  g.held[size_t(k - 1)] = true;
  return page;
}

// The conversions the program's callers pass with message id; null for an
// id the program does not know. The search starts at from when id lies at or
// after it: the catalogue compiler writes ids ascending, so the check of a
// whole file walks the table once. from is left at the place found.
const char *signatureOf(uint16_t id, const msgsig::Signature *&from) {
  const msgsig::Signature *first = from->id <= id ? from : std::begin(msgsig::kAll);
  // Every entry before first is below id. Mostly id is first's or the next.
  for (int step = 0; step < 2 && first != std::end(msgsig::kAll) && first->id < id; ++step)
    ++first;
  from = first != std::end(msgsig::kAll) && first->id >= id
             ? first
             : std::lower_bound(first, std::end(msgsig::kAll), id,
                                [](const msgsig::Signature &s, uint16_t v) { return s.id < v; });
  if (from == std::end(msgsig::kAll)) {
    from = std::begin(msgsig::kAll);
    return nullptr;
  }
  return from->id == id ? from->sig : nullptr;
}

// Unscrambles n bytes into out a word at a time: every text starts at byte 0
// of the key, which repeats every eight bytes.
void unscramble(const uint8_t *in, size_t n, char *out) {
  uint64_t key;
  std::memcpy(&key, ctl::kKey, sizeof key);
  size_t j = 0;
  for (; j + sizeof key <= n; j += sizeof key) {
    uint64_t word;
    std::memcpy(&word, in + j, sizeof word);
    word ^= key;
    std::memcpy(out + j, &word, sizeof word);
  }
  for (; j < n; ++j)
    out[j] = char(ctl::Scramble(in[j], j));
}

// A text reaches snprintf as the format of its id's callers, so it must
// convert exactly what they pass; the text of an id the program does not
// know is held to the same rule without a signature (never %n, never *).
// Pages and entries the reader cannot take are left to LangTest, which
// reports them when they are asked for. The pages are read in one pass
// from just past the directory, into the page cache's memory but not held
// there: loadPage reads a page when it is first asked for.
void checkTexts(FILE *f, int pages) {
  const size_t fit = (ctl::kPageSize - ctl::kPageHeader) / ctl::kEntrySize;
  uint8_t *all = g.pageCache.get();
  const size_t got = std::fread(all, 1, size_t(pages) * ctl::kPageSize, f);
  char text[ctl::kPageSize + 1];
  const msgsig::Signature *from = std::begin(msgsig::kAll);
  for (int k = 1; k <= pages; ++k) {
    const uint8_t *page = all + size_t(k - 1) * ctl::kPageSize;
    if (size_t(k) * ctl::kPageSize > got || codec::GetU16(page) != ctl::kMagic) continue;
    const size_t entries = std::min(size_t(codec::GetU16(page + 2)) + 1, fit);
    for (size_t i = 0; i < entries; ++i) {
      const uint8_t *e = page + ctl::kPageHeader + i * ctl::kEntrySize;
      const uint16_t id = codec::GetU16(e);
      const size_t offset = codec::GetU16(e + 2), length = codec::GetU16(e + 4);
      if (offset < ctl::kPageHeader || offset > ctl::kPageSize || length > ctl::kPageSize - offset)
        continue;
      unscramble(page + offset, length, text);
      text[length] = '\0';
      // What a caller receives ends at the first NUL.
      const std::string_view received(text, std::strlen(text));
      const char *sig = signatureOf(id, from);
      // A text without a conversion agrees with every signature of none,
      // and no cut of it splits a conversion.
      if ((!sig || !*sig) && !std::memchr(received.data(), '%', received.size())) continue;
      if (sig ? ctl::Agrees(received, sig) : ctl::ConvertsSafely(received)) continue;
      std::string why, ignored;
      const bool ok =
          sig ? ctl::AgreesWith(received, sig, why) : ctl::Conversions(received, ignored, why);
      if (!ok) {
        const std::string detail = "message " + std::to_string(id) + ": " + why;
        kv::LangClose();
        kv::RaiseFatal(38738, detail.c_str());
      }
    }
  }
}

} // namespace

namespace kv {

void LangClose() {
  if (g.file) std::fclose(g.file);
  g.file = nullptr;
  if (g.dirBlock) {
    MemUnlock(g.dirBlock);
    MemFree(g.dirBlock);
  }
  g.dirBlock = nullptr;
  g.highest = nullptr;
  g.pages = 0;
  g.pageCache.reset();
  g.held.clear();
  for (auto &s : g_cache)
    s.used = false;
  g_cacheSlot = 0;
  for (auto &f : g_found)
    f.used = false;
}

} // namespace kv

extern "C" {

int LangInit(const char *path) {
  char found[kv::kPathBufSize];
  if (!SwFindFile(path, found, sizeof found)) return 0;
  // A fifo or a device of that name is no control file: it is not waited on.
  FILE *f = platform::OpenInput(found);
  if (!f) return 0;
  // Pages are read whole on demand; a stdio buffer would only copy them twice.
  std::setvbuf(f, nullptr, _IONBF, 0);
  kv::LangClose();
  g.file = f;
  uint8_t dir[ctl::kPageSize] = {};
  size_t got = std::fread(dir, 1, sizeof dir, f);
  if (got < ctl::kPageHeader || codec::GetU16(dir) != ctl::kMagic) ComErrInt(38711, 247);
  int n = codec::GetU16(dir + 2);
  if (n < 1 || n > ctl::kMaxTextPages) ComErrInt(38712, int16_t(n));
  if (got < ctl::kPageHeader + 2 * size_t(n)) ComErrInt(38711, 247);
  g.dirBlock = MemAlloc(2 * size_t(n));
  if (!g.dirBlock) ComErrInt(38713, 256);
  g.highest = static_cast<uint8_t *>(MemLock(g.dirBlock));
  if (!g.highest) ComErrInt(38714, 258);
  std::memcpy(g.highest, dir + ctl::kPageHeader, 2 * size_t(n));
  g.pages = n;
  // Not zeroed: loadPage clears a page before it reads it.
  g.pageCache.reset(new uint8_t[size_t(n) * ctl::kPageSize]);
  g.held.assign(size_t(n), false);
  checkTexts(f, n);
  if (kv::DebugLines()) OutFormat("LangInit: lang file=%s", found);
  return 1;
}

int LangTest(uint16_t id, size_t limit, char *buffer) {
  if (!g.highest) kv::RaiseFatal(38730, "Cannot find KORVEL.CTL");
  buffer[0] = '\0';
  FoundText &found = g_found[id % kFoundPlaces];
  if (found.used && found.id == id) {
    const size_t n = found.length < limit ? found.length : limit;
    std::memcpy(buffer, g_foundText[id % kFoundPlaces], n);
    buffer[n] = '\0';
    return 1;
  }
  int k = 1;
  while (k <= g.pages && highestOf(k) < id)
    ++k;
  if (k > g.pages) return 0;
  const uint8_t *page = loadPage(k);
  // The page holds m + 1 entries; those that would reach past the page are
  // not examined.
  size_t entries = size_t(codec::GetU16(page + 2)) + 1;
  size_t fit = (ctl::kPageSize - ctl::kPageHeader) / ctl::kEntrySize;
  if (entries > fit) entries = fit;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t *e = page + ctl::kPageHeader + i * ctl::kEntrySize;
    if (codec::GetU16(e) != id) continue;
    size_t offset = codec::GetU16(e + 2);
    size_t length = codec::GetU16(e + 4);
    if (offset < ctl::kPageHeader || offset > ctl::kPageSize || length > ctl::kPageSize - offset)
      ComErrInt(38737, int16_t(id));
    char *text = g_foundText[id % kFoundPlaces];
    unscramble(page + offset, length, text);
    found.id = id;
    found.length = uint16_t(length);
    found.used = true;
    size_t n = length < limit ? length : limit;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return 1;
  }
  return 0;
}

int LangLoad(uint16_t id, size_t limit, char *buffer) {
  if (!LangTest(id, limit, buffer)) ComErrInt(38720, int16_t(id));
  return 1;
}

const char *LangStr(uint16_t id) {
  char *buffer = kv::StrTemp();
  if (LangTest(id, kv::kTextMax, buffer)) return buffer;
  if (DebugEnabled == 1) {
    std::snprintf(buffer, kv::kTempBufSize, "Msg #%u (undefined)", unsigned(id));
    return buffer;
  }
  OutFormat("LangStr: id=%u", unsigned(id));
  ComErrInt(38721, int16_t(id));
}

const char *LangCache(uint16_t id) {
  for (const auto &s : g_cache)
    if (s.used && s.id == id) return s.text;
  g_cacheSlot = (g_cacheSlot + 1) % 10;
  CacheSlot &s = g_cache[g_cacheSlot];
  s.used = false;
  if (!LangTest(id, kv::kLangCacheSlot, s.text)) ComErrInt(38725, int16_t(id));
  s.id = id;
  s.used = true;
  return s.text;
}

} // extern "C"
