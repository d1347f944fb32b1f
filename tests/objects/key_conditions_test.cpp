/*
 * Checks how key conditions are judged against recorded input and how they decide whether a flow
 * starts. Helpers play runs of frames into a cKeyInput and build conditions as lists ordered
 * oldest first. The table tests pass these to MatchKeySequence, TestKeyCondAt and TestKeyCondNow,
 * and two more tests move history positions back and forth directly. The KeyFlowTest cases go
 * through FireTrigger instead and share the global g_KeyInput, which the fixture replaces and
 * later restores. There the direction and button words have to be recorded before the trigger is
 * fired, because the conditions are judged from the recorded input.
 */
#include "objects/key_conditions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/key_input.h"
#include "objects/chara_base.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::MakeFlow;
using objtest::TestChara;
using objtest::TestStage;

// Key indexes of a key condition.
enum : int {
  kNone = 0, kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kUpLeft = 5, kDownLeft = 6, kUpRight = 7,
  kDownRight = 8, kAnyDir = 9,
};
// Button 1 is key index 11 and button 8 is 18, so the buttons follow the direction keys and index
// 10 is used by neither group here.
constexpr int Button(int n) { return 10 + n; }  // n 1..8

// Direction words.
constexpr std::uint16_t L = 1, R = 2, U = 4, D = 8;

// A run of frames with one direction word and one button word.
struct KeyRun {
  // Bits combine into diagonals: D | R is 10 and stands for down-right.
  std::uint16_t wDir = 0;
  // Bit n - 1 is button n, so 3 means buttons 1 and 2 together and 4 means button 3 alone.
  std::uint16_t wButtons = 0;
  int nFrames = 0;
};

// The histories after the runs were played one frame at a time, oldest first.
cKeyInput Played(const std::vector<KeyRun>& runs) {
  cKeyInput input;
  for (const KeyRun& run : runs) {
    for (int i = 0; i < run.nFrames; ++i) {
      // Both words have to be set before RecordKeyHistories, which is called once per frame; a run
      // {D, 0, 3} therefore becomes three recorded frames of down. A run of 0 frames records
      // nothing.
      input.m_wDirection = run.wDir;
      input.m_wButton = run.wButtons;
      input.RecordKeyHistories();
    }
  }
  return input;
}

struct KeyValue {
  int nKey;
  int nValue;  // KEYCOND_PRESSED or KEYCOND_RELEASED
};

// With the defaults every listed key is needed (mode 0), any duration is accepted and nothing is
// mirrored. nMin and nMax count only when bAny is 0. Keys not listed keep the value a new
// cKeyCondData gives them.
cKeyCondData Cond(const std::vector<KeyValue>& keys, int nMode = 0, int bAny = 1, int nMin = 0, int nMax = 0,
                  int nMirror = 0) {
  cKeyCondData c;
  for (const KeyValue& k : keys) c.m_Keys.At(k.nKey) = static_cast<unsigned char>(k.nValue);
  c.m_nCombination = static_cast<signed char>(nMode);
  c.m_bAnyTime = static_cast<signed char>(bAny);
  c.m_nMinTime = static_cast<short>(nMin);
  c.m_nMaxTime = static_cast<short>(nMax);
  c.m_nMirror = static_cast<unsigned char>(nMirror);
  return c;
}

// The list holds addresses of the vector's elements, so the vector has to outlive the list and
// must not grow while the list is in use.
cArray<cKeyCondData*> Pointers(std::vector<cKeyCondData>& conds) {
  cArray<cKeyCondData*> out;
  for (cKeyCondData& c : conds) out.push_back(&c);
  return out;
}

constexpr int P = KEYCOND_PRESSED;
constexpr int X = KEYCOND_RELEASED;

struct SequenceCase {
  std::string name;
  std::vector<KeyRun> runs;
  std::vector<cKeyCondData> conds;  // oldest first
  // How many frames beyond the held time of the newer condition may be searched for the older one.
  int nGap;
  int bFacingLeft;
  int nExpected;
};

