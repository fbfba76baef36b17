// The VKX reader: an interchange file read into a board and saved as a
// board file.
//
// The run opens the interchange file, reads its prefix (the layer and via
// counts of a new board), starts the board from the template of the third
// argument or from an empty database, hands every record of the body to the
// parser of its kind, rebuilds the nets from the route pieces when the file
// carries any, and saves the board. Every problem inside the file is a
// warning on the lexer's warning lines; only the lexer's own fatal errors
// (nesting, end of file) end the reading early.
#pragma once

namespace xchgimp {

// The program's run: 1 when the board was saved; 0 when a dialog was
// cancelled, a file was missing, the rebuild was interrupted or the save
// failed (each said).
int RunInterchangeImport();

} // namespace xchgimp
