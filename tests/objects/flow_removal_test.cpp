/*
 * Checks how a character loses flows, whether by ID, by mark or by index, and how the animation
 * overlays tied to them are started, paused and erased. A flow and its overlays are linked by the
 * flow's key, which equals its first index and stays the same when earlier flows go, while the
 * flow's index and its pointers into the definitions must follow the shifted list. The fixture
 * swaps the global animation tables for a tiny one and opens a log, so a bad index shows up as a
 * report line and a posted close message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "data/database.h"
#include "objects/chara_base.h"
#include "platform/core/win_types.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::MakeFlow;
using objtest::TestChara;
using objtest::TestStage;

// The animation tables are globals, so SetUp keeps copies and TearDown puts them back; otherwise
// later tests in the same program would run on the two-entry table.
class FlowRemovalTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    logtest::LogFixture::SetUp();
    // The log has to be open before a test runs, because the tests read the report lines back,
    // both to count errors and to prove there were none.
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    m_SavedSets = g_Database.m_AnimeSet;
    m_SavedPatterns = g_AnimePatterns;
    g_Database.m_AnimeSet.assign(1, cAnimeSet());
    // Animation 1: frames 5, 6 (the hold frame), 7, then the end.
    g_AnimePatterns.assign(2, ANIMPATTERN());
    // Each entry holds a frame, then its duration: three frames of 6 and an end entry of duration
    // 0. Entry 0 of the table stays empty, which leaves 1 as the index the cues use.
    g_AnimePatterns[1] = ANIMPATTERN{{5, 6, 0}, {6, 6, 1}, {7, 6, 1}, {-4, 0, 0}};
  }
  void TearDown() override {
    g_Database.m_AnimeSet = m_SavedSets;
    g_AnimePatterns = m_SavedPatterns;
    logtest::LogFixture::TearDown();
  }

  // A character with flows of the given IDs (commands of kind 1), each with one overlay of its
  // own flow key; flows with a non-zero exclusive number have the number i + 1.
  void Setup(TestChara& chara, const std::vector<int>& ids) {
    cCharaData data;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      cFlowData flow = MakeFlow(5, {1, 1});
      flow.m_nID = static_cast<signed char>(ids[i]);
      flow.m_nLetter = static_cast<signed char>(i + 1);
      data.m_Flows.push_back(flow);
    }
    chara.cGameObject::Init(2, 1, 0, 1, 1, nullptr, 0, 0, 0, 16, 24, 16, 24, 0, 0, 0);
    chara.Init(&data, 0, 0, 0);
    // The flows are made from the character's own definitions, not from the local data, which is
    // gone when Setup returns while the running flows still hold pointers to their definitions.
    chara.SetFlows(chara.m_Data.m_Flows, 0, 0, 0);
    for (cFlowRun& run : chara.m_Flows) {
      run.Start();
      ANIMEOVERLAY& overlay = chara.m_Overlays.emplace_back();
      overlay.nFlowKey = run.m_nKey;
    }
  }

  // The flow IDs in order, the flow keys of the overlays in order, and that every running flow
  // points into the definition at its own index.
  static std::vector<int> Ids(const TestChara& chara) {
    std::vector<int> ids;
    for (std::size_t i = 0; i < chara.m_Flows.size(); ++i) {
      const cFlowRun& run = chara.m_Flows[i];
      // Erasing a definition shifts the later ones down, so each remaining flow needs a new index,
      // flow pointer and command pointers. After flows 1 and 2 of four are removed, the old flow 3
      // must have index 1 and point at definition 1.
      EXPECT_EQ(run.m_nIndex, static_cast<int>(i));
      EXPECT_EQ(run.m_lpFlow, &chara.m_Data.m_Flows.at(i));
      EXPECT_EQ(run.m_Commands.at(0).m_lpCommand, &chara.m_Data.m_Flows.at(i).m_Commands.at(0));
      ids.push_back(run.m_lpFlow->m_nID);
    }
    EXPECT_EQ(chara.m_Flows.size(), chara.m_Data.m_Flows.size());
    return ids;
  }
  static std::vector<int> OverlayKeys(const TestChara& chara) {
    std::vector<int> keys;
    for (const ANIMEOVERLAY& o : chara.m_Overlays) keys.push_back(o.nFlowKey);
    return keys;
  }

  TestStage stage{{}, 40, 30, 1};

 private:
  cArray<cAnimeSet> m_SavedSets;
  cArray<ANIMPATTERN> m_SavedPatterns;
};

// The result is the index of the first flow removed, or -1 when no ID matches. With IDs 3, 2, 2, 1
// and a removal of 2, index 1 goes, the second 2 slides into its place and must go as well, and
// the keys left are 0 and 3.
TEST_F(FlowRemovalTest, RemovingByIdTakesAdjacentFlowsAndTheirOverlays) {
  struct Case {
    std::string name;
    std::vector<int> ids;
    int nId;
    int nResult;
    std::vector<int> left;
    std::vector<int> overlayKeys;  // keys are the flows' first indexes
    std::vector<int> ended;        // exclusive numbers marked ended
  };
  const std::vector<Case> cases = {
      {"two adjacent", {3, 2, 2, 1}, 2, 1, {3, 1}, {0, 3}, {2, 3}},
      {"first and last", {2, 1, 2}, 2, 0, {1}, {1}, {1, 3}},
      {"none", {1, 3}, 2, -1, {1, 3}, {0, 1}, {}},
      {"every flow", {2, 2, 2}, 2, 0, {}, {}, {1, 2, 3}},
      {"id 0 takes every flow", {1, 0, 4}, 0, 0, {}, {}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    TestChara chara;
    Setup(chara, c.ids);
    // The stray overlay tells two rules apart: removing by a non-zero ID leaves it even when no
    // flow remains, whereas ID 0 clears it along with the rest.
    chara.m_Overlays.emplace_back().nFlowKey = 99;  // an overlay of no flow
    chara.m_bIdsEnded = 0;
    EXPECT_EQ(chara.RemoveFlowsById(c.nId), c.nResult) << c.name;
    EXPECT_EQ(Ids(chara), c.left) << c.name;
    std::vector<int> keys = c.overlayKeys;
    if (c.nId != 0) keys.push_back(99);
    EXPECT_EQ(OverlayKeys(chara), keys) << c.name;
    std::vector<int> ended;
    // Counting starts at 1 because a flow with exclusive number 0 has no number to mark as ended.
    for (int x = 1; x < kFlowIdCount; ++x) {
      if (chara.m_EndedIds[static_cast<std::size_t>(x)]) ended.push_back(x);
    }
    EXPECT_EQ(ended, c.ended) << c.name;
  }
  EXPECT_TRUE(ReportLines().empty()) << ReportText();
}

// Marks alone do nothing until the character's own flag is set, and the pass then clears that
// flag. Flows 1 and 2 are both marked to cover the shift: once index 1 is erased the next marked
// flow sits at index 1, and a loop that moved straight on would skip it.
TEST_F(FlowRemovalTest, MarkedFlowsAreRemovedReExaminingTheMovedIndex) {
  TestChara chara;
  Setup(chara, {1, 2, 3, 4, 5});
  chara.m_Flows[1].m_bRemove = 1;
  chara.m_Flows[2].m_bRemove = 1;
  chara.m_Flows[4].m_bRemove = 1;
  chara.RemoveMarkedFlows();  // the character's flag is not set: nothing
  EXPECT_EQ(Ids(chara), (std::vector<int>{1, 2, 3, 4, 5}));
  chara.m_bRemoveFlows = 1;
  chara.RemoveMarkedFlows();
  EXPECT_EQ(Ids(chara), (std::vector<int>{1, 4}));
  EXPECT_EQ(OverlayKeys(chara), (std::vector<int>{0, 3}));
  EXPECT_EQ(chara.m_bRemoveFlows, 0);
  // The flows kept their keys.
  EXPECT_EQ(chara.m_Flows[1].m_nKey, 3);
}

// With two flows, 2 is the first index past the end and -1 lies before the start. Each call leaves
// the list as it was, writes one report line and posts one close message.
TEST_F(FlowRemovalTest, RemoveFlowOutsideTheListTakesTheCheckedPath) {
  TestChara chara;
  Setup(chara, {1, 2});
  chara.RemoveFlow(2);
  chara.RemoveFlow(-1);
  EXPECT_EQ(Ids(chara), (std::vector<int>{1, 2}));
  EXPECT_EQ(chara.m_Flows[0].m_bActive, 1);
  EXPECT_EQ(ReportLines().size(), 2u);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 2);
}

TEST_F(FlowRemovalTest, OverlayControlsActOnTheFlowKeyOnly) {
  TestChara chara;
  chara.m_Overlays.clear();
  const struct {
    int nKey, nHold, nLeadIn;
  } overlays[] = {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 3, -4}, {2, 0, 0}};
  for (const auto& o : overlays) {
    ANIMEOVERLAY& added = chara.m_Overlays.emplace_back();
    added.nFlowKey = o.nKey;
    added.nHold = o.nHold;
    added.nLeadIn = o.nLeadIn;
  }
  // The sums for key 1 are 0+0-1 = -1, 1+0-1 = 0, 0+1-1 = 0 and 3-4-1 = -2, so the first and
  // fourth overlays go and the middle two stay paused. Key 2 would also give -1 but belongs to
  // another flow.
  chara.PauseFlowAnimes(1);  // hold + lead-in - 1 below 0: erased
  std::vector<std::string> state;
  for (const ANIMEOVERLAY& o : chara.m_Overlays) {
    state.push_back(std::to_string(o.nFlowKey) + ":" + std::to_string(o.nHold) + "," + std::to_string(o.bPaused));
  }
  EXPECT_EQ(state, (std::vector<std::string>{"1:1,1", "1:0,1", "2:0,0"}));
  // Key 2 is paused by hand so that resuming key 1 can be seen to leave it paused.
  chara.m_Overlays.back().bPaused = 1;
  chara.ResumeFlowAnimes(1);
  std::vector<int> paused;
  for (const ANIMEOVERLAY& o : chara.m_Overlays) paused.push_back(o.bPaused);
  EXPECT_EQ(paused, (std::vector<int>{0, 0, 1}));
  chara.RemoveFlowAnimes(1);
  EXPECT_EQ(OverlayKeys(chara), (std::vector<int>{2}));
}

TEST_F(FlowRemovalTest, DueCuesStartOverlays) {
  TestChara chara;
  Setup(chara, {1, 2, 3});
  chara.m_Overlays.clear();
  const auto cue = [](int nStart, int nAnime, int nSkip, int nHold, int bHold) {
    ANIMECUE c;
    c.nStartFrame = nStart;
    c.nAnime = static_cast<short>(nAnime);
    c.nSkip = static_cast<short>(nSkip);
    c.nLength = 6;
    c.nHold = static_cast<short>(nHold);
    c.bHold = bHold;
    return c;
  };
  cFlowRun& run = chara.m_Flows[0];
  run.m_nFrame = 4;
  // Only a cue whose start frame equals the flow's frame is due, so the one for frame 3 is passed
  // over at frame 4. The other two flows have cues for frame 0 but are paused or ended, which
  // leaves three overlays. The first starts at time 2 because of its skip, and its hold frame
  // lasts 6 + 12 - 1 = 17.
  run.m_AnimeCues = {cue(4, 1, 2, 12, 1), cue(3, 1, 0, 12, 1), cue(4, 1, 0, 12, 0), cue(4, 1, 0, 1, 1)};
  chara.m_Flows[1].m_AnimeCues = {cue(0, 1, 0, 12, 1)};
  chara.m_Flows[1].m_bPaused = 1;
  chara.m_Flows[2].m_AnimeCues = {cue(0, 1, 0, 12, 1)};
  chara.m_Flows[2].End(chara);
  chara.UpdateFlowAnimes();
  ASSERT_EQ(chara.m_Overlays.size(), 3u);
  std::vector<std::string> state;
  for (const ANIMEOVERLAY& o : chara.m_Overlays) {
    std::string s = std::to_string(o.nFlowKey) + " p" + std::to_string(o.bPriority) + " l" +
                    std::to_string(o.nLeadIn) + " h" + std::to_string(o.nHold) + " t" + std::to_string(o.anim.m_nTime) +
                    " :";
    for (const ANIMSTEP& step : o.anim.m_Patterns.at(0)) s += " " + std::to_string(step.nDuration);
    state.push_back(s);
  }
  EXPECT_EQ(state, (std::vector<std::string>{
                       "0 p1 l6 h12 t2 : 6 17 6 0",  // the hold frame gets hold - 1 more frames
                       "0 p1 l6 h12 t0 : 6 6 6 0",   // without the hold flag
                       "0 p1 l6 h1 t0 : 6 6 6 0",    // a hold of 1 adds nothing
                   }));
  EXPECT_EQ(g_AnimePatterns[1][1].nDuration, 6);  // the table itself is untouched

  // An animation outside the table is reported and starts nothing.
  chara.m_Overlays.clear();
  // The table has two entries, so 7 is out of range and must be caught before the overlay is
  // added.
  run.m_AnimeCues = {cue(4, 7, 0, 12, 1)};
  chara.UpdateFlowAnimes();
  EXPECT_TRUE(chara.m_Overlays.empty());
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"err V[7] ( 2 , 24 )"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

}  // namespace
