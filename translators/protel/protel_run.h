// protelimp: a Protel PCB file of version 4 or 6 into a board file, from a
// template board.
#pragma once

namespace protel {

// The program's run: 1 when the board was saved. The file is read twice:
// a pre-pass for the header, the layer map, the units and (version 6) the
// net names, then the records; a file that cannot be opened, or whose
// header is not that of a Protel PCB file, ends the run with nothing saved.
int RunProtelImport();

} // namespace protel
