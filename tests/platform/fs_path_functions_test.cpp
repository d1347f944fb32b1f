/*
 * Checks the path calls modelled on Windows: reading and changing the current folder, full and
 * relative paths, and the test for a relative path. Tests that depend on the current folder run
 * inside a temporary one through the CurrentFolder fixture; the others work on text alone. For
 * calls that fill a buffer, the returned length is checked as well as the text.
 */
#include <cstring>
#include <filesystem>
#include <string>

#include "fs_temp_folder.h"
#include "platform/fs/files.h"

namespace {

using plat::DWORD;
using plat::FILE_ATTRIBUTE_ARCHIVE;
using plat::FILE_ATTRIBUTE_DIRECTORY;
using plat::MAX_PATH;
using qmtest::Utf8;

class CurrentFolder : public qmtest::InTempFolder {};

// A call that succeeds returns the length without the terminator; one whose buffer is too small
// returns the size needed with it. For a folder of 17 characters, a size of 18 returns 17 and a
// size of 17 returns 18.
TEST_F(CurrentFolder, BufferRulesOfTheWindowsCalls) {
  const std::string here = temp.Program();
  const auto length = static_cast<DWORD>(here.size());
  char buffer[MAX_PATH];
  EXPECT_EQ(plat::GetCurrentDirectory(MAX_PATH, buffer), length);
  EXPECT_EQ(buffer, here);
  EXPECT_EQ(plat::GetCurrentDirectory(length + 1, buffer), length);  // exactly fits
  EXPECT_EQ(plat::GetCurrentDirectory(length, buffer), length + 1);  // needs one more
  EXPECT_EQ(plat::GetCurrentDirectory(0, nullptr), length + 1);

  const std::string full = here + "\\Report_Game.txt";
  const auto fullLength = static_cast<DWORD>(full.size());
  EXPECT_EQ(plat::GetFullPathName("Report_Game.txt", MAX_PATH, buffer), fullLength);
  EXPECT_EQ(buffer, full);
  EXPECT_EQ(plat::GetFullPathName("Report_Game.txt", fullLength, buffer), fullLength + 1);
  EXPECT_EQ(plat::GetFullPathName("", MAX_PATH, buffer), 0u);
}

TEST_F(CurrentFolder, SetMatchesCaseAndFailsOnNothing) {
  temp.MakeFolder("data/stg4");
  EXPECT_TRUE(plat::SetCurrentDirectory("DATA\\Stg4"));
  // current_path() has symbolic links resolved; TempFolder keeps its path in canonical form, so
  // the two can be compared.
  EXPECT_EQ(std::filesystem::current_path(), temp.Os("data/stg4"));
  EXPECT_TRUE(plat::SetCurrentDirectory("..\\.."));
  EXPECT_EQ(std::filesystem::current_path(), temp.Path());
  EXPECT_FALSE(plat::SetCurrentDirectory("nothing"));
  EXPECT_FALSE(plat::SetCurrentDirectory("C:\\"));
  // Both failed calls have left the current folder as it was.
  EXPECT_EQ(std::filesystem::current_path(), temp.Path());
}

TEST_F(CurrentFolder, FullPathResolvesDotsAsText) {
  const std::string here = temp.Program();
  const std::string parent = here.substr(0, here.rfind('\\'));
  // The disk is not consulted: names keep the case given, ".." at the root stays at the root, a
  // trailing backslash survives, and a path with a drive is resolved under that drive.
  const struct {
    std::string path;
    std::string full;
  } cases[] = {
      {"data\\..\\bgm\\.\\Title.ogg", here + "\\bgm\\Title.ogg"},  // folders need not exist
      {"data\\", here + "\\data\\"},
      {"data/stg4", here + "\\data\\stg4"},
      {".", here},
      {"..", parent},
      {"表\\x", here + "\\表\\x"},
      {"\\a\\..\\..\\b", "\\b"},
      {"\\", "\\"},
      {"C:\\a\\..\\b", "C:\\b"},
  };
  char buffer[MAX_PATH];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::GetFullPathName(c.path.c_str(), MAX_PATH, buffer), c.full.size());
    EXPECT_EQ(buffer, c.full);
  }
}

TEST_F(CurrentFolder, UnrepresentableFolderFailsTheCalls) {
  temp.MakeFolder(Utf8(u8"café"));
  // é has no Shift-JIS form, so the current folder has no program path.
  std::filesystem::current_path(temp.Os(Utf8(u8"café")));
  char buffer[MAX_PATH];
  EXPECT_EQ(plat::GetCurrentDirectory(MAX_PATH, buffer), 0u);
  EXPECT_EQ(plat::GetFullPathName("x.txt", MAX_PATH, buffer), 0u);
  EXPECT_EQ(plat::GetFullPathName("\\x.txt", MAX_PATH, buffer), 6u);  // absolute: no folder needed
}

