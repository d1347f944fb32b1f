// The story save slots and the challenge file in a scratch folder: listing, saving and loading,
// damaged files, and the lives a load gives.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include "base/file_size_limit.h"
#include "data/rank_data.h"
#include "data/save_slots.h"
#include "data/system_data.h"
#include "modes/replay_requests.h"
#include "platform/core/local_time.h"
#include "platform/core/messages.h"
#include "player_files_fixture.h"

namespace {

using modestest::Bytes;

using qmtest::FileSizeLimit;

// Only the year and the minute vary, as these are the fields the tests read back.
plat::SYSTEMTIME TimeOf(int nYear, int nMinute) {
  plat::SYSTEMTIME t;
  t.wYear = static_cast<std::uint16_t>(nYear);
  t.wMonth = 3;
  t.wDay = 4;
  t.wHour = 5;
  t.wMinute = static_cast<std::uint16_t>(nMinute);
  return t;
}

// Holds the local time at 2024, minute 30, so the time a save writes is known beforehand. The
// system data is put back afterwards because the lives test rewrites its settings.
class SaveSlotTest : public modestest::PlayerFilesTest {
 protected:
  void SetUp() override {
    PlayerFilesTest::SetUp();
    m_SavedSystem = g_SystemData;
    plat::SetLocalTimeForTests(TimeOf(2024, 30));
  }
  void TearDown() override {
    plat::SetLocalTimeForTests(std::nullopt);
    g_SystemData = m_SavedSystem;
    PlayerFilesTest::TearDown();
  }
  // A good slot file with the save time's year.
  Bytes SlotBytes(int nYear) {
    cProgressData p;
    p.m_nLives = 3;
    p.m_SaveTime = TimeOf(nYear, 1);
    const std::vector<unsigned char> b = p.SaveBytes();
    return Bytes(b.begin(), b.end());
  }
  // A version-544 slot whose record part holds 29 fields, one more than its layout.
  static Bytes TooManyFields() {
    // Numbers are stored low byte first: 0x20, 0x02 is 2 * 256 + 32 = 544, and the next int32 is
    // the field count of 29.
    Bytes b = {0x20, 0x02, 0, 0, 29, 0, 0, 0};
    // 29 fields of four bytes and four more bytes make 8 + 116 + 4 = 128 bytes. The data therefore
    // does not run out before the extra field, and the refusal is about the count and not about a
    // short file.
    b.resize(b.size() + 29 * 4 + 4, 0);
    return b;
  }

