// The world map and its menu on the scene driver with the generated project: the hero walks from
// the start cell (4, 7) along the path to the meadow (7, 7), the confirm box, entering and
// cancelling, a cleared stage that cannot be played again, the autosave after a stage, the menu
// and the pictures of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "data/save_slots.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "dd/golden_image.h"
#include "game/scene_driver.h"
#include "modes/map_menu_scene.h"
#include "modes/menu_scene.h"
#include "modes/title_scene.h"
#include "modes/world_map_scene.h"
#include "project_fixture.h"
#include "scripted_keys.h"
#include "scene/menu_cursor.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

namespace {

using namespace gametest::keys;


// Runs the real world map scene in a driver and reads its state through the globals the scene
// works on. A test calls Load, then changes the live record or the map data, then calls Open. The
// order matters: Load resets the game data, and the scene looks at these values when it starts.
class WorldMapPathsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    driver.reset();
    g_nTitleChoice = 0;
    g_nPlayMode = PLAYMODE_STORY;
    g_bRankingOn = 0;
  }

  // Can be called again within a test: emplace replaces the driver, and the resets clear what the
  // first half left in the globals. A failed ASSERT leaves only this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void Load(cDriverDisplay display = {}) {
    ASSERT_FALSE(gametest::GeneratedProject().empty());
    driver.emplace();
    std::string strError;
    ASSERT_TRUE(driver->LoadProject(gametest::GeneratedProject(), strError, display)) << strError;
    g_nTitleChoice = 0;
    g_nPlayMode = PLAYMODE_STORY;
    ResetGameData();
    ResetMapRunValues();
  }
  // The map started and run until it takes keys.
  void Open(int nPrevScene = SCENE_TITLE) {
    driver->Start(SCENE_WORLDMAP);
    // Set after Start but before the first step. Init runs in that step and must already find the
    // scene the player came from, which decides about the autosave and about starting a stage at
    // once.
    g_SceneManager.m_nPrevScene = nPrevScene;
    ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return Map(d) && Map(d)->m_nState == 1; }, 120));
  }
  // Null while another scene is current, so a wait has to test the pointer before it reads the
  // state. It is static so that the captureless lambdas can call it with the driver they are
  // given.
  static cWorldMapScene* Map(const cSceneDriver& d) { return dynamic_cast<cWorldMapScene*>(d.Scene()); }
  cWorldMapScene* Map() const { return Map(*driver); }
  void Press(const std::vector<cInputWords>& presses) { gametest::Press(*driver, presses); }
  int HeroX() const { return g_MenuCursor.m_pState->m_nCol; }
  std::string Os(const std::string& strRelative) const { return driver->ProjectFolder() + "/" + strRelative; }
  // A reference into the loaded map, so a write through it changes what the scene itself reads.
  cWorldEventItem& Meadow() const { return g_WorldMap.m_Events.At(0).m_Items.At(0); }

  std::optional<cSceneDriver> driver;
};

TEST_F(WorldMapPathsTest, AnUnclearedStageAsksFirstAndACancelStepsBack) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(HeroX(), 4);
  // Each pair is a direction word and a button word for player 0. Two steps lead from column 4 to
  // 6, one short of the meadow.
  Press({{kRight, 0}, {kRight, 0}});
  EXPECT_EQ(HeroX(), 6);
  EXPECT_EQ(Map()->m_nState, 1);
  // The third step reaches column 7, and the box (state 2) opens without a button because the
  // stage is not cleared.
  Press({{kRight, 0}});
  ASSERT_EQ(Map()->m_nState, 2);
  EXPECT_EQ(g_MenuCursor.m_pState->m_nRow, 1);  // "やっぱりやめる"
  Press({{0, kButton2}});
  EXPECT_EQ(Map()->m_nState, 1);
  EXPECT_EQ(HeroX(), 6);
  // Stepping back must also leave the stage alone: if the hero still counted as standing on it,
  // the box would open again within these steps.
  driver->StepN(10);
  EXPECT_EQ(Map()->m_nState, 1);  // not opened again
  EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(WorldMapPathsTest, TheConfirmedStageIsEnteredByItsVariant) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(Open());
  // The box opens on row 1, the refusal, so one step up is needed before button 1 confirms.
  Press({{kRight, 0}, {kRight, 0}, {kRight, 0}, {kUp, 0}, {0, kButton1}});
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_STAGE; }, 120));
  const cProgressData& live = g_LiveProgress;
  EXPECT_EQ(live.m_nStageNo, 1);
  EXPECT_EQ(live.m_nNextStageNo, 1);
  EXPECT_EQ(live.m_nMapX, 7);
  // Compares addresses: the live record must point at the item in the map itself, not at an equal
  // copy.
  EXPECT_EQ(live.MapEventItem(), &Meadow());
  // The stage name keeps the folder and the base name up to a dot, without the variant number and
  // the extension.
  EXPECT_EQ(live.m_strStageName, "data\\stg4\\meadow.");
  EXPECT_TRUE(driver->Boxes().empty());
}

