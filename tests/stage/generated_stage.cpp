/*
 * Builds a complete stage record in memory from a handful of options, so tests need no stage file.
 * Small helpers fill one record each (command, flow, character, block, item) from
 * default-constructed data, and MakeGeneratedStage places them by cell and pushes them into the
 * stage's lists. The result depends on the options alone: positions, teams and facings come from
 * loop counters, not from random numbers. UseDefaultDatabase is separate and writes the global
 * database and the tables derived from it.
 */
#include "stage/generated_stage.h"

#include <initializer_list>
#include <memory>

#include "data/command.h"
#include "data/database.h"
#include "data/edit_move.h"
#include "data/edit_shot.h"
#include "data/flow.h"

namespace stagetest {

namespace {

constexpr int kHeight = 15;
// Rows 13 and 14 are ground, so a character placed at kGroundRow - 1 = 12 stands directly on it.
constexpr int kGroundRow = 13;
// Movement directions and key-condition entries of the flows.
enum { DIR_FRONT = 0, DIR_LEFT = 2, DIR_RIGHT = 3 };
// These values are used as indices into cKeyCondData::m_Keys by KeyFlow, which does no range
// check.
enum { KEY_LEFT = 1, KEY_RIGHT = 2, KEY_BUTTON1 = 11, KEY_BUTTON2 = 12 };
// Block floor effects: conveyors.
enum { FLOOR_MOVE_LEFT = 4, FLOOR_MOVE_RIGHT = 5 };

cCommandData Command(int nKind, std::initializer_list<int> params = {}) {
  cCommandData c;
  c.m_nSet = 0;
  c.m_nKind = static_cast<signed char>(nKind);
  c.m_Params.assign(params.begin(), params.end());
  // The list always ends at the length this kind of command expects: missing parameters become 0
  // and surplus ones are cut off.
  c.m_Params.resize(static_cast<std::size_t>(CommandParamCount(0, nKind)), 0);
  return c;
}

cCommandData Move(int nKind, int nDirection, int nSpeed, int nTime) {
  cCommandData c = Command(nKind);
  c.m_pMove = std::make_shared<cEdMove>();
  c.m_pMove->m_nDirection = static_cast<signed char>(nDirection);
  c.m_pMove->m_nSpeed = static_cast<short>(nSpeed);
  c.m_nTime = static_cast<short>(nTime);
  return c;
}

// bHeld sets two fields together, the flow's m_bKeyLevel and the condition's m_bAnyTime. Walking
// passes true, while jump and shot pass false.
cFlowData KeyFlow(int nKey, bool bHeld, std::initializer_list<cCommandData> commands) {
  cFlowData f = NewListFlow();
  f.m_nTrigger = FLOW_TRIGGER_ALWAYS;
  f.m_bKeyLevel = bHeld ? 1 : 0;
  cKeyCondData k;
  k.m_Keys[static_cast<std::size_t>(nKey)] = KEYCOND_PRESSED;
  k.m_bAnyTime = bHeld ? 1 : 0;
  f.m_KeyConds.push_back(k);
  f.m_Commands.assign(commands.begin(), commands.end());
  return f;
}

cFlowData AlwaysFlow(std::initializer_list<cCommandData> commands) {
  cFlowData f = NewListFlow();
  f.m_nTrigger = FLOW_TRIGGER_ALWAYS;
  f.m_Commands.assign(commands.begin(), commands.end());
  return f;
}

cCharaData Hero(int x, int y, int nHP) {
  cCharaData c;
  c.m_strName = "hero";
  c.m_nFaction = CHARA_FACTION_PLAYER;
  c.m_nTeam = 0;
  c.m_nGraphicKind = 1;
  c.m_nGraphicNumber = 1;
  c.m_nFacing = 1;
  c.m_bFixedFacing = 0;
  c.m_nMaxHP = nHP;
  c.m_nActiveRange = 3;
  c.m_nCarriedItem = -1;
  c.m_Flows.push_back(KeyFlow(KEY_LEFT, true, {Move(CMD_MOVE_LINE, DIR_LEFT, 25, 0)}));
  c.m_Flows.push_back(KeyFlow(KEY_RIGHT, true, {Move(CMD_MOVE_LINE, DIR_RIGHT, 25, 0)}));
  cCommandData jump = Command(CMD_JUMP, {1, 0, 9, 0, 0});
  jump.m_nTime = 3;
  c.m_Flows.push_back(KeyFlow(KEY_BUTTON1, false, {jump}));
  cCommandData shot = Command(CMD_SHOT);
  shot.m_pShot = std::make_shared<cEdShot>();
  shot.m_pShot->m_nShotCount = 1;
  shot.m_pShot->m_nDirection = DIR_FRONT;
  shot.m_pShot->m_nGraphic = 1;
  shot.m_pShot->m_nSpeed = 70;
  shot.m_pShot->m_nPower = 1;
  shot.m_pShot->m_bLimitedLife = 1;
  shot.m_pShot->m_nLifeTime = 8;
  shot.m_nTime = 3;
  c.m_Flows.push_back(KeyFlow(KEY_BUTTON2, false, {shot}));
  c.m_nX = static_cast<short>(x);
  c.m_nY = static_cast<short>(y);
  return c;
}

// A walker of a team that hurts what it touches; solid ones carry others.
cCharaData Walker(int nTeam, int x, int y, int nFacing, int nActiveRange, bool bSolid, bool bFlows) {
  cCharaData c;
  c.m_strName = bSolid ? "lift" : "walker";
  c.m_nFaction = CHARA_FACTION_COMPUTER;
  c.m_nTeam = static_cast<signed char>(nTeam);
  c.m_nGraphicKind = 1;
  c.m_nGraphicNumber = 2;
  c.m_nFacing = static_cast<signed char>(nFacing);
  c.m_bFixedFacing = 0;
  c.m_nMaxHP = 3;
  c.m_nContactPower = 1;
  c.m_nContactImpact = 2;
  c.m_nScore = 10;
  c.m_bBlockChara = bSolid ? 1 : 0;
  c.m_nActiveRange = static_cast<signed char>(nActiveRange);
  c.m_nCarriedItem = -1;
  // Without this flow the character has no commands at all. Solid ones get half the walkers'
  // speed, 5 against 10.
  if (bFlows) c.m_Flows.push_back(AlwaysFlow({Move(CMD_MOVE_GROUND, DIR_FRONT, bSolid ? 5 : 10, 10)}));
  c.m_nX = static_cast<short>(x);
  c.m_nY = static_cast<short>(y);
  return c;
}

cBlockData Block(int x, int y, int nFloorEffect = 0) {
  cBlockData b;
  b.m_nGraphicKind = 0;
  b.m_nGraphicNumber = 1;
  b.m_nHitKind = BLOCK_HIT_SOLID;
  b.m_nFloorEffect = static_cast<signed char>(nFloorEffect);
  // A plain block keeps effect value 0; only conveyors get 10.
  b.m_nEffectValue = nFloorEffect ? 10 : 0;
  b.m_nX = static_cast<short>(x);
  b.m_nY = static_cast<short>(y);
  return b;
}

cItemData Item(int x, int y) {
  cItemData i;
  i.m_strName = "coin";
  i.m_nGraphicKind = 2;
  i.m_nGraphicNumber = 1;
  i.m_nTakeMode = ITEM_TAKE_ONCE;
  i.m_nX = static_cast<short>(x);
  i.m_nY = static_cast<short>(y);
  return i;
}

}  // namespace

// With nCharas above 0 the width must exceed 8 cells, because width - 8 is a divisor below. Solids
// and free items are not wrapped, so their last columns, 10 + 12 * (nSolids - 1) and 3 + 4 *
// (nItems - 1), must also fit: 22 and 23 with the defaults.
cStageData MakeGeneratedStage(const GeneratedStageOptions& o) {
  cStageData s;
  s.ClearToDefaults();
  s.m_nWidth = o.nWidth;
  s.m_nHeight = kHeight;
  s.m_nPixelWidth = o.nWidth * 32;
  s.m_nPixelHeight = kHeight * 32;
  s.m_bTimeLimit = 1;
  s.m_nTimeLimit = 999;
  s.m_bStartPicture1 = 0;
  s.m_bStartPicture2 = 0;
  s.m_nHitCheckLevel = o.nHitCheckLevel;
  s.m_nTeamHitLevel = o.nTeamHitLevel;
  s.m_bOnScreenOnly = o.bOnScreenOnly;
  // At 0 or below, both scroll fields keep what ClearToDefaults gave them.
  if (o.nAutoScrollX > 0) {
    s.m_nScrollModeX = 1;
    s.m_nAutoScrollX = o.nAutoScrollX;
  }
  s.m_vBackgrounds.clear();

  // Ground with conveyors both ways, a ceiling ledge and an item block carrying a coin kind.
  for (int x = 0; x < o.nWidth; ++x) {
    // The pattern repeats every 16 columns: remainders 6 to 8 move right, 11 and 12 move left.
    // Column 22 gives 6, so right; column 28 gives 12, so left.
    const int nEffect = (x % 16 >= 6 && x % 16 < 9)     ? FLOOR_MOVE_RIGHT
                        : (x % 16 >= 11 && x % 16 < 13) ? FLOOR_MOVE_LEFT
                                                        : 0;
    s.m_vBlocks.push_back(Block(x, kGroundRow, nEffect));
    s.m_vBlocks.push_back(Block(x, kGroundRow + 1));
  }
  for (int x = 4; x < 9 && x < o.nWidth; ++x) s.m_vBlocks.push_back(Block(x, 9));
  s.m_vItemKinds.push_back(Item(0, 0));
  cBlockData itemBlock = Block(6, 9);
  itemBlock.m_nItemSelector = 2;
  // Points at the coin kind pushed just above. Pushing another kind in between would make it point
  // at that one.
  itemBlock.m_nItemIndex = static_cast<short>(s.m_vItemKinds.size() - 1);
  s.m_vBlocks.push_back(itemBlock);

  s.m_vCharas.push_back(Hero(2, kGroundRow - 1, o.nHeroHP));
  // Pairs of walkers of teams 1 and 2 facing each other, so that they meet.
  for (int i = 0; i < o.nCharas; ++i) {
    const int nTeam = 1 + (i % 2);
    // Walkers 0 and 1 stand at x 5 and 6, walkers 2 and 3 at 6 and 7. At width 80 a row takes 72
    // pairs, so walker 144 is back at x 5, one row higher. The last column used is width - 3, and
    // after eight rows the placement starts again at the bottom.
    const int x = 5 + (i / 2) % (o.nWidth - 8) + (i % 2);
    const int y = kGroundRow - 1 - (i / (2 * (o.nWidth - 8))) % 8;
    s.m_vCharas.push_back(Walker(nTeam, x, y, nTeam == 1 ? 1 : 0, o.nActiveRange, false, o.bWalkerFlows));
  }
  for (int i = 0; i < o.nSolids; ++i) {
    s.m_vCharas.push_back(Walker(1 + (i % 2), 10 + 12 * i, kGroundRow - 1, i % 2, o.nActiveRange, true, o.bWalkerFlows));
  }
  for (int i = 0; i < o.nItems; ++i) s.m_vItems.push_back(Item(3 + 4 * i, kGroundRow - 2));
  // Comes last so that it sees the filled lists; anything pushed after it would not be normalised.
  s.NormalizeStage();
  return s;
}

void UseDefaultDatabase() {
  // Has to come first, since the calls below derive their tables from the database's contents.
  g_Database.SetDefault();
  g_Database.MakeReversedEffectTables();
  g_Database.BuildAnimeTables(g_AnimePatterns);
  g_Database.BuildEffectTables(g_EffectPatterns);
  g_Database.BuildCharaEffectTables(g_CharaEffectParam, g_CharaEffectParamRev);
  g_Database.BuildScrEffectTables(g_ScreenEffectParam, g_ScreenEffectParamRev);
}

}  // namespace stagetest
