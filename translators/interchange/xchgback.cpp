// xchgback: a board file written as a VKX interchange file.
#include "translators/interchange/xchgback.h"
#include "frame/app.h"

int main(int argc, char **argv) {
  return frame::ProgramMain(argc, argv, "xchgback", &xchgback::RunInterchangeBack);
}
