/*
 * Checks the movement commands by the velocity, facing and flags they leave on a character. Most
 * tests place a character with Mover, start a flow of one command with Run, and then call SubStep,
 * which clears the applied velocity, steps the flow and, if asked, moves the character. The
 * velocity must be cleared first because a command sets it anew in each sub-step, whereas the
 * added speeds carry over. Rows that only read a velocity leave the position alone, so the
 * geometry they were worked out for still holds. Screen y grows downward, so a negative vertical
 * speed is upward.
 */
#include "flow/move_commands.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "data/stage_data.h"
#include "flow/flow_builders.h"
#include "objects/chara.h"
#include "objects/flow_steps.h"

namespace {

using flowtest::Cmd;
using flowtest::Flow;

constexpr double kS = 2.0;  // the speed of the tests' movements: 20 tenths per frame at N = 1
// About 1.414 on each axis, so a diagonal movement covers the same 2 px as a straight one.
constexpr double kDiag = 2.0 * kInvSqrt2;

class MoveTest : public flowtest::FlowTest {
 protected:
  // A 16 x 24 character at (x, y) in a 32 x 32 cell, falling or flying (stopped by blocks), its
  // facing free or fixed; its cell box and screen rectangle follow its position.
  cChara& Mover(double x, double y, int nFacing, bool bGravity, bool bFixed = false) {
    // The last argument chooses the movement type: 0 falls, 2 flies.
    cChara& chara = AddChara(x, y, nFacing, bGravity ? 0 : 2);
    chara.m_Data.m_bFixedFacing = bFixed ? 1 : 0;
    // Done last, because the boxes are worked out from the final position.
    Refit(chara);
    return chara;
  }
  // Must follow any direct change of m_dX or m_dY; otherwise tests that aim at a centre or look at
  // a screen edge would work with the old rectangle.
  static void Refit(cCharaBase& chara) {
    chara.ClampX(2);
    chara.ClampY(2);
    chara.UpdateScreenPos();
  }
  // The character runs one flow of these commands (started, not yet stepped).
  cFlowRun& Run(cCharaBase& chara, const std::vector<Cmd>& commands) {
    GiveFlows(chara, {Flow(FLOW_TRIGGER_NONE).cmds(commands)});
    StartFlow(chara, 0);
    return chara.m_Flows.At(0);
  }
  // One sub-step as the character update frames it: the applied speeds from 0, the flows stepped,
  // then (bMove) the position moved by the applied and added speeds.
  void SubStep(cCharaBase& chara, bool bMove = true) {
    // Only the applied velocity starts from 0. m_dAddX and m_dAddY are kept, which is how an
    // acceleration builds up over several sub-steps.
    chara.m_dVX = 0;
    chara.m_dVY = 0;
    ResetUpdateFlags(chara);
    Steps(chara, 1);
    // Without the move the position stays put, and later sub-steps can be compared with the first.
    if (!bMove) return;
    chara.m_dX += chara.m_dVX + chara.m_dAddX;
    chara.m_dY += chara.m_dVY + chara.m_dAddY;
    Refit(chara);
  }
  // Sub-steps until the flow is no longer active; -1 after nMax.
  int SubStepsToEnd(cCharaBase& chara, int nMax = 100000) {
    for (int i = 1; i <= nMax; ++i) {
      SubStep(chara);
      if (!chara.m_Flows.At(0).m_bActive) return i;
    }
    return -1;
  }
};

// A movement command of kind 2 by direction and angle, 1 s long, at the tests' speed.
Cmd Linear(int nDir, int nAngle = 0, int bMirror = 1) {
  return Cmd(CMD_MOVE_LINE).time(10).move([=](cEdMove& m) {
    m.m_nDirection = static_cast<signed char>(nDir);
    m.m_nAngle = static_cast<short>(nAngle);
    m.m_bMirrorAngle = static_cast<signed char>(bMirror);
    m.m_nSpeed = 20;
  });
}

struct DirRow {
  const char* name;
  int nDir;
  int nFacing;
  bool bGravity;
  bool bFixed;
  int nKeyIndex;  // the input the flow recorded at its start
  double vx, vy;
  int nFacingAfter;
};

TEST_F(MoveTest, DirectionCodesGiveTheirVelocityAndTurn) {
  // Codes 0 and 1 depend on the facing, 2 to 11 are mostly fixed, 12 follows the recorded input.
  // Gravity removes the vertical part, but the horizontal one then has the full speed: down-left
  // gives -2 and not -1.414. A free character turns with its horizontal movement, and a purely
  // vertical one leaves the facing as it was.
  const DirRow rows[] = {
      {"0 front, facing right", 0, 1, true, false, 0, kS, 0, 1},
      {"0 front, facing left", 0, 0, true, false, 0, -kS, 0, 0},
      {"1 back turns a free character", 1, 1, true, false, 0, -kS, 0, 0},
      {"1 back keeps a fixed facing", 1, 1, true, true, 0, -kS, 0, 1},
      {"2 left", 2, 1, false, false, 0, -kS, 0, 0},
      {"3 right", 3, 0, false, false, 0, kS, 0, 1},
      {"4 front-Y facing left: up", 4, 0, false, false, 0, 0, -kS, 0},
      {"4 front-Y facing right: down", 4, 1, false, false, 0, 0, kS, 1},
      {"5 back-Y facing left: down", 5, 0, false, false, 0, 0, kS, 0},
      {"5 back-Y facing right: up", 5, 1, false, false, 0, 0, -kS, 1},
      {"6 up", 6, 1, false, false, 0, 0, -kS, 1},
      {"6 up with gravity: nothing", 6, 0, true, false, 0, 0, 0, 0},
      {"7 down", 7, 0, false, false, 0, 0, kS, 0},
      {"8 up-left", 8, 1, false, false, 0, -kDiag, -kDiag, 0},
      {"9 down-left with gravity: left", 9, 1, true, false, 0, -kS, 0, 0},
      {"10 up-right with gravity: right", 10, 0, true, false, 0, kS, 0, 1},
      {"10 up-right", 10, 0, false, false, 0, kDiag, -kDiag, 1},
      {"11 down-right, facing fixed", 11, 0, false, true, 0, kDiag, kDiag, 0},
      {"12 without input: forward", 12, 1, false, false, 0, kS, 0, 1},
      {"12 up-left input, flying", 12, 0, false, false, 5, -kDiag, -kDiag, 0},
      {"12 up-left input with gravity: left", 12, 1, true, false, 5, -kS, 0, 0},
      {"12 down-right input with gravity: right", 12, 0, true, false, 8, kS, 0, 1},
      {"12 down input", 12, 0, false, false, 4, 0, kS, 0},
      {"13 is no direction", 13, 0, false, false, 0, 0, 0, 0},
  };
  for (const DirRow& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& chara = Mover(400, 400, row.nFacing, row.bGravity, row.bFixed);
    cFlowRun& run = Run(chara, {Linear(row.nDir)});
    // Written after the start, so it replaces what the flow recorded there, and before the first
    // sub-step, which reads it for code 12.
    run.m_nKeyIndex = row.nKeyIndex;
    SubStep(chara, false);
    EXPECT_DOUBLE_EQ(chara.m_dVX, row.vx);
    EXPECT_DOUBLE_EQ(chara.m_dVY, row.vy);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAfter);
    // Set even in rows whose velocity is 0, such as up with gravity or code 13: the flag tells
    // that a movement command ran, not that the character changed place.
    EXPECT_EQ(chara.m_bMoved, 1);
  }
}

