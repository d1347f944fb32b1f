/*
 * Drives the character base class through copying, setup, damage, knock-back, flows, death,
 * targeting and movement, and compares the resulting fields with hand-worked values. A shared
 * fixture swaps the program-wide tables for small known ones and supplies a stage double with a
 * player as player 0. Tests either build a bare character and set the few fields a method reads,
 * or run Setup, which copies a definition into the character and then builds its flows. Results
 * are read back from the character, from the call log of the stage double, from the handler log
 * and from the report file. Because so much state is global, what a test changes has to be put
 * back before the next one runs.
 */
#include "objects/chara_base.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/key_input.h"
#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "base/numeric.h"
#include "data/database.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "objects/shot.h"
#include "platform/core/win_types.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::MakeFlow;
using objtest::TestChara;
using objtest::TestStage;

// The handler calls of the execute table: "kind" per call.
std::vector<int> g_ExecLog;
// Stands in for a real command handler in tests that count or order handler runs. It reads the
// kind through m_lpCommand, so a cCmdRun must have its command set before it is executed.
int RecordExec(cCharaBase* /*pChara*/, cCmdRun* pCmd) {
  g_ExecLog.push_back(pCmd->m_lpCommand->m_nKind);
  return 0;
}

// Program-wide tables the characters read, put back after each test.
class CharaTest : public logtest::LogFixture {
 protected:
  // The base SetUp comes first because the report file is placed through temp. The tables are
  // saved by value before they are replaced, since TearDown assigns these copies back.
  void SetUp() override {
    logtest::LogFixture::SetUp();
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    m_SavedSets = g_Database.m_AnimeSet;
    m_SavedAnime = g_Database.m_Anime;
    m_SavedEffects = g_CharaEffectParam;
    m_SavedEffectsRev = g_CharaEffectParamRev;
    m_nSavedScore = g_LiveProgress.m_nStageScore;
    m_bSavedRetrigger = g_SystemData.m_bRetriggerFlows;
    // The sizes matter to the tests: one animation set makes index 0 valid, animation 2 is used by
    // the cue cases, and the four effects appear as the size in the expected report for effect 9.
    g_Database.m_AnimeSet.assign(1, cAnimeSet());
    g_Database.m_Anime.assign(4, cAnime());
    g_CharaEffectParam.assign(4, CHARAEFFECTPARAM());
    g_CharaEffectParamRev.assign(4, CHARAEFFECTPARAM());
    for (int i = 0; i < 4; ++i) {
      // The two tables get different start values so that a result shows which one was read: entry
      // 2 gives 12 from the normal table and 22 from the reversed one.
      g_CharaEffectParam[static_cast<std::size_t>(i)].nStart = 10 + i;
      g_CharaEffectParamRev[static_cast<std::size_t>(i)].nStart = 20 + i;
    }
    // With the handler slots emptied, a flow that starts during a test runs no real command. Tests
    // that want to see handler runs fill the slots themselves, and TearDown puts the saved
    // functions back.
    for (int i = 0; i < CMD_COUNT; ++i) m_SavedExec[i] = std::exchange(g_pfnCmdExec[i], nullptr);
    for (int i = 0; i < CMD_COUNT; ++i) m_SavedInit[i] = std::exchange(g_pfnCmdInit[i], nullptr);
    g_ExecLog.clear();
    // Init makes player 0 of the stage the target of a new character, so the player has to be
    // registered before a test calls Setup.
    stage.m_Players.push_back(&player);
    player.m_nFaction = 0;
  }
  // Undoes SetUp's replacements, including the handler slots a test may have filled with
  // RecordExec, so that later tests see the tables as they were.
  void TearDown() override {
    g_Database.m_AnimeSet = m_SavedSets;
    g_Database.m_Anime = m_SavedAnime;
    g_CharaEffectParam = m_SavedEffects;
    g_CharaEffectParamRev = m_SavedEffectsRev;
    g_LiveProgress.m_nStageScore = m_nSavedScore;
    g_SystemData.m_bRetriggerFlows = m_bSavedRetrigger;
    for (int i = 0; i < CMD_COUNT; ++i) g_pfnCmdExec[i] = m_SavedExec[i];
    for (int i = 0; i < CMD_COUNT; ++i) g_pfnCmdInit[i] = m_SavedInit[i];
    logtest::LogFixture::TearDown();
  }

  // A computer character set up from a definition, its flows built.
  void Setup(TestChara& chara, const cCharaData& data) {
    // The qualified call reaches the base class Init, which the character's own Init hides. The
    // character's Init must precede SetFlows, because the flows are built from m_Data, the copy
    // that Init fills from the definition.
    chara.cGameObject::Init(2, 1, 0, 1, 1, nullptr, 0, 0, 0, 16, 24, 16, 24, 0, 0, 0);
    chara.Init(&data, 0, 0, 0);
    chara.SetFlows(chara.m_Data.m_Flows, 0, 0, 0);
  }

  // The last argument is N, the sub-steps per frame. With N = 2 a command time of 1/10 s becomes 6
  // x 2 = 12 sub-steps, and the expected durations in the tests below depend on it.
  TestStage stage{{}, 40, 30, 2};
  TestChara player;

 private:
  cArray<cAnimeSet> m_SavedSets;
  cArray<cAnime> m_SavedAnime;
  cArray<CHARAEFFECTPARAM> m_SavedEffects;
  cArray<CHARAEFFECTPARAM> m_SavedEffectsRev;
  int m_nSavedScore = 0;
  std::array<CmdExecFunc, CMD_COUNT> m_SavedExec{};
  std::array<CmdInitFunc, CMD_COUNT> m_SavedInit{};
  int m_bSavedRetrigger = 0;
};

// Every pointer of the running flows points into the character's own definition copy.
void ExpectFlowsPointInto(const cCharaBase& chara) {
  ASSERT_EQ(chara.m_Flows.size(), chara.m_Data.m_Flows.size());
  for (std::size_t i = 0; i < chara.m_Flows.size(); ++i) {
    const cFlowRun& run = chara.m_Flows[i];
    const cFlowData& def = chara.m_Data.m_Flows[i];
    // Addresses are compared, not contents: a copied character that kept the source's pointers
    // would hold equal values and still fail here.
    EXPECT_EQ(run.m_lpFlow, &def);
    ASSERT_EQ(run.m_KeyConds.size(), def.m_KeyConds.size());
    for (std::size_t k = 0; k < def.m_KeyConds.size(); ++k) EXPECT_EQ(run.m_KeyConds[k], &def.m_KeyConds[k]);
    ASSERT_EQ(run.m_Commands.size(), def.m_Commands.size());
    for (std::size_t j = 0; j < def.m_Commands.size(); ++j) {
      EXPECT_EQ(run.m_Commands[j].m_lpCommand, &def.m_Commands[j]);
      // Reads through the stored pointer on purpose, so that a pointer into a destroyed character
      // is actually used and a memory checker can catch it.
      EXPECT_EQ(run.m_Commands[j].m_lpCommand->m_nKind, def.m_Commands[j].m_nKind);
    }
  }
}

// Covers both ways of copying: the list element comes from the copy constructor, the last
// character from assignment. Both flows have commands and key conditions, so neither kind of
// pointer list is empty when it is checked.
TEST_F(CharaTest, ACopyInAListPointsIntoItsOwnDefinition) {
  cCharaData data;
  data.m_Flows.push_back(MakeFlow(0, {1, 2, 22}));
  data.m_Flows.push_back(MakeFlow(3, {36}));
  data.m_Flows[0].m_KeyConds.resize(2);
  data.m_Flows[1].m_KeyConds.resize(1);
  std::list<TestChara> list;
  {
    auto pTemp = std::make_unique<TestChara>();
    Setup(*pTemp, data);
    ExpectFlowsPointInto(*pTemp);
    list.push_back(*pTemp);
  }  // the temporary is gone: reading through a stale pointer fails under ASan
  ExpectFlowsPointInto(list.back());
  TestChara assigned;
  assigned = list.back();
  // The source is destroyed before the check, so the assigned character can't pass by pointing
  // into the list element.
  list.clear();
  ExpectFlowsPointInto(assigned);
  EXPECT_EQ(assigned.m_Flows[0].m_Commands[2].m_lpCommand->m_nKind, 22);
}

// Links are copied one way. The copy lists the same follower and has the same target, but the
// follower still aims at the original and the player's list gains no entry. Values such as HP,
// knock-back and invincibility come along, while m_bMoveDisabled starts at 0 in a constructed
// copy.
TEST_F(CharaTest, ACopyTakesItsLinksAsTheyAreAndNotTheMoveBlock) {
  cCharaData data;
  data.m_nMaxHP = 30;
  TestChara original, follower;
  Setup(original, data);
  original.m_Followers.push_back(&follower);
  follower.m_pTarget = &original;
  original.m_nHP = 12;
  original.m_dKnockX = -0.75;
  original.m_bMoveDisabled = 1;
  original.StartInvincibleFrom(4);
  TestChara copy(original);
  EXPECT_EQ(copy.m_pTarget, &player);
  EXPECT_EQ(player.m_Followers, cArray<cCharaBase*>{&player});  // nothing re-registered
  EXPECT_EQ(copy.m_Followers, cArray<cCharaBase*>{&follower});
  EXPECT_EQ(follower.m_pTarget, &original);
  EXPECT_EQ(copy.m_nHP, 12);
  EXPECT_EQ(copy.m_dKnockX, -0.75);
  EXPECT_EQ(copy.m_nInvincible, original.m_nInvincible);
  EXPECT_EQ(copy.m_InvincibleFrom.size(), 1u);
  EXPECT_EQ(copy.m_bMoveDisabled, 0);
  TestChara assigned;
  assigned.m_bMoveDisabled = 1;
  assigned = original;
  EXPECT_EQ(assigned.m_bMoveDisabled, 1);  // kept, not taken
  EXPECT_EQ(assigned.m_nHP, 12);
}

