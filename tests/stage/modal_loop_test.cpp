#include "stage/modal_loop.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/key_input.h"
#include "data/command.h"
#include "data/progress_data.h"
#include "data/replay_data.h"
#include "data/system_data.h"
#include "flow/flow_commands.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "stage/generated_stage.h"
#include "stage/headless_driver.h"
#include "stage/stage_scene.h"

namespace {

using Words = std::vector<cInputWords>;

constexpr std::uint16_t kDecide = 1;
constexpr std::uint16_t kCancel = 2;
// A loop still running after this many frames has missed its end: the test stops it.
constexpr int kRunaway = 2000;

Words Buttons(std::initializer_list<std::uint16_t> buttons) {
  Words words;
  for (const std::uint16_t w : buttons) words.push_back({0, w});
  return words;
}

Words Then(Words a, const Words& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Words Held(int n, std::uint16_t wButton) { return Words(static_cast<std::size_t>(n), cInputWords{0, wButton}); }

// A scene that enters play at its first frame and runs what the test gives it in one play frame.
class LoopScene : public cStageScene {
 public:
  void Run() override {
    if (m_nState < 0) {
      m_nState = STAGE_PLAY;
      return;
    }
    if (fnPlay) std::exchange(fnPlay, {})(*this);
  }
  std::function<void(LoopScene&)> fnPlay;
};

class ModalLoopTest : public ::testing::Test {
 protected:
  ModalLoopTest() {
    driver.SetStageFactory([this] {
      auto p = std::make_unique<LoopScene>();
      scene = p.get();
      return p;
    });
    driver.Start(eDriverMode::Free);
    driver.Step();
    SetHook({});
  }

  // Hooks the sub-loop frames; a loop that runs away is ended by a WM_QUIT.
  void SetHook(std::function<void(int)> fnHook) {
    driver.SetModalHook([fnHook](int nFrame) {
      if (fnHook) fnHook(nFrame);
      if (nFrame == kRunaway) {
        ADD_FAILURE() << "the sub-loop did not end";
        plat::PostThreadMessage(plat::GetCurrentThreadId(), plat::WM_QUIT, 0, 0);
      }
    });
  }

  // One play frame with player 0's words `play` that runs fn; the sub-loops read `script`.
  void PlayFrame(std::function<void(LoopScene&)> fn, Words script = {}, cInputWords play = {}) {
    driver.SetScript(Words(static_cast<std::size_t>(driver.PlayFrames()) + 1, play));
    driver.SetModalScript(std::move(script));
    scene->fnPlay = std::move(fn);
    m_nFramesBefore = driver.ModalFrames();
    m_nLogBefore = driver.CallLog().size();
    driver.Step();
    // A quit left by a failed case ends no later loop.
    plat::MSG msg;
    while (plat::PeekMessage(&msg, plat::NULL_HWND, plat::WM_QUIT, plat::WM_QUIT, plat::PM_REMOVE)) {
    }
  }
  void RunRequest(const MODALREQUEST& request, Words script = {}, cInputWords play = {}) {
    PlayFrame(
        [request](LoopScene& s) {
          s.m_Modal = request;
          s.RunModalLoop();
        },
        std::move(script), play);
  }

  // Frames the last play frame's sub-loops ran, and what they drew and played.
  int Frames() const { return driver.ModalFrames() - m_nFramesBefore; }
  int Draws() const { return CountLog("draw 0 0"); }
  std::vector<int> Sounds() const {
    std::vector<int> sounds;
    for (std::size_t i = m_nLogBefore; i < driver.CallLog().size(); ++i) {
      const std::string& line = driver.CallLog()[i];
      if (line.rfind("sound 0 ", 0) == 0) sounds.push_back(std::stoi(line.substr(8)));
    }
    return sounds;
  }
  int CountLog(const std::string& strLine) const {
    int n = 0;
    for (std::size_t i = m_nLogBefore; i < driver.CallLog().size(); ++i) n += driver.CallLog()[i] == strLine ? 1 : 0;
    return n;
  }

  cHeadlessDriver driver{1000};
  LoopScene* scene = nullptr;

 private:
  int m_nFramesBefore = 0;
  std::size_t m_nLogBefore = 0;
};

// A timed request of n frames draws and presents n frames; the loop ends on the next pass
// without drawing. The delay comes first; counts at the bottom of the range saturate.
TEST_F(ModalLoopTest, TimedRequestsDrawTheirFrames) {
  struct Case {
    MODALREQUEST request;
    int nDraws;
    int nLeft;  // nFrames after the loop
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0}, 0, -1},          {{0, 0, 0, 1, 0}, 1, -1},         {{2, 0, 0, 5, 0}, 5, -1},
      {{4, 0, 0, 30, 0}, 30, -1},        {{1, 10, 0, 3, 0}, 13, -1},       {{0, 0, 0, -5, 0}, 0, -6},
      {{0, 0, 0, INT_MIN, 0}, 0, INT_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.nFrames);
    const int nPresents = driver.Presents();
    RunRequest(c.request);
    EXPECT_EQ(Draws(), c.nDraws);
    EXPECT_EQ(Frames(), c.nDraws + 1);
    EXPECT_EQ(driver.Presents() - nPresents, c.nDraws + 1);  // and the step's own
    EXPECT_EQ(scene->m_Modal.nFrames, c.nLeft);
    EXPECT_EQ(scene->m_Modal.nDelay, 0);
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(scene->m_bHoldDecide, 0);
  }
}

