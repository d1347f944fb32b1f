#include "objects/chara.h"

#include "base/numeric.h"

cChara::cChara(const cChara& src) : cCharaBase(src) {
  m_bOnScreenAxes = src.m_bOnScreenAxes;
  m_bActive = src.m_bActive;
  m_Item.CopyItemFrom(src.m_Item);
  m_nMarkBlink = src.m_nMarkBlink;
  m_bSkipScreenX = src.m_bSkipScreenX;
  m_bSkipScreenY = src.m_bSkipScreenY;
  m_bEverActive = src.m_bEverActive;
  m_bErased = src.m_bErased;
}

cChara& cChara::operator=(const cChara& src) {
  if (this == &src) return *this;
  cCharaBase::operator=(src);
  m_bOnScreenAxes = src.m_bOnScreenAxes;
  m_bActive = src.m_bActive;
  m_Item.CopyItemFrom(src.m_Item);
  m_nMarkBlink = src.m_nMarkBlink;
  m_bSkipScreenX = src.m_bSkipScreenX;
  m_bSkipScreenY = src.m_bSkipScreenY;
  m_bEverActive = src.m_bEverActive;
  m_bErased = src.m_bErased;
  return *this;
}

namespace {

void ScaleBox(HITBOX& box, int nFactor) {
  box.nOffsetX = nFactor * box.nBaseOffsetX;
  box.nOffsetY = nFactor * box.nBaseOffsetY;
  box.nWidth = nFactor * box.nBaseWidth;
  box.nHeight = nFactor * box.nBaseHeight;
}

void SolidBox(HITBOX& box, int w, int h) {
  box.nOffsetX = box.nOffsetY = 0;
  box.nWidth = w;
  box.nHeight = h;
}

void PlaceBoxX(HITBOX& box, double x) {
  box.rect.left = TruncToInt(x) + box.nOffsetX;
  box.rect.right = box.rect.left + box.nWidth - 1;
}

void PlaceBoxY(HITBOX& box, double y) {
  box.rect.top = TruncToInt(y) + box.nOffsetY;
  box.rect.bottom = box.rect.top + box.nHeight - 1;
}

}  // namespace

void cChara::ScaleBoxes(int nFactor) {
  if (m_Data.m_bBlockChara) {
    SolidBox(m_HitBox, m_nHitW, m_nHitH);
    SolidBox(m_ShotBox, m_nHitW, m_nHitH);
    return;
  }
  ScaleBox(m_HitBox, nFactor);
  ScaleBox(m_ShotBox, nFactor);
}

void cChara::UpdateBoxesX() {
  PlaceBoxX(m_HitBox, m_dX);
  PlaceBoxX(m_ShotBox, m_dX);
}

void cChara::UpdateBoxesY() {
  PlaceBoxY(m_HitBox, m_dY);
  PlaceBoxY(m_ShotBox, m_dY);
}

int cChara::OverlapsRect(double left, double top, double right, double bottom) const {
  return m_dX <= right && left <= m_dRight && m_dY <= bottom && top <= m_dBottom;
}