// The newest condition is tested at the present, then the position steps back over the time it was
// held. In the five-frame case right was held 2 frames, so the step lands on the newest neutral
// frame and down is reached 5 frames further back: gap 5 finds it. With six neutral frames the
// same gap falls one short and 6 is needed.
TEST(KeySequence, MatchesTheHistoryBackFromThePresent) {
  const cKeyCondData down = Cond({{kDown, P}});
  const cKeyCondData right = Cond({{kRight, P}});
  const cKeyCondData b1 = Cond({{Button(1), P}});
  const cKeyCondData b1Released = Cond({{Button(1), X}});
  const std::vector<SequenceCase> cases = {
      {"down then right, no gap", {{0, 0, 10}, {D, 0, 3}, {R, 0, 2}}, {down, right}, 0, 0, 1},
      {"the newest condition fails", {{0, 0, 10}, {D, 0, 3}, {L, 0, 2}}, {down, right}, 5, 0, 0},
      {"a one-frame gap, gap 0", {{0, 0, 10}, {D, 0, 3}, {0, 0, 1}, {R, 0, 2}}, {down, right}, 0, 0, 0},
      {"a one-frame gap, gap 5", {{0, 0, 10}, {D, 0, 3}, {0, 0, 1}, {R, 0, 2}}, {down, right}, 5, 0, 1},
      {"a five-frame gap, gap 5", {{0, 0, 10}, {D, 0, 3}, {0, 0, 5}, {R, 0, 2}}, {down, right}, 5, 0, 1},
      {"a six-frame gap, gap 5", {{0, 0, 10}, {D, 0, 3}, {0, 0, 6}, {R, 0, 2}}, {down, right}, 5, 0, 0},
      {"a six-frame gap, gap 6", {{0, 0, 10}, {D, 0, 3}, {0, 0, 6}, {R, 0, 2}}, {down, right}, 6, 0, 1},
      {"the order matters", {{0, 0, 10}, {R, 0, 3}, {D, 0, 2}}, {down, right}, 5, 0, 0},
      // Pressed in the same frame: only the forward step after a failed gap search finds it.
      {"simultaneous, gap 0", {{0, 0, 10}, {R, 1, 2}}, {right, b1}, 0, 0, 0},
      {"simultaneous, gap 3", {{0, 0, 10}, {R, 1, 2}}, {right, b1}, 3, 0, 1},
      {"press then release", {{0, 0, 5}, {0, 1, 3}, {0, 0, 2}}, {b1, b1Released}, 0, 0, 1},
      {"released but never pressed", {{0, 0, 7}}, {b1, b1Released}, 0, 0, 0},
      {"three steps", {{0, 0, 4}, {D, 0, 2}, {D | R, 0, 2}, {R, 1, 1}},
       {down, Cond({{kDownRight, P}}), b1}, 0, 0, 1},
      {"three steps, middle missing", {{0, 0, 4}, {D, 0, 2}, {R, 1, 1}}, {down, Cond({{kDownRight, P}}), b1}, 0, 0, 0},
  };
  // Each case is copied because Pointers takes a non-const vector and the table is const.
  for (SequenceCase c : cases) {
    const cKeyInput input = Played(c.runs);
    EXPECT_EQ(MatchKeySequence(Pointers(c.conds), c.nGap, input, c.bFacingLeft), c.nExpected) << c.name;
  }
}