TEST_F(MoveTest, InputDirectionWithoutAFlowIsForward) {
  // An item's command runs with no current flow: the input reads as none.
  for (const int nFacing : {0, 1}) {
    SCOPED_TRACE(nFacing);
    UseStage();
    cChara& chara = Mover(400, 400, nFacing, false);
    cFlowRun& run = Run(chara, {Linear(12)});
    run.m_nKeyIndex = 5;  // not read
    cCmdRun& state = run.m_Commands.At(0);
    // The handler is called directly below, without the scheduler, so its run state is put back to
    // the beginning here.
    state.Reset();
    // Without a current flow there is nowhere to read the input from. The key index 5 stored above
    // would give up-left if it were still used.
    Scene().m_pCurFlow = nullptr;
    chara.m_dVX = 0;
    CmdLinearMove(&chara, &state);
    EXPECT_DOUBLE_EQ(chara.m_dVX, nFacing ? kS : -kS);
    EXPECT_DOUBLE_EQ(chara.m_dVY, 0);
    // Code 12 is resolved to the plain codes 3 for right and 2 for left.
    EXPECT_EQ(ResolveDirection(&chara, 12), nFacing ? 3 : 2);
  }
}

struct AngleRow {
  const char* name;
  int nDir, nAngle, nFacing, bMirror;
  bool bGravity;
  double vx, vy;
  int nFacingAfter;
};

TEST_F(MoveTest, AnglesTurnTheBaseDirection) {
  // Angles count from left as 0 through up at 90 and right at 180, so vx = -2 cos and vy = -2 sin.
  // Code 10 starts from 135; with 20 added, 155 degrees give 1.813 and -0.845. Mirroring acts for
  // facing right only: front is then 180, and 30 becomes 150 instead of 210, which is up-right
  // instead of down-right. Gravity drops the vertical part here without raising the horizontal one
  // to full speed.
  const AngleRow rows[] = {
      {"30 over the left, facing left: up-left", 0, 30, 0, 1, false, -1.7320508075688772, -1.0, 0},
      {"mirrored for facing right: up-right", 0, 30, 1, 1, false, 1.7320508075688772, -1.0, 1},
      {"not mirrored, facing right: down-right", 0, 30, 1, 0, false, 1.7320508075688772, 1.0, 1},
      {"with gravity: no vertical part", 0, 30, 0, 1, true, -1.7320508075688772, 0, 0},
      {"10 starts from 135", 10, 20, 0, 1, false, 1.8126155740732999, -0.8452365234813989, 1},
      {"11 starts from 225", 11, 20, 0, 1, false, 0.8452365234813989, 1.8126155740732999, 1},
      {"0 mirrored is 360, below 360 is 0: by direction", 0, 0, 1, 1, false, kS, 0, 1},
      {"390 is 30", 2, 390, 0, 0, false, -1.7320508075688772, -1.0, 0},
  };
  for (const AngleRow& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& chara = Mover(400, 400, row.nFacing, row.bGravity);
    Run(chara, {Linear(row.nDir, row.nAngle, row.bMirror)});
    SubStep(chara, false);
    // A tolerance is needed because these values come from sine and cosine.
    EXPECT_NEAR(chara.m_dVX, row.vx, 1e-12);
    EXPECT_NEAR(chara.m_dVY, row.vy, 1e-12);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAfter);
  }
}

TEST_F(MoveTest, LinearMovementTurnsRoundWithAFixedFacing) {
  struct Row {
    int bReverse, bFixed;
    // The character faces right at first. With the reverse flag its velocity of 2 becomes -2 once
    // it is found facing left; without the flag it keeps going right.
    double vxAfterTurn;
  } rows[] = {{1, 1, -kS}, {0, 1, kS}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bReverse);
    UseStage();
    // The facing is fixed, so the command itself does not turn the character and the change below
    // is the only one.
    cChara& chara = Mover(400, 400, 1, false, row.bFixed);
    Cmd command = Linear(3);
    // The row's flag is written into the movement block before Run hands the command to the flow.
    command.m_Data.m_pMove->m_bReverseOnTurn = static_cast<signed char>(row.bReverse);
    Run(chara, {command});
    SubStep(chara, false);
    EXPECT_DOUBLE_EQ(chara.m_dVX, kS);
    // Changed between two sub-steps of the same command, so the handler must notice it against the
    // facing it began with.
    chara.m_nFacing = 0;  // turned by something else
    SubStep(chara, false);
    EXPECT_DOUBLE_EQ(chara.m_dVX, row.vxAfterTurn);
  }
}

struct PointRow {
  const char* name;
  int nRef, nOffsetX, nOffsetY;
  int bUseX, bUseY, bNoX, bNoY;
  int nFacing;
  double vx, vy;
  int nFacingAfter;
};

