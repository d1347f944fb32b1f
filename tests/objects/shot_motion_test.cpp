// Shots and swords: set-up from the launch, the distance and life limits, the motion of a
// sub-step, the sword frames beside the owner, the block test and the list entry.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "data/database.h"
#include "objects/shot.h"
#include "platform/core/win_types.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::TestChara;
using objtest::TestStage;

std::string Fault(int nIndex, int nCount, std::size_t nSize) {
  return "err V[" + std::to_string(nIndex) + "] ( " + std::to_string(nCount) + " , " + std::to_string(nSize) + " )";
}

// A player-side user facing left at stage (420, 520) with a 32 x 32 cell.
void SetupUser(TestChara& user, int nSerial = 5) {
  user.m_nSerial = nSerial;
  user.m_nFaction = 0;
  user.m_nTeam = 0;
  user.m_nCellW = user.m_nCellH = 32;
  user.m_dX = 420;
  user.m_dY = 520;
}

LAUNCHSTATE Launch(double vx, double vy, double dSpeed, int nDistance = 0, int nLifeTime = 0) {
  LAUNCHSTATE launch;
  launch.dVX = vx;
  launch.dVY = vy;
  launch.dSpeed = dSpeed;
  launch.nDistance = nDistance;
  launch.nLifeTime = nLifeTime;
  launch.nX = 500;
  launch.nY = 600;
  return launch;
}