// A single condition is tested at the present, so no step back and no gap take part and the result
// depends on mode, duration and facing alone.
TEST(KeySequence, OneConditionByModeDurationAndFacing) {
  struct Case {
    std::string name;
    std::vector<KeyRun> runs;
    cKeyCondData cond;
    // Counts only for a condition whose mirror value is set: then left and right change places,
    // diagonals included, so a relative up-right is met by U | L. With the mirror value 0, right
    // stays right whichever way the character faces.
    int bFacingLeft;
    int nExpected;
  };
  const std::vector<Case> cases = {
      {"held 4 in 3..5", {{R, 0, 4}}, Cond({{kRight, P}}, 0, 0, 3, 5), 0, 1},
      {"held 6 in 3..5", {{R, 0, 6}}, Cond({{kRight, P}}, 0, 0, 3, 5), 0, 0},
      {"held 2 in 3..5", {{R, 0, 2}}, Cond({{kRight, P}}, 0, 0, 3, 5), 0, 0},
      {"any duration", {{R, 0, 600}}, Cond({{kRight, P}}, 0, 1), 0, 1},
      {"released", {{R, 0, 3}, {0, 0, 1}}, Cond({{kRight, X}}), 0, 1},
      {"released while held", {{R, 0, 3}}, Cond({{kRight, X}}), 0, 0},
      {"no direction", {{0, 0, 3}}, Cond({{kNone, P}}), 0, 1},
      {"any direction on a diagonal", {{U | L, 0, 3}}, Cond({{kAnyDir, P}}), 0, 1},
      {"mode 0, one of two", {{0, 1, 3}}, Cond({{Button(1), P}, {Button(2), P}}, 0), 0, 0},
      {"mode 1, one of two", {{0, 1, 3}}, Cond({{Button(1), P}, {Button(2), P}}, 1), 0, 1},
      {"mode 1, none of two", {{0, 4, 3}}, Cond({{Button(1), P}, {Button(2), P}}, 1), 0, 0},
      {"mode 2, one of two", {{0, 2, 3}}, Cond({{Button(1), P}, {Button(2), P}}, 2), 0, 1},
      {"mode 2, both", {{0, 3, 3}}, Cond({{Button(1), P}, {Button(2), P}}, 2), 0, 0},
      {"an unknown mode holds", {{0, 0, 3}}, Cond({{Button(1), P}}, 7), 0, 1},
      {"an unknown key value misses", {{0, 1, 3}}, Cond({{Button(1), 3}}, 0), 0, 0},
      {"relative right, facing left, left held", {{L, 0, 2}}, Cond({{kRight, P}}, 0, 1, 0, 0, 1), 1, 1},
      {"relative right, facing left, right held", {{R, 0, 2}}, Cond({{kRight, P}}, 0, 1, 0, 0, 1), 1, 0},
      {"relative right, facing right", {{R, 0, 2}}, Cond({{kRight, P}}, 0, 1, 0, 0, 1), 0, 1},
      {"not relative, facing left", {{R, 0, 2}}, Cond({{kRight, P}}), 1, 1},
      {"relative up-right, facing left", {{U | L, 0, 2}}, Cond({{kUpRight, P}}, 0, 1, 0, 0, 1), 1, 1},
      {"relative down-left, facing left", {{D | R, 0, 2}}, Cond({{kDownLeft, P}}, 0, 1, 0, 0, 1), 1, 1},
      {"buttons are not mirrored", {{0, 1, 2}}, Cond({{Button(1), P}}, 0, 1, 0, 0, 1), 1, 1},
  };
  for (Case c : cases) {
    const cKeyInput input = Played(c.runs);
    std::vector<cKeyCondData> conds{c.cond};
    EXPECT_EQ(MatchKeySequence(Pointers(conds), 0, input, c.bFacingLeft), c.nExpected) << c.name;
  }
}

TEST(KeySequence, TheHeldValueOfTheModeSetsWhereTheEarlierConditionIsTested) {
  // Button 1 held 5 frames, button 2 joined for the last 2; before button 1, right.
  const cKeyInput input = Played({{0, 0, 3}, {R, 0, 2}, {0, 1, 3}, {0, 3, 2}});
  std::vector<cKeyCondData> byFirst{Cond({{Button(1), P}}), Cond({{Button(1), P}, {Button(2), P}}, 0)};
  std::vector<cKeyCondData> byLast{Cond({{kRight, P}}), Cond({{Button(1), P}, {Button(2), P}}, 1)};
  std::vector<cKeyCondData> wrongFirst{Cond({{Button(1), P}}), Cond({{Button(1), P}, {Button(2), P}}, 1)};
  // Mode 0 steps back over the shortest match (2 frames): button 1 is still held there.
  EXPECT_EQ(MatchKeySequence(Pointers(byFirst), 0, input, 0), 1);
  // Mode 1 steps back over the longest (5 frames): right was held there, button 1 was not.
  EXPECT_EQ(MatchKeySequence(Pointers(byLast), 0, input, 0), 1);
  EXPECT_EQ(MatchKeySequence(Pointers(wrongFirst), 0, input, 0), 0);

  KEYHISTPOSITIONS pos = KeyHistoryNow(input);
  // Starts at a value that is no frame count, so the checks below show that the call wrote it.
  int h = -1;
  // Both buttons are held, so mode 2 fails, yet the held time is still written: button 2's 2
  // frames and not button 1's 5.
  EXPECT_EQ(TestKeyCondAt(Cond({{Button(1), P}, {Button(2), P}}, 2), pos, input, 0, h), 0);
  EXPECT_EQ(h, 2);  // mode 2 keeps the last match
  // Button 3 was never pressed. With no match the held time becomes 0 instead of keeping the 2 of
  // the call before.
  EXPECT_EQ(TestKeyCondAt(Cond({{Button(3), P}}, 1), pos, input, 0, h), 0);
  EXPECT_EQ(h, 0);
}

