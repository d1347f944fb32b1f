/*
 * Checks how an animation player turns tables of integers into a run of frames. A table is a
 * null-ended array of lists of triples (frame, duration, flag), each list closed by a negative
 * frame that is a code: -1 holds, -2 loops, -3 jumps to another pattern and -4 is returned as the
 * frame. After SetPatterns loads the table, NextFrame advances the time and returns the frame,
 * while SetPattern and ChangePattern switch patterns unless the current step's flag refuses an
 * unforced change.
 */
#include "objects/anime_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "platform/core/win_types.h"

namespace {

// The frames of successive NextFrame calls.
std::vector<int> Play(cAnimPattern& anim, int nCalls) {
  std::vector<int> frames;
  for (int i = 0; i < nCalls; ++i) frames.push_back(anim.NextFrame());
  return frames;
}

struct PlayCase {
  const char* name;
  std::vector<std::vector<int>> lists;  // triples, each list closed by a negative frame
  std::vector<int> frames;
  int nPatternAfter;
};

// Time is counted before the frame is returned, so the first step after loading shows for one call
// less than its duration. In the loop case frame 3 has duration 2 but appears once before 4, then
// twice on each later round.
TEST(AnimPattern, CodesSteerThePattern) {
  const PlayCase cases[] = {
      {"loop", {{3, 2, 0, 4, 1, 0, -2, 0, 0}}, {3, 4, 3, 3, 4, 3, 3, 4}, 0},
      {"hold", {{5, 1, 0, -1, 0, 0}}, {5, 5, 5, 5}, 0},
      {"hold re-enters the previous step for its full time",
       {{1, 1, 0, 7, 3, 0, -1, 0, 0}},
       {7, 7, 7, 7, 7, 7},
       0},
      {"jump", {{1, 1, 0, -3, 2, 0}, {8, 1, 0, -2, 0, 0}, {9, 2, 0, 6, 1, 0, -2, 0, 0}}, {9, 9, 6, 9}, 2},
      {"end is returned, not interpreted", {{2, 1, 0, -4, 0, 0}}, {-4}, 0},
      {"duration 0 ends at every call", {{4, 0, 0, 5, 0, 0, -2, 0, 0}}, {5, 4, 5, 4}, 0},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const int*> table;
    for (const std::vector<int>& list : c.lists) table.push_back(list.data());
    table.push_back(nullptr);
    cAnimPattern anim;
    anim.SetPatterns(table.data());
    ASSERT_EQ(anim.m_Patterns.size(), c.lists.size());
    EXPECT_EQ(Play(anim, static_cast<int>(c.frames.size())), c.frames);
    EXPECT_EQ(anim.m_nPattern, c.nPatternAfter);
  }
}

TEST(AnimPattern, SetPatternsStopsAtTheFirstCodeAndKeepsTheFlagsLowByte) {
  const int list[] = {3, 2, 0x101, -2, 0, 0x1FF, 99, 99, 99};  // the last triple is past the code
  const int* table[] = {list, nullptr};
  cAnimPattern anim;
  anim.SetPatterns(nullptr);  // a null table changes nothing
  EXPECT_TRUE(anim.m_Patterns.empty());
  anim.SetPatterns(table);
  ASSERT_EQ(anim.m_Patterns.size(), 1u);
  // The closing code is stored as a step of its own, hence two.
  ASSERT_EQ(anim.m_Patterns[0].size(), 2u);
  EXPECT_EQ(anim.m_Patterns[0][0].bFlag, 1);
  EXPECT_EQ(anim.m_Patterns[0][1].bFlag, 0xFF);
}

TEST(AnimPattern, FlaggedStepsRefuseUnforcedChanges) {
  const int idle[] = {1, 5, 1, -2, 0, 1};
  const int walk[] = {2, 5, 0, 3, 5, 0, -2, 0, 0};
  const int* table[] = {idle, walk, nullptr};
  cAnimPattern anim;
  anim.SetPatterns(table);
  EXPECT_EQ(anim.SetPattern(1, 0), 0);  // step 0 of pattern 0 is flagged
  EXPECT_EQ(anim.m_nPattern, 0);
  EXPECT_EQ(anim.ChangePattern(1, 0), 0);
  EXPECT_EQ(anim.ChangePattern(1, 1), 1);
  EXPECT_EQ(anim.m_nPattern, 1);

  // ChangePattern to the current pattern keeps it running; SetPattern restarts it.
  Play(anim, 6);
  // The fifth of the six calls brings the time to 5 and enters step 1 at time 0; the sixth makes
  // it 1.
  EXPECT_EQ(anim.m_nStep, 1);
  EXPECT_EQ(anim.ChangePattern(1, 0), 1);
  EXPECT_EQ(anim.m_nStep, 1);
  EXPECT_EQ(anim.m_nTime, 1);
  EXPECT_EQ(anim.SetPattern(1, 0), 1);
  EXPECT_EQ(anim.m_nStep, 0);
  EXPECT_EQ(anim.m_nTime, 0);
  EXPECT_EQ(anim.GetFrame(), 2);
}

TEST(AnimPattern, AnEmptyPlayerGivesFrameZero) {
  cAnimPattern anim;
  EXPECT_EQ(anim.NextFrame(), 0);
  EXPECT_EQ(anim.GetFrame(), 0);
  // With no patterns loaded the change still returns 1, and playback stays at frame 0.
  EXPECT_EQ(anim.SetPattern(3, 0), 1);
  EXPECT_EQ(anim.NextFrame(), 0);
  EXPECT_EQ(anim.GetFrame(), 0);
  anim.Clear();
  EXPECT_EQ(anim.m_nPattern, 0);
}

using AnimPatternFaults = logtest::LogFixture;

TEST_F(AnimPatternFaults, AMissingPatternTakesTheCheckedPathAndPlaysPatternZero) {
  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  const int only[] = {6, 1, 0, -2, 0, 0};
  const int* table[] = {only, nullptr};
  cAnimPattern anim;
  anim.SetPatterns(table);
  // The table has only pattern 0, so asking for 5 falls back to it, hence frame 6, and leaves one
  // error line and one close request.
  anim.SetPattern(5, 1);
  EXPECT_EQ(anim.GetFrame(), 6);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[5] ( 1 , 24 )"});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

}  // namespace