TEST_F(WorldMapPathsTest, AClearedStageWithoutReplayIgnoresButton1) {
  ASSERT_NO_FATAL_FAILURE(Load());
  Meadow().m_bReplayable = 0;
  // With the stage cleared, standing on it opens no box, so Open can reach state 1 on the meadow
  // and button 1 is the only thing tested.
  g_LiveProgress.m_ClearFlag.At(Meadow().m_nStage) = 1;
  g_LiveProgress.m_nMapX = 7;
  ASSERT_NO_FATAL_FAILURE(Open());
  driver->Step();
  const qmtest::XrgbPicture before = qmtest::SurfacePicture(driver->PresentedFrame(), 640, 480);
  const std::size_t nSounds = driver->SoundRequests().size();
  driver->SetScript({{0, kButton1}});
  // Exactly one step lies between the two pictures, with button 1 held in it. State, sound count
  // and pixels must all stay the same, so the press is ignored without even a refusal sound.
  driver->Step();
  EXPECT_EQ(Map()->m_nState, 1);
  EXPECT_EQ(driver->SoundRequests().size(), nSounds);
  const qmtest::XrgbPicture after = qmtest::SurfacePicture(driver->PresentedFrame(), 640, 480);
  EXPECT_TRUE(before.pixels == after.pixels);
}

TEST_F(WorldMapPathsTest, TheAutosaveWritesItsSlotOnlyAfterAStage) {
  ASSERT_NO_FATAL_FAILURE(Load());
  g_LiveProgress.m_bAutoSave = 1;
  g_LiveProgress.m_nSaveSlot = 1;
  // Slots count from 0 and files from 1, so slot 1 is Story02.dat.
  const std::string strSlot = Os("user_data/story/Story02.dat");
  ASSERT_NO_FATAL_FAILURE(Open(SCENE_WORLDMAP_MENU));
  EXPECT_FALSE(std::filesystem::exists(strSlot));
  driver.reset();

  ASSERT_NO_FATAL_FAILURE(Load());
  g_LiveProgress.m_bAutoSave = 1;
  g_LiveProgress.m_nSaveSlot = 1;
  // Started by hand instead of through Open, to show that the file is there after the very first
  // step.
  driver->Start(SCENE_WORLDMAP);
  g_SceneManager.m_nPrevScene = SCENE_STAGE;
  driver->Step();  // Init
  // The path is built again from the new driver's folder; strSlot was made from the one before.
  EXPECT_TRUE(std::filesystem::exists(Os("user_data/story/Story02.dat")));
  cProgressData saved;
  EXPECT_EQ(LoadFromSlot(saved, 1), 1);
  EXPECT_EQ(saved.m_bAutoSave, 1);
}

