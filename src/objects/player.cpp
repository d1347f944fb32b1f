/*
 * Sets the player up from a definition, lays out its hit, shot and pickup boxes, and keeps boxes,
 * view and screen rectangle in step with its position. Create runs the base set-up, then
 * SetMoveType for the unscaled boxes, then the size factor, and starts the flows last. Each box
 * keeps base values beside its current ones, so scaling can be repeated without adding up. FitX
 * and FitY move the stage's scroll axes, so a stage scene must exist before they or
 * UpdateScreenPos run.
 */
#include "objects/player.h"

#include <algorithm>

#include "base/key_input.h"
#include "base/numeric.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

cStageContext& Stage() { return *g_pStageScene; }

// Multiplies from the base values, not the current ones: a factor of 2 set twice still gives twice
// the base size.
void ScaleBox(HITBOX& box, int nFactor) {
  box.nOffsetX = nFactor * box.nBaseOffsetX;
  box.nOffsetY = nFactor * box.nBaseOffsetY;
  box.nWidth = nFactor * box.nBaseWidth;
  box.nHeight = nFactor * box.nBaseHeight;
}

// The right edge is inclusive: x 100, offset 4 and width 24 give 104 to 127.
void PlaceBoxX(HITBOX& box, int x) {
  box.rect.left = x + box.nOffsetX;
  box.rect.right = box.rect.left + box.nWidth - 1;
}

void PlaceBoxY(HITBOX& box, int y) {
  box.rect.top = y + box.nOffsetY;
  box.rect.bottom = box.rect.top + box.nHeight - 1;
}

// The view follows a position unless the axis scrolls by itself; it stays inside the scroll range.
// An auto-scrolling axis pinned at its end stays there: following the player from there would
// throw the view back and let the scroll run over the same stretch again.
void FollowWithView(cScrollAxis& axis, double dPos, int nHalfView, int nHitSize) {
  if (axis.m_bAuto || axis.IsScrolling()) return;
  // Centres the view on the middle of the hit box: at position 1000 with size 32 and half view 320
  // the view starts at 696, and the middle, 1016, lies 320 further on.
  axis.m_dPos = dPos - (nHalfView - (nHitSize >> 1));
  const double dUpper = axis.m_nMax - axis.m_nView;
  if (axis.m_dPos > dUpper) axis.m_dPos = dUpper;
  // Tested last, so the lower bound wins when the scroll range is shorter than the view.
  if (axis.m_dPos < axis.m_nMin) axis.m_dPos = axis.m_nMin;
}

}  // namespace

cPlayer::cPlayer(const cPlayer& src) : cCharaBase(src) { CopyPlayerMembers(src); }

cPlayer& cPlayer::operator=(const cPlayer& src) {
  if (this == &src) return *this;
  CopyCharaFrom(src);
  CopyPlayerMembers(src);
  return *this;
}

// Shared by the copy constructor and the assignment. A new member has to be added here, or copies
// silently miss it. The input pointer is copied as a pointer, so both players then read the same
// input.
void cPlayer::CopyPlayerMembers(const cPlayer& src) {
  m_pInput = src.m_pInput;
  m_nRiseSteps = src.m_nRiseSteps;
  m_bJumpReady = src.m_bJumpReady;
  m_bNoJump = src.m_bNoJump;
  m_dFloorSpeedBase = src.m_dFloorSpeedBase;
  m_bJumpHandled = src.m_bJumpHandled;
  m_TouchedItems = src.m_TouchedItems;
  m_nFloorEffect = src.m_nFloorEffect;
  m_dFloorEffectValue = src.m_dFloorEffectValue;
  m_nFloorEffectTime = src.m_nFloorEffectTime;
  m_nItemBlockWait = src.m_nItemBlockWait;
  m_PickupBox = src.m_PickupBox;
  m_BoxOverlays = src.m_BoxOverlays;
  m_PendingFlowChanges = src.m_PendingFlowChanges;
}

void cPlayer::ScaleBoxes(int nFactor) {
  ScaleBox(m_HitBox, nFactor);
  ScaleBox(m_ShotBox, nFactor);
  ScaleBox(m_PickupBox, nFactor);
}

