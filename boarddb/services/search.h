// File search and folders.
//
// The suite's data files may lie in the current folder, beside the program
// or in its data, library, fp_lib and tutorial folders, on the search path,
// or under the installation root EDA_ROOT. SwFindFile looks along that one
// order and gives the full path of the first that exists; every place is
// tested with the case-blind fallback of the platform, so KORVEL.CTL finds
// korvel.ctl. Names may use backslashes and a drive prefix. Programs are
// found by the same order less every place in the current folder, and only
// when the file found is executable. Library paths may begin with
// "$EDA_ROOT\LIBRARY\" or "$EDA_ROOT\FP_LIB\" (in any case): those resolve
// against the folder of the host editor "KORVEL.EXE". Paths are carried
// whole up to 4095 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "boarddb/api.h"

extern "C" {
// 1 and the full path in path when found; 0 when not (path then holds the
// last place tried, when it fits). pathSize is the size of path.
KV_API int SwFindFile(const char *name, char *path, size_t pathSize);
// Nonzero when the current folder is now subfolder of the program's folder.
KV_API int ComPushDir(const char *subfolder);
// Back to the folder saved by the last ComPushDir; 0 on success.
KV_API int ComPopDir();
}

namespace kv {

// A buffer that holds any path the suite carries.
inline constexpr size_t kPathBufSize = 4096;

} // namespace kv

#ifdef KORVEL_BOARDDB_INTERNAL
namespace kv {

// SwFindFile for a program to start: the current folder is never searched
// and the file must be executable.
bool FindProgram(const char *name, std::string &path);

// The folder, with a trailing slash, of "KORVEL.EXE" as SwFindFile finds it;
// empty when it is not found.
std::string ComExeDir();

// The folder part of the host editor's open command (KORVEL_EDITOR on this
// platform) up to and including its last separator; empty when unset.
std::string ComRegDir();

// The current folder followed by a slash.
std::string ComCurDir();

// path cut after its last backslash or slash (unchanged without either).
void ComDirPart(std::string &path);

// The modification time in seconds since 1970, or 0 when the file does not
// exist (fatal in debug mode).
std::time_t ComFileTime(const char *path);

// The parts of a path: drive number (A = 1 .. Z = 26, 0 for none), folder
// without its last separator, base name and extension without its point.
struct PathParts {
  int drive;
  std::string folder, base, extension;
};
PathParts ComSplitPath(const std::string &path);

} // namespace kv
#endif // KORVEL_BOARDDB_INTERNAL
