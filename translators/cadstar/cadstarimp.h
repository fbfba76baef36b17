// cadstarimp: a CadStar design file (".CDI") into a board file. The run
// asks for the names the command line leaves out, loads a template board,
// reads the CadStar file's board section into it, stores the notes the
// back-annotator reads and saves the board.
#pragma once

namespace cadstar {

// The run function of the program: 1 when the board was saved.
int RunCadstarImport();

} // namespace cadstar
