// cadstarback: carries a board's placement and routing back into the
// CadStar design file it was made from. The copy goes to a new output file
// (".ROU" by default); the components, connections and routes sections are
// written anew from the board, every other section copied as it stands.
#pragma once

namespace cadstar {

// The run function of the program: 1 when the output was written.
int RunCadstarBack();

} // namespace cadstar