// The distance limit: sub-steps of flight and the velocity, over (distance, speed, N, velocity).
// Hit-box width 16: a distance of 1 half block leaves D = 0.
TEST(ShotDistance, StepsAndVelocityOfTheLimit) {
  struct Case {
    const char* szName;
    int nN, nDistance;
    double dSpeed, vx, vy;
    int nSteps;
    double dVelX, dVelY;
  };
  const Case cases[] = {
      {"long: D / s sub-steps at the launch velocity", 2, 3, 4, 4, 0, 16, 2, 0},
      {"long, N 4: truncated", 4, 5, 3, -3, 0, 85, -0.75, 0},
      {"D 0, at most the width per frame: one frame of flight", 2, 1, 8, 8, 0, 2, 4, 0},
      {"D 0, faster than the width: stands still for the frame", 2, 1, 40, -40, 0, 2, 0, 0},
      {"shorter than a frame: D pixels per frame as |dx| + |dy|", 2, 2, 40, 30, -10, 2, 6, -2},
      {"velocity 0 stays 0", 2, 2, 40, 0, 0, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    TestStage stage{{}, 40, 30, c.nN};
    TestChara user;
    SetupUser(user);
    cEdShot e;
    e.m_bOrbitChange = 1;
    cShot shot;
    ASSERT_EQ(shot.Init(1, user, 11, e, Launch(c.vx, c.vy, c.dSpeed, c.nDistance)), 1);
    EXPECT_EQ(shot.m_nDistSteps, c.nSteps);
    EXPECT_DOUBLE_EQ(shot.m_Orbit.dVelX, c.dVelX);
    EXPECT_DOUBLE_EQ(shot.m_Orbit.dVelY, c.dVelY);
  }
}

// A distance-limited shot flies its steps, then ends; with the stay switch it stops there and
// flies straight from then on.
TEST(ShotDistance, EndsOrStopsAtTheLimit) {
  for (int bStay : {0, 1}) {
    SCOPED_TRACE(bStay);
    TestStage stage{{}, 40, 30, 2};
    TestChara user;
    SetupUser(user);
    cEdShot e;
    e.m_bOrbitChange = 1;
    e.m_bKeepAfterChange = static_cast<signed char>(bStay);
    e.m_nOrbit = SHOT_ORBIT_WAVE;
    cShot shot;
    shot.Init(1, user, 11, e, Launch(8, 0, 8, 1));
    std::vector<int> results;
    for (int i = 0; i < 3; ++i) {
      results.push_back(shot.Move());
      shot.MoveX();
    }
    EXPECT_EQ(results, (std::vector<int>{0, 0, bStay ? 0 : 1}));
    EXPECT_DOUBLE_EQ(shot.m_dX, 500 + 4 + 4 + (bStay ? 0 : 4));
    if (bStay) {
      EXPECT_EQ(shot.m_LaunchParams.m_nOrbit, SHOT_ORBIT_STRAIGHT);
      EXPECT_EQ(shot.m_Orbit.dVelX, 0);
      EXPECT_EQ(shot.m_dVX, 0);
    }
  }
}

// Life time: 6N sub-steps per tenth; 0 ends in the first Move.
TEST(ShotLife, EndsAfterItsSubSteps) {
  struct Case {
    int nN, nLifeTime, nEndsAt;
  };
  for (const Case& c : {Case{1, 0, 1}, Case{1, 1, 7}, Case{3, 2, 37}}) {
    SCOPED_TRACE(c.nLifeTime * 10 + c.nN);
    TestStage stage{{}, 40, 30, c.nN};
    TestChara user;
    SetupUser(user);
    cEdShot e;
    e.m_bLimitedLife = 1;
    cShot shot;
    shot.Init(1, user, 11, e, Launch(1, 0, 1, 0, c.nLifeTime));
    int nStep = 1;
    while (shot.Move() == 0 && nStep < 100) ++nStep;
    EXPECT_EQ(nStep, c.nEndsAt);
  }
}

// Set-up: facing from the launch velocity, the faction's boxes centred in the 16 x 16 cell, the
// user's team, the acceleration of the volley, and the size factor.
TEST(ShotInit, TakesFacingBoxesTeamAndAcceleration) {
  TestStage stage{{}, 40, 30, 2};
  g_StageData.m_nCharaShotHitW = 10;
  g_StageData.m_nCharaShotHitH = 6;
  g_StageData.m_nCharaShotCellW = 12;
  g_StageData.m_nCharaShotCellH = 8;
  TestChara user;
  SetupUser(user);
  user.m_nFaction = 1;
  user.m_nTeam = 3;
  user.m_nFacing = 1;
  cEdShot e;
  e.m_nTeam = 6;
  e.m_nSword1 = 1;  // acceleration
  e.m_nSword2 = 5;
  e.m_nSword3 = 10;
  LAUNCHSTATE launch = Launch(0, -3, 3);
  launch.nVolley = 2;
  cShot shot;
  shot.Init(9, user, 11, e, launch);
  EXPECT_EQ(shot.m_nFacing, 1);  // vx 0 keeps the user's facing
  EXPECT_EQ(shot.m_nTeam, 3);
  EXPECT_EQ(shot.m_LaunchParams.m_nTeam, 3);
  EXPECT_EQ(shot.m_nOwnerSerial, 5);
  EXPECT_EQ(shot.m_nSerial, 9);
  EXPECT_EQ(shot.m_nHitW, 10);
  EXPECT_EQ(shot.m_nGraphicOffsetX, 3);
  EXPECT_EQ(shot.m_nGraphicOffsetY, 5);
  EXPECT_EQ(shot.m_AttackBox.nOffsetX, 2);
  EXPECT_EQ(shot.m_AttackBox.nWidth, 12);
  EXPECT_EQ(shot.m_AttackRect.left, 502);
  EXPECT_EQ(shot.m_AttackRect.right, 513);
  EXPECT_DOUBLE_EQ(shot.m_Orbit.dAccel, 25 * 0.1 / 2);
  EXPECT_EQ(shot.m_dAddX, 0);
  EXPECT_LT(shot.m_dAddY, 0);

  e.m_bUserTeam = 0;
  e.m_nSize = 2;
  cShot big;
  big.Init(10, user, 11, e, Launch(-2, 0, 2));
  EXPECT_EQ(big.m_nFacing, 0);
  EXPECT_EQ(big.m_nTeam, 6);
  EXPECT_EQ(big.m_nHitW, 20);
  EXPECT_EQ(big.m_AttackBox.nWidth, 24);
  g_StageData.m_nCharaShotHitW = g_StageData.m_nCharaShotHitH = 16;
  g_StageData.m_nCharaShotCellW = g_StageData.m_nCharaShotCellH = 16;
}

// The applied velocity of a sub-step: the scrolling axis's speed for a synced shot unless the
// axis is pinned or the project rides the scroll; the facing follows the applied vx.
TEST(ShotMove, AppliedVelocityFollowsTheScroll) {
  struct Case {
    const char* szName;
    int bSync, bPinned, bRiding;
    double dVX;
  };
  const Case cases[] = {
      {"not synced", 0, 0, 0, -1},
      {"synced", 1, 0, 0, 2},
      {"synced, pinned", 1, 1, 0, -1},
      {"synced, riding", 1, 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    TestStage stage{{}, 40, 30, 1};
    TestStage::SetAutoScroll(stage.m_AxisX, 3);
    stage.m_AxisX.m_bAtBound = c.bPinned;
    stage.m_bScrollRiding = c.bRiding;
    TestChara user;
    SetupUser(user);
    user.m_nFacing = 1;
    cEdShot e;
    e.m_bScrollSync = static_cast<signed char>(c.bSync);
    cShot shot;
    shot.Init(1, user, 11, e, Launch(-1, 0, 1));
    EXPECT_EQ(shot.Move(), 0);
    EXPECT_DOUBLE_EQ(shot.m_dVX, c.dVX);
    EXPECT_EQ(shot.m_nFacing, c.dVX > 0 ? 1 : 0);
  }
}

// A shot launched straight up keeps the user's facing while its applied vx stays 0.
TEST(ShotMove, ZeroVelocityKeepsTheFacing) {
  TestStage stage{{}, 40, 30, 1};
  TestChara user;
  SetupUser(user);
  user.m_nFacing = 1;
  cEdShot e;
  cShot shot;
  shot.Init(1, user, 11, e, Launch(0, -4, 4));
  for (int i = 0; i < 3; ++i) {
    shot.Move();
    shot.MoveY();
    shot.MoveX();
  }
  EXPECT_EQ(shot.m_nFacing, 1);
  EXPECT_DOUBLE_EQ(shot.m_dY, 600 - 12);
}

// The block test: corner cells, or for a shot wider than 32 pixels a grid of points every 32
// pixels plus the last row and column; nothing for a shot that passes blocks.
class ProbeStage : public TestStage {
 public:
  cBlockCell* GetBlockCell(int nColumn, int nRow) override {
    m_Probes.emplace_back(nColumn, nRow);
    return nullptr;
  }
  std::vector<std::pair<int, int>> m_Probes;
};

TEST(ShotBlocks, ProbedCells) {
  struct Case {
    const char* szName;
    int nSize;
    std::vector<std::pair<int, int>> probes;
  };
  // The box at (500, 600): 16 x 16, or 48 x 48 at size 3.
  const Case cases[] = {
      {"corners", 1, {{15, 18}, {15, 19}, {16, 18}, {16, 19}}},
      {"48 wide: x, x + 32, x + 47 by y, y + 32, y + 47", 3,
       {{15, 18}, {16, 18}, {17, 18}, {15, 19}, {16, 19}, {17, 19}, {15, 20}, {16, 20}, {17, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    ProbeStage stage;
    TestChara user;
    SetupUser(user);
    cEdShot e;
    e.m_nSize = static_cast<signed char>(c.nSize);
    cShot shot;
    shot.Init(1, user, 11, e, Launch(1, 0, 1));
    stage.m_Probes.clear();
    EXPECT_EQ(shot.HitsBlock(), 0);
    EXPECT_EQ(stage.m_Probes, c.probes);
    shot.m_LaunchParams.m_bPassBlocks = 1;
    stage.m_Probes.clear();
    EXPECT_EQ(shot.HitsBlock(), 0);
    EXPECT_TRUE(stage.m_Probes.empty());
  }
}

// A 40-pixel shot finds a block that only its last column (x + 39) reaches, and one that only
// x + 32 reaches; a 16-pixel shot beside them finds neither.
TEST(ShotBlocks, FortyPixelShotTestsItsLastColumn) {
  // Row 2 holds a solid cell at column 3 (x 96..127).
  const std::vector<std::string> grid = {"....", "....", "...#"};
  struct Case {
    int nWidth;
    double x;
    int nHit;
  };
  for (const Case& c : {Case{40, 57, 1}, Case{40, 64, 1}, Case{40, 56, 0}, Case{16, 64, 0}}) {
    SCOPED_TRACE(std::to_string(c.nWidth) + " at " + std::to_string(c.x));
    TestStage stage{grid};
    cShot shot;
    shot.m_nHitW = c.nWidth;
    shot.m_nHitH = 16;
    shot.m_dX = c.x;
    shot.m_dY = 70;
    shot.ClampXToMap();
    shot.ClampY(2);
    EXPECT_EQ(shot.HitsBlock(), c.nHit);
  }
}

class SwordTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    logtest::LogFixture::SetUp();
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    m_Saved = g_Database.m_SwordType;
  }
  void TearDown() override {
    g_Database.m_SwordType = m_Saved;
    logtest::LogFixture::TearDown();
  }
  // One sword type of frames with the given durations, 20 x 10, offset (4, 3) mirrored in x.
  static void SetSword(const std::vector<int>& times, int nPosition = 0) {
    cSwordType type;
    type.m_Frames.clear();
    for (int t : times) {
      cSwordFrame& f = type.m_Frames.emplace_back();
      f.m_nWidth = 20;
      f.m_nHeight = 10;
      f.m_nOffsetX = 4;
      f.m_nOffsetY = 3;
      f.m_bMirrorX = 1;
      f.m_bMirrorY = 0;
      f.m_nPosition = nPosition;
      f.m_nTime = t;
    }
    g_Database.m_SwordType.assign(1, type);
  }

  cArray<cSwordType> m_Saved;
};

// A frame of d tenths lasts 6dN + 1 sub-steps; the last frame's end ends the sword.
TEST_F(SwordTest, FramesLastTheirDuration) {
  struct Case {
    std::vector<int> times;
    int nN, nEndsAt;
  };
  const Case cases[] = {{{1}, 1, 7}, {{0}, 1, 1}, {{0, 1}, 1, 8}, {{1}, 2, 13}, {{2, 1}, 1, 13 + 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nN) + " " + std::to_string(c.nEndsAt));
    SetSword(c.times);
    TestStage stage{{}, 40, 30, c.nN};
    TestChara owner;
    SetupUser(owner);
    stage.m_Charas.push_back(&owner);
    cEdShot e;
    cShot sword;
    ASSERT_EQ(sword.Init(1, owner, 12, e, LAUNCHSTATE{}), 1);
    EXPECT_EQ(sword.m_bIsShot, 0);
    int nStep = 1;
    while (sword.Move() == 0 && nStep < 100) ++nStep;
    EXPECT_EQ(nStep, c.nEndsAt);
  }
}

// Placement beside the owner's screen box (100..131 x 200..231, scroll 320): in front, behind
// (facing away), above, below, other kinds keep the position; the offset mirrored in x when the
// owner faces right; the size factor scales the frame and the offset.
TEST_F(SwordTest, PlacedBesideTheOwner) {
  struct Case {
    const char* szName;
    int nPosition, nFacing, nSize;
    double x, y;
    int nSwordFacing;
  };
  const Case cases[] = {
      {"front, right", 0, 1, 1, 448, 534, 1},  {"front, left", 0, 0, 1, 404, 534, 0},
      {"behind, right", 1, 1, 1, 396, 534, 0}, {"behind, left", 1, 0, 1, 456, 534, 1},
      {"above, right", 2, 1, 1, 422, 513, 1},  {"below, left", 3, 0, 1, 430, 555, 0},
      {"other kind keeps x, y", 7, 0, 1, 4, 3, 0}, {"front, right, size 2", 0, 1, 2, 444, 532, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    SetSword({1}, c.nPosition);
    TestStage stage;
    TestChara owner;
    SetupUser(owner);
    owner.m_nFacing = c.nFacing;
    stage.m_Charas.push_back(&owner);
    cEdShot e;
    e.m_nSize = static_cast<signed char>(c.nSize);
    cShot sword;
    sword.Init(1, owner, 12, e, LAUNCHSTATE{});
    EXPECT_EQ(sword.Move(), 0);
    EXPECT_DOUBLE_EQ(sword.m_dX, c.x);
    EXPECT_DOUBLE_EQ(sword.m_dY, c.y);
    EXPECT_EQ(sword.m_nFacing, c.nSwordFacing);
    EXPECT_EQ(sword.m_nCellW, 20 * c.nSize);
    EXPECT_EQ(sword.m_AttackBox.nHeight, 10 * c.nSize);
    EXPECT_EQ(sword.m_AttackRect.left, static_cast<int>(c.x));
  }
}

// A sword whose owner has gone ends at its next sub-step; a sword keeps no target.
TEST_F(SwordTest, EndsWithoutItsOwner) {
  SetSword({5});
  TestStage stage;
  TestChara owner, target;
  SetupUser(owner);
  owner.m_pTarget = &target;
  stage.m_Charas.push_back(&owner);
  cEdShot e;
  cShot sword;
  sword.Init(1, owner, 12, e, LAUNCHSTATE{});
  EXPECT_EQ(sword.m_pTarget, nullptr);
  EXPECT_EQ(sword.Move(), 0);
  stage.m_Charas.clear();
  EXPECT_EQ(sword.Move(), 1);
}

// A sword type outside the database: the checked array's line and type 0. A type without frames
// (or no types at all): the line, and no sword is made; a running one ends.
TEST_F(SwordTest, BadSwordTypes) {
  TestStage stage;
  TestChara owner;
  SetupUser(owner);
  stage.m_Charas.push_back(&owner);
  cEdShot e;
  e.m_nOrbit = 3;
  SetSword({1});
  cShot sword;
  EXPECT_EQ(sword.Init(1, owner, 12, e, LAUNCHSTATE{}), 1);
  EXPECT_EQ(sword.m_LaunchParams.m_nOrbit, 0);
  EXPECT_EQ(sword.m_nHitW, 20);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{Fault(3, 1, sizeof(cSwordType))});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  EXPECT_EQ(sword.Move(), 0);

  // The type loses its frames while the sword runs.
  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  g_Database.m_SwordType[0].m_Frames.clear();
  EXPECT_NO_THROW(EXPECT_EQ(sword.Move(), 1));
  cShot none;
  EXPECT_NO_THROW(EXPECT_EQ(none.Init(2, owner, 12, e, LAUNCHSTATE{}), 0));
  EXPECT_EQ(ReportLines(),
            (std::vector<std::string>{Fault(0, 0, sizeof(cSwordFrame)), Fault(3, 1, sizeof(cSwordType)),
                                      Fault(0, 0, sizeof(cSwordFrame))}));
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 3);

  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  g_Database.m_SwordType.clear();
  EXPECT_NO_THROW(EXPECT_EQ(none.Init(3, owner, 12, e, LAUNCHSTATE{}), 0));
  EXPECT_EQ(ReportLines(), std::vector<std::string>{Fault(3, 0, sizeof(cSwordType))});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

// PushShot appends a copy linked to the shot's target; destroying a copy unlinks only itself.
TEST(PushShot, AppendsALinkedCopy) {
  TestStage stage;
  TestChara user, target;
  SetupUser(user);
  user.m_pTarget = &target;
  cEdShot e;
  e.m_nOrbit = SHOT_ORBIT_HOME_TARGET;
  std::list<cShot> shots;
  {
    cShot probe;
    probe.Init(1, user, 11, e, Launch(1, 0, 1));
    PushShot(shots, probe);
    PushShot(shots, probe);
  }
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(target.m_Shots, (cArray<cShot*>{&shots.front(), &shots.back()}));
  shots.pop_front();
  EXPECT_EQ(target.m_Shots, (cArray<cShot*>{&shots.front()}));
  shots.front().UnlinkTarget();
  EXPECT_TRUE(target.m_Shots.empty());
  EXPECT_EQ(shots.front().m_pTarget, nullptr);
}

}  // namespace
