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
// as it is on disk. An empty name, one longer than kPathMax and one that
// holds a NUL byte (the system would read it cut there) are not found.
bool FindExisting(std::string_view name, std::string &found);

// Whether name holds a NUL byte: such a name is never taken for a shorter
// one, it is refused with a word about the NUL.
bool HoldsNul(std::string_view name);

// Why an input was not opened.
enum class InputRefusal { None, NotFound, NotAFile, Unreadable };

// FindExisting, then the file opened for reading in binary. Only a regular
// file is opened: a fifo, a device or a folder is refused before a read can
// block or never end (the open itself does not wait for a writer). While it
// is open the file is one of the run's inputs (IsRunInput). Null when refused; why, when
// asked, says what stood in the way.
FILE *OpenInput(std::string_view name, InputRefusal *why = nullptr);

// OpenInput for a read mode ("r", "rb"); for any other mode FindExisting,
// then fopen of what was found. Null when not found or refused.
FILE *OpenExisting(std::string_view name, const char *mode);

// Whether writing an output to name would replace an input of the run: a
// file that this copy of the platform layer opened with OpenInput and that
// is still open. Compared as files (device and inode), for the name as given
// and in its host form, so that any spelling of the input is seen through;
// a name that does not exist yet names no input.
bool IsRunInput(std::string_view name);

// Whether writing an output to output would replace the file that opening
// input finds (FindExisting: as given, else case-blind in its host form):
// the output compared as a file, as given and in its host form, so that
// another case, a backslash or a link is seen through. For a run whose
// inputs are read and closed before its outputs are written; an output
// that does not exist yet replaces nothing.
bool WouldReplace(std::string_view output, std::string_view input);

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
// writes or close failed, is removed and the old target stays untouched; so
// is it when the process ends before the Commit (tempfiles.h).
//
// A target that is a symbolic link is written through: the file it points
// at is replaced, the link stays. A target that exists keeps its
// permissions. The temporary's name is made from the target's name and the
// process id and always fits a file name, however long the target's is; a
// temporary of the same target left by a process that no longer runs (one
// killed without a chance to clean up) is removed by the next Open.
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
  int slot_ = -1; // the temporary's entry in the table of live temporaries
  std::string temp_;
  std::string target_; // the file that is replaced, links followed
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
