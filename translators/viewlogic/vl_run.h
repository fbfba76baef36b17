// viewlogicimp's run: a ViewLogic design, its numbered sheets and the
// designs of its hierarchical blocks, into a netlist file and a report.
//
// The design is named by its first sheet (DES.1); its sheets DES.1, DES.2,
// ... are read in turn up to the first one missing, then the designs of the
// blocks they instanced, the last one found first. A block's design is
// looked for in the folder of the first design only, by a name without a
// folder separator, and a block whose design is already on the path of
// designs that led to it is refused: its sheets would be read without end.
// A sheet that ends with an error stops the reading; what was read up to
// there is written all the same. The report, DES.lis beside the first
// sheet, lists the sheets read, the error reports and the result.
#pragma once

namespace viewlogic {

// The run function: 1 when the netlist file was written; 0 when a dialog
// was cancelled or the netlist file could not be made. A design whose first
// sheet cannot be opened is fatal.
int RunViewlogicImport();

} // namespace viewlogic
