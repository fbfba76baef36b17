// pdifimp: PDIF design to board file.
#include "frame/app.h"
#include "translators/pdif/pdif_run.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "pdifimp", &pdif::RunPdifImport);
}
