// The character the user steers. Player 0 is the player of every single-player rule.
#pragma once
#include <list>
#include <vector>

#include "data/command.h"
#include "objects/chara_base.h"

class cKeyInput;

class cPlayer : public cCharaBase {
 public:
  cPlayer() = default;
  cPlayer(const cPlayer& src);
  cPlayer& operator=(const cPlayer& src);

  void ScaleBoxes(int nFactor) override;
  void UpdateBoxesX() override;
  void UpdateBoxesY() override;
  int FitX() override;
  int FitY() override;

  // Set-up from a definition at an origin, under the serial the caller has given (a size factor 0
  // becomes 1 in the given definition). The box overlays come with the box display.
  void Create(cCharaData& def, double dOriginX, double dOriginY);
  void CalcHitBox(int& offX, int& offY, int& w, int& h) const;
  void SetMoveType(int nType, int bScale);
  // The screen rectangle with the player's own rounding while an axis scrolls by itself.
  void UpdateScreenPos();
  void SavePrevStatus() { m_pPrevFloorCell = m_pLastFloorCell; }
  int IsNewItemContact(int nSerial) const;
  void ForgetItemContact(int nSerial);
  // Runs an item's command list on the player: 0, 1 stage clear, 2 the player is dead, or the
  // code of an item command.
  int RunItemCommands(const cArray<cCommandData>& commands);
  void AddNumberPopup(int nValue1, int nValue2, int nValue3);

  cKeyInput* m_pInput = nullptr;
  int m_nRiseSteps = 0;
  int m_bJumpReady = 1;
  int m_bNoJump = 0;
  double m_dFloorSpeedBase = 0;
  int m_bJumpHandled = 0;
  std::list<int> m_TouchedItems;
  int m_nFloorEffect = 0;
  double m_dFloorEffectValue = 0;
  int m_nFloorEffectTime = 0;
  int m_nItemBlockWait = 0;
  HITBOX m_PickupBox;
  std::vector<cCommandData> m_PendingFlowChanges;

 private:
  void CopyPlayerMembers(const cPlayer& src);
};