// Decide ends a decide wait only as a new press: held in the previous frame, or when the wait
// started (in the play frame's words or still held from an earlier end), it must be released
// first; a message's delay of 10 frames takes no decide.
TEST_F(ModalLoopTest, DecideWaitsEndOnANewPress) {
  struct Case {
    const char* szName;
    MODALREQUEST request;
    Words script;
    std::uint16_t wPlayButton;
    int bHoldDecide;
    int nEndFrame;
    int nSound;
  };
  const MODALREQUEST kWait{0, 0, 1, 0, 0};
  const MODALREQUEST kMessage{1, 0, 1, 0, 0};
  const MODALREQUEST kDelayed{1, 10, 1, 0, 0};
  const Case cases[] = {
      {"a press", kWait, Buttons({0, 0, kDecide}), 0, 0, 3, 1},
      {"a press at once", kWait, Buttons({kDecide}), 0, 0, 1, 1},
      {"a message closes", kMessage, Buttons({0, kDecide}), 0, 0, 2, 12},
      {"an effect", {2, 0, 1, 0, 0}, Buttons({kDecide}), 0, 0, 1, 1},
      {"held in the play frame", kMessage, Buttons({kDecide, kDecide, kDecide, 0, kDecide}), kDecide, 0, 5, 12},
      {"held from an earlier end", kWait, Buttons({kDecide, 0, kDecide}), 0, 1, 3, 1},
      {"another button first", kWait, Buttons({kCancel, 0, kDecide}), 0, 0, 3, 1},
      {"pressed in the delay", kDelayed, Then(Then(Buttons({kDecide}), Held(10, 0)), Buttons({kDecide})), 0, 0, 12, 12},
      {"pressed when it ends", kDelayed, Then(Held(10, 0), Buttons({kDecide})), 0, 0, 11, 12},
      {"held over its end", kDelayed, Then(Then(Held(4, 0), Held(11, kDecide)), Buttons({0, kDecide})), 0, 0, 17, 12},
      {"no delay asked", {1, 0, 1, 0, 0}, Buttons({kDecide}), 0, 0, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    scene->m_bHoldDecide = c.bHoldDecide;
    RunRequest(c.request, c.script, {0, c.wPlayButton});
    EXPECT_EQ(Frames(), c.nEndFrame);
    EXPECT_EQ(Draws(), c.nEndFrame - 1);
    EXPECT_EQ(Sounds(), std::vector<int>{c.nSound});
    EXPECT_EQ(scene->m_bHoldDecide, 1);
  }
}

// The loop reads a private copy of the input: the play state's words, rings, key histories and
// button latch are as they were.
TEST_F(ModalLoopTest, PlayHistoriesAreKept) {
  cKeyInput& input = g_KeyInput.At(0);
  for (const std::uint16_t w : {1, 1, 4, 0, 2}) {
    input.m_wDirection = w;
    input.m_wButton = static_cast<std::uint16_t>(w & 3);
    input.RecordHistory();
    input.RecordKeyHistories();
  }
  input.m_bButtonLatch = 1;
  const cKeyInput before = input;
  PlayFrame([&](LoopScene& s) {
    // The driver has put the play frame's words in; the loop starts from the state above.
    g_KeyInput.At(0) = before;
    s.m_Modal = {0, 0, 1, 0, 0};
    s.RunModalLoop();
    const cKeyInput& after = g_KeyInput.At(0);
    EXPECT_EQ(after.m_wDirection, before.m_wDirection);
    EXPECT_EQ(after.m_wButton, before.m_wButton);
    EXPECT_EQ(after.m_bButtonLatch, before.m_bButtonLatch);
    EXPECT_EQ(after.m_nHistoryPos, before.m_nHistoryPos);
    for (std::size_t n = 0; n < 2; ++n) {
      for (std::size_t i = 0; i < kHistoryRingSize; ++i) {
        EXPECT_EQ(after.m_WordHistory[n][i].wWord, before.m_WordHistory[n][i].wWord);
        EXPECT_EQ(after.m_WordHistory[n][i].nFrames, before.m_WordHistory[n][i].nFrames);
      }
    }
    for (const auto pHistories : {&cKeyInput::m_DirHistory, &cKeyInput::m_ButtonHistory}) {
      const auto& a = after.*pHistories;
      const auto& b = before.*pHistories;
      ASSERT_EQ(a.size(), b.size());
      for (std::size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].size(), b[k].size());
        for (std::size_t i = 0; i < a[k].size(); ++i) {
          EXPECT_EQ(a[k][i].bPressed, b[k][i].bPressed);
          EXPECT_EQ(a[k][i].nFrames, b[k][i].nFrames);
        }
      }
    }
  }, Buttons({0, kCancel, 0, 4, 0, kDecide}));
  EXPECT_EQ(Frames(), 6);
}

