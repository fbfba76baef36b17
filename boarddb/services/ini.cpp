// The settings file: finding it, the sequential reader, the section loader
// and the key writer.
#include "boarddb/services/ini.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "boarddb/services/args.h"
#include "boarddb/services/error.h"
#include "boarddb/services/log.h"
#include "boarddb/services/search.h"
#include "platform/files.h"

namespace {

constexpr const char *kIniName = "korvel.ini";

// One line of the file as the grammar sees it.
enum class LineKind { Skipped, Section, Command };
struct Line {
  LineKind kind = LineKind::Skipped;
  std::string_view text;     // without leading and trailing blanks
  std::string_view name;     // section name, before upper-casing
  bool bracketClosed = true; // the section line has its "]"
  std::string_view key, value;
};

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upperCased(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    c = upper(c);
  return out;
}

bool equalsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

// Applies the grammar to one line given without its line end.
Line classify(std::string_view raw) {
  Line l;
  if (!raw.empty() && raw[0] == '#') return l;
  size_t end = raw.find_last_not_of(' ');
  if (end == std::string_view::npos) return l;
  size_t begin = raw.find_first_not_of(' ');
  l.text = raw.substr(begin, end + 1 - begin);
  if (l.text[0] == '[') {
    l.kind = LineKind::Section;
    size_t close = l.text.find(']');
    l.bracketClosed = close != std::string_view::npos;
    l.name = l.text.substr(1, l.bracketClosed ? close - 1 : std::string_view::npos);
    return l;
  }
  l.kind = LineKind::Command;
  size_t eq = l.text.find('=');
  if (eq == std::string_view::npos) {
    l.key = l.text;
    return l;
  }
  l.key = l.text.substr(0, eq);
  size_t keyEnd = l.key.find_last_not_of(' ');
  l.key = keyEnd == std::string_view::npos ? std::string_view() : l.key.substr(0, keyEnd + 1);
  l.value = l.text.substr(eq + 1);
  size_t valueBegin = l.value.find_first_not_of(' ');
  l.value = valueBegin == std::string_view::npos ? std::string_view() : l.value.substr(valueBegin);
  return l;
}

// The reader: one open file, the last line read and whether it is pending
// (read but not yet consumed by ComIniSection or ComIniCommand).
struct Reader {
  FILE *file = nullptr;
  std::string line; // the pending line as read (classify gives its parts)
  bool pending = false;
  long lineNumber = 0; // of the pending line, for the log
};
Reader g_reader;

bool g_tableLoaded = false;
bool g_overflowLogged = false;
std::string g_writePath; // found by the first ComIniWrite that found the file

// Names and values reach their users as C strings, which would end at a
// NUL unseen: the line ends there for every user alike, and the log says so.
void cutAtNul(std::string &raw) {
  const size_t nul = raw.find('\0');
  if (nul == std::string::npos) return;
  raw.resize(nul);
  char note[128];
  std::snprintf(note, sizeof note,
                "korvel.ini line %ld: a NUL byte ends the line after %zu characters",
                g_reader.lineNumber, nul);
  LogStr(note);
}

// Reads lines until one survives the grammar; it becomes the pending line.
bool readLine() {
  if (!g_reader.file) return false;
  std::string raw;
  while (platform::ReadTextLine(g_reader.file, raw)) {
    ++g_reader.lineNumber;
    cutAtNul(raw);
    Line l = classify(raw);
    if (l.kind == LineKind::Skipped) continue;
    g_reader.line = std::move(raw);
    g_reader.pending = true;
    return true;
  }
  return false;
}

// The next section name, whole and upper-cased; false at the end.
bool nextSection(std::string &name) {
  if (!g_reader.pending && !readLine()) return false;
  for (;;) {
    Line l = classify(g_reader.line);
    g_reader.pending = false;
    if (l.kind == LineKind::Section) {
      if (!l.bracketClosed && kv::DebugLines()) OutStr("ComINI: missing trailing ']'");
      name = upperCased(l.name);
      return true;
    }
    if (!readLine()) return false;
  }
}

// The next command line of the current section, whole; false at a section
// line (left pending) or at the end.
bool nextCommand(std::string &key, std::string &value) {
  if (g_reader.pending) {
    ComErrExpect(6060241);
    g_reader.pending = false;
  }
  if (!readLine()) return false;
  Line l = classify(g_reader.line);
  if (l.kind == LineKind::Section) return false;
  key.assign(l.key);
  value.assign(l.value);
  g_reader.pending = false;
  return true;
}

// Copies text into a caller's field; a text too long for it is cut, and the
// cut is logged with the line it came from.
void copyField(const std::string &text, char *field, size_t fieldSize, const char *what) {
  if (!field || fieldSize == 0) return;
  size_t n = text.size();
  if (n > fieldSize - 1) {
    n = fieldSize - 1;
    char note[128];
    std::snprintf(note, sizeof note, "korvel.ini line %ld: %s cut to %zu characters",
                  g_reader.lineNumber, what, n);
    LogStr(note);
  }
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The settings file's lines, split for rewriting: each keeps its own line
// end so that the lines not written are put back byte for byte.
struct FileLine {
  std::string content;
  std::string end; // "\r\n", "\n" or "" (the last line without one)
};

std::vector<FileLine> splitLines(const std::string &text) {
  std::vector<FileLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) {
      lines.push_back({text.substr(pos), ""});
      break;
    }
    size_t contentEnd = (nl > pos && text[nl - 1] == '\r') ? nl - 1 : nl;
    lines.push_back(
        {text.substr(pos, contentEnd - pos), text.substr(contentEnd, nl + 1 - contentEnd)});
    pos = nl + 1;
  }
  return lines;
}

