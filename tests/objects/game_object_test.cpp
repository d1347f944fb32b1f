/*
 * Checks the motion and geometry of a game object against a small test stage: clamping to the map,
 * stage and scroll range, capped movement, gravity and friction, knock-back, aiming at a point
 * while the screen scrolls, visibility, block contact and copying. Much of the code under test
 * reads the stage through global state, so a TestStage has to exist before the object is placed or
 * a speed is calculated. Edges are inclusive, so a box 32 wide at x ends at x + 31, and blocks are
 * 32 pixels. Speeds are per sub-step, so expected values depend on the number of sub-steps given
 * to the stage.
 */
#include "objects/game_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/command.h"
#include "data/edit_move.h"
#include "flow/flow_run.h"
#include "test_stage.h"

namespace {

using objtest::TestStage;

// An object with a hit box of w x h at (x, y), its edges and cells brought up to date.
cGameObject Placed(double x, double y, int w = 32, int h = 32) {
  // Setting the position alone leaves the right and bottom edges and the cell numbers out of date,
  // which is why both clamps run before the object is returned.
  cGameObject obj;
  obj.Init(1, 0, 0, 0, 1, nullptr, 0, 0, 0, w, h, w, h, 0, 0, 0);
  obj.m_dX = x;
  obj.m_dY = y;
  obj.ClampX(-1);  // a mode that keeps the position
  obj.ClampY(-1);
  return obj;
}

// One clamp call on one axis: the position before and after, and the contact code returned.
struct ClampCase {
  const char* name;
  int nMode;
  double dIn;
  double dOut;
  int nCode;
};

// Mode 2 holds the object inside the map only, mode 1 inside the stage area and mode 0 inside the
// scroll range. The code names the outermost limit that was reached: 1 for the scroll range, 2 for
// the stage area, 3 for the map. Being moved back by the limit of mode 0 or 1 gives 0. On the x
// axis both sides share these codes.
TEST(GameObjectClamp, ContactCodesOfBothAxes) {
  TestStage stage;  // 40 x 30 cells: stage area x 320..1599, map 0..1919; y 320..1279, map 0..1599
  stage.m_AxisX.m_nMin = 400;
  stage.m_AxisX.m_nMax = 1200;
  stage.m_AxisY.m_nMin = 400;
  stage.m_AxisY.m_nMax = 1000;
  const ClampCase xCases[] = {
      {"map left edge", 2, -0.5, 0, 3},
      {"map right edge", 2, 1900, 1888, 3},
      {"right edge on the stage end", 2, 1600 - 31, 1569, 2},
      {"right edge one pixel inside the stage end", 2, 1599 - 32, 1567, 1},
      {"left of the stage area", 2, 300, 300, 2},
      {"inside the stage, left of the scroll range", 2, 350, 350, 1},
      {"left of the scroll range", 2, 399, 399, 1},
      {"inside", 2, 500, 500, 0},
      {"stage area clamps left", 1, 100, 320, 0},
      {"stage area clamps right", 1, 1590, 1568, 0},
      {"stage area, outside the scroll range", 1, 330, 330, 1},
      {"scroll range clamps", 0, 100, 400, 0},
      {"scroll range clamps right", 0, 1190, 1168, 0},
  };
  for (const ClampCase& c : xCases) {
    SCOPED_TRACE(c.name);
    cGameObject obj = Placed(c.dIn, 500);
    obj.m_dX = c.dIn;
    EXPECT_EQ(obj.ClampX(c.nMode), c.nCode);
    EXPECT_EQ(obj.m_dX, c.dOut);
    // The edge must follow the corrected position: 1900 is moved back to 1888, so the right edge
    // becomes 1919, the last column of the map.
    EXPECT_EQ(obj.m_dRight, c.dOut + 31);
  }
  const ClampCase yCases[] = {
      {"map top", 2, -3, 0, 3},
      {"below the map", 2, 1590, 1568, 6},
      {"above the stage", 2, 300, 300, 2},
      {"below the stage", 2, 1260, 1260, 5},
      {"above the scroll range", 2, 390, 390, 1},
      {"below the scroll range", 2, 980, 980, 4},
      {"inside", 2, 500, 500, 0},
      {"stage area clamps", 1, 1270, 1248, 0},
      {"stage area, above the scroll range", 1, 330, 330, 1},
      {"stage area, below the scroll range", 1, 990, 990, 4},
  };
  // On the y axis the lower side has its own codes, 3 higher than the upper ones: 4 for the scroll
  // range, 5 for the stage area and 6 for the map. At 1260 the bottom is 1291, past the stage end
  // at 1279, which gives 5.
  for (const ClampCase& c : yCases) {
    SCOPED_TRACE(c.name);
    cGameObject obj = Placed(500, c.dIn);
    obj.m_dY = c.dIn;
    EXPECT_EQ(obj.ClampY(c.nMode), c.nCode);
    EXPECT_EQ(obj.m_dY, c.dOut);
    EXPECT_EQ(obj.m_dBottom, c.dOut + 31);
  }
}

// The position is cut to a whole number and then shifted right by 5, which rounds down for
// negatives. Here -33 gives cell -2, where a division by 32 would give -1. For 63.9 the left edge
// is 63, in cell 1, and the right edge is 78, in cell 2.
TEST(GameObjectClamp, CellColumnsShiftArithmetically) {
  TestStage stage;
  cGameObject obj = Placed(-33, -0.5, 16, 16);
  EXPECT_EQ(obj.m_nCellLeft, -2);
  EXPECT_EQ(obj.m_nCellRight, -1);  // right -18
  EXPECT_EQ(obj.m_nCellTop, 0);     // trunc(-0.5) is 0
  obj.m_dX = 63.9;
  obj.ClampX(-1);
  EXPECT_EQ(obj.m_nCellLeft, 1);
  EXPECT_EQ(obj.m_nCellRight, 2);
}

// The cap is written back to the velocity as well as limiting the step: 18 becomes 6, and the
// object goes from 500 to 506. A negative velocity is capped by size, keeping its sign.
TEST(GameObjectMotion, MovesAreCappedAtTheStageMaximum) {
  TestStage stage({}, 40, 30, 2);  // 6 pixels per sub-step
  const double dMax = g_StageData.m_dSpeedLimitStep;
  ASSERT_EQ(dMax, 6.0);
  cGameObject obj = Placed(500, 500);
  obj.m_dVX = 3 * dMax;
  EXPECT_EQ(obj.MoveXCapped(2), 0);
  EXPECT_EQ(obj.m_dX, 506);
  EXPECT_EQ(obj.m_dVX, dMax);
  obj.m_dVY = -3 * dMax;
  obj.MoveYCapped(2);
  EXPECT_EQ(obj.m_dY, 494);
  EXPECT_EQ(obj.m_dVY, -dMax);
}

// Gravity is an acceleration per frame, so it is divided by the sub-steps twice: 0.4 / (2 * 2) =
// 0.1. Move type 1 switches it off, and a gravity that is not a number must leave the velocity
// unchanged, since NaN would spread to the position.
TEST(GameObjectMotion, GravityAndFriction) {
  TestStage stage({}, 40, 30, 2, 0.4);
  cGameObject obj = Placed(500, 500);
  obj.ApplyGravity();
  EXPECT_DOUBLE_EQ(obj.m_dVY, 0.1);
  obj.SetMoveType(1);
  obj.ApplyGravity();
  EXPECT_DOUBLE_EQ(obj.m_dVY, 0.1);
  obj.SetMoveType(0);
  g_StageData.m_dGravityStep = std::numeric_limits<double>::quiet_NaN();  // a damaged record
  obj.ApplyGravity();
  EXPECT_DOUBLE_EQ(obj.m_dVY, 0.1);

  // Friction takes its whole value off the speed but stops at 0 instead of turning it round: 0.5
  // becomes 0.2, while -0.2 becomes 0 and not 0.1. A second argument of 0 skips it.
  obj.m_dFriction = 0.3;
  double up = 0.5, down = -0.2, zero = 0;
  obj.ApplyFriction(up, 1);
  obj.ApplyFriction(down, 1);
  obj.ApplyFriction(zero, 1);
  EXPECT_DOUBLE_EQ(up, 0.2);
  EXPECT_EQ(down, 0.0);
  EXPECT_EQ(zero, 0.0);
  obj.ApplyFriction(up, 0);
  EXPECT_DOUBLE_EQ(up, 0.2);
}

TEST(GameObjectMotion, MoveTypesSetGravityAndBlockMode) {
  // Each row is the no-gravity flag and the block mode for the move type with that index.
  const int expected[][2] = {{0, 1}, {1, 0}, {1, 1}, {1, 2}};
  for (int t = 0; t < 4; ++t) {
    cGameObject obj;
    obj.SetMoveType(t);
    EXPECT_EQ(obj.m_bNoGravity, expected[t][0]) << t;
    EXPECT_EQ(obj.m_nBlockMode, expected[t][1]) << t;
    obj.SetMoveType(7);  // changes nothing
    EXPECT_EQ(obj.m_nBlockMode, expected[t][1]) << t;
  }
}

// Growing from factor 1 to 2 widens the box from 32 to 64, so x moves left by half the difference,
// 500 - 16 = 484, and the centre stays at 516. The graphic offset is worked out from the base
// value, 3 * 2 = 6.
TEST(GameObjectMotion, SizeFactorKeepsTheHorizontalCentre) {
  TestStage stage;
  cGameObject obj = Placed(500, 500);
  obj.m_nBaseGraphicOffsetX = 3;
  obj.SetSizeFactor(2, 1);
  EXPECT_EQ(obj.m_dX, 484);
  EXPECT_EQ(obj.m_nHitW, 64);
  EXPECT_EQ(obj.m_nCellW, 64);
  EXPECT_EQ(obj.m_nGraphicOffsetX, 6);
  EXPECT_EQ(obj.m_dRight, 484 + 63);
  obj.SetSizeFactor(2, 2);  // equal: nothing
  EXPECT_EQ(obj.m_dX, 484);
}

// Sub-steps of travel under the knock-back decay: the speed moves the object, then moves toward 0
// by 1/N and stops exactly at 0.
double KnockbackTravel(double k, int n) {
  // The speed is added before it decays, so the first sub-step moves at full strength. With k = 2
  // and n = 2 the steps are 2, 1.5, 1 and 0.5, a travel of 5. The loop limit only keeps a speed
  // that does not reach 0 from hanging the test.
  double travel = 0;
  for (int i = 0; i < 100000 && k != 0; ++i) {
    travel += std::fabs(k);
    const double step = 1.0 / n;
    if (k > 0)
      k = k - step > 0 ? k - step : 0;
    else
      k = k + step < 0 ? k + step : 0;
  }
  return travel;
}

// The travel must not depend on the number of sub-steps, so every count from 1 to 20 is tried. It
// may not fall short of 16 pixels per unit, apart from rounding, and may exceed it by at most
// 0.13.
TEST(Knockback, TravelIsSixteenPixelsPerUnitOfStrength) {
  std::vector<double> ds = {0.01, 0.1, 0.25, 0.5, 1, 1.5, 2, 3.7, 5, 7.25, 10, 13, 16.5, 20};
  for (int i = 0; i < 400; ++i) ds.push_back(0.01 + i * 0.05);  // and densely up to 19.96
  for (int n = 1; n <= 20; ++n) {
    TestStage stage;
    // The count is kept both as an integer and as a double, and the two have to agree. They are
    // set directly, after the stage has been built with its defaults.
    g_StageData.m_nSubSteps = n;  // 11 to 19 sub-steps have no hit-check level of their own
    g_StageData.m_dSubSteps = n;
    for (double d : ds) {
      SCOPED_TRACE("N " + std::to_string(n) + " d " + std::to_string(d));
      // Strength 20 along a direction whose x share is d / 20, pointing left.
      double kx = 0, ky = 0;
      CalcKnockbackSpeeds(kx, ky, 20, -d, -(20 - d));
      EXPECT_LT(kx, 0);
      const double travel = KnockbackTravel(kx, n);
      EXPECT_GE(travel, 16 * d - 1e-9);
      EXPECT_LE(travel, 16 * d + 0.13);
    }
  }
}

// Strength 0 means no knock-back, so a running one is kept. A zero direction with any other
// strength has nothing to push along and clears both speeds, with no division by a zero length.
TEST(Knockback, ZeroStrengthKeepsAndZeroDirectionClears) {
  TestStage stage;
  double kx = 1.5, ky = -2;
  CalcKnockbackSpeeds(kx, ky, 0, 3, 4);
  EXPECT_EQ(kx, 1.5);
  EXPECT_EQ(ky, -2);
  CalcKnockbackSpeeds(kx, ky, -128, 0, 0);
  EXPECT_EQ(kx, 0);
  EXPECT_EQ(ky, 0);
  CalcKnockbackSpeeds(kx, ky, 5, 0, -1);  // straight up: no x share
  EXPECT_EQ(kx, 0);
  EXPECT_LT(ky, 0);
}

// Arrival is reported only when the last argument is 1. Otherwise the speed is split along the
// line to the target: for (30, -40) the distance is 50, so speed 5 gives 3 and -4. The direction
// is 1 for left, 2 for right and 0 for no sideways movement.
TEST(VelocityToPoint, PlainAndFleeModes) {
  TestStage stage;
  double vx = 9, vy = 9;
  int dir = 7;
  EXPECT_EQ(CalcVelocityToPoint(vx, vy, dir, nullptr, 100, 100, 100, 100, 2, 0, 0, 1), 1);
  EXPECT_EQ(vx, 0);
  EXPECT_EQ(vy, 0);
  EXPECT_EQ(dir, 0);
  EXPECT_EQ(CalcVelocityToPoint(vx, vy, dir, nullptr, 100, 100, 100, 100, 2, 0, 0, 0), 0);

  EXPECT_EQ(CalcVelocityToPoint(vx, vy, dir, nullptr, 0, 0, 30, -40, 5, 0, 0, 1), 0);
  EXPECT_DOUBLE_EQ(vx, 3);
  EXPECT_DOUBLE_EQ(vy, -4);
  EXPECT_EQ(dir, 2);

  // Flee: both components away from the point at |speed| / sqrt 2; never arrives.
  EXPECT_EQ(CalcVelocityToPoint(vx, vy, dir, nullptr, 0, 0, 0, 0, -2, 0, 0, 1), 0);
  EXPECT_EQ(vx, 2 * 0.7071067811865476);
  EXPECT_EQ(vy, 2 * 0.7071067811865476);
  EXPECT_EQ(dir, 2);
  EXPECT_EQ(CalcVelocityToPoint(vx, vy, dir, nullptr, 0, 0, 10, 10, -2, 0, 0, 1), 0);
  EXPECT_LT(vx, 0);
  EXPECT_LT(vy, 0);
  EXPECT_EQ(dir, 1);
}

// Scroll speed is taken off the velocity of an object that does not move with the screen, and
// added while riding is on. An axis whose scroll is held at its bound contributes nothing, so y
// stays free of the 0.5 throughout.
TEST(VelocityToPoint, ScrollCompensation) {
  TestStage stage;
  TestStage::SetAutoScroll(stage.m_AxisX, 1.0);
  TestStage::SetAutoScroll(stage.m_AxisY, 0.5);
  stage.m_AxisY.m_bAtBound = 1;  // pinned: does not count
  cGameObject loose = Placed(500, 500);
  double vx = 0, vy = 0;
  int dir = 0;
  CalcVelocityToPoint(vx, vy, dir, &loose, 0, 0, 10, 0, 2, 0, 0, 0);
  EXPECT_EQ(vx, 1);  // 2 - 1
  EXPECT_EQ(vy, 0);
  cGameObject synced = loose;
  synced.m_bScrollSync = 1;
  CalcVelocityToPoint(vx, vy, dir, &synced, 0, 0, 10, 0, 2, 1, 0, 0);
  EXPECT_EQ(vx, 2);  // inverted, synced: untouched
  stage.m_bScrollRiding = 1;
  CalcVelocityToPoint(vx, vy, dir, nullptr, 0, 0, 10, 0, 2, 0, 0, 0);
  EXPECT_EQ(vx, 3);  // riding adds for any subject
  CalcVelocityToX(vx, vy, dir, &synced, 0, 10, 2, 0, 0);
  EXPECT_EQ(vx, 3);
  EXPECT_EQ(dir, 2);
  // The one-axis forms also write the other component: moving along y sets vx to 0, and the
  // direction with it.
  CalcVelocityToY(vx, vy, dir, &synced, 10, 0, 2, 0, 1);
  EXPECT_EQ(vy, -2);  // the y axis is pinned
  EXPECT_EQ(vx, 0);
  EXPECT_EQ(dir, 0);
}

// Scroll speed s, offset d from subject to target, and the subject's speed V.
struct InterceptCase {
  double sx, sy, dx, dy, V;
};

// For a subject that moves with the screen, the velocity v has length V, and v - s must point
// along d, because that difference is the movement seen on the screen.
TEST(VelocityToPoint, InterceptKeepsTheSpeedAndAimsAtTheTarget) {
  TestStage stage;
  cGameObject synced = Placed(500, 500);
  synced.m_bScrollSync = 1;
  {
    TestStage::SetAutoScroll(stage.m_AxisX, 1);
    double vx = 0, vy = 0;
    int dir = 0;
    // s = (1, 0), d = (1, -2), V = 2.
    CalcVelocityToPoint(vx, vy, dir, &synced, 0, 0, 1, -2, 2, 0, 0, 0);
    // Here v - s is (0.6, -1.2), which is 0.6 times (1, -2), and (1.6, -1.2) has length 2.
    EXPECT_NEAR(vx, 1.6, 1e-12);
    EXPECT_NEAR(vy, -1.2, 1e-12);
    EXPECT_EQ(dir, 2);
  }
  const InterceptCase cases[] = {
      {1, 0, 1, -2, 2},     {1, 0, -1, -2, 2},    {1, 0, 1, 2, 2},      {1, 0, -1, 2, 2},
      {0.5, 0.3, 3, 1, 2},  {0.5, 0.3, -3, 1, 2}, {0.5, 0.3, 3, -1, 2}, {0.5, 0.3, -3, -1, 2},
      {-0.7, 0.2, 5, 5, 3}, {0, 1.5, 0.5, -4, 2}, {1.5, -1, -6, 2, 4},  {0.2, 0, 0, 10, 1},
  };
  for (const InterceptCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy) + " d " + std::to_string(c.dx) + "," +
                 std::to_string(c.dy));
    TestStage::SetAutoScroll(stage.m_AxisX, c.sx);
    TestStage::SetAutoScroll(stage.m_AxisY, c.sy);
    double vx = 0, vy = 0;
    // The value 9 is not a direction the function gives, so a direction left unwritten would show.
    int dir = 9;
    EXPECT_EQ(CalcVelocityToPoint(vx, vy, dir, &synced, 100, 100, 100 + c.dx, 100 + c.dy, c.V, 0, 0, 0), 0);
    EXPECT_NEAR(std::hypot(vx, vy), c.V, 1e-9);
    const double rx = vx - c.sx, ry = vy - c.sy;
    EXPECT_NEAR(rx * c.dy - ry * c.dx, 0, 1e-9);  // parallel
    // The cross product is also 0 when v - s points directly away from the target, so the dot
    // product is needed to rule out that other root.
    EXPECT_GT(rx * c.dx + ry * c.dy, 0);          // and toward the target
    // The direction follows the resulting velocity, not the offset. With s = (1, 0) and d = (-1,
    // -2) the target lies to the left, yet the exact answer is v = (0, -2).
    EXPECT_EQ(dir, vx < 0 ? 1 : vx > 0 ? 2 : 0);
  }
}

