// The game's start in the generated project, its failures and its release: each failing step
// shows its box or none, the start ends and everything set up so far is released.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>
#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "base/message_box.h"
#include "base/system_ini.h"
#include "data/boot_data.h"
#include "data/stage_data.h"
#include "dd/dd_font.h"
#include "dd/dd_types.h"
#include "platform/audio/audio_device.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/softdd.h"
#include "platform/ui/toolkit.h"
#include "platform/window/game_window.h"
#include "player_fixture.h"
#include "game/scene_manager.h"
#include "ui/dialog_resources.h"

namespace gametest {
namespace {

// Ends with a line break so that a test can append further keys, as the FreeStage case does.
const std::string kIni = "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=2\nShowFps=0\n";

class GameStartTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // Each test gets its project afresh, so files deleted or renamed by one test are there again
    // for the next.
    CopyProject();
  }
  void TearDown() override {
    // The simulated adapters are process-wide settings; default configurations undo what a test
    // changed.
    plat::d3d::SetAdapterConfig(plat::d3d::AdapterConfig{});
    plat::dd::SetAdapterConfig(plat::dd::AdapterConfig{});
    // What a missing Boot.dat leaves in place.
    g_BootData.m_nRenderMode = RENDER_MODE_DIRECT3D;
    g_BootData.m_bNoDialog = 0;
    PlayerTest::TearDown();
  }
  // Takes a file or a whole folder. A path that does not exist is no error, so a misspelt name
  // would go unnoticed here.
  void Remove(const std::string& strRelative) const { std::filesystem::remove_all(scratch.Os(strRelative)); }
  // Starts, waits for the first frame, checks the display, sound and fonts are up, and closes.
  void RunToTheFirstFrame(const std::string& strCmdLine = "") {
    Start(SW_SHOWDEFAULT, strCmdLine);
    // The game runs alongside the test, so the globals are read only after its first frames.
    WaitForSteps();
    // Either back end will do, which lets this helper serve tests that do not fix one.
    EXPECT_TRUE(g_lpD3D || g_lpDD);
    EXPECT_TRUE(plat::audio::IsAudioDeviceOpen());
    EXPECT_FALSE(g_NumberSurface[1].IsEmpty());
    // Closing also waits for the exit code, so the release is checked after the game has ended.
    EXPECT_EQ(CloseWithEscape(), 0);
    ExpectAllReleased();
  }
  // Shared by normal ends and failed starts: however far the start got, these globals must be back
  // to empty.
  static void ExpectAllReleased() {
    EXPECT_FALSE(g_lpD3D);
    EXPECT_FALSE(g_lpDD);
    EXPECT_FALSE(plat::audio::IsAudioDeviceOpen());
    // A strip holds its surface under one pointer or the other depending on the back end, so both
    // have to be empty.
    for (const DDSURFACEDATA& digits : g_NumberSurface) EXPECT_TRUE(!digits.lpDT && !digits.lpDDS);
    EXPECT_TRUE(g_FontList.empty());
    EXPECT_FALSE(plat::window::HasGameWindow());
  }
};

TEST_F(GameStartTest, TheGeneratedProjectStartsWithEverythingLoadedAndReleasesItAtTheEnd) {
  Start(SW_SHOWDEFAULT);
  WaitForSteps();
  EXPECT_EQ(plat::window::GetGameWindowTitle(), logtest::Utf8(u8"サンプルプロジェクト"));
  EXPECT_TRUE(g_lpD3D);
  EXPECT_EQ(g_SystemIni.m_nBpp, 32);
  EXPECT_TRUE(plat::audio::IsAudioDeviceOpen());
  EXPECT_FALSE(g_SystemSurface[1].IsEmpty());  // the debug bitmap only
  EXPECT_TRUE(g_SystemSurface[47].IsEmpty());
  EXPECT_EQ(g_SceneManager.m_nScene, 0);
  EXPECT_EQ(CloseWithEscape(), 0);
  ExpectAllReleased();
  // LinesOf returns those of the given lines that the report contains. The third is asked for on
  // purpose and must be missing from the result.
  EXPECT_EQ(LinesOf("Report_Game.txt", {"App : ver 544", "Mode : Window", "DDInit成功"}),
            (std::vector<std::string>{"App : ver 544", "Mode : Window"}))
      << "the display's outcome goes to the trace log only";
  EXPECT_TRUE(boxes.Boxes().empty());
}

