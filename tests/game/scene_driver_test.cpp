// The headless scene driver on the generated project, with scenes of the tests' own: frames and
// scripted words, scene switches, the main window's requests recorded and its dialogs answered,
// boxes, the close, the presented frame, and a second driver after a first.
#include "game/scene_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/option_data.h"
#include "data/stage_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_types.h"
#include "dd/frame_output.h"
#include "dd/golden_image.h"
#include "platform/core/messages.h"
#include "platform/fs/files.h"
#include "platform/window/front_buffer.h"
#include "project_fixture.h"
#include "scene/scene.h"
#include "sound/sound_requests.h"
#include "modes/title_scene.h"
#include "stage/stage_scene.h"

namespace {

// A scene that keeps player 0's words of each of its frames and runs a test's action per frame
// (its frame number from 0).
class cScriptScene : public cScene {
 public:
  using Action = std::function<void(int nFrame)>;
  // Both pointers may be null. The counter goes up here and down in the destructor, so a test can
  // see whether a scene switch really destroyed the old object.
  cScriptScene(Action fnAction, std::vector<cInputWords>* pWords, int* pnLive)
      : m_fnAction(std::move(fnAction)), m_pWords(pWords), m_pnLive(pnLive) {
    if (m_pnLive) ++*m_pnLive;
  }
  ~cScriptScene() override {
    if (m_pnLive) --*m_pnLive;
  }
  void Run() override {
    // The words are stored before the action runs, so a frame that asks for a switch or a close
    // still leaves its input in the list.
    const cKeyInput& keys = g_KeyInput.At(0);
    if (m_pWords) m_pWords->push_back({keys.m_wDirection, keys.m_wButton});
    if (m_fnAction) m_fnAction(m_nFrame);
    ++m_nFrame;
  }

 private:
  Action m_fnAction;
  std::vector<cInputWords>* m_pWords;
  int* m_pnLive;
  int m_nFrame = 0;
};

std::function<cNewScene()> Creator(cScriptScene::Action fnAction, std::vector<cInputWords>* pWords = nullptr,
                                   int* pnLive = nullptr) {
  // The captures are copies, so the creator can run again later: each scene it makes counts its
  // frames from 0 but shares the same word list and live counter.
  return [=] { return cNewScene{std::make_unique<cScriptScene>(fnAction, pWords, pnLive)}; };
}

// The request of the title's free-play entry: the open dialog, its result.
int RequestOpenStage() {
  // The flag is cleared before the request so that an old result cannot count. SendMessage returns
  // after the handler has run, so both flags can be read at once; a dialog that was closed but
  // cancelled gives 0.
  g_bDlgDone = 0;
  plat::SendMessage(g_hWnd.load(), UM_OPENSTAGE, 0, 0);
  return g_bDlgDone.load() && g_bDlgResult.load() ? 1 : 0;
}

// Posted, not sent: the message waits in the queue, so the frame that calls this runs to its end
// first.
void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

// Gives each test a fresh driver with the generated project loaded. The driver sits in an optional
// so that SetUp can build it after the project check and TearDown can destroy it at a fixed point.
class SceneDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(gametest::GeneratedProject().empty());
    driver.emplace();
    std::string strError;
    ASSERT_TRUE(driver->LoadProject(gametest::GeneratedProject(), strError)) << strError;
  }
  void TearDown() override { driver.reset(); }

  std::string Os(const std::string& strRelative) const { return driver->ProjectFolder() + "/" + strRelative; }

  std::optional<cSceneDriver> driver;
};

TEST_F(SceneDriverTest, StepsRunTheSceneWithTheScriptedWordsAndRecordTheSwitches) {
  std::vector<cInputWords> words0, words5;
  int nLive = 0;
  driver->SetSceneCreator(SCENE_TITLE, Creator(
                                           [](int nFrame) {
                                             // The switch is asked for in the third frame, which
                                             // still belongs to the title. The title therefore
                                             // takes the first three scripted words, the options
                                             // take {1, 0}, and the fifth step finds the script
                                             // used up and reads {0, 0}.
                                             if (nFrame == 2) g_SceneManager.m_nScene = SCENE_OPTION;
                                           },
                                           &words0, &nLive));
  driver->SetSceneCreator(SCENE_OPTION, Creator(nullptr, &words5, &nLive));
  driver->SetScript({{8, 0}, {0, 1}, {2, 2}, {1, 0}});
  driver->Start(SCENE_TITLE);
  ASSERT_NE(driver->Scene(), nullptr) << "the scene exists before the first step";
  EXPECT_EQ(nLive, 1);

  EXPECT_EQ(driver->StepN(5), 5);
  EXPECT_EQ(driver->Steps(), 5);
  EXPECT_EQ(words0, (std::vector<cInputWords>{{8, 0}, {0, 1}, {2, 2}}));
  EXPECT_EQ(words5, (std::vector<cInputWords>{{1, 0}, {0, 0}})) << "after the script, no input";
  EXPECT_EQ(driver->CurrentScene(), SCENE_OPTION);
  EXPECT_EQ(driver->SceneSwitches(), std::vector<int>{SCENE_OPTION});
  // Two scenes were created, so a count of 1 means that one of them has been destroyed.
  EXPECT_EQ(nLive, 1) << "the title's object went with the switch";
  EXPECT_FALSE(driver->CloseRequested());
}