// Two characters are set up so that a second registration would show. The player's follower list
// still holds one entry, the player itself; the two characters have it as target without being in
// the list.
TEST_F(CharaTest, InitTargetsPlayerZeroWhoListsItselfOnce) {
  cCharaData data;
  data.m_nMaxHP = 40;
  data.m_nMaxSP = 7;
  data.m_nSightRange = -3;
  data.m_nStopFactor = 20;
  data.m_bSyncAutoScroll = 1;
  TestChara a, b;
  Setup(a, data);
  Setup(b, data);
  EXPECT_EQ(a.m_pTarget, &player);
  EXPECT_EQ(player.m_Followers, cArray<cCharaBase*>{&player});
  EXPECT_EQ(a.m_nHP, 40);
  EXPECT_EQ(a.m_nSP, 7);
  // The sight range is scaled by 16 and keeps its sign: -3 x 16 = -48.
  EXPECT_EQ(a.m_nSight, -48);
  // A stop factor of 20 means 0.2, and a quarter of that, 0.05, is the friction per sub-step with
  // this stage's N of 2.
  EXPECT_DOUBLE_EQ(a.m_dFriction, 20 * 0.01 / 4);
  EXPECT_EQ(a.m_bScrollSync, 1);
  EXPECT_EQ(a.m_bFalling, 1);
  EXPECT_EQ(a.m_nLastBlockSide, -1);
  EXPECT_EQ(a.m_Vars.size(), 9u);
  // The exclusive numbers 1 to 26 are used directly as indexes, which takes 27 elements. Element 0
  // is the one that receives a number outside the range.
  EXPECT_EQ(a.m_RunningIds.size(), 27u);
  EXPECT_EQ(a.m_CharaEffect.nId, 0);
}

// Set 3 is asked of a table with no entries, so there is not even a set 0 to fall back on. The
// report names the index and then the table size, here 3 and 0, and setup goes on without
// throwing.
TEST_F(CharaTest, AnEmptyAnimationSetTableIsReportedOnce) {
  g_Database.m_AnimeSet.clear();
  TestChara chara;
  cCharaData data;
  data.m_nAnimeSet = 3;
  EXPECT_NO_THROW(Setup(chara, data));
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[3] ( 0 , 80 )"});
  // A report also posts a close message. Taking it clears the count, so later checks in a test can
  // expect their own number again.
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  // With no patterns there is no step to read, so both frame calls must answer 0 instead of
  // indexing the empty array.
  EXPECT_TRUE(chara.m_Anim.m_Patterns.empty());
  EXPECT_EQ(chara.m_Anim.GetFrame(), 0);
  EXPECT_EQ(chara.m_Anim.NextFrame(), 0);
}

// Each pose becomes a pattern with one step per frame plus a closing loop step, so two frames give
// three steps. Frame times count 6 per tenth here, without the factor N: a time of 2 becomes a
// duration of 12.
TEST_F(CharaTest, AnimationSetPosesBecomeLoopingPatterns) {
  cAnimeSet set;
  set.m_Animes.assign(2, cAnime());
  set.m_Animes[0].m_Frames.assign(2, cAnimeFrame());
  set.m_Animes[0].m_Frames[0].m_nCell = 5;
  set.m_Animes[0].m_Frames[1].m_nCell = 6;
  set.m_Animes[0].m_Frames[1].m_nTime = 2;
  set.m_Animes[1].m_Frames.clear();  // a pose without frames still loops
  g_Database.m_AnimeSet.assign(2, set);
  TestChara chara;
  cCharaData data;
  data.m_nAnimeSet = 1;
  Setup(chara, data);
  ASSERT_EQ(chara.m_Anim.m_Patterns.size(), 2u);
  const ANIMPATTERN& pose0 = chara.m_Anim.m_Patterns[0];
  ASSERT_EQ(pose0.size(), 3u);
  EXPECT_EQ(pose0[1].nFrame, 6);
  EXPECT_EQ(pose0[1].nDuration, 12);
  EXPECT_EQ(pose0[1].bFlag, 1);
  EXPECT_EQ(pose0[2].nFrame, ANIM_LOOP);
  EXPECT_EQ(chara.m_Anim.m_Patterns[1].size(), 1u);

  // Six calls use up the first step and bring the pattern to step 1. From there a restart is
  // visible, because it would set the step back to 0.
  chara.m_Anim.NextFrame();
  chara.m_Anim.NextFrame();
  chara.m_Anim.NextFrame();
  chara.m_Anim.NextFrame();
  chara.m_Anim.NextFrame();
  chara.m_Anim.NextFrame();
  EXPECT_EQ(chara.m_Anim.m_nStep, 1);
  chara.SetAnimeSet(1, 0);  // the current set, not forced: the pattern runs on
  EXPECT_EQ(chara.m_Anim.m_nStep, 1);
  chara.SetAnimeSet(1, 1);
  EXPECT_EQ(chara.m_Anim.m_nStep, 0);

  // A pose without frames holds only its closing step: the step after it takes the checked path.
  chara.m_Anim.SetPattern(1, 1);
  EXPECT_EQ(chara.m_Anim.NextFrame(), ANIM_LOOP);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[1] ( 1 , 12 )"});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  // Opens the report file again so that the next ReportLines holds just the line written by the
  // call under test.
  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);

  chara.SetAnimeSet(9, 0);  // outside the table: the line, and set 0
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[9] ( 2 , 80 )"});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  EXPECT_EQ(chara.m_Anim.m_Patterns.size(), 2u);
  // The requested number stays in the definition although the patterns were taken from set 0.
  EXPECT_EQ(chara.m_Data.m_nAnimeSet, 9);
}

// One flow and its animation as input, with the cue that SetFlows should derive from them. A cue
// tells when the animation begins, how much of its lead-in is skipped and how long it plays before
// and at its marked frame.
struct CueCase {
  const char* name;
  std::vector<int> times;  // tenths of a second, one per command; the last has the animation
  std::vector<int> alongside;
  int nKindLast;
  std::vector<int> leadIn;  // tenths per frame before the hold frame
  // N of the stage for this case. It scales the start value but not the skip, length and hold
  // values.
  int n;
  // nStart counts sub-steps, 6 x N per tenth; nSkip, nLength and nHold count frames, 6 per tenth.
  // With N = 2, a wait of 1/10 s and a command of 2/10 s give a start of 12 but a hold of 12, not
  // 24.
  int nStart, nSkip, nLength, nHold, bHold;
};

// The lead-in has to end as the command begins, so it starts earlier by its own length. Waiting
// 3/10 s with a lead-in of 1/10 s at N = 2 gives 36 - 12 = 24. If 1/10 s precedes a lead-in of
// 3/10 s, the cue starts at 0, skips 18 - 6 = 12 frames and plays the remaining 6.
TEST_F(CharaTest, AnimationCuesEndTheirLeadInWhenTheCommandStarts) {
  const CueCase cases[] = {
      {"no lead-in", {1, 2}, {0, 0}, 1, {}, 2, 12, 0, 0, 12, 1},
      {"lead-in equal to the time before", {1, 2}, {0, 0}, 1, {1}, 2, 0, 0, 6, 12, 1},
      {"lead-in shorter", {3, 2}, {0, 0}, 1, {1}, 2, 24, 0, 6, 12, 1},
      {"lead-in longer: frames skipped", {1, 2}, {0, 0}, 1, {3}, 2, 0, 12, 6, 12, 1},
      {"an alongside command takes no time", {4, 1, 2}, {1, 0, 0}, 1, {1}, 2, 0, 0, 6, 12, 1},
      {"alongside byte 2 takes no time either", {4, 1, 2}, {2, 0, 0}, 1, {1}, 2, 0, 0, 6, 12, 1},
      {"first command: the whole lead-in is skipped", {5}, {0}, 1, {2}, 3, 0, 12, 0, 30, 1},
      {"a sword holds no frame", {1, 2}, {0, 0}, CMD_SWORD, {}, 1, 6, 0, 0, 12, 0},
      {"a jump holds no frame", {1, 2}, {0, 0}, CMD_JUMP, {1}, 1, 0, 0, 6, 12, 0},
  };
  for (const CueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // This stage takes over from the fixture's one for the duration of the case, with its own N.
    // It needs the player as well, since Init looks up player 0 in the current stage.
    TestStage local({}, 40, 30, c.n);
    local.m_Players.push_back(&player);
    cAnime& anime = g_Database.m_Anime[2];
    anime.m_Frames.clear();
    for (int t : c.leadIn) anime.m_Frames.emplace_back().m_nTime = t;
    cAnimeFrame& hold = anime.m_Frames.emplace_back();
    // Marks the frame that is held while the command runs; the frames before it form the lead-in.
    // The mark is set before the next emplace_back, which may move the frames and leave the
    // reference dangling.
    hold.m_bActionMark = 1;
    anime.m_Frames.emplace_back().m_nTime = 9;  // after the hold frame: not lead-in
    cFlowData flow;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      cCommandData& command = flow.m_Commands.emplace_back();
      // The commands start out as waits, and the last one gets the case's kind and the animation
      // after the loop. That leaves exactly one cue to expect.
      command.m_nKind = CMD_WAIT;
      command.m_nTime = static_cast<short>(c.times[i]);
      command.m_bAlongside = static_cast<signed char>(c.alongside[i]);
    }
    flow.m_Commands.back().m_nKind = static_cast<signed char>(c.nKindLast);
    flow.m_Commands.back().m_nAnime = 2;
    cCharaData data;
    data.m_Flows.push_back(flow);
    TestChara chara;
    Setup(chara, data);
    ASSERT_EQ(chara.m_Flows[0].m_AnimeCues.size(), 1u);
    const ANIMECUE& cue = chara.m_Flows[0].m_AnimeCues[0];
    EXPECT_EQ(cue.nStartFrame, c.nStart);
    EXPECT_EQ(cue.nSkip, c.nSkip);
    EXPECT_EQ(cue.nLength, c.nLength);
    EXPECT_EQ(cue.nHold, c.nHold);
    EXPECT_EQ(cue.bHold, c.bHold);
    EXPECT_EQ(cue.nAnime, 2);
  }
}

