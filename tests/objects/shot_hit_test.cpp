/*
 * Checks what happens to a character struck by a shot, what survives copying a shot, and where its
 * attack rectangle lands. The hit test builds a fresh victim and shot for each table row, applies
 * one hit, then compares health, started flows, knock state and the effect calls recorded by the
 * stage. The other two tests need no victim and read the shot's own members.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/chara_base.h"
#include "objects/shot.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::MakeFlow;
using objtest::TestChara;
using objtest::TestStage;

// std::to_string writes a double with six decimals, so 10 becomes 10.000000. Expected text is
// compared whole, so the recorded call has to spell its numbers the same way.
std::string Box(double l, double t, double r, double b) {
  return "(" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b) + ")";
}

// Keeps the order of m_Flows, so the expected lists must name triggers in the order the flows were
// added.
std::vector<int> StartedTriggers(const cCharaBase& chara) {
  std::vector<int> started;
  for (const cFlowRun& run : chara.m_Flows) {
    if (run.m_bStarted) started.push_back(run.m_lpFlow->m_nTrigger);
  }
  return started;
}

// A shot hit: power against defence, triggers 1 and 2 by the shot's own power and impact whatever
// the damage, and the hit effect placed from the victim's shot box and the shot's box at the
// shot's size.
TEST(ShotHit, DamageTriggersAndHitEffect) {
  TestStage stage{{}, 40, 30, 2};
  struct Case {
    const char* szName;
    int nPower, nImpact, nHitEffect, bNoLoss;
    int nHP;
    std::vector<int> triggers;
    bool bEffect;
  };
  // Health starts at 50 and defence is 15: power 40 leaves 50 - (40 - 15) = 25, power 20 leaves
  // 45, and power 10 leaves 50 rather than healing.
  const Case cases[] = {
      {"below the defence", 10, 0, 0, 0, 50, {1}, false},
      {"above the defence with impact", 40, 3, 0, 0, 25, {1, 2}, false},
      {"impact only", 0, -4, 0, 0, 50, {2}, false},
      {"no loss: triggers still fire", 40, 3, 0, 1, 50, {1, 2}, false},
      {"hit effect", 20, 0, 6, 0, 45, {1}, true},
  };
  const std::string effect = "AddHitEffect 6 " + Box(10, 20, 25, 35) + " " + Box(100, 200, 115, 215) + " 3";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    TestChara victim;
    victim.m_nFaction = 1;
    victim.m_Data.m_nMaxHP = 100;
    victim.m_Data.m_nDefence = 15;
    victim.m_Data.m_nInvincible = static_cast<signed char>(c.bNoLoss);
    victim.m_Data.m_Flows.push_back(MakeFlow(1, {}));
    victim.m_Data.m_Flows.push_back(MakeFlow(2, {}));
    // Runs after both flows are in the list, since it is handed that list to set up the runs.
    victim.SetFlows(victim.m_Data.m_Flows, 0, 0, 0);
    victim.m_nHP = 50;
    victim.m_ShotBox.rect = DRECT{10, 20, 25, 35};
    cShot shot;
    shot.m_dX = 100;
    shot.m_dY = 200;
    shot.m_dRight = 115;
    shot.m_dBottom = 215;
    shot.m_dVX = -1;
    shot.m_LaunchParams.m_nPower = c.nPower;
    shot.m_LaunchParams.m_nImpact = static_cast<signed char>(c.nImpact);
    shot.m_LaunchParams.m_nHitEffect = static_cast<short>(c.nHitEffect);
    shot.m_LaunchParams.m_nSize = 3;
    // The stage outlives each row, so calls recorded for earlier rows must be dropped first.
    stage.m_Calls.clear();
    EXPECT_EQ(victim.TakeDamageFromShot(shot), 0);
    EXPECT_EQ(victim.m_nHP, c.nHP);
    EXPECT_EQ(StartedTriggers(victim), c.triggers);
    std::vector<std::string> effects;
    for (const std::string& call : stage.m_Calls) {
      // Keeps only entries that begin with this name; other recorded calls do not affect the
      // result.
      if (call.rfind("AddHitEffect", 0) == 0) effects.push_back(call);
    }
    EXPECT_EQ(effects, c.bEffect ? std::vector<std::string>{effect} : std::vector<std::string>{});
    // A negative impact counts too: -4 must knock just as 3 does.
    EXPECT_EQ(victim.m_bKnock != 0, c.nImpact != 0);
  }
}

// A copy keeps what the hit tests read: the kind, the attack boxes, the hit list and the launch
// parameters.
TEST(ShotHit, CopyKeepsTheHitMembers) {
  TestStage stage;
  cShot shot;
  shot.m_bIsShot = 0;
  shot.m_AttackRect = DRECT{1, 2, 3, 4};
  shot.m_AttackBox = ATTACKBOX{1, 2, 6, 8};
  shot.m_BaseAttackBox = ATTACKBOX{1, 1, 3, 4};
  shot.m_HitList = {5, 9};
  shot.m_LaunchParams.m_nPower = 12;
  shot.m_LaunchParams.m_bPierce = 1;
  // Compares a sample of each box, not every coordinate.
  const auto same = [](const cShot& a, const cShot& b) {
    return a.m_bIsShot == b.m_bIsShot && a.m_AttackRect.left == b.m_AttackRect.left &&
           a.m_AttackRect.bottom == b.m_AttackRect.bottom && a.m_AttackBox.nWidth == b.m_AttackBox.nWidth &&
           a.m_BaseAttackBox.nHeight == b.m_BaseAttackBox.nHeight && a.m_HitList == b.m_HitList &&
           a.m_LaunchParams.m_nPower == b.m_LaunchParams.m_nPower &&
           a.m_LaunchParams.m_bPierce == b.m_LaunchParams.m_bPierce;
  };
  const cShot copy(shot);
  EXPECT_TRUE(same(copy, shot));
  // Built empty first so that the next line runs the assignment operator, not the copy
  // constructor.
  cShot assigned;
  assigned = shot;
  EXPECT_TRUE(same(assigned, shot));
}

// The attack rectangle follows the truncated position with the box scaled by the size factor.
TEST(ShotHit, AttackRectangleFollowsThePosition) {
  TestStage stage;
  struct Case {
    double x, y;
    int nFactor;
    DRECT rect;
  };
  // Edges are inclusive: x 100.75 truncates to 100, left is 100 + 3 = 103 and right is 103 + 10 -
  // 1 = 112. Factor 2 doubles offset and size, giving 106 and 125. Truncation goes toward zero, so
  // -0.5 becomes 0 and left is 3, where rounding down would give 2.
  const Case cases[] = {
      {100.75, 50.5, 1, {103, 54, 112, 59}},
      {100.75, 50.5, 2, {106, 58, 125, 69}},
      {-0.5, -1.5, 1, {3, 3, 12, 8}},
  };
  for (const Case& c : cases) {
    cShot shot;
    shot.m_BaseAttackBox = ATTACKBOX{3, 4, 10, 6};
    shot.ScaleBoxes(c.nFactor);
    shot.m_dX = c.x;
    shot.m_dY = c.y;
    shot.UpdateBoxesX();
    shot.UpdateBoxesY();
    EXPECT_EQ(shot.m_AttackRect.left, c.rect.left);
    EXPECT_EQ(shot.m_AttackRect.top, c.rect.top);
    EXPECT_EQ(shot.m_AttackRect.right, c.rect.right);
    EXPECT_EQ(shot.m_AttackRect.bottom, c.rect.bottom);
  }
}

}  // namespace