TEST_F(SceneDriverTest, SoundsMusicAndResetsAreRecordedInOrder) {
  driver->SetSceneCreator(SCENE_TITLE, Creator([](int nFrame) {
    if (nFrame == 0) {
      RequestSE(1);
      plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 0, 0);
    }
    if (nFrame == 1) {
      cKeyInput keys;
      // Two direction bits at once. The call is expected to return 2, and the two 0 entries after
      // the 1 in the sound list below are its requests, as RequestUserSE(0) adds none.
      keys.m_wDirection = 4 | 1;
      EXPECT_EQ(PlayCursorSound(keys, 3, 0), 2);
      RequestUserSE(0);  // nothing
      RequestResetBgm();
      // The recorded pair is wParam then lParam, here {4, 7}; the second value is the one expected
      // in g_LiveProgress.
      plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 4, 7);
    }
  }));
  driver->Start(SCENE_TITLE);
  // The third frame requests nothing, so it would show a request that was recorded twice.
  driver->StepN(3);
  EXPECT_EQ(driver->SoundRequests(), (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(driver->MusicRequests(), (std::vector<std::pair<int, int>>{{0, 0}, {4, 7}}));
  EXPECT_EQ(driver->BgmResets(), 1);
  EXPECT_EQ(g_LiveProgress.m_nBgmNo, 7) << "the main window's handler keeps the stage's tune";

  driver->Start(SCENE_TITLE);
  EXPECT_TRUE(driver->SoundRequests().empty()) << "the records start again with Start";
  EXPECT_EQ(driver->BgmResets(), 0);
}

struct DialogCase {
  const char* szName;
  const char* szAnswer;  // "" cancels
  int nResult;
};

TEST_F(SceneDriverTest, OpenStageDialogsAreAnsweredInOrderAndAnEmptyAnswerCancels) {
  const DialogCase cases[] = {
      {"chosen", "data/stg4/meadow-1.stg4_000", 1},
      {"cancelled", "", 0},
      {"chosen again", "data/stg4/cavern-1.stg4_000", 1},
  };
  // The answers are queued up front and used in this order. Os is applied to real paths alone,
  // since an empty string with the folder put before it would no longer cancel.
  for (const DialogCase& c : cases) driver->AnswerOpenStage(c.szAnswer[0] ? Os(c.szAnswer) : "");
  std::vector<int> results;
  driver->SetSceneCreator(SCENE_TITLE, Creator([&](int nFrame) {
    // Four requests meet three answers, which makes the last one test the empty queue.
    if (nFrame < 4) results.push_back(RequestOpenStage());
  }));
  driver->Start(SCENE_TITLE);
  driver->StepN(4);
  ASSERT_EQ(results.size(), 4u);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(results[i], cases[i].nResult) << cases[i].szName;
  EXPECT_EQ(results[3], 0) << "no answer left cancels";
  EXPECT_EQ(driver->Dialogs(), std::vector<std::string>(4, "open stage"));
  // The fourth request was cancelled, so the stage from the third answer must still be the loaded
  // one.
  EXPECT_NE(g_StageData.m_strPath.find("cavern-1"), std::string::npos) << g_StageData.m_strPath;
  EXPECT_FALSE(driver->CloseRequested());
}

TEST_F(SceneDriverTest, TheNameDialogTakesTheScriptedNameAndAnEmptyOneLeavesIt) {
  driver->AnswerNameEntry("abc");
  driver->AnswerNameEntry("");
  std::vector<std::string> names;
  driver->SetSceneCreator(SCENE_OPTION, Creator([&](int nFrame) {
    if (nFrame >= 2) return;
    g_nTitleChoice = kTitleChoiceOptions;  // the dialog edits the options' name
    // Cleared before each request, so the 1 expected after SendMessage must come from this dialog
    // and not from the one before.
    g_bNameDlgDone = 0;
    plat::SendMessage(g_hWnd.load(), UM_NAMEENTRY, 0, 0);
    EXPECT_EQ(g_bNameDlgDone.load(), 1);
    names.push_back(g_OptionData.m_strRankName);
  }));
  // A start value unlike either answer: the first abc proves that the dialog wrote the name, the
  // second that the empty answer neither cleared it nor brought zzz back.
  g_OptionData.m_strRankName = "zzz";
  driver->Start(SCENE_OPTION);
  driver->StepN(2);
  EXPECT_EQ(names, (std::vector<std::string>{"abc", "abc"}));
  EXPECT_EQ(driver->Dialogs(), (std::vector<std::string>{"name entry", "name entry"}));
}

TEST_F(SceneDriverTest, BoxesAreRecordedAndAPostedCloseEndsTheSteps) {
  driver->SetSceneCreator(SCENE_TITLE, Creator([](int nFrame) {
    if (nFrame == 0) ErrorBoxF("%s の保存に失敗しました！", "user_data\\Option.dat");
    // Frames count from 0, so the close comes in the third frame and StepN returns 3 of the 10
    // steps asked for.
    if (nFrame == 2) PostClose();
  }));
  driver->Start(SCENE_TITLE);
  EXPECT_EQ(driver->StepN(10), 3) << "the frame that asked for the close is the last";
  EXPECT_TRUE(driver->CloseRequested());
  const std::vector<cRecordingBoxService::Box> boxes = driver->Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].strText, "user_data\\Option.dat の保存に失敗しました！");
  EXPECT_EQ(boxes[0].strCaption, "エラー");
  EXPECT_FALSE(driver->StepUntil([](const cSceneDriver&) { return false; }, 5));
}