struct FailureCase {
  const char* szName;
  std::vector<std::string> remove;  // files and folders deleted from the project
  std::string strIni;               // System.ini written in place of the project's, when not empty
  std::vector<std::string> boxes;   // the boxes shown, in order
  std::string strLine;              // the report line the failure also writes to stderr (UTF-8)
};

// GoogleTest finds this by argument type and uses it in messages; otherwise it would print the
// structure's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.szName; }

class GameStartFailure : public GameStartTest, public ::testing::WithParamInterface<FailureCase> {};

// One body serves every failing step: damage the project, start, and compare exit code, stderr,
// boxes and released state with the row.
TEST_P(GameStartFailure, ShowsItsBoxOrNoneAndReleasesWhatWasSetUp) {
  const FailureCase& c = GetParam();
  for (const std::string& strPath : c.remove) Remove(strPath);
  if (!c.strIni.empty()) WriteSystemIni(c.strIni);
  // The capture spans the whole run, from before the start until the game has ended, so no early
  // line is missed.
  testing::internal::CaptureStderr();
  Start(SW_SHOWDEFAULT);
  const int nExitCode = Join();
  const std::string strStderr = testing::internal::GetCapturedStderr();
  EXPECT_NE(nExitCode, 0);
  EXPECT_NE(strStderr.find("quillmoor: the start failed"), std::string::npos) << strStderr;
  EXPECT_NE(strStderr.find(c.strLine), std::string::npos) << strStderr;
  EXPECT_EQ(BoxTexts(), c.boxes);
  // No scene may have run a frame: the failure has to come before the game loop does any work.
  EXPECT_EQ(g_nSteps.load(), 0);
  ExpectAllReleased();
}

// Most rows delete one file or folder. WindowDepth and Mode leave the files whole and change only
// the display settings, a 16-bit window and a 24-bit full screen. Database expects two boxes, the
// file's and then the general one; Palette shows none and is recognised by its stderr line alone.
INSTANTIATE_TEST_SUITE_P(
    Steps, GameStartFailure,
    ::testing::Values(
        FailureCase{"NoDataNoDefault", {"data"}, "", {"「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。"}, ""},
        FailureCase{"Database",
                    {"data/database/Sound.dat"},
                    "",
                    {"data\\database\\Sound.dat のロードに失敗！", "データベースの読み込みに失敗…"}, ""},
        FailureCase{"SystemData", {"data/System.dat"}, "", {"data\\System.dat の読み込みに失敗…"},
                    logtest::Utf8(u8"data\\System.dat の読み込みに失敗…")},
        FailureCase{"WindowDepth",
                    {},
                    "Direct3D=1\nWindowMode=1\nBpp=16\n",
                    {"画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！"}, ""},
        FailureCase{"Mode", {}, "Direct3D=1\nWindowMode=0\nBpp=24\n", {"画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！"}, ""},
        FailureCase{"Palette", {"bmp/plt/Palette.bmp"}, "", {}, logtest::Utf8(u8"DDLoadPaletteFromFile失敗")},
        FailureCase{"DebugBitmap", {"bmp/Debug.bmp"}, "", {"bmp\\Debug.bmp の読み込みに失敗！"}, ""},
        FailureCase{"WorldMap", {"data/WorldMap.dat"}, "", {"data\\WorldMap.dat のロードに失敗！"}, ""},
        FailureCase{"CommonPalette", {"data/CommonPalette.cplt4"}, "", {"data\\CommonPalette.cplt4 のロードに失敗！"}, ""}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.szName); });