// Keys follow the order of creation, indexes follow the position. Setup gives keys 0 and 1, the
// append gets 2, the insertion before flow 1 gets 3 and the last append 4, so the list reads 0, 3,
// 1, 2, 4 while m_nIndex runs from 0 to 4.
TEST_F(CharaTest, SetFlowsInsertsAndAppendsWithFreshKeys) {
  cCharaData data;
  data.m_Flows.push_back(MakeFlow(0, {1}));
  data.m_Flows.push_back(MakeFlow(1, {2}));
  TestChara chara;
  Setup(chara, data);
  EXPECT_TRUE(chara.m_Flows[0].m_AnimeCues.empty());
  cArray<cFlowData> extra;
  extra.push_back(MakeFlow(5, {22, 23}));
  EXPECT_EQ(chara.SetFlows(extra, 0, 1, -1), 1);  // appended
  EXPECT_EQ(chara.SetFlows(extra, 0, 1, 1), 1);   // before flow 1
  EXPECT_EQ(chara.SetFlows(extra, 0, 1, 9), 1);   // past the end: appended
  ASSERT_EQ(chara.m_Flows.size(), 5u);
  const int triggers[] = {0, 5, 1, 5, 5};
  const int keys[] = {0, 3, 1, 2, 4};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(chara.m_Flows[i].m_lpFlow->m_nTrigger, triggers[i]) << i;
    EXPECT_EQ(chara.m_Flows[i].m_nKey, keys[i]) << i;
    EXPECT_EQ(chara.m_Flows[i].m_nIndex, static_cast<int>(i));
  }
  // Inserting also grows the definition's own flow array, which can move its elements, so the
  // pointers of the flows that were there before must be correct again too.
  ExpectFlowsPointInto(chara);
  EXPECT_EQ(chara.m_Flows[1].m_Commands[0].m_nDuration, 12);  // 1/10 s x 6 x N
  cCharaData empty;
  TestChara none;
  Setup(none, empty);
  EXPECT_TRUE(none.m_Flows.empty());
}

// Start values and arguments of one ChangeHP call, then its result, which is 1 when HP ends at 0,
// the new HP, and the gauge it starts. dMove is the distance the bar travels, where the full
// maximum is 50 units long.
struct HpCase {
  const char* name;
  int nMax, nHP, nDelta, bForce, nInvincible;
  int nResult, nHPAfter, nGaugeFrames;
  double dMove;
};

// The bar moves by change x 50 / maximum: a loss of 20 out of 100 gives -10. A gain is first cut
// to what fits, so 95 + 10 moves the bar by 5 x 50 / 100 = 2.5. No gauge starts when HP ends at 0.
// The INT_MAX and INT_MIN rows make sure that the sum doesn't overflow before it is clamped.
TEST_F(CharaTest, ChangeHPClampsCutsAndStartsTheGauge) {
  const HpCase cases[] = {
      {"gain cut to the maximum", 100, 95, 10, 0, 0, 0, 100, 120, 2.5},
      {"loss", 100, 50, -20, 0, 0, 0, 30, 120, -10},
      {"invincible refuses a loss", 100, 50, -20, 0, 1, 0, 50, 0, 0},
      {"forced loss applies", 100, 50, -20, 1, 1, 0, 30, 120, -10},
      {"exactly 0", 100, 20, -20, 0, 0, 1, 0, 0, 0},
      {"a loss above the maximum is not cut", 100, 150, -10, 0, 0, 0, 100, 120, -5},
      {"maximum 0", 0, 0, 10, 0, 0, 1, 0, 0, 0},
      {"maximum -5", -5, 0, 10, 0, 0, 1, 0, 0, 0},
      {"largest gain", 100, 1, INT_MAX, 0, 0, 0, 100, 120, 49.5},
      {"largest loss", 100, 90, INT_MIN, 0, 0, 1, 0, 0, 0},
      {"gain on a maximum below HP", 10, 2147483647, 5, 0, 0, 0, 10, 120, -2147483637.0 * 5},
  };
  for (const HpCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestChara chara;
    // The character is not run through Setup; a maximum, the invincibility kind and HP are enough
    // for this call.
    chara.m_Data.m_nMaxHP = c.nMax;
    chara.m_Data.m_nInvincible = static_cast<signed char>(c.nInvincible);
    chara.m_nHP = c.nHP;
    EXPECT_EQ(chara.ChangeHP(c.nDelta, c.bForce, 1), c.nResult);
    EXPECT_EQ(chara.m_nHP, c.nHPAfter);
    EXPECT_EQ(chara.m_HPGauge.nFrames, c.nGaugeFrames);
    EXPECT_DOUBLE_EQ(chara.m_HPGauge.dMove, c.dMove);
  }
}

// The bar is computed by dividing by the maximum, so a maximum of 0 or less must not start a
// gauge.
TEST_F(CharaTest, GaugesNeedAPositiveMaximum) {
  TestChara large;  // HP x 50 does not fit an int
  large.m_Data.m_nMaxHP = INT_MAX;
  large.m_nHP = INT_MAX - 10;
  EXPECT_EQ(large.ChangeHP(-5, 0, 1), 0);
  // HP just below the maximum gives a little less than 50, which is cut to 49. Computed in int,
  // the product would overflow and give some other bar.
  EXPECT_EQ(large.m_HPGauge.nBar, 49);

  TestChara chara;
  chara.m_Data.m_nMaxSP = 0;
  // With a maximum of 0 the call returns 1 and the gauge is left alone, unlike the later call
  // where a positive maximum lets SP fall to 0 with a result of 0.
  EXPECT_EQ(chara.ChangeSP(5, 1), 1);
  EXPECT_EQ(chara.m_SPGauge.nFrames, 0);
  chara.m_Data.m_nMaxHP = -5;
  // This call does not pass through ChangeHP, so StartHPGauge has to check the maximum on its own.
  chara.StartHPGauge(3);  // the code evaluator's direct call
  EXPECT_EQ(chara.m_HPGauge.nFrames, 0);
  chara.m_Data.m_nMaxSP = 10;
  chara.m_nSP = 4;
  EXPECT_EQ(chara.ChangeSP(-6, 1), 0);  // SP reaching 0 is no event
  EXPECT_EQ(chara.m_nSP, 0);
  EXPECT_EQ(chara.m_SPGauge.nFrames, 120);
  EXPECT_EQ(chara.m_SPGauge.nBar, 0);
  // The loss enters the gauge uncut: -6 x 50 / 10 = -30 although SP had 4 left. The step is that
  // distance divided by 60.
  EXPECT_DOUBLE_EQ(chara.m_SPGauge.dStep, -30.0 / 60);
}

// One impact against a resistance. The resistance reduces the size of the strength and keeps its
// sign, and the rest is limited to 20 either way: 8 - 3 = 5, -8 gives -5, and 30 becomes 20.
struct ImpactCase {
  int nStrength, nResist;
  double dKnockX;  // the start value is 0.5
  int nRemaining;  // the strength the speeds come from; 0 keeps them
};

// An impact no stronger than the resistance leaves the old speeds alone; it doesn't turn into a
// push the other way. So strength 3 against 9 keeps the start value 0.5.
TEST_F(CharaTest, ImpactsAreResistedAndCut) {
  const ImpactCase cases[] = {{5, 5, 0.5, 0}, {-30, 0, 0, -20}, {30, 0, 0, 20},
                              {8, 3, 0, 5},   {-8, 3, 0, -5},   {3, 9, 0.5, 0}};
  for (const ImpactCase& c : cases) {
    SCOPED_TRACE(c.nStrength);
    TestChara chara;
    chara.m_Data.m_nImpactResist = static_cast<signed char>(c.nResist);
    chara.m_dKnockX = 0.5;
    chara.m_dKnockY = 0;
    chara.ApplyImpact(c.nStrength, 1, 0);
    // The knock flag is set even when the resistance absorbs the whole impact.
    EXPECT_EQ(chara.m_bKnock, 1);
    if (c.nRemaining == 0) {
      EXPECT_EQ(chara.m_dKnockX, c.dKnockX);
    } else {
      double kx = 0, ky = 0;
      // The expected speed comes from the same helper, fed with the remaining strength. That ties
      // the check to the resistance and the limit, and allows an exact comparison of doubles.
      CalcKnockbackSpeeds(kx, ky, c.nRemaining, 1, 0);
      EXPECT_EQ(chara.m_dKnockX, kx);
    }
  }
  TestChara chara;  // motion against the knock-back stops
  chara.m_dAddX = 2;
  chara.m_dAddY = 0.5;
  chara.m_dVY = 1e-9;
  chara.ApplyImpact(10, -1, -1);
  EXPECT_EQ(chara.m_dAddX, 0);
  EXPECT_EQ(chara.m_dAddY, 0);
  EXPECT_EQ(chara.m_dVY, 1e-9);  // within 1e-8 of 0: not opposite
}

