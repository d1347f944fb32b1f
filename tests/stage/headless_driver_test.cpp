#include "stage/headless_driver.h"

#include <gtest/gtest.h>

#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "data/progress_data.h"
#include "dd/frame_output.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "sound/sound_requests.h"
#include "stage/generated_stage.h"
#include "stage/stage_scene.h"

namespace {

// ---- The input script.

TEST(InputScript, LinesBecomeWordsPerFrame) {
  struct Case {
    const char* szText;
    std::vector<cInputWords> words;
  };
  const std::vector<cInputWords> kRight60(60, cInputWords{2, 1});
  const Case cases[] = {
      {"3C 2 1", kRight60},
      {"3c 2 1\n", kRight60},
      {"# right, button 1\n\n  3C\t2 1\r\n", kRight60},
      {"1 5 0\n2 0 FF\n", {{5, 0}, {0, 0xFF}, {0, 0xFF}}},
      {"1 ffff ffff", {{0xFFFF, 0xFFFF}}},
      {"", {}},
      {"# only a comment", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.szText);
    std::vector<cInputWords> words;
    int nBad = -1;
    EXPECT_TRUE(ParseInputScript(test.szText, words, nBad));
    EXPECT_EQ(nBad, 0);
    EXPECT_EQ(words, test.words);
  }
}

TEST(InputScript, BadLinesAreNamedByNumber) {
  struct Case {
    const char* szText;
    int nBadLine;
  };
  const Case cases[] = {
      {"3C 2", 1},                 // a word missing
      {"1 2 3 4", 1},              // one too many
      {"0 1 1", 1},                // no frames
      {"-1 1 1", 1},               // not hexadecimal
      {"1 10000 0", 1},            // wider than a word
      {"1 0 G", 1},                // not a digit
      {"1 0x2 1", 1},              // no prefixes
      {"# c\n\n1 1 1\nx 1 1", 4},  // comments and blank lines count
      {"1 1 1\n1 1 1 #", 2},       // a comment only at the start of a line
      {"1FFFFFFFF 1 1", 1},        // more frames than a count holds
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.szText);
    std::vector<cInputWords> words;
    int nBad = 0;
    EXPECT_FALSE(ParseInputScript(test.szText, words, nBad));
    EXPECT_EQ(nBad, test.nBadLine);
  }
}

TEST(InputScript, HugeCountsStopAtTheFramesNeeded) {
  std::vector<cInputWords> words;
  int nBad = 0;
  ASSERT_TRUE(ParseInputScript("FFFFFFFF 1 0\nFFFFFFFF 2 0", words, nBad, 100));
  EXPECT_EQ(words, std::vector<cInputWords>(100, cInputWords{1, 0}));
}

// ---- The driver, around a scene of the test's own.

// A scene that enters play at its second frame and does what the test asks in each frame.
class ScriptedScene : public cStageScene {
 public:
  void Run() override {
    const cKeyInput& input = g_KeyInput.At(0);
    seen.push_back({input.m_wDirection, input.m_wButton});
    clock.push_back(plat::timeGetTime());
    if (m_nState < 0) {
      m_nState = STAGE_FADE_IN;
      return;
    }
    if (m_nState == STAGE_FADE_IN) {
      m_nState = STAGE_PLAY;
      return;
    }
    if (m_nState == STAGE_PAUSE) {  // resumes at once
      m_nState = STAGE_PLAY;
      return;
    }
    if (fnPlay) fnPlay(*this, ++nPlay);
  }
  std::vector<cInputWords> seen;
  std::vector<plat::DWORD> clock;
  std::function<void(ScriptedScene&, int)> fnPlay;
  int nPlay = 0;
};

