// The operations of a run on the progress record: stage names and series, the ranking table shown,
// the hero carried between stages, the stage-start copies, best totals per stage name, rounds, the
// map point a stage was entered by, and what a load repairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "byte_builder.h"
#include "data/progress_data.h"
#include "data/save_slots.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "record_test_support.h"

namespace {

using datatest::RecordGlobalsGuard;
using datatest::ToBytes;

// The system data and world map as a test found them.
class ProjectState {
 public:
  // Copies both globals as they are at construction, so a test must declare this object before its
  // first change to them.
  ProjectState() : m_System(g_SystemData), m_Map(g_WorldMap) {}
  ~ProjectState() {
    // Runs when the test's scope ends, also after a failed ASSERT has returned early, so changed
    // settings do not reach later tests.
    g_SystemData = m_System;
    g_WorldMap = m_Map;
  }
  // A copy would write the globals back a second time, at whatever moment it went out of scope.
  ProjectState(const ProjectState&) = delete;
  ProjectState& operator=(const ProjectState&) = delete;

 private:
  cSystemData m_System;
  cWorldMapData m_Map;
};

// A series part is found by the last "-1": the text from there to the last dot is dropped and the
// sequence flag becomes 1. So "data\stg4\c03-1.stg4_005" gives "data\stg4\c03.", while
// "a.b-2.stg4" keeps its "-2" and gets flag 0. A path without a dot gives an empty name.
TEST(StageName, SeriesPartOneAndThePathUpToItsLastDot) {
  struct Case {
    std::string strPath;
    std::string strName;
    int bSeries;
  };
  const Case cases[] = {
      {"data\\stg4\\c03-1.stg4_005", "data\\stg4\\c03.", 1},
      // "-1" of "-12" counts too: part 1 of the series "stage."
      {"stage-12.stg4_000", "stage.", 1},
      {"abc.stg4", "abc.", 0},
      {"data\\stg4\\nodot", "", 0},
      {"a.b-2.stg4", "a.b-2.", 0},
      // 0x95 0x5C is one double-byte character; the name keeps it as it is.
      {"data\\\x95\x5C.stg4", "data\\\x95\x5C.", 0},
      {"x-1y-1.stg4", "x-1y.", 1},  // the last "-1" counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strPath);
    cProgressData p;
    // Starts at the opposite of the wanted flag, so a call that leaves it untouched fails for both
    // outcomes.
    p.m_bSequence = 1 - c.bSeries;
    p.SetStageName(c.strPath);
    EXPECT_EQ(p.m_strStageName, c.strName);
    EXPECT_EQ(p.m_bSequence, c.bSeries);
  }
}

// A genre byte of 1 marks a table the step may stop at. The step is taken for one play mode, whose
// bytes are looked up in the system data.
TEST(RankingGenre, StepsOverTheTablesThePlayModeEnables) {
  ProjectState state;
  // Four modes make mode 1 valid for the cases and mode 7 invalid for the last check.
  g_SystemData.m_ModeRanking.assign(4, cModeRanking());
  struct Case {
    const char* szName;
    std::vector<unsigned char> genres;
    int nFrom, n, nWant;
  };
  // Each step goes to the next enabled table in the direction of the sign and wraps at both ends.
  // With 0, 2 and 4 enabled, 3000001 steps are 1000000 whole rounds of three plus one step, so 0
  // ends at 2. A step of 0 stays on an enabled table but leaves a disabled one: from 1 with only 3
  // enabled it goes to 3.
  const Case cases[] = {
      {"only 3, +1 from 0", {0, 0, 0, 1, 0}, 0, 1, 3},
      {"only 3, -1 from 0", {0, 0, 0, 1, 0}, 0, -1, 3},
      {"only 3, +1 from 3", {0, 0, 0, 1, 0}, 3, 1, 3},
      {"only 3, -1 from 4", {0, 0, 0, 1, 0}, 4, -1, 3},
      {"only 3, 0 from 1", {0, 0, 0, 1, 0}, 1, 0, 3},
      {"0 on an enabled table stays", {1, 1, 1, 1, 1}, 2, 0, 2},
      {"past 4 wraps to 0", {1, 0, 0, 0, 1}, 4, 1, 0},
      {"below 0 wraps to 4", {1, 0, 0, 0, 1}, 0, -1, 4},
      {"two steps skip the disabled", {1, 0, 1, 0, 1}, 0, 2, 4},
      {"many steps are whole rounds", {1, 0, 1, 0, 1}, 0, 3000001, 2},
      {"none enabled: nothing", {0, 0, 0, 0, 0}, 2, 1, 2},
      {"a short genre table", {0, 1}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // The row may be shorter than five tables. With {0, 1} the tables 2 to 4 have no byte and
    // count as disabled, so one step from 0 stops at 1.
    g_SystemData.m_ModeRanking.At(1).m_Genres.assign(c.genres.begin(), c.genres.end());
    cProgressData p;
    p.m_nRankingGenre = c.nFrom;
    p.StepRankingGenre(1, c.n);
    EXPECT_EQ(p.m_nRankingGenre, c.nWant);
  }
  // A mode without a row in the system data must leave the shown table as it is.
  cProgressData p;
  p.m_nRankingGenre = 2;
  p.StepRankingGenre(7, 1);  // no such mode
  EXPECT_EQ(p.m_nRankingGenre, 2);
}

// SaveStageStart copies the state and RestoreStageStart brings it back in part or in full. The
// score comes back in each case, the lives only with bAll set, and the variables by a switch that
// depends on the play mode.
TEST(StageStart, RetryRestoresEverythingAMissTheSwitchedParts) {
  ProjectState state;
  // The switches alternate 1, 0, 1, 0, so reading the switch of a neighbouring mode changes the
  // result.
  g_SystemData.m_bStoryRestoreVars = 1;
  g_SystemData.m_bChallengeRestoreVars = 0;
  g_SystemData.m_bFreeRestoreVars = 1;
  g_SystemData.m_bTestRestoreVars = 0;
  struct Case {
    const char* szName;
    int bAll, nMode, bStartFile;
    bool bVars, bLives;
  };
  // The retry row uses mode 1, whose switch is 0, to show that bAll overrides the switch. The
  // start-file row uses mode 2, whose switch is 1, yet its variables stay changed because
  // bStartFile makes the test switch decide.
  const Case cases[] = {
      {"retry", 1, 1, 0, true, true},
      {"story miss", 0, 0, 0, true, false},
      {"challenge miss", 0, 1, 0, false, false},
      {"free miss", 0, 2, 0, true, false},
      {"start-file miss follows its own switch", 0, 2, 1, false, false},
      {"replay-mode miss always restores", 0, 3, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    cProgressData p;
    p.m_Variable.At(5) = 11;
    p.m_nLives = 3;
    p.m_nScore = 100;
    p.SaveStageStart();
    // The values now differ from the saved ones, so a restored member (11, 3, 100) can be told
    // from one left alone (99, 2, 700).
    p.m_Variable.At(5) = 99;
    p.m_nLives = 2;
    p.m_nScore = 700;
    p.RestoreStageStart(c.bAll, c.nMode, c.bStartFile);
    EXPECT_EQ(p.m_Variable.At(5), c.bVars ? 11 : 99);
    EXPECT_EQ(p.m_nLives, c.bLives ? 3 : 2);
    EXPECT_EQ(p.m_nScore, 100);
  }
}

// Starts each test with no item carried and none lost on a miss. A test turns on the items it
// needs with Carry, then stores a hero and restores it into a fresh placement and stage.
class CarryOver : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SystemData.m_CarryOver.assign(cSystemData::kCarryOverItems, 0);
    g_SystemData.m_LostOnMiss.assign(cSystemData::kCarryOverItems, 0);
  }
  // Only switches items on, in the table SetUp has just sized. To switch one off again a test
  // writes the byte itself.
  void Carry(std::initializer_list<int> items) {
    for (int i : items) g_SystemData.m_CarryOver.At(i) = 1;
  }
  // Most values are nBase plus a different offset, so that a mix-up of two members shows. Hero(30)
  // has graphic 30, pattern 31, max HP 32 and stop factor 33. The graphic kind, the body box and
  // the two flows are the same for each hero.
  static cCharaData Hero(int nBase) {
    cCharaData hero;
    hero.m_nGraphicNumber = static_cast<short>(nBase);
    hero.m_nGraphicKind = 4;
    hero.m_nGraphicPattern = static_cast<short>(nBase + 1);
    hero.m_nMaxHP = nBase + 2;
    hero.m_nStopFactor = static_cast<short>(nBase + 3);
    hero.m_nBodyBox = 2;
    hero.m_Flows.resize(2);
    return hero;
  }

  // As a member it is constructed before SetUp clears the carry tables, so it holds the values
  // from before the test and puts them back afterwards.
  ProjectState state;
};

TEST_F(CarryOver, StoredItemsComeBackAtTheNextStage) {
  // The stop factor and the SP are left out on purpose: the checks below need items that are not
  // carried.
  Carry({CARRY_GRAPHIC, CARRY_MAX_HP, CARRY_EFFECT, CARRY_HP, CARRY_FLOWS, CARRY_TIME_LIMIT, CARRY_LIVES, CARRY_BGM});
  cProgressData p;
  // After the hero come the HP 55, the SP 66, start effect 7 with mode 1 and loop 0, time limit
  // 120, lives 4 and BGM 9. They are passed separately because they are not read from the hero's
  // placement data.
  p.StoreHero(0, Hero(30), 55, 66, 7, 1, 0, 120, 4, 9);
  EXPECT_EQ(p.m_bHeroStored, 1);
  for (int i : {CARRY_GRAPHIC, CARRY_MAX_HP, CARRY_EFFECT, CARRY_HP, CARRY_FLOWS, CARRY_TIME_LIMIT, CARRY_LIVES, CARRY_BGM})
    EXPECT_EQ(p.m_CarrySwitch.At(i), 1) << i;
  EXPECT_EQ(p.m_CarrySwitch.At(CARRY_STOP_FACTOR), 0);
  EXPECT_EQ(p.m_CarrySwitch.At(CARRY_SP), 0);

  cCharaData placement;
  cStageData stage;
  // The stage's own values differ from the stored 120 and 9, so the restore has to overwrite them.
  stage.m_nTimeLimit = 200;
  stage.m_nBgm = 1;
  p.RestoreHero(0, placement, stage);
  EXPECT_EQ(placement.m_nGraphicNumber, 30);
  EXPECT_EQ(placement.m_nGraphicKind, 4);
  EXPECT_EQ(placement.m_nGraphicPattern, 31);
  EXPECT_EQ(placement.m_nMaxHP, 32);
  EXPECT_EQ(placement.m_nStopFactor, cCharaData().m_nStopFactor);  // not carried
  EXPECT_EQ(placement.m_nStartEffect, 7);
  EXPECT_EQ(placement.m_nStartEffectMode, 1);
  EXPECT_EQ(placement.m_bStartEffectLoop, 0);
  EXPECT_EQ(placement.m_Flows.size(), 2u);
  EXPECT_EQ(stage.m_nTimeLimit, 120);
  EXPECT_EQ(stage.m_nBgm, 9);
  // The lives go back into the progress record itself, not into the placement or the stage.
  EXPECT_EQ(p.m_nLives, 4);

  // HP and SP are not part of RestoreHero's result but are fetched separately. An output whose
  // item is not carried is not written, so the caller must set its own default first, here -1.
  int nHp = -1;
  int nSp = -1;
  p.GetStoredHpSp(0, nHp, nSp);
  EXPECT_EQ(nHp, 55);
  EXPECT_EQ(nSp, -1);  // SP not carried: left as it was
}

TEST_F(CarryOver, AClearCarriedByteKeepsTheOlderValueAndSwitch) {
  Carry({CARRY_MAX_HP});
  cProgressData p;
  p.StoreHero(0, Hero(10), 0, 0, 0, 0, 0, 0, 0, 0);
  // The first store saved max HP 10 + 2 = 12. With the byte off, the second store must neither put
  // 52 in its place nor clear the switch.
  g_SystemData.m_CarryOver.At(CARRY_MAX_HP) = 0;
  p.StoreHero(0, Hero(50), 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(p.m_SavedChara.At(0).m_Chara.m_nMaxHP, 12);
  EXPECT_EQ(p.m_CarrySwitch.At(CARRY_MAX_HP), 1);
  // The restore reads the switches, not the system bytes.
  cCharaData placement;
  cStageData stage;
  p.RestoreHero(0, placement, stage);
  EXPECT_EQ(placement.m_nMaxHP, 12);
}

// Hero(0) has graphic number 0, which is stored like another number; the lower limit of 1 shows in
// the placement after the restore.
TEST_F(CarryOver, AStoredGraphicZeroComesBackAsOne) {
  Carry({CARRY_GRAPHIC});
  cProgressData p;
  p.StoreHero(0, Hero(0), 0, 0, 0, 0, 0, 0, 0, 0);
  cCharaData placement;
  cStageData stage;
  p.RestoreHero(0, placement, stage);
  EXPECT_EQ(placement.m_nGraphicNumber, 1);
}

TEST_F(CarryOver, ItemsLostOnAMissAreNotRestored) {
  Carry({CARRY_MAX_HP, CARRY_STOP_FACTOR});
  // Both items are stored, but only this one is marked as lost. DropStoredOnMiss clears its
  // switch, so the placement keeps its default max HP, while the stop factor 40 + 3 = 43 still
  // comes back.
  g_SystemData.m_LostOnMiss.At(CARRY_MAX_HP) = 1;
  cProgressData p;
  p.StoreHero(0, Hero(40), 0, 0, 0, 0, 0, 0, 0, 0);
  p.DropStoredOnMiss();
  EXPECT_EQ(p.m_CarrySwitch.At(CARRY_MAX_HP), 0);
  cCharaData placement;
  cStageData stage;
  p.RestoreHero(0, placement, stage);
  EXPECT_EQ(placement.m_nMaxHP, cCharaData().m_nMaxHP);
  EXPECT_EQ(placement.m_nStopFactor, 43);
}

TEST_F(CarryOver, NothingStoredOrNoSuchPlayerRestoresNothing) {
  Carry({CARRY_MAX_HP, CARRY_HP});
  cProgressData p;
  // With the switches on, the absence of a stored hero is the one thing that holds the restore
  // back.
  p.m_CarrySwitch.assign(25, 1);
  cCharaData placement;
  cStageData stage;
  p.RestoreHero(0, placement, stage);  // no hero stored
  EXPECT_EQ(placement.m_nMaxHP, cCharaData().m_nMaxHP);
  // Player 0 now has a hero, so the next calls for player 3 test the player index and not an empty
  // store.
  p.StoreHero(0, Hero(40), 8, 0, 0, 0, 0, 0, 0, 0);
  p.RestoreHero(3, placement, stage);
  EXPECT_EQ(placement.m_nMaxHP, cCharaData().m_nMaxHP);
  int nHp = -1;
  int nSp = -1;
  p.GetStoredHpSp(3, nHp, nSp);
  EXPECT_EQ(nHp, -1);
  // A carry table shorter than the items (a damaged file) is read as switched off.
  p.m_CarrySwitch.assign(2, 1);
  // Player 0 has max HP 42 stored at this point. The placement still keeps its default, because
  // the switch table ends before that item.
  p.RestoreHero(0, placement, stage);
  EXPECT_EQ(placement.m_nMaxHP, cCharaData().m_nMaxHP);
}

// The total is kept equal to the sum of the best values. "a." 100 and "b." 50 make 150, raising
// "a." to 130 adds only the 30 of the rise, and "A." is a new name whose full 5 is added, giving
// 185.
TEST(NamedCounts, TheBestPerNameAddsItsRiseToTheTotal) {
  struct Step {
    const char* szName;
    int nValue;
    int nWantBest, nWantTotal;
  };
  const Step steps[] = {
      {"a.", 100, 100, 100},  // new
      {"b.", 50, 50, 150},    // another name
      {"a.", 80, 100, 150},   // lower: nothing
      {"a.", 100, 100, 150},  // equal: nothing
      {"a.", 130, 130, 180},  // higher: the rise
      {"A.", 5, 5, 185},      // names compare byte for byte
  };
  // One record goes through the steps in turn, so each expected total depends on the steps before
  // it.
  cProgressData p;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.szName << " " << s.nValue);
    p.AddNamedCount(s.szName, s.nValue);
    EXPECT_EQ(p.GetNamedCount(s.szName), s.nWantBest);
    EXPECT_EQ(p.m_nBestTotal, s.nWantTotal);
  }
  // The lower and equal values added no entries: "a.", "b." and "A." remain. A name never added
  // reads as 0.
  EXPECT_EQ(p.m_NamedCount.size(), 3u);
  EXPECT_EQ(p.GetNamedCount("c."), 0);
}

