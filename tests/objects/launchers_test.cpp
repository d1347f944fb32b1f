// Launchers and formations: start points and velocities of each formation for a user at a known
// box, the volleys with their random terms, and the summons reaching the stage's services.
// Expected values are worked out by hand from the user's screen box 100..131 x 200..231 (cell
// 32 x 32) and the scroll position (320, 320).
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "base/log_test_fixture.h"
#include "base/logs.h"
#include "base/numeric.h"
#include "data/command.h"
#include "data/common_palette.h"
#include "objects/launchers.h"
#include "platform/core/crt_random.h"
#include "platform/core/win_types.h"
#include "stage/stage_scene.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::TestChara;


// A stage-play scene of 40 x 30 cells at N = 1, and a user and a target placed by screen boxes.
class LaunchTest : public logtest::LogFixture {
 protected:
  void SetUp() override {
    logtest::LogFixture::SetUp();
    ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
    objtest::SetAxis(scene.m_AxisX, 40, 640, 0);
    objtest::SetAxis(scene.m_AxisY, 30, 480, 1);
    g_StageData.SetHitCheckLevel(1);
    g_BlockMap.assign(static_cast<std::size_t>(scene.m_AxisX.m_nPitch) * scene.m_AxisY.m_nCells, cBlockCell());
    for (cBlockCell& cell : g_BlockMap) cell.m_nHitKind = BLOCK_HIT_NONE;
    m_SavedPalette = g_CommonPalette;
    Place(user, 100, 200);
    user.m_nSerial = 7;
    user.m_nTeam = 2;
    Place(target, 20, 200);
    command.m_nKind = 11;
    cmd.m_lpCommand = &command;
    e.m_nShotCount = 1;
    e.m_nSpeed = 100;  // 10 pixels per frame
  }
  void TearDown() override {
    scene.ClearWorld();
    g_BlockMap.clear();
    g_CommonPalette = m_SavedPalette;
    g_StageData.SetHitCheckLevel(10);
    logtest::LogFixture::TearDown();
  }
  static void Place(cCharaBase& c, int nLeft, int nTop) {
    c.m_nCellW = c.m_nCellH = 32;
    c.m_dX = 320 + nLeft;
    c.m_dY = 320 + nTop;
    c.UpdateScreenPos();
  }
  void Launch() { LaunchShot(scene.m_Shots, user, cmd, e); }
  std::vector<std::pair<int, int>> Positions() const {
    std::vector<std::pair<int, int>> out;
    for (const cShot& s : scene.m_Shots) out.emplace_back(TruncToInt(s.m_dX), TruncToInt(s.m_dY));
    return out;
  }
  // The flight angle of a shot in degrees, 0 left, 90 up.
  static double FlightAngle(const cShot& s) {
    double a = std::atan2(-s.m_Orbit.dVelY, -s.m_Orbit.dVelX) * kRadToDeg;
    if (a < 0) a += 360;
    return a;
  }

  cStageScene scene;
  TestChara user, target;
  cCommandData command;
  cCmdRun cmd;
  cEdShot e;
  cCommonPalette m_SavedPalette;
};

// 直進A: a row across the flight, centred on the user, just outside its box; gaps of G and the
// offsets (mirrored in x for a user facing right).
TEST_F(LaunchTest, StraightARowsByDirection) {
  struct Case {
    const char* szName;
    int nDirection, nFacing, n, nGap, nOffsetX;
    std::vector<std::pair<int, int>> units;
    double vx, vy;
  };
  const double d = 10 * kInvSqrt2;
  const Case cases[] = {
      {"front, facing left: left", 0, 0, 1, 0, 0, {{405, 528}}, -10, 0},
      {"left, two with a gap", 2, 0, 2, 1, 0, {{405, 512}, {405, 544}}, -10, 0},
      {"left, three, offset", 2, 0, 3, 2, 5, {{410, 480}, {410, 528}, {410, 576}}, -10, 0},
      {"front, facing right: right, offset mirrored", 0, 1, 3, 2, 5, {{447, 480}, {447, 528}, {447, 576}}, 10, 0},
      {"up, two", 6, 0, 2, 1, 0, {{412, 504}, {444, 504}}, 0, -10},
      {"down", 7, 0, 1, 0, 0, {{428, 552}}, 0, 10},
      {"up-left", 8, 0, 1, 0, 0, {{411, 511}}, -d, -d},
      {"down-right, two", 11, 0, 2, 1, 0, {{432, 555}, {464, 523}}, d, d},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    scene.ClearWorld();
    user.m_nFacing = c.nFacing;
    e.m_nFormation = SHOT_FORM_STRAIGHT_A;
    e.m_nDirection = static_cast<signed char>(c.nDirection);
    e.m_nShotCount = static_cast<signed char>(c.n);
    e.m_nFormParam[0] = static_cast<short>(c.nGap);
    e.m_nOffsetX = static_cast<short>(c.nOffsetX);
    Launch();
    EXPECT_EQ(Positions(), c.units);
    for (const cShot& s : scene.m_Shots) {
      EXPECT_NEAR(s.m_Orbit.dVelX, c.vx, 1e-12);
      EXPECT_NEAR(s.m_Orbit.dVelY, c.vy, 1e-12);
    }
  }
}

