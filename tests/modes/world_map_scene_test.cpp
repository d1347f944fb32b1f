// The world map's rules on small maps built in code: which variant of a point holds, how the hero
// moves, the cell index, and where the lives box and the caption go. No display is open: the
// map picture's drawing does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/key_input.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "modes/world_map_scene.h"
#include "data/stage_data.h"
#include "scene/menu_cursor.h"
#include "stage/stage_scene.h"

namespace {

cWorldEventItem Item(int nKind) {
  cWorldEventItem item;
  item.m_nKind = nKind;
  return item;
}

class WorldMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMap_ = g_WorldMap;
    savedLive_ = g_LiveProgress;
    savedSystem_ = g_SystemData;
    g_LiveProgress.Reset();
    g_WorldMap = cWorldMapData();
    g_WorldMap.m_Chips.clear();
    g_WorldMap.m_Chips.resize(2);
    g_WorldMap.m_Chips[1].m_bBlocked = 1;
    ASSERT_EQ(g_WorldMap.SetSize(4, 3), 1);
    g_MenuCursor.Reset();
    Keys().m_wDirection = 0;
    Keys().m_wButton = 0;
  }
  void TearDown() override {
    Keys().m_wDirection = 0;
    Keys().m_wButton = 0;
    g_MenuCursor.Reset();
    g_WorldMap = savedMap_;
    g_LiveProgress = savedLive_;
    g_SystemData = savedSystem_;
  }

  static cKeyInput& Keys() { return g_KeyInput.At(0); }
  static void SetChip(int x, int y, int nChip) {
    g_WorldMap.m_Grid[static_cast<std::size_t>(x + (y << g_WorldMap.m_nPitchShift))] = nChip;
  }
  static cWorldEvent& AddEvent(int x, int y, std::vector<cWorldEventItem> items) {
    cWorldEvent event;
    event.m_nX = x;
    event.m_nY = y;
    event.m_Items.clear();  // a new point comes with a default variant
    for (cWorldEventItem& item : items) event.m_Items.push_back(item);
    g_WorldMap.m_Events.push_back(event);
    return g_WorldMap.m_Events.back();
  }
  // The hero at (x, y) moved by one direction word; where it stands and faces afterwards.
  struct Moved {
    int x, y, nDir;
  };
  static Moved Move(cWorldMapScene& scene, int x, int y, int nDirection) {
    g_MenuCursor.m_pState->m_nCol = x;
    g_MenuCursor.m_pState->m_nRow = y;
    scene.m_SavedCursor = *g_MenuCursor.m_pState;
    Keys().m_wDirection = static_cast<std::uint16_t>(nDirection);
    scene.MoveHero();
    return {g_MenuCursor.m_pState->m_nCol, g_MenuCursor.m_pState->m_nRow, scene.m_nDir};
  }

 private:
  cWorldMapData savedMap_;
  cProgressData savedLive_;
  cSystemData savedSystem_;
};

TEST_F(WorldMapTest, TheFirstVariantWhoseConditionsHoldIsActive) {
  cWorldEventItem needsFlag = Item(cWorldEventItem::kStage);
  needsFlag.m_nNeedStage = 5;
  cWorldEvent& event = AddEvent(1, 1, {needsFlag, Item(cWorldEventItem::kRoad)});
  EXPECT_EQ(ChooseEventItem(&event), &event.m_Items[1]);
  g_LiveProgress.m_ClearFlag[5] = 1;
  EXPECT_EQ(ChooseEventItem(&event), &event.m_Items[0]);
  EXPECT_EQ(ChooseEventItem(nullptr), nullptr);

  struct Case {
    int nKind, nValue, nCompare;
    bool bHolds;
  };
  // Variable 3 is the left operand.
  const Case cases[] = {{0, 2, 2, true},  {0, 2, 4, false}, {1, 2, 4, true},  {1, 4, 4, false},
                        {2, 4, 4, true},  {2, 3, 4, false}, {3, 4, 4, true},  {3, 5, 4, false},
                        {4, 5, 4, true},  {4, 4, 4, false}, {5, 2, 4, true},  {5, 4, 4, false},
                        {6, 2, 4, false}, {6, 4, 4, false}, {-1, 4, 4, false}};
  for (const Case& c : cases) {
    cWorldEventItem item = Item(cWorldEventItem::kStage);
    item.m_nVarNo = 3;
    item.m_nVarValue = c.nCompare;
    item.m_nVarCompare = c.nKind;
    cWorldEvent one;
    one.m_Items.clear();
    one.m_Items.push_back(item);
    g_LiveProgress.m_Variable[3] = c.nValue;
    EXPECT_EQ(ChooseEventItem(&one) != nullptr, c.bHolds) << "kind " << c.nKind << " value " << c.nValue;
  }

  cWorldEventItem threshold = Item(cWorldEventItem::kStage);
  threshold.m_nNeedScore = 1000;
  cWorldEvent scored;
  scored.m_Items.clear();
  scored.m_Items.push_back(threshold);
  g_LiveProgress.m_nBestTotal = 999;
  EXPECT_EQ(ChooseEventItem(&scored), nullptr);
  g_LiveProgress.m_nBestTotal = 1000;
  EXPECT_EQ(ChooseEventItem(&scored), &scored.m_Items[0]);
}

