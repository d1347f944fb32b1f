#include "objects/shot.h"

#include <algorithm>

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

cShot::cShot(const cShot& src) : cGameObject(src), m_HitList(src.m_HitList) { LinkTarget(src.m_pTarget); }

cShot& cShot::operator=(const cShot& src) {
  if (this == &src) return *this;
  cGameObject::operator=(src);
  Unlink(*this);
  LinkTarget(src.m_pTarget);
  m_HitList = src.m_HitList;
  return *this;
}

void cShot::LinkTarget(cCharaBase* pTarget) {
  m_pTarget = pTarget;
  if (pTarget) pTarget->m_Shots.push_back(this);
}
