/*
 * Drives single shots through cShot::RunOrbit, one call per sub-step, and checks the velocity,
 * acceleration and orbit state that come out. SetupShot writes the launch parameters and start
 * state, and Place puts characters where the expected direction is easy to work out. Distances
 * count in half blocks of 16 pixels and turn into step numbers through the speed. The first
 * fixture supplies the player through a TestStage, the second supplies teams through the lists of
 * a cStageScene.
 */
#include "objects/shot_orbits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "base/numeric.h"
#include "data/stage_data.h"
#include "objects/chara_base.h"
#include "platform/core/win_types.h"
#include "stage/stage_scene.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::TestChara;
using objtest::TestStage;

// Places an object's 16 x 16 graphic at a screen position of a stage scrolled by (sx, sy).
void Place(cGameObject& o, double x, double y, double sx, double sy) {
  o.m_nCellW = o.m_nCellH = 16;
  o.m_dX = sx + x;
  o.m_dY = sy + y;
  o.UpdateScreenPos();
}

// A shot of an orbit kind at screen (100, 100), flying with a velocity, speed in tenths per frame.
void SetupShot(cShot& shot, int nOrbit, int p1, int p2, int p3, int nSpeed, double vx, double vy, double sx,
               double sy) {
  cEdShot& p = shot.m_LaunchParams;
  p.m_nOrbit = static_cast<signed char>(nOrbit);
  // The meaning depends on the kind: 1 to 3 and 9 take a start distance first, 4 to 7 a start and
  // an end distance, 8 an amplitude, a wave speed and an angle. The team is the second value for
  // kind 2 and the third for kinds 5 and 7.
  p.m_nOrbitParam[0] = static_cast<short>(p1);
  p.m_nOrbitParam[1] = static_cast<short>(p2);
  p.m_nOrbitParam[2] = static_cast<short>(p3);
  p.m_nSpeed = static_cast<short>(nSpeed);
  shot.m_nFacing = vx > 0 ? 1 : 0;
  shot.m_Orbit.dVelX = vx;
  shot.m_Orbit.dVelY = vy;
  shot.m_bNoGravity = 1;
  Place(shot, 100, 100, sx, sy);
}

class OrbitTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    logtest::LogFixture::SetUp();
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    stage.m_Players.push_back(&player);
    Place(player, 200, 100, kScroll, kScroll);
  }

  // Equals the 10 margin cells of 32 pixels at which SetAxis starts both axes, so Place lands on
  // the intended screen position.
  static constexpr double kScroll = 320;  // the test stage's scroll position on both axes
  void Shot(cShot& shot, int nOrbit, int p1, int p2, int p3, int nSpeed, double vx, double vy) {
    SetupShot(shot, nOrbit, p1, p2, p3, nSpeed, vx, vy, kScroll, kScroll);
  }
  // Calls of RunOrbit until the velocity changes; 0 when it did not within nMax calls.
  static int CallsUntilTurn(cShot& shot, int nMax) {
    // Counting starts at 1 while the shot's steps start at 0, so a turn at step 10 returns 11. A
    // turn onto the very same velocity would go unseen, so the shots start on a course that does
    // not point at their goal.
    for (int i = 1; i <= nMax; ++i) {
      const double vx = shot.m_Orbit.dVelX, vy = shot.m_Orbit.dVelY;
      shot.RunOrbit();
      if (shot.m_Orbit.dVelX != vx || shot.m_Orbit.dVelY != vy) return i;
    }
    return 0;
  }

  TestStage stage{{}, 40, 30, 1};
  TestChara player;
};

