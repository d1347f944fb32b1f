/*
 * Tests the path helpers on fixed names first, then on results too long for a buffer, and last on
 * real files in a scratch folder that is also the current folder. Each case checks the return
 * value together with the output, because a return of 0 can still go with a written buffer. Paths
 * given to the helpers use backslashes, while the scratch folder takes slashes.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "platform/fs/files.h"
#include "scratch_folder.h"

namespace {

using plat::MAX_PATH;

// A MAX_PATH buffer with guard bytes behind it, to see that nothing is written past it.
struct GuardedBuffer {
  // Has to come before the guard, so that a write past its end lands in the guard bytes.
  char szText[MAX_PATH];
  char guard[32];

  explicit GuardedBuffer(const std::string& strInitial = "") {
    // Fills both arrays, then the text goes over the start of the first. The initial text may have
    // at most 259 bytes, or its terminator would itself damage the guard.
    std::memset(this, 'G', sizeof *this);
    std::memcpy(szText, strInitial.c_str(), strInitial.size() + 1);
  }
  bool GuardIntact() const {
    for (char c : guard) {
      if (c != 'G') return false;
    }
    return true;
  }
};

std::string CurrentFolder() {
  char szCur[MAX_PATH];
  EXPECT_GT(plat::GetCurrentDirectory(MAX_PATH, szCur), 0u);
  return szCur;
}

// ---- extensions and numbered names ----

struct ExtensionCase {
  const char* szName;
  const char* szExt;  // null: none
  const char* szOut;  // expected output ("keep" = untouched)
  int nResult;
};

TEST(ChangeExtension, ReplacesOrRemovesTheTextAfterTheLastDot) {
  // Without a dot the result is 0, yet the name is still copied to the output. The search for the
  // dot ignores separators, so "dir.v2\\file" loses everything after "dir".
  const ExtensionCase cases[] = {
      {"a.b.c", nullptr, "a.b", 1},
      {"a.b.c", "d", "a.b.d", 1},
      {"x.stg4_001", "stg4", "x.stg4", 1},
      {"noext", "d", "noext", 0},
      {"dir.v2\\file", "txt", "dir.txt", 1},  // the last dot is the folder's
      {"trail.", "e", "trail.e", 1},
  };
  for (const auto& c : cases) {
    char szOut[MAX_PATH] = "keep";
    EXPECT_EQ(ChangeExtension(szOut, c.szName, c.szExt), c.nResult) << c.szName;
    EXPECT_STREQ(szOut, c.szOut) << c.szName;
  }
}

TEST(GetExtension, GivesTheTextAfterTheLastDot) {
  // Here a name without a dot leaves the output untouched, unlike ChangeExtension. The text
  // returned excludes the dot itself.
  const ExtensionCase cases[] = {
      {"a.b.c", nullptr, "c", 1},
      {"rep.rpl4_544", nullptr, "rpl4_544", 1},
      {"noext", nullptr, "keep", 0},
      {"dir.v2\\file", nullptr, "v2\\file", 1},
  };
  for (const auto& c : cases) {
    char szOut[MAX_PATH] = "keep";
    EXPECT_EQ(GetExtension(szOut, c.szName), c.nResult) << c.szName;
    EXPECT_STREQ(szOut, c.szOut) << c.szName;
  }
}

TEST(MakeNumberedName, InsertsTwoDigitsBeforeTheLastDot) {
  struct Case {
    std::string strName;
    int nA, nB;
    std::string strOut;
    int nResult;
  };
  // The two numbers are written as one digit each, so 9 and 1 give "_91". An extension of 31 bytes
  // is accepted and one of 32 is refused with the output untouched.
  const Case cases[] = {
      {"rep.rpl4_544", 0, 3, "rep_03.rpl4_544", 1},
      {"user_data\\rpl4\\a.b.rpl4_544", 9, 1, "user_data\\rpl4\\a.b_91.rpl4_544", 1},
      {"dir.v2\\file", 1, 2, "dir_12.v2\\file", 1},
      {"noext", 0, 1, "keep", 0},
      {"n." + std::string(31, 'e'), 0, 0, "n_00." + std::string(31, 'e'), 1},  // longest extension
      {"n." + std::string(32, 'e'), 0, 0, "keep", 0},
  };
  for (const auto& c : cases) {
    char szOut[MAX_PATH] = "keep";
    EXPECT_EQ(MakeNumberedName(szOut, c.strName.c_str(), c.nA, c.nB), c.nResult) << c.strName;
    EXPECT_EQ(szOut, c.strOut) << c.strName;
  }
}

// ---- StripDirectory ----

TEST(StripDirectory, KeepsThePartAfterTheLastSeparator) {
  // These two checks make sure the literals are compiled to Shift-JIS bytes. In another encoding
  // the rows below would pass without testing double-byte handling.
  ASSERT_EQ(std::string("表"), "\x95\x5C");  // the trail byte is a backslash
  ASSERT_EQ(std::string("亜"), "\x88\x9F");  // the trail byte is also a lead byte
  struct Case {
    const char* szPath;
    const char* szOut;
  };
  // Whether 0x5C separates depends on what comes before it, so characters have to be followed from
  // the start. In "亜\\file" the bytes 88 9F form one character and the 5C after them separates;
  // looking back one byte would take 9F for a lead byte and miss it.
  const Case cases[] = {
      {"a\\b\\c.txt", "c.txt"},
      {"c.txt", "c.txt"},
      {"dir\\", ""},
      {"dir\\表", "表"},            // the last 0x5C is a trail byte: the earlier one separates
      {"表", "表"},                  // no separator at all
      {"表\\x.stg4_001", "x.stg4_001"},
      {"亜\\file", "file"},          // a backslash after a double-byte character still separates
      {"a\\亜表\\b", "b"},
  };
  for (const auto& c : cases) {
    char szPath[MAX_PATH];
    // StripDirectory works in place, so the literal is copied to a writable buffer.
    std::strcpy(szPath, c.szPath);
    StripDirectory(szPath);
    EXPECT_STREQ(szPath, c.szOut) << c.szPath;
  }
}

// ---- results that do not fit ----

TEST(PathBuffers, AResultThatDoesNotFitFailsWithoutOverrun) {
  const std::string strLong(257, 'n');  // + "." + 2 bytes = 260: one byte too many with the terminator
  {
    GuardedBuffer out("keep");
    EXPECT_EQ(ChangeExtension(out.szText, (strLong + ".a").c_str(), "bc"), 0);
    EXPECT_STREQ(out.szText, "keep");
    EXPECT_TRUE(out.GuardIntact());
  }
  {
    GuardedBuffer out("keep");
    // 256 bytes, "_12" and ".e" make 261, more than the 259 that fit beside the terminator.
    EXPECT_EQ(MakeNumberedName(out.szText, (std::string(256, 'n') + ".e").c_str(), 1, 2), 0);
    EXPECT_STREQ(out.szText, "keep");
    EXPECT_TRUE(out.GuardIntact());
  }
  {
    GuardedBuffer out("keep");
    // 256 bytes and a number such as "_000" make 260, which leaves no room for the terminator.
    EXPECT_EQ(FindNumberedFile(out.szText, std::string(256, 'n').c_str(), "stg4"), 0);
    EXPECT_STREQ(out.szText, "keep");
    EXPECT_TRUE(out.GuardIntact());
  }
  {
    // 259 bytes fit; the full path of such a name cannot, whatever the current folder.
    GuardedBuffer path(std::string(259, 'r'));
    EXPECT_EQ(MakeAbsolutePath(path.szText), 0);
    EXPECT_EQ(std::string(path.szText), std::string(259, 'r'));
    EXPECT_TRUE(path.GuardIntact());
  }
  {
    // The string version has the same limit: 300 bytes are refused and the text stays as it was.
    std::string strText(300, 'r');
    EXPECT_EQ(MakeRelativePathStr(strText), 0);
    EXPECT_EQ(strText, std::string(300, 'r'));
  }
}

// ---- with files ----

using PathsInFolder = apptest::InScratchFolder;

TEST_F(PathsInFolder, FindNumberedFileTakesTheHighestNumberPresent) {
  // Numbers 003 and 010 leave a gap, so a search that stopped at the first missing number would
  // give the wrong file.
  scratch.MakeFile("x.stg4_003");
  scratch.MakeFile("x.stg4_010");
  scratch.MakeFolder("data/stg4");
  scratch.MakeFile("data/stg4/s.stg4_007");
  scratch.MakeFolder("plain_042");  // a folder counts as well
  struct Case {
    const char* szBase;
    const char* szOut;
    int nResult;
  };
  // The number in the base does not matter: the name is cut at its last dot, "stg4" is added and
  // the highest number on disk is taken. "x.rpl4_544" therefore finds "x.stg4_010".
  const Case cases[] = {
      {"x.stg4_001", "x.stg4_010", 1},
      {"x.stg4_", "x.stg4_010", 1},
      {"x.rpl4_544", "x.stg4_010", 1},  // the extension is replaced
      {"data\\stg4\\s.stg4_000", "data\\stg4\\s.stg4_007", 1},
      {"plain", "plain_042", 1},         // a base without a dot is used as it is
      {"y.stg4_001", "keep", 0},
  };
  for (const auto& c : cases) {
    char szOut[MAX_PATH] = "keep";
    EXPECT_EQ(FindNumberedFile(szOut, c.szBase, "stg4"), c.nResult) << c.szBase;
    EXPECT_STREQ(szOut, c.szOut) << c.szBase;
  }
}

TEST_F(PathsInFolder, FindNumberedFileStrChangesTheTextOnlyWhenFound) {
  scratch.MakeFile("x.stg4_005");
  std::string strOut = "keep";
  EXPECT_EQ(FindNumberedFileStr(strOut, "y.stg4_001", "stg4"), 0);
  EXPECT_EQ(strOut, "keep");
  EXPECT_EQ(FindNumberedFileStr(strOut, "x.stg4_001", "stg4"), 1);
  EXPECT_EQ(strOut, "x.stg4_005");

  // This overload uses one string as both base and result.
  std::string strName = "x.stg4_000";
  EXPECT_EQ(FindNumberedFileStr(strName, "stg4"), 1);
  EXPECT_EQ(strName, "x.stg4_005");
}

TEST_F(PathsInFolder, AbsoluteAndRelativePaths) {
  const std::string strCur = CurrentFolder();
  // The expected paths below are built from the current folder, so the test stops here if that is
  // not the scratch folder.
  ASSERT_EQ(strCur, scratch.Program());

  char szPath[MAX_PATH] = "Report_Game.txt";
  EXPECT_EQ(MakeAbsolutePath(szPath), 1);
  EXPECT_EQ(std::string(szPath), strCur + "\\Report_Game.txt");
  EXPECT_EQ(MakeAbsolutePath(szPath), 1);  // absolute: unchanged
  EXPECT_EQ(std::string(szPath), strCur + "\\Report_Game.txt");

  scratch.MakeFolder("data/stg4");
  std::strcpy(szPath, (strCur + "\\data\\stg4\\a.stg4_001").c_str());
  EXPECT_EQ(MakeRelativePath(szPath), 1);
  // The exact relative spelling is left open. Turning it back into an absolute path shows that it
  // still names the same file.
  EXPECT_TRUE(plat::PathIsRelative(szPath)) << szPath;
  EXPECT_EQ(MakeAbsolutePath(szPath), 1);
  EXPECT_EQ(std::string(szPath), strCur + "\\data\\stg4\\a.stg4_001");

  std::strcpy(szPath, "data\\x");
  EXPECT_EQ(MakeRelativePath(szPath), 1);  // relative: unchanged
  EXPECT_STREQ(szPath, "data\\x");

  std::string strText = strCur + "\\Report_Game.txt";
  EXPECT_EQ(MakeRelativePathStr(strText), 1);
  EXPECT_TRUE(plat::PathIsRelative(strText.c_str())) << strText;
}

TEST_F(PathsInFolder, CreateProjectFoldersMakesEveryFolderParentsFirst) {
  scratch.MakeFolder("bmp");  // an existing folder is passed over
  scratch.MakeFile("wave");   // a file in the way: that folder fails, the others are made
  CreateProjectFolders();
  for (const char* szFolder : g_szFolder) {
    // The table holds program paths, so separators are turned into slashes before the scratch
    // folder is asked.
    std::string strOs = szFolder;
    for (char& c : strOs) {
      if (c == '\\') c = '/';
    }
    // Just the blocked folder itself is skipped; every other row must exist.
    if (strOs == "wave") continue;
    EXPECT_TRUE(scratch.IsFolder(strOs)) << strOs;
  }
  EXPECT_FALSE(scratch.IsFolder("wave"));
}

TEST(PathTable, RowsReadByTheProgram) {
  // Ties index names to their texts: a row inserted or moved in a table would make an index read
  // another path. Folder rows end in a backslash, and extensions carry no dot.
  EXPECT_STREQ(g_szPath[PATH_DATA], "data\\");
  EXPECT_STREQ(g_szPath[PATH_COMMON_PALETTE], "data\\CommonPalette.cplt4");
  EXPECT_STREQ(g_szPath[PATH_DB_ANIME_SET], "data\\database\\AnimeSet.dat");
  EXPECT_STREQ(g_szPath[PATH_DB_BGM], "data\\database\\Bgm.dat");
  EXPECT_STREQ(g_szPath[PATH_SYSTEM_DATA], "data\\System.dat");
  EXPECT_STREQ(g_szPath[PATH_RANKING_FREE], "user_data\\free\\");
  EXPECT_STREQ(g_szPath[PATH_BOOT], "user_data\\Boot.dat");
  EXPECT_STREQ(g_szExt[EXT_STAGE], "stg4");
  EXPECT_STREQ(g_szExt[EXT_RANKING], "rkg");
}

}  // namespace
