// Set-up of characters and players, placements and summons entering the lists, and summoned blocks.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/key_input.h"
#include "base/log_test_fixture.h"
#include "base/numeric.h"
#include "data/common_palette.h"
#include "data/edit_shot.h"
#include "stage/stage_fixture.h"

namespace {

using stagetest::StageFixture;

// A grid of map cells with '#' at the given cells (columns and rows with the margins).
std::vector<std::string> GridWith(const std::vector<std::pair<int, int>>& solids) {
  std::vector<std::string> grid(40, std::string(60, '.'));
  for (const auto& [c, r] : solids) grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = '#';
  return grid;
}

std::vector<int> Serials(const std::list<cChara>& list) {
  std::vector<int> serials;
  for (const cChara& chara : list) serials.push_back(chara.m_nSerial);
  return serials;
}

// ---- Set-up of a computer character.

// The boxes come from the stage record's sizes: the block box by the movement kind, the body box
// by its choice, the shot box always the character-to-shot size (defaults: ground 16 x 24 at the
// bottom, flying 16 x 16 centred, body 12 x 24 / 12 x 16, character-to-shot 30 x 30, computer
// shots 16 x 16).
TEST(CharaSetup, BoxesFollowTheMovementKindAndTheBodyBoxChoice) {
  struct Case {
    int nFlying, nBodyBox, bSolid;
    int offX, offY, w, h;            // root box in the cell
    int hitX, hitY, hitW, hitH;      // body box
    int shotX, shotY, shotW, shotH;  // shot box
  };
  const Case cases[] = {
      {0, 0, 0, 8, 8, 16, 24, 2, 0, 12, 24, -7, -7, 30, 30},
      {0, 1, 0, 8, 8, 16, 24, -7, -7, 30, 30, -7, -7, 30, 30},
      {0, 2, 0, 8, 8, 16, 24, 0, 0, 16, 16, -7, -7, 30, 30},
      {0, 3, 0, 8, 8, 16, 24, -8, -8, 32, 32, -7, -7, 30, 30},
      {2, 0, 0, 8, 8, 16, 16, 2, 0, 12, 16, -7, -7, 30, 30},
      {0, 0, 1, 0, 0, 32, 32, 0, 0, 0, 0, 0, 0, 32, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flying " << c.nFlying << " body " << c.nBodyBox << " solid " << c.bSolid);
    StageFixture f;
    cCharaData def;
    def.m_nFlying = static_cast<signed char>(c.nFlying);
    def.m_nBodyBox = static_cast<signed char>(c.nBodyBox);
    def.m_bBlockChara = static_cast<char>(c.bSolid);
    cChara chara;
    chara.Create(7, def, nullptr, 100, 200, 3);
    EXPECT_EQ(chara.m_nSerial, 7);
    EXPECT_EQ(chara.m_nUnitIndex, 3);
    EXPECT_EQ(chara.m_dOriginX, 100);
    EXPECT_EQ((std::vector<int>{chara.m_nGraphicOffsetX, chara.m_nGraphicOffsetY, chara.m_nHitW, chara.m_nHitH}),
              (std::vector<int>{c.offX, c.offY, c.w, c.h}));
    const HITBOX& hit = chara.m_HitBox;
    EXPECT_EQ((std::vector<int>{hit.nOffsetX, hit.nOffsetY, hit.nWidth, hit.nHeight, hit.nBaseWidth}),
              (std::vector<int>{c.hitX, c.hitY, c.hitW, c.hitH, c.hitW}));
    const HITBOX& shot = chara.m_ShotBox;
    EXPECT_EQ((std::vector<int>{shot.nOffsetX, shot.nOffsetY, shot.nWidth, shot.nHeight, shot.nBaseHeight}),
              (std::vector<int>{c.shotX, c.shotY, c.shotW, c.shotH, c.shotH}));
    EXPECT_EQ(chara.m_bNoGravity, c.nFlying != 0 ? 1 : 0);
  }
}

// A size factor 0 is read as 1 and written back into the given definition; a factor of 2 doubles
// the boxes and keeps the character's place at its cell.
TEST(CharaSetup, SizeFactorZeroCountsAsOneAndTwoDoublesTheBoxes) {
  StageFixture f;
  cCharaData def;
  def.m_nSizeFactor = 0;
  cChara one;
  one.Create(1, def, nullptr, 0, 0, 0);
  EXPECT_EQ(def.m_nSizeFactor, 1);
  EXPECT_EQ(one.m_Data.m_nSizeFactor, 1);
  EXPECT_EQ(one.m_nHitW, 16);
  one.PlaceAtCell(4, 5);
  EXPECT_EQ(one.m_dX, 14 * 32 + 8 + 0.5);
  EXPECT_EQ(one.m_dY, 15 * 32 + 8);
  EXPECT_EQ(one.m_dRight, one.m_dX + 15);

  def.m_nSizeFactor = 2;
  cChara two;
  two.Create(2, def, nullptr, 0, 0, 0);
  EXPECT_EQ((std::vector<int>{two.m_nHitW, two.m_nHitH, two.m_HitBox.nWidth, two.m_ShotBox.nWidth}),
            (std::vector<int>{32, 48, 24, 60}));
  two.PlaceAtCell(4, 5);
  // The doubled graphic offset, less half the base width and the base height above the box.
  EXPECT_EQ(two.m_dX, 14 * 32 + 16 + 0.5 - 8);
  EXPECT_EQ(two.m_dY, 15 * 32 + 16 - 24);
  EXPECT_EQ(two.m_dBottom, two.m_dY + 47);
}

TEST(CharaSetup, ScreenRangeChoiceSkipsAxesAndACarriedItemIsCopied) {
  const int skips[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int nRange = 0; nRange < 4; ++nRange) {
    StageFixture f;
    cCharaData def;
    def.m_nActiveRange = static_cast<signed char>(nRange);
    cItemData itemDef;
    itemDef.m_nGraphicNumber = 5;
    cItem carried;
    carried.Create(9, itemDef, 1);
    cChara chara;
    chara.Create(1, def, nRange == 1 ? &carried : nullptr, 0, 0, 0);
    EXPECT_EQ(chara.m_bSkipScreenX, skips[nRange][0]) << nRange;
    EXPECT_EQ(chara.m_bSkipScreenY, skips[nRange][1]) << nRange;
    EXPECT_EQ(chara.GetCarriedItem() != nullptr, nRange == 1) << nRange;
  }
}

// ---- Set-up of the player.

TEST(PlayerSetup, CreateTakesTheDefinitionAndKeepsTheGivenSerial) {
  StageFixture f({}, 40, 30, 2);
  cCharaData def;
  def.m_nFaction = 0;
  def.m_nTeam = 0;
  def.m_nFacing = 0;
  def.m_nSizeFactor = 0;
  cPlayer player;
  player.m_nSerial = 4;
  player.m_bJumpReady = 0;
  player.m_TouchedItems = {3, 5};
  player.Create(def, 336, 336);
  EXPECT_EQ(player.m_nSerial, 4);
  EXPECT_EQ(def.m_nSizeFactor, 1);
  EXPECT_EQ(player.m_nFacing, 0);
  EXPECT_EQ(player.m_pInput, &g_KeyInput.At(0));
  EXPECT_EQ(player.m_bJumpReady, 1);
  EXPECT_TRUE(player.m_TouchedItems.empty());
  EXPECT_EQ(player.m_dFloorSpeedBase, 4 / 2.0);
  // The walking box: 16 x 24 at the bottom of the cell.
  EXPECT_EQ((std::vector<int>{player.m_nGraphicOffsetX, player.m_nGraphicOffsetY, player.m_nHitW, player.m_nHitH}),
            (std::vector<int>{8, 8, 16, 24}));
  // Pickup 16 x 16 and shot box 12 x 8, centred in the cell.
  EXPECT_EQ((std::vector<int>{player.m_PickupBox.nOffsetX, player.m_PickupBox.nOffsetY}), (std::vector<int>{0, 0}));
  EXPECT_EQ((std::vector<int>{player.m_ShotBox.nOffsetX, player.m_ShotBox.nOffsetY, player.m_ShotBox.nWidth}),
            (std::vector<int>{2, 4, 12}));
}

// A change of gravity state gives two updates of crush grace; landing from flight stops every
// speed; the box follows the movement kind, scaled by the size factor when asked.
TEST(PlayerSetup, SetMoveTypeRebuildsTheBoxesByTheGravityState) {
  struct Case {
    int nFrom, nTo, bScale, nSize;
    int nGrace;
    double dSpeed;  // vx, vy and the added speeds afterwards
    int w, h, offY, pickupW;
  };
  const Case cases[] = {
      {2, 0, 0, 1, 2, 0, 16, 24, 8, 16},    // flying to walking
      {0, 2, 0, 1, 2, 1.5, 16, 16, 8, 16},  // walking to flying: speeds kept
      {0, 0, 0, 1, 0, 1.5, 16, 24, 8, 16},  // no change
      {0, 0, 1, 2, 0, 1.5, 32, 48, 16, 32}, // scaled
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nFrom << " -> " << c.nTo << " scale " << c.bScale);
    StageFixture f;
    cPlayer player;
    player.m_Data.m_nSizeFactor = static_cast<signed char>(c.nSize);
    player.SetMoveType(c.nFrom, 0);
    player.m_nCrushGrace = 0;
    player.m_dVX = player.m_dVY = player.m_dAddX = player.m_dAddY = 1.5;
    player.SetMoveType(c.nTo, c.bScale);
    EXPECT_EQ(player.m_Data.m_nFlying, c.nTo);
    EXPECT_EQ(player.m_nCrushGrace, c.nGrace);
    EXPECT_EQ((std::vector<double>{player.m_dVX, player.m_dVY, player.m_dAddX, player.m_dAddY}),
              (std::vector<double>(4, c.dSpeed)));
    EXPECT_EQ((std::vector<int>{player.m_nHitW, player.m_nHitH, player.m_nGraphicOffsetY, player.m_PickupBox.nWidth}),
              (std::vector<int>{c.w, c.h, c.offY, c.pickupW}));
    EXPECT_EQ(player.m_nBaseHitH, c.h / c.nSize);
  }
}

TEST(PlayerSetup, BodyBoxChoiceTakesTheStageSizes) {
  // Walking, graphic offset (8, 8): body boxes 16 x 24 at the bottom, 12 x 8, 16 x 16, 32 x 32.
  const int expected[4][4] = {{0, 0, 16, 24}, {2, 4, 12, 8}, {0, 0, 16, 16}, {-8, -8, 32, 32}};
  for (int nChoice = 0; nChoice < 4; ++nChoice) {
    StageFixture f;
    cPlayer player;
    player.m_Data.m_nBodyBox = static_cast<signed char>(nChoice);
    player.SetMoveType(0, 0);
    const HITBOX& b = player.m_HitBox;
    EXPECT_EQ((std::vector<int>{b.nOffsetX, b.nOffsetY, b.nWidth, b.nHeight}),
              (std::vector<int>(expected[nChoice], expected[nChoice] + 4)))
        << nChoice;
  }
}

// ---- Placements.

// A group of 3 at its cell centre plus the member offsets: a member outside the map is dropped,
// the kept ones take consecutive serials; offsets mirror for a placement facing right.
TEST(Spawning, GroupMembersArePlacedByTheirOffsetsAndTheOutsideOneDropped) {
  struct Case {
    int nOffsetX, nStepX, nStepY, nFacing, bMirror, nMembers;
    std::vector<double> xs;
    std::vector<short> units;
  };
  const double x0 = 10 * 32 + 8 + 0.5;
  const Case cases[] = {
      {-400, 200, 3, 0, 0, 2, {x0 - 200, x0}, {1, 2}},
      {0, 32, 0, 1, 1, 2, {x0, x0 - 32, x0 - 64}, {0, 1, 2}},
      {0, 32, 0, 1, 0, 2, {x0, x0 + 32, x0 + 64}, {0, 1, 2}},
      {0, 32, 0, 0, 0, -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.nOffsetX << " facing " << c.nFacing);
    StageFixture f;
    cCharaData def;
    def.m_nExtraMembers = static_cast<signed char>(c.nMembers);
    def.m_nMemberOffsetX = static_cast<short>(c.nOffsetX);
    def.m_nMemberStepX = static_cast<short>(c.nStepX);
    def.m_nMemberStepY = static_cast<short>(c.nStepY);
    def.m_nFacing = static_cast<signed char>(c.nFacing);
    def.m_bMirrorX = static_cast<char>(c.bMirror);
    int nSerial = 5;
    f.m_Scene.SpawnChara(g_Charas, 0, 0, nSerial, def, nullptr);
    std::vector<double> xs;
    std::vector<short> units;
    for (const cChara& chara : g_Charas) {
      xs.push_back(chara.m_dX);
      units.push_back(chara.m_nUnitIndex);
      EXPECT_EQ(chara.m_dOriginX, 336);
      EXPECT_EQ(chara.m_dY, 328 + chara.m_nUnitIndex * c.nStepY);
      EXPECT_EQ(chara.m_dRight, chara.m_dX + 15);
      EXPECT_EQ(chara.m_nScreenLeft, TruncToInt(chara.m_dX - 8 - 320));
    }
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(units, c.units);
    std::vector<int> serials;
    for (std::size_t i = 0; i < c.xs.size(); ++i) serials.push_back(5 + static_cast<int>(i));
    EXPECT_EQ(Serials(g_Charas), serials);
    EXPECT_EQ(nSerial, 5 + static_cast<int>(c.xs.size()));
  }
}

// An item placement is moved by the definition's offsets; outside the map it is not created and
// takes no serial.
TEST(Spawning, ItemPlacementMovesByItsOffsetsAndStaysInsideTheMap) {
  StageFixture f;
  cItemData def;
  def.m_nGraphicNumber = 3;
  def.m_nReserved1 = 5;
  def.m_nReserved2 = -3;
  int nSerial = 2;
  f.m_Scene.SpawnItem(g_Items, 2, 3, nSerial, def);
  cItemData outside = def;
  outside.m_nReserved1 = -400;
  f.m_Scene.SpawnItem(g_Items, 0, 3, nSerial, outside);
  ASSERT_EQ(g_Items.size(), 1u);
  const cItem& item = g_Items.front();
  EXPECT_EQ(item.m_nSerial, 2);
  EXPECT_EQ(nSerial, 3);
  EXPECT_EQ(item.m_dX, 12 * 32 + 2 + 0.5 + 5);
  EXPECT_EQ(item.m_dY, 13 * 32 + 2 - 3);
  EXPECT_EQ(item.m_dRight, item.m_dX + 27);
  EXPECT_EQ(item.m_nGraphicId, 3);
}

// ---- Summons.

// The summoned character shows at the map pixel it is given, its origin 320 px right and below;
// it takes the launcher's team and facing, the no-score switch and the life limit, and joins the
// list of its team.
TEST(Spawning, SummonedCharacterTakesTheLaunchSettings) {
  struct Case {
    int bNoScore, bLife, nLevel;
    int nScore, nLife;
  };
  const Case cases[] = {
      {1, 1, 2, 0, 60},        // life 5 tenths with N = 2: 60 sub-steps
      {0, 1, 1, 70, 30},
      {0, 0, 2, 70, INT_MAX},  // no limit: endless
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "no score " << c.bNoScore << " life " << c.bLife << " N " << c.nLevel);
    StageFixture f({}, 40, 30, c.nLevel);
    cCharaData def;
    def.m_nScore = 70;
    def.m_nTeam = 1;
    cEdShot params;
    params.m_nSettingH = static_cast<unsigned char>(c.bNoScore);
    params.m_bLimitedLife = static_cast<signed char>(c.bLife);
    params.m_nLifeTime = 5;
    int nSerial = 11;
    f.m_Scene.SpawnCharaAt(g_Charas, 640, 640, 3, 1, params, def, nSerial);
    ASSERT_EQ(g_Charas.size(), 1u);
    const cChara& chara = g_Charas.front();
    EXPECT_EQ(nSerial, 12);
    EXPECT_EQ(chara.m_nSerial, 11);
    EXPECT_EQ(chara.m_dOriginX, 320 + 640 + 16);
    EXPECT_EQ(chara.m_dOriginY, 320 + 640 + 16);
    EXPECT_EQ(chara.m_dX, 648);
    EXPECT_EQ(chara.m_dY, 648);
    EXPECT_EQ(chara.m_dBottom, 671);
    EXPECT_EQ(chara.m_nTeam, 3);
    EXPECT_EQ(chara.m_nFacing, 1);
    EXPECT_EQ(chara.m_Data.m_nScore, c.nScore);
    EXPECT_EQ(chara.m_nLife, c.nLife);
    EXPECT_EQ(def.m_nScore, 70);
    ASSERT_EQ(f.m_Scene.m_Groups.At(3).size(), 1u);
    EXPECT_EQ(f.m_Scene.m_Groups.At(3).front(), &g_Charas.front());
  }
}