TEST_F(WorldMapPathsTest, TheMenuKeepsTheMapTuneAndGoesBack) {
  ASSERT_NO_FATAL_FAILURE(Load());
  ASSERT_NO_FATAL_FAILURE(Open());
  Press({{0, kButton2}});
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_WORLDMAP_MENU; }, 120));
  // The switch to the menu comes before the menu takes keys, so its state is waited for
  // separately. Keys pressed earlier could be lost.
  ASSERT_TRUE(driver->StepUntil(
      [](const cSceneDriver& d) {
        auto* pMenu = dynamic_cast<cMapMenuScene*>(d.Scene());
        return pMenu && pMenu->m_nState == 1;
      },
      120));
  int nMapTunes = 0;
  for (const auto& [nSlot, nNumber] : driver->MusicRequests()) nMapTunes += nSlot == 1 ? 1 : 0;
  EXPECT_EQ(nMapTunes, 2);  // the map's and the menu's, the same tune
  // "もどる"
  Press({{8, 0}, {8, 0}, {0, kButton1}});
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_WORLDMAP; }, 120));
  const std::vector<int>& switches = driver->SceneSwitches();
  // Guards the index below: size() is unsigned, so with fewer than two entries size() - 2 would
  // wrap round to a huge number.
  ASSERT_GE(switches.size(), 2u);
  EXPECT_EQ(switches[switches.size() - 2], SCENE_WORLDMAP_MENU);
  EXPECT_EQ(switches.back(), SCENE_WORLDMAP);
}

// A stage file that cannot be read: its box, and the stage cannot be entered; a cancel steps back.
TEST_F(WorldMapPathsTest, AMissingStageFileCannotBeEntered) {
  ASSERT_NO_FATAL_FAILURE(Load());
  Meadow().m_strStageFile = "data\\stg4\\none-1.stg4";
  ASSERT_NO_FATAL_FAILURE(Open());
  Press({{kRight, 0}, {kRight, 0}, {kRight, 0}});
  ASSERT_EQ(Map()->m_nState, 2);
  // The box is already there when the confirm box opens, before anything is chosen. The count is
  // still 1 at the end, so neither the choice nor the later steps report the file again.
  ASSERT_EQ(driver->Boxes().size(), 1u);
  EXPECT_EQ(driver->Boxes()[0].strText, "ステージファイル data\\stg4\\none-1.stg4 が読み込めません！");
  Press({{kUp, 0}, {0, kButton1}});
  // Choosing to enter has the effect of a cancel here: state 1 again and the hero back on column
  // 6.
  EXPECT_EQ(Map()->m_nState, 1);
  EXPECT_EQ(HeroX(), 6);
  driver->StepN(10);
  EXPECT_EQ(driver->CurrentScene(), SCENE_WORLDMAP);
  EXPECT_EQ(Map()->m_nState, 1);
  EXPECT_EQ(driver->Boxes().size(), 1u);
  EXPECT_FALSE(driver->CloseRequested());
}

// Coming back onto an uncleared stage starts it at once; one that cannot be loaded closes the
// program (staying would open its box again whenever the map is left).
TEST_F(WorldMapPathsTest, BackOnAnUnclearedStageItStartsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Load());
  g_LiveProgress.m_nMapX = 7;
  // Open would fail here, as it waits for state 1 and this map goes straight on to the stage.
  driver->Start(SCENE_WORLDMAP);
  g_SceneManager.m_nPrevScene = SCENE_WORLDMAP_MENU;
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_STAGE; }, 120));
  EXPECT_EQ(g_LiveProgress.m_nPrevMapX, 7);
  driver.reset();

  ASSERT_NO_FATAL_FAILURE(Load());
  Meadow().m_strStageFile = "data\\stg4\\none-1.stg4";
  g_LiveProgress.m_nMapX = 7;
  driver->Start(SCENE_WORLDMAP);
  driver->StepUntil([](const cSceneDriver& d) { return d.CloseRequested(); }, 120);
  EXPECT_TRUE(driver->CloseRequested());
  ASSERT_EQ(driver->Boxes().size(), 1u);
}