// Runs of a key given newest first, as a history holds them.
cKeyInput WithRuns(const std::vector<int>& frames) {
  // Entries are written directly instead of being recorded, which gives exact run lengths. All
  // keys get the same lengths with states alternating from entry to entry; for directions the key
  // number is added, so neighbouring direction keys are in opposite states. Lengths beyond
  // kKeyHistorySize are dropped.
  cKeyInput input;
  for (int k = 0; k < kDirHistoryCount; ++k) {
    for (std::size_t i = 0; i < frames.size() && i < kKeyHistorySize; ++i) {
      input.m_DirHistory[k][i] = KEYHISTORY{static_cast<int>((i + k) % 2), frames[i]};
    }
  }
  for (int k = 0; k < kButtonHistoryCount; ++k) {
    for (std::size_t i = 0; i < frames.size() && i < kKeyHistorySize; ++i) {
      input.m_ButtonHistory[k][i] = KEYHISTORY{static_cast<int>(i % 2), frames[i]};
    }
  }
  return input;
}

TEST(KeySequence, AForwardShiftUndoesABackShiftInsideTheHistory) {
  const std::vector<std::vector<int>> histories = {
      {5, 3},
      {1, 1, 1, 1},
      {7, 1, 12, 2, 9},
      {1, 40},
  };
  for (const std::vector<int>& frames : histories) {
    const cKeyInput input = WithRuns(frames);
    int nTotal = 0;
    for (int f : frames) nTotal += f;
    // Start points: the present and points reached by going back.
    for (int nStart = 0; nStart < nTotal; ++nStart) {
      KEYHISTPOSITIONS start = KeyHistoryNow(input);
      ShiftKeyHistory(start, input, -nStart);
      // The limit keeps the trip inside the recorded frames. With runs {5, 3} the total is 8, so
      // from start 2 the shift goes up to 6; beyond that the position stops in the oldest entry.
      for (int k = 1; nStart + k <= nTotal; ++k) {
        KEYHISTPOSITIONS pos = start;
        ShiftKeyHistory(pos, input, -k);
        ShiftKeyHistory(pos, input, k);
        for (int key = 0; key < kKeyCondKeyCount; ++key) {
          const KEYHISTPOS& a = pos[static_cast<std::size_t>(key)];
          const KEYHISTPOS& b = start[static_cast<std::size_t>(key)];
          // Both the entry p and the offset o have to come back. ASSERT ends the test at the first
          // mismatch, which keeps a broken shift from printing a line for each combination.
          ASSERT_TRUE(a.p == b.p && a.o == b.o)
              << "runs " << frames.size() << " start " << nStart << " k " << k << " key " << key << ": (" << a.p
              << "," << a.o << ") vs (" << b.p << "," << b.o << ")";
        }
      }
    }
  }
}

TEST(KeySequence, ShiftsStopAtBothEndsOfTheHistory) {
  // 32 runs of 2 frames make 64 frames, far fewer than the 1000 stepped back below. The position
  // then stays in the last entry, 31, with an offset below zero instead of leaving the array.
  const cKeyInput input = WithRuns(std::vector<int>(32, 2));
  KEYHISTPOSITIONS pos = KeyHistoryNow(input);
  ShiftKeyHistory(pos, input, -1000);
  EXPECT_EQ(pos[0].p, 31);
  EXPECT_LT(pos[0].o, 0);

  pos = KeyHistoryNow(input);
  // The present is offset 2 in entry 0, and 3 frames forward give 5, more than the run's own
  // length. No newer entry exists to move into.
  ShiftKeyHistory(pos, input, 3);  // forward from the present: entry 0 keeps the offset
  EXPECT_EQ(pos[kRight].p, 0);
  EXPECT_EQ(pos[kRight].o, 5);

  pos = KeyHistoryNow(input);
  // Offset 2 less 2 leaves 0, which is no longer a frame of entry 0, so the position passes into
  // entry 1 at its full offset of 2.
  ShiftKeyHistory(pos, input, -2);  // the older end of entry 0: entry 1's newest frame
  EXPECT_EQ(pos[kRight].p, 1);
  EXPECT_EQ(pos[kRight].o, 2);
}

