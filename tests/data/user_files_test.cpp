// What every file the player writes into user_data shares: a cut file is refused, and a save
// replaces the old file as a whole or keeps it and reports the failure.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "base/file_size_limit.h"
#include "byte_builder.h"
#include "data/boot_data.h"
#include "data/option_data.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/replay_data.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// One user file: a record with something in it, and its saved bytes.
struct UserFile {
  const char* szKind;
  std::function<std::unique_ptr<cRecord>()> make;
};

std::vector<UserFile> UserFiles() {
  return {
      {"option", [] {
         auto p = std::make_unique<cOptionData>();
         p->m_nSeVolume = 3;
         p->m_strRankName = "xyz";
         return std::unique_ptr<cRecord>(std::move(p));
       }},
      {"boot", [] {
         auto p = std::make_unique<cBootData>();
         p->m_bNoDialog = 1;
         return std::unique_ptr<cRecord>(std::move(p));
       }},
      {"progress", [] {
         auto p = std::make_unique<cProgressData>();
         p->m_strStageName = "stage.";
         p->m_NamedCount.resize(2);
         p->m_SavedChara.At(0).m_nHp = 4;
         p->m_ClearFlag.assign(3, 1);  // long runs of like values add nothing to the cuts
         p->m_Variable.assign(2, 7);
         return std::unique_ptr<cRecord>(std::move(p));
       }},
      {"ranking", [] {
         auto p = std::make_unique<cRankFile>();
         p->m_Tables.At(1).m_Entries.At(0).m_strName = "abc";
         return std::unique_ptr<cRecord>(std::move(p));
       }},
      {"replay", [] {
         auto p = std::make_unique<cReplayData>();
         const short words[2] = {1, 2};
         p->RecordFrame(words);
         return std::unique_ptr<cRecord>(std::move(p));
       }},
  };
}

TEST(UserFiles, EveryCutIsRefused) {
  RecordGlobalsGuard guard;
  for (const UserFile& f : UserFiles()) {
    SCOPED_TRACE(f.szKind);
    const Bytes b = ToBytes(f.make()->SaveBytes());
    ASSERT_EQ(f.make()->LoadBytes(b.data(), b.size()), 1);
    for (std::size_t n = 0; n < b.size(); ++n) {
      ASSERT_EQ(f.make()->LoadBytes(b.data(), n), 0) << "cut at " << n;
    }
  }
}

// The replay parts of a replay file, cut anywhere.
TEST(UserFiles, EveryCutOfTheReplayPartsIsRefused) {
  RecordGlobalsGuard guard;
  cReplayData replay;
  const short words[2] = {3, 4};
  replay.RecordFrame(words);
  cProgressData progress;
  progress.m_ClearFlag.assign(3, 1);
  progress.m_Variable.assign(2, 7);
  cRecordWriter w;
  w.WriteVersion();
  SaveReplayRecords(w, replay, progress);
  const Bytes b = ToBytes(w.Bytes());
  for (std::size_t n = 0; n < b.size(); ++n) {
    cRecordReader r(b.data(), n);
    cReplayData rp;
    cProgressData pp;
    if (r.ReadVersion()) {
      ASSERT_EQ(LoadReplayRecords(r, rp, pp), 0) << "cut at " << n;
    }
  }
}

using qmtest::FileSizeLimit;

class UserFileSave : public datatest::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    std::filesystem::create_directory(Os("user_data"));
  }
  static constexpr const char* kTarget = "user_data\\Target.dat";
  static constexpr const char* kOsTarget = "user_data/Target.dat";
  static constexpr const char* kOsTemp = "user_data/Target.dat.tmp";
  const Bytes m_Old{9, 8, 7, 6};
};

TEST_F(UserFileSave, SaveReplacesTheFileAsAWhole) {
  RecordGlobalsGuard guard;
  for (const UserFile& f : UserFiles()) {
    SCOPED_TRACE(f.szKind);
    WriteFile(kOsTarget, m_Old);
    const std::unique_ptr<cRecord> rec = f.make();
    ASSERT_EQ(rec->SaveFile(kTarget), 1);
    EXPECT_EQ(ReadFile(kOsTarget), ToBytes(rec->SaveBytes()));
    EXPECT_FALSE(Exists(kOsTemp));
    std::unique_ptr<cRecord> back = f.make();
    EXPECT_EQ(back->LoadFile(kTarget), 1);
  }
}

// A full disk (files cannot grow), a folder that does not exist, and a target that cannot be
// replaced: 0, the old file as it was, no temporary file left.
TEST_F(UserFileSave, FailedSaveKeepsTheOldFileAndReportsFailure) {
  RecordGlobalsGuard guard;
  for (const UserFile& f : UserFiles()) {
    SCOPED_TRACE(f.szKind);
    const std::unique_ptr<cRecord> rec = f.make();

    WriteFile(kOsTarget, m_Old);
    {
      const FileSizeLimit full(8);
      EXPECT_EQ(rec->SaveFile(kTarget), 0);
    }
    EXPECT_EQ(ReadFile(kOsTarget), m_Old);
    EXPECT_FALSE(Exists(kOsTemp));

    EXPECT_EQ(rec->SaveFile("user_data\\missing\\Target.dat"), 0);
    EXPECT_FALSE(Exists("user_data/missing"));

    std::filesystem::create_directory(Os("user_data/Folder.dat"));
    EXPECT_EQ(rec->SaveFile("user_data\\Folder.dat"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Os("user_data/Folder.dat")));
    EXPECT_FALSE(Exists("user_data/Folder.dat.tmp"));
    std::filesystem::remove(Os("user_data/Folder.dat"));
  }
}

// A file far larger than the write buffer fails in the middle of the writes, not only at the end.
TEST_F(UserFileSave, WriteThatFailsMidwayKeepsTheOldFile) {
  RecordGlobalsGuard guard;
  cProgressData rec;
  rec.m_Variable.assign(1 << 18, 5);
  WriteFile(kOsTarget, m_Old);
  {
    const FileSizeLimit full(1 << 16);
    EXPECT_EQ(rec.SaveFile(kTarget), 0);
  }
  EXPECT_EQ(ReadFile(kOsTarget), m_Old);
  EXPECT_FALSE(Exists(kOsTemp));
}

// A temporary file that is no regular file (a device) is not written through.
TEST_F(UserFileSave, ADeviceInPlaceOfTheTemporaryFileIsNotWritten) {
  RecordGlobalsGuard guard;
  cProgressData rec;
  WriteFile(kOsTarget, m_Old);
  std::filesystem::create_symlink("/dev/null", Os(kOsTemp));
  EXPECT_EQ(rec.SaveFile(kTarget), 0);
  EXPECT_EQ(ReadFile(kOsTarget), m_Old);
}

}  // namespace