TEST_F(GameStartTest, AReportThatCannotBeCreatedEndsTheStartWithItsReason) {
  // A folder already bearing the report's name makes creating the file fail without touching any
  // permissions.
  std::filesystem::create_directory(scratch.Os("Report_Game.txt"));
  testing::internal::CaptureStderr();
  Start(SW_SHOWDEFAULT);
  const int nExitCode = Join();
  const std::string strStderr = testing::internal::GetCapturedStderr();
  EXPECT_NE(nExitCode, 0);
  EXPECT_NE(strStderr.find("Report_Game.txt\" cannot be created"), std::string::npos) << strStderr;
  EXPECT_FALSE(plat::window::HasGameWindow());
  // Without a report the start ends before there is a window or a box, so the reason reaches
  // stderr only.
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(GameStartTest, AMissingSystemIniIsReportedAndTheSystemDataDefaultsAreUsed) {
  Remove("System.ini");
  // The missing file costs one box but not the start: the game still reaches its first frame and
  // closes with 0.
  RunToTheFirstFrame();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"System.ini の読み込みに失敗しました！"});
}

TEST_F(GameStartTest, DefaultDataIsCopiedOnlyWhenThePlayerAgrees) {
  // Renaming makes both conditions at once: no data folder, and a default folder to copy it from.
  std::filesystem::rename(scratch.Os("data"), scratch.Os("default"));
  boxes.SetAnswer(IDNO);
  Start(SW_SHOWDEFAULT);
  EXPECT_NE(Join(), 0);
  // The refusal leads to a second box after the question; only the question's text is checked
  // here.
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].strText, "データが存在しません！デフォルトデータを作成しますか？\n");
  EXPECT_EQ(boxes.Boxes()[0].strCaption, "デフォルトデータ作成の確認");
  EXPECT_EQ(boxes.Boxes()[0].nType, MB_YESNO);
  EXPECT_FALSE(scratch.IsFolder("data"));

  // The refused start left the project as it was, so the same folder can be started again with the
  // other answer.
  boxes.SetAnswer(IDYES);
  RunToTheFirstFrame();
  EXPECT_TRUE(std::filesystem::exists(scratch.Os("data/System.dat")));
  // Both files exist afterwards, so the defaults were copied and not moved.
  EXPECT_TRUE(std::filesystem::exists(scratch.Os("default/System.dat")));
}

TEST_F(GameStartTest, WithoutDirect3DTheSameStartGoesOnWithDirectDraw) {
  // The adapter has to be made unavailable before the start, which chooses the back end.
  plat::d3d::AdapterConfig config;
  config.available = false;
  plat::d3d::SetAdapterConfig(config);
  Start(SW_SHOWDEFAULT);
  WaitForSteps();
  EXPECT_TRUE(g_lpDD);
  // The fallback is also written into the settings, so code that reads m_nDirect3D later agrees
  // with the display in use.
  EXPECT_EQ(g_SystemIni.m_nDirect3D, 0);
  EXPECT_EQ(g_SystemIni.m_nBpp, 32);
  EXPECT_EQ(CloseWithEscape(), 0);
  ExpectAllReleased();
}

TEST_F(GameStartTest, AWindowTakesTheDesktopsDepth) {
  // Direct3D is switched off so that the DirectDraw desktop's 16 bits decide the depth.
  plat::d3d::AdapterConfig noDirect3D;
  noDirect3D.available = false;
  plat::d3d::SetAdapterConfig(noDirect3D);
  plat::dd::AdapterConfig desktop;
  desktop.desktopBitsPerPixel = 16;
  plat::dd::SetAdapterConfig(desktop);
  Start(SW_SHOWDEFAULT);
  WaitForSteps();
  EXPECT_EQ(g_SystemIni.m_nBpp, 16);
  // The setting and the opened display must name the same depth.
  EXPECT_EQ(g_DDState.nBpp, 16);
  EXPECT_EQ(CloseWithEscape(), 0);
}

TEST_F(GameStartTest, AStoredBootChoiceIsUsedWithoutTheDialog) {
  // With Direct3D=2 and no stored choice the start-up dialog appears, as the next test shows. Here
  // no responder is set up for it.
  WriteSystemIni("Direct3D=2\nWindowMode=1\nBpp=0\n");
  cBootData boot;
  boot.m_nRenderMode = RENDER_MODE_DIRECTDRAW;
  boot.m_bNoDialog = 1;
  // Stored before the start, which reads the file back; the render mode in it then decides the
  // back end.
  ASSERT_TRUE(boot.SaveFile("user_data\\Boot.dat"));
  Start(SW_SHOWDEFAULT);
  WaitForSteps();
  EXPECT_TRUE(g_lpDD);
  EXPECT_EQ(g_SystemIni.m_nDirect3D, 0);
  EXPECT_EQ(CloseWithEscape(), 0);
}

