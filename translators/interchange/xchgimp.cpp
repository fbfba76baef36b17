// xchgimp: VKX interchange file to board file.
#include "frame/app.h"
#include "translators/interchange/vkx_reader.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "xchgimp", &xchgimp::RunInterchangeImport);
}
