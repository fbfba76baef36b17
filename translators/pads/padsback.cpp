// padsback: a board's placement and routing carried back into its PADS-PCB
// ASCII file.
#include "frame/app.h"
#include "translators/pads/padsback_state.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "padsback", &padsback::RunPadsBack);
}
