// The run of pdifimp: a PDIF design and the pad-definition file read into a
// board made from a template, saved as a board file with the "CheckSum" note
// that the back-annotator compares; or, with switch n, a schematic design
// written as a netlist file.
//
//   pdifimp [-b] design.pdf pads.vkd board.vek   (the template is asked for)
//   pdifimp -n [-b] design.pdf netlist.vkn
#pragma once

namespace pdif {

// 1 when the board was saved; 0 when the run stopped, having said why.
int RunPdifImport();

} // namespace pdif