  cSystemData m_SavedSystem;
};

TEST_F(SaveSlotTest, MissingGoodAndDamagedSlotsListAsSuchWithoutClosing) {
  // File numbers start at 1 and list indexes at 0, so Story01 is entry 0 and Story99 is entry 98.
  Write("user_data/story/Story01.dat", SlotBytes(2001));
  Bytes cut = SlotBytes(2002);
  cut.resize(cut.size() / 2);
  Write("user_data/story/Story02.dat", cut);
  Write("user_data/story/Story03.dat", TooManyFields());
  std::filesystem::create_directory(Os("user_data/story/Story04.dat"));  // a folder as a slot
  Write("user_data/story/Story99.dat", SlotBytes(2099));

  // The second build must give the same list and report the damaged files again, so the expected
  // number of report lines equals nBuild.
  for (int nBuild = 1; nBuild <= 2; ++nBuild) {
    SCOPED_TRACE(nBuild);
    cArray<SAVESLOTENTRY> list(kSaveSlotCount);
    list.At(5).bUsed = 1;  // the build starts every entry afresh
    BuildSaveSlotList(list);
    struct Want {
      int nSlot, bUsed, bDamaged, nYear;
    };
    // A damaged slot counts as used and has year 0; a missing one has both flags at 0. Entry 5 has
    // no file and must lose the flag set above.
    const Want wants[] = {{0, 1, 0, 2001}, {1, 1, 1, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}, {4, 0, 0, 0}, {5, 0, 0, 0},
                          {98, 1, 0, 2099}};
    for (const Want& w : wants) {
      EXPECT_EQ(list.At(w.nSlot).bUsed, w.bUsed) << w.nSlot;
      EXPECT_EQ(list.At(w.nSlot).bDamaged, w.bDamaged) << w.nSlot;
      EXPECT_EQ(list.At(w.nSlot).stSaved.wYear, w.nYear) << w.nSlot;
    }
    EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
    // One report line per damaged slot and build.
    for (const char* szName : {"Story02.dat を読み込めません（", "Story03.dat を読み込めません（", "Story04.dat を読み込めません（"})
      EXPECT_EQ(ReportLinesWith(szName), nBuild) << szName;
    // Byte 120 is where the extra field begins: 8 bytes of version and count, then 28 fields of
    // four bytes.
    EXPECT_EQ(ReportLinesWith("Story03.dat を読み込めません（more fields than the record declares at byte 120）"), nBuild);
    EXPECT_EQ(ReportLinesWith("Story01.dat"), 0);
  }
}

TEST_F(SaveSlotTest, ASaveWritesTheFileWithTheLocalTimeAndMarksTheEntry) {
  cArray<SAVESLOTENTRY> list(kSaveSlotCount);
  cProgressData live;
  live.m_nScore = 777;
  // Index 9 is Story10.dat. SE 5 marks a save that worked.
  ASSERT_EQ(SaveSlotFromMenu(live, list, 9), 1);
  EXPECT_EQ(s_Sounds, (std::vector<int>{5}));
  EXPECT_EQ(list.At(9).bUsed, 1);
  EXPECT_EQ(list.At(9).stSaved.wYear, 2024);
  EXPECT_EQ(list.At(9).stSaved.wMinute, 30);
  // Taken after the save, so the file has to match the record as the save left it, with its time.
  const std::vector<unsigned char> want = live.SaveBytes();
  EXPECT_EQ(Read("user_data/story/Story10.dat"), Bytes(want.begin(), want.end()));
  EXPECT_FALSE(std::filesystem::exists(Os("user_data/story/Story10.dat.tmp")));

  // A damaged slot is overwritten by a save.
  Write("user_data/story/Story02.dat", TooManyFields());
  // The list does not follow the disk by itself; the new build is what marks entry 1 as damaged
  // before the save clears the mark.
  BuildSaveSlotList(list);
  ASSERT_EQ(list.At(1).bDamaged, 1);
  ASSERT_EQ(SaveToSlot(live, list, 1), 1);
  EXPECT_EQ(list.At(1).bDamaged, 0);
  cProgressData back;
  EXPECT_EQ(LoadFromSlot(back, 1), 1);
  EXPECT_EQ(back.m_nScore, 777);
}

// A full device, or a folder in the file's place: 0, the old file byte for byte, the entry and the
// record's time as they were, SE 3 and the box with the path.
TEST_F(SaveSlotTest, AFailedSaveKeepsTheOldFileAndTheEntryAndIsReported) {
  const Bytes old = SlotBytes(1999);
  struct Case {
    const char* szName;
    bool bFolder;
  };
  for (const Case c : {Case{"full device", false}, Case{"folder in the file's place", true}}) {
    SCOPED_TRACE(c.szName);
    s_Sounds.clear();
    // Clears what the previous case left, be it a file or a folder.
    std::filesystem::remove_all(Os("user_data/story/Story01.dat"));
    if (c.bFolder) {
      std::filesystem::create_directory(Os("user_data/story/Story01.dat"));
    } else {
      Write("user_data/story/Story01.dat", old);
    }
    cArray<SAVESLOTENTRY> list(kSaveSlotCount);
    BuildSaveSlotList(list);
    // A copy, because the entry itself is what a failed save might alter.
    const SAVESLOTENTRY before = list.At(0);
    cProgressData live;
    // 1990 differs from the fixed 2024, so a new time left behind by a failed save would be seen.
    live.m_SaveTime = TimeOf(1990, 2);
    int nResult = 0;
    {
      // Eight bytes are too few for a slot file, which makes the write break off. In the folder
      // case the limit is lifted so that the folder alone causes the failure. The block keeps the
      // limit to the save itself.
      const FileSizeLimit full(c.bFolder ? RLIM_INFINITY : 8);
      nResult = SaveSlotFromMenu(live, list, 0);
    }
    EXPECT_EQ(nResult, 0);
    if (c.bFolder) {
      EXPECT_TRUE(std::filesystem::is_directory(Os("user_data/story/Story01.dat")));
    } else {
      EXPECT_EQ(Read("user_data/story/Story01.dat"), old);
    }
    EXPECT_FALSE(std::filesystem::exists(Os("user_data/story/Story01.dat.tmp")));
    EXPECT_EQ(list.At(0).bUsed, before.bUsed);
    EXPECT_EQ(list.At(0).bDamaged, before.bDamaged);
    EXPECT_EQ(list.At(0).stSaved.wYear, before.stSaved.wYear);
    EXPECT_EQ(live.m_SaveTime.wYear, 1990);
    EXPECT_EQ(s_Sounds, (std::vector<int>{3}));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().strText, "user_data\\story\\Story01.dat の保存に失敗しました！");
    EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
  }
}