TEST_F(MoveTest, PointReferencesAimFromTheCentre) {
  // The character's centre: screen (16, 56) + scroll (400, 360) = (416, 416).
  const PointRow rows[] = {
      {"0 from the placement origin (100, 200)", 0, 346, 256, 1, 1, 0, 0, 0, 1.2, 1.6, 1},
      {"1 relative", 1, 30, 40, 1, 1, 0, 0, 0, 1.2, 1.6, 1},
      {"2 the map, margin included", 2, 110, 120, 1, 1, 0, 0, 0, 1.2, 1.6, 1},
      {"3 the screen", 3, 30, 80, 1, 1, 0, 0, 0, 1.2, 1.6, 1},
      {"x not used", 1, 30, 40, 0, 1, 0, 0, 0, 0, kS, 0},
      {"no y movement", 1, 30, 40, 1, 1, 0, 1, 0, 1.2, 0, 1},
      {"no x movement", 1, 30, 40, 1, 1, 1, 0, 1, 0, 1.6, 1},
      {"mirrored x for facing right", 1, 30, 40, 1, 1, 0, 0, 1, -1.2, 1.6, 0},
      {"on the point: no velocity", 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1},
  };
  for (const PointRow& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    // Set before Mover, since the screen rectangle it works out depends on the scroll position.
    Scene().m_AxisX.m_dPos = 400;
    Scene().m_AxisY.m_dPos = 360;
    cChara& chara = Mover(400, 400, row.nFacing, false);
    // The placement origin differs from the current position, so that reference 0 cannot be
    // mistaken for the relative reference 1: 100 + 346 = 446 is 30 px right of the centre at 416.
    chara.m_dOriginX = 100;
    chara.m_dOriginY = 200;
    Run(chara, {Cmd(CMD_MOVE_LINE).time(10).move([&](cEdMove& m) {
          m.m_nGoalMode = 1;
          m.m_nCoordMode = static_cast<signed char>(row.nRef);
          // The x offset is split into blocks of 32 and a rest, so 346 is stored as 10 blocks and
          // 26 dots, while y goes into the dots whole. Both forms have to give the same kind of
          // distance.
          m.m_nGoalBlockX = static_cast<short>(row.nOffsetX / 32);
          m.m_nGoalDotX = static_cast<short>(row.nOffsetX % 32);
          m.m_nGoalDotY = static_cast<short>(row.nOffsetY);
          m.m_bUseX = static_cast<signed char>(row.bUseX);
          m.m_bUseY = static_cast<signed char>(row.bUseY);
          m.m_bNoMoveX = static_cast<signed char>(row.bNoX);
          m.m_bNoMoveY = static_cast<signed char>(row.bNoY);
          m.m_nSpeed = 20;
        })});
    SubStep(chara, false);
    EXPECT_NEAR(chara.m_dVX, row.vx, 1e-12);
    EXPECT_NEAR(chara.m_dVY, row.vy, 1e-12);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAfter);
  }
}

TEST_F(MoveTest, PointMovementEndsOnArrival) {
  struct Row {
    const char* name;
    int nSpeed, nTime;
    int nSubSteps;
    // In the first row the time from the distance replaces the command's own: 100 px / 2 px is 50
    // sub-steps, where time 100 would have been 600. At speed 0 no time can be derived, so time 5
    // stays, 30 sub-steps without any movement.
    double dMoved;
  } rows[] = {
      {"100 px at 2 px: 50 sub-steps", 20, 100, 50, 100},
      {"speed 0 keeps the command's own time", 0, 5, 30, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& chara = Mover(400, 400, 0, false);
    Run(chara, {Cmd(CMD_MOVE_LINE).time(row.nTime).move([&](cEdMove& m) {
          m.m_nGoalMode = 1;
          m.m_nCoordMode = 1;
          m.m_nGoalDotX = 100;
          m.m_bTimeFromDistance = 1;
          m.m_nSpeed = static_cast<short>(row.nSpeed);
        })});
    // The position must really be moved here, so SubStep runs with its default.
    EXPECT_EQ(SubStepsToEnd(chara), row.nSubSteps);
    EXPECT_DOUBLE_EQ(chara.m_dX - 400, row.dMoved);
  }
}

TEST_F(MoveTest, MovementsTakeTheirTimeOrSpeedFromTheDistance) {
  // 40 half blocks at 2.5 px per sub-step: 256 sub-steps; in 1 s (60 sub-steps): 640 / 60 px.
  struct Row {
    int nMode;
    int nDuration;
    double dSpeed;
  } rows[] = {{0, 60, 2.5}, {1, 60, 640.0 / 60}, {2, 256, 2.5}};
  // The five kinds share one rule for distance, time and speed, so each goes through the same
  // rows.
  for (const int nKind : {CMD_MOVE_LINE, CMD_MOVE_GROUND, CMD_MOVE_RUSH, CMD_MOVE_HOMING, CMD_MOVE_AVOID}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(nKind * 10 + row.nMode);
      UseStage();
      cChara& chara = Mover(400, 400, 0, true);
      cFlowRun& run = Run(chara, {Cmd(nKind).time(10).move([&](cEdMove& m) {
                                 m.m_nTimeSpeedMode = static_cast<signed char>(row.nMode);
                                 m.m_nDistance = 40;
                                 m.m_nSpeed = 25;
                               })});
      // Read before any sub-step: the values are settled when the command is set up.
      EXPECT_EQ(run.m_Commands.At(0).m_nDuration, row.nDuration);
      EXPECT_DOUBLE_EQ(run.m_Commands.At(0).m_dSpeed, row.dSpeed);
    }
  }
}

// A ground walker of kind 3, 1 s, at the tests' speed.
Cmd Walk(const std::function<void(cEdMove&)>& fnEdit = {}) {
  return Cmd(CMD_MOVE_GROUND).time(10).move([&](cEdMove& m) {
    m.m_nSpeed = 20;
    if (fnEdit) fnEdit(m);
  });
}

