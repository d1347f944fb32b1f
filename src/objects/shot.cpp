#include "objects/shot.h"

#include <algorithm>

#include "base/numeric.h"
#include "objects/chara_base.h"

namespace {

void Unlink(cShot& shot) {
  if (!shot.m_pTarget) return;
  cArray<cShot*>& shots = shot.m_pTarget->m_Shots;
  shots.erase(std::remove(shots.begin(), shots.end(), &shot), shots.end());
  shot.m_pTarget = nullptr;
}

}  // namespace

cShot::~cShot() { Unlink(*this); }

cShot::cShot(const cShot& src)
    : cGameObject(src),
      m_Orbit(src.m_Orbit),
      m_bIsShot(src.m_bIsShot),
      m_AttackRect(src.m_AttackRect),
      m_AttackBox(src.m_AttackBox),
      m_BaseAttackBox(src.m_BaseAttackBox),
      m_HitList(src.m_HitList),
      m_LaunchParams(src.m_LaunchParams) {
  LinkTarget(src.m_pTarget);
}

cShot& cShot::operator=(const cShot& src) {
  if (this == &src) return *this;
  cGameObject::operator=(src);
  Unlink(*this);
  LinkTarget(src.m_pTarget);
  m_bIsShot = src.m_bIsShot;
  m_AttackRect = src.m_AttackRect;
  m_AttackBox = src.m_AttackBox;
  m_BaseAttackBox = src.m_BaseAttackBox;
  m_HitList = src.m_HitList;
  m_LaunchParams = src.m_LaunchParams;
  m_Orbit = src.m_Orbit;
  return *this;
}

void cShot::ScaleBoxes(int nFactor) {
  m_AttackBox.nOffsetX = nFactor * m_BaseAttackBox.nOffsetX;
  m_AttackBox.nOffsetY = nFactor * m_BaseAttackBox.nOffsetY;
  m_AttackBox.nWidth = nFactor * m_BaseAttackBox.nWidth;
  m_AttackBox.nHeight = nFactor * m_BaseAttackBox.nHeight;
}

void cShot::UpdateBoxesX() {
  m_AttackRect.left = TruncToInt(m_dX) + m_AttackBox.nOffsetX;
  m_AttackRect.right = m_AttackRect.left + m_AttackBox.nWidth - 1;
}

void cShot::UpdateBoxesY() {
  m_AttackRect.top = TruncToInt(m_dY) + m_AttackBox.nOffsetY;
  m_AttackRect.bottom = m_AttackRect.top + m_AttackBox.nHeight - 1;
}

void cShot::LinkTarget(cCharaBase* pTarget) {
  m_pTarget = pTarget;
  if (pTarget) pTarget->m_Shots.push_back(this);
}
