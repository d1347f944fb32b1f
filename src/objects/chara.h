// A computer character: every character placed in a stage or summoned during play. It adds to the
// character base the item it carries, its set-up from a placement, its boxes and its steps, and the
// appearance rule that decides when it acts.
#pragma once
#include "objects/chara_base.h"
#include "objects/item.h"

class cChara : public cCharaBase {
 public:
  cChara() = default;
  cChara(const cChara& src);
  cChara& operator=(const cChara& src);

  void ScaleBoxes(int nFactor) override;
  void UpdateBoxesX() override;
  void UpdateBoxesY() override;
  cItem* GetCarriedItem() override { return m_Item.m_nGraphicId != 0 ? &m_Item : nullptr; }
  int FitX() override { return ClampX(2); }
  int FitY() override { return ClampY(2); }

  // Set-up from a definition (a size factor 0 becomes 1 in the given definition); pItem, when
  // given, is copied as the carried item.
  void Create(int nSerial, cCharaData& def, const cItem* pItem, double dOriginX, double dOriginY, short n);
  void PlaceAtCell(int cx, int cy);
  // The root rectangle overlaps the given one, edges included.
  int OverlapsRect(double left, double top, double right, double bottom) const;
  // The appearance rule over the stage's appear-group bytes.
  int UpdateOnScreen(cArray<unsigned char>& groups);
  int CheckAppear(const cArray<unsigned char>& groups);
  // The steps of a sub-step: the contact code of MoveXCapped / MoveYCapped (before the fit), 3 as
  // 4 on x (removed silently); on y without gravity 3 and 6 as 8, with gravity 5 and 6 as 7 (fatal).
  int MoveX() override;
  int MoveY() override;
  // The flows of one sub-step; 1 when the character dies (HP <= 0) or vanished.
  int Update(int bDying) override;
  // The jump command's start: refused with the first of falling, jump lock, knock-back, air steps.
  int StartJump(cCmdRun& cmd) override;
  // The blinking icon of a carried item with its mark switched on (object_drawing.cpp).
  void DrawMark(DDSURFACEDATA* lpSD);

  // On screen on the axes it checks (the root's m_bOnScreen is the stage's on-screen flag).
  int m_bOnScreenAxes = 0;
  int m_bActive = 0;
  cItem m_Item;
  int m_nMarkBlink = 0;
  int m_bSkipScreenX = 0, m_bSkipScreenY = 0;
  int m_bEverActive = 0;
  int m_bErased = 0;  // left the stage's lists while a walk of the character list runs
};
