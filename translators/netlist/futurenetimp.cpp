// futurenetimp: FutureNet netlist to netlist file.
#include "frame/app.h"
#include "translators/netlist/futurenet.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "futurenetimp", &futurenet::RunFutureNetImport);
}