bool readWhole(const std::string &path, std::string &bytes) {
  FILE *f = platform::OpenInput(path);
  if (!f) return false;
  char buf[8192];
  size_t n;
  bytes.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    bytes.append(buf, n);
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// Puts key = value into the lines (or removes the key's line when value is
// null). The new lines take the file's own line end.
void editLines(std::vector<FileLine> &lines, const char *section, const char *key,
               const char *value) {
  std::string eol = "\r\n";
  for (const auto &l : lines)
    if (!l.end.empty()) {
      eol = l.end;
      break;
    }
  std::string wanted = upperCased(section);
  long sectionLine = -1, lastCommand = -1, keyLine = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line l = classify(lines[i].content);
    if (l.kind == LineKind::Section) {
      if (sectionLine >= 0) break; // the first section of the name only
      if (upperCased(l.name) == wanted) sectionLine = lastCommand = long(i);
    } else if (l.kind == LineKind::Command && sectionLine >= 0) {
      lastCommand = long(i);
      if (keyLine < 0 && equalsCaseBlind(l.key, key)) keyLine = long(i);
    }
  }
  if (!value) {
    if (keyLine >= 0) lines.erase(lines.begin() + keyLine);
    return;
  }
  std::string entry = std::string(key) + "=" + value;
  if (keyLine >= 0) {
    lines[keyLine].content = entry;
    return;
  }
  // A line that gets a successor needs a line end of its own.
  auto insertAfter = [&](long at, FileLine l) {
    if (at >= 0 && lines[at].end.empty()) lines[at].end = eol;
    lines.insert(lines.begin() + (at + 1), std::move(l));
  };
  if (sectionLine >= 0) {
    insertAfter(lastCommand, {entry, eol});
    return;
  }
  insertAfter(long(lines.size()) - 1, {"[" + std::string(section) + "]", eol});
  insertAfter(long(lines.size()) - 1, {entry, eol});
}

// A line end splits a line; a Ctrl-Z ends the text for every reader.
bool holdsLineEnd(const char *s) { return s && std::strpbrk(s, "\r\n\x1A") != nullptr; }

// The first place: "korvel.ini" in the host editor's folder (the current
// folder when there is no editor), when it can be opened for reading.
std::string editorIniPath() {
  std::string real;
  if (!platform::FindExisting(kv::ComRegDir() + kIniName, real)) return "";
  FILE *f = platform::OpenInput(real);
  if (!f) return "";
  std::fclose(f);
  // Absolute, so that a path kept for later writes survives a change of
  // the current folder.
  return real[0] == '/' ? real : platform::CurrentDir() + "/" + real;
}

// The second place: wherever the file search finds it.
std::string searchedIniPath() {
  char path[kv::kPathBufSize];
  return SwFindFile(kIniName, path, sizeof path) ? path : "";
}

} // namespace

