#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include "byte_builder.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// The project values the progress record is clamped to, kept as a test found them.
class ProjectGuard {
 public:
  ProjectGuard()
      : m_nStages(g_SystemData.m_nChallengeStages),
        m_nWidth(g_WorldMap.m_nWidth),
        m_nHeight(g_WorldMap.m_nHeight),
        m_nStartX(g_WorldMap.m_nStartX),
        m_nStartY(g_WorldMap.m_nStartY) {}
  ~ProjectGuard() {
    g_SystemData.m_nChallengeStages = m_nStages;
    g_WorldMap.m_nWidth = m_nWidth;
    g_WorldMap.m_nHeight = m_nHeight;
    g_WorldMap.m_nStartX = m_nStartX;
    g_WorldMap.m_nStartY = m_nStartY;
  }
  ProjectGuard(const ProjectGuard&) = delete;
  ProjectGuard& operator=(const ProjectGuard&) = delete;

 private:
  int m_nStages, m_nWidth, m_nHeight, m_nStartX, m_nStartY;
};

// The plain fields of the progress file in file order, with the first version that holds each.
struct FieldRow {
  const char* szName;
  int nFrom;
  int& (*get)(cProgressData&);
};
#define ROW(name, from) {#name, from, [](cProgressData& p) -> int& { return p.name; }}
const FieldRow kFieldRows[] = {
    ROW(m_bHeroStored, 0),    ROW(m_nMapX, 0),          ROW(m_nMapY, 0),         ROW(m_nMapEvent, 0),
    ROW(m_nRound, 0),         ROW(m_nStageNo, 0),       ROW(m_nNextStageNo, 0),  ROW(m_nStartLives, 0),
    ROW(m_nLives, 0),         ROW(m_nStageScore, 0),    ROW(m_nScore, 0),        ROW(m_nBestTotal, 0),
    ROW(m_nRunTotal[0], 0),   ROW(m_nRunTotal[1], 0),   ROW(m_nRunTotal[2], 182), ROW(m_nRunTotal[3], 182),
    ROW(m_bSequence, 0),      ROW(m_nBgmNo, 0),         ROW(m_bBgmLoop, 166),    ROW(m_nMapFacing, 194),
    ROW(m_bGaveUp, 190),      ROW(m_nPrevMapX, 191),    ROW(m_nPrevMapY, 191),   ROW(m_nUnlockedStage, 0),
    ROW(m_nSaveSlot, 0),      ROW(m_bAutoSave, 169),    ROW(m_bShowRanking, 0),  ROW(m_nRankingGenre, 0),
};
#undef ROW

// A value for field i that lies inside the default project (a 20 x 15 map, 40 challenge stages).
int FieldValue(std::size_t i) { return static_cast<int>(i) + 2; }

// A progress file of version v as that version's writer made it: no stored hero, two best
// scores, two clear entries, three clear flags and two variables.
Bytes OldProgressFile(int v) {
  ByteBuilder b;
  b.I32(v);
  int n = 0;
  for (const FieldRow& f : kFieldRows) n += v >= f.nFrom;
  b.I32(n);
  for (std::size_t i = 0; i < std::size(kFieldRows); ++i) {
    if (v >= kFieldRows[i].nFrom) b.I32(FieldValue(i));
  }
  b.Texts({"stage1.", "bob"});
  for (int k = 0; k < 8; ++k) b.I16(2000 + k);        // the save time
  if (v > 500) b.I32(3).I32s({0, 1, 0});               // carry-over switches
  b.I32(0);                                            // stored heroes
  b.I32(2).Fields({300}).Texts({"a."}).Fields({400}).Texts({"b."});
  b.I32(2).Fields({1, 50}).Texts({}).Fields({0, 0}).Texts({});
  b.I32(3).I32s({1, 0, 1});                            // clear flags
  b.I32(2).I32s({-5, 6});                              // variables
  return b.Data();
}

TEST(ProgressData, FreshRecordIsANewGame) {
  const cProgressData rec;
  EXPECT_EQ(rec.m_CarrySwitch, cArray<int>(25, 0));
  EXPECT_EQ(rec.m_SavedChara.size(), 1u);
  ASSERT_EQ(rec.m_ClearFlag.size(), 1000u);
  EXPECT_EQ(rec.m_ClearFlag.At(0), 1);
  EXPECT_EQ(std::count(rec.m_ClearFlag.begin(), rec.m_ClearFlag.end(), 0), 999);
  EXPECT_EQ(rec.m_Variable, cArray<int>(256, 0));
  EXPECT_TRUE(rec.m_NamedCount.empty());
  EXPECT_TRUE(rec.m_StageClear.empty());
  EXPECT_EQ(rec.m_nSaveSlot, -1);
  EXPECT_EQ(rec.m_nUnlockedStage, 1);
  EXPECT_EQ(rec.m_strLastName, "aaa");
  EXPECT_EQ(rec.m_bBgmLoop, 0);
}

