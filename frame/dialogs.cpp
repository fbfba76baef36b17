// The file dialogs on the console.
#include "frame/dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "boarddb/services/args.h"
#include "boarddb/services/str.h"
#include "frame/app.h"
#include "frame/status.h"
#include "platform/answer.h"
#include "platform/console.h"
#include "platform/files.h"

namespace frame {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The point that begins name's extension, or npos; the first character is
// never taken for it.
size_t extensionPoint(std::string_view name) {
  // Stops at a separator, so a point in a folder's name does not count: "a.b/c" has no extension,
  // "a/b.c" has one at 3.
  for (size_t i = name.size(); i-- > 1;) {
    if (isSeparator(name[i])) break;
    if (name[i] == '.') return i;
  }
  return std::string_view::npos;
}

// Both "net" and ".net" become ".net". Null or empty stays empty, which makes the dialogs add no
// extension.
std::string dotted(const char *extension) {
  std::string e = extension ? extension : "";
  if (!e.empty() && e[0] != '.') e.insert(0, 1, '.');
  return e;
}

void say(const std::string &text) { platform::ErrorLine(platform::Caption() + ": " + text); }

// Shows the dialog: its title, its types and the name it proposes.
void present(const char *kind, const char *title, const char *description,
             const std::string &proposed) {
  FlushStatus();
  std::string filter = MakeFilter(description ? description : "");
  std::string types;
  // Reads the filter pair by pair: the shown text, its NUL, the pattern, its NUL. The extra NUL at
  // the end stops the walk.
  for (size_t pos = 0; pos < filter.size() && filter[pos] != '\0';) {
    std::string shown(filter.c_str() + pos);
    pos += shown.size() + 1;
    pos += std::strlen(filter.c_str() + pos) + 1; // the pattern
    types += types.empty() ? shown : ", " + shown;
  }
  say(std::string(kind) + " dialog \"" + (title ? title : "") + "\"" +
      (types.empty() ? "" : ", types " + types) +
      (proposed.empty() ? "" : ", proposed " + proposed));
}

// real receives the path that FindExisting found and is used for stat; callers store the name as
// typed.
bool regularFile(const std::string &name, std::string &real) {
  struct stat st;
  return platform::FindExisting(name, real) && ::stat(real.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

// The folder that name lies in exists (the current folder for a bare name).
bool folderExists(const std::string &name) {
  std::string host = platform::HostName(name);
  // A slash at position 0 is the root itself, which cutting there would turn into an empty name.
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return true;
  std::string folder = slash == 0 ? "/" : host.substr(0, slash);
  std::string real;
  struct stat st;
  return platform::FindExisting(folder, real) && ::stat(real.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// One answer of the dialog: false at the end of the answers.
enum class Answer { Name, Cancel, None };
// An empty line stands for the proposed name. With no proposal the name comes back empty, and the
// callers ask again. The word cancel, in upper or lower case, cannot be given as a file name.
Answer ask(const std::string &proposed, std::string &name) {
  std::string line;
  for (;;) {
    if (!platform::ReadAnswer("File name" + (proposed.empty() ? "" : " [" + proposed + "]") + ": ",
                              line))
      return Answer::None;
    // The system would read the name cut at the NUL: another name than typed.
    if (!platform::HoldsNul(line)) break;
    say("the name holds a NUL byte: it is not taken");
  }
  if (platform::EqualsCaseBlind(line, "cancel")) return Answer::Cancel;
  name = line.empty() ? proposed : line;
  return Answer::Name;
}

// The answer the open dialog takes, or false when it is not one.
bool acceptOpen(std::string name, const std::string &extension, std::string &chosen) {
  // The name as typed comes first, so an existing file without an extension is found before the
  // default one is tried.
  std::string real;
  if (regularFile(name, real)) {
    chosen = name;
    return true;
  }
  // As the dialog does, a name typed without an extension gets the default.
  if (!extension.empty() && extensionPoint(name) == std::string::npos) {
    // The added extension can push a name that fitted over the limit, hence a second length test.
    name += extension;
    if (name.size() <= platform::kPathMax && regularFile(name, real)) {
      chosen = name;
      return true;
    }
  }
  return false;
}

// The extension goes on first, as the length, folder and file tests must see the final name. A
// refusal prints its reason or follows the user's answer to the replace question, and AskSaveFile
// asks again.
bool acceptSave(std::string name, const std::string &extension, std::string &chosen) {
  if (!extension.empty() && extensionPoint(name) == std::string::npos) name += extension;
  if (name.size() > platform::kPathMax) {
    say("the path is longer than 4095 bytes");
    return false;
  }
  if (!folderExists(name)) {
    say(name + ": the folder does not exist");
    return false;
  }
  std::string real;
  if (platform::FindExisting(name, real)) {
    struct stat st;
    if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      say(name + ": not a file");
      return false;
    }
    // Read-only as the file's attributes say, whoever runs the program.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(real.c_str(), W_OK) != 0) {
      say(name + ": the file is read-only");
      return false;
    }
    if (platform::MessageBox(platform::Caption(), name + " already exists. Replace it?",
                             platform::BoxKind::YesNo,
                             platform::Button::No) != platform::Button::Yes)
      return false;
  }
  chosen = name;
  return true;
}

// Every name stored has been held to kPathMax bytes and refused with a NUL.
void store(char *buffer, const std::string &name) { kv::CopyWhole(buffer, kv::kNameBufSize, name); }

} // namespace

// Adds the extension, which must bring its own point, unless name is empty or has one. False means
// that it did not fit and name is unchanged: "board" with ".net" needs 5 + 4 + 1 = 10 bytes.
bool AddExtension(char *name, size_t bufferSize, const char *extension) {
  size_t len = std::strlen(name);
  if (len == 0 || extensionPoint(name) != std::string_view::npos) return true;
  size_t add = extension ? std::strlen(extension) : 0;
  if (len + add + 1 > bufferSize) return false;
  std::memcpy(name + len, extension, add + 1);
  return true;
}

void StripExtension(char *name) {
  size_t point = extensionPoint(name);
  if (point != std::string_view::npos) name[point] = '\0';
}

// Turns "Netlists|*.net|All|*.*" into the pairs "Netlists (*.net)", "*.net" and "All (*.*)",
// "*.*", each string ended by a NUL, with one more NUL at the end. A last part without a partner
// and a pair with an empty pattern are dropped.
std::string MakeFilter(std::string_view description) {
  std::vector<std::string_view> parts;
  for (size_t pos = 0;;) {
    size_t bar = description.find('|', pos);
    parts.push_back(description.substr(pos, bar == std::string_view::npos ? bar : bar - pos));
    if (bar == std::string_view::npos) break;
    pos = bar + 1;
  }
  std::string filter;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i + 1].empty()) continue;
    filter.append(parts[i]).append(" (").append(parts[i + 1]).append(")");
    filter += '\0';
    filter.append(parts[i + 1]);
    filter += '\0';
  }
  filter += '\0';
  return filter;
}

