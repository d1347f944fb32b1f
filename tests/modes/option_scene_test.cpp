// The options scene without a display: rows, editing with wrap, keep and cancel, the effect
// volumes, the name entry, and what its fade-out writes and asks of the main window.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>
#include "base/file_size_limit.h"
#include "base/key_input.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/option_data.h"
#include "data/system_data.h"
#include "modes/option_scene.h"
#include "platform/audio/audio_device.h"
#include "platform/core/messages.h"
#include "scene/menu_cursor.h"
#include "sound/sound_effects.h"
#include "sound/sound_setup.h"
#include "ui/name_dialog.h"
#include "player_files_fixture.h"

namespace {

using modestest::Bytes;

constexpr std::uint16_t kUp = 4;
constexpr std::uint16_t kDown = 8;
constexpr std::uint16_t kButton1 = 1;
constexpr std::uint16_t kButton2 = 2;

// What the scene sends to the main window, and the name the name-entry dialog "types".
struct MainWindowLog {
  std::vector<int> sounds;
  std::vector<int> music;
  int nBgmResets = 0;
  int nNameEntries = 0;
  std::string strTyped;
};
MainWindowLog g_Log;

plat::LRESULT OptionMain(plat::HWND, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM) {
  if (msg == UM_PLAYSE) g_Log.sounds.push_back(static_cast<int>(wParam));
  if (msg == UM_PLAYBGM) g_Log.music.push_back(static_cast<int>(wParam));
  if (msg == UM_RESETBGM) ++g_Log.nBgmResets;
  if (msg == UM_NAMEENTRY) {
    ++g_Log.nNameEntries;
    if (std::string* pText = cNameDialog::ChooseEditedText()) *pText = g_Log.strTyped;
    g_bNameDlgDone = 1;
  }
  return 0;
}

using qmtest::FileSizeLimit;

class OptionSceneTest : public modestest::PlayerFilesTest {
 protected:
  void SetUp() override {
    PlayerFilesTest::SetUp();
    m_SavedSystem = g_SystemData;
    m_SavedTitleChoice = g_nTitleChoice;
    m_SavedFadeSpeed = g_nFadeSpeed;
    g_Log = MainWindowLog{};
    hOptionMain = plat::CreateWindowHandle(OptionMain);
    g_hWnd = hOptionMain;
    g_OptionData = cOptionData();
    g_nTitleChoice = 5;  // the options are reached from the title's options entry
    g_nFadeSpeed = 9;
    ShowEntries({1, 1, 1, 1, 1, 1});
    if (g_KeyInput.empty()) g_KeyInput.resize(1);
    g_KeyInput.At(0) = cKeyInput();
    m_nScene = SCENE_OPTION;
    m_nNextScene = SCENE_OPTION;
    m_nPrevScene = SCENE_TITLE;
  }
  void TearDown() override {
    scene.reset();
    g_SoundEffects.clear();
    g_SoundFiles.clear();
    g_OptionData = cOptionData();
    g_SystemData = m_SavedSystem;
    g_nTitleChoice = m_SavedTitleChoice;
    g_nFadeSpeed = m_SavedFadeSpeed;
    plat::DestroyWindow(hOptionMain);
    PlayerFilesTest::TearDown();
  }

  // The option table: one entry per flag, each labelled.
  static void ShowEntries(const std::vector<int>& shown) {
    g_SystemData.m_OptionMenu.clear();
    for (std::size_t e = 0; e < shown.size(); ++e) {
      cMenuEntry entry;
      entry.m_bShow = shown[e];
      entry.m_strLabel = "entry" + std::to_string(e);
      g_SystemData.m_OptionMenu.push_back(entry);
    }
  }