TEST_F(GameStartTest, TheStartUpDialogStopsTheStartOrChoosesTheBackEnd) {
  WriteSystemIni("Direct3D=2\nWindowMode=1\nBpp=0\n");
  int nShown = 0;
  {
    // The inner scope removes this responder before the second one, with different clicks, takes
    // over.
    const plat::ui::ScopedResponder stop([&](plat::ui::DialogDriver& d) {
      ++nShown;
      d.Click(IDC_CANCEL_START);
    });
    Start(SW_SHOWDEFAULT);
    EXPECT_NE(Join(), 0);
    EXPECT_EQ(nShown, 1);
    // Cancelling ends the start with a non-zero code but is no error to report.
    EXPECT_TRUE(boxes.Boxes().empty());
    // A cancelled dialog stores nothing, so the second start asks again.
    EXPECT_FALSE(std::filesystem::exists(scratch.Os("user_data/Boot.dat")));
    ExpectAllReleased();
  }
  const plat::ui::ScopedResponder directDraw([](plat::ui::DialogDriver& d) {
    // The choice only takes effect with the OK that follows, and it is then stored in Boot.dat.
    d.Click(IDC_DIRECTDRAW);
    d.Click(IDC_OK);
  });
  Start(SW_SHOWDEFAULT);
  WaitForSteps();
  EXPECT_TRUE(g_lpDD);
  EXPECT_EQ(g_SystemIni.m_nDirect3D, 0);
  EXPECT_EQ(CloseWithEscape(), 0);
  EXPECT_TRUE(std::filesystem::exists(scratch.Os("user_data/Boot.dat")));
}

TEST_F(GameStartTest, AStartFileOnTheCommandLineIsPlayedInItsNewestNumberedVersion) {
  // A second copy numbered 007 beside 000. The command line names the file without a number, so
  // the start has to find the higher one.
  std::filesystem::copy_file(scratch.Os("data/stg4/meadow-1.stg4_000"), scratch.Os("data/stg4/meadow-1.stg4_007"));
  // Frames are to be counted in scene 4, where this start leads, and not at the title.
  CountFramesIn(4);
  Start(SW_SHOWDEFAULT, "data\\stg4\\meadow-1.stg4");
  WaitForSteps();
  EXPECT_EQ(g_SceneManager.m_nScene, 4);
  EXPECT_EQ(g_nPlayMode, 2);
  EXPECT_EQ(g_nTitleChoice, 3);
  EXPECT_EQ(g_SystemIni.m_szFreeStage, std::string("data\\stg4\\meadow-1.stg4_007"));
  EXPECT_EQ(CloseWithEscape(), 0);
}

TEST_F(GameStartTest, AMissingStartFileStartsAtTheTitle) {
  // The helper's checks apply too: a file that is not there does not stop the start.
  RunToTheFirstFrame("data\\stg4\\nothing.stg4");
  EXPECT_EQ(g_SceneManager.m_nScene, 0);
  EXPECT_EQ(g_SystemIni.m_szFreeStage[0], '\0');
  // The failure is written to the report once, and no box interrupts the player.
  EXPECT_EQ(LinesOf("Report_Game.txt", {"「data\\stg4\\nothing.stg4」の読み込みに失敗しました！"}).size(), 1u);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(GameStartTest, ACommandLineTooLongForAFileNameIsNotUsed) {
  // A stage path is already in the settings, so the test also shows that the rejected command line
  // leaves no older path in use.
  WriteSystemIni(kIni + "FreeStage=data\\stg4\\meadow-1.stg4\n");
  // 10 + 300 + 5 = 315 characters, too many for the path buffer.
  RunToTheFirstFrame("data\\stg4\\" + std::string(300, 'a') + ".stg4");
  EXPECT_EQ(g_SceneManager.m_nScene, 0);
  EXPECT_EQ(g_SystemIni.m_szFreeStage[0], '\0');
}

}  // namespace
}  // namespace gametest
