#include "objects/effect_run.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/database.h"

namespace {

struct EffectDef {
  int nKind;
  int p[5];
};

// The database's character and screen effects replaced by the given definitions (entry 0 is the
// no-effect entry) with their derived tables; everything is put back afterwards.
class EffectRunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_Database.m_CharaEffect = savedChara_;
    g_Database.m_ScrEffect = savedScreen_;
    g_Database.MakeReversedEffectTables();
    g_CharaEffectParam = savedCharaParams_;
    g_CharaEffectParamRev = savedCharaParamsRev_;
    g_ScreenEffectParam = savedScreenParams_;
    g_ScreenEffectParamRev = savedScreenParamsRev_;
  }
  template <class INFO>
  static void Fill(cArray<INFO>& table, const std::vector<EffectDef>& defs) {
    table.assign(defs.size() + 1, INFO());
    table.At(0).m_nKind = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
      INFO& info = table.At(static_cast<int>(i) + 1);
      info.m_nKind = defs[i].nKind;
      for (int k = 0; k < 5; ++k) info.m_nParam[k] = defs[i].p[k];
    }
  }
  void SetCharaEffects(const std::vector<EffectDef>& defs) {
    Fill(g_Database.m_CharaEffect, defs);
    g_Database.MakeReversedEffectTables();
    g_Database.BuildCharaEffectTables(g_CharaEffectParam, g_CharaEffectParamRev);
  }
  void SetScreenEffects(const std::vector<EffectDef>& defs) {
    Fill(g_Database.m_ScrEffect, defs);
    g_Database.MakeReversedEffectTables();
    g_Database.BuildScrEffectTables(g_ScreenEffectParam, g_ScreenEffectParamRev);
  }

  cArray<cCharaEffectInfo> savedChara_ = g_Database.m_CharaEffect;
  cArray<cScrEffectInfo> savedScreen_ = g_Database.m_ScrEffect;
  cArray<CHARAEFFECTPARAM> savedCharaParams_ = g_CharaEffectParam;
  cArray<CHARAEFFECTPARAM> savedCharaParamsRev_ = g_CharaEffectParamRev;
  cArray<SCREENEFFECTPARAM> savedScreenParams_ = g_ScreenEffectParam;
  cArray<SCREENEFFECTPARAM> savedScreenParamsRev_ = g_ScreenEffectParamRev;
};

constexpr int kNever = 0;
constexpr int kSteps = 2000;

// The step on which the run reports its end (kNever within kSteps).
int EndStep(cEffectRun& run) {
  for (int n = 1; n <= kSteps; ++n)
    if (run.StepCharaEffect() == 1) return n;
  return kNever;
}

TEST_F(EffectRunTest, CharaEffectsEndByTheirCourseAndRunMode) {
  SetCharaEffects({
      {1, {5, 0, 32, 0, 0}},    // 1 破裂 0 -> 32 in half a second
      {13, {10, 1, 1, 16, 0}},  // 2 色変化 as defined by default: start equals end
      {1, {0, 0, 36, 0, 0}},    // 3 a run time of 0: 6 a frame
      {13, {0, 2, 2, 16, 0}},   // 4 start equals end, run time 0
      {15, {10, 8, 1, 0, 0}},   // 5 モザイク downwards
      {6, {5, 2, 0, 0, 0}},     // 6 点滅: counts tenths of a second up to p0
      {6, {0, 2, 0, 0, 0}},     // 7 点滅 of run time 0: start equals end
  });
  struct Case {
    int nId, nRunMode, bLoop;
    int nEndStep;
  };
  const Case cases[] = {
      {1, 0, 0, 31}, {1, 1, 0, 31}, {1, 2, 0, 62},  {1, 0, 1, kNever}, {1, 2, 1, kNever},
      {2, 0, 0, 61}, {2, 1, 0, 61}, {2, 2, 0, 122}, {2, 0, 1, kNever}, {3, 0, 0, 7},
      {3, 2, 0, 14}, {4, 0, 0, 7},  {5, 0, 0, 61},  {6, 0, 0, 31},     {7, 0, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.nId << " mode " << c.nRunMode << " loop " << c.bLoop);
    cEffectRun run;
    run.StartCharaEffect(static_cast<short>(c.nId), c.nRunMode, c.bLoop);
    EXPECT_EQ(EndStep(run), c.nEndStep);
  }
}

