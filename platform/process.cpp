// Program start through posix_spawn: no shell, no wait.
#include "platform/process.h"

#include <spawn.h>
#include <stdio_ext.h>
#include <sys/types.h>

#include <csignal>

extern char **environ;

namespace platform {

bool StartProgram(const std::string &path, const std::vector<std::string> &args) {
  if (path.empty() || path[0] != '/') return false; // a full path only: no search here
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(path.c_str()));
  for (const auto &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  // The new program finds in their files what this one gathered for its
  // line-buffered streams (the log's among them), as it would have been.
  _flushlbf();

  // The started program begins with an empty signal mask and the default
  // interrupt action, whatever this program's interrupt key did.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, dflt;
  sigemptyset(&none);
  sigemptyset(&dflt);
  sigaddset(&dflt, SIGINT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &dflt);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

} // namespace platform