// Unlike the sequence test, this one takes no facing and ignores the time limits: a button held 40
// frames meets a condition limited to 1..2, and a relative right is not met by left. The
// combination modes work as before.
TEST(KeySequence, TheNowTestReadsOnlyTheCurrentStates) {
  struct Case {
    std::string name;
    std::vector<KeyRun> runs;
    cKeyCondData cond;
    int nExpected;
  };
  const std::vector<Case> cases = {
      {"pressed", {{0, 1, 1}}, Cond({{Button(1), P}}), 1},
      {"released now, pressed before", {{0, 1, 4}, {0, 0, 1}}, Cond({{Button(1), P}}), 0},
      {"released", {{0, 1, 4}, {0, 0, 1}}, Cond({{Button(1), X}}), 1},
      {"durations are not read", {{0, 1, 40}}, Cond({{Button(1), P}}, 0, 0, 1, 2), 1},
      {"mode 0 needs every key", {{R, 1, 1}}, Cond({{Button(1), P}, {kLeft, P}}, 0), 0},
      {"mode 1 takes the first match", {{R, 1, 1}}, Cond({{Button(1), P}, {kLeft, P}}, 1), 1},
      {"mode 2, two matches", {{R, 1, 1}}, Cond({{Button(1), P}, {kRight, P}}, 2), 0},
      {"mode 2, one match", {{R, 1, 1}}, Cond({{Button(2), P}, {kRight, P}}, 2), 1},
      {"no mirroring", {{L, 0, 1}}, Cond({{kRight, P}}, 0, 1, 0, 0, 1), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestKeyCondNow(Played(c.runs), c.cond), c.nExpected) << c.name;
  }
}

// Key conditions inside FireTrigger: player 0's input, the character as the current character.
class KeyFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Saved = g_KeyInput;
    // One fresh input, which is player 0's, so no history from another test counts as an earlier
    // press.
    g_KeyInput.assign(1, cKeyInput());
  }
  void TearDown() override { g_KeyInput = m_Saved; }

  // The base Init is named with its class because the character has an Init of its own with other
  // parameters. SetFlows comes last since it is given the flow list in the character's own m_Data,
  // after Init was handed the data.
  void Setup(TestChara& chara, const cFlowData& flow) {
    cCharaData data;
    data.m_Flows.push_back(flow);
    chara.cGameObject::Init(2, 1, 0, 1, 1, nullptr, 0, 0, 0, 16, 24, 16, 24, 0, 0, 0);
    chara.Init(&data, 0, 0, 0);
    chara.SetFlows(chara.m_Data.m_Flows, 0, 0, 0);
  }

  // One frame with button 1 held or not; the trigger fired once; 1 when the flow started. A
  // started flow is ended again.
  int Frame(TestChara& chara, int bHeld, int nTrigger = 5) {
    // The direction word is left alone, so a test can set it beforehand and have it recorded with
    // this frame.
    g_KeyInput[0].m_wButton = bHeld ? 1 : 0;
    g_KeyInput[0].RecordKeyHistories();
    chara.ClearFlowFrameFlags();
    chara.FireTrigger(nTrigger);
    cFlowRun& run = chara.m_Flows[0];
    // Read before End, which makes the flow inactive. Ending it each frame means that a later 0
    // comes from the key condition and not from a flow still running.
    const int bStarted = run.m_bActive;
    run.End(chara);
    return bStarted;
  }

  TestStage stage{{}, 40, 30, 1};

 private:
  cArray<cKeyInput> m_Saved;
};

// With bLevel 0 the flow needs a new press to start; with 1 it may start in each frame in which
// the condition holds.
cFlowData KeyFlow(int nTrigger, const cKeyCondData& cond, int bLevel) {
  cFlowData flow = MakeFlow(nTrigger, {1});
  flow.m_KeyConds.push_back(cond);
  flow.m_bKeyLevel = static_cast<signed char>(bLevel);
  return flow;
}

TEST_F(KeyFlowTest, AnEdgeTriggeredFlowStartsOncePerPress) {
  TestChara chara;
  Setup(chara, KeyFlow(5, Cond({{Button(1), P}}), 0));
  std::vector<int> started;
  for (int held : {1, 1, 1, 0, 1, 1}) started.push_back(Frame(chara, held));
  // The second start comes in the fifth frame, after the release in the fourth has made the button
  // count as a new press.
  EXPECT_EQ(started, (std::vector<int>{1, 0, 0, 0, 1, 0}));

  // The input is not reset here, so button 1 has already been held for two frames. The level flow
  // starts in its first frame all the same, as it needs no new press.
  TestChara level;
  Setup(level, KeyFlow(5, Cond({{Button(1), P}}), 1));
  started.clear();
  for (int held : {1, 1, 0, 1}) started.push_back(Frame(level, held));
  EXPECT_EQ(started, (std::vector<int>{1, 1, 0, 1}));
}