TEST_F(MoveTest, GroundWalkerTurnsAtAGap) {
  // The walker (x 410..425, bottom 423) stands over columns 12 and 13 of map row 13.
  struct Row {
    const char* name;
    const char* floor;  // columns 12 and 13
    int nFacing;
    bool bFixed;
    int bKeepFacing;
    double dKnockX;
    int nFacingAfter;
  } rows[] = {
      {"gap on the right turns it left", "#.", 1, false, 0, 0, 0},
      {"also with its facing fixed", "#.", 1, true, 0, 0, 0},
      {"gap on the left turns it right", ".#", 0, true, 0, 0, 1},
      {"ground under both feet", "##", 1, true, 0, 0, 1},
      {"no ground at all", "..", 1, true, 0, 0, 1},
      {"keeping its facing", "#.", 1, true, 1, 0, 1},
      {"while knocked back", "#.", 1, true, 0, 0.5, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Thirteen empty rows put the floor on row 13, and twelve dots in front of it put the tested
    // pair in columns 12 and 13. At 32 px a column, the left foot at 410 is in column 12 and the
    // right foot at 425 in column 13.
    std::vector<std::string> grid(13, "");
    grid.push_back(std::string(12, '.') + row.floor);
    UseStage(grid);
    cChara& chara = Mover(410, 400, row.nFacing, true, row.bFixed);
    // Even a small speed such as 0.5 is enough to hold back the turn.
    chara.m_dKnockX = row.dKnockX;
    Run(chara, {Walk([&](cEdMove& m) { m.m_bKeepFacing = static_cast<signed char>(row.bKeepFacing); })});
    SubStep(chara, false);
    // The step's velocity follows the facing before the turn.
    EXPECT_DOUBLE_EQ(chara.m_dVX, row.nFacing ? kS : -kS);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAfter);
  }
}

TEST_F(MoveTest, GroundWalkerTurnsAfterLeavingARide) {
  // The walker turns round first and then gets the ride's movement on top. Facing right on a ride
  // that moved by 3, it leaves to the left at -2 + 3 = 1. If the ride moves the same way as the
  // walker now faces, its movement counts twice: 2 x -3 - 2 = -8. Without the ride only the plain
  // -2 is left.
  struct Row {
    const char* name;
    int nFacing;
    double d;  // how far the ridden character moved since it was last seen
    bool bFound;
    double vx;
  } rows[] = {
      {"facing right, ride went right", 1, 3, true, -kS + 3},
      {"facing right, ride went left", 1, -3, true, 2 * -3 - kS},
      {"facing left, ride went right", 0, 3, true, 2 * 3 + kS},
      {"facing left, ride went left", 0, -3, true, kS - 3},
      {"the ride is gone", 1, 3, false, -kS},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& ride = AddChara(600, 500);
    cChara& chara = Mover(400, 400, row.nFacing, true, true);
    chara.m_bLeftRide = 1;
    // 999 stands for a serial that belongs to no character on this stage.
    chara.m_nRideSerial = row.bFound ? ride.m_nSerial : 999;
    // The box keeps where the ride was last seen. Placing it d px back makes the ride appear to
    // have moved by d since then.
    chara.m_RideBox.left = ride.m_dX - row.d;
    Run(chara, {Walk()});
    SubStep(chara, false);
    EXPECT_DOUBLE_EQ(chara.m_dVX, row.vx);
    EXPECT_EQ(chara.m_nFacing, row.nFacing ? 0 : 1);
    // The flag is used up by the turn, so the next sub-step does not turn the walker back.
    EXPECT_EQ(chara.m_bLeftRide, 0);
  }
}

TEST_F(MoveTest, GroundWalkerNeedsGravity) {
  cChara& chara = Mover(400, 400, 1, false);
  // Set to show that the handler leaves before it looks at the ride: the flag is still 1
  // afterwards.
  chara.m_bLeftRide = 1;
  Run(chara, {Walk()});
  SubStep(chara, false);
  EXPECT_DOUBLE_EQ(chara.m_dVX, 0);
  EXPECT_EQ(chara.m_bMoved, 0);
  EXPECT_EQ(chara.m_bLeftRide, 1);
}

// A circle of kind 4: radius in half blocks, from angle a0 to a1, over a time or at a speed.
Cmd Circle(int nRadius, int nDir, int nMode = 0, int nTime = 10, int nSpeed = 0, int a0 = 0, int a1 = 360,
           int bMirrorX = 1) {
  return Cmd(CMD_MOVE_CIRCLE).time(nTime).move([=](cEdMove& m) {
    m.m_nRadius = static_cast<short>(nRadius);
    m.m_nDirection = static_cast<signed char>(nDir);
    m.m_nTimeSpeedMode = static_cast<signed char>(nMode);
    m.m_nSpeed = static_cast<short>(nSpeed);
    m.m_nAngle = static_cast<short>(a0);
    m.m_nDistance = static_cast<short>(a1);
    m.m_bMirrorX = static_cast<signed char>(bMirrorX);
  });
}

TEST_F(MoveTest, CircleRadiusIsClamped) {
  // Three half blocks are 48 px, times two sub-steps per frame 96. The limit is 20 half blocks,
  // 320 px or 640, and 21 is cut to it. Zero and negative radii become 0, and then the command
  // neither begins nor marks the character as moved.
  struct Row {
    int nRadius;
    int nRadiusPx;  // x N
  } rows[] = {{21, 640}, {20, 640}, {3, 96}, {0, 0}, {-4, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.nRadius);
    UseStage({}, 40, 30, 2);
    cChara& chara = Mover(400, 400, 0, false);
    cFlowRun& run = Run(chara, {Circle(row.nRadius, 0)});
    EXPECT_EQ(run.m_Commands.At(0).m_nRadius, row.nRadiusPx);
    SubStep(chara, false);
    EXPECT_EQ(chara.m_bMoved, row.nRadiusPx != 0 ? 1 : 0);
    EXPECT_EQ(run.m_Commands.At(0).m_bBegun, row.nRadiusPx != 0 ? 1 : 0);
  }
}

