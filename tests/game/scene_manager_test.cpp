/*
 * Drives the scene manager frame by frame with a fake clock, a recording frame output and scenes
 * that log what happens to them. A test sets the manager's scene id, the output's flags or the ini
 * values, then calls Step or one part of it such as PresentFrame, and compares the event list, the
 * clock or the posted messages with what it expects. Scenes and output write to the same list, so
 * the order between them can be checked too. The last tests run a scene by itself, without the
 * manager's Step, to check Init and the state table.
 */
#include "game/scene_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>
#include "base/frame_timer.h"
#include "base/key_input.h"
#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "dd/frame_output.h"
#include "base/system_ini.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/input/joystick.h"
#include "platform/input/keyboard.h"

namespace {

using Events = std::vector<std::string>;

// What the test scenes and the frame output did, in order.
Events g_Events;
// Called in every test scene's Run with its id.
std::function<void(int)> g_OnRun;

// Creation and deletion are logged as well as runs, so a test can tell from g_Events in which step
// the manager built or dropped a scene.
class cTestScene : public cScene {
 public:
  explicit cTestScene(int nId) : m_nId(nId) { g_Events.push_back("create " + std::to_string(nId)); }
  ~cTestScene() override { g_Events.push_back("delete " + std::to_string(m_nId)); }
  void Run() override {
    g_Events.push_back("run " + std::to_string(m_nId));
    // The run is logged before the hook is called, so it stays in the list even when the hook
    // throws.
    if (g_OnRun) g_OnRun(m_nId);
  }

  int m_nId;
  // Starts at -1 so that a 0 read later proves the manager wrote through pnMeasuredFps.
  int m_nMeasuredFps = -1;
};

// The display side: records its calls; the frame wait's rounds move the fake clock on by 1 ms.
class cRecordingOutput : public cFrameOutput {
 public:
  bool IsDirect3D() override { return bDirect3D; }
  bool IsWindowed() override { return bWindowed; }
  bool IsNoFlip() override { return bNoFlip; }
  // Lets a frame wait come to an end under the fake clock: a wait of 16 ms takes 16 rounds.
  void OnFrameWait() override {
    if (pClock) pClock->Advance(1);
  }
  bool IsPrimaryLost() override {
    g_Events.push_back("lost?");
    return bLost;
  }
  bool Restore() override {
    g_Events.push_back("restore");
    return bRestoreOk;
  }
  bool RestoreSurfaceLists() override {
    g_Events.push_back("restore lists");
    return bListsOk;
  }
  // A result of 0 stands for a lost Direct3D device.
  int Present() override {
    g_Events.push_back("present");
    return nPresent;
  }
  void WaitForVerticalBlank() override { g_Events.push_back("vblank"); }
  void BltToWindow() override { g_Events.push_back("blt window"); }
  void BltToPrimary() override { g_Events.push_back("blt primary"); }
  void Flip() override { g_Events.push_back("flip"); }
  // Kept apart from g_Events, so the text doesn't disturb tests that compare the whole event list.
  void DrawFpsText(const char* szText) override { fpsTexts.emplace_back(szText); }

  // The defaults describe a DirectDraw window with nothing lost and restores that succeed. A test
  // changes just the flags it is about.
  bool bDirect3D = false, bWindowed = true, bNoFlip = false;
  bool bLost = false, bRestoreOk = true, bListsOk = true;
  int nPresent = 1;
  plat::FakeClock* pClock = nullptr;
  std::vector<std::string> fpsTexts;
};

// A scene manager of its own with the test scenes for every id, the recording output, a fake clock,
// 60 frames per second, the report and trace log in a temporary folder and a main window.
class SceneManagerTest : public logtest::LogFixture {
 protected:
  // Puts the globals that the frame code reads to known values, since they outlive a single test.
  // The ini is saved first because tests overwrite parts of it.
  void SetUp() override {
    LogFixture::SetUp();
    m_savedIni = g_SystemIni;
    g_SystemIni.m_nShowFps = 0;
    g_SystemIni.m_nVSync = 0;
    // In whole milliseconds 1000 / 60 is 16, the period the timing tests count on.
    g_nFrameRate = 60;
    g_KeyConfig = KEYCONFIG{};
    plat::input::ReleaseAllKeys();
    plat::input::ClearJoystickSnapshots();
    ResetFrameTimers();
    g_Events.clear();
    g_OnRun = nullptr;
    output.pClock = &clock;
    FrameOutput().Install(&output);
    // The manager already exists as a member, so the factory has to be set here, before the first
    // Step asks for a scene.
    manager->SetSceneFactory(Create);
  }
  void TearDown() override {
    // The manager goes first, while the output is still installed. Scenes that are left log their
    // deletion now.
    manager.reset();
    // The installed pointer refers to a member of this fixture and must not outlive it.
    FrameOutput().Install(nullptr);
    g_OnRun = nullptr;
    g_SystemIni = m_savedIni;
    g_nFrameRate = 0;
    g_KeyConfig = KEYCONFIG{};
    plat::input::ReleaseAllKeys();
    ResetFrameTimers();
    LogFixture::TearDown();
  }