// After a stage given up, the hero stands on the cell it came from; a hero outside the map starts
// on the start cell.
TEST_F(WorldMapPathsTest, AfterGivingUpTheHeroIsBackWhereItCameFrom) {
  ASSERT_NO_FATAL_FAILURE(Load());
  g_LiveProgress.m_nMapX = 7;
  g_LiveProgress.m_nPrevMapX = 6;
  g_LiveProgress.m_nPrevMapY = 7;
  g_LiveProgress.m_bGaveUp = 1;
  ASSERT_NO_FATAL_FAILURE(Open(SCENE_STAGE));
  EXPECT_EQ(HeroX(), 6);
  // The flag is used up by the return, so a later opening of the map does not move the hero back
  // again.
  EXPECT_EQ(g_LiveProgress.m_bGaveUp, 0);
  EXPECT_EQ(driver->CurrentScene(), SCENE_WORLDMAP);
  driver.reset();

  ASSERT_NO_FATAL_FAILURE(Load());
  // Both coordinates are out of range, one too large and one negative, and both must fall back to
  // the start cell.
  g_LiveProgress.m_nMapX = 500;
  g_LiveProgress.m_nMapY = -3;
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(HeroX(), g_WorldMap.m_nStartX);
  EXPECT_EQ(g_MenuCursor.m_pState->m_nRow, g_WorldMap.m_nStartY);
}

class WorldMapPictureTest : public WorldMapPathsTest, public ::testing::WithParamInterface<cDriverDisplay> {
 protected:
  // Each display mode has its own golden picture: "worldmap_panel" becomes "worldmap_panel_D3D32"
  // or "worldmap_panel_DD8".
  std::string Name(const char* szWhat) const {
    return std::string(szWhat) + "_" + (GetParam().bD3D ? "D3D" : "DD") + std::to_string(GetParam().nBpp);
  }
  ::testing::AssertionResult Matches(const char* szWhat) const {
    return qmtest::MatchesGolden("scenes", Name(szWhat), qmtest::SurfacePicture(driver->PresentedFrame(), 640, 480));
  }
};

TEST_P(WorldMapPictureTest, TheMapItsPanelTheConfirmBoxAndTheMenu) {
  ASSERT_NO_FATAL_FAILURE(Load(GetParam()));
  // On the cleared meadow with a best total: caption, counter, ranking window and lives box.
  ASSERT_NE(g_SystemData.m_ModeRanking.At(PLAYMODE_STORY).m_bEnabled, 0);
  g_bRankingOn = 1;
  g_LiveProgress.m_bShowRanking = 1;
  g_LiveProgress.m_ClearFlag.At(Meadow().m_nStage) = 1;
  g_LiveProgress.AddNamedCount("data\\stg4\\meadow.", 1200);
  g_LiveProgress.m_nMapX = 7;
  ASSERT_NO_FATAL_FAILURE(Open());
  driver->Step();
  EXPECT_TRUE(Matches("worldmap_panel"));
  if (GetParam().bD3D) {
    // After a lost device the scene must draw the same frame again, so the same golden picture is
    // used a second time.
    driver->InjectDeviceLoss();
    driver->StepN(2);
    EXPECT_TRUE(Matches("worldmap_panel"));
  }
  // The confirm box of the cleared stage (button 1: it may be played again).
  Press({{0, kButton1}});
  ASSERT_EQ(Map()->m_nState, 2);
  EXPECT_TRUE(Matches("worldmap_confirm"));
  // The first press closes the confirm box; the second, now on the map, opens the menu.
  Press({{0, kButton2}, {0, kButton2}});
  ASSERT_TRUE(driver->StepUntil(
      [](const cSceneDriver& d) {
        auto* pMenu = dynamic_cast<cMapMenuScene*>(d.Scene());
        return pMenu && pMenu->m_nState == 1;
      },
      120));
  driver->Step();
  EXPECT_TRUE(Matches("mapmenu"));
}

INSTANTIATE_TEST_SUITE_P(Modes, WorldMapPictureTest, ::testing::Values(cDriverDisplay{1, 32}, cDriverDisplay{0, 8}),
                         [](const ::testing::TestParamInfo<cDriverDisplay>& mode) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and each must be unique, which the mode and its bit depth
                           // provide.
                           return std::string(mode.param.bD3D ? "D3D" : "DD") + std::to_string(mode.param.nBpp);
                         });

}  // namespace