TEST(VelocityToPoint, InterceptHoldsAroundTheCircle) {
  // With the scroll slower than the subject there is always a solution: every direction of both
  // branches, scrolls in all four quadrants.
  TestStage stage;
  cGameObject synced = Placed(500, 500);
  synced.m_bScrollSync = 1;
  const double scrolls[][2] = {{0.9, 0.4}, {-0.9, 0.4}, {0.9, -0.4}, {-0.9, -0.4}, {0, 1.7}, {1.7, 0}};
  for (const auto& sc : scrolls) {
    TestStage::SetAutoScroll(stage.m_AxisX, sc[0]);
    TestStage::SetAutoScroll(stage.m_AxisY, sc[1]);
    for (int deg = 0; deg < 360; deg += 5) {
      SCOPED_TRACE(std::to_string(sc[0]) + "," + std::to_string(sc[1]) + " at " + std::to_string(deg));
      const double dx = 50 * std::cos(deg * 0.017453292519943295);
      const double dy = 50 * std::sin(deg * 0.017453292519943295);
      double vx = 0, vy = 0;
      int dir = 9;
      CalcVelocityToPoint(vx, vy, dir, &synced, 10, 20, 10 + dx, 20 + dy, 2, 0, 0, 0);
      EXPECT_NEAR(std::hypot(vx, vy), 2, 1e-9);
      const double rx = vx - sc[0], ry = vy - sc[1];
      // Dividing by the distance of 50 leaves the sideways part of the relative speed, so the
      // tolerance is in pixels per sub-step.
      EXPECT_NEAR((rx * dy - ry * dx) / 50, 0, 1e-9);
      EXPECT_GT(rx * dx + ry * dy, 0);
      EXPECT_EQ(dir, vx < 0 ? 1 : vx > 0 ? 2 : 0);
    }
  }
}