  static cNewScene Create(int nId) {
    auto pScene = std::make_unique<cTestScene>(nId);
    cNewScene created;
    if (nId == SCENE_STAGE) {
      // Both pointers are taken before pScene is moved from. They stay valid afterwards, because
      // the move hands over ownership and leaves the scene at its address.
      created.pStageScene = StageToken(pScene.get());
      created.pnMeasuredFps = &pScene->m_nMeasuredFps;
    }
    created.pScene = std::move(pScene);
    return created;
  }
  // The stage scene's class is stage play's; here the test scene's address stands for it.
  static cStageContext* StageToken(cScene* pScene) { return reinterpret_cast<cStageContext*>(pScene); }

  // The cast holds because the scenes in these tests all come from Create, which builds
  // cTestScene. Null stays null.
  cTestScene* Scene(int nId) const { return static_cast<cTestScene*>(manager->GetScene(nId)); }
  // Only the events with this prefix.
  static Events Only(const std::string& strPrefix) {
    Events picked;
    for (const std::string& e : g_Events) {
      // Searching backwards from position 0 can match only at the start of the string. "restore"
      // therefore also picks "restore lists", and "blt" picks both blits.
      if (e.rfind(strPrefix, 0) == 0) picked.push_back(e);
    }
    return picked;
  }

  // The scenes' own events: created, deleted, run.
  static Events SceneEvents() {
    Events picked;
    for (const std::string& e : g_Events) {
      if (e.rfind("create ", 0) == 0 || e.rfind("delete ", 0) == 0 || e.rfind("run ", 0) == 0) picked.push_back(e);
    }
    return picked;
  }

  plat::FakeClock clock{100000};
  cRecordingOutput output;
  // An optional, so that TearDown can destroy the manager at a chosen point instead of together
  // with the other members.
  std::optional<cSceneManager> manager{std::in_place};

