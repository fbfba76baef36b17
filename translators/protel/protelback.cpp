// protelback: a board's placement and routing carried back into the Protel
// PCB file it was made from.
#include "frame/app.h"
#include "translators/protel/protelback_state.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "protelback", &protelback::RunProtelBack);
}