// Solving |s + t * d| = V needs a root t above 0. For s = (5, 0), d = (1, 2), V = 2 this is 5t² +
// 10t + 21 = 0, which has none. For s = (3, 0), d = (4, 1) it is 17t² + 24t + 5 = 0, whose roots
// are both negative.
TEST(VelocityToPoint, InterceptWithoutASolutionKeepsThePlainVelocity) {
  TestStage stage;
  cGameObject synced = Placed(500, 500);
  synced.m_bScrollSync = 1;
  const InterceptCase cases[] = {
      {5, 0, 1, 2, 2},     // the scroll outruns the subject: no root
      {0, -5, 3, 0.5, 2},  // the same on the other branch
      {3, 0, 4, 1, 2},     // both crossings lie behind the scroll
      {1, 0.5, 0, 0, 2},   // already there: no direction to aim along
  };
  for (const InterceptCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.sx) + "," + std::to_string(c.sy));
    TestStage::SetAutoScroll(stage.m_AxisX, c.sx);
    TestStage::SetAutoScroll(stage.m_AxisY, c.sy);
    double vx = 0, vy = 0;
    int dir = 9;
    EXPECT_EQ(CalcVelocityToPoint(vx, vy, dir, &synced, 0, 0, c.dx, c.dy, c.V, 0, 0, 1), 0);
    // A distance of 1 stands in for 0 so that the expected velocity is 0 and not 0 / 0.
    const double d = c.dx == 0 && c.dy == 0 ? 1 : std::hypot(c.dx, c.dy);
    EXPECT_DOUBLE_EQ(vx, c.dx / d * c.V);
    EXPECT_DOUBLE_EQ(vy, c.dy / d * c.V);
    // The fallback leaves the direction as the caller had it, and the result is 0 even for the
    // subject already at its target with the arrival check on.
    EXPECT_EQ(dir, 9);
  }
}