// The attacker's velocity gives the direction of the push. A walker at 1 stays under the limit of
// 1.6, so its push is purely horizontal, while at 2 the vertical part joins in. For both flying
// kinds the vertical motion counts whether they rise or sink.
TEST_F(CharaTest, ABodyHitKnocksAlongTheAttackersMotion) {
  // N = 2, g = 0.1: a walker's vertical motion counts only once it falls faster than 8 N g = 1.6.
  struct Case {
    const char* name;
    int nFlying;
    double dVX, dVY;
    int bVertical;
  };
  const Case cases[] = {
      {"a walker moving slowly down", 0, -1, 1, 0},
      {"a walker rising", 0, -1, -3, 0},
      {"a walker falling fast", 0, -1, 2, 1},
      {"a flyer moving slowly down", 1, -1, 1, 1},
      {"a flyer rising", 2, -1, -3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestChara victim, attacker;
    attacker.m_Data.m_nFlying = static_cast<signed char>(c.nFlying);
    attacker.m_Data.m_nContactImpact = 10;
    attacker.m_dVX = c.dVX;
    attacker.m_dVY = c.dVY;
    victim.ApplyImpactFromChara(attacker);
    double kx = 0, ky = 0;
    // A vertical speed that doesn't count is passed as 0, which must leave the vertical knock-back
    // at 0 as well.
    CalcKnockbackSpeeds(kx, ky, 10, c.dVX, c.bVertical ? c.dVY : 0);
    EXPECT_EQ(victim.m_dKnockX, kx);
    EXPECT_EQ(victim.m_dKnockY, ky);
    EXPECT_EQ(victim.m_dKnockY != 0, c.bVertical == 1);
    EXPECT_EQ(victim.m_bKnock, 1);
  }
}

// Standing on a character is enough by itself. Otherwise the floor cell must exist, be one of the
// two block kinds of this map, and not be passable for the character's team: pass team 3 lets team
// 3 through but carries team 2.
TEST_F(CharaTest, GroundIsTheFloorCellForTheTeamOrASolidCharacter) {
  TestStage local({"#x."}, 40, 30, 2);
  struct Case {
    int nColumn;  // -1: no floor cell
    int bOnChara, nPassTeam, nTeam;
    int bGround;
  };
  const Case cases[] = {
      {-1, 0, -1, 0, 0}, {-1, 1, -1, 0, 1}, {0, 0, -1, 0, 1}, {1, 0, -1, 0, 1},
      {2, 0, -1, 0, 0},  {2, 1, -1, 0, 1},  {0, 0, 3, 3, 0},  {0, 0, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nColumn) + " team " + std::to_string(c.nTeam));
    TestChara chara;
    chara.m_nTeam = c.nTeam;
    chara.m_bOnChara = c.bOnChara;
    if (c.nColumn >= 0) {
      chara.m_pFloorCell = local.GetBlockCell(c.nColumn, 0);
      // The cell belongs to the stage shared by the cases, so each case that uses one writes the
      // pass team, with -1 for a block that lets no team through.
      chara.m_pFloorCell->m_nPassTeam = static_cast<signed char>(c.nPassTeam);
    }
    EXPECT_EQ(chara.IsOnGround(), c.bGround);
  }
}

// Each call takes 0.5 off the size of the speed. The third one would carry 0.2 past zero to -0.3,
// so it has to stop at 0; the plain comparison at the end demands exactly zero, since other code
// tests the knock-back against 0.
TEST_F(CharaTest, KnockbackDecaysToExactlyZero) {
  TestChara chara;
  chara.m_dKnockX = 1.2;
  chara.m_dKnockY = -1.2;
  const double expected[] = {0.7, 0.2, 0};
  for (double e : expected) {
    chara.DecayKnockbackX();
    chara.DecayKnockbackY();
    EXPECT_DOUBLE_EQ(chara.m_dKnockX, e);
    EXPECT_DOUBLE_EQ(chara.m_dKnockY, -e);
  }
  EXPECT_EQ(chara.m_dKnockX, 0);
}

// Plays the jump out step by step for many gravities, sub-step counts and heights. The peak must
// reach the asked height, apart from rounding, and overshoot it by at most 0.25. ASSERT stops at
// the first failing combination instead of reporting thousands.
TEST_F(CharaTest, ComputerJumpsReachTheirHeight) {
  const double gravities[] = {0.1, 0.25, 0.4, 0.7, 1, 1.5, 2};
  for (double G : gravities) {
    for (int n = 1; n <= 10; ++n) {
      TestStage local({}, 40, 30, n, G);
      TestChara chara;
      chara.m_nFaction = 1;
      // Read after the local stage is built, because the step depends on that stage's gravity and
      // N.
      const double g = g_StageData.m_dGravityStep;
      for (int h = 1; h <= 299; ++h) {
        double vy = chara.JumpSpeedFromHeight(h);
        double y = 0, top = 0;
        while (vy < 0) {
          // Speed changes before position, so the first move already has one gravity step taken
          // off. Swapping the two lines would raise the peak and break the upper bound.
          vy += g;
          y += vy;
          // Up is negative, so the peak is the smallest y. The last pass can bring the speed above
          // 0 and lower the character again, which is why the minimum is kept instead of the final
          // y.
          top = std::min(top, y);
        }
        ASSERT_GE(-top, h - 1e-9) << "G " << G << " N " << n << " h " << h;
        ASSERT_LE(-top, h + 0.25) << "G " << G << " N " << n << " h " << h;
      }
    }
  }
}

// These gravities would otherwise lead to a division by zero or a rise that has no end. The speed
// must stay finite, the rise takes just the stage's N = 3 sub-steps, and the jump time is 1, for
// both factions.
TEST_F(CharaTest, GravityZeroOrNegativeStaysFinite) {
  const double gravities[] = {0, -0.4, std::nan("")};
  for (double G : gravities) {
    SCOPED_TRACE(G);
    TestStage local({}, 40, 30, 3, G);
    for (int faction = 0; faction < 2; ++faction) {
      TestChara chara;
      chara.m_nFaction = faction;
      const double v = chara.JumpSpeedFromHbl(4);
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_EQ(CalcRiseSubSteps(v), 3);
      EXPECT_EQ(chara.CalcJumpTime(4), 1);
    }
  }
  TestStage local({}, 40, 30, 2, 0.4);
  TestChara chara;
  chara.m_nFaction = 1;
  // With usable gravity the rise adds speed / step to N: gravity 0.4 at N = 2 gives a step of 0.1,
  // so a speed of -1 takes 2 + 10 = 12 sub-steps.
  EXPECT_EQ(CalcRiseSubSteps(-1.0), TruncToInt(2 + 1.0 / 0.1));
}

// The triggers that started a flow, in order: each flow of the character has one trigger.
std::vector<int> StartedTriggers(const cCharaBase& chara) {
  std::vector<int> started;
  // The result follows the order of the flow list, not the order in which the triggers fired. It
  // shows which flows started; the firing order is seen in the stage's call log.
  for (const cFlowRun& run : chara.m_Flows) {
    if (run.m_bStarted) started.push_back(run.m_lpFlow->m_nTrigger);
  }
  return started;
}

