// padsimp: PADS-PCB ASCII design to board file.
#include "frame/app.h"
#include "translators/pads/padsimp_state.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "padsimp", &padsimp::RunPadsImport);
}
