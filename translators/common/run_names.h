// How a translator's run takes each of its file names: from the command
// line, where a name without an extension gets the format's own, or from a
// file dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tr {

// A message used as a format with one file name (a MsgFormat instance, so
// its signature is checked where the setup is written).
using NameFormat = int (*)(char *dst, size_t size, const char *name);

struct FileAsk {
  uint16_t title;        // message: the dialog's title
  const char *filter;    // the dialog's "name|pattern" filter
  const char *extension; // the dialog's default extension
  const char *append;    // appended to a name given without an extension
  const char *pattern;   // an open dialog starts from this name; null: from what it holds
};

enum class NameTaken { Taken, Cancelled, TooLong };

// The name in name (a buffer of the command line's names) as ask says: a
// given name gets its extension, an empty one is asked for in an open-file
// dialog (open) or a save-file dialog. The dialogs write the answer into
// LoadFilename or SaveFilename, which name must then be.
NameTaken TakeName(char *name, const FileAsk &ask, bool open);

// An input of the run held open from before the first read to after the
// last write, so that an output named after it by any spelling (another
// case, a backslash, a link) is seen to be it: the outputs are compared
// with the run's open inputs as files. A name that cannot be opened holds
// nothing; its reader says why when it comes to it.
class HeldInput {
public:
  explicit HeldInput(const std::string &name);
  HeldInput(const HeldInput &) = delete;
  HeldInput &operator=(const HeldInput &) = delete;
  ~HeldInput();

private:
  FILE *file_;
};

// Whether output would replace an input of the run; when it would, says so
// on status line 7 and the run ends as not done, nothing written.
bool OutputIsInput(const std::string &output);

} // namespace tr