// The flows are listed as 15, 13, 9, 14 so that the order 9, 13, 15 in the log must come from the
// landing code. Without the retrigger option three sub-steps consider each landing trigger once,
// giving three calls; with it they give nine.
TEST_F(CharaTest, LandingFiresItsTriggersOncePerFrame) {
  cCharaData data;
  for (int t : {15, 13, 9, 14}) data.m_Flows.push_back(MakeFlow(t, {1}));
  for (int bRepeat = 0; bRepeat < 2; ++bRepeat) {
    SCOPED_TRACE(bRepeat);
    g_SystemData.m_bRetriggerFlows = bRepeat;
    TestChara chara;
    Setup(chara, data);
    stage.m_Calls.clear();
    stage.m_nFlowConditionResult = 0;  // considered, never started
    for (int sub = 0; sub < 3; ++sub) {
      // The position is set anew in each pass because landing moves the character. Bottom 95 is
      // the last row of the 32-high cell starting at 64, and going up 32 puts it at 63, just above
      // that cell.
      chara.m_dY = 64;
      chara.m_dBottom = 95.5;
      chara.LandOnBlock();
      EXPECT_EQ(chara.m_dY, 32);  // (95 & 31) + 1 up
      // While conditions are checked the stage holds the current character, flow and command. They
      // must be cleared afterwards, or a later reader would find the context of a finished call.
      EXPECT_EQ(stage.m_pCurChara, nullptr);
      EXPECT_EQ(stage.m_pCurFlow, nullptr);
      EXPECT_EQ(stage.m_pCurCmd, nullptr);
    }
    EXPECT_EQ(chara.m_bHitBottom, 1);
    EXPECT_EQ(chara.m_bFalling, 0);
    std::vector<std::string> expected;
    for (int sub = 0; sub < (bRepeat ? 3 : 1); ++sub) {
      for (const char* t : {"9", "13", "15"}) expected.push_back(std::string("CheckFlowConditions ") + t);
    }
    EXPECT_EQ(stage.m_Calls, expected);
    // Starts a new frame for the flows; without it the next landing would be ignored, as the
    // triggers were already considered.
    chara.ClearFlowFrameFlags();
    stage.m_Calls.clear();
    chara.LandOnBlock();  // a new frame considers them again
    EXPECT_EQ(stage.m_Calls.size(), 3u);
  }
  g_SystemData.m_bRetriggerFlows = 0;
  stage.m_nFlowConditionResult = 1;
  TestChara ceiling;
  Setup(ceiling, data);
  ceiling.m_dY = 40.5;
  ceiling.HitCeiling();
  // Hitting a ceiling pushes down to the next cell border: 40 & 31 = 8, and 32 - 8 = 24 is added.
  // The fraction is kept, so 40.5 becomes 64.5.
  EXPECT_EQ(ceiling.m_dY, 64.5);
  EXPECT_EQ(StartedTriggers(ceiling), (std::vector<int>{13, 9, 14}));  // in flow order
  EXPECT_EQ(ceiling.m_bJumpLock, 1);
  // Ending the flow by hand makes it inactive, so the second hit could start it again if being
  // inactive were the sole condition.
  ceiling.m_Flows[1].End(ceiling);
  ceiling.HitCeiling();  // started this frame: not again
  EXPECT_EQ(ceiling.m_Flows[1].m_bActive, 0);
}

// Defence reduces a positive power and stops at 0: 40 - 15 takes 25 HP, while 10 - 15 takes
// nothing but still fires trigger 1. A negative power heals by its full size without the defence.
// Trigger 2 and the knock-back need an impact above 0, and invincibility blocks just the HP loss.
TEST_F(CharaTest, BodyHitsDamageAndProtect) {
  cCharaData victimData;
  victimData.m_nMaxHP = 100;
  victimData.m_nDefence = 15;
  victimData.m_Flows.push_back(MakeFlow(1, {1}));
  victimData.m_Flows.push_back(MakeFlow(2, {1}));
  struct Case {
    const char* name;
    int nPower, nImpact, nInvincible;
    int nHPAfter, bPowerTrigger, bImpactTrigger, bKnock;
  };
  const Case cases[] = {
      {"power below the defence", 10, 0, 0, 50, 1, 0, 0},
      {"power above the defence", 40, 3, 0, 25, 1, 1, 1},
      {"negative power heals", -5, 0, 0, 55, 1, 0, 0},
      {"invincible: no loss, triggers and knock-back still", 40, 3, 1, 50, 1, 1, 1},
      {"the smallest power heals to the maximum", INT_MIN, 0, 0, 100, 1, 0, 0},
      {"the largest power", INT_MAX, 0, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestChara victim, attacker;
    victimData.m_nInvincible = static_cast<signed char>(c.nInvincible);
    Setup(victim, victimData);
    // Set after Setup, which fills HP up to the maximum of 100; starting at 50 leaves room for
    // both loss and healing.
    victim.m_nHP = 50;
    cCharaData attackerData;
    attackerData.m_nContactPower = c.nPower;
    attackerData.m_nContactImpact = static_cast<signed char>(c.nImpact);
    attackerData.m_nContactHitEffect = 7;
    attackerData.m_nSizeFactor = 0;  // read as 1
    Setup(attacker, attackerData);
    attacker.m_dVX = -2;
    stage.m_Calls.clear();
    victim.TakeDamageFromChara(attacker);
    EXPECT_EQ(victim.m_nHP, c.nHPAfter);
    EXPECT_EQ(victim.m_Flows[0].m_bStarted, c.bPowerTrigger);
    EXPECT_EQ(victim.m_Flows[1].m_bStarted, c.bImpactTrigger);
    EXPECT_EQ(victim.m_dKnockX < 0, c.bKnock == 1);
    ASSERT_FALSE(stage.m_Calls.empty());
    // Searching from position 0 makes rfind a prefix test, and the values between the effect
    // number and the final size are left open. Being the first entry, the effect must be added
    // before any flow condition is checked.
    EXPECT_EQ(stage.m_Calls[0].rfind("AddHitEffect 7 ", 0), 0u);
    EXPECT_EQ(stage.m_Calls[0].substr(stage.m_Calls[0].size() - 2), " 1");
  }
}

// Two timers run side by side. A hit blocks every attacker for 10 x N = 20 ticks and the attacker
// that caused it for 30 x N = 60. So after 20 ticks attacker 8 can hurt again while 7 can't, and
// after 40 more the entry for 7 is removed.
TEST_F(CharaTest, InvincibilityPerAttackerAndAfterHits) {
  g_StageData.m_nCharaHitWait = 30;
  g_StageData.m_nCharaInvincible = 10;
  TestChara victim;
  victim.m_nFaction = 1;
  victim.StartInvincibleFrom(7);
  EXPECT_EQ(victim.m_nInvincible, 20);  // N = 2
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(victim.IsInvincibleTo(8));
    victim.TickInvincible();
  }
  EXPECT_FALSE(victim.IsInvincible());
  EXPECT_FALSE(victim.IsInvincibleTo(8));  // a second attacker hurts again
  EXPECT_TRUE(victim.IsInvincibleTo(7));
  for (int i = 0; i < 40; ++i) victim.TickInvincible();
  EXPECT_FALSE(victim.IsInvincibleTo(7));
  EXPECT_TRUE(victim.m_InvincibleFrom.empty());
  EXPECT_EQ(victim.m_nInvincible, 0);

  g_StageData.m_nCharaInvincible = INT_MAX;  // N x time saturates
  victim.StartInvincible();
  EXPECT_EQ(victim.m_nInvincible, INT_MAX);
  g_StageData.m_nCharaInvincible = 0;
}

// Death fires trigger 3, updates the character once, adds the score and applies a carried item, in
// that order. A clear request or an item result of 1 then ends the call early with 1. Otherwise
// the links are cut, the character is marked as dying and its death effect starts.
TEST_F(CharaTest, DieRunsItsStepsInOrder) {
  cCharaData data;
  data.m_Flows.push_back(MakeFlow(3, {1}));
  data.m_nScore = 50;
  data.m_nDeathEffect = 2;
  data.m_nDeathEffectMode = 1;
  struct Case {
    const char* name;
    // nScore is the stage score before the death, nGet the points the character is worth, and
    // nRequest a request already pending in the stage.
    int nScore, nGet, nRequest;
    int nItemResult;  // -1: carries no item, else what the stage's item service returns
    int nScoreAfter, nResult;
  };
  const Case cases[] = {
      {"score clamped at the top", 999989, 50, 0, -1, 999999, 0},
      {"score never below 0", 20, -50, 0, -1, 0, 0},
      {"largest score", INT_MAX, INT_MAX, 0, -1, 999999, 0},
      {"smallest score", INT_MIN, INT_MIN, 0, -1, 0, 0},
      {"a clear request keeps the links", 100, 50, 1, -1, 150, 1},
      {"a stage-clearing item keeps the links", 100, 50, 0, 1, 150, 1},
      {"any other item result goes on", 100, 50, 0, 2, 150, 0},
  };
  unsigned char item = 0;  // stands for an item: the stage double never reads it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data.m_nScore = c.nGet;
    TestChara chara, follower;
    Setup(chara, data);
    cShot shot;
    // Sets up links in each direction: a shot aimed at the character, a follower aimed at it, and
    // the character in the player's list twice. With the player's own entry that list has three
    // elements.
    shot.LinkTarget(&chara);
    follower.m_pTarget = &chara;
    chara.m_Followers.push_back(&follower);
    player.m_Followers.push_back(&chara);
    player.m_Followers.push_back(&chara);  // every occurrence leaves
    stage.m_nRequest = c.nRequest;
    g_LiveProgress.m_nStageScore = c.nScore;
    stage.m_nApplyItemResult = c.nItemResult;
    chara.m_pCarried = c.nItemResult < 0 ? nullptr : reinterpret_cast<cItem*>(&item);
    stage.m_Calls.clear();
    // A value of -1 can't come from the recorded flag, so it would reveal that the update callback
    // did not run.
    int bFlowActiveAtUpdate = -1;
    int nScoreAtUpdate = -1;
    // Takes its readings in the middle of Die, which is how the test can tell what happened before
    // the update and what after it.
    chara.m_OnUpdate = [&](TestChara& self, int) {
      bFlowActiveAtUpdate = self.m_Flows[0].m_bActive;
      nScoreAtUpdate = g_LiveProgress.m_nStageScore;
    };
    EXPECT_EQ(chara.Die(), c.nResult);
    EXPECT_EQ(chara.m_UpdateCalls, std::vector<int>{1});
    EXPECT_EQ(bFlowActiveAtUpdate, 1);  // trigger 3 came first
    EXPECT_EQ(nScoreAtUpdate, c.nScore);  // the score comes after the update
    EXPECT_EQ(g_LiveProgress.m_nStageScore, c.nScoreAfter);
    std::vector<std::string> calls = {"CheckFlowConditions 3"};
    if (c.nItemResult >= 0) calls.push_back("ApplyItem");
    EXPECT_EQ(stage.m_Calls, calls);
    // On the early return nothing may be taken apart: targets, lists and the effect stay as they
    // were, but the score has already been added.
    if (c.nResult == 1) {
      EXPECT_EQ(chara.m_pTarget, &player);
      EXPECT_EQ(follower.m_pTarget, &chara);
      EXPECT_EQ(shot.m_pTarget, &chara);
      EXPECT_EQ(player.m_Followers.size(), 3u);
      EXPECT_EQ(chara.m_bDying, 0);
      EXPECT_EQ(chara.m_CharaEffect.nId, 0);
    } else {
      EXPECT_EQ(chara.m_pTarget, nullptr);
      EXPECT_TRUE(chara.m_Followers.empty());
      EXPECT_EQ(follower.m_pTarget, nullptr);
      EXPECT_FALSE(Contains(player.m_Followers, &chara));
      EXPECT_EQ(shot.m_pTarget, nullptr);
      EXPECT_TRUE(chara.m_Shots.empty());
      EXPECT_EQ(chara.m_bDying, 1);
      EXPECT_EQ(chara.m_CharaEffect.nId, 2);
      EXPECT_EQ(chara.m_CharaEffect.nStart, 22);  // the reversed table for run mode 1
      EXPECT_EQ(chara.m_CharaEffect.bLoop, 0);
    }
    // The character goes out of scope with this case while the player lives on, so its entries
    // must leave the player's list; the early-return cases keep them. The shot link is cut from
    // both sides for the same reason, and the next case again starts with one entry.
    Remove(player.m_Followers, &chara);
    chara.m_Shots.clear();
    shot.m_pTarget = nullptr;
  }
  stage.m_nRequest = 0;
  stage.m_nApplyItemResult = 0;
}