// A summon into a wall or a solid character does not appear and takes no serial.
TEST(Spawning, BlockedSummonTakesNoSerial) {
  for (int bSolidChara = 0; bSolidChara < 2; ++bSolidChara) {
    SCOPED_TRACE(bSolidChara ? "solid character" : "wall");
    StageFixture f(bSolidChara ? GridWith({}) : GridWith({{20, 20}}));
    if (bSolidChara) {
      cChara& solid = f.AddChara(640, 640, 32, 32);
      solid.m_Data.m_bBlockChara = 1;
    }
    const std::size_t nBefore = g_Charas.size();
    cCharaData def;
    int nSerial = 11;
    f.m_Scene.SpawnCharaAt(g_Charas, 640, 640, 1, 0, cEdShot(), def, nSerial);
    EXPECT_EQ(g_Charas.size(), nBefore);
    EXPECT_EQ(nSerial, 11);
    EXPECT_EQ(f.m_Scene.m_Groups.At(1).size(), nBefore);
    // One cell further on it appears.
    f.m_Scene.SpawnCharaAt(g_Charas, 640, 704, 1, 0, cEdShot(), def, nSerial);
    EXPECT_EQ(g_Charas.size(), nBefore + 1);
    EXPECT_EQ(nSerial, 12);
  }
}

