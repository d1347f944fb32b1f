// What the game objects and the flows reach of stage play through g_pStageScene: the scroll axes,
// the current character, flow and command while flows are stepped, the request field, and the
// stage services they call. The stage-play scene derives from it.
#pragma once
#include "base/checked_array.h"
#include "stage/scroll_axis.h"

class cBlockCell;
class cCharaBase;
class cCmdRun;
class cFlowRun;
class cItem;
struct DRECT;

class cStageContext {
 public:
  cStageContext() = default;
  virtual ~cStageContext() = default;
  cStageContext(const cStageContext&) = delete;
  cStageContext& operator=(const cStageContext&) = delete;

  // The block-map cell at a column and row (margins included); null outside the map.
  virtual cBlockCell* GetBlockCell(int nColumn, int nRow) = 0;
  // The start conditions of a running flow of a character: 1 when they hold.
  virtual int CheckFlowConditions(cFlowRun& flow, cCharaBase& chara) = 0;
  // Gives an item to a player: 0 go on, 1 stage cleared, 2 the player died (or an item-command code).
  virtual int ApplyItem(cItem* pItem, cCharaBase* pPlayer) = 0;
  // Appends a hit effect of an effect number between two boxes at a size factor.
  virtual void AddHitEffect(int nEffect, const DRECT& a, const DRECT& b, int nScale) = 0;
  // The players (player 0 first) and the characters of the character list, in list order.
  virtual cArray<cCharaBase*> Players() = 0;
  virtual cArray<cCharaBase*> Charas() = 0;

  cScrollAxis m_AxisX;
  cScrollAxis m_AxisY;
  cCharaBase* m_pCurChara = nullptr;  // the character whose flows are stepped
  cFlowRun* m_pCurFlow = nullptr;     // its running flow
  cCmdRun* m_pCurCmd = nullptr;       // the command state of that flow
  int m_nRequest = 0;                 // 0 none, 1 stage clear, 2 kill the player
  int m_bCheckHp = 0;                 // test every HP at the next character step
  // The project's scroll-riding switch: a velocity toward a point takes the speeds of the
  // scrolling axes. Stage set-up copies it from the project's settings.
  int m_bScrollRiding = 0;
};
