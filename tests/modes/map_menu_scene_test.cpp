// The world-map menu's save, autosave and to-title states, stepped frame by frame with player 0's
// buttons in a scratch folder (no display: nothing is drawn).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/key_input.h"
#include "data/progress_data.h"
#include "data/save_slots.h"
#include "modes/map_menu_scene.h"
#include "player_files_fixture.h"
#include "scene/menu_cursor.h"
#include "scene/scene.h"

namespace {

using modestest::PlayerFilesTest;

constexpr int kDecide = 1;
constexpr int kCancel = 2;
constexpr int kDown = 8;

class MapMenuTest : public PlayerFilesTest {
 protected:
  void SetUp() override {
    PlayerFilesTest::SetUp();
    savedLive_ = g_LiveProgress;
    g_LiveProgress.Reset();
    g_SaveSlots = cArray<SAVESLOTENTRY>(kSaveSlotCount);
    scene_.m_SceneIds = {&nScene_, &nNextScene_, &nPrevScene_};
    scene_.m_nEntryCount = 4;
    for (int i = 0; i < 4; ++i) scene_.m_nEntry[i] = i;
    g_MenuCursor.Reset();
    scene_.m_nState = 1;
  }
  void TearDown() override {
    Frame(0, 0);
    g_MenuCursor.Reset();
    g_LiveProgress = savedLive_;
    PlayerFilesTest::TearDown();
  }

  // One frame of the current state with these words.
  void Frame(int nButtons, int nDirection = 0) {
    g_KeyInput.At(0).m_wButton = static_cast<std::uint16_t>(nButtons);
    g_KeyInput.At(0).m_wDirection = static_cast<std::uint16_t>(nDirection);
    if (scene_.m_nState >= 0 && scene_.m_nState != 6) (scene_.*scene_.m_StateFuncs.At(scene_.m_nState))();
  }
  // From the menu, the entry on row nRow.
  void Open(int nRow) {
    for (int i = 0; i < nRow; ++i) Frame(0, kDown);
    Frame(kDecide);
  }
  int Row() const { return g_MenuCursor.m_pState->m_nRow; }
  bool SlotFileExists(int nSlot) const {
    return std::filesystem::exists(Os("user_data/story/Story0" + std::to_string(nSlot + 1) + ".dat"));
  }

  cMapMenuScene scene_;
  int nScene_ = SCENE_WORLDMAP_MENU, nNextScene_ = 0, nPrevScene_ = 0;

 private:
  cProgressData savedLive_;
};

TEST_F(MapMenuTest, TheSaveListOpensOnTheSlotSavedLastAndStaysAfterASave) {
  Open(0);
  ASSERT_EQ(scene_.m_nState, 2);
  Frame(0);
  EXPECT_EQ(Row(), 0);  // a new game has no slot: row 0
  for (int i = 0; i < 4; ++i) Frame(0, kDown);
  ASSERT_EQ(Row(), 4);
  Frame(kDecide);
  EXPECT_EQ(Row(), 1);  // "やっぱりやめる" first
  Frame(0, 1 << 2);     // up onto "セーブする"
  s_Sounds.clear();
  Frame(kDecide);
  EXPECT_EQ(s_Sounds, (std::vector<int>{5}));
  EXPECT_TRUE(SlotFileExists(4));
  EXPECT_EQ(g_LiveProgress.m_nSaveSlot, 4);
  EXPECT_EQ(g_SaveSlots.At(4).bUsed, 1);
  EXPECT_EQ(scene_.m_nStep, 1);  // back on the list, on the saved slot
  EXPECT_EQ(Row(), 4);
  Frame(kCancel);
  EXPECT_EQ(scene_.m_nState, 1);
  EXPECT_EQ(Row(), 0);  // the menu on "セーブ"

  Open(0);
  Frame(0);
  EXPECT_EQ(Row(), 4);
}

TEST_F(MapMenuTest, AFailedSaveKeepsTheSlotOfTheLastSaveAndTheEntry) {
  g_LiveProgress.m_nSaveSlot = 2;
  std::filesystem::create_directory(Os("user_data/story/Story02.dat"));
  Open(0);
  Frame(0);
  Frame(0, 1 << 2);  // up to slot 1
  ASSERT_EQ(Row(), 1);
  Frame(kDecide);
  Frame(0, 1 << 2);
  s_Sounds.clear();
  const SAVESLOTENTRY before = g_SaveSlots.At(1);
  Frame(kDecide);
  EXPECT_EQ(s_Sounds, (std::vector<int>{3}));
  EXPECT_EQ(g_LiveProgress.m_nSaveSlot, 2);
  EXPECT_EQ(g_SaveSlots.At(1).bUsed, before.bUsed);
  EXPECT_EQ(g_SaveSlots.At(1).bDamaged, before.bDamaged);
  EXPECT_TRUE(std::filesystem::is_directory(Os("user_data/story/Story02.dat")));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].strText, "user_data\\story\\Story02.dat の保存に失敗しました！");
}