TEST(ProgressData, ResetGivesTheNewGameAgain) {
  cProgressData rec;
  rec.m_nScore = 5;
  rec.m_CarrySwitch.assign(3, 1);
  rec.m_SavedChara.resize(4);
  rec.m_ClearFlag.assign(2, 1);
  rec.m_Variable.clear();
  rec.m_NamedCount.resize(2);
  rec.m_StageClear.resize(2);
  rec.m_nSaveSlot = 4;
  rec.m_nUnlockedStage = 9;
  rec.m_strLastName = "zz";
  rec.Reset();
  const cProgressData fresh;
  EXPECT_EQ(rec.m_nScore, 0);
  EXPECT_EQ(rec.m_CarrySwitch, fresh.m_CarrySwitch);
  EXPECT_EQ(rec.m_SavedChara.size(), 1u);
  EXPECT_EQ(rec.m_ClearFlag, fresh.m_ClearFlag);
  EXPECT_EQ(rec.m_Variable, fresh.m_Variable);
  EXPECT_TRUE(rec.m_NamedCount.empty());
  EXPECT_TRUE(rec.m_StageClear.empty());
  EXPECT_EQ(rec.m_nSaveSlot, -1);
  EXPECT_EQ(rec.m_nUnlockedStage, 1);
  EXPECT_EQ(rec.m_strLastName, "aaa");
}

// A new game saved now: 28 fields and 2 texts, the time, then the tables in file order (the
// clear entries made the default project's 40 long).
TEST(ProgressData, FileOfANewGameHasEveryPartInOrder) {
  RecordGlobalsGuard guard;
  ProjectGuard project;
  cProgressData rec;
  ByteBuilder b;
  b.I32(544).I32(28);
  for (const FieldRow& f : kFieldRows) b.I32(f.get(rec));
  b.Texts({"", "aaa"});
  for (int k = 0; k < 8; ++k) b.I16(0);
  b.I32(25);
  for (int k = 0; k < 25; ++k) b.I32(0);
  const Bytes hero = ToBytes(cSavedChara().SaveBytes());
  b.I32(1).Raw(Bytes(hero.begin() + 4, hero.end()));
  b.I32(0);
  b.I32(40);
  for (int k = 0; k < 40; ++k) b.Fields({0, 0}).Texts({});
  b.I32(1000).I32(1);
  for (int k = 1; k < 1000; ++k) b.I32(0);
  b.I32(256);
  for (int k = 0; k < 256; ++k) b.I32(0);
  EXPECT_EQ(ToBytes(rec.SaveBytes()), b.Data());
  // A stored hero: its five values, then the character record.
  ASSERT_GT(hero.size(), 32u);
  EXPECT_EQ(Bytes(hero.begin() + 4, hero.begin() + 32), ByteBuilder().Fields({0, 0, 0, 0, 0}).Texts({}).Data());
}

// Each version fills the fields it holds; the members it lacks get their migrated values whatever
// the record held before, and files of version 500 or older hold no carry-over switches: all 25
// come on.
TEST(ProgressData, OlderFilesFillTheirFieldsAndMigrateTheRest) {
  RecordGlobalsGuard guard;
  ProjectGuard project;
  for (int v : {150, 165, 166, 181, 182, 189, 190, 191, 193, 194, 500, 501, 544}) {
    SCOPED_TRACE(v);
    const Bytes file = OldProgressFile(v);
    cProgressData rec;
    for (const FieldRow& f : kFieldRows) f.get(rec) = -7;
    ASSERT_EQ(rec.LoadBytes(file.data(), file.size()), 1);
    for (std::size_t i = 0; i < std::size(kFieldRows); ++i) {
      const FieldRow& f = kFieldRows[i];
      const int nMigrated = std::strcmp(f.szName, "m_bBgmLoop") == 0 ? 1 : 0;
      // A table beyond the five ranking tables shows the first.
      const bool bRepaired = std::strcmp(f.szName, "m_nRankingGenre") == 0;
      EXPECT_EQ(f.get(rec), v >= f.nFrom && !bRepaired ? FieldValue(i) : nMigrated) << f.szName;
    }
    EXPECT_EQ(rec.m_strStageName, "stage1.");
    EXPECT_EQ(rec.m_strLastName, "bob");
    EXPECT_EQ(rec.m_SaveTime.wYear, 2000);
    EXPECT_EQ(rec.m_SaveTime.wMilliseconds, 2007);
    EXPECT_EQ(rec.m_CarrySwitch, (v > 500 ? cArray<int>{0, 1, 0} : cArray<int>(25, 1)));
    // No stored hero gets one cleared hero; short clear-flag and variable tables are padded.
    ASSERT_EQ(rec.m_SavedChara.size(), 1u);
    EXPECT_EQ(rec.m_SavedChara.At(0).m_nHp, 0);
    ASSERT_EQ(rec.m_NamedCount.size(), 2u);
    EXPECT_EQ(rec.m_NamedCount.At(1).m_strName, "b.");
    EXPECT_EQ(rec.m_NamedCount.At(1).m_nBestScore, 400);
    ASSERT_EQ(rec.m_StageClear.size(), 40u);
    EXPECT_EQ(rec.m_StageClear.At(0).m_bCleared, 1);
    EXPECT_EQ(rec.m_StageClear.At(0).m_nBestScore, 50);
    cArray<int> flags(1000, 0);
    flags.At(0) = flags.At(2) = 1;
    EXPECT_EQ(rec.m_ClearFlag, flags);
    cArray<int> vars(256, 0);
    vars.At(0) = -5;
    vars.At(1) = 6;
    EXPECT_EQ(rec.m_Variable, vars);

    // Saved again, it is a version-544 file that reads back the same.
    const Bytes again = ToBytes(rec.SaveBytes());
    cProgressData back;
    ASSERT_EQ(back.LoadBytes(again.data(), again.size()), 1);
    EXPECT_EQ(ToBytes(back.SaveBytes()), again);
  }
}