TEST(Spawning, SummonedItemTakesItsOffsetsAndLife) {
  StageFixture f({}, 40, 30, 2);
  cItemData def;
  def.m_nGraphicNumber = 4;
  def.m_nReserved1 = 5;
  def.m_nReserved2 = 6;
  cEdShot params;
  params.m_bLimitedLife = 1;
  params.m_nLifeTime = 5;
  int nSerial = 0;
  f.m_Scene.SpawnItemAt(g_Items, 640, 640, params, def, nSerial);
  f.m_Scene.SpawnItemAt(g_Items, 1e9, 640, params, def, nSerial);
  ASSERT_EQ(g_Items.size(), 1u);
  EXPECT_EQ(nSerial, 1);
  EXPECT_EQ(g_Items.front().m_dX, 640 + 2 + 5);
  EXPECT_EQ(g_Items.front().m_dY, 640 + 2 + 6);
  EXPECT_EQ(g_Items.front().m_dBottom, 640 + 2 + 6 + 27);
  EXPECT_EQ(g_Items.front().m_nLife, 60);
}

// Team numbers outside 0..7 go through the checked team lists: reported, and list 0 used.
class SpawningBadInput : public logtest::LogFixture {};

TEST_F(SpawningBadInput, SummonOfTeamOutsideTheListsIsReportedNotACrash) {
  StageFixture f;
  cCharaData def;
  int nSerial = 0;
  f.m_Scene.SpawnCharaAt(g_Charas, 640, 640, 9, 0, cEdShot(), def, nSerial);
  ASSERT_EQ(g_Charas.size(), 1u);
  EXPECT_EQ(f.m_Scene.m_Groups.At(0).size(), 1u);
  f.m_Scene.EraseCharaNode(g_Charas.front());
  EXPECT_TRUE(g_Charas.empty());
  EXPECT_TRUE(f.m_Scene.m_Groups[0].empty());
  const std::vector<std::string> lines = ReportLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("err V[9] ( 8 ,", 0), 0u) << lines.front();
}

