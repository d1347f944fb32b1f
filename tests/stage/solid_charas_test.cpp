#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/stage_data.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::StageFixture;

std::string Trigger(int nSerial, int n) { return "trigger " + std::to_string(nSerial) + " " + std::to_string(n); }

// A solid character (a moving block) at rest, its start-of-sub-step position saved.
cChara& AddSolid(StageFixture& f, double x, double y, int w, int h) {
  cChara& chara = f.AddChara(x, y, w, h, 1, 1);
  chara.m_Data.m_bBlockChara = 1;
  chara.FitX();
  chara.FitY();
  chara.SavePosition();
  return chara;
}

// A character that falls, its position saved at the start of the sub-step.
cChara& AddWalker(StageFixture& f, double x, double y, int w, int h, int nFaction = 1) {
  cChara& chara = f.AddChara(x, y, w, h, 2, nFaction);
  chara.FitX();
  chara.FitY();
  chara.SavePosition();
  return chara;
}

void MoveTo(cCharaBase& obj, double x, double y) {
  obj.m_dX = x;
  obj.m_dY = y;
  obj.FitX();
  obj.FitY();
}

// ---- Searches.

TEST(SolidSearch, WhichCharactersCountAsSolid) {
  enum Mod { SOLID, NOT_SOLID, ABSENT, DYING, ERASED, EXCEPTED };
  struct Case {
    const char* szName;
    Mod mod;
    int nOverlaps;  // OverlapsSolidChara (excepting one serial)
    int nFound;     // FindOverlappingSolid
  };
  const Case cases[] = {
      {"solid and present", SOLID, 1, 1},
      {"not solid", NOT_SOLID, 0, 0},
      {"not appeared", ABSENT, 0, 0},
      {"dying", DYING, 0, 0},
      {"erased while a walk runs", ERASED, 0, 0},
      {"the excepted serial", EXCEPTED, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& obj = AddWalker(f, 400, 400, 16, 16);
    cChara& solid = AddSolid(f, 410, 410, 32, 32);
    if (c.mod == NOT_SOLID) solid.m_Data.m_bBlockChara = 0;
    if (c.mod == ABSENT) solid.m_bAppeared = 0;
    if (c.mod == DYING) solid.m_bDying = 1;
    const int nExcept = c.mod == EXCEPTED ? solid.m_nSerial : -1;
    cStageScene::cListWalk walk(f.m_Scene);
    if (c.mod == ERASED) f.m_Scene.EraseCharaNode(solid);
    EXPECT_EQ(f.m_Scene.OverlapsSolidChara(obj, nExcept), c.nOverlaps);
    EXPECT_EQ(f.m_Scene.FindOverlappingSolid(obj, g_Charas), c.nFound);
  }
}

TEST(SolidSearch, SelfEdgesAndPassingObjects) {
  StageFixture f;
  cChara& solid = AddSolid(f, 400, 400, 32, 32);
  EXPECT_EQ(f.m_Scene.OverlapsSolidChara(solid, -1), 0);  // never itself
  cChara& touching = AddWalker(f, 432 - 16, 380, 16, 21);  // bottom-right corner on (431, 400)
  EXPECT_EQ(f.m_Scene.OverlapsSolidChara(touching, -1), 1);  // edges inclusive
  MoveTo(touching, 432, 380);
  EXPECT_EQ(f.m_Scene.OverlapsSolidChara(touching, -1), 0);
  cChara& flyer = AddWalker(f, 410, 410, 8, 8);
  flyer.m_bNoGravity = 1;
  flyer.m_nBlockMode = 0;  // passes blocks
  EXPECT_EQ(f.m_Scene.OverlapsSolidChara(flyer, -1), 0);
  EXPECT_EQ(f.m_Scene.FindOverlappingSolid(flyer, g_Charas), 0);
  EXPECT_EQ(f.m_Scene.IsEmbeddedInSolids(flyer, DRECT{410, 410, 417, 417}), 0);
}

TEST(SolidSearch, StandingOnRiddenOrAnySolid) {
  struct Case {
    const char* szName;
    double dGap;  // the solid's top minus the object's bottom
    bool bRideSerial;
    int nOnRidden, nOnAny;
  };
  const Case cases[] = {
      {"on the ridden one", 0, true, 1, 1},
      {"5 pixels above", 5, true, 1, 1},
      {"6 pixels above", 6, true, 0, 0},
      {"on another solid", 3, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& solid = AddSolid(f, 400, 432, 64, 16);
    cChara& rider = AddWalker(f, 410, 432 - 15 - c.dGap, 16, 16);
    rider.m_nRideSerial = c.bRideSerial ? solid.m_nSerial : 999;
    EXPECT_EQ(f.m_Scene.IsOnRiddenChara(rider), c.nOnRidden);
    EXPECT_EQ(f.m_Scene.IsOnAnySolidChara(rider), c.nOnAny);
  }
}

TEST(SolidSearch, EmbeddedWhenEveryCornerIsCovered) {
  struct Case {
    const char* szName;
    DRECT given;
    int nResult;
  };
  // The object's box (400, 400)-(415, 415); a solid covers x 395..420, y 380..408 (its upper
  // corners), another x 395..420 from y 420 (none of its lower corners).
  const Case cases[] = {
      {"lower corners uncovered", DRECT{400, 400, 415, 415}, 0},
      {"the given box's lower corners covered", DRECT{400, 400, 415, 425}, 1},
      {"one given lower corner outside", DRECT{390, 400, 415, 425}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    AddSolid(f, 395, 380, 26, 29);
    AddSolid(f, 395, 420, 26, 20);
    cChara& obj = AddWalker(f, 400, 400, 16, 16);
    EXPECT_EQ(f.m_Scene.IsEmbeddedInSolids(obj, c.given), c.nResult);
  }
}

// ---- Riding.

TEST(SolidRide, CarriedByTheRiddenCharactersLastMove) {
  struct Case {
    const char* szName;
    int nFaction;
    int bNoGravity;
    bool bFound;
    double dVX, dVY;
    std::vector<int> triggers;  // of the ridden character
  };
  const Case cases[] = {
      {"player side", 0, 0, true, 1 + 2, 3, {16, 17}},
      {"computer side", 1, 0, true, 1 + 2, 3, {17}},
      {"no gravity: nothing", 0, 1, true, 1, -7, {}},
      {"ridden one gone: nothing", 1, 0, false, 1, -7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& solid = AddSolid(f, 400, 432, 64, 16);
    cChara& rider = AddWalker(f, 410, 416, 16, 16, c.nFaction);
    rider.m_bNoGravity = c.bNoGravity;
    rider.m_bOnChara = 1;
    rider.m_nRideSerial = c.bFound ? solid.m_nSerial : 999;
    rider.m_RideBox = DRECT{400, 432, 463, 447};
    rider.m_dVX = 1;
    rider.m_dVY = -7;
    MoveTo(solid, 402, 435);
    EXPECT_EQ(f.m_Scene.RideSolidChara(rider), 0);
    EXPECT_EQ(rider.m_dVX, c.dVX);
    EXPECT_EQ(rider.m_dVY, c.dVY);  // replaced, not added
    std::vector<std::string> expected;
    for (int n : c.triggers) expected.push_back(Trigger(solid.m_nSerial, n));
    EXPECT_EQ(f.m_Log, expected);
  }
}

// ---- Objects with gravity.

TEST(SolidCollide, LandingRidesAndIsCarriedThreePixelsDown) {
  struct Case {
    int nFaction;
    std::vector<int> solidTriggers;
    int bNoJump;  // player 0's after the landing (set before)
    int bJumpLock;
  };
  for (const Case& c : {Case{0, {16, 17}, 0, 1}, Case{1, {17}, 1, 0}}) {
    SCOPED_TRACE(c.nFaction);
    StageFixture f;
    cPlayer& player = f.AddPlayer(900, 400);
    player.m_bNoJump = 1;
    cChara& solid = AddSolid(f, 400, 432, 64, 16);
    // Falling: its feet reach 3 pixels into the platform.
    cChara& rider = AddWalker(f, 410, 420, 16, 16, c.nFaction);
    rider.m_dVY = 1;
    rider.m_nAirSteps = 4;
    rider.m_bJumping = rider.m_bJumpStarted = rider.m_bFalling = rider.m_bJumpLock = 1;
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(rider), 0);
    EXPECT_EQ(rider.m_dY, 416);
    EXPECT_EQ(rider.m_bOnChara, 1);
    EXPECT_EQ(rider.m_nRideSerial, solid.m_nSerial);
    EXPECT_EQ(rider.m_dVY, 0);
    EXPECT_EQ(rider.m_nAirSteps, 0);
    EXPECT_EQ(rider.m_bJumping + rider.m_bJumpStarted + rider.m_bFalling, 0);
    EXPECT_EQ(rider.m_bJumpLock, c.bJumpLock);
    EXPECT_EQ(player.m_bNoJump, c.bNoJump);  // any player-side object counts as the player
    std::vector<std::string> expected;
    for (int n : c.solidTriggers) expected.push_back(Trigger(solid.m_nSerial, n));
    expected.push_back(Trigger(rider.m_nSerial, 5));
    expected.push_back(Trigger(rider.m_nSerial, 6));
    EXPECT_EQ(f.m_Log, expected);

    // The platform moves 3 pixels down in a sub-step; in the next one the rider follows by 3.
    solid.SavePosition();
    solid.m_dVY = 3;
    MoveTo(solid, 400, 435);
    rider.SavePosition();
    f.m_Log.clear();
    f.m_Scene.RideSolidChara(rider);
    EXPECT_EQ(rider.m_dVY, 3);
    MoveTo(rider, rider.m_dX, rider.m_dY + rider.m_dVY);
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(rider), 0);
    EXPECT_EQ(rider.m_dY, 419);
    EXPECT_EQ(rider.m_bOnChara, 1);
    EXPECT_EQ(rider.m_RideBox.top, 435);  // refreshed for the next carry
    EXPECT_EQ(f.m_Log.back(), Trigger(rider.m_nSerial, 6));
  }
}

TEST(SolidCollide, LeavesTheRideWhenNothingIsUnderIt) {
  StageFixture f;
  cChara& solid = AddSolid(f, 400, 432, 64, 16);
  cChara& rider = AddWalker(f, 410, 410, 16, 16);  // its bottom 7 pixels above
  rider.m_bOnChara = 1;
  rider.m_nRideSerial = solid.m_nSerial;
  rider.m_dVY = 2;
  EXPECT_EQ(f.m_Scene.CollideSolidCharas(rider), 0);
  EXPECT_EQ(rider.m_bOnChara, 0);
  EXPECT_EQ(rider.m_dVY, 0);
  EXPECT_EQ(rider.m_bLeftRide, 1);
}

TEST(SolidCollide, FastFallerLandsThoughItReachesTheUpperHalf) {
  // Saved 420..435 above a platform at 440; moved to 434..449, its upper half (434..442) in the
  // platform. Faster than 2 / N it lands; otherwise the side rule pushes it out sideways.
  struct Case {
    int nLevel;
    double dVY;
    bool bLands;
  };
  for (const Case& c : {Case{1, 30, true}, Case{1, 2, false}, Case{2, 1.5, true}, Case{2, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "N " << c.nLevel << " vy " << c.dVY);
    StageFixture f({}, 40, 30, c.nLevel);
    AddSolid(f, 400, 440, 64, 16);
    cChara& obj = AddWalker(f, 410, 420, 16, 16);
    MoveTo(obj, 410, 434);
    obj.m_dVY = c.dVY;
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(obj), 0);
    EXPECT_EQ(obj.m_bOnChara, c.bLands ? 1 : 0);
    EXPECT_EQ(obj.m_dY, c.bLands ? 424 : 434);
    EXPECT_EQ(obj.m_dX, c.bLands ? 410 : 400 - 16 - 0.5);
  }
}

TEST(SolidCollide, SqueezedBetweenTwoSolids) {
  // A 16 x 32 object at (400, 400); solids close in on its upper half from the left (370..401)
  // and from the right (414..445), both 392..423.
  struct Case {
    const char* szName;
    bool bHead;  // a third solid over its head (400..415, 380..403)
    int nResult;
    double dX, dY;
  };
  const Case cases[] = {
      {"no floor, no head: drops below the first one", false, 0, 400, 424},
      {"with a head character: contact on both sides", true, 2, 400, 424},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& leftSolid = AddSolid(f, 370, 392, 32, 32);
    AddSolid(f, 414, 392, 32, 32);
    if (c.bHead) AddSolid(f, 400, 380, 16, 24);
    leftSolid.m_dVY = 2;
    cChara& obj = AddWalker(f, 400, 400, 16, 32);
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(obj), c.nResult);
    EXPECT_EQ(obj.m_dX, c.dX);
    EXPECT_EQ(obj.m_dY, c.dY);
    EXPECT_EQ(obj.m_dVY, 2);  // the speed of the solid it drops below
    EXPECT_EQ(obj.m_bJumpLock, 1);
    EXPECT_EQ(obj.m_bHitLeft && obj.m_bHitRight, c.nResult == 2);
  }
}

TEST(SolidCollide, HeadBumpTakesTheHeadCharactersSpeed) {
  // A head solid (400..415, 380..403) over a 16 x 32 object at (400, 400): pushed down it would
  // stand at 404..435.
  struct Case {
    const char* szName;
    double dHeadVY;
    bool bBlockBelow;  // a block in the cell where the pushed-down copy would reach
    double dY, dVY;
    int bJumpLock, bHitTop, bHitBottom;
  };
  const Case cases[] = {
      {"resting head", 0, false, 404, 0, 1, 0, 0},
      {"head moving down", 1.5, false, 404, 1.5, 1, 1, 0},
      {"head moving up", -1, false, 404, -1, 1, 0, 0},
      {"head moving up, copy in a block: stays", -1, true, 400, 0, 0, 0, 0},
      // Pushed anyway; the after-push block test then lands it on the block.
      {"resting head, block below", 0, true, 404 - 20, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& head = AddSolid(f, 400, 380, 16, 24);
    head.m_dVY = c.dHeadVY;
    cChara& obj = AddWalker(f, 400, 400, 16, 32);
    if (c.bBlockBelow) f.Cell(12, 13).m_nHitKind = BLOCK_HIT_SOLID;
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(obj), 0);
    EXPECT_EQ(obj.m_dY, c.dY);
    EXPECT_EQ(obj.m_dVY, c.dVY);
    EXPECT_EQ(obj.m_bJumpLock, c.bJumpLock);
    EXPECT_EQ(obj.m_bHitTop, c.bHitTop);
    EXPECT_EQ(obj.m_bHitBottom, c.bHitBottom);
  }
}

TEST(SolidCollide, NudgedOutOfAWallInFifteenStepsOfATenth) {
  // Pushed right by a solid to x = 402.5 (right edge 417.5, into the solid column 13): every
  // step still touches the wall, so it is nudged back exactly 15 times.
  StageFixture f;
  AddSolid(f, 370, 396, 32, 24);
  for (int nRow = 0; nRow < 30; ++nRow) f.Cell(13, nRow).m_nHitKind = BLOCK_HIT_SOLID;
  cChara& obj = AddWalker(f, 400, 400, 16, 16);
  EXPECT_EQ(f.m_Scene.CollideSolidCharas(obj), 0);
  EXPECT_EQ(obj.m_bHitLeft, 1);
  double dExpected = 402.5;
  for (int i = 0; i < 15; ++i) dExpected -= 0.1;
  EXPECT_EQ(obj.m_dX, dExpected);
  EXPECT_EQ(obj.m_bLeftRide, 1);

  // Out of the wall after a few steps: the nudge stops there.
  StageFixture g;
  AddSolid(g, 370, 396, 32, 24);
  g.Cell(13, 12).m_nHitKind = BLOCK_HIT_SOLID;
  cChara& near = AddWalker(g, 400, 400, 14, 16);  // right edge 415.5 after the push
  EXPECT_EQ(g.m_Scene.CollideSolidCharas(near), 0);
  EXPECT_EQ(near.m_dX, 402.5);  // never touched the wall
}

// ---- Flying objects.

TEST(SolidFlying, RecedingPusherResolvedOnTheOtherAxis) {
  // A flyer (400..415, 400..415) touched on its left side by a solid (380..401, 390..405) that
  // also covers its top line.
  struct Case {
    const char* szName;
    double dSolidVX;
    double dX, dY;
    int bHitLeft, bHitTop, bLeftRide;
  };
  const Case cases[] = {
      {"pusher at rest: pushed right", 0, 402, 400, 1, 0, 1},
      {"pusher moving away: pushed down instead", -1, 400, 406, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& solid = AddSolid(f, 380, 390, 22, 16);
    solid.m_dVX = c.dSolidVX;
    cChara& obj = AddWalker(f, 400, 400, 16, 16);
    obj.m_bNoGravity = 1;
    obj.m_nBlockMode = 1;
    obj.m_dAddX = 4;
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(obj), 0);
    EXPECT_EQ(obj.m_dX, c.dX);
    EXPECT_EQ(obj.m_dY, c.dY);
    EXPECT_EQ(obj.m_bHitLeft, c.bHitLeft);
    EXPECT_EQ(obj.m_bHitTop, c.bHitTop);
    EXPECT_EQ(obj.m_bLeftRide, c.bLeftRide);
    EXPECT_EQ(obj.m_dAddX, 0);
    EXPECT_EQ(f.m_Log, std::vector<std::string>{Trigger(obj.m_nSerial, 5)});
  }
}

TEST(SolidFlying, SinkingPlatformResolvedSideways) {
  // A flyer (400..415, 400..415) whose bottom line lies in a solid (405..434, 413..422).
  struct Case {
    const char* szName;
    double dSolidVY;
    double dX, dY;
    int bHitBottom, bHitRight;
  };
  const Case cases[] = {
      {"platform at rest: pushed up", 0, 400, 413 - 16, 1, 0},
      {"platform sinking away: pushed left instead", 1, 405 - 16, 400, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    cChara& solid = AddSolid(f, 405, 413, 30, 10);
    solid.m_dVY = c.dSolidVY;
    cChara& obj = AddWalker(f, 400, 400, 16, 16);
    obj.m_bNoGravity = 1;
    obj.m_nBlockMode = 1;
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(obj), 0);
    EXPECT_EQ(obj.m_dX, c.dX);
    EXPECT_EQ(obj.m_dY, c.dY);
    EXPECT_EQ(obj.m_bHitBottom, c.bHitBottom);
    EXPECT_EQ(obj.m_bHitRight, c.bHitRight);
  }
}

TEST(SolidFlying, BlockModesAndPassingObjects) {
  struct Case {
    const char* szName;
    int nBlockMode;
    int nResult;
    double dY;
    bool bTrigger;
  };
  const Case cases[] = {
      {"stopped: pushed up", 1, 0, 440 - 16, true},
      {"dies on blocks", 2, 2, 430, true},
      {"passes blocks", 0, 0, 430, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    StageFixture f;
    AddSolid(f, 380, 440, 64, 16);
    cChara& obj = AddWalker(f, 400, 430, 16, 16);  // bottom line in the solid
    obj.m_bNoGravity = 1;
    obj.m_nBlockMode = static_cast<signed char>(c.nBlockMode);
    EXPECT_EQ(f.m_Scene.CollideSolidCharas(obj), c.nResult);
    EXPECT_EQ(obj.m_dY, c.dY);
    EXPECT_EQ(f.m_Log.empty(), !c.bTrigger);
  }
}

}  // namespace