// Proposes SaveFilename and puts the result in LoadFilename. Without both buffers it returns 0 at
// once.
int AskOpenFile(const char *title, const char *description, const char *extension) {
  if (!LoadFilename || !SaveFilename) return 0;
  const std::string start = SaveFilename;
  const std::string ext = dotted(extension);
  present("Open", title, description, start);
  std::string chosen;
  for (;;) {
    std::string name;
    Answer a = ask(start, name);
    if (a == Answer::None) {
      // Without an answer the proposal must still name an existing file; otherwise the dialog
      // counts as cancelled.
      if (!start.empty() && acceptOpen(start, ext, chosen)) {
        platform::SayDefault(platform::Caption(), chosen);
        break;
      }
      platform::SayDefault(platform::Caption(), "cancel");
      store(LoadFilename, start);
      return 0;
    }
    if (a == Answer::Cancel) {
      // A cancel also overwrites LoadFilename, with the proposal.
      store(LoadFilename, start);
      return 0;
    }
    if (name.empty()) continue;
    if (name.size() > platform::kPathMax) {
      say("the path is longer than 4095 bytes");
      continue;
    }
    if (acceptOpen(name, ext, chosen)) break;
    say(name + ": file not found");
  }
  store(LoadFilename, chosen);
  return 1;
}

int AskSaveFile(const char *title, const char *description, const char *extension) {
  if (!LoadFilename || !SaveFilename) return 0;
  const std::string ext = dotted(extension);
  // An empty save name is derived from the loaded one: "a/b.brd" with ".net" is stripped to "a/b"
  // and then becomes "a/b.net". The buffer keeps this proposal even if the user cancels.
  if (!*SaveFilename) {
    store(SaveFilename, LoadFilename);
    StripExtension(SaveFilename);
  }
  AddExtension(SaveFilename, kv::kNameBufSize, ext.c_str());
  // With this switch on, the name just completed is the result and no dialog is shown.
  if (SwitchOn('b')) return 1;

  const std::string proposed = SaveFilename;
  present("Save", title, description, proposed);
  std::string chosen;
  for (;;) {
    std::string name;
    Answer a = ask(proposed, name);
    if (a == Answer::None) {
      platform::SayDefault(platform::Caption(), proposed.empty() ? "cancel" : proposed);
      if (proposed.empty()) return 0;
      chosen = proposed;
      break;
    }
    if (a == Answer::Cancel) return 0;
    if (name.empty()) continue;
    if (acceptSave(name, ext, chosen)) break;
  }
  store(SaveFilename, chosen);
  return 1;
}

} // namespace frame