// The target keeps plain pointers to the shots aimed at it. A shot must therefore sign off when it
// is destroyed and sign on when it is copied, or the target would write to freed memory when
// unlinking.
TEST_F(CharaTest, AShotLeavesItsTargetWhenDestroyed) {
  TestChara chara;
  {
    cShot a, b;
    a.LinkTarget(&chara);
    b.LinkTarget(&chara);
    EXPECT_EQ(chara.m_Shots.size(), 2u);
  }
  EXPECT_TRUE(chara.m_Shots.empty());

  // A shot copied into a list, the temporary gone: the copy is the one linked, and the target's
  // unlinking reaches it.
  std::list<cShot> shots;
  {
    cShot original;
    original.LinkTarget(&chara);
    shots.push_back(original);
  }
  ASSERT_EQ(chara.m_Shots.size(), 1u);
  // One entry is left after the temporary is gone, and it must be the address of the list element,
  // not that of the shot it was copied from.
  EXPECT_EQ(chara.m_Shots[0], &shots.back());
  TestChara other;
  cShot aimed;
  aimed.LinkTarget(&other);
  aimed = shots.back();  // leaves its old target, joins the new one
  EXPECT_TRUE(other.m_Shots.empty());
  EXPECT_EQ(chara.m_Shots, (cArray<cShot*>{&shots.back(), &aimed}));
  // Works from the target's side: it clears the target pointer in each linked shot, so the shots
  // destroyed later have nothing to leave.
  UnlinkChara(chara);
  EXPECT_EQ(shots.back().m_pTarget, nullptr);
  EXPECT_EQ(aimed.m_pTarget, nullptr);
  shots.clear();
  EXPECT_TRUE(chara.m_Shots.empty());
}

// Run mode 1 reads the reversed table, modes 0 and 2 the normal one. nEnd is set just in the
// normal table and dCurrent just in the reversed one, so a mix of the two tables would be noticed.
TEST_F(CharaTest, CharaEffectsStartFromTheTableOfTheirRunMode) {
  g_CharaEffectParam[2].nEnd = 40;
  g_CharaEffectParam[2].dStep = 1.5;
  g_CharaEffectParamRev[2].dCurrent = -3;
  struct Case {
    int nRunMode, bLoop;
    int nStart, bReversed;
  };
  const Case cases[] = {{0, 1, 12, 0}, {1, 0, 22, 1}, {2, 1, 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nRunMode);
    cEffectRun run;
    // Counter and phase start with wrong values, so the test fails if StartCharaEffect leaves
    // either of them untouched.
    run.nCounter = 7;
    run.bReversedPhase = 1 - c.bReversed;
    run.StartCharaEffect(2, c.nRunMode, c.bLoop);
    EXPECT_EQ(run.nId, 2);
    EXPECT_EQ(run.nRunMode, c.nRunMode);
    EXPECT_EQ(run.bLoop, c.bLoop);
    EXPECT_EQ(run.bReversedPhase, c.bReversed);
    EXPECT_EQ(run.nCounter, 0);
    EXPECT_EQ(run.nStart, c.nStart);
    EXPECT_EQ(run.nEnd, c.bReversed ? 0 : 40);
    EXPECT_EQ(run.dCurrent, c.bReversed ? -3 : 0);
  }
  // CopyParams takes the definition and the parameters only.
  cEffectRun run;
  run.StartCharaEffect(1, 2, 1);
  run.nCounter = 4;
  CHARAEFFECTPARAM entry = g_CharaEffectParam[2];
  // The four fields that must not be copied get values different from those in the run, 3, 0, 0
  // and 9 against 1, 2, 1 and 4, so that taking any of them would show.
  entry.nId = 3;
  entry.nRunMode = 0;
  entry.bLoop = 0;
  entry.nCounter = 9;
  run.CopyParams(entry);
  EXPECT_EQ(run.nId, 1);
  EXPECT_EQ(run.nRunMode, 2);
  EXPECT_EQ(run.bLoop, 1);
  EXPECT_EQ(run.nCounter, 4);
  EXPECT_EQ(run.nStart, 12);
  EXPECT_EQ(run.nEnd, 40);
  EXPECT_EQ(run.dStep, 1.5);
}

// An index outside a table is reported and element 0 is used in its place, so the program goes on
// with valid memory. This holds for effect 9 as well as for exclusive number 30.
TEST_F(CharaTest, BadIdsTakeTheCheckedPath) {
  cCharaData data;
  cFlowData flow = MakeFlow(0, {1});
  flow.m_nLetter = 30;  // exclusive numbers are 1..26
  data.m_Flows.push_back(flow);
  data.m_nStartEffect = 9;  // the effect table holds 4
  TestChara chara;
  Setup(chara, data);
  EXPECT_EQ(chara.m_CharaEffect.nStart, 10);  // element 0
  chara.FireTrigger(0);
  // The first line comes from the start effect during Setup, the other four from the accesses a
  // single flow start makes with number 30. A change in how often that start reads or writes the
  // marks changes this count.
  EXPECT_EQ(ReportLines(),
            (std::vector<std::string>{"err V[9] ( 4 , 64 )", "err V[30] ( 27 , 1 )", "err V[30] ( 27 , 1 )",
                                      "err V[30] ( 27 , 1 )", "err V[30] ( 27 , 1 )"}));
  EXPECT_EQ(chara.m_RunningIds[0], 1);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 5);
}

// Starting a flow marks its exclusive number as running and as used in this frame; ending it marks
// the number as ended. The used mark outlives the end, so the same number can't start twice in one
// frame.
TEST_F(CharaTest, FlowStartAndEndMarkTheExclusiveNumbers) {
  cCharaData data;
  cFlowData flow = MakeFlow(0, {1, 2});
  flow.m_nLetter = 4;
  data.m_Flows.push_back(flow);
  TestChara chara;
  Setup(chara, data);
  chara.FireTrigger(0);
  cFlowRun& run = chara.m_Flows[0];
  EXPECT_EQ(run.m_bActive, 1);
  EXPECT_EQ(chara.m_RunningIds[4], 1);
  EXPECT_EQ(chara.m_FrameIds[4], 1);
  // A leftover duration as if the command had been interrupted; End has to clear it, or the next
  // run would begin partway through.
  run.m_Commands[0].m_nRemain = 5;
  run.End(chara);
  EXPECT_EQ(run.m_bActive, 0);
  EXPECT_EQ(run.m_Commands[0].m_nRemain, 0);
  EXPECT_EQ(chara.m_EndedIds[4], 1);
  EXPECT_EQ(chara.m_bIdsEnded, 1);
  chara.m_bIdsEnded = 0;
  run.End(chara);  // not active: nothing
  EXPECT_EQ(chara.m_bIdsEnded, 0);
  chara.FireTrigger(0);  // the frame's id is still set
  EXPECT_EQ(run.m_bActive, 0);
  // A new frame clears the used mark, and the running mark of number 4 is reset by hand. After
  // that the trigger is accepted again.
  chara.ClearFlowFrameFlags();
  chara.m_RunningIds[4] = 0;
  chara.FireTrigger(0);
  EXPECT_EQ(run.m_bActive, 1);
}

