// A program bound to the library starts only when the library holds every
// name it imports: it is refused at start, not when it first calls a name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "process.h"

namespace {

const std::string kBin = KORVEL_BIN_DIR;

TEST(Binding, AMissingImportStopsTheProgramBeforeItStarts) {
  struct Case {
    const char *what, *variant;
    bool starts;
  } cases[] = {
      {"every import there", "full", true},
      {"an import missing, though not called", "less", false},
  };
  for (const auto &c : cases) {
    auto r = e2e::run(kBin + "/bindprobe", {}, kBin,
                      {{"LD_LIBRARY_PATH", kBin + "/bindprobe-" + c.variant}});
    EXPECT_EQ(r.out.find("started") != std::string::npos, c.starts) << c.what << "\n" << r.err;
    EXPECT_EQ(r.exit == 0, c.starts) << c.what;
    if (!c.starts) {
      EXPECT_NE(r.err.find("BindProbeLate"), std::string::npos) << r.err;
    }
  }
}

// What a tool prints about a file of the build folder.
std::string toolOutput(const std::string &tool, const std::string &file) {
  FILE *p = popen((tool + " " + kBin + "/" + file).c_str(), "r");
  if (!p) return "";
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p))
    text += buf;
  pclose(p);
  return text;
}

// The programs of the suite are linked so: each resolves its imports at start.
TEST(Binding, TheProgramsResolveTheirImportsAtStart) {
  for (const char *program : {"korvel_testhost", "plimoimp", "futurenetimp", "viewlogicimp"}) {
    const std::string text = toolOutput("readelf -d", program);
    ASSERT_FALSE(text.empty()) << program;
    EXPECT_NE(text.find("[libboarddb.so]"), std::string::npos) << program << " binds the library";
    EXPECT_NE(text.find("BIND_NOW"), std::string::npos) << program << "\n" << text;
  }
}

#if KORVEL_RUNTIME_LINKED_IN
// One C++ runtime in a process, the one linked into the program: the
// library throws, allocates and ends through the program's, and neither
// loads the shared runtime, whose own start costs more than a small job.
TEST(Binding, TheLibraryUsesTheRuntimeLinkedIntoTheProgram) {
  const std::string imports = toolOutput("nm -D --undefined-only", "libboarddb.so");
  const std::string needed = toolOutput("readelf -d", "libboarddb.so");
  ASSERT_FALSE(needed.empty());
  EXPECT_EQ(needed.find("libstdc++"), std::string::npos) << needed;
  for (const char *name : {"__cxa_throw", "_Znwm", "_ZSt9terminatev"})
    EXPECT_NE(imports.find(std::string(" ") + name + "\n"), std::string::npos)
        << "the library imports " << name;
  for (const char *program : {"korvel_testhost", "plimoimp", "futurenetimp", "viewlogicimp"}) {
    const std::string offered = toolOutput("nm -D --defined-only", program);
    EXPECT_EQ(toolOutput("readelf -d", program).find("libstdc++"), std::string::npos) << program;
    for (const char *name : {"__cxa_throw", "_Znwm", "_ZSt9terminatev"})
      EXPECT_NE(offered.find(std::string(" ") + name + "\n"), std::string::npos)
          << program << " offers " << name;
  }
}
#endif

} // namespace
