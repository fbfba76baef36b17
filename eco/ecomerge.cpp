// ecomerge: merges an engineering change (a netlist file or a second board)
// into a board and reports every change.
#include "eco/run.h"
#include "frame/app.h"

int main(int argc, char **argv) { return frame::ProgramMain(argc, argv, "ecomerge", &eco::EcoRun); }