TEST_F(OrbitTest, AimingTurnsOnceAtTheTurnStep) {
  struct Case {
    std::string name;
    int nOrbit, p1, nSpeed;
    bool bTarget, bDying;
    int nTurnCall;  // the call that changes the velocity, 0 never
  };
  // The turn step is the distance in pixels over the speed, cut to an integer: 2 half blocks are
  // 32 pixels, and 32 / 3 gives 10.
  const std::vector<Case> cases = {
      {"player, no distance: the first sub-step", 1, 0, 30, false, false, 1},
      {"player after 2 hbl at 3 px: step 10", 1, 2, 30, false, false, 11},
      {"player, speed 0: step 0", 1, 2, 0, false, false, 1},  // aimed at once, the speed 0 stops it
      {"target", 3, 0, 30, true, false, 1},
      {"no target", 3, 0, 30, false, false, 0},
      {"a dying target", 3, 0, 30, true, true, 0},
  };
  for (const Case& c : cases) {
    TestChara target;
    Place(target, 100, 200, kScroll, kScroll);
    target.m_bDying = c.bDying ? 1 : 0;
    cShot shot;
    Shot(shot, c.nOrbit, c.p1, 0, 0, c.nSpeed, -3, 0);
    if (c.bTarget) shot.LinkTarget(&target);
    EXPECT_EQ(CallsUntilTurn(shot, 40), c.nTurnCall) << c.name;
    // The orbit ends at its turn step even with nobody to aim at; a missing or dying target is not
    // waited for.
    EXPECT_EQ(shot.m_Orbit.bOrbitDone, 1) << c.name;
    const double vx = shot.m_Orbit.dVelX, vy = shot.m_Orbit.dVelY;
    // Moves the player from the right of the shot to below it, so that a second aim at the player
    // would give a new velocity.
    Place(player, 100, 300, kScroll, kScroll);
    for (int i = 0; i < 5; ++i) shot.RunOrbit();  // done: never again
    EXPECT_EQ(shot.m_Orbit.dVelX, vx) << c.name;
    EXPECT_EQ(shot.m_Orbit.dVelY, vy) << c.name;
    Place(player, 200, 100, kScroll, kScroll);
  }
  // Toward the player's centre at the shot's speed; toward the target below it.
  cShot shot;
  Shot(shot, 1, 0, 0, 0, 30, -3, 0);
  shot.RunOrbit();
  EXPECT_EQ(shot.m_Orbit.dVelX, 3.0);
  EXPECT_EQ(shot.m_Orbit.dVelY, 0.0);
  TestChara target;
  Place(target, 100, 200, kScroll, kScroll);
  cShot aimed;
  Shot(aimed, 3, 0, 0, 0, 30, -3, 0);
  aimed.LinkTarget(&target);
  aimed.RunOrbit();
  EXPECT_EQ(aimed.m_Orbit.dVelX, 0.0);
  EXPECT_EQ(aimed.m_Orbit.dVelY, 3.0);
}

TEST_F(OrbitTest, TheFirstCallTakesTheSpeedOfTheVolleyAndTheTurnSteps) {
  // Level 2 means two sub-steps per frame, which halves the speed per call. This stage replaces
  // the fixture's one and has no players, which is enough because neither shot reaches its turn
  // step in its single call.
  TestStage fine{{}, 40, 30, 2};
  Place(player, 200, 100, kScroll, kScroll);
  cShot shot;
  Shot(shot, 4, 5, 7, 0, 30, -3, 0);
  shot.m_LaunchParams.m_nSpeedStep = 10;
  shot.m_nUnitIndex = 2;
  shot.RunOrbit();
  EXPECT_EQ(shot.m_Orbit.dSpeed, 2.5);  // (10 x 2 + 30) x 0.1 / 2
  // 5 half blocks are 80 pixels, and 80 / 2.5 = 32 sub-steps.
  EXPECT_EQ(shot.m_Orbit.nTurnStep, 32);
  EXPECT_EQ(shot.m_Orbit.nTurnEndStep, 44);  // trunc(112 / 2.5)
  EXPECT_EQ(shot.m_Orbit.nStepCount, 1);
  // Aiming kinds leave the turn end step alone.
  cShot aim;
  Shot(aim, 1, 5, 7, 0, 30, -3, 0);
  aim.RunOrbit();
  EXPECT_EQ(aim.m_Orbit.nTurnEndStep, 0);
}

