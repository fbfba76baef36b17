// The readers' trace lines follow the library's one rule: they are written
// while a debug output has been chosen, not merely in debug mode. The debug
// output is open in every case, so a line that tested debug mode alone
// would show up in it.
#include <gtest/gtest.h>

#include <string>

#include "boarddb/services/args.h"
#include "boarddb/services/log.h"
#include "tests/netlist/netlist_fixture.h"
#include "tests/testutil.h"
#include "translators/netlist/futurenet.h"
#include "translators/netlist/plimo.h"

namespace {

class DebugRule : public nltest::Run {};

TEST_F(DebugRule, ReaderTracesOnlyWhileADebugOutputIsChosen) {
  struct Reader {
    const char *name;
    int (*run)();
    std::string input;
    const char *trace; // a line of its reader's trace
  } readers[] = {
      {.name = "Plimo",
       .run = &plimo::RunPlimoNetlistImport,
       .input = "( {H}\n(1 R R1 1K (1 n1) (2 n2))\n)\n",
       .trace = "parseEntireFile: ("},
      {.name = "FutureNet",
       .run = &futurenet::RunFutureNetImport,
       .input = "(SYM,#1\nDATA,2,U1A\nDATA,3,7400\n)\n(SIG,,N1\nPIN,1,1,U1A,1,1\n)\n",
       .trace = "parseSig: Net 1 N1"},
  };
  for (const Reader &r : readers) {
    for (const testutil::DebugCase &c : testutil::kDebugCases) {
      SCOPED_TRACE(std::string(r.name) + ": " + c.name);
      std::remove("debug.lis");
      DebugSync(c.mode, c.enabled);
      ASSERT_EQ(OutMode(4), 1);
      EXPECT_EQ(run(r.run, r.input), 1);
      OutMode(0);
      DebugSync(0, 0);
      ParseClose();
      const std::string lines = testutil::readFile("debug.lis");
      EXPECT_EQ(lines.find(r.trace) != std::string::npos, c.lines) << lines;
      EXPECT_EQ(lines.find("LexGetToken") != std::string::npos,
                c.lines && r.run == &plimo::RunPlimoNetlistImport)
          << lines;
    }
  }
}

} // namespace
