// tangoback: a board's placement and routing back into its Tango PCB file.
#include "translators/tango/tangoback.h"
#include "frame/app.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "tangoback", &tangoback::RunTangoBack);
}