namespace kv {

std::string ComIniPath() {
  std::string path = editorIniPath();
  return path.empty() ? searchedIniPath() : path;
}

void ComIniLoadSection(const char *name, IniTable &table) {
  if (g_tableLoaded) ComErrInt(6060243, 330);
  table.entries.clear();
  if (!ComIniOpen()) return;
  std::string wanted = upperCased(name ? name : "");
  std::string section, key, value;
  while (nextSection(section)) {
    if (section != wanted) continue;
    while (nextCommand(key, value)) {
      if (!key.empty() && key[0] == ';') continue;
      if (table.entries.size() >= kIniTableMax) {
        if (!g_overflowLogged) {
          g_overflowLogged = true;
          std::string note = "Too many entries in '" + wanted + "' section of korvel.ini";
          LogStr(note.c_str());
        }
        continue;
      }
      size_t semicolon = value.find(';');
      if (semicolon != std::string::npos) value.resize(semicolon);
      table.entries.push_back({key, value});
    }
  }
  ComIniClose();
  g_tableLoaded = true;
}

void ComIniFreeSection(IniTable &table) {
  table.entries.clear();
  g_tableLoaded = false;
}

int ComIniWrite(const char *section, const char *key, const char *value) {
  if (!section) return 1; // a flush: every write is already on disk
  if (!key || !*key || holdsLineEnd(key) || holdsLineEnd(value) || holdsLineEnd(section) ||
      std::strchr(section, ']'))
    return 0; // it could not be read back as written
  // Nor could a key that the line would lose: one that makes the line a
  // comment or a section line, holds an "=" or begins or ends with a blank.
  const std::string line = std::string(key) + "=" + (value ? value : "");
  Line written = classify(line);
  if (written.kind != LineKind::Command || written.key != key) return 0;
  if (g_writePath.empty()) g_writePath = ComIniPath();
  if (g_writePath.empty()) return 0;

  std::string bytes;
  if (!readWhole(g_writePath, bytes)) return 0;
  // Text ends at a Ctrl-Z; whatever follows it is kept after the text.
  size_t stop = bytes.find('\x1A');
  std::string tail = stop == std::string::npos ? "" : bytes.substr(stop);
  if (stop != std::string::npos) bytes.resize(stop);

  std::vector<FileLine> lines = splitLines(bytes);
  editLines(lines, section, key, value);
  platform::OutputFile out;
  if (!out.Open(g_writePath)) return 0;
  for (const auto &l : lines) {
    std::fwrite(l.content.data(), 1, l.content.size(), out.Stream());
    std::fwrite(l.end.data(), 1, l.end.size(), out.Stream());
  }
  std::fwrite(tail.data(), 1, tail.size(), out.Stream());
  struct stat before;
  bool known = ::stat(g_writePath.c_str(), &before) == 0;
  if (!out.Commit()) return 0;
  if (known) ::chmod(g_writePath.c_str(), before.st_mode & 07777); // as the user had it
  return 1;
}

void ComIniReset() {
  ComIniClose();
  g_tableLoaded = false;
  g_overflowLogged = false;
  g_writePath.clear();
}

} // namespace kv

extern "C" {

int ComIniOpen() {
  ComIniClose();
  std::string path = editorIniPath();
  if (path.empty()) {
    // Only a file that the search found is named in the debug output.
    path = searchedIniPath();
    if (path.empty()) {
      if (kv::DebugLines()) OutStr("ComIniOpen:  Can't find INI file");
      return 0;
    }
    OutFormat("ComIniOpen:  Opening %s", path.c_str());
  }
  g_reader.file = platform::OpenInput(path); // a plain file only: never waited on
  if (!g_reader.file) {
    OutStr("ComIniOpen:  Can't open INI file");
    return 0;
  }
  g_reader.pending = false;
  g_reader.lineNumber = 0;
  return 1;
}

int ComIniSection(char *name, size_t nameSize) {
  std::string s;
  if (!nextSection(s)) return 0;
  copyField(s, name, nameSize, "section name");
  return 1;
}

int ComIniCommand(char *key, size_t keySize, char *value, size_t valueSize) {
  std::string k, v;
  if (!nextCommand(k, v)) return 0;
  copyField(k, key, keySize, "key");
  copyField(v, value, valueSize, "value");
  return 1;
}

int ComIniClose() {
  if (!g_reader.file) return 1;
  bool ok = std::ferror(g_reader.file) == 0;
  std::fclose(g_reader.file);
  g_reader.file = nullptr;
  g_reader.pending = false;
  return ok ? 1 : 0;
}

} // extern "C"
