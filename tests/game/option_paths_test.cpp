// The options scene on the scene driver with the generated project: each entry edited, kept and
// cancelled, the name through the name dialog, the music reset at the fade-out, a failed write of
// the options file, and the pictures while a value is edited.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/option_data.h"
#include "dd/dd_palette.h"
#include "dd/golden_image.h"
#include "game/scene_driver.h"
#include "modes/option_scene.h"
#include "project_fixture.h"
#include "scripted_keys.h"
#include "scene/scene.h"
#include "sound/sound_effects.h"

namespace {

using namespace gametest::keys;
using gametest::Presses;

using Bytes = std::vector<char>;


// The moves down to a row, then button 1.
std::vector<cInputWords> ChooseRow(int nRow) {
  std::vector<cInputWords> presses(static_cast<std::size_t>(nRow), cInputWords{kDown, 0});
  presses.push_back({0, kButton1});
  return presses;
}

std::vector<cInputWords> Concat(std::vector<cInputWords> a, const std::vector<cInputWords>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes ReadFile(const std::string& strOsPath) {
  std::ifstream in(strOsPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int& OptionOf(int nEntry) {
  switch (nEntry) {
    case OPTION_FRAME_COLOR: return g_OptionData.m_nFrameColor;
    case OPTION_BGM: return g_OptionData.m_bBgm;
    case OPTION_SE_VOLUME: return g_OptionData.m_nSeVolume;
    default: return g_OptionData.m_nRankMode;
  }
}

class OptionPathsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    driver.reset();
    g_OptionData = cOptionData();
    g_nTitleChoice = 0;
  }

  // The project loaded in a display mode, the options reached from the title's options entry and
  // run until their menu takes keys.
  void Open(cDriverDisplay display = {}) {
    ASSERT_FALSE(gametest::GeneratedProject().empty());
    driver.emplace();
    std::string strError;
    ASSERT_TRUE(driver->LoadProject(gametest::GeneratedProject(), strError, display)) << strError;
    EnterOptions();
  }
  void EnterOptions() {
    g_nTitleChoice = kTitleChoiceOptions;
    driver->Start(SCENE_OPTION);
    ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return Menu(d) && Menu(d)->m_nState == 1; }, 60));
    driver->Step();  // the menu's first frame
    ASSERT_EQ(Menu(*driver)->m_nStep, 1);
  }
  static cOptionScene* Menu(const cSceneDriver& d) { return dynamic_cast<cOptionScene*>(d.Scene()); }
  cOptionScene* Menu() const { return Menu(*driver); }

  void Play(const std::vector<cInputWords>& presses) {
    const std::vector<cInputWords> script = Presses(presses);
    driver->SetScript(script);
    driver->StepN(static_cast<int>(script.size()));
  }
  // Button 2 on the menu, then frames until the title is current.
  void Leave() {
    Play({{0, kButton2}});
    ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_TITLE; }, 60));
  }
  std::string Os(const std::string& strRelative) const { return driver->ProjectFolder() + "/" + strRelative; }

  std::optional<cSceneDriver> driver;
};

// One edit of each value entry, kept with button 1 or cancelled with button 2; the file written
// at the fade-out holds what was kept.
TEST_F(OptionPathsTest, EachEntryIsEditedThenKeptOrCancelled) {
  struct Case {
    int entry;
    std::uint16_t key;
  };
  const Case cases[] = {
      {OPTION_FRAME_COLOR, kDown}, {OPTION_BGM, kUp}, {OPTION_SE_VOLUME, kDown}, {OPTION_RANK_MODE, kUp}};
  ASSERT_NO_FATAL_FAILURE(Open());
  bool bFirst = true;
  for (const Case& c : cases) {
    for (const bool bKeep : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "entry " << c.entry << (bKeep ? " kept" : " cancelled"));
      if (!bFirst) {
        ASSERT_NO_FATAL_FAILURE(EnterOptions());
      }
      bFirst = false;
      const int nBefore = OptionOf(c.entry);
      int nMin = 0, nMax = 0;
      ASSERT_TRUE(OptionRange(c.entry, &nMin, &nMax));
      const int nEdited = StepOptionValue(nBefore, c.key == kUp ? 1 : -1, nMin, nMax);
      Play(Concat(ChooseRow(c.entry), {{c.key, 0}}));
      EXPECT_EQ(Menu()->m_nStep, 2);
      EXPECT_EQ(OptionOf(c.entry), nEdited);
      Play({{0, bKeep ? kButton1 : kButton2}});
      EXPECT_EQ(OptionOf(c.entry), bKeep ? nEdited : nBefore);
      const std::vector<int> sounds = driver->SoundRequests();
      // The entry chosen, the cursor sound of the change, then the keep or the cancel.
      ASSERT_GE(sounds.size(), 3u);
      EXPECT_EQ(std::vector<int>(sounds.end() - 3, sounds.end()), (std::vector<int>{1, 0, bKeep ? 1 : 2}));
      Leave();
      cOptionData written;
      ASSERT_EQ(written.LoadFile("user_data\\Option.dat"), 1);
      EXPECT_EQ(written.m_nFrameColor, g_OptionData.m_nFrameColor);
      EXPECT_EQ(written.m_bBgm, g_OptionData.m_bBgm);
      EXPECT_EQ(written.m_nSeVolume, g_OptionData.m_nSeVolume);
      EXPECT_EQ(written.m_nRankMode, g_OptionData.m_nRankMode);
    }
  }
}