// The counterpart of the test above: a flow started by trigger 5 runs without marking its number
// as running or used, yet its end is recorded in the same way.
TEST_F(CharaTest, OnlyAlwaysTriggeredFlowsMarkTheirNumberRunning) {
  cCharaData data;
  cFlowData flow = MakeFlow(5, {1});
  flow.m_nLetter = 6;
  data.m_Flows.push_back(flow);
  TestChara chara;
  Setup(chara, data);
  chara.FireTrigger(5);
  cFlowRun& run = chara.m_Flows[0];
  ASSERT_EQ(run.m_bActive, 1);
  EXPECT_EQ(run.m_bStarted, 1);
  EXPECT_EQ(chara.m_RunningIds[6], 0);
  EXPECT_EQ(chara.m_FrameIds[6], 0);
  run.End(chara);  // the end is marked for any trigger
  EXPECT_EQ(chara.m_EndedIds[6], 1);
  EXPECT_EQ(chara.m_bIdsEnded, 1);
}

// Before the stage there are no frames to spread commands over, so the whole flow is done within
// the trigger call. Kinds 16 and 36 run once whatever their time, kinds 1 and 15 are passed over,
// and kind 22 would need its alongside byte. The flow is inactive again when the call returns.
TEST_F(CharaTest, ABeforeStageFlowRunsItsInstantCommandsOnce) {
  for (CmdExecFunc& f : g_pfnCmdExec) f = RecordExec;
  cCharaData data;
  cFlowData flow = MakeFlow(TRIGGER_BEFORE_STAGE, {1, 16, 22, 15, 36, 40}, 1);
  flow.m_Commands[2].m_bAlongside = 0;  // kind 22 without the alongside byte: skipped
  flow.m_Commands[4].m_nTime = 50;      // a long time still runs once
  data.m_Flows.push_back(flow);
  TestChara chara;
  Setup(chara, data);
  chara.FireTrigger(TRIGGER_BEFORE_STAGE);
  EXPECT_EQ(g_ExecLog, (std::vector<int>{16, 36}));  // kind 40 has no handler
  const cFlowRun& run = chara.m_Flows[0];
  EXPECT_EQ(run.m_bActive, 0);
  EXPECT_EQ(run.m_Commands[1].m_bFinished, 1);
  EXPECT_EQ(run.m_Commands[0].m_bFinished, 0);
  // Kind 40 counts as finished although no handler ran for it, so the finished flag alone does not
  // prove a handler call.
  EXPECT_EQ(run.m_Commands[5].m_bFinished, 1);
  EXPECT_EQ(stage.m_pCurFlow, nullptr);
  for (const cCmdRun& cmd : run.m_Commands) EXPECT_EQ(cmd.m_nRemain, 0);
  chara.FireTrigger(TRIGGER_BEFORE_STAGE);  // the same frame: not again
  EXPECT_EQ(g_ExecLog, (std::vector<int>{16, 36}));
}

// Step returns 0 while the command goes on. A duration of 4 means four handler calls, and a
// duration of 0 still runs the handler once, just like 1.
TEST_F(CharaTest, ACommandOfDurationDRunsItsHandlerDTimes) {
  for (CmdExecFunc& f : g_pfnCmdExec) f = RecordExec;
  cCommandData command;
  command.m_nKind = CMD_WAIT;
  for (int d : {0, 1, 4}) {
    cCmdRun cmd;
    cmd.m_lpCommand = &command;
    cmd.m_nRemain = d;
    g_ExecLog.clear();
    int nSteps = 0;
    while (cmd.Step() == 0) ++nSteps;
    EXPECT_EQ(static_cast<int>(g_ExecLog.size()), d < 1 ? 1 : d) << d;
    EXPECT_EQ(cmd.m_nRemain, 0);
    EXPECT_EQ(stage.m_pCurCmd, &cmd);
  }
  // The slots of the table are all filled here, so an empty log shows that the kind was refused by
  // a range check and not by an empty slot. Kind 36 still has a handler, which makes 37 the first
  // value past the end.
  const signed char badKinds[] = {-1, 37, 127};
  for (signed char kind : badKinds) {
    command.m_nKind = kind;
    cCmdRun cmd;
    cmd.m_lpCommand = &command;
    g_ExecLog.clear();
    EXPECT_EQ(ExecCommandKind(&player, cmd), 0);
    EXPECT_TRUE(g_ExecLog.empty());
  }
}

// Cell coordinates are shifted by 10 and scaled by 32, then the drawing offset is added: cell 2, 3
// gives x = 384 + 4 + 0.5 = 388.5 and y = 416 + 8 = 424. The extra half applies to x alone.
TEST_F(CharaTest, PlacingAndCentring) {
  TestChara chara;
  chara.cGameObject::Init(2, 1, 0, 1, 1, nullptr, 0, 4, 8, 16, 24, 24, 32, 0, 0, 0);
  chara.m_Data.m_nSizeFactor = 1;
  chara.PlaceAtCell(2, 3);
  EXPECT_EQ(chara.m_dX, 12 * 32 + 4 + 0.5);
  EXPECT_EQ(chara.m_dY, 13 * 32 + 8);
  chara.m_nScreenLeft = 100;
  chara.m_nScreenTop = 50;
  cCmdRun cmd;
  cmd.m_dVX = cmd.m_dVY = 3;
  // Moves the character so that its centre lands on the given point. On screen the centre is 100 +
  // 24 / 2 = 112 and 50 + 32 / 2 = 66, so it shifts by 38 and -26. The command's speed is cleared,
  // or it would carry on past the target.
  chara.SetCenterStop(150, 40, cmd);
  EXPECT_EQ(chara.m_dX, 12 * 32 + 4 + 0.5 + 150 - 112);
  EXPECT_EQ(chara.m_dY, 13 * 32 + 8 + 40 - 66);
  EXPECT_EQ(cmd.m_dVX, 0);
  EXPECT_EQ(cmd.m_dVY, 0);
  // Size factor 2 to 1: the feet come back down by the base cell height minus the offset.
  const double y = chara.m_dY;
  chara.AdjustYForSize(1, 2);
  EXPECT_EQ(chara.m_dY, y + 32 - 8);
  // Mode 1 centres the box horizontally in a 32 wide cell and rests it on the bottom: 16 - 4 - 6 =
  // 6 and 32 - 8 - 20 = 4. Mode 0 centres it vertically too, with the half of 21 cut to 10.
  chara.SetHitBox(1, 12, 20);
  EXPECT_EQ(chara.m_HitBox.nOffsetX, 16 - 4 - 6);
  EXPECT_EQ(chara.m_HitBox.nOffsetY, 32 - 8 - 20);
  chara.SetHitBox(0, 13, 21);
  EXPECT_EQ(chara.m_HitBox.nBaseOffsetY, 16 - 8 - 10);
  // The serial 2 was given to Init, but the lookup searches the stage's character list, so nothing
  // is found until the character is entered there.
  EXPECT_EQ(FindCharaBySerial(2), nullptr);
  stage.m_Charas.push_back(&chara);
  EXPECT_EQ(FindCharaBySerial(2), &chara);
}

}  // namespace

