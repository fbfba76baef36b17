// Starting another program: by its full path, with an argument vector,
// never through a shell, and without waiting for it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts path with argv[0] = path followed by args. The new program gets this
// program's environment and current folder and no descriptors beyond the
// standard three. True when the program was started.
bool StartProgram(const std::string &path, const std::vector<std::string> &args = {});

} // namespace platform
