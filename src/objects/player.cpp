#include "objects/player.h"

#include <algorithm>

#include "base/numeric.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

cStageContext& Stage() { return *g_pStageScene; }

void ScaleBox(HITBOX& box, int nFactor) {
  box.nOffsetX = nFactor * box.nBaseOffsetX;
  box.nOffsetY = nFactor * box.nBaseOffsetY;
  box.nWidth = nFactor * box.nBaseWidth;
  box.nHeight = nFactor * box.nBaseHeight;
}

void PlaceBoxX(HITBOX& box, int x) {
  box.rect.left = x + box.nOffsetX;
  box.rect.right = box.rect.left + box.nWidth - 1;
}

void PlaceBoxY(HITBOX& box, int y) {
  box.rect.top = y + box.nOffsetY;
  box.rect.bottom = box.rect.top + box.nHeight - 1;
}

// The view follows a position unless the axis scrolls by itself; it stays inside the scroll range.
void FollowWithView(cScrollAxis& axis, double dPos, int nHalfView, int nHitSize) {
  if (axis.IsScrolling()) return;
  axis.m_dPos = dPos - (nHalfView - (nHitSize >> 1));
  const double dUpper = axis.m_nMax - axis.m_nView;
  if (axis.m_dPos > dUpper) axis.m_dPos = dUpper;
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

int cPlayer::FitX() {
  FollowWithView(Stage().m_AxisX, m_dX, 320, m_nHitW);
  return ClampX(m_bNoGravity ? 0 : 1);
}

int cPlayer::FitY() {
  FollowWithView(Stage().m_AxisY, m_dY, 240, m_nHitH);
  return ClampY(m_bNoGravity ? 0 : 1);
}

void cPlayer::UpdateScreenPos() {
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

int cPlayer::IsNewItemContact(int nSerial) const {
  return std::find(m_TouchedItems.begin(), m_TouchedItems.end(), nSerial) == m_TouchedItems.end();
}

void cPlayer::ForgetItemContact(int nSerial) { m_TouchedItems.remove(nSerial); }