  // A new scene run until its menu takes keys.
  void Start() {
    m_nScene = SCENE_OPTION;
    scene = std::make_unique<cOptionScene>();
    scene->m_SceneIds = {&m_nScene, &m_nNextScene, &m_nPrevScene};
    for (int i = 0; i < 100 && scene->m_nState != 1; ++i) Frame(0, 0);
    ASSERT_EQ(scene->m_nState, 1);
    Frame(0, 0);  // the menu's first frame zeroes the cursor
  }
  void Frame(std::uint16_t wDirection, std::uint16_t wButton) {
    cKeyInput& keys = g_KeyInput.At(0);
    keys.m_wDirection = wDirection;
    keys.m_wButton = wButton;
    scene->Run();
  }
  // A press, then a frame with everything released.
  void Press(std::uint16_t wDirection, std::uint16_t wButton) {
    Frame(wDirection, wButton);
    Frame(0, 0);
  }
  // The cursor moved down to the row of entry e (all six entries shown) and the entry chosen.
  void Choose(int nRow) {
    for (int i = 0; i < nRow; ++i) Press(kDown, 0);
    Press(0, kButton1);
  }
  // Frames until the scene has handed over to the next scene.
  void RunToEnd() {
    for (int i = 0; i < 100 && m_nScene == SCENE_OPTION; ++i) Frame(0, 0);
    ASSERT_EQ(m_nScene, SCENE_TITLE);
  }

  std::unique_ptr<cOptionScene> scene;
  plat::HWND hOptionMain{};
  int m_nScene = 0;
  int m_nNextScene = 0;
  int m_nPrevScene = 0;

