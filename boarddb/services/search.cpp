// File search and folders.
#include "boarddb/services/search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "platform/files.h"

namespace {

// The places to look for a name, in order. forProgram leaves out every
// place in the current folder: a program is never started from there.
std::vector<std::string> searchPlaces(const std::string &name, bool forProgram) {
  std::vector<std::string> places;
  std::string host = platform::HostName(name);
  if (!host.empty() && host[0] == '/') {
    places.push_back(host);
    return places;
  }

  static const std::string_view prefixes[] = {"$EDA_ROOT\\LIBRARY\\", "$EDA_ROOT\\FP_LIB\\"};
  static const char *const folders[] = {"LIBRARY/", "FP_LIB/"};
  bool prefixed = false;
  for (int i = 0; i < 2; ++i) {
    std::string_view p = prefixes[i];
    if (name.size() >= p.size() && strncasecmp(name.c_str(), p.data(), p.size()) == 0) {
      places.push_back(kv::ComExeDir() + folders[i] + platform::HostName(name.substr(p.size())));
      prefixed = true;
    }
  }
  if (!prefixed && !forProgram) places.push_back(kv::ComCurDir() + host);

  std::string exe = platform::ProgramDir() + "/";
  for (const char *sub : {"", "data/", "library/", "fp_lib/", "tutorial/"})
    places.push_back(exe + sub + host);

  // The platform's own search: the folders of PATH. Relative entries stand
  // for the current folder and are left out for programs.
  if (const char *path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (true) {
      size_t colon = rest.find(':');
      std::string dir(rest.substr(0, colon));
      bool relative = dir.empty() || dir[0] != '/';
      if (!(relative && forProgram)) places.push_back((dir.empty() ? "." : dir) + "/" + host);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // A relative root, like a relative PATH entry, stands for a place under
  // the current folder: no program is started from there.
  if (const char *root = std::getenv("EDA_ROOT")) {
    std::string r = platform::HostName(root);
    if (!(forProgram && (r.empty() || r[0] != '/'))) {
      places.push_back(r + "/" + host);
      places.push_back(r + "/DATA/" + host);
    }
  }
  return places;
}

bool search(const char *name, bool forProgram, std::string &found, std::string &lastTried) {
  if (!name || !*name) return false;
  for (const auto &place : searchPlaces(name, forProgram)) {
    if (place.size() > platform::kPathMax) continue;
    lastTried = place;
    std::string real;
    if (!platform::FindExisting(place, real)) continue;
    if (forProgram && !platform::IsExecutableFile(real)) continue;
    if (real[0] != '/') real = platform::CurrentDir() + "/" + real;
    found = real;
    return true;
  }
  return false;
}

std::string g_savedDir;
int g_pushLevel = 0;

} // namespace

extern "C" {

int SwFindFile(const char *name, char *path, size_t pathSize) {
  std::string found, last;
  bool ok = search(name, false, found, last);
  const std::string &out = ok ? found : last;
  if (path && pathSize) {
    if (out.size() < pathSize) {
      std::memcpy(path, out.c_str(), out.size() + 1);
    } else {
      path[0] = '\0';
      ok = false; // a path that does not fit is not handed out cut
    }
  }
  return ok ? 1 : 0;
}

int ComPushDir(const char *subfolder) {
  // Unbalanced pushes keep one level: the folder saved is the one current
  // at the latest push.
  if (++g_pushLevel != 1) {
    ComErrExpect(6070800);
    g_pushLevel = 1;
  }
  kv::LogFlush(); // the lines logged so far belong to this folder's log
  g_savedDir = platform::CurrentDir();
  std::string target =
      platform::ProgramDir() + "/" + platform::HostName(subfolder ? subfolder : "");
  std::string real;
  bool ok = platform::FindExisting(target, real) && ::chdir(real.c_str()) == 0;
  if (!ok && subfolder && strcasecmp(subfolder, "LIBRARY") == 0) {
    target = platform::ProgramDir() + "/FP_LIB";
    ok = platform::FindExisting(target, real) && ::chdir(real.c_str()) == 0;
  }
  if (!ok) {
    OutFormat("ComPushDir: changed to %s FAILED", subfolder ? subfolder : "");
    return 0;
  }
  if (kv::DebugLines()) OutFormat("ComPushDir: dir changed to %s", platform::CurrentDir().c_str());
  return 1;
}

int ComPopDir() {
  if (g_pushLevel-- != 1) ComErrExpect(6070275);
  g_pushLevel = 0;
  kv::LogFlush(); // the lines logged so far belong to this folder's log
  int rc = g_savedDir.empty() ? -1 : ::chdir(g_savedDir.c_str());
  if (kv::DebugLines()) OutFormat("ComPopDir: dir changed to %s", platform::CurrentDir().c_str());
  return rc == 0 ? 0 : 1;
}

} // extern "C"

namespace kv {

bool FindProgram(const char *name, std::string &path) {
  std::string last;
  return search(name, true, path, last);
}

std::string ComExeDir() {
  std::string found, last;
  if (!search("KORVEL.EXE", false, found, last)) return "";
  ComDirPart(found);
  return found;
}

std::string ComRegDir() {
  const char *command = std::getenv("KORVEL_EDITOR");
  if (!command) return "";
  std::string folder(command);
  ComDirPart(folder);
  return folder;
}

std::string ComCurDir() { return platform::CurrentDir() + "/"; }

void ComDirPart(std::string &path) {
  size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) path.resize(cut + 1);
}

std::time_t ComFileTime(const char *path) {
  struct stat st;
  std::string real;
  std::time_t t = 0;
  if (path && platform::FindExisting(path, real) && ::stat(real.c_str(), &st) == 0)
    t = st.st_mtime;
  else if (DebugEnabled)
    ComErrVoid(6070253);
  if (kv::DebugLines()) {
    char line[512];
    std::snprintf(line, sizeof line, "Timestamp for %s is %ld", path ? path : "", long(t));
    LogStr(line);
  }
  return t;
}

PathParts ComSplitPath(const std::string &path) {
  PathParts parts{0, "", "", ""};
  std::string rest = path;
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    if (colon == 1) {
      char d = rest[0];
      if (d >= 'a' && d <= 'z') parts.drive = d - 'a' + 1;
      if (d >= 'A' && d <= 'Z') parts.drive = d - 'A' + 1;
    }
    rest = rest.substr(colon + 1);
  }
  size_t sep = rest.find_last_of("\\/");
  std::string file = rest;
  if (sep != std::string::npos) {
    parts.folder = rest.substr(0, sep);
    file = rest.substr(sep + 1);
  }
  size_t dot = file.rfind('.');
  parts.base = dot == std::string::npos ? file : file.substr(0, dot);
  if (dot != std::string::npos) parts.extension = file.substr(dot + 1);
  return parts;
}

} // namespace kv