// The scroll position is truncated first, then the whole difference. The order matters: 300.5 - 4
// - 320.7 would be -24.2 and give -24, while cutting the scroll to 320 gives -23.5 and so -23.
TEST(GameObjectScreen, ScreenRectangleTruncatesTowardZero) {
  TestStage stage;
  struct Case {
    double x, scroll;
    int left;
  };
  const Case cases[] = {
      {300.5, 320.7, -23},  // 300.5 - 4 - 320 = -23.5: toward zero, not -24
      {320.9, 320.7, -3},   // -3.1
      {10.25, -0.5, 6},     // trunc(-0.5) is 0: 10.25 - 4
      {0.5, 0, -3},         // -3.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    cGameObject obj = Placed(c.x, c.x, 16, 16);
    obj.m_nGraphicOffsetX = obj.m_nGraphicOffsetY = 4;
    obj.m_nCellW = obj.m_nCellH = 24;
    stage.m_AxisX.m_dPos = stage.m_AxisY.m_dPos = c.scroll;
    obj.UpdateScreenPos();
    EXPECT_EQ(obj.m_nScreenLeft, c.left);
    EXPECT_EQ(obj.m_nScreenRight, c.left + 23);
    EXPECT_EQ(obj.m_nScreenTop, c.left);
    EXPECT_EQ(obj.m_nScreenBottom, c.left + 23);
  }
}

