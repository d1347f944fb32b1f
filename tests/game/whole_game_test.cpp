// The whole game headless on the generated project, as a player plays it: はじめから, along the path
// to the meadow, into it, through it to the flag with a fixed input, the result, back on the map,
// the menu's セーブ into slot 1, to the title, then つづきから with slot 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "data/save_slots.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "game/scene_driver.h"
#include "modes/map_menu_scene.h"
#include "modes/title_scene.h"
#include "modes/world_map_scene.h"
#include "project_fixture.h"
#include "scripted_keys.h"
#include "base/key_input.h"
#include "scene/menu_cursor.h"
#include "scene/scene.h"
#include "stage/headless_driver.h"
#include "stage/stage_scene.h"
#include "stage/state_hash.h"
#include "stage/stage_world.h"

namespace {

using namespace gametest::keys;
using gametest::MeadowScript;


// What one run leaves behind.
struct cRun {
  std::vector<std::uint64_t> hashes;  // one per step of stage play
  std::vector<char> slot;             // Story01.dat
};

// Plays one game from title to title and on from the saved slot, on a driver of its own. What the
// run leaves goes into the caller's cRun, held by reference, so that has to outlive this object.
class WholeGame {
 public:
  explicit WholeGame(cRun& run) : m_Run(run) {}

  void Play() {
    std::string strError;
    ASSERT_TRUE(m_Driver.LoadProject(gametest::GeneratedProject(), strError)) << strError;
    // Both runs share the process's globals; this reset comes before the title so that the second
    // run starts like the first.
    ResetMapRunValues();
    m_Driver.Start(SCENE_TITLE);
    // A failed ASSERT in a helper returns only from that helper; the wrapper makes Play stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(Until("the title's menu", [](const cSceneDriver& d) { return TitleMenuUp(d); }));
    Press({{0, kButton1}});  // はじめから
    ASSERT_NO_FATAL_FAILURE(MapUp());
    EXPECT_EQ(g_MenuCursor.m_pState->m_nCol, g_WorldMap.m_nStartX);
    Press({{kRight, 0}, {kRight, 0}, {kRight, 0}});
    ASSERT_EQ(MapState(), 2) << "the meadow asks first";
    Press({{kUp, 0}, {0, kButton1}});  // ステージに挑む
    ASSERT_NO_FATAL_FAILURE(Until("stage play", [](const cSceneDriver& d) {
      const cStageScene* pStage = dynamic_cast<const cStageScene*>(d.Scene());
      return pStage && pStage->m_nState == STAGE_PLAY;
    }));
    // Set only once play has begun, so the script does not run out during the scenes before it and
    // starts at the same point in both runs.
    m_Driver.SetScript(MeadowScript());
    ASSERT_NO_FATAL_FAILURE(Until(
        "the clear",
        [this](const cSceneDriver& d) {
          const cStageScene* pStage = dynamic_cast<const cStageScene*>(d.Scene());
          // The wait's condition is also the recorder: each time it is asked while a stage is
          // current it adds a hash, including the one that sees the result state and ends the
          // wait.
          if (pStage) m_Run.hashes.push_back(RecordStageState(*pStage).Hash());
          return pStage && pStage->m_nState == STAGE_RESULT;
        },
        3000));
    // The result: decide once its picture is in, then the map again with the meadow cleared.
    m_Driver.StepN(60);
    Press({{0, kButton1}});
    ASSERT_NO_FATAL_FAILURE(MapUp());
    const cWorldEventItem& meadow = g_WorldMap.m_Events.At(0).m_Items.At(0);
    EXPECT_EQ(g_LiveProgress.m_ClearFlag.At(meadow.m_nStage), 1);
    EXPECT_EQ(g_MenuCursor.m_pState->m_nCol, 7);
    // The menu: セーブ, slot 1, セーブする.
    Press({{0, kButton2}});
    ASSERT_NO_FATAL_FAILURE(Until("the menu", [](const cSceneDriver& d) {
      const auto* pMenu = dynamic_cast<const cMapMenuScene*>(d.Scene());
      return pMenu && pMenu->m_nState == 1;
    }));
    // The {0, 0} entry is a press of nothing: with its release it leaves two idle frames before
    // the slot is chosen. The five entries take ten frames.
    Press({{0, kButton1}, {0, 0}, {0, kButton1}, {kUp, 0}, {0, kButton1}});
    // Slots count from 0 here, so this is slot 1, kept in Story01.dat.
    EXPECT_EQ(g_LiveProgress.m_nSaveSlot, 0);
    std::ifstream in(m_Driver.ProjectFolder() + "/user_data/story/Story01.dat", std::ios::binary);
    m_Run.slot.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_FALSE(m_Run.slot.empty());
    // Back to the menu, タイトルへ, タイトルへ戻る.
    Press({{0, kButton2}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {0, kButton1}, {kUp, 0}, {0, kButton1}});
    ASSERT_NO_FATAL_FAILURE(Until("the title again", [](const cSceneDriver& d) { return TitleMenuUp(d); }));
    // つづきから, slot 1.
    Press({{kDown, 0}, {0, kButton1}});
    ASSERT_EQ(g_SaveSlots.At(0).bUsed, 1);
    EXPECT_EQ(g_SaveSlots.At(0).bDamaged, 0);
    EXPECT_GT(g_SaveSlots.At(0).stSaved.wYear, 2000) << "the slot's save time";
    // Wiped after the list is read and before the slot is chosen, so the clear flag and the map
    // cell checked below can only come from the file.
    g_LiveProgress.Reset();
    Press({{0, kButton1}});
    ASSERT_NO_FATAL_FAILURE(MapUp());
    EXPECT_EQ(g_LiveProgress.m_ClearFlag.At(meadow.m_nStage), 1);
    EXPECT_EQ(g_MenuCursor.m_pState->m_nCol, 7);
    EXPECT_EQ(g_MenuCursor.m_pState->m_nRow, 7);
    EXPECT_TRUE(m_Driver.Boxes().empty());
    EXPECT_FALSE(m_Driver.CloseRequested());
  }

