// Part files. A lookup needs the outcome of every line of a file for one
// part name; the map built on the first lookup holds that outcome for every
// part at once, so later lookups do not read the file again.
#include "boarddb/library/partfile.h"

#include <memory>
#include <unordered_map>

#include "boarddb/services/log.h"
#include "boarddb/services/search.h"
#include "platform/files.h"

namespace kv {
namespace {

// What the lines of one file say about one part name.
struct Mapping {
  bool hasFootprint = false; // some matching line named a footprint
  std::string footprint;     // that of the last such line
};

struct PartFile {
  bool readable = false;
  // Why it is not: said in the log at every lookup, as a scan of the file
  // would say it.
  const char *failure = nullptr;
  std::string failedName;
  std::unordered_map<std::string, Mapping> parts;
};

// Part files read in this run, by upper-cased name.
std::unordered_map<std::string, PartFile> g_files;

bool isSeparator(char c) { return c == '\t' || c == ',' || c == ' '; }

std::string upperCased(const char *s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

struct FileCloser {
  void operator()(FILE *f) const { std::fclose(f); }
};

// Reads the mappings of the file found as name into pf.
void readPartFile(const std::string &name, PartFile &pf) {
  char path[kPathBufSize];
  if (!SwFindFile(name.c_str(), path, sizeof path)) {
    pf.failure = "Library file not found:";
    pf.failedName = name;
    return;
  }
  // A plain file only: a fifo of the name is not waited on.
  std::unique_ptr<FILE, FileCloser> file(platform::OpenInput(path));
  if (!file) {
    pf.failure = "Error opening library file:";
    pf.failedName = path;
    return;
  }
  pf.readable = true;
  PrtLine line;
  std::string part, separator, footprint;
  while (PrtReadLine(file.get(), line)) {
    // The names would be taken as cut; the log tells why one is not found.
    if (line.cutAtNul) LogStrStr("A NUL byte ends a line of the library file:", path);
    if (!PrtNextToken(line, part)) continue;
    PrtNextToken(line, separator);
    Mapping &m = pf.parts[part];
    if (PrtNextToken(line, footprint)) {
      m.hasFootprint = true;
      m.footprint = footprint;
    }
  }
}

} // namespace

int PrtReadLine(FILE *file, PrtLine &line) {
  while (platform::ReadTextLine(file, line.text)) {
    std::string &t = line.text;
    // A NUL ends the line's text: what follows it is no mapping.
    const size_t nul = t.find('\0');
    line.cutAtNul = nul != std::string::npos;
    if (line.cutAtNul) t.resize(nul);
    while (!t.empty() &&
           (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n'))
      t.pop_back();
    line.pos = 0;
    if (t.empty() || t[0] == '!') continue;
    return 1;
  }
  line.text.clear();
  line.pos = 0;
  return 0;
}

int PrtNextToken(PrtLine &line, std::string &token) {
  const std::string &t = line.text;
  size_t p = line.pos;
  while (p < t.size() && static_cast<unsigned char>(t[p]) < '!')
    ++p;
  if (p >= t.size()) {
    line.pos = t.size();
    return 0;
  }
  const size_t start = p;
  while (p < t.size() && !isSeparator(t[p]))
    ++p;
  token.assign(t, start, p - start);
  if (p < t.size() && t[p] == ',') ++p;
  if (p < t.size() && t[p] == ' ') ++p;
  if (p < t.size() && t[p] == '\t') ++p;
  line.pos = p;
  return 1;
}

int PrtScanFile(const char *file, const char *part, std::string &result) {
  const std::string name = upperCased(file);
  auto [entry, fresh] = g_files.try_emplace(name);
  if (fresh) readPartFile(name, entry->second);
  const PartFile &pf = entry->second;
  if (pf.failure) LogStrStr(pf.failure, pf.failedName.c_str());
  auto found = pf.parts.find(part);
  if (found == pf.parts.end()) return 0;
  if (found->second.hasFootprint) result = found->second.footprint;
  return 1;
}

int PrtFindFootprint(const char *part, std::string &result) {
  if (PrtScanFile("user.prt", part, result) == 1) return 1;
  return PrtScanFile("system.prt", part, result);
}

void PrtForget() { g_files.clear(); }

} // namespace kv
