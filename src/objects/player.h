// The character the user steers. Player 0 is the player of every single-player rule.
#pragma once
#include <list>
#include <vector>

#include "data/command.h"
#include "objects/chara_base.h"

class cKeyInput;

// A debug overlay of one of the player's boxes: kind 0 the hit box, 1 the chara-versus-chara box,
// 2 the pickup box, 3 the shot box; the draw mode and colour choice of the stage record; the
// screen rectangle and the colour counter belong to the drawing.
struct BOXOVERLAY {
  int nKind = 0;
  int nDrawMode = 0;  // 0 hidden, 1 filled, 2 outline
  int nColor = 0;
  int nScreenX = 0, nScreenY = 0;
  int nWidth = 0, nHeight = 0;
  int nCounter = 0;
};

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
  // One horizontal step: 0 (the fit's code is not reported).
  int MoveX() override;
  // One vertical step: the contact code of MoveYCapped (before the fit); a walking player's 5 and
  // 6 as 7 (fell out of the stage).
  int MoveY() override;
  // The flows of one sub-step, then the pending flow changes; 1 when HP <= 0.
  int Update(int bDying) override;
  // The jump command's step (the jump state machine); always 0.
  int StartJump(cCmdRun& cmd) override;
  // The four debug overlays, sorted by kind.
  void BuildBoxOverlays();

  // Set-up from a definition at an origin, under the serial the caller has given (a size factor 0
  // becomes 1 in the given definition), the box overlays built.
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
  // The character, then the box overlays that are switched on (object_drawing.cpp).
  void Draw(DDSURFACEDATA* lpSD, int bNoAdvance) override;
  // The stage's darkness laid over the screen with the hole on the player's light.
  void DrawLight(DDSURFACEDATA* lpSD);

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
  cArray<BOXOVERLAY> m_BoxOverlays;
  std::vector<cCommandData> m_PendingFlowChanges;  // item flow changes queued while the flows run

 private:
  void CopyPlayerMembers(const cPlayer& src);
};