 private:
  cSystemData m_SavedSystem;
  int m_SavedTitleChoice = 0;
  int m_SavedFadeSpeed = 0;
};

int& OptionOf(int nEntry) {
  switch (nEntry) {
    case OPTION_FRAME_COLOR: return g_OptionData.m_nFrameColor;
    case OPTION_BGM: return g_OptionData.m_bBgm;
    case OPTION_SE_VOLUME: return g_OptionData.m_nSeVolume;
    default: return g_OptionData.m_nRankMode;
  }
}

TEST_F(OptionSceneTest, RowsAreTheShownEntriesInTableOrder) {
  struct Case {
    std::vector<int> shown;
    std::vector<int> wantEntries;
  };
  const Case cases[] = {
      {{1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}},
      {{0, 1, 0, 1, 0, 1}, {1, 3, 5}},
      {{0, 0, 0, 0, 0, 0}, {0}},           // none shown: one row of entry 0
      {{1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, 5}},  // beyond six: the first six
      {{0, 0, 1}, {2}},                    // a short table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.shown));
    ShowEntries(c.shown);
    Start();
    const std::vector<int> rows(scene->m_nEntry, scene->m_nEntry + scene->m_nEntryCount);
    EXPECT_EQ(rows, c.wantEntries);
  }
}

TEST_F(OptionSceneTest, ValueTextsFollowTheOptions) {
  g_OptionData.m_nFrameColor = 17;
  g_OptionData.m_bBgm = 0;
  g_OptionData.m_nSeVolume = 10;
  g_OptionData.m_nRankMode = 2;
  g_OptionData.m_strRankName = "xyz";
  EXPECT_EQ(OptionValueText(OPTION_FRAME_COLOR), "17");
  EXPECT_EQ(OptionValueText(OPTION_BGM), "OFF");
  EXPECT_EQ(OptionValueText(OPTION_SE_VOLUME), "10");
  EXPECT_EQ(OptionValueText(OPTION_RANK_MODE), "自動登録（登録名入力）");
  EXPECT_EQ(OptionValueText(OPTION_RANK_NAME), "xyz");
  EXPECT_EQ(OptionValueText(OPTION_BACK), "");
  g_OptionData.m_bBgm = 1;
  g_OptionData.m_nSeVolume = 0;
  EXPECT_EQ(OptionValueText(OPTION_BGM), "ON");
  EXPECT_EQ(OptionValueText(OPTION_SE_VOLUME), "0");
}

// Each editable entry stepped once with up or down, then kept with button 1 or cancelled with
// button 2.
TEST_F(OptionSceneTest, AnEditWrapsAtTheEndsAndIsKeptOrCancelled) {
  struct Case {
    int entry, start;
    std::uint16_t key;
    int edited;
  };
  const Case cases[] = {
      {OPTION_FRAME_COLOR, 23, kUp, 0},  {OPTION_FRAME_COLOR, 0, kDown, 23}, {OPTION_FRAME_COLOR, 5, kUp, 6},
      {OPTION_BGM, 1, kUp, 0},           {OPTION_BGM, 0, kDown, 1},
      {OPTION_SE_VOLUME, 0, kDown, 10},  {OPTION_SE_VOLUME, 10, kUp, 0},    {OPTION_SE_VOLUME, 7, kDown, 6},
      {OPTION_RANK_MODE, 3, kUp, 0},     {OPTION_RANK_MODE, 0, kDown, 3},
  };
  for (const Case& c : cases) {
    for (const std::uint16_t wEnd : {kButton1, kButton2}) {
      SCOPED_TRACE(::testing::Message() << "entry " << c.entry << " from " << c.start << " key " << c.key
                                        << " ended by button " << wEnd);
      g_OptionData = cOptionData();
      OptionOf(c.entry) = c.start;
      Start();
      Choose(c.entry);
      EXPECT_EQ(scene->m_nStep, 2);
      EXPECT_EQ(scene->m_nOldValue, c.start);
      Press(c.key, 0);
      EXPECT_EQ(OptionOf(c.entry), c.edited);
      g_Log.sounds.clear();
      Press(0, wEnd);
      EXPECT_EQ(OptionOf(c.entry), wEnd == kButton1 ? c.edited : c.start);
      EXPECT_EQ(g_Log.sounds, std::vector<int>{wEnd == kButton1 ? 1 : 2});
      EXPECT_EQ(scene->m_nStep, 1);
      // The menu cursor is back on the edited row.
      EXPECT_EQ(g_MenuCursor.m_pState->m_nRow, c.entry);
      EXPECT_EQ(g_MenuCursor.m_pState->m_nY, 96 + 16 * c.entry);
    }
  }
}

TEST_F(OptionSceneTest, NameEntryEditsTheRankingName) {
  g_Log.strTyped = "bob";
  Start();
  Choose(OPTION_RANK_NAME);
  EXPECT_EQ(g_Log.nNameEntries, 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "bob");
  EXPECT_EQ(scene->m_nStep, 1);  // still choosing a row
  EXPECT_EQ(scene->m_nState, 1);
  EXPECT_EQ(g_Log.sounds, std::vector<int>{1});
}

// Back with button 1 on the last row or button 2 anywhere: the music is set up again once, at the
// fade-out, and the options file is written (36 bytes, 32 with an empty name).
TEST_F(OptionSceneTest, FadeOutResetsTheMusicOnceAndWritesTheOptions) {
  struct Case {
    bool bBackRow;
    std::string name;
    std::size_t wantSize;
  };
  const Case cases[] = {{true, "aaa", 36}, {false, "aaa", 36}, {true, "", 32}, {false, "", 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.bBackRow ? "back row" : "button 2") << " name '" << c.name << "'");
    std::filesystem::remove(Os("user_data/Option.dat"));
    g_Log = MainWindowLog{};
    g_OptionData = cOptionData();
    g_OptionData.m_strRankName = c.name;
    Start();
    EXPECT_EQ(g_Log.music, std::vector<int>{3});
    // The music switch changes nothing before the fade-out.
    Choose(OPTION_BGM);
    Press(kUp, 0);
    Press(0, kButton1);
    EXPECT_EQ(g_OptionData.m_bBgm, 0);
    for (int i = OPTION_BGM; i > 0; --i) Press(kUp, 0);
    EXPECT_EQ(g_Log.nBgmResets, 0);
    if (c.bBackRow) {
      Press(kUp, 0);  // wraps to the last row
      Press(0, kButton1);
    } else {
      Press(0, kButton2);
    }
    EXPECT_EQ(scene->m_nState, 2);
    EXPECT_EQ(g_Log.nBgmResets, 0);
    RunToEnd();
    EXPECT_EQ(g_Log.nBgmResets, 1);
    EXPECT_EQ(m_nPrevScene, SCENE_OPTION);
    const Bytes file = Read("user_data/Option.dat");
    EXPECT_EQ(file.size(), c.wantSize);
    cOptionData read;
    ASSERT_EQ(read.LoadFile("user_data\\Option.dat"), 1);
    EXPECT_EQ(read.m_bBgm, 0);
    EXPECT_EQ(read.m_strRankName, c.name);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(OptionSceneTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
  const Bytes old = cOptionData().SaveBytes();
  Write("user_data/Option.dat", old);
  g_OptionData.m_nSeVolume = 3;
  Start();
  Press(0, kButton2);
  {
    const FileSizeLimit full(8);
    RunToEnd();
  }
  EXPECT_EQ(Read("user_data/Option.dat"), old);
  EXPECT_FALSE(std::filesystem::exists(Os("user_data/Option.dat.tmp")));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].strText.find("user_data\\Option.dat の保存に失敗しました！"), std::string::npos);
  EXPECT_EQ(g_OptionData.m_nSeVolume, 3);  // kept for this run
  EXPECT_EQ(g_Log.nBgmResets, 1);
}

