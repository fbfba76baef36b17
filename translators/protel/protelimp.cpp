// protelimp: Protel PCB file to board file.
#include "frame/app.h"
#include "translators/protel/protel_run.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "protelimp", &protel::RunProtelImport);
}
