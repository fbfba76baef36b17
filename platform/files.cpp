// Host paths, the case-blind fallback, outputs through a temporary file and
// the text mode of files.
#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

bool exists(const std::string &p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

char foldAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The entry of folder whose name matches part without regard to case; the
// first in byte order when several do, so the choice does not depend on the
// order in which the file system lists them.
bool matchEntry(const std::string &folder, std::string_view part, std::string &entry) {
  DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  std::vector<std::string> hits;
  while (dirent *e = ::readdir(d)) {
    if (EqualsCaseBlind(e->d_name, part)) hits.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (hits.empty()) return false;
  entry = *std::min_element(hits.begin(), hits.end());
  return true;
}

std::string g_programDir;

} // namespace

bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  return true;
}

std::string HostName(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.remove_prefix(2);
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool FindExisting(std::string_view name, std::string &found) {
  if (name.empty() || name.size() > kPathMax) return false;
  std::string exact(name);
  if (exists(exact)) {
    found = exact;
    return true;
  }
  std::string host = HostName(name);
  if (host.empty()) return false;
  // Walk the components; each one that does not exist as written is looked
  // up case-blind in the folder built so far.
  std::string built = host[0] == '/' ? "/" : "";
  size_t pos = host[0] == '/' ? 1 : 0;
  while (pos <= host.size()) {
    size_t end = host.find('/', pos);
    if (end == std::string::npos) end = host.size();
    std::string_view part(host.data() + pos, end - pos);
    if (!part.empty()) {
      std::string candidate = built + std::string(part);
      if (part == "." || part == ".." || exists(candidate)) {
        built = candidate;
      } else {
        std::string entry;
        if (!matchEntry(built, part, entry)) return false;
        built += entry;
      }
      if (end < host.size()) built += '/';
    }
    pos = end + 1;
  }
  if (built.empty() || built.size() > kPathMax || !exists(built)) return false;
  found = built;
  return true;
}

FILE *OpenExisting(std::string_view name, const char *mode) {
  std::string path;
  if (!FindExisting(name, path)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

bool IsExecutableFile(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool SameFile(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string ProgramPath() {
  std::vector<char> buf(kPathMax + 1);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  return n > 0 ? std::string(buf.data(), size_t(n)) : std::string();
}

std::string ProgramDir() {
  if (!g_programDir.empty()) return g_programDir;
  std::string exe = ProgramPath();
  if (exe.empty()) return ".";
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : exe.substr(0, slash));
}

void SetProgramDir(std::string folder) { g_programDir = std::move(folder); }

std::string CurrentDir() {
  std::vector<char> buf(kPathMax + 1);
  if (!::getcwd(buf.data(), buf.size())) return ".";
  return buf.data();
}

bool OutputFile::Open(const std::string &target) {
  Discard();
  if (target.empty() || target.size() > kPathMax) return false;
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = folder + "." + base + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  // mkstemp makes the file private; an output gets the permissions that a
  // plainly created file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    ::unlink(name.data());
    return false;
  }
  temp_ = name.data();
  target_ = target;
  return true;
}

bool OutputFile::Commit() {
  if (!file_) return false;
  bool ok = std::ferror(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void OutputFile::Discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temp_.c_str());
  temp_.clear();
}

bool WriteText(FILE *f, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    if (std::fwrite(text.data() + start, 1, i - start, f) != i - start) return false;
    if (std::fwrite("\r\n", 1, 2, f) != 2) return false;
    start = i + 1;
  }
  size_t rest = text.size() - start;
  return std::fwrite(text.data() + start, 1, rest, f) == rest;
}

bool ReadTextLine(FILE *f, std::string &line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == 0x1A) {
      // Ctrl-Z ends the text: later reads find nothing either.
      std::fseek(f, 0, SEEK_END);
      break;
    }
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += char(c);
  }
  return any;
}

bool AppendText(const char *path, std::string_view text) {
  FILE *f = std::fopen(path, "ab");
  if (!f) return false;
  bool ok = WriteText(f, text);
  return std::fclose(f) == 0 && ok;
}

} // namespace platform