TEST_F(OrbitTest, HomingFollowsFromTheTurnStepToTheTurnEndStep) {
  struct Case {
    std::string name;
    int nOrbit, p1, p2;
    bool bTarget, bDying;
    int nHomingCalls;  // calls that turned the shot
  };
  // The homing window includes the start step and excludes the end step. At 3 pixels, 1 half block
  // gives step 5 and 2 give step 10, so that window holds steps 5 to 9. An end equal to the start
  // leaves it empty.
  const std::vector<Case> cases = {
      {"end 0 never homes", 4, 0, 0, false, false, 0},
      {"start equal to end never homes", 4, 2, 2, false, false, 0},
      {"start 0, end 1 hbl: the first 5 steps", 4, 0, 1, false, false, 5},
      {"start 1, end 2 hbl: steps 5 to 9", 4, 1, 2, false, false, 5},
      {"target", 6, 0, 1, true, false, 5},
      {"no target", 6, 0, 1, false, false, 0},
      {"a dying target", 6, 0, 1, true, true, 0},
  };
  for (const Case& c : cases) {
    TestChara target;
    Place(target, 100, 200, kScroll, kScroll);
    target.m_bDying = c.bDying ? 1 : 0;
    cShot shot;
    Shot(shot, c.nOrbit, c.p1, c.p2, 0, 30, -3, 0);
    if (c.bTarget) shot.LinkTarget(&target);
    int nTurned = 0;
    for (int i = 0; i < 30; ++i) {
      // The homed character moves every sub-step, so each homing call changes the velocity.
      Place(player, 200, 100 + i, kScroll, kScroll);
      Place(target, 100 + i, 200, kScroll, kScroll);
      const double vx = shot.m_Orbit.dVelX, vy = shot.m_Orbit.dVelY;
      shot.RunOrbit();
      if (shot.m_Orbit.dVelX != vx || shot.m_Orbit.dVelY != vy) ++nTurned;
    }
    EXPECT_EQ(nTurned, c.nHomingCalls) << c.name;
    // The 30 calls run steps 0 to 29, so an end step of at most 29 is reached and closes the
    // orbit.
    EXPECT_EQ(shot.m_Orbit.bOrbitDone, c.p2 * 16 / 3 <= 29 ? 1 : 0) << c.name;
  }
}

TEST_F(OrbitTest, AcceleratedHomingSetsTheVelocityOnceThenTurnsTheAcceleration) {
  cShot shot;
  Shot(shot, 4, 0, 10, 0, 30, -3, 0);
  shot.m_Orbit.bAccel = 1;
  shot.m_Orbit.dAccel = 60;  // 1 pixel per sub-step per sub-step at N = 1
  shot.RunOrbit();
  EXPECT_EQ(shot.m_Orbit.dVelX, 3.0);
  EXPECT_EQ(shot.m_Orbit.dVelY, 0.0);
  EXPECT_EQ(shot.m_dAddX, 0.0);
  // With the player now below, the two effects can be told apart: had this call steered the
  // velocity, it would be (0, 3) and not (3, 0).
  Place(player, 100, 200, kScroll, kScroll);
  shot.RunOrbit();
  EXPECT_EQ(shot.m_Orbit.dVelX, 3.0);  // kept
  EXPECT_EQ(shot.m_Orbit.dVelY, 0.0);
  EXPECT_EQ(shot.m_dAddX, 0.0);  // the acceleration points at the player below
  EXPECT_EQ(shot.m_dAddY, 1.0);
}

TEST_F(OrbitTest, TheAccelerationSplitsAlongTheDirection) {
  cShot shot;
  shot.m_Orbit.dAccel = 120;  // a = 2 at N = 1
  // The length of the direction cancels out: (3, 4) has length 5, which gives 2 x 3 / 5 = 1.2 and
  // 2 x 4 / 5 = 1.6. A zero direction has no length to divide by and yields 0 on both axes.
  struct Case {
    double dx, dy, x, y;
  };
  const Case cases[] = {{3, 4, 1.2, 1.6}, {-3, 4, -1.2, 1.6}, {-2, 0, -2, 0}, {0.5, 0, 2, 0},
                        {0, -5, 0, -2},   {0, 0, 0, 0}};
  for (const Case& c : cases) {
    double x = 9, y = 9;
    shot.CalcVelocityAlong(x, y, c.dx, c.dy);
    EXPECT_DOUBLE_EQ(x, c.x) << c.dx << "," << c.dy;
    EXPECT_DOUBLE_EQ(y, c.y) << c.dx << "," << c.dy;
  }
}