TEST_F(EffectRunTest, BurstValueCourseAndRoundTrip) {
  SetCharaEffects({{1, {5, 0, 32, 0, 0}}, {1, {0, 0, 32, 0, 0}}});
  cEffectRun run;
  run.StartCharaEffect(1, 2, 0);
  EXPECT_DOUBLE_EQ(run.dStep, 32.0 / 30.0);
  EXPECT_EQ(run.dCurrent, 0);
  for (int n = 1; n <= 30; ++n) ASSERT_EQ(run.StepCharaEffect(), 0) << n;
  EXPECT_NEAR(run.dCurrent, 32, 1e-9);
  // Past the end the round trip turns: the reversed entry from 32 toward 0.
  EXPECT_EQ(run.StepCharaEffect(), 0);
  EXPECT_EQ(run.bReversedPhase, 1);
  EXPECT_EQ(run.nStart, 32);
  EXPECT_EQ(run.nEnd, 0);
  EXPECT_EQ(run.dCurrent, 32);
  for (int n = 1; n <= 30; ++n) ASSERT_EQ(run.StepCharaEffect(), 0) << n;
  EXPECT_NEAR(run.dCurrent, 0, 1e-9);
  EXPECT_EQ(run.StepCharaEffect(), 1);
  // A run time below 1 counts as 1 tenth: 32 in six frames, no infinite step.
  run.StartCharaEffect(2, 0, 0);
  EXPECT_DOUBLE_EQ(run.dStep, 32.0 / 6.0);
}

// The step on which a screen run reports its end, the handler passing its bounds each frame from
// the definition in use (the time 0..p0 for 移動, else p1..p2) and using the counter as its phase.
int ScreenEndStep(cScreenEffectRun& run) {
  for (int n = 1; n <= kSteps; ++n) {
    const int* p = run.pInfo->m_nParam;
    const bool bTime = run.pInfo->m_nKind == 1;
    run.nCounter = (run.nCounter + 1) % 360;
    if (run.StepScreenEffect(bTime ? 0 : p[1], bTime ? p[0] : p[2], run.dStep) == 1) return n;
  }
  return kNever;
}

TEST_F(EffectRunTest, ScreenEffectsEndByTheirCourseAndRunMode) {
  SetScreenEffects({
      {1, {10, 0, 0, 640, 0}},   // 1 移動: the time 0..p0 in tenths
      {4, {10, 0, 640, 15, 0}},  // 2 分割（横） 0 -> 640
      {6, {5, 100, 100, 4, 8}},  // 3 波（横） with equal widths: start equals end
      {4, {0, 0, 640, 15, 0}},   // 4 a run time of 0
  });
  struct Case {
    int nId, nRunMode, bLoop;
    int nEndStep;
  };
  const Case cases[] = {
      {1, 0, 0, 67}, {1, 2, 0, 134}, {2, 0, 0, 61}, {2, 1, 0, 61},     {2, 2, 0, 122},
      {3, 0, 0, 31}, {3, 2, 0, 62},  {3, 1, 0, 31}, {3, 0, 1, kNever}, {4, 0, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.nId << " mode " << c.nRunMode << " loop " << c.bLoop);
    cScreenEffectRun run;
    run.nCounter = 5;
    run.StartScreenEffect(static_cast<short>(c.nId), c.nRunMode, c.bLoop);
    EXPECT_EQ(run.nCounter, 0);
    EXPECT_EQ(ScreenEndStep(run), c.nEndStep);
  }
}

TEST_F(EffectRunTest, ReversedScreenMoveStartsAtTheEndPoint) {
  SetScreenEffects({{1, {10, 10, 20, 300, 40}}});
  cScreenEffectRun run;
  run.StartScreenEffect(1, 0, 0);
  EXPECT_EQ(run.nExtra1, 10);
  EXPECT_EQ(run.nExtra2, 20);
  run.StartScreenEffect(1, 1, 0);
  EXPECT_EQ(run.bReversedPhase, 1);
  EXPECT_EQ(run.nExtra1, 300);
  EXPECT_EQ(run.nExtra2, 40);
  // The wave's phase counter belongs to the handler: a step leaves it alone.
  run.nCounter = 123;
  EXPECT_EQ(run.StepScreenEffect(0, 10, run.dStep), 0);
  EXPECT_EQ(run.nCounter, 123);
}

}  // namespace
