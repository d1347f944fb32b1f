/*
 * Checks how a character evaluates its own state, its target's state and its distance to the
 * player. A shared setup puts one player on a test stage and saves the global scroll settings,
 * which the tests overwrite and which are put back afterwards. Each test fills the characters'
 * fields directly, builds a condition record and compares the returned 0 or 1 with a table row.
 * Boundary rows come in pairs one pixel apart, so an off-by-one error in a range changes a result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/condition.h"
#include "data/stage_data.h"
#include "objects/chara_base.h"
#include "test_chara.h"
#include "test_stage.h"

namespace {

using objtest::TestChara;
using objtest::TestStage;

// Fills the fields shared by the state conditions, narrowing each int to its stored type. nCompare
// also carries the negate flag and the inside/outside choice, depending on the test. Distance
// tests set m_nValue and m_nShape themselves afterwards.
cCondition Condition(int nKind, int nSubject, int nState, int nValue, int nCompare) {
  cCondition c;
  c.m_nKind = static_cast<signed char>(nKind);
  c.m_nSubject = static_cast<signed char>(nSubject);
  c.m_nStatus = static_cast<signed char>(nState);
  c.m_nIndex = static_cast<short>(nValue);
  c.m_nCompare = static_cast<signed char>(nCompare);
  return c;
}

class CharaConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scroll settings are global, so values left behind would reach later tests.
    m_nSavedX = g_StageData.m_nAutoScrollX;
    m_nSavedY = g_StageData.m_nAutoScrollY;
    stage.m_Players.push_back(&player);
    player.m_nFaction = 0;
    chara.m_nFaction = 1;
  }
  void TearDown() override {
    g_StageData.m_nAutoScrollX = m_nSavedX;
    g_StageData.m_nAutoScrollY = m_nSavedY;
  }

  // An object whose graphic starts at screen (x, y), w x h, with a graphic offset.
  static void Place(cCharaBase& c, int x, int y, int w, int h, int nOffset = 0) {
    // The right and bottom edges are inclusive: x 100 and w 32 with no offset give m_dX 420 and
    // m_dRight 451, which is screen 100..131.
    c.m_nCellW = w;
    c.m_nCellH = h;
    c.m_nGraphicOffsetX = nOffset;
    c.m_nGraphicOffsetY = nOffset;
    c.m_dX = 320 + x + nOffset;  // the test stage is scrolled to its first cell
    c.m_dY = 320 + y + nOffset;
    c.m_dRight = c.m_dX + w - 1;
    c.m_dBottom = c.m_dY + h - 1;
  }

  // Declared before both characters, so it is constructed first and destroyed last.
  TestStage stage{{}, 40, 30, 1};
  TestChara player;
  TestChara chara;

 private:
  int m_nSavedX = 0;
  int m_nSavedY = 0;
};

TEST_F(CharaConditionTest, StatusCondition2ComparesStatesAndScrollSettings) {
  g_StageData.m_nAutoScrollX = 30;
  g_StageData.m_nAutoScrollY = -5;
  chara.m_Data.m_nFlying = 2;
  // Zero must be compared as it is: if it were first raised to a factor of 1, the "0 <= 0" row
  // would turn false.
  chara.m_Data.m_nSizeFactor = 0;  // the byte as stored
  chara.m_Data.m_bFixedFacing = 1;
  TestChara target;
  target.m_Data.m_nInvincible = 1;
  struct Case {
    std::string name;
    int nSubject, nState, nValue, nCompare;
    bool bTarget;
    int nExpected;
  };
  // The comparison codes here are 0 ==, 1 !=, 2 >=, 3 <=, 4 > and 5 <. Rows with an unknown state
  // kind ask for "== 0", so reading such a kind as zero would wrongly give 1. The "subject 3" row
  // holds for the character itself, which shows that an unknown subject does not fall back to it.
  const std::vector<Case> cases = {
      {"scroll x >= 30", 2, 0, 30, 2, false, 1},
      {"scroll x > 30", 2, 0, 30, 4, false, 0},
      {"scroll y < 0", 2, 1, 0, 5, false, 1},
      {"system kind 2", 2, 2, 0, 0, false, 0},
      {"flying == 2", 0, 3, 2, 0, false, 1},
      {"flying != 2", 0, 3, 2, 1, false, 0},
      {"size byte 0 <= 0", 0, 5, 0, 3, false, 1},
      {"fixed facing == 1", 0, 2, 1, 0, false, 1},
      {"comparison 6", 0, 3, 2, 6, false, 0},
      {"state kind 0", 0, 0, 0, 0, false, 0},
      {"state kind 7", 0, 7, 0, 0, false, 0},
      {"no target", 1, 4, 0, 1, false, 0},
      {"target invincible", 1, 4, 1, 0, true, 1},
      {"subject 3", 3, 3, 2, 0, false, 0},
  };
  for (const Case& c : cases) {
    chara.m_pTarget = c.bTarget ? &target : nullptr;
    EXPECT_EQ(chara.TestStatusCondition2(Condition(5, c.nSubject, c.nState, c.nValue, c.nCompare)), c.nExpected)
        << c.name;
  }
}

TEST_F(CharaConditionTest, StatusCondition3ReadsFacingFootingAndScreen) {
  struct Case {
    std::string name;
    int nState, nNegate;
    int nFacing, nFlying, bOnChara, bJumping, bFalling;
    int nExpected;
  };
  // Standing on a solid character outweighs the falling flag but not flying. The last row is
  // negated and still expects 0, because an unknown state is rejected before the negation applies.
  const std::vector<Case> cases = {
      {"facing left", 0, 0, 0, 0, 0, 0, 0, 1},
      {"facing left, negated", 0, 1, 0, 0, 0, 0, 0, 0},
      {"facing right", 1, 0, 1, 0, 0, 0, 0, 1},
      {"standing", 2, 0, 0, 0, 0, 0, 0, 1},
      {"jumping", 2, 0, 0, 0, 0, 1, 0, 0},
      {"falling", 2, 0, 0, 0, 0, 0, 1, 0},
      {"falling on a solid character", 2, 0, 0, 0, 1, 0, 1, 1},
      {"flying on a solid character", 2, 0, 0, 1, 1, 0, 0, 0},
      {"flying, negated", 2, 1, 0, 1, 0, 0, 0, 1},
      {"unknown state", 4, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    chara.m_nFacing = c.nFacing;
    chara.m_Data.m_nFlying = static_cast<signed char>(c.nFlying);
    chara.m_bOnChara = c.bOnChara;
    chara.m_bJumping = c.bJumping;
    chara.m_bFalling = c.bFalling;
    EXPECT_EQ(chara.TestStatusCondition3(Condition(6, 0, c.nState, 0, c.nNegate)), c.nExpected) << c.name;
  }
  EXPECT_EQ(chara.TestStatusCondition3(Condition(6, 1, 0, 0, 1)), 0);  // no target: false, not negated

  // On screen: the computer side takes its stored flag, the player side tests its position.
  Place(chara, 2000, 2000, 32, 32);
  // Flag and position are made to disagree, so the result tells which one was read. The last check
  // swaps both: flag 0 at a visible position is true for faction 0.
  chara.m_bOnScreen = 1;
  EXPECT_EQ(chara.TestStatusCondition3(Condition(6, 0, 3, 0, 0)), 1);
  chara.m_nFaction = 0;
  EXPECT_EQ(chara.TestStatusCondition3(Condition(6, 0, 3, 0, 0)), 0);
  Place(chara, 100, 100, 32, 32);
  chara.m_bOnScreen = 0;
  EXPECT_EQ(chara.TestStatusCondition3(Condition(6, 0, 3, 0, 0)), 1);
}

TEST_F(CharaConditionTest, DistanceShapesAgainstPlayerZero) {
  // The character's graphic covers x 100..131 and y 100..131; its centre is (116, 116).
  struct Case {
    int nShape, nFacing, nHbl;
    int nPlayerX, nPlayerY;  // the player's 32 x 32 graphic, offset 0
    int nExpected;
  };
  // One unit of D is 16 pixels: with D 1 the range 100..131 becomes 84..147, so a player at 147
  // touches it and one at 148 does not. The centre pixel 116 belongs to both halves. For shapes 4
  // and 5 the facing still chooses the half, with facing right taking the lower one for shape 4.
  const std::vector<Case> cases = {
      // Shape 0: the character's own extent, D pixels wider.
      {0, 0, 0, 132, 0, 0}, {0, 0, 0, 131, 0, 1}, {0, 0, 0, 68, 0, 0}, {0, 0, 0, 69, 0, 1},
      {0, 0, 1, 147, 0, 1}, {0, 0, 1, 148, 0, 0}, {0, 0, 1, 52, 0, 0}, {0, 0, 1, 53, 0, 1},
      // Shape 1, in front: facing right from the centre, facing left up to the centre.
      {1, 1, 0, 117, 0, 1}, {1, 1, 0, 84, 0, 0}, {1, 1, 0, 85, 0, 1}, {1, 1, 0, 132, 0, 0},
      {1, 0, 0, 84, 0, 1}, {1, 0, 0, 117, 0, 0}, {1, 0, 0, 116, 0, 1}, {1, 0, 1, 53, 0, 1},
      // Shape 2, behind: the mirror of shape 1.
      {2, 1, 0, 84, 0, 1}, {2, 1, 0, 117, 0, 0}, {2, 0, 0, 117, 0, 1}, {2, 0, 0, 84, 0, 0},
      // Shapes 3 to 5 on y.
      {3, 0, 0, 0, 132, 0}, {3, 0, 0, 0, 131, 1}, {3, 0, 1, 0, 147, 1},
      {4, 1, 0, 0, 117, 1}, {4, 1, 0, 0, 84, 0}, {4, 0, 0, 0, 84, 1}, {4, 0, 0, 0, 117, 0},
      {5, 1, 0, 0, 84, 1}, {5, 1, 0, 0, 117, 0}, {5, 0, 0, 0, 117, 1}, {5, 0, 0, 0, 84, 0},
      // Only the shape's axis counts.
      {0, 0, 0, 110, 900, 1}, {3, 0, 0, 900, 110, 1},
      // Other shapes are never within, so "outside" holds.
      {7, 0, 5, 100, 100, 0}, {-1, 0, 5, 100, 100, 0},
  };
  Place(chara, 100, 100, 32, 32);
  for (const Case& c : cases) {
    chara.m_nFacing = c.nFacing;
    Place(player, c.nPlayerX, c.nPlayerY, 32, 32);
    cCondition cond = Condition(7, 0, 0, 0, 0);
    cond.m_nValue = c.nHbl;
    cond.m_nShape = static_cast<signed char>(c.nShape);
    const std::string name = "shape " + std::to_string(c.nShape) + " facing " + std::to_string(c.nFacing) + " D " +
                             std::to_string(c.nHbl) + " at " + std::to_string(c.nPlayerX) + "," +
                             std::to_string(c.nPlayerY);
    EXPECT_EQ(chara.TestDistanceCondition(cond), c.nExpected) << name;
    // Comparison 1 is the exact complement, even for unknown shapes, so the same row serves both
    // checks.
    cond.m_nCompare = 1;
    EXPECT_EQ(chara.TestDistanceCondition(cond), 1 - c.nExpected) << name << " outside";
    cond.m_nCompare = 2;
    EXPECT_EQ(chara.TestDistanceCondition(cond), 0) << name << " comparison 2";
  }
}

TEST_F(CharaConditionTest, ThePlayersRangeIsShrunkByItsGraphicOffset) {
  Place(chara, 100, 100, 32, 32);
  cCondition cond = Condition(7, 0, 0, 0, 0);
  cond.m_nShape = 0;
  // Graphic 128..167 with offset 4 on each side: 132..163, just clear of 131.
  Place(player, 128, 0, 40, 40, 4);
  // At 127 the shrunk range is 131..162 and shares pixel 131 with the character.
  EXPECT_EQ(chara.TestDistanceCondition(cond), 0);
  Place(player, 127, 0, 40, 40, 4);
  EXPECT_EQ(chara.TestDistanceCondition(cond), 1);
}

TEST_F(CharaConditionTest, TheCircleComparesHitBoxCentres) {
  chara.m_HitBox.rect = DRECT{100, 100, 131, 131};
  struct Case {
    int nHbl;
    DRECT player;
    int nExpected;
  };
  // The radius is 16 pixels per unit of D and inclusive. The diagonal rows prove a true circle:
  // 11.4 on both axes is about 16.12 pixels away and outside, though each axis alone is within 16.
  const std::vector<Case> cases = {
      {0, {100, 100, 131, 131}, 1},  // the same centre
      {0, {90, 90, 141, 141}, 1},    // another size, the same centre
      {0, {101, 100, 132, 131}, 0},
      {1, {116, 100, 147, 131}, 1},  // 16 pixels apart
      {1, {117, 100, 148, 131}, 0},
      {1, {100 + 11.3, 100 + 11.3, 131 + 11.3, 131 + 11.3}, 1},  // 15.98 diagonally
      {1, {100 + 11.4, 100 + 11.4, 131 + 11.4, 131 + 11.4}, 0},
  };
  for (const Case& c : cases) {
    player.m_HitBox.rect = c.player;
    cCondition cond = Condition(7, 0, 0, 0, 0);
    cond.m_nValue = c.nHbl;
    cond.m_nShape = 6;
    EXPECT_EQ(chara.TestDistanceCondition(cond), c.nExpected) << c.player.left << " D " << c.nHbl;
  }
  // Without a player even "outside" is false, unlike an unknown shape, where "outside" is true.
  stage.m_Players.clear();
  cCondition cond = Condition(7, 0, 0, 0, 1);
  cond.m_nShape = 6;
  EXPECT_EQ(chara.TestDistanceCondition(cond), 0);  // no player: false either way
}

}  // namespace