TEST_F(MoveTest, CircleComesBackToItsStart) {
  // Radius 32 px, a full turn in 1 s at N = 2 (120 sub-steps of 3 degrees).
  constexpr double R = 32;
  // A clockwise circle starts at its lowest point, so after a quarter turn the character is one
  // radius to the left and one up. Facing right with mirroring exchanges left and right. Direction
  // 2 follows the facing: with mirroring it gives the same path as direction 0 in these rows.
  struct Row {
    const char* name;
    int nFacing, nDir, bMirrorX;
    double quarterX, quarterY;  // displacement after a quarter turn
  } rows[] = {
      {"clockwise: left, then up", 0, 0, 1, -R, -R},
      {"counter-clockwise: left, then down", 0, 1, 1, -R, R},
      {"facing right, mirrored: right, then up", 1, 0, 1, R, -R},
      {"facing right, not mirrored", 1, 0, 0, -R, -R},
      {"by facing, facing right, mirrored", 1, 2, 1, R, -R},
      {"by facing, facing left", 0, 2, 1, -R, -R},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage({}, 40, 30, 2);
    cChara& chara = Mover(400, 400, row.nFacing, false);
    Run(chara, {Circle(2, row.nDir, 0, 10, 0, 0, 360, row.bMirrorX)});
    // Thirty steps of 3 degrees make the quarter turn, and the 90 counted below complete the
    // circle.
    for (int i = 0; i < 30; ++i) SubStep(chara);
    // The tolerance is a little more than one sub-step on the arc, about 1.7 px; the return to the
    // start is held to 1e-9 instead, so no drift may build up.
    EXPECT_NEAR(chara.m_dX - 400, row.quarterX, 2.0);
    EXPECT_NEAR(chara.m_dY - 400, row.quarterY, 2.0);
    EXPECT_EQ(SubStepsToEnd(chara), 90);
    EXPECT_NEAR(chara.m_dX, 400, 1e-9);
    EXPECT_NEAR(chara.m_dY, 400, 1e-9);
    EXPECT_EQ(chara.m_nFacing, row.nFacing);  // a circle never turns the character
  }
}

TEST_F(MoveTest, CircleTimeOrSpeed) {
  // With the time given, 360 degrees over 120 sub-steps are 3 each. With the speed given, 30
  // tenths of a degree per frame are 1.5 per sub-step, and 360 / 1.5 = 240. In the last row the
  // end angle grows to over a thousand million degrees, and divided by 0.05 the duration would no
  // longer fit an int.
  struct Row {
    const char* name;
    int nMode, nTime, nSpeed;
    short nUnit;         // the unit index n
    short nAngleToStep;  // the end angle's step per unit
    int nDuration;
    double dSpeed;
  } rows[] = {
      {"time given", 0, 10, 0, 0, 0, 120, 3},
      {"no time: no turning", 0, 0, 0, 0, 0, 0, 0},
      {"speed given", 1, 0, 30, 0, 0, 240, 1.5},
      {"no speed: no time", 1, 10, 0, 0, 0, 0, 0},
      {"a time past the int range saturates", 1, 0, 1, 32767, 32767, INT_MAX, 0.05},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage({}, 40, 30, 2);
    cChara& chara = Mover(400, 400, 0, false);
    // Needed before Run, because the end angle is worked out with this index when the command is
    // set up.
    chara.m_nUnitIndex = row.nUnit;
    Cmd circle = Circle(2, 0, row.nMode, row.nTime, row.nSpeed);
    circle.m_Data.m_pMove->m_nDistanceStep = row.nAngleToStep;
    cFlowRun& run = Run(chara, {circle});
    const cCmdRun& state = run.m_Commands.At(0);
    EXPECT_EQ(state.m_nDuration, row.nDuration);
    EXPECT_DOUBLE_EQ(state.m_dSpeed, row.dSpeed);
    SubStep(chara, false);
    // A duration or speed of 0 must not reach the character as an infinite or undefined velocity.
    EXPECT_TRUE(std::isfinite(chara.m_dVX));
    EXPECT_TRUE(std::isfinite(chara.m_dVY));
    if (row.dSpeed == 0) {
      EXPECT_DOUBLE_EQ(chara.m_dVX, 0);
      EXPECT_DOUBLE_EQ(chara.m_dVY, 0);
      // A duration of 0 still gives the command one sub-step, in which the flow ends.
      EXPECT_EQ(run.m_bActive, 0);  // ran once
    }
  }
}

// The angle is added to the line toward the target, so 0 aims straight at it.
Cmd Dash(int nAngle) {
  return Cmd(CMD_MOVE_RUSH).time(10).move([=](cEdMove& m) {
    m.m_nAngle = static_cast<short>(nAngle);
    m.m_nSpeed = 20;
  });
}

TEST_F(MoveTest, DashAimsOnceAtTheTarget) {
  // About 1.970 across and 0.347 up or down. Counter-clockwise from a line to the right is upward,
  // hence the minus sign in the second row.
  const double c10 = kS * std::cos(10 * kDegToRadA);
  const double s10 = kS * std::sin(10 * kDegToRadA);
  struct Row {
    const char* name;
    bool bGravity;
    double dTargetX;
    int nAngle;
    double vx, vy;
    int nFacingAfter;
  } rows[] = {
      {"straight at the target", false, 600, 0, kS, 0, 1},
      {"10 degrees counter-clockwise of the line", false, 600, 10, c10, -s10, 1},
      {"with gravity toward the target on the left", true, 200, 0, -kS, 0, 0},
      {"with gravity, 10 degrees: the horizontal part", true, 600, 10, c10, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& target = Mover(row.dTargetX, 400, 0, true);
    // Placed facing away from the target, so that the expected facing can only come from the turn.
    cChara& chara = Mover(400, 400, row.dTargetX > 400 ? 0 : 1, row.bGravity);
    chara.m_pTarget = &target;
    Run(chara, {Dash(row.nAngle)});
    SubStep(chara, false);
    EXPECT_NEAR(chara.m_dVX, row.vx, 1e-12);
    EXPECT_NEAR(chara.m_dVY, row.vy, 1e-12);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAfter);
    // The target moves away: the dash keeps its first direction.
    target.m_dX = 800 - row.dTargetX;
    target.m_dY = 200;
    Refit(target);
    SubStep(chara, false);
    EXPECT_NEAR(chara.m_dVX, row.vx, 1e-12);
    EXPECT_NEAR(chara.m_dVY, row.vy, 1e-12);
  }
}