TEST_F(WorldMapTest, AStageMayBePassedWhenClearedOrSwitchedPassable) {
  cWorldEventItem stage = Item(cWorldEventItem::kStage);
  stage.m_nStage = 7;
  EXPECT_EQ(CanPassStage(nullptr), 0);
  EXPECT_EQ(IsStageCleared(&stage), 0);
  EXPECT_EQ(CanPassStage(&stage), 0);
  stage.m_bAskFirst = 1;
  EXPECT_EQ(CanPassStage(&stage), 1);
  stage.m_bAskFirst = 0;
  g_LiveProgress.m_ClearFlag[7] = 1;
  EXPECT_EQ(IsStageCleared(&stage), 1);
  EXPECT_EQ(CanPassStage(&stage), 1);
}

TEST_F(WorldMapTest, CellIndexClampsToTheMap) {
  // 4 columns at pitch 4 (shift 2), 3 rows.
  EXPECT_EQ(g_WorldMap.m_nPitchShift, 2);
  EXPECT_EQ(GetCellIndex(1, 2), 9);
  EXPECT_EQ(GetCellIndex(-5, -1), 0);
  EXPECT_EQ(GetCellIndex(9, 9), 3 + (2 << 2));
}

TEST_F(WorldMapTest, TheHeroMovesOneCellWhereTheMapLetsIt) {
  SetChip(2, 0, 1);  // impassable
  SetChip(3, 1, 1);  // impassable, but a passable point stands on it
  AddEvent(3, 1, {Item(cWorldEventItem::kRoad)});
  AddEvent(1, 2, {Item(cWorldEventItem::kWall)});
  cWorldMapScene scene;
  struct Case {
    int x, y, nDirection;
    Moved expected;
  };
  const Case cases[] = {
      {0, 0, 1, {0, 0, 2}},   // the left edge turns without moving
      {3, 0, 2, {3, 0, 3}},   // the right edge
      {0, 0, 4, {0, 0, 1}},   // the top edge
      {0, 2, 8, {0, 2, 0}},   // the bottom edge
      {1, 0, 2, {1, 0, 3}},   // an impassable chip refuses, the facing turns
      {2, 1, 2, {3, 1, 3}},   // a passable point on an impassable chip lets the hero in
      {1, 1, 8, {1, 1, 0}},   // a wall refuses
      {1, 1, 2, {2, 1, 3}},   // a plain move
      {1, 1, 1 | 8, {0, 1, 2}},  // a diagonal moves left or right only
      {1, 1, 2 | 4, {2, 1, 3}},
      {1, 1, 4 | 8, {1, 0, 1}},  // up before down
  };
  for (const Case& c : cases) {
    const Moved m = Move(scene, c.x, c.y, c.nDirection);
    EXPECT_EQ(m.x, c.expected.x) << c.x << "," << c.y << " word " << c.nDirection;
    EXPECT_EQ(m.y, c.expected.y) << c.x << "," << c.y << " word " << c.nDirection;
    EXPECT_EQ(m.nDir, c.expected.nDir) << c.x << "," << c.y << " word " << c.nDirection;
    EXPECT_EQ(g_MenuCursor.m_pState->m_nX, 288);
    EXPECT_EQ(g_MenuCursor.m_pState->m_nY, 224);
  }
}

