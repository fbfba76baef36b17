// plimoimp: Plimo netlist to netlist file.
#include "frame/app.h"
#include "translators/netlist/plimo.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "plimoimp", &plimo::RunPlimoNetlistImport);
}
