// Footprint resolution with the user: the check of a footprint against a
// component's package, the "Link Footprint to Component" dialog, and the
// record of the user's choices in USER.PRT.
//
// The resolution state lives for the whole run: the user's "defer all
// edits" holds from the moment it is pressed, and the pairs of footprint
// and package names that passed the check are not checked again. The
// footprint-resolution heap is taken at the first FpResolve and given
// back by FpResolveDone; what must outlast it (the defer flag, whether
// USER.PRT got its header this run) does.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace eco {

enum class ResolveMode { ByFootprint, ByPartName };

// Resolves search (a footprint name, or a part name) for the component
// named component, whose file-B package is pack (0 for none). 1 with asked
// set: the footprint is found and agrees with the package; 1 with asked
// clear: the user closed the dialog with OK and name is the footprint
// chosen, to be looked up again; 0: deferred, or the dialog was cancelled
// (asked set). defer is the run's defer flag, given back changed.
int FpResolve(const char *component, const char *search, bool &defer, ResolveMode mode, bool &asked,
              int16_t pack, std::string &name);
// Releases the footprint-resolution heap.
void FpResolveDone();
// Whether the user deferred all edits in this run.
bool FpDeferred();

// Appends the mapping of the source name to the chosen one to USER.PRT in
// the program's DATA folder, with the run's header the first time. Nothing
// when the chosen name is empty or equals the source name. A name that the
// part file's lines cannot carry is refused with a message. 1 when a line
// was written.
int PrtAppend(const std::string &source, const std::string &chosen);
// The header's date text for t: "June 3, 2026  --  3:07 pm".
std::string PrtDateText(std::time_t t);
// True when name can stand as one token of a part-file line.
bool PrtNameWritable(const std::string &name);

// Forgets the state of a run (tests run several in one process).
void FpResolveReset();

} // namespace eco