TEST(GameObjectScreen, OnScreenStageAndArea) {
  TestStage stage;  // view at (320, 320)
  struct Case {
    double x, y;
    int bOn, bOnX, bInside, bInsideMap;
  };
  // The view covers x 320..959 and y 320..799. At x = 289 the right edge is 320, still one column
  // in view; at 288 it is 319 and the object is out.
  const Case cases[] = {
      {500, 500, 1, 1, 1, 1}, {289, 500, 1, 1, 0, 1}, {288, 500, 0, 0, 0, 1}, {959.5, 500, 1, 1, 1, 1},
      {960, 500, 0, 0, 1, 1}, {500, 800, 0, 1, 1, 1}, {-1, 500, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    cGameObject obj = Placed(c.x, c.y);
    EXPECT_EQ(obj.IsOnScreen(), c.bOn);
    // Each argument switches off the test of one axis, x first, so this call looks at x alone and
    // the next one has nothing left to test.
    EXPECT_EQ(obj.IsOnScreenAxes(0, 1), c.bOnX);
    EXPECT_EQ(obj.IsOnScreenAxes(1, 1), 1);
    EXPECT_EQ(obj.IsInsideStage(0), c.bInside);
    EXPECT_EQ(obj.IsInsideStage(1), c.bInsideMap);
  }

  struct AreaCase {
    const char* name;
    cStageSubRec rule;
    double x, y;
    int bOutside;
  };
  // The rule holds left, right, top, bottom and a margin in blocks. A right side with margin 1
  // puts the line at 960 + 32 = 992, compared with the object's left edge. For the top the line is
  // 320 - 32 = 288, compared with the bottom edge: 287 at y = 256, 289 at y = 258.
  const AreaCase areas[] = {
      {"right side: at the line", cStageSubRec(0, 1, 0, 0, 1), 992, 500, 1},
      {"right side: before it", cStageSubRec(0, 1, 0, 0, 1), 991, 500, 0},
      {"bottom side", cStageSubRec(0, 0, 0, 1, 0), 500, 800, 1},
      {"top side", cStageSubRec(0, 0, 1, 0, 1), 500, 256, 1},
      {"top side: past the line", cStageSubRec(0, 0, 1, 0, 1), 500, 258, 0},
      {"no side, inside the map", cStageSubRec(), 100, 500, 0},
      {"no side, at the map's right edge", cStageSubRec(), 1888, 500, 1},
      {"no side, one pixel inside it", cStageSubRec(), 1887, 500, 0},
  };
  for (const AreaCase& c : areas) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Placed(c.x, c.y).IsOutsideArea(c.rule), c.bOutside);
  }

  cStageSubRec left(1, 0, 0, 0, 2);  // left side, margin 2 blocks: gone at right <= 256
  cGameObject obj = Placed(224, 500);
  EXPECT_EQ(obj.IsOutsideArea(left), 1);
  // The flag alone changes the answer at the same position: an object marked as on screen is not
  // counted as outside.
  obj.m_bOnScreen = 1;
  EXPECT_EQ(obj.IsOutsideArea(left), 0);
  obj = Placed(226, 500);
  EXPECT_EQ(obj.IsOutsideArea(left), 0);
  obj = Placed(226, 0);  // the map top counts on every rule
  EXPECT_EQ(obj.IsOutsideArea(cStageSubRec()), 1);
}