struct DriverRun {
  explicit DriverRun(std::function<void(ScriptedScene&, int)> fnPlay = {}, plat::DWORD nClock = 1000) : driver(nClock) {
    driver.SetStageFactory([this, fnPlay] {
      auto p = std::make_unique<ScriptedScene>();
      p->fnPlay = fnPlay;
      scene = p.get();
      return p;
    });
    driver.Start(eDriverMode::Free);
  }
  cHeadlessDriver driver;
  ScriptedScene* scene = nullptr;
};

// The script is read by play frames: the frames before play see its first entry, each play frame
// the next one, and after its end the words are 0.
TEST(HeadlessDriver, ScriptIsReadPerPlayFrame) {
  DriverRun run;
  run.driver.SetScript({{1, 0}, {2, 1}, {8, 2}});
  EXPECT_EQ(run.driver.StepN(6), 6);
  const std::vector<cInputWords> expected = {{1, 0}, {1, 0}, {1, 0}, {2, 1}, {8, 2}, {0, 0}};
  EXPECT_EQ(run.scene->seen, expected);
  EXPECT_EQ(run.driver.Steps(), 6);
  EXPECT_EQ(run.driver.PlayFrames(), 4);
  EXPECT_EQ(run.driver.Hashes().size(), 4u);
  EXPECT_EQ(run.driver.Presents(), 6);
}

// A frame that goes to the pause menu before reading the input is no play frame: its words are read
// by the next one, and it leaves no state record.
TEST(HeadlessDriver, AFrameThatPausesPlaysNothing) {
  DriverRun run([](ScriptedScene& s, int n) {
    if (n == 2) s.m_nState = STAGE_PAUSE;
  });
  run.driver.SetScript({{1, 0}, {2, 0}, {4, 0}});
  run.driver.StepN(7);
  // Set-up, fade, play 1, the pausing frame, the pause, play 2 and 3, then the script's end.
  const std::vector<cInputWords> expected = {{1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}, {4, 0}};
  EXPECT_EQ(run.scene->seen, expected);
  EXPECT_EQ(run.driver.PlayFrames(), 3);
  EXPECT_EQ(run.driver.Hashes().size(), 3u);
}

// The clock moves on by 1/60 s per frame from its start, without drift.
TEST(HeadlessDriver, FakeClockRunsAtSixtyFrames) {
  DriverRun run({}, 5);
  run.driver.StepN(61);
  ASSERT_EQ(run.scene->clock.size(), 61u);
  EXPECT_EQ(run.scene->clock[0], 5u);
  EXPECT_EQ(run.scene->clock[1], 5u + 16u);
  EXPECT_EQ(run.scene->clock[2], 5u + 33u);
  EXPECT_EQ(run.scene->clock[60], 5u + 1000u);
}

