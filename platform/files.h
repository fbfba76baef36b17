// Files and paths on this platform: how the names that the suite reads are
// turned into host paths, how an existing file is found when its name's case
// differs from the disk's, and how every output reaches its place whole.
//
// Names read from files and settings may use backslashes and a drive prefix;
// here backslashes are folder separators and the drive is dropped. Bytes of
// 128 and above are ordinary name characters. Paths are carried whole up to
// kPathMax bytes; a longer one is refused by the caller, never cut.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t kPathMax = 4095; // longest path carried, without its NUL

// Backslashes become slashes; a leading drive prefix ("C:") is dropped.
std::string HostName(std::string_view name);

// a and b are the same text when the letters a to z are taken without their
// case (the rule by which names of files are matched).
bool EqualsCaseBlind(std::string_view a, std::string_view b);

// Finds an existing file or folder: the name exactly as given first; where
// that does not exist, the host form of the name with each path component
// matched without regard to the case of the letters a to z. Gives the path
// as it is on disk. An empty name or one longer than kPathMax is not found.
bool FindExisting(std::string_view name, std::string &found);

// FindExisting, then fopen of what was found. Null when not found.
FILE *OpenExisting(std::string_view name, const char *mode);

// A regular file that this process may execute.
bool IsExecutableFile(const std::string &path);

// Both names exist and are the same file (device and inode).
bool SameFile(const std::string &a, const std::string &b);

// The running program's file, by its whole path; empty when the system does
// not tell.
std::string ProgramPath();

// The folder of the running program, without a trailing slash. Tests may
// set it to stand for a program installed elsewhere.
std::string ProgramDir();
void SetProgramDir(std::string folder);

// The current folder, without a trailing slash.
std::string CurrentDir();

// An output file that appears at its name only when it was written whole:
// Open creates a temporary file in the target's folder, Commit closes it and
// renames it into place. A file that is dropped without Commit, or whose
// writes or close failed, is removed and the old target stays untouched.
class OutputFile {
public:
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile() { Discard(); }

  bool Open(const std::string &target);
  FILE *Stream() const { return file_; }
  bool Commit();
  void Discard();

private:
  FILE *file_ = nullptr;
  std::string temp_;
  std::string target_;
};

// Text files keep the suite's own line ends on disk, whatever the host's:
// writing turns each line feed into carriage return and line feed; reading
// drops a carriage return before a line feed and stops at Ctrl-Z, so line
// counts, lengths and checksums are the same for every file the suite reads.
bool WriteText(FILE *f, std::string_view text);
// One line without its line end; false at the end of the text.
bool ReadTextLine(FILE *f, std::string &line);
// Opens path for appending, writes text in text mode and closes it again.
bool AppendText(const char *path, std::string_view text);

} // namespace platform
