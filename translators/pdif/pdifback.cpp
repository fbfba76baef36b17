// pdifback: board changes carried back into a copy of its PDIF file.
#include "frame/app.h"
#include "translators/pdif/pdif_back.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "pdifback", &pdifback::RunPdifBack);
}