TEST_F(MoveTest, DashAndHomingWithoutALiveTargetDoNothing) {
  for (const int nKind : {CMD_MOVE_RUSH, CMD_MOVE_HOMING}) {
    // Covers both ways of having no target to aim at: none set, and one that is set but dying.
    for (const bool bTarget : {false, true}) {
      SCOPED_TRACE(nKind * 10 + bTarget);
      UseStage();
      cChara& target = Mover(600, 400, 0, true);
      target.m_bDying = 1;
      cChara& chara = Mover(400, 400, 0, false);
      if (bTarget) chara.m_pTarget = &target;
      Run(chara, {Cmd(nKind).time(10).move([](cEdMove& m) { m.m_nSpeed = 20; })});
      SubStep(chara, false);
      EXPECT_DOUBLE_EQ(chara.m_dVX, 0);
      EXPECT_EQ(chara.m_bMoved, 0);
    }
  }
}

TEST_F(MoveTest, HomingSteersAtWhereTheTargetWasOneIntervalAgo) {
  // The target stands right of the character, and left of it from the third sub-step on.
  struct Row {
    const char* name;
    bool bGravity;
    int nInterval;  // frames
    const char* signs;
  } rows[] = {
      {"no interval: at once", true, 0, "++----"},
      {"1 frame behind", true, 1, "+++---"},
      {"2 frames behind", true, 2, "++++--"},
      {"flying, 2 frames behind", false, 2, "++++--"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& target = Mover(600, 400, 0, true);
    cChara& chara = Mover(400, 400, 0, row.bGravity);
    chara.m_pTarget = &target;
    Run(chara, {Cmd(CMD_MOVE_HOMING).time(10).move([&](cEdMove& m) {
          // For homing, the block's radius field holds the interval in frames.
          m.m_nRadius = static_cast<short>(row.nInterval);
          m.m_nSpeed = 20;
        })});
    std::string signs;
    for (int i = 0; i < 6; ++i) {
      if (i == 2) {
        target.m_dX = 200;
        Refit(target);
      }
      // The character itself stays in place, so a change of sign can only come from the target's
      // jump.
      SubStep(chara, false);
      signs += chara.m_dVX > 0 ? '+' : chara.m_dVX < 0 ? '-' : '0';
    }
    EXPECT_EQ(signs, row.signs);
  }
}

TEST_F(MoveTest, HomingOnNoAxisDoesNotMove) {
  // Both rows leave the position alone but differ in the step counter. A falling character barred
  // from x returns before the count, a flying one counts the sub-step and then moves along neither
  // axis.
  struct Row {
    const char* name;
    bool bGravity;
    int bNoX, bNoY;
    int nStepAfter;
  } rows[] = {
      {"falling, no x: the step is not counted", true, 1, 0, 0},
      {"flying, neither axis", false, 1, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& target = Mover(600, 300, 0, true);
    cChara& chara = Mover(400, 400, 0, row.bGravity);
    chara.m_pTarget = &target;
    cFlowRun& run = Run(chara, {Cmd(CMD_MOVE_HOMING).time(10).move([&](cEdMove& m) {
                              m.m_bNoMoveX = static_cast<signed char>(row.bNoX);
                              m.m_bNoMoveY = static_cast<signed char>(row.bNoY);
                              m.m_nSpeed = 20;
                            })});
    SubStep(chara);
    EXPECT_DOUBLE_EQ(chara.m_dX, 400);
    EXPECT_DOUBLE_EQ(chara.m_dY, 400);
    EXPECT_EQ(run.m_Commands.At(0).m_nStep, row.nStepAfter);
  }
}

TEST_F(MoveTest, AccelerationAgainstTheMotionUsesTheTurnFactor) {
  // Speed 20 is taken as 2 px per frame gained over one second, so one sub-step adds 2 / 60, about
  // 0.033.
  const double a = kS / 60;  // one sub-step's acceleration at N = 1
  // Against the motion the gain is tripled: -1 + 0.1 = -0.9, and the friction flag is set as well.
  // A maximum of 10 tenths is 1 px, so 0.99 + 0.033 is cut to 1.
  struct Row {
    const char* name;
    double dAddX;
    int nMaxSpeed;
    double dAddAfter;
    int bFrictionAfter;
  } rows[] = {
      {"against the motion: 3 times", -1, 600, -1 + 3 * a, 1},
      {"with the motion", 1, 600, 1 + a, 0},
      {"from rest", 0, 600, a, 0},
      {"held at the limit", 0.99, 10, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    cChara& chara = Mover(400, 400, 1, true);
    chara.m_dAddX = row.dAddX;
    Run(chara, {Cmd(CMD_MOVE_LINE).time(10).move([&](cEdMove& m) {
          m.m_nDirection = 3;
          m.m_nSpeed = 20;
          // Sends the speed into the added part m_dAddX instead of the applied velocity.
          m.m_bInertia = 1;
          m.m_nMaxSpeed = static_cast<short>(row.nMaxSpeed);
          m.m_dReverseFactor = 3;
        })});
    SubStep(chara, false);
    EXPECT_NEAR(chara.m_dAddX, row.dAddAfter, 1e-12);
    EXPECT_DOUBLE_EQ(chara.m_dVX, 0);  // the velocity itself is not set
    EXPECT_EQ(chara.m_bFrictionX, row.bFrictionAfter);
  }
}

TEST_F(MoveTest, KeepPoseLeavesTheMovedFlag) {
  for (const int bKeepPose : {0, 1}) {
    SCOPED_TRACE(bKeepPose);
    UseStage();
    cChara& chara = Mover(400, 400, 1, true);
    Cmd command = Linear(3);
    command.m_Data.m_pMove->m_bKeepPose = static_cast<signed char>(bKeepPose);
    Run(chara, {command});
    SubStep(chara, false);
    EXPECT_DOUBLE_EQ(chara.m_dVX, kS);
    // Keeping the pose withholds the flag alone; the velocity is the same in both rounds.
    EXPECT_EQ(chara.m_bMoved, bKeepPose ? 0 : 1);
  }
}

TEST_F(MoveTest, JumpTimeIsTheTimeToTheTop) {
  // Height 4 half blocks at gravity 0.4: 0.4 s to the top, whatever time the definition gave.
  for (const int nLevel : {1, 2}) {
    SCOPED_TRACE(nLevel);
    UseStage({}, 40, 30, nLevel);
    cChara& chara = Mover(400, 400, 0, true);
    // Mover creates a falling character, and the jump is meant to begin from the ground.
    chara.m_bFalling = 0;  // standing
    cFlowRun& run = Run(chara, {Cmd(CMD_JUMP).time(30).params({0, 0, 4, 0, 0})});
    const cCmdRun& state = run.m_Commands.At(0);
    // The 30 given above has been overwritten in the command itself, not only in its run state, so
    // a later start of the flow would find 4 there.
    EXPECT_EQ(state.m_lpCommand->m_nTime, 4);
    EXPECT_EQ(state.m_nDuration, 4 * 6 * nLevel);
    EXPECT_DOUBLE_EQ(state.m_dSpeed, chara.JumpSpeedFromHbl(4));
    SubStep(chara, false);
    EXPECT_EQ(chara.m_bJumping, 1);
    EXPECT_DOUBLE_EQ(chara.m_dVY, state.m_dSpeed);
    EXPECT_LT(chara.m_dVY, 0);
    // One less than the whole duration, since one sub-step has already been taken above.
    EXPECT_EQ(SubStepsToEnd(chara), 4 * 6 * nLevel - 1);
  }
}

struct AvoidRow {
  const char* name;
  int nDir;
  bool bGravity;
  double dAutoX;
  int bAtBound;
  double dScrollX;
  int nLeft;  // screen left of the graphic (its right is 31 more)
  double dAutoY;
  int nTop;
  double vx, vy;
};

TEST_F(MoveTest, AvoidOffscreenComesBackFromTheFarEdge) {
  // The command acts only when the graphic is off the edge opposite to the wanted direction:
  // wanting left, its left side must be beyond 608. A scrolling axis moves the limit inward by w
  // and adds its speed: at 1, w is 2, the limit 606, and the velocity 1 - 2 = -1. At the ends of
  // the map, or pinned at a bound, the axis counts as still. With both edges passed, each axis
  // gets the full speed, not a diagonal share.
  const AvoidRow rows[] = {
      {"left wanted, past 608", 2, false, 0, 0, 320, 609, 0, 200, -kS, 0},
      {"left wanted, at 608", 2, false, 0, 0, 320, 608, 0, 200, 0, 0},
      {"front facing left is left", 0, false, 0, 0, 320, 609, 0, 200, -kS, 0},
      {"right wanted, right edge 31", 3, false, 0, 0, 320, 0, 0, 200, kS, 0},
      {"right wanted at the right side", 3, false, 0, 0, 320, 609, 0, 200, 0, 0},
      {"the input direction does nothing", 12, false, 0, 0, 320, 609, 0, 200, 0, 0},
      {"up wanted, top past 448", 6, false, 0, 0, 320, 200, 0, 449, 0, -kS},
      {"up wanted with gravity: no vertical part", 6, true, 0, 0, 320, 200, 0, 449, 0, 0},
      {"down-left wanted, both edges", 9, false, 0, 0, 320, 609, 0, 0, -kS, kS},
      {"scrolling at 1: w 2, left past 606", 2, false, 1, 0, 320, 607, 0, 200, 1 - kS, 0},
      {"scrolling at 1: left 606 stays", 2, false, 1, 0, 320, 606, 0, 200, 0, 0},
      {"scrolling at 1: right edge below 34", 3, false, 1, 0, 320, 2, 0, 200, 1 + kS, 0},
      {"scrolling at 1: right edge 34 stays", 3, false, 1, 0, 320, 3, 0, 200, 0, 0},
      {"scrolling at -3: w is |v + 1| = 2", 2, false, -3, 0, 320, 607, 0, 200, -3 - kS, 0},
      {"scrolling at -3: left 605 stays", 2, false, -3, 0, 320, 605, 0, 200, 0, 0},
      {"scrolling at the start of the map", 2, false, 1, 0, 0, 607, 0, 200, 0, 0},
      {"scrolling at the end of the map", 3, false, 1, 0, 1280, 2, 0, 200, 0, 0},
      {"pinned at a bound: as without scroll", 2, false, 1, 1, 320, 607, 0, 200, 0, 0},
      {"both axes scrolling: up", 6, false, 1, 0, 320, 200, 1, 447, 0, 1 - kS},
  };
  for (const AvoidRow& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    Scene().m_AxisX.m_dSpeed = row.dAutoX;
    Scene().m_AxisX.m_bAtBound = row.bAtBound;
    // Has to be set before the character is placed, whose screen rectangle is worked out from it.
    Scene().m_AxisX.m_dPos = row.dScrollX;
    Scene().m_AxisY.m_dSpeed = row.dAutoY;
    // Turns the wanted screen place into a stage position. Only the x scroll is set by the row, so
    // the vertical part counts on a scroll position of 320.
    cChara& chara = Mover(row.dScrollX + row.nLeft, 320 + row.nTop, 0, row.bGravity);
    Run(chara, {Cmd(CMD_MOVE_AVOID).time(10).move([&](cEdMove& m) {
          m.m_nDirection = static_cast<signed char>(row.nDir);
          m.m_nSpeed = 20;
        })});
    SubStep(chara, false);
    EXPECT_DOUBLE_EQ(chara.m_dVX, row.vx);
    EXPECT_DOUBLE_EQ(chara.m_dVY, row.vy);
    EXPECT_EQ(chara.m_nFacing, 0);  // never turned
  }
}

TEST_F(MoveTest, DisableMoveStopsEverySpeed) {
  cChara& chara = Mover(400, 400, 0, true);
  cCmdRun& state = GiveCommand(chara, Cmd(CMD_MOVE_CANCEL));
  // Six different values other than 0, so a speed that is missed shows up by its own number.
  chara.m_dVX = 1;
  chara.m_dVY = 2;
  chara.m_dAddX = 3;
  chara.m_dAddY = 4;
  chara.m_dKnockX = 5;
  chara.m_dKnockY = 6;
  StepKind(chara, state);
  for (const double d : {chara.m_dVX, chara.m_dVY, chara.m_dAddX, chara.m_dAddY, chara.m_dKnockX, chara.m_dKnockY})
    EXPECT_DOUBLE_EQ(d, 0);
  // The flag outlives this command's step, whereas the speeds were only cleared once.
  EXPECT_EQ(chara.m_bMoveDisabled, 1);
}

TEST_F(MoveTest, TurnModesSetTheFacing) {
  enum Target { NONE, LEFT, RIGHT, SAME };
  // Modes 2 and 3 compare centres and are opposites in a tie as well: toward gives left, away
  // gives right. Modes 4 and 5 read the side of the last block, 0 for left and 1 for right; any
  // other side, like an unknown mode or a missing target, leaves the facing alone.
  struct Row {
    const char* name;
    int nMode, nLastBlockSide;
    Target target;
    int nFacing, nFacingAfter;
  } rows[] = {
      {"0 left", 0, 0, NONE, 1, 0},
      {"1 right", 1, 0, NONE, 0, 1},
      {"2 toward a target on the right", 2, 0, RIGHT, 0, 1},
      {"2 toward a target on the left", 2, 0, LEFT, 1, 0},
      {"2 equal centres: left", 2, 0, SAME, 1, 0},
      {"2 without a target: unchanged", 2, 0, NONE, 1, 1},
      {"3 away from a target on the right", 3, 0, RIGHT, 1, 0},
      {"3 equal centres: right", 3, 0, SAME, 0, 1},
      {"4 last block on the left", 4, 0, NONE, 1, 0},
      {"4 last block on the right", 4, 1, NONE, 0, 1},
      {"4 no block side", 4, 2, NONE, 1, 1},
      {"5 away from a block on the left", 5, 0, NONE, 0, 1},
      {"5 away from a block on the right", 5, 1, NONE, 1, 0},
      {"6 is no mode", 6, 0, NONE, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage();
    const double dTargetX = row.target == LEFT ? 300 : row.target == RIGHT ? 500 : 400;
    cChara& target = Mover(dTargetX, 300, 0, true);
    // The facing has to be fixed, because a turn command is ignored by a character that turns with
    // its movement.
    cChara& chara = Mover(400, 400, row.nFacing, true, true);
    if (row.target != NONE) chara.m_pTarget = &target;
    chara.m_nLastBlockSide = row.nLastBlockSide;
    cCmdRun& state = GiveCommand(chara, Cmd(CMD_TURN).params({row.nMode}));
    state.Reset();
    StepKind(chara, state);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAfter);
  }
}

TEST_F(MoveTest, TurnRepeatsEveryTenthOfASecond) {
  // N = 2: a check and its sound every 12 sub-steps; without a target the sound on every step.
  struct Row {
    const char* name;
    bool bFixed, bTarget;
    int nSounds;
    int nFacingAt36, nFacingAt37;
  } rows[] = {
      {"toward the target", true, true, 10, 1, 0},
      {"no target: the sound every step", true, false, 120, 0, 0},
      {"turning with its movement: ignored", false, true, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UseStage({}, 40, 30, 2);
    cChara& target = Mover(600, 400, 0, true);
    cChara& chara = Mover(400, 400, 0, true, row.bFixed);
    if (row.bTarget) chara.m_pTarget = &target;
    ClearTrace();
    Run(chara, {Cmd(CMD_TURN).time(10).params({2}).sound(5)});
    Steps(chara, 30);
    // The last check before this was in 25, so the character still faces right in 36 and turns in
    // 37.
    target.m_dX = 200;  // now on the left; seen at sub-step 37
    Steps(chara, 6);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAt36);
    Steps(chara, 1);
    EXPECT_EQ(chara.m_nFacing, row.nFacingAt37);
    // Runs past the end at 120, so a sound after the command's time would be counted too.
    Steps(chara, 100);
    EXPECT_EQ(Trace().Count(5), row.nSounds);
    if (row.nSounds == 10) {
      EXPECT_EQ(Trace().Text(), "1:5 13:5 25:5 37:5 49:5 61:5 73:5 85:5 97:5 109:5");
    }
  }
}

TEST_F(MoveTest, MovementHandlersWithoutABlockDoNothing) {
  using Exec = int (*)(cCharaBase*, cCmdRun*);
  using Init = void (*)(cCmdRun*, cCharaBase*, int);
  // The handlers are called directly, because the dispatch would already stop a movement kind that
  // has no block.
  const Exec execs[] = {CmdLinearMove, CmdGroundTurnMove, CmdCircleMove, CmdChargeMove, CmdHomingMove,
                        CmdAvoidOffscreenMove};
  const Init inits[] = {InitLinearMove, InitDistanceMove, InitCircleMove, InitChargeMove, InitHomingMove};
  cChara& target = Mover(600, 400, 0, true);
  cChara& chara = Mover(400, 400, 0, true);
  // Target and ride flag are set, so charge, homing and ground movement have no other reason to do
  // nothing than the missing block.
  chara.m_pTarget = &target;
  chara.m_bLeftRide = 1;
  cCommandData command;
  command.m_nKind = CMD_MOVE_LINE;
  cCmdRun state;
  state.m_lpCommand = &command;
  // Neither value is a default result of a derivation, so an init that wrote anything would be
  // noticed.
  state.m_nDuration = 7;
  state.m_dSpeed = 2;
  for (const Init init : inits) init(&state, &chara, 1);
  for (const Exec exec : execs) exec(&chara, &state);
  EXPECT_EQ(state.m_nDuration, 7);
  EXPECT_DOUBLE_EQ(state.m_dSpeed, 2);
  EXPECT_DOUBLE_EQ(chara.m_dVX, 0);
  EXPECT_EQ(chara.m_bMoved, 0);
  EXPECT_EQ(chara.m_bLeftRide, 1);
  EXPECT_EQ(chara.m_nFacing, 0);
}

}  // namespace
