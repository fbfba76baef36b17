// Says that it started, then calls the name that the smaller stand-in lacks
// only when asked to: a run that binds lazily would start and work without it.
#include <cstdio>

extern "C" int BindProbeEarly();
extern "C" int BindProbeLate();

int main(int argc, char **) {
  std::printf("started\n");
  std::fflush(stdout);
  int r = BindProbeEarly();
  if (argc > 1) r += BindProbeLate();
  std::printf("result %d\n", r);
  return 0;
}