TEST_F(MapMenuTest, AutosaveNeedsASlotAndSavesWithTheSwitchOn) {
  // No slot yet: the message, and nothing changes.
  Open(1);
  Frame(0);
  EXPECT_EQ(scene_.m_nStep, 2);
  Frame(kDecide);
  EXPECT_EQ(scene_.m_nState, 1);
  EXPECT_EQ(g_LiveProgress.m_bAutoSave, 0);
  EXPECT_EQ(Row(), 1);

  // ON saves at once, the file saying autosave on.
  g_LiveProgress.m_nSaveSlot = 2;
  Open(0);  // the cursor is on row 1 already
  Frame(0);
  EXPECT_EQ(Row(), 1);  // the switch is off
  Frame(0, 1 << 2);
  Frame(kDecide);
  EXPECT_EQ(g_LiveProgress.m_bAutoSave, 1);
  cProgressData saved;
  ASSERT_EQ(LoadFromSlot(saved, 2), 1);
  EXPECT_EQ(saved.m_bAutoSave, 1);

  // OFF writes nothing.
  std::filesystem::remove(Os("user_data/story/Story03.dat"));
  Open(0);
  Frame(0);
  EXPECT_EQ(Row(), 0);
  Frame(0, kDown);
  Frame(kDecide);
  EXPECT_EQ(g_LiveProgress.m_bAutoSave, 0);
  EXPECT_FALSE(SlotFileExists(2));
}

TEST_F(MapMenuTest, AFailedAutosavePutsTheSwitchBack) {
  g_LiveProgress.m_nSaveSlot = 0;
  std::filesystem::create_directory(Os("user_data/story/Story01.dat"));
  Open(1);
  Frame(0);
  Frame(0, 1 << 2);
  s_Sounds.clear();
  Frame(kDecide);
  EXPECT_EQ(s_Sounds, (std::vector<int>{1, 3}));
  EXPECT_EQ(g_LiveProgress.m_bAutoSave, 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(scene_.m_nState, 1);
}

TEST_F(MapMenuTest, ToTitleOpensOnStayAndBackGoesToTheMap) {
  Open(3);
  Frame(0);
  EXPECT_EQ(Row(), 1);
  Frame(kDecide);
  EXPECT_EQ(scene_.m_nState, 1);
  EXPECT_EQ(Row(), 3);
  Frame(kDecide);
  Frame(0);
  Frame(0, 1 << 2);
  Frame(kDecide);
  EXPECT_EQ(scene_.m_nState, 6);
  EXPECT_EQ(nNextScene_, SCENE_TITLE);

  scene_.m_nState = 1;
  Frame(kCancel);
  EXPECT_EQ(scene_.m_nState, 4);
  Frame(0);
  EXPECT_EQ(scene_.m_nState, 6);
  EXPECT_EQ(nNextScene_, SCENE_WORLDMAP);
}

}  // namespace