// Rotated formations start just outside the user's box in the direction of flight, at
// theta = angle + 225 degrees (trunc of 427.99999999999989 is 427); the row of 直進A turns across
// the flight. Values from an independent script over the same doubles.
TEST_F(LaunchTest, RotatedFormations) {
  struct Case {
    const char* szName;
    int nFormation, n, nAngle;
    std::vector<std::pair<int, int>> units;
    double dAngle;
  };
  const Case cases[] = {
      {"straight A, up, two", SHOT_FORM_STRAIGHT_A, 2, 90, {{411, 504}, {443, 504}}, 90},
      {"spread at 200", SHOT_FORM_SPREAD, 1, 200, {{450, 536}}, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    scene.ClearWorld();
    e.m_nFormation = static_cast<signed char>(c.nFormation);
    e.m_nDirection = 2;
    e.m_nShotCount = static_cast<signed char>(c.n);
    e.m_nFormParam[0] = 1;
    e.m_nAngle = static_cast<short>(c.nAngle);
    e.m_nSettingA = 1;  // rotate the formation
    if (c.nFormation == SHOT_FORM_SPREAD) e.m_nFormParam[0] = 0;
    Launch();
    EXPECT_EQ(Positions(), c.units);
    for (const cShot& s : scene.m_Shots) EXPECT_NEAR(FlightAngle(s), c.dAngle, 1e-9);
  }
}

// 拡散 from one point: one unit along the base angle, two at base -+ step / 2; 爆発 from the
// centre in steps of 360 / n; 包囲 on a circle round the target, flying inward (each offset
// rounded as trunc(r cos u + 0.5), so -31.5 gives -31).
TEST_F(LaunchTest, SpreadExplosionAndSurround) {
  struct Case {
    const char* szName;
    int nFormation, n, nParam;
    std::vector<std::pair<int, int>> units;
    std::vector<double> angles;
  };
  const Case cases[] = {
      {"spread of one", SHOT_FORM_SPREAD, 1, 20, {{405, 528}}, {0}},
      {"spread of two", SHOT_FORM_SPREAD, 2, 20, {{405, 528}, {405, 528}}, {350, 10}},
      {"spread of three", SHOT_FORM_SPREAD, 3, 20, {{405, 528}, {405, 528}, {405, 528}}, {340, 0, 20}},
      {"explosion of four", SHOT_FORM_EXPLOSION, 4, 0, {{428, 528}, {428, 528}, {428, 528}, {428, 528}},
       {0, 90, 180, 270}},
      {"surround of four, radius 2", SHOT_FORM_SURROUND, 4, 2, {{380, 528}, {348, 560}, {317, 528}, {348, 497}},
       {0, 90, 180, 270}},
  };
  user.m_pTarget = &target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    scene.ClearWorld();
    e.m_nFormation = static_cast<signed char>(c.nFormation);
    e.m_nDirection = 2;
    e.m_nShotCount = static_cast<signed char>(c.n);
    e.m_nFormParam[0] = static_cast<short>(c.nParam);
    Launch();
    EXPECT_EQ(Positions(), c.units);
    std::vector<double> angles;
    for (const cShot& s : scene.m_Shots) angles.push_back(std::round(FlightAngle(s) * 1e6) / 1e6);
    EXPECT_EQ(angles, c.angles);
  }
}