// F1 inside a sub-loop saves the replay and that frame neither counts nor draws.
TEST_F(ModalLoopTest, AReplayKeySkipsTheFrame) {
  const int bSavedRecord = g_SystemData.m_bRecordReplay;
  const cArray<short> savedDir = g_Replay.m_DirValue;
  g_SystemData.m_bRecordReplay = 1;
  g_Replay.m_DirValue.assign(1, 0);
  SetHook([this](int nFrame) { driver.SetKey(plat::VK_F1, nFrame == 2); });
  RunRequest({0, 0, 0, 3, 0});
  g_SystemData.m_bRecordReplay = bSavedRecord;
  g_Replay.m_DirValue = savedDir;
  EXPECT_EQ(Frames(), 5);
  EXPECT_EQ(Draws(), 3);
  EXPECT_EQ(driver.SaveRequests(), std::vector<int>{0});
}

// While the loop runs, the draw keeps characters whose death it showed; the flag is put back.
TEST_F(ModalLoopTest, DeadCharactersStayListedInside) {
  std::vector<int> seen;
  SetHook([&](int) { seen.push_back(scene->m_bKeepDeadCharas); });
  RunRequest({0, 0, 0, 2, 0});
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(scene->m_bKeepDeadCharas, 0);
}

// A quit flag set before the request: the loop returns 0 at once.
TEST_F(ModalLoopTest, AQuitBeforeTheRequestShowsNothing) {
  int nResult = -1;
  PlayFrame([&](LoopScene& s) {
    s.m_bQuit = 1;
    s.m_Modal = {0, 0, 1, 0, 0};
    nResult = ModalLoopProc(s);
    s.RunModalLoop();
  });
  EXPECT_EQ(nResult, 0);
  EXPECT_EQ(Frames(), 0);
  EXPECT_EQ(Draws(), 0);
}

// The close, while a sub-loop runs: the scene's quit flag and the loop's end, under one lock; the
// loop ends at its next pass. Without a loop the close is the normal one.
TEST_F(ModalLoopTest, TheCloseEndsTheRunningLoop) {
  EXPECT_FALSE(IsModalLoopActive());
  EXPECT_FALSE(EndModalLoopOnClose());
  std::vector<bool> active;
  SetHook([&](int nFrame) {
    active.push_back(IsModalLoopActive());
    if (nFrame == 3) {
      EXPECT_TRUE(EndModalLoopOnClose());
    }
  });
  RunRequest({1, 10, 1, 0, 0});
  EXPECT_EQ(Frames(), 3);
  EXPECT_EQ(Draws(), 3);
  EXPECT_EQ(active, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(scene->m_bQuit.load(), 1);
  EXPECT_FALSE(IsModalLoopActive());
  EXPECT_FALSE(EndModalLoopOnClose());
  EXPECT_EQ(scene->m_bHoldDecide, 0);
}

// A quit flag that comes without the end request stops the frames; the loop ends on its own
// 2000 ms later.
TEST_F(ModalLoopTest, AQuitWithoutTheEndRequestEndsAfterTwoSeconds) {
  plat::DWORD nQuitAt = 0;
  SetHook([&](int nFrame) {
    if (nFrame == 2) {
      scene->m_bQuit = 1;
      nQuitAt = plat::timeGetTime();
    }
  });
  plat::DWORD nEndAt = 0;
  PlayFrame([&](LoopScene& s) {
    s.m_Modal = {1, 0, 1, 0, 0};
    s.RunModalLoop();
    nEndAt = plat::timeGetTime();
  });
  EXPECT_EQ(Frames(), 2);
  EXPECT_EQ(Draws(), 2);  // the frame that saw the flag set had begun
  EXPECT_GE(nEndAt - nQuitAt, 2000u);
  EXPECT_LE(nEndAt - nQuitAt, 2002u);
}

// A WM_QUIT that a loop takes from the thread's queue ends it and is posted again for the game
// loop; the ranking loop then plays no closing sound.
TEST_F(ModalLoopTest, AQuitMessageIsPostedAgain) {
  for (const bool bRanking : {false, true}) {
    SCOPED_TRACE(bRanking ? "ranking" : "modal");
    SetHook([](int nFrame) {
      if (nFrame == 2) plat::PostThreadMessage(plat::GetCurrentThreadId(), plat::WM_QUIT, 7, 0);
    });
    int nQuits = 0;
    plat::WPARAM wParam = 0;
    PlayFrame([&](LoopScene& s) {
      if (bRanking) {
        s.RunRankingLoop();
      } else {
        s.m_Modal = {0, 0, 1, 0, 0};
        s.RunModalLoop();
      }
      plat::MSG msg;
      while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) {
          ++nQuits;
          wParam = msg.wParam;
        }
      }
    });
    EXPECT_EQ(nQuits, 1);
    EXPECT_EQ(wParam, 7u);
    EXPECT_EQ(Frames(), 2);
    EXPECT_TRUE(Sounds().empty());
  }
}