 private:
  static bool TitleMenuUp(const cSceneDriver& d) {
    const auto* pTitle = dynamic_cast<const cTitleScene*>(d.Scene());
    return pTitle && pTitle->m_nState == 1;
  }
  // -1 when another scene is current, so a check for state 2 fails there instead of reading
  // through a null pointer.
  int MapState() const {
    const auto* pMap = dynamic_cast<const cWorldMapScene*>(m_Driver.Scene());
    return pMap ? pMap->m_nState : -1;
  }
  void MapUp() {
    Until("the world map", [](const cSceneDriver& d) {
      const auto* pMap = dynamic_cast<const cWorldMapScene*>(d.Scene());
      return pMap && pMap->m_nState == 1;
    });
  }
  // nMax is in steps: 300 is enough for a scene change, while the wait for the clear passes 3000
  // to cover the whole stage.
  void Until(const char* szWhat, const std::function<bool(const cSceneDriver&)>& fnDone, int nMax = 300) {
    ASSERT_TRUE(m_Driver.StepUntil(fnDone, nMax)) << "never reached " << szWhat << " (scene "
                                                  << m_Driver.CurrentScene() << ")";
  }
  void Press(const std::vector<cInputWords>& presses) { gametest::Press(m_Driver, presses); }

  cSceneDriver m_Driver;
  cRun& m_Run;
};

TEST(WholeGameTest, FromTheTitleToASavedClearAndOnAgainFromTheSlot) {
  ASSERT_FALSE(gametest::GeneratedProject().empty());
  cRun first, second;
  {
    // The block ends the first game and its driver before the second is built.
    WholeGame game(first);
    ASSERT_NO_FATAL_FAILURE(game.Play());
  }
  {
    WholeGame game(second);
    ASSERT_NO_FATAL_FAILURE(game.Play());
  }
  // 0 means that no frame differs.
  EXPECT_EQ(FirstDifferentFrame(first.hashes, second.hashes), 0) << "two runs of the same input";
  // Only the sizes are compared, as the slot also holds its save time, which can differ between
  // the runs.
  EXPECT_EQ(first.slot.size(), second.slot.size());
  // Two empty lists would be equal too, so this makes sure that a real stretch of play was
  // compared.
  EXPECT_GT(first.hashes.size(), 600u);
}

}  // namespace