// A slot damaged after the list was built loads as 0 and leaves the live record's bytes as they
// were; empty and damaged entries are refused with SE 3.
TEST_F(SaveSlotTest, ALoadThatIsNotWholeLeavesTheLiveRecord) {
  Write("user_data/story/Story01.dat", SlotBytes(2001));
  cArray<SAVESLOTENTRY> list(kSaveSlotCount);
  // The list is built while the file is good, and the file is cut afterwards. Entry 0 still looks
  // loadable, so the load has to find the damage in the file itself.
  BuildSaveSlotList(list);
  Bytes cut = SlotBytes(2001);
  cut.resize(cut.size() - 3);
  Write("user_data/story/Story01.dat", cut);
  cProgressData live;
  live.m_nScore = 4242;
  live.m_Variable.At(3) = 8;
  const std::vector<unsigned char> before = live.SaveBytes();
  EXPECT_EQ(LoadSlotFromMenu(live, list, 0), 0);
  EXPECT_EQ(live.SaveBytes(), before);
  // Only the cut file leaves a report line naming Story01.dat.
  EXPECT_EQ(ReportLinesWith("Story01.dat を読み込めません（"), 1);
  EXPECT_EQ(LoadSlotFromMenu(live, list, 1), 0);  // empty
  // Set by hand, without a file behind it, to show that the entry's flag is enough for a refusal.
  list.At(1).bUsed = list.At(1).bDamaged = 1;
  EXPECT_EQ(LoadSlotFromMenu(live, list, 1), 0);  // listed as damaged
  // Index 200 gets the same answer as an empty entry: 0 and SE 3.
  EXPECT_EQ(LoadSlotFromMenu(live, list, 200), 0);
  EXPECT_EQ(s_Sounds, (std::vector<int>{3, 3, 3, 3}));
  EXPECT_EQ(live.SaveBytes(), before);
  EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);

  // The list is not built again: entry 0 still holds the good state from the first build, so the
  // restored file loads.
  Write("user_data/story/Story01.dat", SlotBytes(2001));
  s_Sounds.clear();
  EXPECT_EQ(LoadSlotFromMenu(live, list, 0), 1);
  EXPECT_EQ(s_Sounds, (std::vector<int>{1}));
  EXPECT_EQ(live.m_SaveTime.wYear, 2001);
}