TEST_F(OrbitTest, FallingStartsAtTheTurnStep) {
  for (int p1 : {0, 2}) {
    cShot shot;
    Shot(shot, 9, p1, 0, 0, 30, -3, 1.5);
    shot.m_dVY = 0;
    int nCalls = 0;
    while (shot.m_bNoGravity && nCalls < 40) {
      shot.RunOrbit();
      ++nCalls;
    }
    EXPECT_EQ(nCalls, p1 == 0 ? 1 : 11) << p1;
    EXPECT_EQ(shot.m_dVY, 1.5);
    EXPECT_EQ(shot.m_Orbit.bOrbitDone, 1);
    // Plays the part of a fall already under way; a finished orbit must not write its 1.5 over it
    // again.
    shot.m_dVY = 7;
    shot.RunOrbit();
    EXPECT_EQ(shot.m_dVY, 7.0);
  }
}

TEST_F(OrbitTest, OrbitKindsOutsideTheTableDoNothing) {
  // The kind is stored as a signed char, which holds these four values unchanged. The step count
  // of 0 shows that RunOrbit leaves before counting, and the empty report that no error is logged.
  for (int nKind : {-1, 10, 127, 0}) {
    cShot shot;
    Shot(shot, nKind, 0, 4, 0, 30, -3, 1);
    const cShot before = shot;
    for (int i = 0; i < 3; ++i) shot.RunOrbit();
    EXPECT_EQ(shot.m_Orbit.dVelX, before.m_Orbit.dVelX) << nKind;
    EXPECT_EQ(shot.m_Orbit.dVelY, before.m_Orbit.dVelY) << nKind;
    EXPECT_EQ(shot.m_Orbit.nStepCount, 0) << nKind;
    EXPECT_EQ(shot.m_bNoGravity, 1) << nKind;
  }
  EXPECT_TRUE(ReportLines().empty()) << ReportText();
}

// The first cross speed of a wave: CalcWaveSpeedX at the start phase.
double FirstWaveSpeed(int nAmplitude, int nF, double dPhase) {
  return CalcWaveSpeedX(nAmplitude, nF, dPhase, 1.0, 0.0);
}

TEST_F(OrbitTest, TheWaveStartsAtItsPhaseAcrossTheFlight) {
  TestStage fine{{}, 40, 30, 2};
  struct Case {
    std::string name;
    double vx, vy;
    int p3, nF;
    double dPhase;  // the start phase P / F x N, ints divided
  };
  // P is the angle, plus 180 when the shot faces left. The integer division comes before the
  // factor N = 2: 270 / 7 = 38, times 2 is 76, while multiplying first would give 540 / 7 = 77.
  const std::vector<Case> cases = {
      {"right, angle 0", 3, 0, 0, 4, 0},
      {"left, angle 0: phase 180 degrees", -3, 0, 0, 4, 90},
      {"right, angle 180, F 7: 25 x N", 3, 0, 180, 7, 50},
      {"left, angle 90, F 7: 270 / 7 = 38", -3, 0, 90, 7, 76},
      {"down, facing left: 210 / 4 = 52", 0, 2, 30, 4, 104},
  };
  for (const Case& c : cases) {
    cShot shot;
    SetupShot(shot, 8, 4, c.nF, c.p3, 30, c.vx, c.vy, kScroll, kScroll);
    shot.RunOrbit();
    EXPECT_EQ(shot.m_LaunchParams.m_nOrbitParam[0], 64) << c.name;  // half blocks to pixels
    EXPECT_EQ(shot.m_Orbit.dWavePhase, c.dPhase + 1) << c.name;     // one step taken
    EXPECT_EQ(shot.m_Orbit.nStepCount, 1) << c.name;
    // Brings the flight angle into 0 to 360 degrees and turns it back by 90 for the cross
    // direction. Flying right gives -90, which is up on the screen because y grows downward.
    double a = std::atan2(c.vy, c.vx);
    if (a < 0) a += 6.283185307179586;
    const double theta = (a * kRadToDegB - 90) * kDegToRadA;
    const double w = FirstWaveSpeed(64, c.nF, c.dPhase);
    EXPECT_EQ(shot.m_Orbit.dVelX, c.vx + w * std::cos(theta)) << c.name;
    EXPECT_EQ(shot.m_Orbit.dVelY, c.vy + w * std::sin(theta)) << c.name;
    shot.RunOrbit();
    EXPECT_EQ(shot.m_LaunchParams.m_nOrbitParam[0], 64) << c.name;  // only once
    EXPECT_EQ(shot.m_Orbit.nStepCount, 1) << c.name;
  }
  // Flying left with angle 0, the wave starts at 180 degrees across a mirrored cross direction:
  // both shots start their wave upward alike.
  cShot right, left;
  SetupShot(right, 8, 4, 4, 0, 30, 3, 0, kScroll, kScroll);
  SetupShot(left, 8, 4, 4, 0, 30, -3, 0, kScroll, kScroll);
  right.RunOrbit();
  left.RunOrbit();
  EXPECT_LT(right.m_Orbit.dVelY, -1);
  EXPECT_NEAR(left.m_Orbit.dVelY, right.m_Orbit.dVelY, 1e-9);
}