TEST(PathIsRelative, DriveAndRootMakeAPathAbsolute) {
  // c:game counts as not relative although it names no root: a drive letter is enough.
  const struct {
    const char* path;
    bool relative;
  } cases[] = {
      {"data\\System.dat", true}, {".\\a", true},  {"", true},          {"\\home\\me", false},
      {"C:\\game", false},        {"c:game", false}, {"表\\x", true},    {"/home", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::PathIsRelative(c.path), c.relative);
  }
}

TEST(PathRelativePathTo, FollowsTheShell) {
  const std::string longName(300, 'n');
  // The attribute decides where from starts: a folder counts itself, a file its parent, so
  // \home\me\a.txt to \home\me\b.txt gives .\b.txt. When both paths are equal, a target folder is
  // "." and a target file is ..\game. Whole names are compared, so gameX and game share only
  // \home\me. ア and ヂ are 0x83 0x41 and 0x83 0x61: folding case byte by byte would take them for
  // the same name.
  const struct {
    std::string from;
    DWORD fromAttr;
    std::string to;
    DWORD toAttr;
    const char* result;  // nullptr: FALSE
  } cases[] = {
      {"\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "\\home\\me\\game\\data\\x.dat", FILE_ATTRIBUTE_ARCHIVE, ".\\data\\x.dat"},
      {"\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "\\HOME\\Me\\GAME\\Report.txt", FILE_ATTRIBUTE_ARCHIVE, ".\\Report.txt"},
      {"\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "\\home\\me\\other\\y.txt", FILE_ATTRIBUTE_ARCHIVE, "..\\other\\y.txt"},
      {"\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "\\usr\\share\\x", FILE_ATTRIBUTE_ARCHIVE, "..\\..\\..\\usr\\share\\x"},
      {"\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "."},
      {"\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "\\home", FILE_ATTRIBUTE_DIRECTORY, "..\\.."},
      {"\\home\\me\\game", FILE_ATTRIBUTE_DIRECTORY, "\\home\\me\\game", FILE_ATTRIBUTE_ARCHIVE, "..\\game"},
      {"\\home\\me\\gameX", FILE_ATTRIBUTE_DIRECTORY, "\\home\\me\\game\\x", FILE_ATTRIBUTE_ARCHIVE, "..\\game\\x"},
      {"\\home\\me\\a.txt", FILE_ATTRIBUTE_ARCHIVE, "\\home\\me\\b.txt", FILE_ATTRIBUTE_ARCHIVE, ".\\b.txt"},
      {"\\", FILE_ATTRIBUTE_DIRECTORY, "\\home", FILE_ATTRIBUTE_DIRECTORY, ".\\home"},
      {"\\表\\x", FILE_ATTRIBUTE_DIRECTORY, "\\表\\x\\y", FILE_ATTRIBUTE_ARCHIVE, ".\\y"},
      {"\\ア", FILE_ATTRIBUTE_DIRECTORY, "\\ヂ\\y", FILE_ATTRIBUTE_ARCHIVE, "..\\ヂ\\y"},  // trail bytes 0x41 / 0x61
      {"a\\b", FILE_ATTRIBUTE_DIRECTORY, "A\\c\\d", FILE_ATTRIBUTE_ARCHIVE, "..\\c\\d"},
      {"C:\\a", FILE_ATTRIBUTE_DIRECTORY, "c:\\a\\b", FILE_ATTRIBUTE_ARCHIVE, ".\\b"},
      {"a", FILE_ATTRIBUTE_DIRECTORY, "b", FILE_ATTRIBUTE_ARCHIVE, nullptr},  // no common root
      {"C:\\a", FILE_ATTRIBUTE_DIRECTORY, "D:\\a\\b", FILE_ATTRIBUTE_ARCHIVE, nullptr},
      {"\\a", FILE_ATTRIBUTE_DIRECTORY, "C:\\a\\b", FILE_ATTRIBUTE_ARCHIVE, nullptr},
      {"\\a", FILE_ATTRIBUTE_DIRECTORY, "\\a\\" + longName, FILE_ATTRIBUTE_ARCHIVE, nullptr},  // too long
  };
  for (const auto& c : cases) {
    // Cut to 40 characters because one target has a name of 300.
    SCOPED_TRACE(c.from + " -> " + c.to.substr(0, 40));
    char out[MAX_PATH];
    // Filled beforehand, so a failing call is seen to empty the buffer rather than leave it
    // untouched.
    std::strcpy(out, "junk");
    EXPECT_EQ(plat::PathRelativePathTo(out, c.from.c_str(), c.fromAttr, c.to.c_str(), c.toAttr), c.result ? 1 : 0);
    EXPECT_STREQ(out, c.result ? c.result : "");
  }
}

}  // namespace
