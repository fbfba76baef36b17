// The file search order, the case-blind match, programs and folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "boarddb/services/search.h"
#include "platform/files.h"
#include "tests/testutil.h"

namespace {

using testutil::TempDir;

// A program installed in prog/, run from cwd/, with path/ as the only
// folder of PATH and root/ as EDA_ROOT.
struct Installation {
  // Must stay the first member: the guards below are initialised from its paths, and being
  // destroyed last it outlives them.
  TempDir t;
  testutil::ChdirGuard cwd;
  testutil::EnvGuard path, root;
  // The comma expression creates cwd/ before the guard changes into it, which has to happen inside
  // the initialiser because members are set up before the constructor's body.
  Installation()
      : cwd((std::filesystem::create_directories(t / "cwd"), t / "cwd")), path("PATH", t / "path"),
        root("EDA_ROOT", t / "root") {
    std::filesystem::create_directories(t / "path");
    platform::SetProgramDir(t / "prog");
  }
  // Runs before the members are destroyed, so the program folder is reset while the temporary
  // folder still exists.
  ~Installation() { platform::SetProgramDir(""); }
};

// Gives "" for a failed search whatever the buffer holds; a test of the buffer's content after a
// failure has to call SwFindFile itself.
std::string find(const char *name, int *ok = nullptr) {
  char path[kv::kPathBufSize];
  int r = SwFindFile(name, path, sizeof path);
  if (ok) *ok = r;
  return r ? path : "";
}

TEST(SwFindFile, SearchOrderWithCaseBlindNames) {
  Installation in;
  // The places in the order they are tried, each spelt in its own case.
  const std::string places[] = {
      in.t / "cwd/F.txt",          in.t / "prog/f.TXT",        in.t / "prog/Data/f.txt",
      in.t / "prog/LIBRARY/f.txt", in.t / "prog/fp_lib/F.TXT", in.t / "prog/Tutorial/f.txt",
      in.t / "path/f.txt",         in.t / "root/f.txt",        in.t / "root/data/f.txt",
  };
  for (const auto &p : places)
    testutil::writeFile(p, "x");
  // All places hold the file at first. Each round expects the earliest one left and then removes
  // it, which uncovers the next, so a single pass proves the whole order.
  for (const auto &p : places) {
    EXPECT_EQ(find("f.txt"), p);
    std::filesystem::remove(p);
  }
  // Starts as 1 so that the 0 checked below must have come from the search.
  int ok = 1;
  find("f.txt", &ok);
  EXPECT_EQ(ok, 0);
}

TEST(SwFindFile, BackslashesAndFoldersInTheName) {
  Installation in;
  testutil::writeFile(in.t / "prog/data/sub/Korvel.Ctl", "x");
  EXPECT_EQ(find("sub\\KORVEL.CTL"), in.t / "prog/data/sub/Korvel.Ctl");
  EXPECT_EQ(find((in.t / "prog/data/sub/korvel.ctl").c_str()),
            in.t / "prog/data/sub/Korvel.Ctl"); // an absolute name is taken as it is
}

TEST(SwFindFile, LibraryPrefixesResolveBesideTheHostEditor) {
  Installation in;
  // The executable in path/ is what marks that folder as the host editor's. The prefix resolves
  // there and not under root/, although EDA_ROOT is set to root/.
  testutil::writeFile(in.t / "path/korvel.exe", "x", true);
  testutil::writeFile(in.t / "path/Library/parts.lib", "x");
  testutil::writeFile(in.t / "path/FP_LIB/feet.lib", "x");
  // A decoy in the folder a plain search tries first; it must lose to the prefixed lookup.
  testutil::writeFile(in.t / "cwd/LIBRARY/parts.lib", "not this one");
  EXPECT_EQ(find("$EDA_ROOT\\LIBRARY\\parts.lib"), in.t / "path/Library/parts.lib");
  EXPECT_EQ(find("$eda_root\\library\\PARTS.LIB"), in.t / "path/Library/parts.lib");
  EXPECT_EQ(find("$Eda_Root\\Fp_Lib\\feet.lib"), in.t / "path/FP_LIB/feet.lib");
  EXPECT_EQ(kv::ComExeDir(), in.t / "path/");
}

TEST(SwFindFile, NotFoundWithoutRootAndOnAShortBuffer) {
  Installation in;
  testutil::EnvGuard noRoot("EDA_ROOT", std::nullopt);
  testutil::writeFile(in.t / "prog/here.txt", "x");
  int ok = 1;
  find("nowhere.txt", &ok);
  EXPECT_EQ(ok, 0);
  // Filled beforehand, so the empty string afterwards shows that the failed call cleared the
  // buffer.
  char small[8] = "zzzzzzz";
  EXPECT_EQ(SwFindFile("here.txt", small, sizeof small), 0); // never handed out cut
  EXPECT_STREQ(small, "");
  char path[kv::kPathBufSize];
  EXPECT_EQ(SwFindFile("nowhere.txt", path, sizeof path), 0);
  // A failed search leaves the last candidate in a buffer that is large enough. With EDA_ROOT
  // unset that is the PATH folder, so only the result tells success, not the text.
  EXPECT_EQ(std::string(path), in.t / "path/nowhere.txt"); // the last place tried
}

TEST(FindProgram, NeverFromTheCurrentFolderAndOnlyExecutable) {
  Installation in;
  std::string path;
  testutil::writeFile(in.t / "cwd/PLIMO.EXE", "#!/bin/sh\n", true);
  EXPECT_FALSE(kv::FindProgram("PLIMO.EXE", path));
  // A match that cannot be executed does not end the search: once root/ holds an executable one,
  // that is found although path/ comes earlier.
  testutil::writeFile(in.t / "path/plimo.exe", "not executable");
  EXPECT_FALSE(kv::FindProgram("PLIMO.EXE", path));
  testutil::writeFile(in.t / "root/Plimo.exe", "#!/bin/sh\n", true);
  ASSERT_TRUE(kv::FindProgram("PLIMO.EXE", path));
  EXPECT_EQ(path, in.t / "root/Plimo.exe");
  {
    // A relative PATH entry is the current folder too.
    testutil::EnvGuard dot("PATH", ".");
    // Without this the copy in root/ would be found, and the refusal of the executable in the
    // current folder would not show.
    testutil::EnvGuard noRoot("EDA_ROOT", std::nullopt);
    EXPECT_FALSE(kv::FindProgram("PLIMO.EXE", path));
  }
}

// Only FP_LIB exists under prog/, so a push of LIBRARY ends there. A push that fails leaves the
// current folder as it was.
TEST(ComPushDir, LibraryFallsBackToFpLibAndPopsBack) {
  Installation in;
  std::filesystem::create_directories(in.t / "prog/FP_LIB");
  std::filesystem::create_directories(in.t / "prog/templates");
  std::string start = platform::CurrentDir();
  EXPECT_EQ(ComPushDir("LIBRARY"), 1);
  EXPECT_EQ(platform::CurrentDir(), in.t / "prog/FP_LIB");
  EXPECT_EQ(ComPopDir(), 0);
  EXPECT_EQ(platform::CurrentDir(), start);

  EXPECT_EQ(ComPushDir("nosuch"), 0);
  EXPECT_EQ(platform::CurrentDir(), start);
  ComPopDir();

  // Two pushes keep one level: the pop returns to where the second began.
  ComPushDir("templates");
  // Overwrites the one saved folder with templates/, so the place where the first push began is
  // lost.
  ComPushDir("FP_LIB");
  ComPopDir();
  EXPECT_EQ(platform::CurrentDir(), in.t / "prog/templates");
}

// Drives count from 1 for A, in either case, and 0 means none. The last dot starts the extension,
// so main.old.vek has the base main.old. The folder comes without its closing separator, and a
// prefix of two letters before a colon is dropped without counting as a drive.
TEST(ComSplitPath, Parts) {
  struct Case {
    const char *path;
    int drive;
    const char *folder, *base, *ext;
  } cases[] = {
      {"C:\\boards\\main.old.vek", 3, "\\boards", "main.old", "vek"},
      {"a:x", 1, "", "x", ""},
      {"/home/u/a.vek", 0, "/home/u", "a", "vek"},
      {"dir\\sub/name", 0, "dir\\sub", "name", ""},
      {"ab:c.d", 0, "", "c", "d"},
  };
  for (const auto &c : cases) {
    kv::PathParts p = kv::ComSplitPath(c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.base, c.base) << c.path;
    EXPECT_EQ(p.extension, c.ext) << c.path;
  }
}

TEST(ComFileTime, ExistingAndMissing) {
  TempDir t;
  testutil::writeFile(t / "f", "x");
  // Set to a whole second, so the conversion to seconds since 1970 compares exactly.
  std::filesystem::last_write_time(t / "f",
                                   std::filesystem::file_time_type::clock::from_sys(
                                       std::chrono::sys_seconds(std::chrono::seconds(1700000000))));
  EXPECT_EQ(kv::ComFileTime((t / "f").c_str()), 1700000000);
  EXPECT_EQ(kv::ComFileTime((t / "missing").c_str()), 0);
}

} // namespace