TEST_F(OrbitTest, AWaveSpeedOfZeroFliesStraight) {
  cShot shot;
  // The second parameter divides the angle to get the start phase, so 0 has to leave before that
  // division. The amplitude still being 4 and not 64 shows that the set-up was skipped as a whole.
  Shot(shot, 8, 4, 0, 90, 30, -3, 0.5);
  shot.m_Orbit.bAccel = 1;
  shot.m_Orbit.dAccel = 60;
  shot.m_dAddX = 0.25;
  for (int i = 0; i < 5; ++i) shot.RunOrbit();
  EXPECT_EQ(shot.m_Orbit.dVelX, -3.0);
  EXPECT_EQ(shot.m_Orbit.dVelY, 0.5);
  EXPECT_EQ(shot.m_dAddX, 0.25);
  EXPECT_EQ(shot.m_LaunchParams.m_nOrbitParam[0], 4);
  EXPECT_EQ(shot.m_Orbit.nStepCount, 0);
  EXPECT_TRUE(std::isfinite(shot.m_Orbit.dWavePhase));
}

TEST_F(OrbitTest, TheWaveNeverFlipsASignInOneCall) {
  // Slow flight to the right with a wide wave: the cross component swings through 0.
  cShot shot;
  Shot(shot, 8, 6, 10, 0, 30, 0.5, 0);
  shot.m_Orbit.bAccel = 1;
  shot.m_Orbit.dAccel = 60;
  bool bZeroThenOther = false;
  // Keeps the last sign across calls that give exactly 0, so that a run such as -1, 0, 2 counts as
  // a change through 0.
  double dLastNonZero = 0;
  for (int i = 0; i < 200; ++i) {
    const double before = shot.m_Orbit.dVelY;
    shot.RunOrbit();
    const double after = shot.m_Orbit.dVelY;
    ASSERT_FALSE((before < 0 && after > 0) || (before > 0 && after < 0)) << i << ": " << before << " -> " << after;
    if (before == 0 && after != 0 && dLastNonZero != 0 && (after > 0) != (dLastNonZero > 0)) bZeroThenOther = true;
    if (after != 0) dLastNonZero = after;
    EXPECT_GT(shot.m_Orbit.dVelX, 0) << i;
    // The acceleration follows the velocity on every call.
    double ax = 0, ay = 0;
    shot.CalcVelocityAlong(ax, ay, shot.m_Orbit.dVelX, shot.m_Orbit.dVelY);
    EXPECT_EQ(shot.m_dAddX, ax) << i;
    EXPECT_EQ(shot.m_dAddY, ay) << i;
  }
  // A component set to 0 takes the other sign on a later call: the rule holds per call.
  EXPECT_TRUE(bZeroThenOther);
}

TEST_F(OrbitTest, CopiesCarryTheOrbitState) {
  cShot shot;
  Shot(shot, 8, 4, 7, 30, 30, 2, -1);
  // Three calls take the wave past its set-up, so a copy that started afresh would drift from the
  // original in the next five calls.
  for (int i = 0; i < 3; ++i) shot.RunOrbit();
  cShot copy(shot);
  cShot assigned;
  assigned = shot;
  for (int i = 0; i < 5; ++i) {
    shot.RunOrbit();
    copy.RunOrbit();
    assigned.RunOrbit();
  }
  for (const cShot* p : {&copy, &assigned}) {
    EXPECT_EQ(p->m_Orbit.dVelX, shot.m_Orbit.dVelX);
    EXPECT_EQ(p->m_Orbit.dVelY, shot.m_Orbit.dVelY);
    EXPECT_EQ(p->m_Orbit.dWavePhase, shot.m_Orbit.dWavePhase);
    EXPECT_EQ(p->m_Orbit.nStepCount, 1);
  }
}