// Nothing is launched with no units in any formation, nor by 落雷 and 包囲 without a target;
// formations outside the table launch nothing.
TEST_F(LaunchTest, NothingToLaunch) {
  struct Case {
    int nFormation, nUnits, bTarget;
  };
  std::vector<Case> cases;
  for (int f = 0; f < kFormationCount; ++f) cases.push_back({f, 0, 1});
  cases.push_back({SHOT_FORM_THUNDER, 2, 0});
  cases.push_back({SHOT_FORM_SURROUND, 2, 0});
  cases.push_back({6, 2, 1});
  cases.push_back({-1, 2, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nFormation) + " " + std::to_string(c.nUnits));
    user.m_pTarget = c.bTarget ? &target : nullptr;
    e.m_nFormation = static_cast<signed char>(c.nFormation);
    e.m_nShotCount = static_cast<signed char>(c.nUnits);
    e.m_nFormParam[1] = 3;
    Launch();
    EXPECT_TRUE(scene.m_Shots.empty());
  }
}

// 落雷 enters from the screen edge on the line through the target's centre: m columns a column
// gap apart, centred on it; the column count is capped at 50.
TEST_F(LaunchTest, LightningColumns) {
  user.m_pTarget = &target;  // centre on screen (36, 216)
  e.m_nFormation = SHOT_FORM_THUNDER;
  e.m_nDirection = 7;
  e.m_nFormParam[1] = 3;
  e.m_nFormParam[2] = 1;
  Launch();
  EXPECT_EQ(Positions(), (std::vector<std::pair<int, int>>{{332, 320}, {348, 320}, {364, 320}}));
  scene.ClearWorld();
  e.m_nFormParam[1] = 1000;
  e.m_nFormParam[2] = 0;
  Launch();
  EXPECT_EQ(scene.m_Shots.size(), static_cast<std::size_t>(kMaxLightningColumns));
}

TEST_F(LaunchTest, DirectionsAndAimAngles) {
  struct Dir {
    int nCode, nFacing, nResolved;
  };
  for (const Dir& c : {Dir{0, 1, 3}, Dir{0, 0, 2}, Dir{1, 1, 2}, Dir{1, 0, 3}, Dir{4, 1, 7}, Dir{4, 0, 6},
                       Dir{5, 1, 6}, Dir{5, 0, 7}, Dir{12, 1, 3}, Dir{12, 0, 2}, Dir{9, 1, 9}, Dir{13, 0, 13}}) {
    SCOPED_TRACE(std::to_string(c.nCode) + " " + std::to_string(c.nFacing));
    user.m_nFacing = c.nFacing;
    EXPECT_EQ(ResolveShotDirection(c.nCode, user), c.nResolved);
  }
  for (int nCode : {-1, 0, 12, 13, 127}) EXPECT_EQ(DirectionAngle(nCode), 0) << nCode;

  LAUNCHSTATE launch;
  user.m_nFacing = 0;
  EXPECT_EQ(CalcAimAngle(500, 536, user, e, launch), 0);
  user.m_nFacing = 1;
  EXPECT_EQ(CalcAimAngle(500, 536, user, e, launch), 180);
  user.m_pTarget = &target;  // centre at stage (356, 536)
  EXPECT_EQ(CalcAimAngle(500, 536, user, e, launch), 360);  // straight left
  EXPECT_EQ(CalcAimAngle(356, 600, user, e, launch), 90);   // straight up
  EXPECT_EQ(CalcAimAngle(300, 536, user, e, launch), 180);  // straight right
}

