// A netlist extractor run inside the test process: the message catalogue
// loaded, a temporary current folder (the log lands there), the command
// line parsed, and the netlist file that the run wrote read back record by
// record into a short text that tests compare.
//
// The summary has one line per record: "comp N NAME,PART", "net N NAME",
// "pin COMP NET PIN". Reading it checks what every netlist file must hold:
// components and nets numbered 1, 2, ... in file order, and pin references
// by name that point at a component and a net written before them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boarddb/core/records.h"
#include "boarddb/files/recfile.h"
#include "boarddb/services/args.h"
#include "boarddb/services/lang.h"
#include "boarddb/services/log.h"
#include "frame/status.h"
#include "tests/testutil.h"

namespace nltest {

inline std::string join(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines)
    s += l + "\n";
  return s;
}

// The netlist file at path as summary lines; a broken invariant is a test
// failure.
inline std::vector<std::string> readNetlist(const std::string &path) {
  std::vector<std::string> lines;
  if (DbOpenFile(path.c_str(), "r") != 1) {
    ADD_FAILURE() << "cannot open " << path;
    return lines;
  }
  kv::RecordBuffer buf;
  std::vector<std::string> names;
  int comps = 0, nets = 0;
  bool ended = false;
  for (;;) {
    int16_t kind = 0;
    int32_t size = kv::DbRead(&kind, buf.get());
    if (kind == 0) {
      ADD_FAILURE() << "read error " << size << " in " << path;
      break;
    }
    if (kind == KIND_NAME) {
      names.push_back(static_cast<const char *>(buf.get()));
      continue;
    }
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i)
      joined += (i ? "," : "") + names[i];
    if (kind == KIND_COMP) {
      lines.push_back("comp " + std::to_string(++comps) + " " + joined);
    } else if (kind == KIND_NET) {
      const Net &n = *static_cast<const Net *>(buf.get());
      EXPECT_EQ(n.minWidth + n.W + n.maxWidth, 0) << "net widths";
      lines.push_back("net " + std::to_string(++nets) + " " + joined);
    } else if (kind == KIND_CONN) {
      const Conn &c = *static_cast<const Conn *>(buf.get());
      EXPECT_EQ(c.pinA, PIN_BY_NAME);
      EXPECT_EQ(c.corners, 0);
      EXPECT_EQ(names.size(), 1u) << "a pin reference takes one name";
      EXPECT_TRUE(c.compA >= 1 && c.compA <= comps)
          << "pin " << joined << " of component " << c.compA << " with " << comps << " written";
      EXPECT_TRUE(c.net >= 1 && c.net <= nets) << "pin " << joined << " on net " << c.net;
      lines.push_back("pin " + std::to_string(c.compA) + " " + std::to_string(c.net) + " " +
                      joined);
    } else if (kind == KIND_EOF) {
      ended = true;
      break;
    } else if (kind != KIND_HEADER && kind != KIND_DB) {
      ADD_FAILURE() << "record of kind " << kind << " in a netlist file";
    }
    names.clear();
  }
  EXPECT_TRUE(ended) << "no end record in " << path;
  DbCloseFile("r");
  return lines;
}

class Run : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_EQ(LangInit(KORVEL_BIN_DIR "/korvel.ctl"), 1); }
  void SetUp() override {
    frame::ResetStatus();
    ::unsetenv("VEKDEBUG");
    testing::internal::CaptureStderr();
  }
  void TearDown() override {
    testing::internal::GetCapturedStderr();
    frame::ResetStatus();
  }
  // What went to standard error since the last call (or the test's start).
  std::string takeStderr() {
    std::string text = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    return text;
  }

  // Writes text as the input, parses the command line "-b in.net out.vkn"
  // and runs the program's run function; its result.
  int run(int (*runFunction)(), const std::string &text, const std::string &args = "") {
    testutil::writeFile(dir / "in.net", text);
    ParseArgs((args.empty() ? "-b " + dir / "in.net" + " " + dir / "out.vkn" : args).c_str());
    return runFunction();
  }
  std::vector<std::string> output() { return readNetlist(dir / "out.vkn"); }
  std::string log() { return testutil::readFile(dir / "korvel.log"); }

  testutil::TempDir dir;
  testutil::ChdirGuard cwd{dir.path};
  testutil::SinkGuard sink;
};

} // namespace nltest