TEST_F(SceneDriverTest, StagePlayRunsAfterAFileChosenInTheOpenDialog) {
  driver->AnswerOpenStage(Os("data/stg4/meadow-1.stg4_000"));
  driver->SetSceneCreator(SCENE_TITLE, Creator([](int nFrame) {
    if (nFrame != 0) return;
    // A failed ASSERT leaves just this lambda. The switch below is then never requested, and the
    // StepUntil of the test body fails in turn.
    ASSERT_EQ(RequestOpenStage(), 1);
    g_nTitleChoice = kTitleChoiceFreePlay;
    g_nPlayMode = PLAYMODE_FREE;
    // These assignments stand in for the title menu: the mode and the previous scene are set in
    // the same frame as the new scene id, before the driver carries out the switch.
    g_SceneManager.m_nPrevScene = SCENE_TITLE;
    g_SceneManager.m_nScene = SCENE_STAGE;
  }));
  driver->Start(SCENE_TITLE);
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_STAGE; }, 5));
  driver->StepN(120);
  EXPECT_EQ(driver->SceneSwitches(), std::vector<int>{SCENE_STAGE});
  ASSERT_NE(driver->Scene(), nullptr);
  // No creator was set for SCENE_STAGE, so this checks the scene that the driver makes by default.
  EXPECT_NE(dynamic_cast<cStageScene*>(driver->Scene()), nullptr) << "the stage-play scene of CreateGameScene";
  EXPECT_NE(g_pStageScene, nullptr);
  EXPECT_FALSE(driver->CloseRequested());
  EXPECT_NE(std::find(driver->TraceLines().begin(), driver->TraceLines().end(), "In SetStage"),
            driver->TraceLines().end());
}

// Stage play that, on its 30th frame of play, waits in the modal sub-loop for the decide button as
// a message with a key wait does.
class cWaitingStage : public cStageScene {
 public:
  void Run() override {
    cStageScene::Run();
    // The order of the two tests matters: the counter moves only while the state is STAGE_PLAY, so
    // frames before play do not count. It equals 30 once, so the wait is entered a single time.
    if (m_nState != STAGE_PLAY || ++m_nPlayFrames != 30) return;
    m_Modal = MODALREQUEST{1, 0, 1, 0, 0};
    // The serial is read on both sides of the loop, and the difference is the number of frames
    // presented while Run had not yet returned.
    nPresentsBefore = plat::window::PresentedFrameSerial();
    RunModalLoop();
    nPresentsAfter = plat::window::PresentedFrameSerial();
  }
  int m_nPlayFrames = 0;
  // Static, so the test can read the values without a pointer to the scene, which the driver owns.
  // They outlast a scene and must be zeroed before a run.
  static inline std::uint64_t nPresentsBefore = 0, nPresentsAfter = 0;
};

