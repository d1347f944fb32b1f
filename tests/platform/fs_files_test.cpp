/*
 * Exercises the layer's file calls: opening, attributes, creating, deleting, moving and copying.
 * Each test runs inside a fresh temporary folder that holds user_data/Option.dat with the text
 * "old". The calls get program paths, with backslashes and often another case, while results are
 * read back by OS path with std::filesystem and ReadAll, so that a wrong translation in the layer
 * cannot hide itself.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <string>

#include "fs_temp_folder.h"
#include "platform/fs/files.h"

namespace {

using qmtest::ReadAll;
using qmtest::Utf8;

class Files : public qmtest::InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    temp.MakeFolder("user_data");
    temp.MakeFile("user_data/Option.dat", "old");
  }
};

TEST_F(Files, TextModesWriteBytesAsGiven) {
  {
    plat::UniqueFile f = plat::OpenFile("Report_Game.txt", "wt");
    ASSERT_TRUE(f);
    std::fputs("App : ver 544\n", f.get());
  }
  {
    plat::UniqueFile f = plat::OpenFile("REPORT_GAME.TXT", "rt+");  // must exist; matched by case
    ASSERT_TRUE(f);
    // "rt+" starts at offset 0 without truncating; without the seek the text would overwrite
    // "App".
    std::fseek(f.get(), 0, SEEK_END);
    std::fputs("表\n", f.get());
  }
  // The line ends stay \n with no carriage return, and 表 stays its two Shift-JIS bytes 0x95 0x5C.
  EXPECT_EQ(ReadAll(temp.Os("Report_Game.txt")), "App : ver 544\n\x95\x5C\n");
  EXPECT_FALSE(plat::OpenFile("Missing.txt", "rt+"));
}

// A folder, a named pipe or a device in place of a file is refused at once, and nothing is changed.
TEST_F(Files, OnlyRegularFilesOpen) {
  ASSERT_EQ(::mkfifo(temp.Os("pipe").c_str(), 0600), 0);
  const struct {
    const char* path;
    const char* mode;
  } cases[] = {
      {"user_data", "rb"}, {"user_data", "wb"}, {"user_data", "ab"}, {"user_data", "rb+"},
      {"pipe", "rb"},      {"pipe", "wb"},      {"pipe", "ab"},      {"pipe", "rb+"},
      {"\\dev\\null", "rb"}, {"\\dev\\null", "wb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.mode);
    std::string path = c.path;
    if (path[0] != '\\') path = temp.Program(path);
    std::atomic<bool> bReturned{false};
    plat::UniqueFile opened;
    // Opening a pipe can block until the other end is opened, so the open runs in its own thread
    // and the test can give up on it after about 3 seconds (300 naps of 10 ms).
    std::thread opener([&] {
      opened = plat::OpenFile(path.c_str(), c.mode);
      bReturned = true;
    });
    for (int i = 0; i < 300 && !bReturned; ++i) ::usleep(10000);
    if (!bReturned) {
      // On Linux O_RDWR opens a pipe at both ends without waiting, so a reader or a writer stuck
      // on it gets its partner and the join can finish.
      const int fd = ::open(temp.Os("pipe").c_str(), O_RDWR | O_NONBLOCK);  // lets a waiting open return
      opener.join();
      ::close(fd);
      ADD_FAILURE() << "the open waited";
      continue;
    }
    opener.join();
    EXPECT_FALSE(opened);
  }
  EXPECT_TRUE(std::filesystem::is_directory(temp.Os("user_data")));
  EXPECT_EQ(ReadAll(temp.Os("user_data/Option.dat")), "old");
  EXPECT_TRUE(std::filesystem::is_fifo(temp.Os("pipe")));
}

TEST_F(Files, NewFileKeepsItsCaseInTheMatchedFolder) {
  // The folder is matched to user_data, but KeyConfig.dat does not exist yet and is made as
  // spelled. The temporary handle closes the file at the end of the statement.
  ASSERT_TRUE(plat::OpenFile("USER_DATA\\KeyConfig.dat", "wb"));
  ASSERT_TRUE(plat::OpenFile("User_Data\\表示.dat", "wb"));
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.Os("user_data/KeyConfig.dat")));
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.Os(Utf8(u8"user_data/表示.dat"))));
  EXPECT_FALSE(std::filesystem::exists(temp.Os("USER_DATA")));
  // An existing name in another case is the same file.
  {
    // "wb" has to truncate Option.dat itself; a second file named OPTION.DAT would leave "old" in
    // it.
    plat::UniqueFile f = plat::OpenFile("user_data\\OPTION.DAT", "wb");
    ASSERT_TRUE(f);
    std::fputs("new", f.get());
  }
  EXPECT_EQ(ReadAll(temp.Os("user_data/Option.dat")), "new");
}

TEST_F(Files, AttributesTellFoldersFilesAndNothing) {
  const struct {
    const char* path;
    plat::DWORD attributes;
  } cases[] = {
      {"user_data", plat::FILE_ATTRIBUTE_DIRECTORY},
      {"USER_DATA\\", plat::FILE_ATTRIBUTE_DIRECTORY},
      {"user_data\\option.dat", plat::FILE_ATTRIBUTE_ARCHIVE},
      {"user_data\\none.dat", plat::INVALID_FILE_ATTRIBUTES},
      {"C:\\user_data", plat::INVALID_FILE_ATTRIBUTES},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(plat::GetFileAttributes(c.path), c.attributes);
    EXPECT_EQ(plat::PathIsDirectory(c.path), c.attributes == plat::FILE_ATTRIBUTE_DIRECTORY);
  }
}

TEST_F(Files, CreateDeleteAndMove) {
  EXPECT_TRUE(plat::CreateDirectory("user_data\\story"));
  EXPECT_TRUE(std::filesystem::is_directory(temp.Os("user_data/story")));
  EXPECT_FALSE(plat::CreateDirectory("User_Data\\Story"));  // exists already
  // Only the last part of a path is created, so a missing parent fails.
  EXPECT_FALSE(plat::CreateDirectory("nothing\\below"));

  temp.MakeFile("user_data/Option.tmp", "fresh");
  // The target exists and is replaced under the name it has on disk, Option.dat, not the spelling
  // given here.
  EXPECT_TRUE(plat::MoveFileReplace("user_data\\option.tmp", "user_data\\option.dat"));
  EXPECT_EQ(ReadAll(temp.Os("user_data/Option.dat")), "fresh");
  EXPECT_FALSE(std::filesystem::exists(temp.Os("user_data/Option.tmp")));
  EXPECT_FALSE(plat::MoveFileReplace("user_data\\option.tmp", "user_data\\x.dat"));

  EXPECT_FALSE(plat::DeleteFile("user_data\\story"));  // a folder is not a file
  EXPECT_TRUE(plat::DeleteFile("USER_DATA\\OPTION.DAT"));
  EXPECT_FALSE(std::filesystem::exists(temp.Os("user_data/Option.dat")));
  EXPECT_FALSE(plat::DeleteFile("user_data\\option.dat"));
}

TEST_F(Files, CopyFolderCopiesTheWholeTree) {
  temp.MakeFolder("default/database");
  temp.MakeFolder("default/stg4/empty");
  temp.MakeFile("default/System.dat", "sys");
  temp.MakeFile("default/database/Anime.dat", "anime");
  temp.MakeFile(Utf8(u8"default/stg4/表示.stg4"), "stage");

  // The source is matched by case, and data does not exist yet; its trailing backslash is
  // accepted.
  ASSERT_TRUE(plat::CopyFolder(temp.Program("Default").c_str(), temp.Program("data\\").c_str()));
  EXPECT_EQ(ReadAll(temp.Os("data/System.dat")), "sys");
  EXPECT_EQ(ReadAll(temp.Os("data/database/Anime.dat")), "anime");
  EXPECT_EQ(ReadAll(temp.Os(Utf8(u8"data/stg4/表示.stg4"))), "stage");
  EXPECT_TRUE(std::filesystem::is_directory(temp.Os("data/stg4/empty")));
  EXPECT_EQ(ReadAll(temp.Os("default/System.dat")), "sys");
  // The copy is visible through the layer at once.
  EXPECT_EQ(plat::ToOsPath("DATA\\DATABASE\\anime.dat"), "data/database/Anime.dat");
}

TEST_F(Files, CopyFolderReportsWhatItCouldNotDo) {
  temp.MakeFolder("default/sub");
  temp.MakeFile("default/a.dat", "a");
  ASSERT_EQ(::mkfifo(temp.Os("default/pipe").c_str(), 0600), 0);

  // False does not mean that nothing happened: the copy goes on past an entry it cannot take.
  EXPECT_FALSE(plat::CopyFolder("default", "data"));   // the pipe is not copied
  EXPECT_EQ(ReadAll(temp.Os("data/a.dat")), "a");      // the rest is
  EXPECT_FALSE(plat::CopyFolder("missing", "other"));
  EXPECT_FALSE(plat::CopyFolder("default", "no\\such\\parent"));
  // A copy into its own source would meet its own output, so it is refused and leaves no target
  // behind.
  EXPECT_FALSE(plat::CopyFolder("default", "default\\sub\\copy"));  // into itself
  EXPECT_FALSE(std::filesystem::exists(temp.Os("default/sub/copy")));
}

}  // namespace
