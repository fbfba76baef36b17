// cadstarback: board changes back into the CadStar design file.
#include "translators/cadstar/cadstarback.h"
#include "frame/app.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "cadstarback", &cadstar::RunCadstarBack);
}
