/*
 * Checks the translation between program paths (Shift-JIS, backslashes, any case) and OS paths
 * (UTF-8, slashes, exact case). ToOsPath matches the parts of a path against what is on disk and
 * keeps folder listings in a cache, which the tests probe by setting the folder's modification
 * time and by changing files both through the layer and behind its back. FromOsPath goes the other
 * way and needs no files.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fs_temp_folder.h"
#include "platform/fs/files.h"

namespace {

using qmtest::Utf8;

// The first entry is the access time, which UTIME_OMIT leaves alone; only the modification time is
// set.
void SetModificationTime(const std::string& osPath, std::time_t seconds) {
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, osPath.c_str(), times, 0), 0);
}

// Creates the file through the layer, so its cache can learn of the change; temp.MakeFile goes
// round the layer.
void Touch(const char* programPath) {
  plat::UniqueFile f = plat::OpenFile(programPath, "wb");
  ASSERT_TRUE(f) << programPath;
}

class PathAdapter : public qmtest::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    temp.MakeFolder("bgm");
    temp.MakeFile("bgm/title.ogg", "ogg");
    temp.MakeFolder("data");
    // 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the byte of a backslash in Shift-JIS, so a split by
    // bytes would cut these names in two.
    temp.MakeFile(Utf8(u8"data/表示.txt"));
    temp.MakeFolder(Utf8(u8"ソ"));
    temp.MakeFile(Utf8(u8"ソ/x.txt"));
    temp.MakeFolder("Mixed");
    temp.MakeFile("Mixed/Case.DAT");
  }
};

TEST_F(PathAdapter, SplitsOnRealSeparatorsAndMatchesCase) {
  // Goes up out of the temporary folder and back in by its name, so the leading ".." has nothing
  // before it to cancel.
  const std::string self = "..\\" + temp.Path().substr(temp.Path().rfind('/') + 1);
  // A missing folder before ".." cancels out, as in nothing\..\Bgm, while a missing one that
  // stays, as in NoSuch\Title.OGG, leaves the rest as spelled.
  const struct {
    std::string program;
    std::string os;
  } cases[] = {
      {"data\\表示.txt", Utf8(u8"data/表示.txt")},  // 0x5C as trail byte stays in the name
      {"ソ\\X.TXT", Utf8(u8"ソ/x.txt")},
      {"BGM\\Title.OGG", "bgm/title.ogg"},
      {"mixed\\case.dat", "Mixed/Case.DAT"},
      {"bgm/TITLE.ogg", "bgm/title.ogg"},
      {"bgm\\\\title.ogg", "bgm/title.ogg"},
      {"bgm\\.\\..\\BGM\\title.ogg", "bgm/title.ogg"},
      {"nothing\\..\\Bgm\\Title.ogg", "bgm/title.ogg"},
      {"BGM\\", "bgm/"},
      {".", "."},
      {self + "\\BGM", "../" + temp.Path().substr(temp.Path().rfind('/') + 1) + "/bgm"},
      {"bgm\\New.ogg", "bgm/New.ogg"},              // a name to create keeps its case
      {"NoSuch\\Title.OGG", "NoSuch/Title.OGG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(plat::ToOsPath(c.program), c.os);
  }
  EXPECT_EQ(plat::ToOsPath(temp.Program("BGM\\Title.OGG")), temp.Os("bgm/title.ogg"));
  EXPECT_EQ(plat::ToOsPath("\\"), "/");
}

TEST_F(PathAdapter, PathsThatNameNothingHereFail) {
  // The literal "\x80" is split from "bgm" because b is a hex digit and would join the escape.
  // 0x81 at the end is a lead byte without its second byte.
  for (const char* path : {"", "C:\\data\\System.dat", "c:bgm", "\x80" "bgm", "bgm\\\x81"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(plat::ToOsPath(path), std::nullopt);
    EXPECT_EQ(plat::fopen(path, "rb"), nullptr);
    EXPECT_EQ(plat::GetFileAttributes(path), plat::INVALID_FILE_ATTRIBUTES);
  }
}

TEST_F(PathAdapter, OpensWithoutRegardToCase) {
  plat::UniqueFile f = plat::OpenFile("BGM\\Title.OGG", "rb");
  ASSERT_TRUE(f);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f.get()), 3u);
  EXPECT_STREQ(buffer, "ogg");
}

TEST_F(PathAdapter, ExactCaseWinsOverOtherCases) {
  temp.MakeFolder("Save");
  temp.MakeFolder("save");
  temp.MakeFile("Save/a.dat");
  temp.MakeFile("save/a.dat");
  EXPECT_EQ(plat::ToOsPath("save\\A.dat"), "save/a.dat");
  EXPECT_EQ(plat::ToOsPath("Save\\A.dat"), "Save/a.dat");
  // S (0x53) sorts before s (0x73), so SAVE resolves to Save.
  EXPECT_EQ(plat::ToOsPath("SAVE\\A.dat"), "Save/a.dat");  // no exact entry: the first in byte order
}

// The folder's listing is made trustworthy for the cache by dating the folder well in the past.
TEST_F(PathAdapter, CacheSeesFilesAddedAfterTheFirstListing) {
  const std::string folder = temp.Os("bgm");
  SetModificationTime(folder, 946684800);  // 2000-01-01
  ASSERT_EQ(plat::ToOsPath("BGM\\TITLE.OGG"), "bgm/title.ogg");

  // Made behind the layer's back, so only the folder's date can show that the cached listing lacks
  // it.
  temp.MakeFile("bgm/Posix.ogg");
  SetModificationTime(folder, 978307200);  // another date: the listing is out of date
  EXPECT_EQ(plat::ToOsPath("BGM\\POSIX.OGG"), "bgm/Posix.ogg");
}

// Each change is followed by the date the cached listing had, so the date cannot give it away: the
// layer itself has to drop the listing. After DeleteFile nothing matches, and the name comes back
// as asked, bgm/GONE.OGG.
TEST_F(PathAdapter, CacheForgetsFoldersThisLayerChanges) {
  temp.MakeFile("bgm/Old.ogg");
  temp.MakeFile("bgm/Gone.ogg");
  const struct {
    const char* what;
    std::function<void()> change;
    const char* query;
    const char* os;
  } cases[] = {
      {"fopen", [] { Touch("bgm\\Made.ogg"); }, "BGM\\MADE.OGG", "bgm/Made.ogg"},
      {"CreateDirectory", [] { EXPECT_TRUE(plat::CreateDirectory("bgm\\Sub")); }, "BGM\\SUB", "bgm/Sub"},
      {"MoveFileReplace", [] { EXPECT_TRUE(plat::MoveFileReplace("bgm\\old.ogg", "bgm\\Moved.ogg")); },
       "BGM\\MOVED.OGG", "bgm/Moved.ogg"},
      {"DeleteFile", [] { EXPECT_TRUE(plat::DeleteFile("bgm\\gone.ogg")); }, "BGM\\GONE.OGG", "bgm/GONE.OGG"},
  };
  const std::string folder = temp.Os("bgm");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetModificationTime(folder, 946684800);
    ASSERT_EQ(plat::ToOsPath("BGM\\TITLE.OGG"), "bgm/title.ogg");  // listed and cached
    c.change();
    SetModificationTime(folder, 946684800);  // the same date as the cached listing
    EXPECT_EQ(plat::ToOsPath(c.query), c.os);
  }
}

// Three readers make 200 lookups each, 25 for each of the 8 files, while a fourth thread adds 50
// files to the same folder and so keeps changing its listing.
TEST_F(PathAdapter, ThreadsResolveWhileAnotherCreates) {
  for (int i = 0; i < 8; ++i) temp.MakeFile("bgm/t" + std::to_string(i) + ".ogg");
  std::atomic<int> wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        const int i = round % 8;
        if (plat::ToOsPath("BGM\\T" + std::to_string(i) + ".OGG") != "bgm/t" + std::to_string(i) + ".ogg") ++wrong;
      }
    });
  }
  threads.emplace_back([] {
    for (int i = 0; i < 50; ++i) Touch(("bgm\\new" + std::to_string(i) + ".ogg").c_str());
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(plat::ToOsPath("BGM\\NEW49.OGG"), "bgm/new49.ogg");
}

// A path is given only if it would translate back to the same one; otherwise the result is
// nullopt, not an approximate name.
TEST(FromOsPath, GivesBackslashPathsOrNothing) {
  const struct {
    std::string os;
    std::optional<std::string> program;
  } cases[] = {
      {Utf8(u8"/home/me/表示/ソ"), "\\home\\me\\表示\\ソ"},
      {"rel/a.txt", "rel\\a.txt"},
      {"/", "\\"},
      {Utf8(u8"/tmp/café"), std::nullopt},   // no such character in the code page
      {Utf8(u8"/tmp/a😀"), std::nullopt},
      {"/tmp/a\\b", std::nullopt},           // the backslash would split the name
      {Utf8(u8"/tmp/¥"), std::nullopt},      // would come back as a backslash
      {Utf8(u8"/tmp/〜"), std::nullopt},     // would come back as another character
      {"/tmp/\xFF", std::nullopt},           // not UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.os);
    EXPECT_EQ(plat::FromOsPath(c.os), c.program);
  }
}

}  // namespace