// Sound, music and close requests reach the driver's main window, sent or posted; the scene's own
// sound calls are in its call log; trace and report lines are read frame by frame.
TEST(HeadlessDriver, RequestsAndLinesAreCaptured) {
  DriverRun run([](ScriptedScene& s, int n) {
    if (n == 1) {
      RequestSE(8);
      plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 4, 3);
      DebugLogF("Dead %d", 4);
      DebugLog("second");
    }
    if (n == 2) {
      WriteLog("report %d", 2);
      RequestSE(9);
    }
    if (n == 3) s.PlaySE(3);
    if (n == 3) plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(run.driver.StepN(3), 3);
  EXPECT_EQ(run.driver.LastFrameTrace(), (std::vector<std::string>{"Dead 4", "second"}));
  EXPECT_FALSE(run.driver.CloseRequested());
  EXPECT_EQ(run.driver.StepN(10), 2);  // the close ends the steps
  EXPECT_TRUE(run.driver.CloseRequested());
  EXPECT_EQ(run.driver.SoundRequests(), (std::vector<int>{8, 9, 3}));
  EXPECT_EQ(run.driver.CallLog(), (std::vector<std::string>{"sound 0 3"}));
  EXPECT_EQ(run.driver.MusicRequests(), (std::vector<std::pair<int, int>>{{4, 3}}));
  EXPECT_EQ(run.driver.TraceLines(), (std::vector<std::string>{"Dead 4", "second"}));
  EXPECT_TRUE(run.driver.LastFrameTrace().empty());
  EXPECT_EQ(run.driver.ReportLines(), (std::vector<std::string>{"report 2"}));
}

TEST(HeadlessDriver, StepUntilIsBounded) {
  DriverRun run;
  int nCalls = 0;
  EXPECT_TRUE(run.driver.StepUntil([](const cHeadlessDriver& d) { return d.PlayFrames() == 3; }, 100));
  EXPECT_EQ(run.driver.Steps(), 5);
  EXPECT_FALSE(run.driver.StepUntil(
      [&nCalls](const cHeadlessDriver&) {
        ++nCalls;
        return false;
      },
      7));
  EXPECT_EQ(nCalls, 7);
  EXPECT_EQ(run.driver.Steps(), 12);
}

// The outcome of a play frame: a clear, a death named by its trace line, a time up.
TEST(HeadlessDriver, OutcomeOfAPlayFrame) {
  struct Case {
    const char* szName;
    std::function<void(ScriptedScene&)> fnEnd;
    ePlayOutcome nOutcome;
    const char* szCause;
  };
  const Case cases[] = {
      {"clear", [](ScriptedScene& s) { s.m_nState = STAGE_RESULT; }, ePlayOutcome::Clear, ""},
      {"death",
       [](ScriptedScene&) {
         DebugLog("Player[P1].LRUD = 1,1,0,0");
         DebugLog("Dead SP");
         g_Players.front().m_bDying = 1;
       },
       ePlayOutcome::Death, "Dead SP"},
      {"death without a line", [](ScriptedScene&) { g_Players.front().m_bDying = 1; }, ePlayOutcome::Death, ""},
      {"time up",
       [](ScriptedScene& s) {
         s.m_bNoTimeLimit = 0;
         s.m_nTimeLimit = 0;
         g_Players.front().m_bDying = 1;
       },
       ePlayOutcome::TimeUp, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.szName);
    DriverRun run([&test](ScriptedScene& s, int n) {
      if (n == 1) g_Players.emplace_back();
      if (n == 3) test.fnEnd(s);
    });
    run.driver.StepN(4);
    EXPECT_EQ(run.driver.Outcome(), ePlayOutcome::None);
    run.driver.Step();
    EXPECT_EQ(run.driver.Outcome(), test.nOutcome);
    EXPECT_EQ(run.driver.OutcomeCause(), test.szCause);
    // A player already dying is no new outcome.
    run.driver.Step();
    EXPECT_EQ(run.driver.Outcome(), test.nOutcome == ePlayOutcome::Clear ? ePlayOutcome::Clear : ePlayOutcome::None);
  }
}

// The driver puts back what it took: the main window, the play-mode values, the held keys.
TEST(HeadlessDriver, EndPutsTheProgramValuesBack) {
  const plat::HWND hBefore = g_hWnd.load();
  const cFrameOutput* pOutput = &FrameOutput().Get();
  g_nTitleChoice = 1;
  g_nPlayMode = PLAYMODE_CHALLENGE;
  {
    cHeadlessDriver driver;
    driver.Start(eDriverMode::EditorTest);
    EXPECT_EQ(g_nTitleChoice, kTitleChoiceFreePlay);
    EXPECT_EQ(g_bStartFilePlay, 1);
    EXPECT_TRUE(g_bFromEditor);
    EXPECT_NE(g_hWnd.load(), hBefore);
    EXPECT_NE(&FrameOutput().Get(), pOutput);
    driver.SetKey(plat::VK_SPACE, true);
    EXPECT_NE(plat::GetAsyncKeyState(plat::VK_SPACE) & 0x8000, 0);
  }
  EXPECT_EQ(g_hWnd.load(), hBefore);
  EXPECT_EQ(&FrameOutput().Get(), pOutput);
  EXPECT_EQ(g_nTitleChoice, 1);
  EXPECT_EQ(g_nPlayMode, PLAYMODE_CHALLENGE);
  EXPECT_EQ(g_bStartFilePlay, 0);
  EXPECT_FALSE(g_bFromEditor);
  EXPECT_EQ(plat::GetAsyncKeyState(plat::VK_SPACE) & 0x8000, 0);
  g_nTitleChoice = 0;
  g_nPlayMode = PLAYMODE_STORY;
}

TEST(HeadlessDriver, MissingProjectAndStageAreRefused) {
  cHeadlessDriver driver;
  std::string strError;
  EXPECT_FALSE(driver.LoadProject("/nonexistent/qm-project", strError));
  EXPECT_NE(strError.find("no such folder"), std::string::npos);
  strError.clear();
  EXPECT_FALSE(driver.LoadStageFile("/nonexistent/a.stg4_001", strError));
  EXPECT_NE(strError.find("no such stage file"), std::string::npos);
}

// ---- The driver around the stage-play scene.

// 30 play frames of the editor's test play of a generated stage, from a clock start.
std::vector<std::uint64_t> PlayGenerated(plat::DWORD nClock, cStateRecord* pFirst) {
  stagetest::UseDefaultDatabase();
  g_LiveProgress = cProgressData{};
  cHeadlessDriver driver(nClock);
  driver.UseStage(stagetest::MakeGeneratedStage({}));
  driver.SetScript(std::vector<cInputWords>(30, cInputWords{2, 1}));
  driver.Start(eDriverMode::EditorTest);
  driver.SetRecordHook([pFirst](int nFrame, const cStateRecord& record) {
    if (nFrame == 1 && pFirst) *pFirst = record;
  });
  EXPECT_TRUE(driver.StepUntil([](const cHeadlessDriver& d) { return d.PlayFrames() == 30; }, 500));
  EXPECT_FALSE(driver.CloseRequested());
  EXPECT_TRUE(driver.Boxes().empty());
  return driver.Hashes();
}

// The same stage, input and clock give the same frames; the set-up takes its seed from the clock,
// so another start differs from the first play frame on, first in the seed.
TEST(HeadlessStage, RunsRepeatAndTheSeedComesFromTheClock) {
  cStateRecord first, again, other;
  const std::vector<std::uint64_t> a = PlayGenerated(500, &first);
  const std::vector<std::uint64_t> b = PlayGenerated(500, &again);
  const std::vector<std::uint64_t> c = PlayGenerated(501, &other);
  ASSERT_EQ(a.size(), 30u);
  EXPECT_EQ(FirstDifferentFrame(a, b), 0);
  EXPECT_EQ(FirstDifferentField(first, again), "");
  EXPECT_EQ(FirstDifferentFrame(a, c), 1);
  EXPECT_EQ(FirstDifferentField(first, other), "scene.seed");
}

// Space is a key state, not a word: the next play frame enters the pause menu with sound 4.
TEST(HeadlessStage, SpaceEntersThePauseWithSound4) {
  stagetest::UseDefaultDatabase();
  cHeadlessDriver driver(1);
  driver.UseStage(stagetest::MakeGeneratedStage({}));
  driver.Start(eDriverMode::Free);
  ASSERT_TRUE(driver.StepUntil([](const cHeadlessDriver& d) { return d.PlayFrames() == 5; }, 500));
  driver.SetKey(plat::VK_SPACE, true);
  driver.Step();
  EXPECT_EQ(driver.Scene().m_nState, STAGE_PAUSE);
  ASSERT_FALSE(driver.SoundRequests().empty());
  EXPECT_EQ(driver.SoundRequests().back(), 4);
  EXPECT_EQ(driver.Scene().m_nSavedState, STAGE_PLAY);
}

}  // namespace
