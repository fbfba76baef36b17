// viewlogicimp: ViewLogic schematic sheets to netlist file.
#include "frame/app.h"
#include "translators/viewlogic/vl_run.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "viewlogicimp", &viewlogic::RunViewlogicImport);
}
