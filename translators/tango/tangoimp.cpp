// tangoimp: Tango PCB file to board file.
#include "frame/app.h"
#include "translators/tango/tango_run.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "tangoimp", &tango::RunTangoImport);
}