namespace {

// One possible target. The searcher stands at 0, 0, so the centre is also the distance along each
// axis, and the flags correspond to the filters of FindTarget.
struct Candidate {
  int nCenterX, nCenterY, bOnScreen, bAppeared, bDying, nCid, nInvincible, bSolid;
};

// A candidate list, the arguments of one FindTarget call and the index expected back. The bNot
// fields are filters that are off at 0.
struct FindCase {
  const char* name;
  std::vector<Candidate> list;
  int nMode, bByCid, nCid, bNotSerial, bNotInv1, bNotInv2, bNotSolid;
  int nFound;  // index in the list, -1 none
};

// The mode decides who qualifies. Mode 0 takes the nearest on screen and turns to others that have
// appeared if there is none, mode 1 ignores the screen, mode 2 insists on it, and mode 3 finds
// nothing. In the filter cases the nearer entry is the one to be rejected, so the farther one has
// to be returned.
TEST_F(CharaTest, FindTargetTiesAndFilters) {
  const Candidate near = {10, 0, 1, 1, 0, 0, 0, 0};
  const Candidate far = {40, 0, 1, 1, 0, 0, 0, 0};
  const Candidate offNear = {5, 0, 0, 1, 0, 0, 0, 0};
  const FindCase cases[] = {
      {"nearest", {far, near}, 2, 0, 0, 0, 0, 0, 0, 1},
      {"a tie keeps the earlier entry", {near, {-10, 0, 1, 1, 0, 0, 0, 0}}, 2, 0, 0, 0, 0, 0, 0, 0},
      {"a tie over both axes", {{5, 5, 1, 1, 0, 0, 0, 0}, near}, 2, 0, 0, 0, 0, 0, 0, 0},
      {"mode 0 prefers on screen", {offNear, far}, 0, 0, 0, 0, 0, 0, 0, 1},
      {"mode 0 falls back to off screen", {offNear, {1, 0, 0, 0, 0, 0, 0, 0}}, 0, 0, 0, 0, 0, 0, 0, 0},
      {"mode 1 takes any appeared", {far, offNear}, 1, 0, 0, 0, 0, 0, 0, 1},
      {"mode 2 needs on screen", {offNear}, 2, 0, 0, 0, 0, 0, 0, -1},
      {"other modes find nothing", {near}, 3, 0, 0, 0, 0, 0, 0, -1},
      {"dying never", {{10, 0, 1, 1, 1, 0, 0, 0}, far}, 2, 0, 0, 0, 0, 0, 0, 1},
      {"by character ID", {near, {40, 0, 1, 1, 0, 7, 0, 0}}, 2, 1, 7, 0, 0, 0, 0, 1},
      {"not my serial", {near, far}, 2, 0, 0, 1, 0, 0, 0, 1},
      {"not invincible 1", {{10, 0, 1, 1, 0, 0, 1, 0}, far}, 2, 0, 0, 0, 1, 0, 0, 1},
      {"not invincible 2", {{10, 0, 1, 1, 0, 0, 2, 0}, far}, 2, 0, 0, 0, 0, 1, 0, 1},
      {"not solid", {{10, 0, 1, 1, 0, 0, 0, 1}, far}, 2, 0, 0, 0, 0, 0, 1, 1},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized once before pointers are taken, since growing the vector later would move the
    // characters.
    std::vector<TestChara> charas(c.list.size());
    cArray<cCharaBase*> list;
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      const Candidate& d = c.list[i];
      TestChara& chara = charas[i];
      // The first candidate shares serial 5 with the searcher passed to FindTarget, which is what
      // the "not my serial" case filters out.
      chara.m_nSerial = i == 0 ? 5 : 6;
      chara.m_nCellW = chara.m_nCellH = 8;
      // With a cell of 8 by 8 the centre lies 4 from the left and top edges, so subtracting 4 puts
      // it exactly where the case wants it.
      chara.m_nScreenLeft = d.nCenterX - 4;
      chara.m_nScreenTop = d.nCenterY - 4;
      chara.m_bOnScreen = d.bOnScreen;
      chara.m_bAppeared = d.bAppeared;
      chara.m_bDying = d.bDying;
      chara.m_Data.m_nCharaID = static_cast<signed char>(d.nCid);
      chara.m_Data.m_nInvincible = static_cast<signed char>(d.nInvincible);
      chara.m_Data.m_bBlockChara = static_cast<char>(d.bSolid);
      list.push_back(&chara);
    }
    cCharaBase* pFound = FindTarget(0, 0, list, c.nMode, c.bByCid, c.nCid, c.bNotSerial, c.bNotInv1,
                                    c.bNotInv2, c.bNotSolid, 5);
    EXPECT_EQ(pFound, c.nFound < 0 ? nullptr : list[static_cast<std::size_t>(c.nFound)]);
  }
  // FindObject: the first in list order that passes, however far.
  TestChara dying, solid, first, second;
  dying.m_bDying = 1;
  solid.m_Data.m_bBlockChara = 1;
  first.m_nScreenLeft = 900;
  const cArray<cCharaBase*> objects = {&dying, &solid, &first, &second};
  // The dying object is passed over in both of the first two calls. With the filter for solid
  // characters on, the search also skips the second entry; with it off, that entry is the answer.
  EXPECT_EQ(FindObject(objects, 0, 0, 0, 0, 0, 1, 0), &first);
  EXPECT_EQ(FindObject(objects, 0, 0, 0, 0, 0, 0, 0), &solid);
  EXPECT_EQ(FindObject(objects, 1, 3, 0, 0, 0, 0, 0), nullptr);

  // Both candidates stand at the same place and the invincible one comes first, so the filter and
  // not the distance must decide between them.
  TestChara seeker, invincible, plain;
  seeker.m_nScreenLeft = 0;
  invincible.m_Data.m_nInvincible = 2;
  for (TestChara* p : {&invincible, &plain}) p->m_bAppeared = 1;
  const cArray<cCharaBase*> list = {&invincible, &plain};
  g_StageData.m_bOnScreenOnly = 0;
  EXPECT_EQ(seeker.FindTargetFromCenter(list), &plain);  // mode 0: the off-screen one, kind 2 left out
  g_StageData.m_bOnScreenOnly = 1;
  EXPECT_EQ(seeker.FindTargetFromCenter(list), nullptr);  // mode 2: nothing on screen
}

}  // namespace

namespace {

// Three parts: how a vertical knock-back enters the speed, when gravity acts, and what leaving a
// ride does to the speed.
TEST_F(CharaTest, VerticalKnockbackGravityAndRiding) {
  struct Case {
    const char* name;
    int bNoGravity, bOnChara;
    double dKnockY, dPrev, dVY;
    double dVYAfter, dKnockYAfter;
  };
  const Case cases[] = {
      {"without gravity the knock-back adds", 1, 0, 0.5, 0.2, 1, 1.5, 0.5},
      {"a downward knock-back ends on the ground", 0, 1, 0.5, 0.2, 1, 1, 0},
      {"with gravity it replaces its previous share", 0, 0, -2, -1, 0.3, -2 + (0.3 - -1), -2},
      {"none: nothing", 0, 0, 0, 0, 0.3, 0.3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestChara chara;
    chara.m_bNoGravity = c.bNoGravity;
    chara.m_bOnChara = c.bOnChara;
    chara.m_dKnockY = c.dKnockY;
    chara.m_dPrevKnockY = c.dPrev;
    chara.m_dVY = c.dVY;
    chara.ApplyKnockbackY();
    EXPECT_DOUBLE_EQ(chara.m_dVY, c.dVYAfter);
    EXPECT_EQ(chara.m_dKnockY, c.dKnockYAfter);
    // The share just applied is remembered for the next call; on the ground that is 0, because the
    // downward push has ended.
    EXPECT_EQ(chara.m_dPrevKnockY, c.dKnockYAfter);
  }

  struct GravityCase {
    int bNoGravity, bOnChara, bMoveDisabled;
    double dKnockY;
    double dVYAfter;
  };
  // One call adds a step of 0.1. It is left out without gravity, on top of a character, with
  // movement disabled, and during an upward knock-back; a downward one of 0.5 does not stop it.
  const GravityCase gravity[] = {{0, 0, 0, 0, 0.1}, {1, 0, 0, 0, 0},    {0, 1, 0, 0, 0},
                                 {0, 0, 1, 0, 0},   {0, 0, 0, -0.5, 0}, {0, 0, 0, 0.5, 0.1}};
  for (const GravityCase& c : gravity) {
    TestChara chara;
    chara.m_bNoGravity = c.bNoGravity;
    chara.m_bOnChara = c.bOnChara;
    chara.m_bMoveDisabled = c.bMoveDisabled;
    chara.m_dKnockY = c.dKnockY;
    chara.ApplyGravity();
    EXPECT_DOUBLE_EQ(chara.m_dVY, c.dVYAfter) << c.bNoGravity << c.bOnChara << c.bMoveDisabled << c.dKnockY;
  }

  TestChara rider;
  rider.m_bOnChara = 1;
  rider.m_dVY = 2;
  rider.m_dKnockY = 0.3;
  rider.LeaveRide(0);
  EXPECT_EQ(rider.m_dVY, 2);  // a knock-back keeps its speed
  EXPECT_EQ(rider.m_bLeftRide, 0);
  rider.m_dKnockY = 0;
  // Without a knock-back the vertical speed is dropped, so the rider doesn't leave with the speed
  // it had on the carrier. The argument ends up in m_bLeftRide.
  rider.LeaveRide(1);
  EXPECT_EQ(rider.m_dVY, 0);
  EXPECT_EQ(rider.m_bLeftRide, 1);
  EXPECT_EQ(rider.m_bOnChara, 0);

  rider.m_dX = 1.5;
  rider.m_dBottom = 9;
  rider.SavePosition();
  rider.m_dX = 7;
  rider.m_dBottom = 0;
  rider.RestorePosition();
  EXPECT_EQ(rider.m_dX, 1.5);
  EXPECT_EQ(rider.m_dBottom, 9);
}

}  // namespace

namespace {

// The lowest direction index whose newest run is pressed wins, so 6 beats 9. The result 0 stands
// both for direction 0 and for no direction at all.
TEST_F(CharaTest, TheStartingKeyIndexIsTheFirstPressedDirection) {
  cKeyInput input;
  EXPECT_EQ(GetPressedKeyIndex(input), 0);
  input.m_DirHistory[6][0].bPressed = 1;
  input.m_DirHistory[9][0].bPressed = 1;
  EXPECT_EQ(GetPressedKeyIndex(input), 6);
  input.m_DirHistory[2][1].bPressed = 1;  // an older run does not count
  EXPECT_EQ(GetPressedKeyIndex(input), 6);
  input.m_DirHistory[0][0].bPressed = 1;
  EXPECT_EQ(GetPressedKeyIndex(input), 0);

  // The player side reads its own input player, the computer side player 0.
  const cArray<cKeyInput> saved = g_KeyInput;
  g_KeyInput.assign(2, cKeyInput());
  // The two input players press different directions, 1 and 4, so the stored index reveals whose
  // input was read.
  g_KeyInput[0].m_DirHistory[1][0].bPressed = 1;
  g_KeyInput[1].m_DirHistory[4][0].bPressed = 1;
  cCharaData data;
  data.m_Flows.push_back(MakeFlow(5, {1}));
  for (int faction = 0; faction < 2; ++faction) {
    TestChara chara;
    Setup(chara, data);
    // Set after Setup and before the trigger, as the key index is taken at the moment the flow
    // starts.
    chara.m_nFaction = faction;
    chara.m_nInputPlayer = 1;
    chara.FireTrigger(5);
    EXPECT_EQ(chara.m_Flows[0].m_nKeyIndex, faction == 0 ? 4 : 1);
  }
  g_KeyInput = saved;
}

}  // namespace