void cPlayer::UpdateBoxesX() {
  const int x = TruncToInt(m_dX);
  PlaceBoxX(m_HitBox, x);
  PlaceBoxX(m_ShotBox, x);
  PlaceBoxX(m_PickupBox, x);
}

void cPlayer::UpdateBoxesY() {
  const int y = TruncToInt(m_dY);
  PlaceBoxY(m_HitBox, y);
  PlaceBoxY(m_ShotBox, y);
  PlaceBoxY(m_PickupBox, y);
}

// The view is placed from the position as it stands before ClampX limits it; 320 is half the
// view's width.
int cPlayer::FitX() {
  FollowWithView(Stage().m_AxisX, m_dX, 320, m_nHitW);
  return ClampX(m_bNoGravity ? 0 : 1);
}

int cPlayer::FitY() {
  FollowWithView(Stage().m_AxisY, m_dY, 240, m_nHitH);
  return ClampY(m_bNoGravity ? 0 : 1);
}

void cPlayer::UpdateScreenPos() {
  // While an axis scrolls by itself, position and view are truncated separately; otherwise their
  // difference is truncated once. Position 100.6 and view 50.8 with offset 0 give 50 the first way
  // and 49 the second.
  const cStageContext& stage = Stage();
  if (stage.m_AxisX.IsScrolling()) {
    m_nScreenLeft = TruncToInt(m_dX) - TruncToInt(stage.m_AxisX.m_dPos) - m_nGraphicOffsetX;
  } else {
    m_nScreenLeft = TruncToInt(m_dX - stage.m_AxisX.m_dPos - m_nGraphicOffsetX);
  }
  m_nScreenRight = m_nScreenLeft + m_nCellW - 1;
  if (stage.m_AxisY.IsScrolling()) {
    m_nScreenTop = TruncToInt(m_dY) - TruncToInt(stage.m_AxisY.m_dPos) - m_nGraphicOffsetY;
  } else {
    m_nScreenTop = TruncToInt(m_dY - stage.m_AxisY.m_dPos - m_nGraphicOffsetY);
  }
  m_nScreenBottom = m_nScreenTop + m_nCellH - 1;
}

// Only looks the serial up; recording a contact is left to the caller.
int cPlayer::IsNewItemContact(int nSerial) const {
  return std::find(m_TouchedItems.begin(), m_TouchedItems.end(), nSerial) == m_TouchedItems.end();
}

void cPlayer::ForgetItemContact(int nSerial) { m_TouchedItems.remove(nSerial); }

namespace {

// Sets base and current values alike, which leaves the box at factor 1 until ScaleBox runs.
void SetBox(HITBOX& box, int offX, int offY, int w, int h) {
  box.nOffsetX = box.nBaseOffsetX = offX;
  box.nOffsetY = box.nBaseOffsetY = offY;
  box.nWidth = box.nBaseWidth = w;
  box.nHeight = box.nBaseHeight = h;
}

}  // namespace

void cPlayer::Create(cCharaData& def, double dOriginX, double dOriginY) {
  if (def.m_nSizeFactor == 0) def.m_nSizeFactor = 1;
  Init(&def, dOriginX, dOriginY, 0);
  int offX = 0, offY = 0, w = 0, h = 0;
  CalcHitBox(offX, offY, w, h);
  // The caller has given the player its serial.
  cGameObject::Init(m_nSerial, m_Data.m_nFaction, m_Data.m_nInputPlayer, m_Data.m_nTeam, m_Data.m_nGraphicNumber,
                    nullptr, 0, offX, offY, w, h, 32, 32, 1, 0, 0);
  const int nInput = m_Data.m_nInputPlayer;
  // Stays null when there are no key inputs at all, so users of m_pInput have to test it.
  m_pInput = g_KeyInput.empty() ? nullptr : &g_KeyInput.At(nInput);
  // Laid out without scaling, because the next call applies the size factor.
  SetMoveType(m_Data.m_nFlying, 0);
  SetSizeFactor(m_Data.m_nSizeFactor, 1);
  m_nFacing = m_Data.m_nFacing;
  m_nRiseSteps = 0;
  m_bNoJump = 0;
  m_bJumpLock = 0;
  m_bJumpReady = 1;
  m_nFloorEffectTime = 0;
  m_nItemBlockWait = 0;
  m_dFloorSpeedBase = 4 / g_StageData.m_dSubSteps;
  // Built again because the overlays copy the box sizes, and those made inside SetMoveType predate
  // the size factor.
  BuildBoxOverlays();
  m_TouchedItems.clear();
  SetFlows(m_Data.m_Flows, m_nFacing, 0, -1);
}

