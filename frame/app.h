// The application frame: start-up, the main window, the one job, and
// shut-down, shared by every program of the suite.
//
// A program declares itself with one line:
//
//   int main(int argc, char** argv) {
//     return frame::ProgramMain(argc, argv, "pdifimp", &pdif::RunPdifImport);
//   }
//
// ProgramMain parses the command line into the library's switches and file
// names, stands up the main window (on this platform: the caption of the
// console's boxes), starts the library (the program's control file,
// "korvel.ctl" or its own, must be found), chooses the debug output from switches d, a and f in
// debug mode, runs the job, shows "Processing completed" (not under switch b, nor when switch k
// closed the window first, nor when the job reports it was not done), and closes: the debug output
// ends, switch s starts the maker's main program, the argument buffers are released.
//
// Exit status: 0 when the job was done; 1 when the run function returns 0
// (its reason has been shown); 4 when the library could not start; 6 on a
// fatal error.
#pragma once

#include <cstdint>
#include <string>

#include "boarddb/services/start.h"

namespace frame {

// The program's one job: 1 when it was done, 0 when it was not (a cancelled
// dialog, an unreadable input, a failed save).
using RunFunction = int (*)();

// One line of the table of programs.
struct ProgramInfo {
  const char *name;        // the program's file name
  const char *caption;     // title of the main window and of every frame box
  const char *windowClass; // main window class
  bool linksLibrary;       // links the library instead of binding it: on a
                           // failed start it shows message 32950 first
  // The message catalogue it reads at start: the ViewLogic extractor keeps
  // a control file of its own beside the programs.
  const char *controlFile = "korvel.ctl";
};

// The entry of the table for a program name; null when there is none.
const ProgramInfo *FindProgramInfo(const char *name);

// The frame's entry for a program of the table, and for any other program
// described by info (the test host).
int ProgramMain(int argc, char **argv, const char *program, RunFunction run);
int ProgramMain(int argc, char **argv, const ProgramInfo &info, RunFunction run);

// Starts the library: checks the interface version, finds and reads the
// control file, calls DllInit. 1 on success, 0 when the library did not
// start. A wrong version and a control file that cannot be found or read are
// fatal (before a callback is stored, so their box is shown).
int AppInit(uint16_t version, void *instance, void *ownerWindow, KvErrorCallback callback,
            const char *caption);

// Forgets the callback; turns the debug output off. The instance and the
// owner window are the library's to keep: the frame has no use for them.
void AppExit();

// The frame's fatal-error routine. Never returns.
[[noreturn]] void FatalError(int32_t code, const char *detail);

// The fatal-error callback: AppExit, ParseClose, end with code.
[[noreturn]] void ErrorHandler(int code);

// Builds the command line that the library parses from the argument vector:
// an argument that holds a blank, or is empty, is put in double quotes.
std::string JoinArguments(int argc, char **argv);

// Destroys the main window now when it still exists: AppExit, Chain under
// switch s, ParseClose.
void CloseMainWindow();

// The caption of the running program.
const char *Caption();

// Whether the command line set the switch of letter, 'a' to 'z'; false
// before it was parsed and after the argument buffers were released.
bool SwitchOn(char letter);

} // namespace frame