// 999999 lives are unlimited; a stored 999999 becomes the starting lives when the project no
// longer grants unlimited lives.
TEST_F(SaveSlotTest, LivesAfterALoadFollowTheModesSettings) {
  struct Case {
    const char* szName;
    int bUnlimited, nStart, nStoredLives, nStoredStart;
    int nWantLives, nWantStart;
  };
  // With unlimited lives on, the stored 3 and 3 both become 999999. With them off, a stored 999999
  // becomes the 7 starting lives, while the stored starting value stays 999999. Ordinary values
  // pass through: 2 and 5 stay, although the project now starts with 7.
  const Case cases[] = {
      {"unlimited now", 1, 5, 3, 3, 999999, 999999},
      {"unlimited before, not now", 0, 7, 999999, 999999, 7, 999999},
      {"limited both times", 0, 7, 2, 5, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    for (int nMode : {0, 1}) {
      // Mode 0 is the story and mode 1 the challenge. The other modes get no unlimited lives and
      // one starting life, so in the first two cases a load that looked up the wrong mode would
      // give other lives.
      g_SystemData.m_InfiniteLives.assign(4, 0);
      g_SystemData.m_StartLives.assign(4, 1);
      g_SystemData.m_InfiniteLives.At(nMode) = c.bUnlimited;
      g_SystemData.m_StartLives.At(nMode) = c.nStart;
      cProgressData stored;
      stored.m_nLives = c.nStoredLives;
      stored.m_nStartLives = c.nStoredStart;
      ASSERT_EQ(stored.SaveFile(nMode == 0 ? "user_data\\story\\Story03.dat" : "user_data\\challenge\\Challenge.dat"), 1);
      cProgressData live;
      // Index 2 is the Story03.dat written just above.
      ASSERT_EQ(nMode == 0 ? LoadFromSlot(live, 2) : LoadChallenge(live), 1) << nMode;
      EXPECT_EQ(live.m_nLives, c.nWantLives) << nMode;
      EXPECT_EQ(live.m_nStartLives, c.nWantStart) << nMode;
    }
  }
}

TEST_F(SaveSlotTest, AMissingOrDamagedChallengeFileLoadsNothing) {
  cProgressData live;
  live.m_nScore = 5;
  // A missing file is an ordinary state and leaves no report line; the damaged one below leaves
  // one. Both give 0 and keep the live score.
  EXPECT_EQ(LoadChallenge(live), 0);
  EXPECT_EQ(ReportLinesWith("Challenge.dat"), 0);
  Write("user_data/challenge/Challenge.dat", TooManyFields());
  EXPECT_EQ(LoadChallenge(live), 0);
  EXPECT_EQ(live.m_nScore, 5);
  EXPECT_EQ(ReportLinesWith("user_data\\challenge\\Challenge.dat を読み込めません（"), 1);
  EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
}

// Every prefix of a slot file: refused or listed as damaged, nothing else changed, no close.
TEST_F(SaveSlotTest, EveryPrefixOfASlotIsListedAsDamaged) {
  const Bytes whole = SlotBytes(2005);
  cProgressData live;
  live.m_nScore = 31;
  const std::vector<unsigned char> before = live.SaveBytes();
  // Goes in steps of seven bytes, starting at 0: a file of no length is listed as damaged, not as
  // an empty slot.
  for (std::size_t n = 0; n < whole.size(); n += 7) {
    Write("user_data/story/Story01.dat", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    // A list shorter than kSaveSlotCount is enough here, as only entry 0 is looked at.
    cArray<SAVESLOTENTRY> list(3);
    BuildSaveSlotList(list);
    ASSERT_EQ(list.At(0).bDamaged, 1) << n;
    ASSERT_EQ(LoadFromSlot(live, 0), 0) << n;
  }
  // One comparison covers all the loads above, since they shared the same live record.
  EXPECT_EQ(live.SaveBytes(), before);
  EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
}

}  // namespace

namespace {

// A record with more fields than its layout: a user file is only refused, a project file is also
// the program's fault (WM_CLOSE).
TEST_F(SaveSlotTest, OnlyProjectFilesWithTooManyFieldsClose) {
  std::filesystem::create_directory(Os("data"));
  // The number is how many WM_CLOSE messages are expected. The user folder is recognised in either
  // case and with either separator, but only as a whole folder name: "user_dataX.dat" merely
  // begins alike and counts as a project file.
  const std::pair<const char*, int> cases[] = {
      {"user_data\\Option.dat", 0},
      {"USER_DATA/free/x.rkg", 0},
      {"user_data\\story\\Story01.dat", 0},
      {"data\\progress.dat", 1},
      {"user_dataX.dat", 1},
  };
  for (const auto& [szPath, nCloses] : cases) {
    SCOPED_TRACE(szPath);
    std::string strOs = szPath;
    for (char& c : strOs) c = c == '\\' ? '/' : c;
    // The scratch folder has a lower-case name, so the file is written there, while LoadFile still
    // gets the spelling under test.
    if (strOs.rfind("USER_DATA", 0) == 0) strOs.replace(0, 9, "user_data");
    Write(strOs, TooManyFields());
    cProgressData p;
    EXPECT_EQ(p.LoadFile(szPath), 0);
    // Taking the messages also empties the queue, so every case counts only its own.
    EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), nCloses);
  }
}

}  // namespace

namespace {

TEST_F(SaveSlotTest, RankingsSaveAndLoadUnderTheStageNameAndADamagedOneResets) {
  cRankFile file;
  AddRank(file.m_Tables.At(0), "ABC", 900);
  // Mode 1 writes to the challenge folder and mode 2 to the free one. The file name is the last
  // part of the stage path with its dot, followed by "rkg".
  ASSERT_EQ(SaveRanking(file, 1, "data\\stg4\\c01."), 1);
  EXPECT_TRUE(std::filesystem::exists(Os("user_data/challenge/c01.rkg")));
  cRankFile back;
  ASSERT_EQ(LoadRanking(back, 1, "data\\stg4\\c01."), 1);
  EXPECT_EQ(back.m_Tables.At(0).m_Entries.At(0).m_strName, "ABC");
  EXPECT_EQ(back.m_Tables.At(0).m_Entries.At(0).m_nScore, 900);

  Bytes cut = Read("user_data/challenge/c01.rkg");
  cut.resize(cut.size() - 1);
  Write("user_data/challenge/c01.rkg", cut);
  // Unlike a slot load, a failed ranking load does not keep the old contents: back held ABC with
  // 900, and its first entry is now invalid.
  EXPECT_EQ(LoadRanking(back, 1, "data\\stg4\\c01."), 0);
  EXPECT_EQ(back.m_Tables.At(0).m_Entries.At(0).m_bValid, 0);
  EXPECT_EQ(LoadRanking(back, 2, "missing."), 0);
  EXPECT_EQ(TakeMainPosted(plat::WM_CLOSE), 0);
  // A write that fails gives 0.
  std::filesystem::create_directory(Os("user_data/free/dir.rkg"));
  // A folder already has the name dir.rkg, so the file cannot be put there.
  EXPECT_EQ(SaveRanking(file, 2, "dir."), 0);
}

}  // namespace
