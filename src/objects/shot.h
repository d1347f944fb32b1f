// Shots and swords: the root object with its target link, kept for the orbits that aim at or
// follow the target (the target lists the shot among its linked shots), and what the stage's hit
// tests read.
#pragma once
#include <list>

#include "objects/game_object.h"

class cCharaBase;

class cShot : public cGameObject {
 public:
  cShot() = default;
  // Leaves the target's linked-shot list.
  ~cShot() override;
  // A copy is linked to the same target, so that the target's death clears its link too.
  cShot(const cShot& src);
  cShot& operator=(const cShot& src);

  // Sets the target and enters the shot into its linked shots.
  void LinkTarget(cCharaBase* pTarget);

  cCharaBase* m_pTarget = nullptr;
  std::list<int> m_HitList;  // serials of the characters already hit (piercing shots and swords)
};
