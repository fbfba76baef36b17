// Host paths, the case-blind fallback, outputs through a temporary file and
// the text mode of files.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/tempfiles.h"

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

// The inputs this copy opened, while they are open: the descriptor and the
// file it was opened on. A descriptor that now refers to another file (the
// input was closed and the number given to another) no longer counts, so a
// file that was later given a removed input's inode is not taken for it.
struct InputId {
  int fd;
  dev_t dev;
  ino_t ino;
};
std::vector<InputId> g_inputs;

bool stillOpen(const InputId &in) {
  struct stat now;
  return ::fstat(in.fd, &now) == 0 && now.st_dev == in.dev && now.st_ino == in.ino;
}

bool isInput(const struct stat &st) {
  for (const auto &in : g_inputs)
    if (in.dev == st.st_dev && in.ino == st.st_ino && stillOpen(in)) return true;
  return false;
}

void rememberInput(int fd, const struct stat &st) {
  std::erase_if(g_inputs, [](const InputId &in) { return !stillOpen(in); });
  g_inputs.push_back({fd, st.st_dev, st.st_ino});
}

// The file that writing to path replaces: path itself, or, when it is a
// symbolic link, what the chain of links ends in (which need not exist).
bool followLinks(const std::string &path, std::string &real) {
  std::string p = path;
  std::vector<char> buf(kPathMax + 1);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      real = p;
      return true;
    }
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return false;
    std::string link(buf.data(), size_t(n));
    size_t slash = p.rfind('/');
    if (link[0] != '/' && slash != std::string::npos) link.insert(0, p, 0, slash + 1);
    if (link.size() > kPathMax) return false;
    p = std::move(link);
  }
  return false; // a loop of links
}

// A temporary's name is "." + stem + "~" + pid + "-" + number + ".tmp"; the
// stem is the target's name, or, for a name too long to leave room for the
// rest within the 255 bytes of a file name, its start and a hash of the
// whole name, so that each target has its own stem.
constexpr size_t kNameMax = 255;
constexpr size_t kStemMax = kNameMax - (1 + 1 + 10 + 1 + 10 + 4);

std::string temporaryStem(const std::string &base) {
  if (base.size() <= kStemMax) return base;
  uint64_t h = 14695981039346656037ull; // FNV-1a
  for (unsigned char c : base)
    h = (h ^ c) * 1099511628211ull;
  char hash[20];
  std::snprintf(hash, sizeof hash, "#%016llx", static_cast<unsigned long long>(h));
  return base.substr(0, kStemMax - 17) + hash;
}

// The process id of a temporary of stem named entry, or 0 when entry is no
// such temporary.
pid_t temporaryOwner(std::string_view entry, const std::string &stem) {
  const std::string head = "." + stem + "~";
  if (entry.size() <= head.size() + 4 || entry.substr(0, head.size()) != head) return 0;
  entry.remove_prefix(head.size());
  if (entry.substr(entry.size() - 4) != ".tmp") return 0;
  entry.remove_suffix(4);
  size_t dash = entry.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == entry.size()) return 0;
  long long pid = 0;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (i == dash) continue;
    if (entry[i] < '0' || entry[i] > '9' || i > 20) return 0;
    if (i < dash) pid = pid * 10 + (entry[i] - '0');
  }
  return pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

// Removes the temporaries of stem in folder whose process is gone: what a
// run killed outright left behind.
void removeStale(const std::string &folder, const std::string &stem) {
  DIR *d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent *e = ::readdir(d)) {
    pid_t pid = temporaryOwner(e->d_name, stem);
    if (pid == 0 || pid == ::getpid()) continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue; // still running
    stale.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const auto &name : stale)
    ::unlink((folder + name).c_str());
}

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

bool HoldsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

bool FindExisting(std::string_view name, std::string &found) {
  if (name.empty() || name.size() > kPathMax || HoldsNul(name)) return false;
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

FILE *OpenInput(std::string_view name, InputRefusal *why) {
  auto refuse = [why](InputRefusal r) -> FILE * {
    if (why) *why = r;
    return nullptr;
  };
  std::string path;
  if (!FindExisting(name, path)) return refuse(InputRefusal::NotFound);
  // Without O_NONBLOCK the open of a fifo waits for a writer, maybe forever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return refuse(InputRefusal::Unreadable);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(InputRefusal::NotAFile);
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE *f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return refuse(InputRefusal::Unreadable);
  }
  rememberInput(fd, st);
  if (why) *why = InputRefusal::None;
  return f;
}

FILE *OpenExisting(std::string_view name, const char *mode) {
  if (mode && (std::strcmp(mode, "r") == 0 || std::strcmp(mode, "rb") == 0)) return OpenInput(name);
  std::string path;
  if (!FindExisting(name, path)) return nullptr;
  return std::fopen(path.c_str(), mode);
}

namespace {

// Whether name, as given or in its host form, names a file that accepts takes.
template <class Accepts> bool namesFile(std::string_view name, Accepts accepts) {
  if (name.empty() || name.size() > kPathMax || HoldsNul(name)) return false;
  for (const std::string &spelling : {std::string(name), HostName(name)}) {
    struct stat st;
    if (::stat(spelling.c_str(), &st) == 0 && accepts(st)) return true;
  }
  return false;
}

} // namespace

bool IsRunInput(std::string_view name) {
  return namesFile(name, [](const struct stat &st) { return isInput(st); });
}

bool WouldReplace(std::string_view output, std::string_view input) {
  std::string found;
  struct stat in;
  if (!FindExisting(input, found) || ::stat(found.c_str(), &in) != 0) return false;
  return namesFile(output, [&in](const struct stat &st) {
    return st.st_dev == in.st_dev && st.st_ino == in.st_ino;
  });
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
  if (target.empty() || target.size() > kPathMax || HoldsNul(target)) return false;
  std::string real;
  if (!followLinks(target, real)) return false;
  size_t slash = real.rfind('/');
  std::string folder = slash == std::string::npos ? "" : real.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
  if (base.empty()) return false;
  struct stat old;
  bool replacing = ::stat(real.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) return false; // a folder, a device: never replaced

  std::string stem = temporaryStem(base);
  removeStale(folder, stem);
  static unsigned long serial = 0;
  std::string temp = folder + "." + stem + "~" + std::to_string(::getpid()) + "-" +
                     std::to_string(serial++) + ".tmp";
  if (temp.size() > kPathMax) return false;
  // Held before it exists: a signal between the two finds nothing to remove.
  int slot = HoldTemporary(temp.c_str());
  if (slot < 0) return false;
  // Created as a plain new file would be (the umask applies); a file that is
  // replaced keeps the permissions it had.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    ReleaseTemporary(slot);
    return false;
  }
  if (replacing) ::fchmod(fd, old.st_mode & 07777);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    ::unlink(temp.c_str());
    ReleaseTemporary(slot);
    return false;
  }
  slot_ = slot;
  temp_ = temp;
  target_ = real;
  return true;
}

bool OutputFile::Commit() {
  if (!file_) return false;
  bool ok = std::ferror(file_) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  ReleaseTemporary(slot_);
  slot_ = -1;
  temp_.clear();
  return ok;
}

void OutputFile::Discard() {
  if (!file_) return;
  std::fclose(file_);
  file_ = nullptr;
  ::unlink(temp_.c_str());
  ReleaseTemporary(slot_);
  slot_ = -1;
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
