// The About box and the help file.
//
// On the console the About box is its text on standard output, one line
// per text of the box: the program's name, what it converts, the library's
// version text, the edition and a line naming the suite. A help request is
// the line "Help: FILE contents" or "Help: FILE context N" on standard
// error, FILE being where the file search found "KORVEL.HLP"; without the
// file the user is told so (message 38025) and nothing is opened.
#pragma once

#include <cstdint>
#include <string>

namespace frame {

// The commands of the help service.
enum HelpCommand : uint16_t { kHelpContext = 1, kHelpContents = 3 };

// The About box's lines for the program of that file name.
std::string AboutText(const std::string &program);
// Shows the About box of the running program; 1.
int ShowAbout();

// Opens the help file with command and its data (a context id for
// kHelpContext). 1 when the help file was found and opened, 0 when not.
int ShowHelp(uint16_t command, uint32_t data);
int ShowHelpContents();
int ShowHelpContext(uint16_t id);

} // namespace frame
