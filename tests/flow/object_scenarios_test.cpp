// Whole stages built in code, played for 600 frames with scripted input and the fake clock, then
// replayed from the replay file: a player riding a moving solid and jumping off it, a character
// synced with the auto-scroll stopping where the scroll stops, a shooter firing wave and homing
// shots at the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/command.h"
#include "data/edit_move.h"
#include "data/edit_shot.h"
#include "data/flow.h"
#include "flow/flow_builders.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "stage/recorded_run.h"
#include "stage/stage_scene.h"
#include "stage/stage_world.h"

namespace {

using flowtest::Cmd;
using flowtest::Flow;

// Ten seconds at 60 frames a second. Each script below adds up to exactly this many frames, so a
// change here means changing the span lengths and the sampled frame numbers too.
constexpr int kFrames = 600;
constexpr int kHeight = 15;
// Top row of the two-row floor, counted from the top of the stage. A character at kGround - 1
// stands on the floor, and one at kGround - 2 has room for a single cell beneath it.
constexpr int kGround = 13;
enum { DIR_FRONT = 0, DIR_LEFT = 2, DIR_RIGHT = 3 };
// These are indices into a key condition's m_Keys, unlike the masks below, which go into the input
// words.
enum { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_BUTTON1 = 11 };
// kLeft and kButton1 share the value 1 without clashing, because the first word of a cInputWords
// holds directions and the second holds buttons.
constexpr std::uint16_t kRight = 2, kLeft = 1, kButton1 = 1;

// Builds an always-triggered flow gated by one key. bHeld sets the flow's level flag and the
// condition's any-time flag together, so walking lasts as long as the key is down while a jump
// answers a press. nKey indexes m_Keys without a range check.
cFlowData KeyFlow(int nKey, bool bHeld, const std::vector<Cmd>& commands) {
  cFlowData f = Flow(FLOW_TRIGGER_ALWAYS).cmds(commands).data();
  f.m_bKeyLevel = bHeld ? 1 : 0;
  cKeyCondData k;
  k.m_Keys[static_cast<std::size_t>(nKey)] = KEYCOND_PRESSED;
  k.m_bAnyTime = bHeld ? 1 : 0;
  f.m_KeyConds.push_back(k);
  return f;
}

// Speed is in tenths of a pixel per frame and time in tenths of a second: speed 10 for time 20
// covers 1 pixel a frame for 120 frames. Both direction and speed are narrowed, so they must fit a
// signed char and a short.
Cmd Walk(int nDirection, int nSpeed, int nTime) {
  return Cmd(CMD_MOVE_LINE).time(nTime).move([=](cEdMove& m) {
    m.m_nDirection = static_cast<signed char>(nDirection);
    m.m_nSpeed = static_cast<short>(nSpeed);
  });
}

// x and y are cell coordinates, not pixels. Name, hit points and flows are left for the caller to
// set.
cCharaData Character(int nFaction, int nTeam, int x, int y) {
  cCharaData c;
  c.m_nFaction = static_cast<signed char>(nFaction);
  c.m_nTeam = static_cast<signed char>(nTeam);
  c.m_nGraphicKind = 1;
  c.m_nGraphicNumber = 1;
  c.m_nActiveRange = 3;
  c.m_nCarriedItem = -1;
  c.m_nX = static_cast<short>(x);
  c.m_nY = static_cast<short>(y);
  return c;
}

// Walks left and right while held, jumps on button 1; HP enough for every touch.
cCharaData Hero(int x, int y) {
  cCharaData c = Character(CHARA_FACTION_PLAYER, 0, x, y);
  c.m_strName = "hero";
  c.m_nFacing = 1;
  c.m_bFixedFacing = 0;
  c.m_nMaxHP = 1000000;
  c.m_Flows.push_back(KeyFlow(KEY_LEFT, true, {Walk(DIR_LEFT, 25, 0)}));
  c.m_Flows.push_back(KeyFlow(KEY_RIGHT, true, {Walk(DIR_RIGHT, 25, 0)}));
  c.m_Flows.push_back(KeyFlow(KEY_BUTTON1, false, {Cmd(CMD_JUMP).params({1, 0, 9, 0, 0}).time(3)}));
  return c;
}

// A floor along the bottom, cells wide.
cStageData Ground(int nWidth) {
  cStageData s;
  // Has to come before the assignments below, which override some of the defaults.
  s.ClearToDefaults();
  s.m_nWidth = nWidth;
  s.m_nHeight = kHeight;
  // The pixel size repeats the cell size at 32 pixels a cell, so the two must change together: 30
  // cells give 960 pixels, and 15 rows give 480.
  s.m_nPixelWidth = nWidth * 32;
  s.m_nPixelHeight = kHeight * 32;
  s.m_bStartPicture1 = 0;
  s.m_bStartPicture2 = 0;
  s.m_nHitCheckLevel = 2;
  s.m_vBackgrounds.clear();
  for (int x = 0; x < nWidth; ++x) {
    for (int y : {kGround, kGround + 1}) {
      cBlockData b;
      b.m_nGraphicNumber = 1;
      b.m_nHitKind = BLOCK_HIT_SOLID;
      b.m_nX = static_cast<short>(x);
      b.m_nY = static_cast<short>(y);
      s.m_vBlocks.push_back(b);
    }
  }
  return s;
}

// Expands (frame count, input) spans into one entry per frame, in order: {150, {}} becomes 150
// frames with no key down. Counts must not be negative, since the cast would turn them into a huge
// size.
std::vector<cInputWords> Script(const std::vector<std::pair<int, cInputWords>>& spans) {
  std::vector<cInputWords> words;
  for (const auto& [nFrames, w] : spans) words.insert(words.end(), static_cast<std::size_t>(nFrames), w);
  return words;
}

// The player is reached through Player0() instead, so the front here is the first non-player
// character pushed to the stage. The tests rely on that order when they pick the character to
// watch.
cChara* FirstChara() { return g_Charas.empty() ? nullptr : &g_Charas.front(); }

// Records the run, replays it, and expects both to agree on every one of the 600 frames.
void ExpectReplayedAlike(const cStageData& stage, const std::vector<cInputWords>& words,
                         const stagetest::FrameHook& fnEachFrame) {
  // Has to outlive both runs, as the replay reads the file that the recording wrote here.
  const stagetest::TempDir dir;
  const stagetest::RunResult recorded = stagetest::RecordRun(stage, words, kFrames, dir.File("run.rpl4_544"), 0, fnEachFrame);
  // A failed ASSERT leaves only this helper, and the calling test carries on with its own checks.
  ASSERT_EQ(static_cast<int>(recorded.hashes.size()), kFrames) << "the attempt ended early";
  // The stage is not passed in again, and the hook is not either, so values gathered by a test
  // come from the recording alone.
  const stagetest::RunResult replayed = stagetest::ReplayRun(dir.File("run.rpl4_544"), kFrames, 0);
  EXPECT_EQ(FirstDifferentFrame(recorded.hashes, replayed.hashes), 0);
}

TEST(ObjectScenarios, APlayerRidesAMovingSolidAndJumpsOffIt) {
  cStageData stage = Ground(30);
  // The lift shuttles right and left along the floor, 1 pixel a frame for 2 s each way.
  cCharaData lift = Character(CHARA_FACTION_COMPUTER, 1, 6, kGround - 1);
  lift.m_strName = "lift";
  lift.m_bBlockChara = 1;
  lift.m_nMaxHP = 1000;
  lift.m_Flows.push_back(Flow(FLOW_TRIGGER_ALWAYS).cmds({Walk(DIR_RIGHT, 10, 20), Walk(DIR_LEFT, 10, 20)}).data());
  // The hero starts in the lift's column, one row above it, and so rides from the start.
  stage.m_vCharas.push_back(Hero(6, kGround - 2));
  stage.m_vCharas.push_back(lift);
  stage.NormalizeStage();
  // Stand still on the lift, jump off it, walk right, come back and jump now and then.
  const std::vector<cInputWords> words = Script({{150, {}},
                                                 {1, {kRight, kButton1}},
                                                 {100, {kRight, 0}},
                                                 {150, {kLeft, 0}},
                                                 {1, {0, kButton1}},
                                                 {198, {}}});
  double dRideStart = 0, dRideEnd = 0, dLiftStart = 0, dLiftEnd = 0;
  int nFrame = 0;
  bool bLeftTheLift = false;
  ExpectReplayedAlike(stage, words, [&](cHeadlessDriver& driver) {
    cPlayer* pHero = Player0();
    cChara* pLift = FirstChara();
    // Skips calls that bring no new frame, including any at frame 0, because nFrame starts at 0.
    if (!pHero || !pLift || driver.PlayFrames() == nFrame) return;
    nFrame = driver.PlayFrames();
    // Both samples fall before the first key press at frame 151. They are deliberately not
    // symmetric about the lift's turn near frame 120: it is about 60 pixels out at frame 60 and
    // 100 at frame 140, a net 40. Frames 60 and 180 would cancel to nothing.
    if (nFrame == 60) dRideStart = pHero->m_dX, dLiftStart = pLift->m_dX;
    if (nFrame == 140) dRideEnd = pHero->m_dX, dLiftEnd = pLift->m_dX;
    // The window opens some frames after the jump and closes before the walk right ends at frame
    // 251.
    if (nFrame > 160 && nFrame < 250 && !driver.Scene().IsOnRiddenChara(*pHero)) bLeftTheLift = true;
  });
  // Without this, a lift that never moved would satisfy the next check with 0 equal to 0.
  EXPECT_NE(dLiftEnd, dLiftStart) << "the lift moved";
  EXPECT_DOUBLE_EQ(dRideEnd - dRideStart, dLiftEnd - dLiftStart) << "the standing player went with it";
  EXPECT_TRUE(bLeftTheLift);
}

TEST(ObjectScenarios, ACharacterSyncedWithTheAutoScrollStopsWhereTheScrollStops) {
  cStageData stage = Ground(40);
  stage.m_nScrollModeX = 1;
  stage.m_nAutoScrollX = 20;  // 2 pixels a frame: the view reaches the end after 320 frames
  cCharaData synced = Character(CHARA_FACTION_COMPUTER, 1, 12, kGround - 1);
  synced.m_strName = "synced";
  synced.m_bSyncAutoScroll = 1;
  synced.m_nMaxHP = 1000;
  stage.m_vCharas.push_back(Hero(3, kGround - 1));
  stage.m_vCharas.push_back(synced);
  stage.NormalizeStage();
  // At 2.5 pixels a frame the hero covers 750 pixels in 300 frames while the view covers 600, so
  // the scroll does not overtake him.
  const std::vector<cInputWords> words = Script({{300, {kRight, 0}}, {300, {}}});
  std::vector<double> screenX, stageX;
  ExpectReplayedAlike(stage, words, [&](cHeadlessDriver& driver) {
    const cChara* pSynced = FirstChara();
    // Adds at most one sample per played frame, so index i holds frame i + 1.
    if (!pSynced || static_cast<int>(stageX.size()) >= driver.PlayFrames()) return;
    stageX.push_back(pSynced->m_dX);
    // Subtracting the view's position turns a stage coordinate into a screen coordinate.
    screenX.push_back(pSynced->m_dX - driver.Scene().m_AxisX.m_dPos);
  });
  // Must be an ASSERT, since the checks below index up to 590.
  ASSERT_EQ(stageX.size(), static_cast<std::size_t>(kFrames));
  // While the view scrolls the character keeps its place on the screen; once the view is at the
  // end it keeps its place on the stage.
  EXPECT_NE(stageX[100], stageX[10]);
  // Indices 10 and 100 lie well before the scroll ends at frame 320, and 400 and 590 well after
  // it.
  EXPECT_DOUBLE_EQ(screenX[100], screenX[10]);
  EXPECT_DOUBLE_EQ(stageX[590], stageX[400]);
}

TEST(ObjectScenarios, AShooterFiresWaveAndHomingShotsAtThePlayer) {
  cStageData stage = Ground(30);
  auto shot = [](int nOrbit, std::vector<short> params) {
    return Cmd(CMD_SHOT).time(10).shot([=](cEdShot& s) {
      s.m_nShotCount = 1;
      s.m_nDirection = DIR_FRONT;
      s.m_nGraphic = 1;
      s.m_nSpeed = 30;
      s.m_nPower = 1;
      s.m_nOrbit = static_cast<signed char>(nOrbit);
      // Copies at most three parameters. With fewer, as in {5} for the homing shot, the remaining
      // slots keep their defaults.
      for (std::size_t i = 0; i < params.size() && i < 3; ++i) s.m_nOrbitParam[i] = params[i];
      s.m_bLimitedLife = 1;
      s.m_nLifeTime = 40;
    });
  };
  cCharaData shooter = Character(CHARA_FACTION_COMPUTER, 1, 16, kGround - 1);
  shooter.m_strName = "shooter";
  shooter.m_nFacing = 0;
  shooter.m_nMaxHP = 1000;
  shooter.m_Flows.push_back(
      Flow(FLOW_TRIGGER_ALWAYS).cmds({shot(SHOT_ORBIT_WAVE, {4, 20, 30}), shot(SHOT_ORBIT_HOME_PLAYER, {5})}).data());
  stage.m_vCharas.push_back(Hero(4, kGround - 1));
  stage.m_vCharas.push_back(shooter);
  stage.NormalizeStage();
  const std::vector<cInputWords> words = Script({{200, {}}, {1, {0, kButton1}}, {399, {}}});
  bool bWave = false, bHoming = false;
  int nHpBefore = 0, nHpAfter = 0;
  ExpectReplayedAlike(stage, words, [&](cHeadlessDriver& driver) {
    for (const cShot& s : driver.Scene().m_Shots) {
      // Latches: a shot needs to be in flight during just one sampled frame to count.
      bWave |= s.m_LaunchParams.m_nOrbit == SHOT_ORBIT_WAVE;
      bHoming |= s.m_LaunchParams.m_nOrbit == SHOT_ORBIT_HOME_PLAYER;
    }
    if (const cPlayer* pHero = Player0()) {
      if (driver.PlayFrames() == 1) nHpBefore = pHero->m_nHP;
      // Overwritten on each call, so it ends as the last reading. If no player ever appeared, both
      // values would stay 0 and the final check would fail.
      nHpAfter = pHero->m_nHP;
    }
  });
  EXPECT_TRUE(bWave);
  EXPECT_TRUE(bHoming);
  EXPECT_LT(nHpAfter, nHpBefore) << "the shots reached the player";
}

}  // namespace