 private:
  SystemIni m_savedIni;
};

TEST_F(SceneManagerTest, FramePeriodIs16msAndLatenessIsNotMadeUp) {
  std::vector<plat::DWORD> starts;
  g_OnRun = [&](int) {
    starts.push_back(clock.Now());
    if (starts.size() == 2) clock.Advance(30);  // the second frame's work overruns its period
  };
  for (int i = 0; i < 5; ++i) ASSERT_EQ(manager->Step(), 1);
  // The second frame starts at 100016 and its work ends at 100046, so the third starts at once.
  // The fourth follows a full 16 ms later at 100062, not at 100048 where the old rhythm would have
  // put it.
  EXPECT_EQ(starts, (std::vector<plat::DWORD>{100000, 100016, 100046, 100062, 100078}));
}

TEST_F(SceneManagerTest, FrameWaitByDisplayAndVSync) {
  struct Case {
    bool bDirect3D;
    int nVSync;
    bool bWaits;
  };
  // m_nVSync turns the timed wait off only under Direct3D. With DirectDraw both 0 and 1 wait.
  const Case cases[] = {{false, 0, true}, {false, 1, true}, {true, 0, true}, {true, 1, false}, {true, 2, false}};
  for (const Case& c : cases) {
    // Makes each case independent of the frame time left by the one before.
    ResetFrameTimers();
    output.bDirect3D = c.bDirect3D;
    g_SystemIni.m_nVSync = c.nVSync;
    const plat::DWORD start = clock.Now();
    // After a reset the first call returns at once and the second waits out the period, so two
    // calls cost 16 ms and not 32.
    WaitFrame();
    WaitFrame();
    EXPECT_EQ(clock.Now() - start, c.bWaits ? 16u : 0u) << c.bDirect3D << c.nVSync;
  }
}

TEST_F(SceneManagerTest, FpsTextMeanChangesOnceEvery16Frames) {
  g_SystemIni.m_nShowFps = 1;
  int nFrame = 0;
  g_OnRun = [&](int) {
    // Frames 0 to 15 take 0 to 7 ms twice over, 56 ms in all. Frames 16 to 31 take 10 ms each, 160
    // ms in all. Each stays under the 16 ms period, so no frame is late.
    clock.Advance(nFrame < 16 ? static_cast<plat::DWORD>(nFrame % 8) : 10);  // work time of the frame
    ++nFrame;
  };
  for (int i = 0; i < 33; ++i) manager->Step();
  ASSERT_EQ(output.fpsTexts.size(), 33u);
  // The mean is renewed with the 16th frame, so text 15 is the first to show it and text 31 shows
  // the next, 160 >> 4 = 10. The number before the bracket stays 0 because 33 frames of 16 ms
  // don't fill the first second.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(output.fpsTexts[static_cast<std::size_t>(i)], "FPS 0( 0)") << i;
  for (int i = 15; i < 31; ++i) EXPECT_EQ(output.fpsTexts[static_cast<std::size_t>(i)], "FPS 0( 3)") << i;  // 56 >> 4
  EXPECT_EQ(output.fpsTexts[31], "FPS 0(10)");
  EXPECT_EQ(output.fpsTexts[32], "FPS 0(10)");
}

TEST_F(SceneManagerTest, NoFpsTextWhenShowFpsIsOff) {
  for (int i = 0; i < 20; ++i) manager->Step();
  EXPECT_TRUE(output.fpsTexts.empty());
}

TEST_F(SceneManagerTest, FirstStepCreatesTheTitleScene) {
  manager->Step();
  EXPECT_EQ(Only("create"), (Events{"create 0"}));
  EXPECT_EQ(Only("run"), (Events{"run 0"}));
  EXPECT_EQ(g_pStageScene, nullptr);
}

TEST_F(SceneManagerTest, StartFileCreatesOnlyStagePlay) {
  // Set before the first Step, so scene 0 is never asked for.
  manager->m_nScene = 4;
  manager->Step();
  manager->Step();
  EXPECT_EQ(Only("create"), (Events{"create 4"}));
  EXPECT_EQ(Only("run"), (Events{"run 4", "run 4"}));
  EXPECT_EQ(g_pStageScene, StageToken(Scene(4)));
  EXPECT_EQ(Scene(4)->m_nMeasuredFps, 0);  // the frame rate of the first second, stored each step
}

TEST_F(SceneManagerTest, LeavingStagePlayDeletesItBeforeTheNextSceneRuns) {
  manager->m_nScene = 4;
  manager->Step();
  // The scene asks for the change from inside its own Run. Deleting it there would destroy an
  // object whose method is still running, so the manager has to put it off.
  g_OnRun = [this](int nId) {
    if (nId == 4) {  // the end of the stage's fade-out
      manager->m_nPrevScene = 4;
      manager->m_nScene = 1;
    }
  };
  manager->Step();
  EXPECT_NE(g_pStageScene, nullptr);  // it lives until the next step
  g_Events.clear();
  manager->Step();
  // The old scene is gone before the new one is built, so the two never exist side by side.
  EXPECT_EQ(SceneEvents(), (Events{"delete 4", "create 1", "run 1"}));
  EXPECT_EQ(g_pStageScene, nullptr);
  EXPECT_EQ(manager->GetScene(4), nullptr);
}

TEST_F(SceneManagerTest, SceneIdsWithoutASceneRunNothing) {
  manager->m_nScene = 2;
  manager->Step();
  // Only 3 gets an empty result from the factory. For 6 and -1 it would build a scene, so the
  // absence of a run there is the manager's own doing.
  manager->SetSceneFactory([](int nId) { return nId == 3 ? cNewScene{} : Create(nId); });
  for (int nId : {3, 6, -1}) {
    g_Events.clear();
    manager->m_nScene = nId;
    EXPECT_EQ(manager->Step(), 1);
    EXPECT_EQ(Only("run"), Events{}) << nId;
  }
  EXPECT_EQ(manager->GetScene(2), nullptr);  // deleted all the same
}

TEST_F(SceneManagerTest, SceneThatCannotBeAllocatedIsNotRun) {
  manager->SetSceneFactory([](int) -> cNewScene { throw std::bad_alloc(); });
  EXPECT_EQ(manager->Step(), 1);
  EXPECT_EQ(Only("run"), Events{});
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].strText, "メモリが不足しています！");
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  // WM_CLOSE is only posted, so the step carries on to its end without a scene.
  EXPECT_EQ(Only("blt"), (Events{"blt window"}));  // the frame is still presented
}