TEST_F(SceneDriverTest, TheStagesSubLoopRunsItsOwnFramesOnTheScriptAndItsSoundIsServed) {
  driver->AnswerOpenStage(Os("data/stg4/meadow-1.stg4_000"));
  driver->SetSceneCreator(SCENE_TITLE, Creator([](int nFrame) {
    if (nFrame != 0) return;
    ASSERT_EQ(RequestOpenStage(), 1);
    g_nTitleChoice = kTitleChoiceFreePlay;
    g_nPlayMode = PLAYMODE_FREE;
    g_SceneManager.m_nPrevScene = SCENE_TITLE;
    g_SceneManager.m_nScene = SCENE_STAGE;
  }));
  driver->SetSceneCreator(SCENE_STAGE, [] {
    auto pStage = std::make_unique<cWaitingStage>();
    // A creator of the test's own has to do this wiring itself: the stage scene gets the addresses
    // of the manager's scene ids, through which it can read and change the current, next and
    // previous scene.
    pStage->m_SceneIds = {&g_SceneManager.m_nScene, &g_SceneManager.m_nNextScene, &g_SceneManager.m_nPrevScene};
    cNewScene created;
    // The raw pointers are taken before the move below, because pStage is null afterwards.
    created.pStageScene = pStage.get();
    created.pnMeasuredFps = &pStage->m_nMeasuredFps;
    created.pScene = std::move(pStage);
    return created;
  });
  // Decide pressed once, long after the wait began: the sub-loop's frames read the script on.
  std::vector<cInputWords> script(400);
  // The press is word 301, but the test makes just 200 steps. It can be reached only if the
  // sub-loop's frames read words too; otherwise the wait would never see the button.
  script[300].wButton = 1;
  driver->SetScript(script);
  cWaitingStage::nPresentsBefore = cWaitingStage::nPresentsAfter = 0;
  driver->Start(SCENE_TITLE);
  const int nSteps = driver->StepN(200);
  // The frames inside the sub-loop do not count as steps: the step that contains the whole wait
  // counts as one.
  EXPECT_EQ(nSteps, 200);
  EXPECT_EQ(driver->CurrentScene(), SCENE_STAGE);
  EXPECT_FALSE(driver->CloseRequested());
  ASSERT_GT(cWaitingStage::nPresentsBefore, 0u) << "the wait began";
  // The wait begins before step 200 and ends with the press at word 301, so more than 100 frames
  // must have been presented in between.
  EXPECT_GT(cWaitingStage::nPresentsAfter - cWaitingStage::nPresentsBefore, 100u) << "the sub-loop's own frames";
  EXPECT_EQ(driver->SoundRequests(), std::vector<int>{12}) << "the message closed by the decide button";
}

// One press of the buttons (or a direction), then nothing: the menus take each press once.
void Press(cSceneDriver& driver, cInputWords words) { driver.SetScript({words}); }

TEST_F(SceneDriverTest, TheTitleOfTheProjectGoesToTheOptionsAndBackAndEndsTheProgram) {
  g_nTitleChoice = TITLE_OPTIONS;  // the cursor starts on the options row
  driver->Start(SCENE_TITLE);
  driver->StepN(20);
  Press(*driver, {0, 1});
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_OPTION; }, 40));
  driver->StepN(20);
  Press(*driver, {0, 2});
  ASSERT_TRUE(driver->StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_TITLE; }, 40));
  driver->StepN(20);
  Press(*driver, {8, 0});
  // One frame for the press and one with nothing held, so the decide press that follows is a new
  // one.
  driver->StepN(2);
  Press(*driver, {0, 1});
  // The predicate never holds, so this runs until the close or for 20 frames; false alone proves
  // nothing, and CloseRequested tells the two apart.
  EXPECT_FALSE(driver->StepUntil([](const cSceneDriver&) { return false; }, 20));
  EXPECT_TRUE(driver->CloseRequested()) << "the row after the options is the end";
  // Ending the program is not a scene switch, so the list holds just the way to the options and
  // back.
  EXPECT_EQ(driver->SceneSwitches(), (std::vector<int>{SCENE_OPTION, SCENE_TITLE}));
  EXPECT_EQ(driver->SoundRequests(), (std::vector<int>{1, 2, 0, 1})) << "decide, cancel, the cursor, decide";
  EXPECT_EQ(driver->MusicRequests().front(), (std::pair<int, int>{0, 0})) << "the title's music first";
  EXPECT_TRUE(driver->Boxes().empty());
}