// ---- Summoned blocks.

class ChangeBlockTest : public ::testing::Test {
 protected:
  ChangeBlockTest() : f(GridWith({})) {
    m_Old.m_nGraphicNumber = 3;
    m_Old.m_nHitKind = BLOCK_HIT_SOLID;
    m_New.m_nGraphicNumber = 7;
    m_New.m_nHitKind = BLOCK_HIT_SOLID;
  }
  // A summon at map cell (20, 20).
  void Summon(int nMode, int bRefusePlayers = 0, int bRefuseCharas = 0) {
    cEdShot params;
    params.m_nBlockSummonMode = static_cast<signed char>(nMode);
    params.m_nSettingF = static_cast<unsigned char>(bRefusePlayers);
    params.m_nSettingG = static_cast<unsigned char>(bRefuseCharas);
    f.m_Scene.ChangeBlock(640, 640, params, m_New);
  }
  cBlockCell& Target() { return f.Cell(20, 20); }

  StageFixture f;
  cBlockData m_Old, m_New;
};

TEST_F(ChangeBlockTest, ModesReplaceEraseAndIgnoreOthers) {
  struct Case {
    int nMode;
    int nGraphic;
  };
  const Case cases[] = {{0, 7}, {1, 0}, {3, 3}, {-1, 3}};
  for (const Case& c : cases) {
    static_cast<cBlockData&>(Target()) = m_Old;
    Target().m_bSatisfied = 1;
    Summon(c.nMode);
    EXPECT_EQ(Target().m_nGraphicNumber, c.nGraphic) << c.nMode;
    EXPECT_EQ(Target().m_bSatisfied, c.nGraphic == 3 ? 1 : 0) << c.nMode;
  }
  // Erasing takes block 0 of the common palette.
  const cBlockData saved = g_CommonPalette.m_vBlockKinds.At(0);
  g_CommonPalette.m_vBlockKinds.At(0).m_nHitKind = BLOCK_HIT_NONE;
  static_cast<cBlockData&>(Target()) = m_Old;
  Summon(1);
  EXPECT_EQ(Target().m_nHitKind, BLOCK_HIT_NONE);
  g_CommonPalette.m_vBlockKinds.At(0) = saved;
}

