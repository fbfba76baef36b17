// A control file in the current folder is found before the program's own,
// so its texts may come from anywhere: a program run in a folder that
// holds a hostile korvel.ctl ends in a fatal error that names the message,
// before a text of it reaches a printf, and writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/catalogue.h"
#include "tests/e2e/process.h"
#include "tests/testutil.h"

namespace {

using e2e::baseEnv;
using e2e::catalogueWith;
using e2e::has;
using e2e::Result;
using e2e::run;
using testutil::TempDir;

const std::string kFutureNet = KORVEL_BIN_DIR "/futurenetimp";
const std::string kInput = KORVEL_SOURCE_DIR "/data/blinker.net";

TEST(ControlFile, HostileTextsInTheCurrentFolderAreFatalAtStartUp) {
  struct Case {
    const char *name;
    uint16_t id;
    std::string text, detail;
  } cases[] = {
      {"more conversions than the callers pass", 10115, "Cannot open %s%s%s%s%s%s%s%s",
       "message 10115: text converts \"ssssssss\" but the signature says \"s\""},
      {"a write through an argument", 10117, "Netlist written to %s%n",
       "message 10117: conversion %n is not allowed"},
      {"a number where the callers pass a text", 10166, "Component %d",
       "message 10166: text converts \"d\" but the signature says \"s\""},
      {"a conversion in a text its callers pass nothing to", 10106, "No list in %s",
       "message 10106: text converts \"s\" but the signature says \"-\""},
      {"a width from an argument", 10251, "at most %*d",
       "message 10251: a width or precision taken from an argument (*)"},
      {"%n in a text the program does not know", 64999, "%n",
       "message 64999: conversion %n is not allowed"},
  };
  for (const auto &c : cases) {
    TempDir t;
    testutil::writeFile(t / "korvel.ctl", catalogueWith(c.id, c.text));
    Result r = run(kFutureNet, {"-b", kInput, "out.vkn"}, t.path, baseEnv());
    EXPECT_EQ(r.exit, 6) << c.name << "\n" << r.err;
    EXPECT_TRUE(has(r.err, "Error code 0038.738 (" + c.detail + ")\n")) << c.name << "\n" << r.err;
    EXPECT_FALSE(testutil::fileExists(t / "out.vkn")) << c.name;
  }
}

TEST(ControlFile, TheSuitesOwnTextsInTheCurrentFolderRunCleanly) {
  // The same writer with every text as compiled: the check refuses only
  // what does not agree, and an unknown id without conversions is no harm.
  for (const auto &[id, text] :
       {std::pair<uint16_t, std::string>{10115, "Cannot open the netlist %s"},
        {64999, "100%% harmless"}}) {
    TempDir t;
    testutil::writeFile(t / "korvel.ctl", catalogueWith(id, text));
    Result r = run(kFutureNet, {"-b", kInput, "out.vkn"}, t.path, baseEnv());
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(testutil::fileExists(t / "out.vkn"));
  }
}

} // namespace