// The nearest-character kinds read the stage scene's team lists.
class TeamOrbitTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    logtest::LogFixture::SetUp();
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    m_nSavedLevel = g_StageData.m_nHitCheckLevel;
    g_StageData.SetHitCheckLevel(1);
    m_pScene = std::make_unique<cStageScene>();
    for (TestChara* p : {&closest, &farther, &otherTeam}) {
      p->m_bAppeared = 1;
      p->m_bOnScreen = 1;
    }
    Place(closest, 130, 100, 0, 0);
    Place(farther, 100, 160, 0, 0);
    Place(otherTeam, 101, 100, 0, 0);  // the nearest of all, on another team
    // Seen from the shot at (100, 100), team 3 has one character 30 pixels to the right and one 60
    // pixels below, so the velocity tells which one was picked.
    m_pScene->m_Groups.At(3).push_back(&closest);
    m_pScene->m_Groups.At(3).push_back(&farther);
    m_pScene->m_Groups.At(1).push_back(&otherTeam);
  }
  void TearDown() override {
    // The lists point at members of this fixture, so they are emptied before the scene goes.
    // Without the reset here, the characters, declared after the scene, would be destroyed before
    // it.
    for (OBJLIST& list : m_pScene->m_Groups) list.clear();
    m_pScene.reset();
    g_StageData.SetHitCheckLevel(m_nSavedLevel);
    logtest::LogFixture::TearDown();
  }

  int m_nSavedLevel = 0;

  std::unique_ptr<cStageScene> m_pScene;
  TestChara closest, farther, otherTeam;
};

TEST_F(TeamOrbitTest, HomingOnTheNearestFollowsTheNextOneWhenItDies) {
  std::vector<std::vector<double>> runs;
  for (int nKind : {5, 7}) {
    cShot shot;
    SetupShot(shot, nKind, 0, 999, 3, 30, -3, 0, 0, 0);
    std::vector<double> v;
    shot.RunOrbit();
    v.push_back(shot.m_Orbit.dVelX);
    v.push_back(shot.m_Orbit.dVelY);
    // The nearest character is chosen anew on the next call, so the shot turns from (3, 0) to (0,
    // 3).
    closest.m_bDying = 1;
    shot.RunOrbit();
    v.push_back(shot.m_Orbit.dVelX);
    v.push_back(shot.m_Orbit.dVelY);
    farther.m_bDying = 1;
    shot.RunOrbit();  // nobody left: the course is kept
    v.push_back(shot.m_Orbit.dVelX);
    v.push_back(shot.m_Orbit.dVelY);
    closest.m_bDying = 0;
    farther.m_bDying = 0;
    runs.push_back(v);
  }
  EXPECT_EQ(runs[0], runs[1]);  // kinds 5 and 7 behave alike
  EXPECT_EQ(runs[0], (std::vector<double>{3, 0, 0, 3, 0, 3}));
}

TEST_F(TeamOrbitTest, AimingAtTheNearestOfATeam) {
  cShot shot;
  SetupShot(shot, 2, 0, 3, 0, 30, -3, 0, 0, 0);
  shot.RunOrbit();
  EXPECT_EQ(shot.m_Orbit.dVelX, 3.0);
  EXPECT_EQ(shot.m_Orbit.dVelY, 0.0);
  cShot none;
  SetupShot(none, 2, 0, 5, 0, 30, -3, 0, 0, 0);  // an empty team: the course is kept, the orbit done
  none.RunOrbit();
  EXPECT_EQ(none.m_Orbit.dVelX, -3.0);
  EXPECT_EQ(none.m_Orbit.bOrbitDone, 1);
  EXPECT_TRUE(ReportLines().empty()) << ReportText();
}

TEST_F(TeamOrbitTest, ATeamParameterOutsideTheListsTakesTheCheckedPath) {
  cShot shot;
  // Team 8 lies outside the lists: the access logs one error line and posts one close message.
  SetupShot(shot, 5, 0, 999, 8, 30, -3, 0, 0, 0);
  shot.RunOrbit();
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"err V[8] ( 8 , 24 )"}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

}  // namespace