TEST_F(ChangeBlockTest, ProtectedCellNeverChanges) {
  for (int nMode = 0; nMode < 3; ++nMode) {
    static_cast<cBlockData&>(Target()) = m_Old;
    Target().m_bFixed = 1;
    f.m_Scene.m_ToggledCells.clear();
    Summon(nMode);
    EXPECT_EQ(Target().m_nGraphicNumber, 3) << nMode;
    EXPECT_TRUE(f.m_Scene.m_ToggledCells.empty()) << nMode;
  }
}

// One launch toggles a cell once however many units land on it; the next launch toggles it back.
TEST_F(ChangeBlockTest, ToggleChangesACellOncePerLaunch) {
  f.m_Scene.m_ToggledCells.clear();
  Summon(2);
  EXPECT_EQ(Target().m_nGraphicNumber, 7);
  Summon(2);
  EXPECT_EQ(Target().m_nGraphicNumber, 7);
  EXPECT_EQ(f.m_Scene.m_ToggledCells, std::vector<int>{f.m_Scene.BlockIndex(20, 20)});
  f.m_Scene.m_ToggledCells.clear();  // the next launch
  Summon(2);
  EXPECT_EQ(Target().m_nGraphicNumber, 0);
}

// A refused cell keeps its old block and stays out of the toggled list, so a later unit of the
// same launch tries it again.
TEST_F(ChangeBlockTest, RefusedToggleIsRetriedInTheSameLaunch) {
  cPlayer& player = f.AddPlayer(650, 650);
  f.m_Scene.m_ToggledCells.clear();
  Summon(2, 1, 0);
  EXPECT_EQ(Target().m_nGraphicNumber, 0);
  EXPECT_TRUE(f.m_Scene.m_ToggledCells.empty());
  stagetest::SetBox(player, 400, 400, 16, 24);
  Summon(2, 1, 0);
  EXPECT_EQ(Target().m_nGraphicNumber, 7);
  EXPECT_EQ(f.m_Scene.m_ToggledCells.size(), 1u);
}