TEST_F(WorldMapTest, AMoveKeepsThePreviousCellAndTheViewFollows) {
  cWorldMapScene scene;
  Move(scene, 1, 1, 2);
  EXPECT_EQ(g_LiveProgress.m_nPrevMapX, 1);
  EXPECT_EQ(g_LiveProgress.m_nPrevMapY, 1);
  EXPECT_EQ(g_LiveProgress.m_nMapFacing, 3);
  EXPECT_EQ(scene.m_nViewX, 2 - 9);
  EXPECT_EQ(scene.m_nViewY, 1 - 7);
  // No key: nothing of the move is noted.
  g_LiveProgress.m_nPrevMapX = 42;
  Move(scene, 2, 1, 0);
  EXPECT_EQ(g_LiveProgress.m_nPrevMapX, 42);
}

TEST_F(WorldMapTest, LivesBoxAndCaptionPlaces) {
  EXPECT_EQ(CountLifeDigits(cProgressData::kUnlimitedLives), 1);
  EXPECT_EQ(LivesBoxLeft(cProgressData::kUnlimitedLives), 589);  // "∞" in a 2-cell box
  EXPECT_EQ(LivesBoxLeft(12), 573);                              // a 3-cell box
  EXPECT_EQ(LivesBoxLeft(0), 589);
  EXPECT_EQ(CountLifeDigits(2147483647), 10);
  g_SystemData.m_bMapShowScore = 1;
  EXPECT_EQ(PanelCaptionY(120), 184);
  EXPECT_EQ(PanelCaptionY(0), 204);
  g_SystemData.m_bMapShowScore = 0;
  EXPECT_EQ(PanelCaptionY(120), 204);
}

// The clear reads the after-clear action of the variant the stage was entered by, even when the
// clear itself makes another variant of the point hold.
TEST_F(WorldMapTest, TheClearFollowsTheVariantThatWasEntered) {
  cWorldEventItem afterClear = Item(cWorldEventItem::kStage);
  afterClear.m_nNeedStage = 3;
  afterClear.m_nStage = 4;
  afterClear.m_nAfterClear = cWorldEventItem::kAfterNothing;
  cWorldEventItem first = Item(cWorldEventItem::kStage);
  first.m_nStage = 3;
  first.m_nAfterClear = cWorldEventItem::kAfterTitle;
  first.m_strStageFile = "data\\stg4\\a-1.stg4";
  AddEvent(2, 1, {afterClear, first});
  cWorldMapScene scene;
  Move(scene, 1, 1, 2);
  ASSERT_EQ(scene.m_lpItem, &g_WorldMap.m_Events[0].m_Items[1]);
  const cStageData savedStage = g_StageData;
  const int nSavedChoice = g_nTitleChoice;
  g_StageData.m_strPath = "data\\stg4\\a-1.stg4_000";
  g_StageData.m_bStoreHero = 0;
  scene.BeginStage();
  EXPECT_EQ(g_LiveProgress.m_nStageNo, 3);
  EXPECT_EQ(g_LiveProgress.m_nNextStageNo, 1);
  EXPECT_EQ(g_LiveProgress.m_strStageName, "data\\stg4\\a.");
  g_LiveProgress.m_bSequence = 0;
  g_nTitleChoice = 0;
  int nNext = -1;
  {
    cStageScene stage;
    nNext = stage.FinishStage();
  }
  g_StageData = savedStage;
  g_nTitleChoice = nSavedChoice;
  EXPECT_EQ(g_LiveProgress.m_ClearFlag[3], 1);
  EXPECT_EQ(ChooseEventItem(&g_WorldMap.m_Events[0]), &g_WorldMap.m_Events[0].m_Items[0]);
  EXPECT_EQ(nNext, SCENE_TITLE);
}

}  // namespace
