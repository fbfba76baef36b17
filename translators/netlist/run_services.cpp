// The frame's services for the netlist extractors' runs.
#include "translators/netlist/run_services.h"

#include <cstring>
#include <string>

#include "frame/app.h"
#include "platform/console.h"

namespace netlist {

// Runs the extractors' frame services on the console: status text goes out as error lines, both
// file questions answer as cancelled without asking, and a file name is given its extension in
// place.
void Status(int n, const char *text) {
  if (n < 0 || n > 100) return;
  platform::ErrorLine(text);
}

int AskOpen(const char *title, const char *, const char *) {
  platform::ErrorLine(std::string(frame::Caption()) + ": " + title + ": no file was named");
  return 0;
}

int AskSave(const char *title, const char *, const char *) {
  platform::ErrorLine(std::string(frame::Caption()) + ": " + title + ": no file was named");
  return 0;
}

bool AddExtension(char *name, size_t size, const char *extension) {
  size_t len = std::strlen(name);
  // An empty name stays empty and counts as success, so the extension alone never becomes a name.
  if (len == 0) return true;
  const char *last = name;
  for (const char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\') last = p + 1;
  // Only the last component counts: "a.b/net" is searched from "net" and gets the extension.
  if (std::strchr(last, '.')) return true;
  size_t add = std::strlen(extension);
  // The 1 is the NUL, copied along with the extension: "net" and ".txt" need 8 bytes.
  if (len + add + 1 > size) return false;
  std::memcpy(name + len, extension, add + 1);
  return true;
}

} // namespace netlist