// A block on the player: with refusal for players the old cell stays (its satisfied flag too);
// otherwise the block is placed. Either way the player under it gets two updates of grace, unless
// it is dying, its team passes the block, or it is beside the cell.
TEST_F(ChangeBlockTest, BlockOnThePlayerRefusesOrGivesGrace) {
  struct Case {
    const char* name;
    int bRefuse;
    double x;
    int bDying, nPassTeam;
    int nGraphic, nGrace;
  };
  const Case cases[] = {
      {"refused", 1, 650, 0, -1, 3, 2},        {"placed", 0, 650, 0, -1, 7, 2},
      {"touching edge", 1, 671.9, 0, -1, 3, 2}, {"beside", 1, 672, 0, -1, 7, 0},
      {"dying", 1, 650, 1, -1, 7, 0},           {"team passes", 1, 650, 0, 0, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Players.clear();
    f.m_Scene.m_Groups.At(0).clear();
    cPlayer& player = f.AddPlayer(c.x, 650);
    player.m_bDying = c.bDying;
    static_cast<cBlockData&>(Target()) = m_Old;
    Target().m_bSatisfied = 1;
    m_New.m_nPassTeam = static_cast<signed char>(c.nPassTeam);
    Summon(0, c.bRefuse, 0);
    EXPECT_EQ(Target().m_nGraphicNumber, c.nGraphic);
    EXPECT_EQ(Target().m_bSatisfied, c.nGraphic == 3 ? 1 : 0);
    EXPECT_EQ(player.m_nCrushGrace, c.nGrace);
  }
}

TEST_F(ChangeBlockTest, CharactersRefuseOnlyWhenPresentAndAsked) {
  struct Case {
    int bAppeared, bRefuseCharas, bRefusePlayers;
    int nGraphic, nGrace;
  };
  const Case cases[] = {{1, 1, 0, 3, 2}, {1, 0, 1, 7, 2}, {0, 1, 0, 7, 0}};
  for (const Case& c : cases) {
    f.m_Scene.ClearWorld();
    cChara& chara = f.AddChara(650, 650, 16, 16);
    chara.m_bAppeared = c.bAppeared;
    static_cast<cBlockData&>(Target()) = m_Old;
    Summon(0, c.bRefusePlayers, c.bRefuseCharas);
    EXPECT_EQ(Target().m_nGraphicNumber, c.nGraphic) << c.bAppeared << c.bRefuseCharas;
    EXPECT_EQ(chara.m_nCrushGrace, c.nGrace) << c.bAppeared << c.bRefuseCharas;
  }
}

// A summon beyond the map changes nothing and does not fault.
TEST_F(ChangeBlockTest, SummonBeyondTheMapChangesNothing) {
  const double points[][2] = {{-1000, 640}, {640, -1000}, {1e9, 640}, {640, 1e12}, {-1e300, 0}};
  cEdShot params;
  for (const auto& p : points) f.m_Scene.ChangeBlock(p[0], p[1], params, m_New);
  for (const cBlockCell& cell : g_BlockMap) EXPECT_EQ(cell.m_nGraphicNumber, 0);
}

}  // namespace