TEST_F(KeyFlowTest, AHeldKeyKeepsTheExclusiveNumberBusy) {
  cFlowData flow = KeyFlow(TRIGGER_ALWAYS, Cond({{Button(1), P}}), 0);
  // This number is the index into m_RunningIds and m_EndedIds.
  flow.m_nLetter = 3;
  TestChara chara;
  Setup(chara, flow);
  EXPECT_EQ(Frame(chara, 1, TRIGGER_ALWAYS), 1);
  // The marks left by the first frame are cleared by hand, so what is read below comes from the
  // second frame. That frame starts nothing because the button is still down, yet it marks number
  // 3 as running and ended again.
  chara.m_RunningIds[3] = 0;
  chara.m_EndedIds[3] = 0;
  chara.m_bIdsEnded = 0;
  EXPECT_EQ(Frame(chara, 1, TRIGGER_ALWAYS), 0);
  EXPECT_EQ(chara.m_RunningIds[3], 1);
  EXPECT_EQ(chara.m_EndedIds[3], 1);
  EXPECT_EQ(chara.m_bIdsEnded, 1);
}

TEST_F(KeyFlowTest, RelativeConditionsFollowTheCurrentCharactersFacing) {
  for (int nFacing : {0, 1}) {
    TestChara chara;
    // A level condition, so the result depends on facing and not on whether left was newly
    // pressed.
    Setup(chara, KeyFlow(5, Cond({{kRight, P}}, 0, 1, 0, 0, 1), 1));
    // Facing 0 is left: the left key then counts as relative right and the flow starts. For facing
    // 1 the same key is relative left and does not.
    chara.m_nFacing = nFacing;
    g_KeyInput.assign(1, cKeyInput());
    g_KeyInput[0].m_wDirection = L;
    EXPECT_EQ(Frame(chara, 0), nFacing == 0 ? 1 : 0) << nFacing;
  }
}

TEST_F(KeyFlowTest, TriggerStartsKeepListOrderAndPassOverTriggerNineteen) {
  cCharaData data;
  for (int i = 0; i < 2; ++i) {
    cFlowData flow = MakeFlow(TRIGGER_ALWAYS, {1});
    // Both flows carry number 2, so only one of them may run at a time.
    flow.m_nLetter = 2;
    data.m_Flows.push_back(flow);
  }
  data.m_Flows.push_back(MakeFlow(FLOW_TRIGGER_NONE, {1}));
  TestChara chara;
  chara.cGameObject::Init(2, 1, 0, 1, 1, nullptr, 0, 0, 0, 16, 24, 16, 24, 0, 0, 0);
  chara.Init(&data, 0, 0, 0);
  chara.SetFlows(chara.m_Data.m_Flows, 0, 0, 0);
  // The first flow of the number starts; the second waits while the number runs and after its
  // end until the character's update clears the marks.
  chara.FireTrigger(TRIGGER_ALWAYS);
  EXPECT_EQ(chara.m_Flows[0].m_bActive, 1);
  EXPECT_EQ(chara.m_Flows[1].m_bActive, 0);
  chara.m_Flows[0].End(chara);
  // Clearing the frame flags alone does not free number 2, so neither flow starts at the next
  // trigger.
  chara.ClearFlowFrameFlags();
  chara.FireTrigger(TRIGGER_ALWAYS);
  EXPECT_EQ(chara.m_Flows[0].m_bActive, 0);
  EXPECT_EQ(chara.m_Flows[1].m_bActive, 0);
  chara.m_RunningIds[2] = 0;  // what the update does with an ended number
  chara.m_EndedIds[2] = 0;
  chara.ClearFlowFrameFlags();
  chara.FireTrigger(TRIGGER_ALWAYS);
  // Once the number is free the search begins at the head of the list again, so the first flow
  // starts a second time and the second gets no turn.
  EXPECT_EQ(chara.m_Flows[0].m_bActive, 1);
  // No trigger the play code fires starts a flow of trigger 19.
  for (int t = 0; t <= FLOW_TRIGGER_BEFORE_STAGE; ++t) {
    // Gives each trigger a frame of its own, so flags left by one cannot hide a start by the next.
    chara.ClearFlowFrameFlags();
    chara.FireTrigger(t);
  }
  EXPECT_EQ(chara.m_Flows[2].m_bActive, 0);
}

}  // namespace