// The ranking display: the first enabled table at or after the current one; button 4 steps to the
// next enabled table (sound 6) when the mode enables two or more; decide leaves with sound 1.
TEST_F(ModalLoopTest, TheRankingLoopSwitchesTablesUntilDecide) {
  struct Case {
    std::vector<unsigned char> genres;
    int nStart;
    Words script;
    std::vector<int> sounds;
    int nTable;
  };
  const Case cases[] = {
      {{1, 0, 1, 0, 1}, 1, Buttons({0, kDecide}), {1}, 2},
      {{1, 0, 1, 0, 1}, 0, Buttons({8, 0, 8, 0, kDecide}), {6, 6, 1}, 4},
      {{1, 0, 1, 0, 1}, 4, Buttons({8, 8, 0, kDecide}), {6, 1}, 0},  // a held button counts once
      {{0, 1, 0, 0, 0}, 1, Buttons({8, 0, kDecide}), {1}, 1},        // one table: no switch
  };
  cArray<cModeRanking>& modes = g_SystemData.m_ModeRanking;
  if (modes.size() <= PLAYMODE_FREE) modes.resize(PLAYMODE_FREE + 1);
  cModeRanking& mode = modes[PLAYMODE_FREE];
  const cModeRanking saved = mode;
  const int nSavedGenre = g_LiveProgress.m_nRankingGenre;
  mode.m_bEnabled = 1;
  for (const Case& c : cases) {
    mode.m_Genres.assign(c.genres.begin(), c.genres.end());
    g_LiveProgress.m_nRankingGenre = c.nStart;
    g_KeyInput.At(0).m_bButtonLatch = 0;
    PlayFrame([](LoopScene& s) { s.RunRankingLoop(); }, c.script);
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_EQ(g_LiveProgress.m_nRankingGenre, c.nTable);
    EXPECT_EQ(Frames(), static_cast<int>(c.script.size()));
    EXPECT_EQ(Draws(), static_cast<int>(c.script.size()) - 1);
  }
  mode = saved;
  g_LiveProgress.m_nRankingGenre = nSavedGenre;
}

// The game wait of a flow: its time in tenths of a second is that many frames x 6, all drawn with
// its timer message shown; the timer is gone afterwards.
TEST_F(ModalLoopTest, AGameWaitDrawsItsFramesWithItsTimer) {
  for (const int nTenths : {0, 1, 5}) {
    SCOPED_TRACE(nTenths);
    std::vector<std::size_t> shown;
    SetHook([&](int) { shown.push_back(scene->m_Messages.size()); });
    cCommandData command;
    command.m_Params.assign(1, nTenths);
    PlayFrame([&](LoopScene&) { CmdGameWait(nullptr, command); });
    EXPECT_EQ(Draws(), nTenths * 6);
    EXPECT_EQ(Frames(), nTenths * 6 + 1);
    EXPECT_EQ(shown, std::vector<std::size_t>(static_cast<std::size_t>(nTenths) * 6 + 1, 1u));
    EXPECT_TRUE(scene->m_Messages.empty());
  }
}

// The request record is zero when the scene is made and after every set-up of a stage.
TEST(ModalRequest, IsZeroAfterConstructionAndSetStage) {
  stagetest::UseDefaultDatabase();
  cHeadlessDriver driver;
  driver.UseStage(stagetest::MakeGeneratedStage({}));
  driver.Start(eDriverMode::Free);
  EXPECT_EQ(driver.Scene().m_Modal, MODALREQUEST{});
  driver.StepN(2);
  driver.Scene().m_Modal = {3, 10, 1, 40, 5};
  driver.Scene().SetStage(1, 0);
  EXPECT_EQ(driver.Scene().m_bSetupFailed, 0);
  EXPECT_EQ(driver.Scene().m_Modal, MODALREQUEST{});
}

}  // namespace