TEST_F(SceneManagerTest, TextExceptionsCloseTheProgramAndTheStepGoesOn) {
  TraceOn();
  manager->SetSceneFactory([](int) -> cNewScene { throw "scene creation failed"; });
  EXPECT_EQ(manager->Step(), 1);
  EXPECT_NE(TraceText().find("scene creation failed"), std::string::npos);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  EXPECT_EQ(Only("blt"), (Events{"blt window"}));

  manager->SetSceneFactory(Create);
  // Creation failed in the step before, so the scene is created now and its Run is reached. This
  // also covers std::string, where the first half threw a plain char pointer.
  g_OnRun = [](int) { throw std::string("scene run failed"); };
  EXPECT_EQ(manager->Step(), 1);
  EXPECT_NE(TraceText().find("scene run failed"), std::string::npos);
  // Again 1 and not 2, since the earlier call took the first message out of the queue.
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

TEST_F(SceneManagerTest, LostDirectDrawSurfaces) {
  struct Case {
    bool bDirect3D, bLost, bRestoreOk, bListsOk;
    int nResult;
    Events restoreCalls;
  };
  // Restoring goes in two stages, and the surface lists are tried only once the first has
  // succeeded. The last case sets bLost under Direct3D, where the question isn't even asked.
  const Case cases[] = {
      {false, false, true, true, 1, {"lost?"}},
      {false, true, true, true, 1, {"lost?", "restore", "restore lists"}},
      {false, true, false, true, 0, {"lost?", "restore"}},
      {false, true, true, false, 0, {"lost?", "restore", "restore lists"}},
      {true, true, false, false, 1, {}},
  };
  for (const Case& c : cases) {
    output.bDirect3D = c.bDirect3D;
    output.bLost = c.bLost;
    output.bRestoreOk = c.bRestoreOk;
    output.bListsOk = c.bListsOk;
    g_Events.clear();
    EXPECT_EQ(manager->Step(), c.nResult);
    Events restoreCalls = Only("lost?");
    for (const std::string& e : Only("restore")) restoreCalls.push_back(e);
    EXPECT_EQ(restoreCalls, c.restoreCalls);
    // A failed restore ends the step before anything else of the frame.
    EXPECT_EQ(Only("run").size(), c.nResult == 1 ? 1u : 0u);
    // Counts blits and presents together, because the Direct3D case ends in Present and the others
    // in a window blit.
    EXPECT_EQ(Only("blt").size() + Only("present").size(), c.nResult == 1 ? 1u : 0u);
  }
}

TEST_F(SceneManagerTest, PresentFrameByDisplayMode) {
  struct Case {
    const char* szName;
    bool bWindowed, bNoFlip, bStage;
    int nFrameRate;
    Events calls;
  };
  // A stage above 60 frames per second must not be held back by the display: 61 drops the vertical
  // blank wait in a window and replaces the flip by a blit in full screen. Without a stage even
  // 120 still waits.
  const Case cases[] = {
      {"window", true, false, false, 60, {"vblank", "blt window"}},
      {"window, no stage at 120", true, false, false, 120, {"vblank", "blt window"}},
      {"window, stage at 60", true, false, true, 60, {"vblank", "blt window"}},
      {"window, stage at 61", true, false, true, 61, {"blt window"}},
      {"full screen", false, false, false, 60, {"flip"}},
      {"full screen, no flip", false, true, false, 60, {"blt primary"}},
      {"full screen, stage at 60", false, false, true, 60, {"flip"}},
      {"full screen, stage at 61", false, false, true, 61, {"blt primary"}},
  };
  for (const Case& c : cases) {
    output.bWindowed = c.bWindowed;
    output.bNoFlip = c.bNoFlip;
    manager->SwitchScene(c.bStage ? 4 : 0);
    g_nFrameRate = c.nFrameRate;
    // Switching scenes logs creations and deletions, which would spoil the comparison of the whole
    // list below.
    g_Events.clear();
    manager->PresentFrame();
    EXPECT_EQ(g_Events, c.calls) << c.szName;
  }
}

Events g_WindowRequests;
// Notes the message number and drops the rest, so nothing is rebuilt in the test.
plat::LRESULT RecordRequests(plat::HWND, plat::UINT msg, plat::WPARAM, plat::LPARAM) {
  g_WindowRequests.push_back(std::to_string(msg));
  return 0;
}

TEST_F(SceneManagerTest, LostDirect3DDeviceIsRebuiltByTheMainWindow) {
  const plat::HWND hRequests = plat::CreateWindowHandle(RecordRequests);
  ASSERT_TRUE(hRequests);
  g_hWnd = hRequests;
  // Creating the window may already have sent messages, so the list is emptied just before the
  // part under test.
  g_WindowRequests.clear();
  output.bDirect3D = true;
  manager->PresentFrame();
  EXPECT_EQ(g_WindowRequests, Events{});
  // From here Present reports failure, and the manager sends one request to g_hWnd. The first
  // PresentFrame, with a result of 1, sent none.
  output.nPresent = 0;
  manager->PresentFrame();
  EXPECT_EQ(g_WindowRequests, Events{std::to_string(plat::WM_USER + 100)});
  EXPECT_EQ(Only("present").size(), 2u);
  // The fixture's window goes back into the global before the recording one is destroyed, so
  // g_hWnd never holds a dead handle.
  g_hWnd = hWnd;
  plat::DestroyWindow(hRequests);
}

TEST_F(SceneManagerTest, ReadInputInBothLayouts) {
  cArray<cKeyInput> input(2);
  plat::input::SetKeyDown(plat::VK_LEFT, true);
  plat::input::SetKeyDown('J', true);
  manager->ReadInput(input);
  EXPECT_EQ(input.At(0).m_wDirection, 1);  // the fixed layout
  EXPECT_EQ(input.At(1).m_nDirCode, 0);    // only the first player is read

  SetDefaultKeyConfig(g_KeyConfig);
  g_KeyConfig.Entries[1].wCode = 'J';  // right on J
  // Moves this entry to a key that isn't down. VK_LEFT is still held, so a direction of exactly 2
  // shows that the fixed layout no longer counts.
  g_KeyConfig.Entries[0].wCode = 'K';
  g_KeyConfig.bEnabled = 1;
  manager->ReadInput(input);
  EXPECT_EQ(input.At(0).m_wDirection, 2);
  EXPECT_EQ(input.At(0).m_nDirCode, 6);
}

TEST_F(SceneManagerTest, ReadInputTakesTheProgramTable) {
  plat::input::SetKeyDown(plat::VK_DOWN, true);
  plat::input::SetKeyDown('X', true);
  manager->Step();
  EXPECT_EQ(g_KeyInput.At(0).m_wDirection, 8);
  EXPECT_EQ(g_KeyInput.At(0).m_wButton, 2);
  // SetUp doesn't reset this global table, so the keys read here would stay in it for later tests.
  g_KeyInput.At(0) = cKeyInput();
}

TEST_F(SceneManagerTest, ReleaseScenesDeletesWhatIsLeft) {
  manager->m_nScene = 4;
  manager->Step();
  manager->ReleaseScenes();
  EXPECT_EQ(Only("delete"), (Events{"delete 4"}));
  EXPECT_EQ(g_pStageScene, nullptr);
  // A second release finds nothing to delete, so it may be called again without harm.
  manager->ReleaseScenes();
  EXPECT_EQ(Only("delete").size(), 1u);
}

// --- The scene base -----------------------------------------------------------------------------

class cStatesScene : public cScene {
 public:
  // States are numbered in the order they are added, so StateA is 0 and StateB is 1.
  cStatesScene() {
    AddState(&cStatesScene::StateA);
    AddState(&cStatesScene::StateB);
  }
  void Init() override {
    calls.push_back("init");
    // Thrown after the call is logged, so the list shows Init even when it fails.
    if (bThrowInInit) throw "init failed";
  }
  void Run() override { RunState(); }
  void StateA() {
    calls.push_back("A");
    // Takes effect at the next Run, as a call to RunState runs a single state.
    m_nState = 1;
  }
  void StateB() { calls.push_back("B"); }

  bool bThrowInInit = false;
  Events calls;
};

TEST_F(SceneManagerTest, SceneRunsInitOnceThenItsStates) {
  cStatesScene scene;
  EXPECT_EQ(scene.m_nState, -1);
  for (int i = 0; i < 3; ++i) scene.Run();
  // The first Run does both Init and StateA. StateA then selects state 1, which never changes it,
  // so the other two runs give B.
  EXPECT_EQ(scene.calls, (Events{"init", "A", "B", "B"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);
}

TEST_F(SceneManagerTest, FaultInInitClosesTheProgramAndTheFirstStateStillRuns) {
  TraceOn();
  cStatesScene scene;
  scene.bThrowInInit = true;
  scene.Run();
  // A failed Init doesn't leave the index at -1: state 0 runs in the same call, while the close
  // request waits in the queue.
  EXPECT_EQ(scene.calls, (Events{"init", "A"}));
  EXPECT_NE(TraceText().find("init failed"), std::string::npos);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

TEST_F(SceneManagerTest, BadStateIndexRunsTheFirstStateAndCloses) {
  cStatesScene scene;
  // Only 0 and 1 exist. As 7 isn't -1 either, Init is skipped, and RunState falls back to state 0.
  scene.m_nState = 7;
  scene.Run();
  EXPECT_EQ(scene.calls, (Events{"A"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

}  // namespace