// Effects at the volume of the sound option; editing the volume sets every buffer of every
// effect, a cancel sets them back.
class OptionVolumeTest : public OptionSceneTest {
 protected:
  void SetUp() override {
    OptionSceneTest::SetUp();
    ASSERT_TRUE(DS_Init(hOptionMain, 22050, 8, 1));
    Bytes wave = {'R', 'I', 'F', 'F', 36 + 64, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                  1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x22, 0x56, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 64, 0, 0, 0};
    wave.resize(wave.size() + 64, 128);
    Write("se.wav", wave);
    g_SoundEffects.clear();
    g_SoundEffects.resize(3);
    for (std::size_t n = 0; n < g_SoundEffects.size(); ++n)
      ASSERT_TRUE(CreateSoundEffect(&g_SoundEffects[n], "se.wav", static_cast<int>(n) + 1,
                                    SeVolumeOfOption(g_OptionData.m_nSeVolume)));
  }
  void TearDown() override {
    UninitDirectSound();
    OptionSceneTest::TearDown();
  }
  // The volume of every buffer, effect by effect.
  static std::vector<int> Volumes() {
    std::vector<int> volumes;
    for (std::size_t n = 0; n < g_SoundEffects.size(); ++n)
      for (int i = 0; i < g_SoundEffects[n].nBufferCount; ++i)
        volumes.push_back(GetSoundEffectVolume(&g_SoundEffects[n], i));
    return volumes;
  }

  plat::audio::OfflineAudio audio;
};

TEST_F(OptionVolumeTest, EveryBufferFollowsTheEditAndACancelPutsItBack) {
  const std::vector<int> atSeven(6, -150);
  ASSERT_EQ(Volumes(), atSeven);
  Start();
  Choose(OPTION_SE_VOLUME);
  Press(kUp, 0);
  EXPECT_EQ(Volumes(), std::vector<int>(6, -80));
  Press(kDown, 0);
  Press(kDown, 0);
  EXPECT_EQ(g_OptionData.m_nSeVolume, 6);
  EXPECT_EQ(Volumes(), std::vector<int>(6, -300));
  Press(0, kButton2);
  EXPECT_EQ(g_OptionData.m_nSeVolume, 7);
  EXPECT_EQ(Volumes(), atSeven);

  Press(0, kButton1);
  Press(kUp, 0);
  Press(kUp, 0);
  Press(kUp, 0);
  Press(0, kButton1);  // kept
  EXPECT_EQ(g_OptionData.m_nSeVolume, 10);
  EXPECT_EQ(Volumes(), std::vector<int>(6, 0));
}

// Another entry's edit leaves the volumes alone.
TEST_F(OptionVolumeTest, OtherEntriesLeaveTheVolumes) {
  Start();
  Choose(OPTION_RANK_MODE);
  Press(kUp, 0);
  Press(0, kButton2);
  EXPECT_EQ(Volumes(), std::vector<int>(6, -150));
}

}  // namespace