TEST_F(OptionPathsTest, TheNameIsEnteredThroughTheNameDialog) {
  ASSERT_NO_FATAL_FAILURE(Open());
  driver->AnswerNameEntry("kuu");
  Play(ChooseRow(OPTION_RANK_NAME));
  EXPECT_EQ(driver->Dialogs(), std::vector<std::string>{"name entry"});
  EXPECT_EQ(g_OptionData.m_strRankName, "kuu");
  EXPECT_EQ(Menu()->m_nStep, 1);
  Leave();
  cOptionData written;
  ASSERT_EQ(written.LoadFile("user_data\\Option.dat"), 1);
  EXPECT_EQ(written.m_strRankName, "kuu");
  EXPECT_EQ(std::filesystem::file_size(Os("user_data/Option.dat")), 36u);
}

TEST_F(OptionPathsTest, TheMusicSwitchSendsNothingUntilTheFadeOutThenOneReset) {
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_EQ(driver->MusicRequests(), (std::vector<std::pair<int, int>>{{3, 0}}));
  Play(Concat(ChooseRow(OPTION_BGM), {{kUp, 0}, {0, kButton1}, {kUp, 0}}));
  EXPECT_EQ(g_OptionData.m_bBgm, 0);
  EXPECT_EQ(driver->BgmResets(), 0);
  EXPECT_EQ(driver->MusicRequests().size(), 1u);
  Play({{0, kButton2}});
  EXPECT_EQ(driver->BgmResets(), 0) << "the fade-out has only begun";
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_TITLE; }, 60));
  EXPECT_EQ(driver->BgmResets(), 1);
  EXPECT_EQ(driver->SceneSwitches().back(), SCENE_TITLE);
}

// A temporary file that cannot be made beside Option.dat (a folder in its way): the box names the
// file, the old file stays as it was, the edit stays for this run and the title comes next.
TEST_F(OptionPathsTest, AFailedWriteShowsTheBoxKeepsTheOldFileAndReachesTheTitle) {
  ASSERT_NO_FATAL_FAILURE(Open());
  cOptionData old;
  old.m_nSeVolume = 4;
  ASSERT_EQ(old.SaveFile("user_data\\Option.dat"), 1);
  const Bytes oldBytes = ReadFile(Os("user_data/Option.dat"));
  std::filesystem::create_directory(Os("user_data/Option.dat.tmp"));
  Play(Concat(ChooseRow(OPTION_SE_VOLUME), {{kUp, 0}, {0, kButton1}}));
  const int nEdited = g_OptionData.m_nSeVolume;
  Leave();
  EXPECT_EQ(ReadFile(Os("user_data/Option.dat")), oldBytes);
  const std::vector<cRecordingBoxService::Box> boxes = driver->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].strText, "user_data\\Option.dat の保存に失敗しました！");
  EXPECT_EQ(g_OptionData.m_nSeVolume, nEdited);
  EXPECT_FALSE(driver->CloseRequested());
}

// At 8 bits the frame colour is the palette: an edit loads its variant, a cancel the old one.
TEST_F(OptionPathsTest, AtEightBitsTheFrameColourChangesThePaletteAndACancelPutsItBack) {
  ASSERT_NO_FATAL_FAILURE(Open(cDriverDisplay{0, 8}));
  const std::vector<plat::PALETTEENTRY> before(std::begin(g_Palette), std::end(g_Palette));
  auto same = [&] { return std::equal(before.begin(), before.end(), std::begin(g_Palette), [](auto& a, auto& b) {
                      return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
                    }); };
  Play(Concat(ChooseRow(OPTION_FRAME_COLOR), {{kUp, 0}}));
  EXPECT_EQ(g_OptionData.m_nFrameColor, 1);
  EXPECT_FALSE(same()) << "variant 1 turns the frame colours";
  Play({{0, kButton2}});
  EXPECT_EQ(g_OptionData.m_nFrameColor, 0);
  EXPECT_TRUE(same());
  EXPECT_TRUE(driver->Boxes().empty());
}

// ---- Pictures

class OptionPictureTest : public OptionPathsTest, public ::testing::WithParamInterface<cDriverDisplay> {};

TEST_P(OptionPictureTest, AnEditedValueIsShownAndRedrawnAfterALostDevice) {
  ASSERT_NO_FATAL_FAILURE(Open(GetParam()));
  Play(Concat(ChooseRow(OPTION_SE_VOLUME), {{kDown, 0}}));
  ASSERT_EQ(Menu()->m_nStep, 2);
  const std::string name = std::string("options_edit_") + (GetParam().bD3D ? "D3D" : "DD") +
                           std::to_string(GetParam().nBpp);
  EXPECT_TRUE(qmtest::MatchesGolden("scenes", name, qmtest::SurfacePicture(driver->PresentedFrame(), 640, 480)));
  if (!GetParam().bD3D) return;
  driver->InjectDeviceLoss();
  driver->StepN(2);
  EXPECT_TRUE(qmtest::MatchesGolden("scenes", name, qmtest::SurfacePicture(driver->PresentedFrame(), 640, 480)));
}

INSTANTIATE_TEST_SUITE_P(Modes, OptionPictureTest, ::testing::Values(cDriverDisplay{1, 32}, cDriverDisplay{0, 8}),
                         [](const ::testing::TestParamInfo<cDriverDisplay>& mode) {
                           return std::string(mode.param.bD3D ? "D3D" : "DD") + std::to_string(mode.param.nBpp);
                         });

}  // namespace