TEST(SceneDriverRunsTest, ASecondDriverAfterAFirstFindsNothingLeftBehind) {
  ASSERT_FALSE(gametest::GeneratedProject().empty());
  // The window handle, the frame output and the current directory are noted before any driver
  // exists and compared after both are gone.
  const plat::HWND hBefore = g_hWnd.load();
  cFrameOutput* pOutputBefore = &FrameOutput().Get();
  char szBefore[plat::MAX_PATH] = {};
  ASSERT_NE(plat::GetCurrentDirectory(sizeof szBefore, szBefore), 0u);
  std::string strFirstFolder;
  for (int nRun = 0; nRun < 2; ++nRun) {
    cSceneDriver driver(static_cast<plat::DWORD>(1000 * nRun));
    std::string strError;
    ASSERT_TRUE(driver.LoadProject(gametest::GeneratedProject(), strError)) << strError;
    // In the first run this compares with an empty string; in the second it shows that each driver
    // works in a folder of its own.
    EXPECT_NE(driver.ProjectFolder(), strFirstFolder);
    strFirstFolder = driver.ProjectFolder();
    int nLive = 0;
    driver.SetSceneCreator(SCENE_TITLE, Creator(
                                            [](int nFrame) {
                                              if (nFrame == 0) RequestSE(2);
                                            },
                                            nullptr, &nLive));
    driver.Start(SCENE_TITLE);
    driver.StepN(3);
    EXPECT_EQ(driver.SoundRequests(), std::vector<int>{2}) << "run " << nRun;
    EXPECT_EQ(nLive, 1);
    // An empty report in the second run would mean that the start-up did not run again.
    EXPECT_FALSE(driver.ReportLines().empty()) << "the start-up's report of this run";
  }
  EXPECT_EQ(g_hWnd.load(), hBefore);
  EXPECT_EQ(&FrameOutput().Get(), pOutputBefore);
  char szAfter[plat::MAX_PATH] = {};
  ASSERT_NE(plat::GetCurrentDirectory(sizeof szAfter, szAfter), 0u);
  EXPECT_STREQ(szAfter, szBefore);
  // The loop assigned the variable in both runs, so it now names the second driver's folder, which
  // must have been deleted with the driver.
  EXPECT_FALSE(std::filesystem::exists(strFirstFolder));
  EXPECT_EQ(g_SceneManager.GetScene(SCENE_TITLE), nullptr);
  EXPECT_EQ(g_pStageScene, nullptr);
}

// The title in text mode (the project without its GameMode picture), 30 frames: the frame shown.
qmtest::XrgbPicture TextTitleFrame() {
  cSceneDriver driver;
  std::string strError;
  // EXPECT, since the ASSERT macros return without a value and cannot be used in a function that
  // returns a picture.
  EXPECT_TRUE(driver.LoadProject(gametest::GeneratedProject(), strError)) << strError;
  // Removed after the load and before Start: the driver's folder is its own copy, so the generated
  // project keeps the picture for the run between.
  std::filesystem::remove(driver.ProjectFolder() + "/bmp/GameMode.bmp");
  driver.Start(SCENE_TITLE);
  driver.StepN(30);
  EXPECT_FALSE(driver.CloseRequested());
  return qmtest::SurfacePicture(driver.PresentedFrame(), 640, 480);
}

TEST(SceneDriverRunsTest, ARunBetweenTwoEqualRunsChangesNothingOfTheSecond) {
  ASSERT_FALSE(gametest::GeneratedProject().empty());
  const qmtest::XrgbPicture first = TextTitleFrame();
  {
    // The title in picture mode to the options and back.
    cSceneDriver driver;
    std::string strError;
    ASSERT_TRUE(driver.LoadProject(gametest::GeneratedProject(), strError)) << strError;
    // The run between differs on purpose: it keeps the picture, moves the title's choice and
    // visits another scene. Its block ends before the second text run, so its driver is already
    // destroyed by then.
    g_nTitleChoice = TITLE_OPTIONS;
    driver.Start(SCENE_TITLE);
    driver.StepN(20);
    Press(driver, {0, 1});
    ASSERT_TRUE(driver.StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_OPTION; }, 40));
    driver.StepN(20);
    Press(driver, {0, 2});
    ASSERT_TRUE(driver.StepUntil([](const cSceneDriver& d) { return d.CurrentScene() == SCENE_TITLE; }, 40));
    driver.StepN(20);
  }
  const qmtest::XrgbPicture second = TextTitleFrame();
  // The sizes are asserted first, so a picture of another size is reported as such and not as
  // changed content.
  ASSERT_EQ(second.pixels.size(), first.pixels.size());
  EXPECT_TRUE(second.pixels == first.pixels) << "the picture menu's surface of the run between stayed";
}

