// cadstarimp: CadStar design file to board file.
#include "translators/cadstar/cadstarimp.h"
#include "frame/app.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "cadstarimp", &cadstar::RunCadstarImport);
}