// Places the box in a 32-pixel cell, centred across and either centred or resting on the bottom. A
// 24 by 28 box gets offsets 4 and 4 at the bottom, or 4 and 2 when centred.
void cPlayer::CalcHitBox(int& offX, int& offY, int& w, int& h) const {
  const STAGEBOXES& boxes = g_StageData;
  const int W = m_bNoGravity ? boxes.m_nPlayerFlyCellW : boxes.m_nPlayerCellW;
  const int H = m_bNoGravity ? boxes.m_nPlayerFlyCellH : boxes.m_nPlayerCellH;
  const int bBottom = m_bNoGravity ? boxes.m_bPlayerFlyCellBottom : boxes.m_bPlayerCellBottom;
  offX = (32 - W) >> 1;
  offY = bBottom ? 32 - H : (32 - H) >> 1;
  w = W;
  h = H;
}

void cPlayer::SetMoveType(int nType, int bScale) {
  const int bWasFlying = m_bNoGravity;
  m_Data.m_nFlying = static_cast<signed char>(nType);
  cGameObject::SetMoveType(nType);
  // Only a real change between walking and flying gives the grace count; leaving flight also drops
  // all speed, so none of it carries over into walking.
  if (bWasFlying != m_bNoGravity) {
    m_nCrushGrace = 2;
    if (bWasFlying) {
      m_dVX = m_dVY = 0;
      m_dAddX = m_dAddY = 0;
    }
  }
  const STAGEBOXES& boxes = g_StageData;
  int offX = 0, offY = 0, w = 0, h = 0;
  CalcHitBox(offX, offY, w, h);
  m_nCellW = m_nBaseCellW = 32;
  m_nCellH = m_nBaseCellH = 32;
  m_nGraphicOffsetX = m_nBaseGraphicOffsetX = offX;
  m_nGraphicOffsetY = m_nBaseGraphicOffsetY = offY;
  m_nHitW = m_nBaseHitW = w;
  m_nHitH = m_nBaseHitH = h;
  switch (m_Data.m_nBodyBox) {
    case 0:
      if (m_bNoGravity) {
        SetHitBox(boxes.m_bPlayerFlyHitBottom, boxes.m_nPlayerFlyHitW, boxes.m_nPlayerFlyHitH);
      } else {
        SetHitBox(boxes.m_bPlayerHitBottom, boxes.m_nPlayerHitW, boxes.m_nPlayerHitH);
      }
      break;
    case 1: SetHitBox(0, boxes.m_nPlayerAttackW, boxes.m_nPlayerAttackH); break;
    case 2: SetHitBox(0, boxes.m_nPlayerShotHitW, boxes.m_nPlayerShotHitH); break;
    case 3: SetHitBox(0, 32, 32); break;
    default: break;
  }
  const int sw = boxes.m_nPlayerAttackW, sh = boxes.m_nPlayerAttackH;
  // Offsets count from the hit box's corner, hence the subtraction of offX and offY. A shot box 16
  // wide with offX 4 starts at 16 - 8 - 4 = 4, which centres it on the 32-pixel cell.
  SetBox(m_ShotBox, 16 - (sw >> 1) - offX, 16 - (sh >> 1) - offY, sw, sh);
  const int pw = boxes.m_nPlayerPickupW, ph = boxes.m_nPlayerPickupH;
  SetBox(m_PickupBox, 16 - (pw >> 1) - offX, 16 - (ph >> 1) - offY, pw, ph);
  // The sizes were just reset to their base values, so multiplying here cannot compound an earlier
  // factor.
  if (bScale) {
    const int f = m_Data.m_nSizeFactor == 0 ? 1 : m_Data.m_nSizeFactor;
    m_nCellW *= f;
    m_nCellH *= f;
    m_nGraphicOffsetX *= f;
    m_nGraphicOffsetY *= f;
    m_nHitW *= f;
    m_nHitH *= f;
    ScaleBoxes(f);
  }
  BuildBoxOverlays();
}
