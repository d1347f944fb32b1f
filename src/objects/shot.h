// Shots and swords: the root object with its target link, kept for the orbits that aim at or
// follow the target (the target lists the shot among its linked shots), and what the stage's hit
// tests read.
#pragma once
#include <list>

#include "data/edit_shot.h"
#include "objects/game_object.h"

class cCharaBase;
struct DDSURFACEDATA;

// The attack box inside the 16 x 16 cell.
struct ATTACKBOX {
  int nOffsetX = 0, nOffsetY = 0, nWidth = 0, nHeight = 0;
};

// The launch state that the launchers fill and pass to the formations, to SpawnUnit and to Init.
// Speeds and velocities are pixels per frame; positions are stage pixels of a unit's top-left.
struct LAUNCHSTATE {
  short nVolley = 0;     // 0 first
  double dSpeed = 0;
  int nAngle = 0;        // degrees added to the base angle of the direction
  int nDistance = 0;     // half blocks
  int nLifeTime = 0;     // tenths of a second
  double dVX = 0, dVY = 0;
  int nX = 0, nY = 0;
  int nStartX = 0, nStartY = 0;  // the first unit of the formation
  int nRowStepX = 0, nRowStepY = 0;
  int nColStepX = 0, nColStepY = 0;
  int nUnitW = 0, nUnitH = 0;
  int nOffsetX = 0, nOffsetY = 0;  // launch origin offset
  int nDirection = 0;              // resolved: 2, 3, 6 .. 11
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

  // Set up from the launching character, the command kind (11 shot, 12 sword), the launch
  // parameters and the launch state. 0 for a sword whose type has no frame (the checked array's
  // line is written): no sword is made.
  int Init(int nSerial, const cCharaBase& user, int nCommandKind, const cEdShot& edShot, const LAUNCHSTATE& launch);
  // One collision sub-step of motion: 1 when the shot or sword is finished and must be removed.
  int Move();
  // The moves of the sub-step (both 0).
  int MoveX();
  int MoveY();
  // Keeps x inside the map: 3 when held at an edge, else 0.
  int ClampXToMap();
  // A sword's sub-step, placed beside its owner: 1 when finished (or its owner has gone).
  int UpdateSword();
  // 1 when the shot touches a block that stops it.
  int HitsBlock();
  // Leaves the target's linked-shot list and forgets the target.
  void UnlinkTarget();

  // Attack box = factor x base attack box; the attack rectangle follows x (y).
  void ScaleBoxes(int nFactor) override;
  void AdjustYForSize(int nNew, int nOld) override;
  void UpdateBoxesX() override;
  void UpdateBoxesY() override;

  // Sets the target and enters the shot into its linked shots.
  void LinkTarget(cCharaBase* pTarget);
  // The shot's cell from the shot sheet, or the sword's picture (object_drawing.cpp).
  void Draw(DDSURFACEDATA* lpSD, int bNoAdvance);

  // Orbits (shot_orbits.cpp). RunOrbit calls the handler of the orbit kind (kinds outside 0..9
  // do nothing); TurnToward steers toward a character's graphic centre; CalcVelocityAlong splits
  // the acceleration along a direction.
  void RunOrbit();
  void TurnToward(const cCharaBase& target);
  void CalcVelocityAlong(double& dOutX, double& dOutY, double dx, double dy) const;
  SHOTORBIT m_Orbit;

  int m_nOwnerSerial = 0;       // the character that launched it
  int m_bIsShot = 1;            // 1 shot, 0 sword
  int m_nDistSteps = 0;         // sub-steps left before the distance limit
  int m_nLifeSteps = 0;         // sub-steps left of the life time
  int m_nSwordFrame = 0;        // index into the sword type's frames
  DRECT m_AttackRect;           // stage pixels, edges inclusive; compared with characters
  ATTACKBOX m_AttackBox;        // scaled by the size factor
  ATTACKBOX m_BaseAttackBox;    // at size factor 1
  std::list<int> m_HitList;     // serials of the characters already hit (piercing shots and swords)
  cEdShot m_LaunchParams;       // power, impact, pierce, breaking, item and hit effect among them
  cCharaBase* m_pTarget = nullptr;
};

// The two animation patterns of shots (1) and swords (0).
extern const int* const kShotAnime[];

// Appends a copy of a shot to the list and enters the copy in the stage's team shot list of its
// team (a team outside the lists takes the checked array's path); the copy.
cShot& PushShot(std::list<cShot>& list, cShot shot);