namespace {

// Drives the recording and replay itself, because ExpectReplayedAlike insists on all 600 frames
// and this stage ends at its clear.
TEST(ObjectScenarios, AStageOfFlowsRunsToItsClearAndReplaysAlike) {
  cStageData stage = Ground(30);
  // A walker placed at x 720 (its cell's centre), warped 4 half blocks to the right before the
  // stage starts by an instant command of its set-up flow.
  cCharaData walker = Character(CHARA_FACTION_COMPUTER, 1, 12, kGround - 1);
  walker.m_strName = "walker";
  walker.m_nFacing = 0;
  walker.m_bFixedFacing = 0;
  walker.m_nMaxHP = 1000;
  walker.m_Flows.push_back(Flow(FLOW_TRIGGER_BEFORE_STAGE)
                               .cmds({Cmd(CMD_WARP).alongside().move([](cEdMove& m) {
                                 m.m_nGoalMode = 0;
                                 m.m_nDirection = DIR_RIGHT;
                                 m.m_nDistance = 4;
                               })})
                               .data());
  walker.m_Flows.push_back(Flow(FLOW_TRIGGER_ALWAYS).cmds({Cmd(CMD_MOVE_GROUND).time(10).move([](cEdMove& m) {
                                                             m.m_nDirection = DIR_FRONT;
                                                             m.m_nSpeed = 10;
                                                           })})
                               .data());
  // A shooter firing straight at intervals, and a clock that clears the stage after 5 s.
  cCharaData shooter = Character(CHARA_FACTION_COMPUTER, 1, 20, kGround - 1);
  shooter.m_strName = "shooter";
  shooter.m_nMaxHP = 1000;
  shooter.m_Flows.push_back(Flow(FLOW_TRIGGER_ALWAYS)
                                .cmds({Cmd(CMD_SHOT).time(8).shot([](cEdShot& s) {
                                  s.m_nShotCount = 1;
                                  s.m_nGraphic = 1;
                                  s.m_nSpeed = 40;
                                  s.m_nPower = 1;
                                })})
                                .data());
  cCharaData clock = Character(CHARA_FACTION_COMPUTER, 1, 25, kGround - 1);
  clock.m_strName = "clock";
  clock.m_nMaxHP = 1000;
  clock.m_Flows.push_back(Flow(FLOW_TRIGGER_ALWAYS).cmds({Cmd(CMD_WAIT).time(50), Cmd(CMD_STAGE_CLEAR)}).data());
  stage.m_vCharas.push_back(Hero(3, kGround - 1));
  // Pushed ahead of the other computer characters because the hook watches the front of g_Charas.
  stage.m_vCharas.push_back(walker);
  stage.m_vCharas.push_back(shooter);
  stage.m_vCharas.push_back(clock);
  stage.NormalizeStage();

  const stagetest::TempDir dir;
  int nShots = 0;
  double dWalkerStart = 0, dWalkerMoved = 0;
  ePlayOutcome outcome = ePlayOutcome::None;
  // Here kFrames is only an upper limit; the clear is expected to stop the run at about half of
  // it.
  const stagetest::RunResult recorded = stagetest::RecordRun(
      stage, Script({{kFrames, {}}}), kFrames, dir.File("flows.rpl4_544"), 0, [&](cHeadlessDriver& driver) {
        if (driver.PlayFrames() == 0 || g_Charas.empty()) return;
        const cChara& w = g_Charas.front();
        if (driver.PlayFrames() == 1) dWalkerStart = w.m_dX;
        // Keeps the greatest distance from the frame 1 position, so the direction walked does not
        // matter.
        dWalkerMoved = std::max(dWalkerMoved, std::abs(w.m_dX - dWalkerStart));
        nShots = std::max(nShots, static_cast<int>(driver.Scene().m_Shots.size()));
        if (driver.Outcome() != ePlayOutcome::None) outcome = driver.Outcome();
      });
  EXPECT_EQ(outcome, ePlayOutcome::Clear);
  // 5 s of waiting at 60 frames a second, then the clear in the next frame.
  EXPECT_NEAR(static_cast<double>(recorded.hashes.size()), 300.0, 2.0);
  // Four half blocks are 64 pixels, giving 784. The 16 pixels of slack allow for movement by frame
  // 1, and the limit of 768 is still well beyond the unwarped 720.
  EXPECT_GT(dWalkerStart, 720.0 + 64 - 16) << "the set-up flow warped the walker before the first frame";
  EXPECT_GT(dWalkerMoved, 32.0);
  EXPECT_GT(nShots, 0);
  // Replays exactly as many frames as were recorded, so the two hash lists cover the same span.
  const stagetest::RunResult replayed =
      stagetest::ReplayRun(dir.File("flows.rpl4_544"), static_cast<int>(recorded.hashes.size()), 0);
  EXPECT_EQ(FirstDifferentFrame(recorded.hashes, replayed.hashes), 0);
}

}  // namespace