TEST(SceneDriverLoadTest, AFolderThatIsNoProjectIsRefusedWithItsReason) {
  cSceneDriver driver;
  std::string strError;
  EXPECT_FALSE(driver.LoadProject("/nonexistent/qm-project", strError));
  EXPECT_NE(strError.find("no such folder"), std::string::npos) << strError;
  // The second refusal is a folder that exists but is empty, tried on the same driver after the
  // first refusal.
  char sz[] = "/tmp/qm-empty-XXXXXX";
  ASSERT_NE(::mkdtemp(sz), nullptr);
  EXPECT_FALSE(driver.LoadProject(sz, strError));
  EXPECT_FALSE(strError.empty());
  std::filesystem::remove_all(sz);
}

// ---- The presented frame in the display modes, and after a lost device

class SceneDriverDisplayTest : public ::testing::TestWithParam<cDriverDisplay> {};

TEST_P(SceneDriverDisplayTest, ThePresentedFrameIsWhatTheSceneDrewAlsoAfterALostDevice) {
  ASSERT_FALSE(gametest::GeneratedProject().empty());
  cSceneDriver driver;
  std::string strError;
  ASSERT_TRUE(driver.LoadProject(gametest::GeneratedProject(), strError, GetParam())) << strError;
  // The scene's action captures this by reference, so the new value set after the first check
  // changes what the next frames draw.
  int nColour = 40;
  driver.SetSceneCreator(SCENE_TITLE, Creator([&](int) {
    DDFill(&BackBuffer, static_cast<DWORD>(nColour));
    // A rectangle at (100, 50), 20 wide and 10 high. The sample point (105, 55) lies inside it and
    // (0, 0) outside.
    DDFillRect(&BackBuffer, 100, 50, 20, 10, 200);
  }));
  driver.Start(SCENE_TITLE);
  // Compares two views of the same frame, the driver's surface and the window's last presented
  // frame, at one point of the background and one of the rectangle.
  auto shown = [&] {
    const qmtest::XrgbPicture picture = qmtest::SurfacePicture(driver.PresentedFrame(), 640, 480);
    const plat::window::Frame frame = plat::window::LastPresentedFrame();
    EXPECT_EQ(frame.width, 640);
    // Leaves before the indexing below: 55 * 640 + 105 is pixel 35305, which a smaller picture
    // might not have.
    if (frame.width != 640 || picture.pixels.size() != 640u * 480u) return false;
    return frame.At(0, 0) == picture.pixels[0] && frame.At(105, 55) == picture.pixels[55 * 640 + 105] &&
           picture.pixels[0] != picture.pixels[55 * 640 + 105];
  };
  driver.Step();
  EXPECT_TRUE(shown());
  const std::uint32_t nFirst = qmtest::SurfacePicture(driver.PresentedFrame(), 640, 480).pixels[0];

  // The loss is injected in the D3D mode alone, so exactly one restore is expected there and none
  // in the other mode.
  if (GetParam().bD3D) driver.InjectDeviceLoss();
  nColour = 90;
  driver.StepN(2);
  EXPECT_EQ(driver.SurfaceRestores(), GetParam().bD3D ? 1 : 0);
  EXPECT_TRUE(shown());
  // A new background pixel shows that the scene was drawn again and that the picture is not the
  // one from before the loss.
  EXPECT_NE(qmtest::SurfacePicture(driver.PresentedFrame(), 640, 480).pixels[0], nFirst);
  EXPECT_FALSE(driver.CloseRequested());
}

// The two modes give the test names D3D32 and DD8.
INSTANTIATE_TEST_SUITE_P(Modes, SceneDriverDisplayTest,
                         ::testing::Values(cDriverDisplay{1, 32}, cDriverDisplay{0, 8}),
                         [](const ::testing::TestParamInfo<cDriverDisplay>& mode) {
                           return std::string(mode.param.bD3D ? "D3D" : "DD") + std::to_string(mode.param.nBpp);
                         });

}  // namespace
