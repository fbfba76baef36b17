// The stand-in library: one name every run of the probe calls, and one that
// only the full build defines.
extern "C" int BindProbeEarly() { return 1; }
#ifdef BINDPROBE_HAS_LATE
extern "C" int BindProbeLate() { return 2; }
#endif