TEST(Rounds, ANewRoundClearsTheFlagsAndGoesToTheMapStart) {
  ProjectState state;
  g_WorldMap.m_nStartX = 4;
  g_WorldMap.m_nStartY = 6;
  cProgressData p;
  p.m_ClearFlag.At(10) = 1;
  // Puts the player away from the map start, so the position has to be moved to pass.
  p.m_nMapX = p.m_nMapY = 1;
  p.StartNextRound();
  EXPECT_EQ(p.m_nRound, 1);
  // Compares the whole table of 1000 flags, so flag 0 must be cleared along with flag 10.
  EXPECT_EQ(p.m_ClearFlag, cArray<int>(1000, 0));
  EXPECT_EQ(p.m_nMapX, 4);
  EXPECT_EQ(p.m_nMapY, 6);
}

// The variant of the map point a stage was entered by stays the one read at stage clear, though
// the clear flag set before it would make another variant hold.
TEST(MapEntry, TheVariantEnteredByIsKeptBesideItsPoint) {
  ProjectState state;
  g_WorldMap.m_Events.assign(2, cWorldEvent());
  // Two variants with different values make it visible which one MapEventItem returns.
  g_WorldMap.m_Events.At(1).m_Items.assign(2, cWorldEventItem());
  g_WorldMap.m_Events.At(1).m_Items.At(0).m_nAfterClear = 1;
  g_WorldMap.m_Events.At(1).m_Items.At(1).m_nAfterClear = 2;
  cProgressData p;
  // A fresh record has no map entry, so callers must expect null from both functions.
  EXPECT_EQ(p.MapEvent(), nullptr);
  EXPECT_EQ(p.MapEventItem(), nullptr);
  p.SetMapEntry(1, 0);
  // The address is compared: MapEvent points into g_WorldMap itself, not at a copy.
  ASSERT_EQ(p.MapEvent(), &g_WorldMap.m_Events.At(1));
  ASSERT_NE(p.MapEventItem(), nullptr);
  EXPECT_EQ(p.MapEventItem()->m_nAfterClear, 1);
  // These are an item past the end, no item, an event past the end, and neither event nor item.
  // Each gives a null item, also where event 1 itself exists.
  for (const auto& [nEvent, nItem] : std::vector<std::pair<int, int>>{{1, 2}, {1, -1}, {5, 0}, {-1, -1}}) {
    p.SetMapEntry(nEvent, nItem);
    EXPECT_EQ(p.MapEventItem(), nullptr) << nEvent << " " << nItem;
  }
  // The file keeps the point's int32 only.
  p.SetMapEntry(1, 1);
  // The length equals that of a fresh record, so the variant index adds no bytes to the file and
  // is lost on a save and load.
  const Bytes b = ToBytes(p.SaveBytes());
  EXPECT_EQ(b.size(), ToBytes(cProgressData().SaveBytes()).size());
}