TEST(GameObjectBlocks, TouchesSolidBlockTestsTheFourCorners) {
  TestStage stage({
      "....",
      "..#.",
      "....",
      "...x",
  });
  struct Case {
    double x, y;
    int nTeam;
    int bTouch;
  };
  // The block in row 1 covers x 64..95 and y 32..63. At (50, 40) the right edge is 65 and touches
  // it, while at (40, 40) it is 55 and does not. At (90, 90) only the bottom right corner, at 105,
  // reaches the cell in row 3.
  const Case cases[] = {
      {0, 0, 0, 0},  {40, 40, 0, 0}, {50, 40, 0, 1}, {64, 0, 0, 0},
      {66, 2, 0, 0}, {66, 20, 0, 1}, {90, 90, 0, 1}, {96, 64, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    cGameObject obj = Placed(c.x, c.y, 16, 16);
    obj.m_nTeam = c.nTeam;
    EXPECT_EQ(obj.TouchesSolidBlock(), c.bTouch);
    EXPECT_EQ(obj.TouchesSolidBlock2(), c.bTouch);
  }
  stage.GetBlockCell(2, 1)->m_nPassTeam = 3;  // team 3 passes this cell
  cGameObject obj = Placed(70, 40, 16, 16);
  obj.m_nTeam = 3;
  EXPECT_EQ(obj.TouchesSolidBlock(), 0);
}

// The interval ends are inclusive. With both halves on, the box reaches half its size either way
// from its centre; otherwise a side counts only when it has a reach, and then it extends by the
// half size plus that reach.
TEST(GameObjectRanges, OverlapsBoxOnOneAxis) {
  struct Case {
    int pos, size, lo, hi, margin, back, front, bBoth, result;
  };
  const Case cases[] = {
      {100, 32, 80, 90, 0, 0, 0, 1, 0},   // box 100..132: centre 116, both halves: 100..132
      {100, 32, 80, 100, 0, 0, 0, 1, 1},  // touches at 100
      {100, 32, 80, 100, 1, 0, 0, 1, 0},  // the margin shrinks the interval
      {100, 32, 80, 115, 0, 0, 0, 0, 0},  // one-sided with no reach: the centre only
      {100, 32, 80, 116, 0, 0, 0, 0, 1},
      {100, 32, 50, 60, 0, 40, 0, 0, 1},  // back reach: 116 - 16 - 40 = 60
      {100, 32, 50, 59, 0, 40, 0, 0, 0},
      {100, 32, 172, 200, 0, 0, 40, 0, 1},  // front reach: 116 + 16 + 40 = 172
      {100, 32, 173, 200, 0, 0, 40, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OverlapsBox(c.pos, c.size, c.lo, c.hi, c.margin, c.back, c.front, c.bBoth), c.result)
        << c.lo << ".." << c.hi;
  }
}

// The phase counts sub-steps and wraps at 360 * 2 = 720. The x function returns a speed, divided
// by the sub-steps once, and the y function an acceleration, divided twice, hence the 2 and the 4.
TEST(GameObjectWaves, PhaseAdvancesAndWrapsOnce) {
  TestStage stage({}, 40, 30, 2);
  double phase = 0;
  const double vx = CalcWaveSpeedX(10, 90, phase, 300, 0);
  const double w = 90 * 0.017453292519943295;
  EXPECT_EQ(vx, std::cos(0.0) * 10 * w / 2);
  EXPECT_EQ(phase, 300);
  CalcWaveSpeedX(10, 90, phase, 500, 0);
  EXPECT_EQ(phase, 80);  // 800 - 720
  phase = 180;
  const double ay = CalcWaveSpeedY(10, 90, phase, 0, 0);
  EXPECT_EQ(ay, -std::sin(w * 90) * 10 * w * w / 4);
  // The result is per sub-step: 120 / (60 * 2) = 1.
  EXPECT_DOUBLE_EQ(PerSecToPerFrame(120), 1);
}

// The arguments are mostly different numbers so that swapped members would show, and the members
// set afterwards are ones Init does not receive. Advancing the animation gives its running time a
// value to copy, too.
TEST(GameObjectCopy, CopyTakesEveryRootMember) {
  TestStage stage;
  const int steps[] = {4, 2, 0, -2, 0, 0};
  const int* table[] = {steps, nullptr};
  cGameObject a;
  a.Init(7, 1, 2, 3, 9, table, 0, 1, 2, 10, 11, 12, 13, 1, 3, 4);
  a.m_dX = 40.5;
  a.m_dAddY = -1.25;
  a.m_bScrollSync = 1;
  a.m_Anim.NextFrame();
  cGameObject b;
  b.CopyFrom(a);
  EXPECT_EQ(b.m_nSerial, 7);
  EXPECT_EQ(b.m_nLife, 2147483647);
  EXPECT_EQ(b.m_nTeam, 3);
  EXPECT_EQ(b.m_nBaseHitH, 11);
  EXPECT_EQ(b.m_nCellH, 13);
  EXPECT_EQ(b.m_nUnitIndex, 4);
  EXPECT_EQ(b.m_dX, 40.5);
  EXPECT_EQ(b.m_dAddY, -1.25);
  EXPECT_EQ(b.m_bScrollSync, 1);
  EXPECT_EQ(b.m_nBlockMode, 2);
  EXPECT_EQ(b.m_Anim.m_nTime, 1);
  EXPECT_EQ(b.m_Anim.m_Patterns.size(), 1u);
}

// The target is the centre of the screen rectangle plus the command's offset: 100 + 33 / 2 + 5 =
// 121 in whole numbers. An axis that is switched off leaves its output untouched at -1. With both
// switched off, x is still written and only y is held.
TEST(GameObjectTargets, MoveTargetHonoursTheAxisBytes) {
  TestStage stage;
  cGameObject obj = Placed(0, 0);
  obj.m_nScreenLeft = 100;
  obj.m_nScreenTop = 200;
  obj.m_nCellW = 33;  // centre 116
  obj.m_nCellH = 20;  // centre 210
  cCommandData command;
  command.m_pMove = std::make_shared<cEdMove>();
  cCmdRun cmd;
  cmd.m_lpCommand = &command;
  cmd.m_nX = 5;
  cmd.m_nY = -7;
  struct Case {
    int bNoX, bNoY, tx, ty;
  };
  const Case cases[] = {{0, 0, 121, 203}, {1, 0, -1, 203}, {0, 1, 121, -1}, {1, 1, 121, -1}};
  for (const Case& c : cases) {
    command.m_pMove->m_bNoMoveX = static_cast<signed char>(c.bNoX);
    command.m_pMove->m_bNoMoveY = static_cast<signed char>(c.bNoY);
    int tx = -1, ty = -1;
    obj.GetMoveTarget(tx, ty, cmd);
    EXPECT_EQ(tx, c.tx) << c.bNoX << c.bNoY;
    EXPECT_EQ(ty, c.ty) << c.bNoX << c.bNoY;
  }

  cmd.m_dSpeed = 3;
  // The velocity goes into the command, not the object. It is aimed from the centre (116, 210), so
  // a target at (116, 250) is straight down and the whole speed of 3 goes to y.
  obj.MoveToward(cmd, nullptr, 116, 250, 0, 0);
  EXPECT_DOUBLE_EQ(cmd.m_dVX, 0);
  EXPECT_DOUBLE_EQ(cmd.m_dVY, 3);
  obj.MoveTowardX(cmd, nullptr, 10, 0, 0);
  EXPECT_EQ(cmd.m_dVX, -3);
  EXPECT_EQ(cmd.m_nFaceCode, 1);
}

}  // namespace
