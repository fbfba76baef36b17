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

// The programs of the suite are linked so: each resolves its imports at start.
TEST(Binding, TheProgramsResolveTheirImportsAtStart) {
  for (const char *program : {"korvel_testhost", "plimoimp", "futurenetimp", "viewlogicimp"}) {
    std::string cmd = "readelf -d " + kBin + "/" + program;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
      text += buf;
    pclose(p);
    EXPECT_NE(text.find("[libboarddb.so]"), std::string::npos) << program << " binds the library";
    EXPECT_NE(text.find("BIND_NOW"), std::string::npos) << program << "\n" << text;
  }
}

} // namespace