TEST(ProgressData, StoredHeroesKeepTheirCharacterAndValues) {
  RecordGlobalsGuard guard;
  ProjectGuard project;
  cProgressData rec;
  rec.m_SavedChara.resize(2);
  cSavedChara& hero = rec.m_SavedChara.At(1);
  hero.m_Chara.m_strName = "hero";
  hero.m_Chara.m_nMaxHP = 33;
  hero.m_nHp = 5;
  hero.m_nSp = 6;
  hero.m_nCarry22 = 7;
  hero.m_nCarry23 = 8;
  hero.m_nCarry24 = 9;
  rec.m_bHeroStored = 1;
  const Bytes b = ToBytes(rec.SaveBytes());
  cProgressData back;
  ASSERT_EQ(back.LoadBytes(b.data(), b.size()), 1);
  ASSERT_EQ(back.m_SavedChara.size(), 2u);
  const cSavedChara& got = back.m_SavedChara.At(1);
  EXPECT_EQ(got.m_Chara.m_strName, "hero");
  EXPECT_EQ(got.m_Chara.m_nMaxHP, 33);
  EXPECT_EQ(got.m_nHp, 5);
  EXPECT_EQ(got.m_nSp, 6);
  EXPECT_EQ(got.m_nCarry22, 7);
  EXPECT_EQ(got.m_nCarry23, 8);
  EXPECT_EQ(got.m_nCarry24, 9);
  EXPECT_EQ(back.m_bHeroStored, 1);
}

// Values beyond the current project are clamped on every load and save.
TEST(ProgressData, NormalizeClampsToTheCurrentProject) {
  ProjectGuard project;
  g_WorldMap.m_nWidth = 20;
  g_WorldMap.m_nHeight = 15;
  g_WorldMap.m_nStartX = 9;
  g_WorldMap.m_nStartY = 7;
  g_SystemData.m_nChallengeStages = 3;
  struct Case {
    int x, y, nEntries, nUnlocked;
    int wantX, wantY, wantUnlocked;
  };
  const Case cases[] = {
      {19, 14, 3, 3, 19, 14, 3},
      {20, 0, 5, 4, 9, 0, 3},
      {0, 15, 1, 2, 0, 7, 2},
      {-1, -1, 0, 0, 9, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.nEntries);
    cProgressData rec;
    rec.m_nMapX = c.x;
    rec.m_nMapY = c.y;
    rec.m_StageClear.assign(static_cast<std::size_t>(c.nEntries), cStageClearEntry());
    for (cStageClearEntry& e : rec.m_StageClear) e.m_bCleared = 1;
    rec.m_nUnlockedStage = c.nUnlocked;
    rec.NormalizeProgress();
    EXPECT_EQ(rec.m_nMapX, c.wantX);
    EXPECT_EQ(rec.m_nMapY, c.wantY);
    EXPECT_EQ(rec.m_nUnlockedStage, c.wantUnlocked);
    ASSERT_EQ(rec.m_StageClear.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rec.m_StageClear.At(i).m_bCleared, i < c.nEntries ? 1 : 0) << i;
  }

  // Saving clamps the record first; loading clamps what the file holds.
  cProgressData rec;
  rec.m_nMapX = 30;
  const Bytes b = ToBytes(rec.SaveBytes());
  EXPECT_EQ(rec.m_nMapX, 9);
  EXPECT_EQ(rec.m_StageClear.size(), 3u);
  g_SystemData.m_nChallengeStages = 2;
  g_WorldMap.m_nStartX = 1;
  g_WorldMap.m_nWidth = 5;
  cProgressData back;
  ASSERT_EQ(back.LoadBytes(b.data(), b.size()), 1);
  EXPECT_EQ(back.m_nMapX, 1);
  EXPECT_EQ(back.m_StageClear.size(), 2u);
}

}  // namespace
