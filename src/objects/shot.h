// Shots and swords: the root object with its target link, kept for the orbits that aim at or
// follow the target (the target lists the shot among its linked shots), and what the stage's hit
// tests read.
#pragma once
#include <list>

#include "data/edit_shot.h"
#include "objects/game_object.h"

class cCharaBase;

// The attack box inside the 16 x 16 cell.
struct ATTACKBOX {
  int nOffsetX = 0, nOffsetY = 0, nWidth = 0, nHeight = 0;
};

// The motion state a shot's orbit steers (shot_orbits.cpp). Speeds are pixels per sub-step.
struct SHOTORBIT {
  int nStepCount = 0;    // sub-steps since the orbit started (swords: of the current frame)
  double dAccel = 0;     // magnitude of the acceleration
  double dSpeed = 0;     // the speed as the orbits recompute it
  double dVelX = 0;      // the shot's own velocity, added to the applied velocity
  double dVelY = 0;
  int bAccel = 0;        // the launch switches acceleration on
  int nTurnStep = 0;     // step count at which an orbit turns or starts homing
  int nTurnEndStep = 0;  // step count at which homing ends
  int bOrbitDone = 0;    // the orbit has finished its turn
  double dWavePhase = 0;
  double dWaveOffset = 0;
  double dWaveSin = 0;   // of the wave's cross direction
  double dWaveCos = 0;
};

class cShot : public cGameObject {
 public:
  cShot() = default;
  // Leaves the target's linked-shot list.
  ~cShot() override;
  // A copy is linked to the same target, so that the target's death clears its link too.
  cShot(const cShot& src);
  cShot& operator=(const cShot& src);

  // Attack box = factor x base attack box; the attack rectangle follows x (y).
  void ScaleBoxes(int nFactor) override;
  void UpdateBoxesX() override;
  void UpdateBoxesY() override;

  // Sets the target and enters the shot into its linked shots.
  void LinkTarget(cCharaBase* pTarget);

  // Orbits (shot_orbits.cpp). RunOrbit calls the handler of the orbit kind (kinds outside 0..9
  // do nothing); TurnToward steers toward a character's graphic centre; CalcVelocityAlong splits
  // the acceleration along a direction.
  void RunOrbit();
  void TurnToward(const cCharaBase& target);
  void CalcVelocityAlong(double& dOutX, double& dOutY, double dx, double dy) const;
  SHOTORBIT m_Orbit;

  int m_bIsShot = 1;            // 1 shot, 0 sword
  DRECT m_AttackRect;           // stage pixels, edges inclusive; compared with characters
  ATTACKBOX m_AttackBox;        // scaled by the size factor
  ATTACKBOX m_BaseAttackBox;    // at size factor 1
  std::list<int> m_HitList;     // serials of the characters already hit (piercing shots and swords)
  cEdShot m_LaunchParams;       // power, impact, pierce, breaking, item and hit effect among them
  cCharaBase* m_pTarget = nullptr;
};