// The mirrored angle for a user facing right; the random term drawn once before the first volley
// and again after every volley.
TEST_F(LaunchTest, AnglesOfTheVolleys) {
  e.m_nFormation = SHOT_FORM_SPREAD;
  e.m_nDirection = 0;
  e.m_nAngle = 30;
  user.m_nFacing = 1;
  Launch();
  ASSERT_EQ(scene.m_Shots.size(), 1u);
  EXPECT_NEAR(FlightAngle(scene.m_Shots.front()), 150, 1e-9);  // 180 + 330
  scene.ClearWorld();
  e.m_bMirrorAngle = 0;
  Launch();
  EXPECT_NEAR(FlightAngle(scene.m_Shots.front()), 210, 1e-9);

  struct Case {
    int nRandom;
    std::vector<double> angles;
    int nNextRand;
  };
  for (const Case& c : {Case{10, {10, 18, 43}, 19169}, Case{0, {0, 20, 40}, 41}}) {
    SCOPED_TRACE(c.nRandom);
    scene.ClearWorld();
    user.m_nFacing = 0;
    e.m_nFormation = SHOT_FORM_EXPLOSION;
    e.m_nDirection = 2;
    e.m_nAngle = 0;
    e.m_nAngleStep = 20;
    e.m_nSpread = static_cast<short>(c.nRandom);
    e.m_nExtraLaunches = 2;
    e.m_nSpeedStep = 10;
    plat::srand(1);
    Launch();
    std::vector<double> angles;
    std::vector<int> volleys;
    std::vector<double> speeds;
    for (const cShot& s : scene.m_Shots) {
      angles.push_back(std::round(FlightAngle(s) * 1e6) / 1e6);
      volleys.push_back(s.m_nUnitIndex);
      speeds.push_back(std::round(std::hypot(s.m_Orbit.dVelX, s.m_Orbit.dVelY) * 1e9) / 1e9);
    }
    EXPECT_EQ(angles, c.angles);
    EXPECT_EQ(volleys, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(speeds, (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(plat::rand(), c.nNextRand);
  }
}

// Shots and their targets: only the orbits that use the target keep the link; the shot serial
// counts up; the team's shot list holds each shot, a team outside the lists takes entry 0.
TEST_F(LaunchTest, ShotsEnterTheListsAndKeepTargetsOnlyForTheirOrbits) {
  user.m_pTarget = &target;
  e.m_nShotCount = 2;
  scene.m_nShotSerial = 40;
  for (int nOrbit : {SHOT_ORBIT_STRAIGHT, SHOT_ORBIT_AIM_TARGET, SHOT_ORBIT_HOME_TARGET, SHOT_ORBIT_HOME_PLAYER}) {
    SCOPED_TRACE(nOrbit);
    scene.ClearWorld();
    e.m_nOrbit = static_cast<signed char>(nOrbit);
    Launch();
    const bool bKeeps = nOrbit == SHOT_ORBIT_AIM_TARGET || nOrbit == SHOT_ORBIT_HOME_TARGET;
    EXPECT_EQ(target.m_Shots.size(), bKeeps ? 2u : 0u);
    for (const cShot& s : scene.m_Shots) EXPECT_EQ(s.m_pTarget, bKeeps ? &target : nullptr);
    EXPECT_EQ(scene.m_TeamShots.At(2).size(), 2u);
  }
  EXPECT_EQ(scene.m_nShotSerial, 48);
  EXPECT_EQ(scene.m_Shots.back().m_nSerial, 47);
  EXPECT_EQ(scene.m_Shots.back().m_nOwnerSerial, 7);
  scene.ClearWorld();
  EXPECT_TRUE(target.m_Shots.empty());

  e.m_bUserTeam = 0;
  e.m_nTeam = 9;
  e.m_nShotCount = 1;
  Launch();
  EXPECT_EQ(scene.m_TeamShots.At(0).size(), 1u);
  EXPECT_EQ(ReportLines(), std::vector<std::string>{"err V[9] ( 8 , " + std::to_string(sizeof(TEAMLIST)) + " )"});
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  scene.EraseShot(scene.m_Shots.front());
  EXPECT_TRUE(scene.m_TeamShots.At(0).empty());
}

// A piercing shot hits each character once by serial: a character spawned after the first target
// was erased (perhaps at its freed address) is hit as a new one.
TEST_F(LaunchTest, PiercingShotHitsACharacterSpawnedAfterItsFirstTarget) {
  // Every sub-step, everywhere, no invincibility after a hit; put back at the end.
  struct Judging {
    int nOnScreenOnly = g_StageData.m_bOnScreenOnly, nLevel = g_StageData.m_nTeamHitLevel;
    int nInvincible = g_StageData.m_nCharaInvincible;
    Judging() { g_StageData.m_bOnScreenOnly = g_StageData.m_nTeamHitLevel = g_StageData.m_nCharaInvincible = 0; }
    ~Judging() {
      g_StageData.m_bOnScreenOnly = nOnScreenOnly;
      g_StageData.m_nTeamHitLevel = nLevel;
      g_StageData.m_nCharaInvincible = nInvincible;
    }
  } judging;
  e.m_nDirection = 2;
  e.m_bPierce = 1;
  e.m_nPower = 2;
  Launch();
  ASSERT_EQ(scene.m_Shots.size(), 1u);
  const auto spawn = [&](int nSerial) -> cChara& {
    cChara& chara = g_Charas.emplace_back();
    chara.m_nSerial = nSerial;
    chara.m_nTeam = 3;
    chara.m_nFaction = 1;
    chara.m_bAppeared = 1;
    chara.m_nLife = 2147483647;
    chara.m_nHP = 10;
    chara.m_Data.m_nMaxHP = 10;
    chara.m_ShotBox.rect = DRECT{400, 520, 430, 550};
    scene.m_Groups.At(3).push_back(&chara);
    return chara;
  };
  cChara& first = spawn(1);
  EXPECT_EQ(scene.JudgeTeamHits(), 0);
  EXPECT_EQ(first.m_nHP, 8);
  EXPECT_EQ(scene.JudgeTeamHits(), 0);
  EXPECT_EQ(first.m_nHP, 8);
  scene.EraseCharaNode(first);
  cChara& second = spawn(2);
  EXPECT_EQ(scene.JudgeTeamHits(), 0);
  EXPECT_EQ(second.m_nHP, 8);
  EXPECT_EQ(scene.m_Shots.front().m_HitList, (std::list<int>{1, 2}));
}

// Summons: one volley from the centre of the user (unit 32 x 32), through the stage's services
// with the palette's kind, the team mode, the facing and the stage's serials.
TEST_F(LaunchTest, SummonsReachTheStageServices) {
  cCharaData kind;
  kind.m_nTeam = 4;
  g_CommonPalette.m_vCharaKinds.assign(2, kind);
  e.m_nFormation = SHOT_FORM_EXPLOSION;
  e.m_nSummonKind = 1;
  e.m_nTeam = 6;
  command.m_nKind = 14;
  scene.m_nCharaSerial = 30;
  struct Case {
    int nTeamMode, bFaceAway, nTeam, nFacing;
  };
  for (const Case& c : {Case{0, 0, 4, 0}, Case{1, 0, 2, 0}, Case{2, 1, 6, 1}}) {
    SCOPED_TRACE(c.nTeamMode);
    scene.ClearWorld();
    e.m_nTeamMode = static_cast<signed char>(c.nTeamMode);
    e.m_bFaceAway = static_cast<signed char>(c.bFaceAway);
    LaunchChara(user, cmd, e);
    ASSERT_EQ(g_Charas.size(), 1u);
    const cChara& chara = g_Charas.front();
    EXPECT_EQ(chara.m_dOriginX, 320 + 420 + 16);
    EXPECT_EQ(chara.m_dOriginY, 320 + 520 + 16);
    EXPECT_EQ(chara.m_nTeam, c.nTeam);
    EXPECT_EQ(chara.m_nFacing, c.nFacing);
  }
  EXPECT_EQ(scene.m_nCharaSerial, 33);
  EXPECT_EQ(g_Charas.front().m_nSerial, 32);

  // A kind index equal to the list's length, or a kind whose appear byte is not 1: nothing.
  scene.ClearWorld();
  e.m_nSummonKind = 2;
  LaunchChara(user, cmd, e);
  e.m_nSummonKind = 0;
  g_CommonPalette.m_vCharaKinds[0].m_nReserved = 0;
  LaunchChara(user, cmd, e);
  EXPECT_TRUE(g_Charas.empty());

  cItemData item;
  item.m_nGraphicNumber = 3;
  g_CommonPalette.m_vItemKinds.assign(1, item);
  command.m_nKind = 15;
  e.m_nSummonKind = 0;
  scene.m_nItemSerial = 5;
  LaunchItem(user, cmd, e);
  ASSERT_EQ(g_Items.size(), 1u);
  EXPECT_EQ(g_Items.front().m_nSerial, 5);
  EXPECT_EQ(scene.m_nItemSerial, 6);
  e.m_nSummonKind = 1;
  LaunchItem(user, cmd, e);
  EXPECT_EQ(g_Items.size(), 1u);

  cBlockData block;
  block.m_nHitKind = BLOCK_HIT_SOLID;
  g_CommonPalette.m_vBlockKinds.assign(2, block);
  command.m_nKind = 13;
  e.m_nSummonKind = 1;
  e.m_nBlockSummonMode = 2;
  scene.m_ToggledCells.assign(1, 999);
  LaunchBlock(user, cmd, e);
  EXPECT_EQ(scene.GetBlockCell((420 + 16) >> 5, (520 + 16) >> 5)->m_nHitKind, BLOCK_HIT_SOLID);
  for (int nCell : scene.m_ToggledCells) EXPECT_NE(nCell, 999);
  EXPECT_TRUE(ReportLines().empty());
}

}  // namespace
