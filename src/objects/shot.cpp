#include "objects/shot.h"

#include <algorithm>

#include "objects/chara_base.h"

cShot::~cShot() {
  if (!m_pTarget) return;
  cArray<cShot*>& shots = m_pTarget->m_Shots;
  shots.erase(std::remove(shots.begin(), shots.end(), this), shots.end());
}

void cShot::LinkTarget(cCharaBase* pTarget) {
  m_pTarget = pTarget;
  if (pTarget) pTarget->m_Shots.push_back(this);
}