// Values no file of this program holds: the save slot outside -1..98 (and autosave without a
// slot), the ranking table outside 0..4, short clear-flag and variable tables, no stored hero.
TEST(LoadedProgress, ForeignValuesAreRepairedAndOwnFilesStayTheSame) {
  // A load sets the global g_nFileVersion, so the guard stands before the first one.
  RecordGlobalsGuard guard;
  struct Case {
    int nSlot, bAutoSave, nGenre;
    int nWantSlot, nWantAutoSave, nWantGenre;
  };
  // Slot 98 is the highest that is kept; 99 and -2 become -1. Autosave needs a slot, so {99, 1, 2}
  // loads as slot -1 with autosave 0, and {-1, 1, -1} loses its autosave too. The tables 5 and -1
  // become 0.
  const Case cases[] = {
      {98, 1, 4, 98, 1, 4},  {-1, 0, 0, -1, 0, 0}, {99, 1, 2, -1, 0, 2},
      {-2, 1, 5, -1, 0, 0},  {-1, 1, -1, -1, 0, 0}, {0, 1, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nSlot << " " << c.bAutoSave << " " << c.nGenre);
    cProgressData written;
    written.m_nSaveSlot = c.nSlot;
    written.m_bAutoSave = c.bAutoSave;
    written.m_nRankingGenre = c.nGenre;
    // The file then holds 3 clear flags, 1 variable and no hero, and the load has to bring these
    // tables to 1000, 256 and 1.
    written.m_ClearFlag.resize(3);
    written.m_Variable.resize(1);
    written.m_SavedChara.clear();
    const Bytes b = ToBytes(written.SaveBytes());
    cProgressData p;
    ASSERT_EQ(p.LoadBytes(b.data(), b.size()), 1);
    EXPECT_EQ(p.m_nSaveSlot, c.nWantSlot);
    EXPECT_EQ(p.m_bAutoSave, c.nWantAutoSave);
    EXPECT_EQ(p.m_nRankingGenre, c.nWantGenre);
    EXPECT_EQ(p.m_ClearFlag.size(), 1000u);
    EXPECT_EQ(p.m_ClearFlag.At(0), 1);
    EXPECT_EQ(p.m_Variable.size(), 256u);
    EXPECT_EQ(p.m_SavedChara.size(), 1u);
  }
  // A record as this program makes it reads back to the same bytes.
  cProgressData own;
  // These values lie inside the accepted ranges, and autosave has a slot, so the repair has
  // nothing to change.
  own.m_nSaveSlot = 4;
  own.m_bAutoSave = 1;
  own.m_nRankingGenre = 3;
  // Index 255 is the last variable, so a table cut short on the way would show in the bytes.
  own.m_Variable.At(255) = 9;
  const Bytes b = ToBytes(own.SaveBytes());
  cProgressData back;
  ASSERT_EQ(back.LoadBytes(b.data(), b.size()), 1);
  EXPECT_EQ(ToBytes(back.SaveBytes()), b);
}

// The slot index counts from 0 and the file number from 1, so slot 9 is Story10 and the last slot,
// 98, is Story99.
TEST(SaveSlots, SlotPathsAreNumberedFromOneInTwoDigits) {
  const std::pair<int, const char*> cases[] = {
      {0, "user_data\\story\\Story01.dat"},
      {9, "user_data\\story\\Story10.dat"},
      {98, "user_data\\story\\Story99.dat"},
  };
  for (const auto& [nSlot, szPath] : cases) {
    std::string strPath;
    MakeSlotPath(strPath, nSlot);
    EXPECT_EQ(strPath, szPath);
  }
  // Indices 0 to 98, the same slots a loaded progress record may name.
  EXPECT_EQ(g_SaveSlots.size(), 99u);
}

}  // namespace
