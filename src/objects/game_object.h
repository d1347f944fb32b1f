// The root of every run-time object of a stage (characters, the player, items, shots): identity,
// graphic and animation, screen rectangle, hit box and cell box, velocities, movement type, and
// the motion helpers the collision steps and the movement commands call on any object.
#pragma once
#include "data/stage_data.h"
#include "objects/anime_player.h"

class cCharaBase;
class cCmdRun;
class cGameObject;

// A rectangle in stage pixels.
struct DRECT {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  void Clear() { *this = DRECT{}; }
};

// Edges inclusive.
bool IsRectOverlap(const DRECT& a, const DRECT& b);

// A rectangle of four ints (left, top, right, bottom).
struct IRECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
void AssignRect(IRECT& dst, const IRECT& src);

// A box of a character: the rectangle in stage pixels, the current box relative to the graphic and
// the same box at size factor 1.
struct HITBOX {
  DRECT rect;
  int nOffsetX = 0, nOffsetY = 0, nWidth = 0, nHeight = 0;
  int nBaseOffsetX = 0, nBaseOffsetY = 0, nBaseWidth = 0, nBaseHeight = 0;
  void Clear() { *this = HITBOX{}; }
};

// Contact codes of ClampX: inside, outside the scroll range, outside the stage area, held at a
// map edge. ClampY: inside, above the scroll range, above the stage area, held at the map top,
// below the scroll range, below the stage area, held at the map bottom.
enum : int {
  CLAMP_INSIDE = 0,
  CLAMP_OUT_SCROLL = 1,
  CLAMP_OUT_STAGE = 2,
  CLAMP_MAP_EDGE = 3,
  CLAMP_BELOW_SCROLL = 4,
  CLAMP_BELOW_STAGE = 5,
  CLAMP_MAP_BOTTOM = 6,
};

class cGameObject {
 public:
  cGameObject() = default;
  virtual ~cGameObject() = default;
  cGameObject(const cGameObject& src) { cGameObject::CopyFrom(src); }
  cGameObject& operator=(const cGameObject& src) {
    if (this != &src) cGameObject::CopyFrom(src);
    return *this;
  }

  // Copies every member of the root (the animation player by its own assignment).
  virtual void CopyFrom(const cGameObject& src);
  virtual void SetSizeFactor(int nNew, int nOld);
  virtual void ScaleBoxes(int /*nFactor*/) {}
  virtual void AdjustYForSize(int /*nNew*/, int /*nOld*/) {}
  // Derived classes move their extra boxes after x (y) changed.
  virtual void UpdateBoxesX() {}
  virtual void UpdateBoxesY() {}
  virtual void SetCenter(int /*x*/, int /*y*/) {}
  virtual void SetCenterStop(int /*x*/, int /*y*/, cCmdRun& /*cmd*/) {}
  virtual void SetCenterX(int /*x*/) {}
  virtual void SetCenterXStop(int /*x*/, cCmdRun& /*cmd*/) {}
  virtual void SetCenterY(int /*y*/) {}
  virtual void SetCenterYStop(int /*y*/, cCmdRun& /*cmd*/) {}

  // Stores the values (offsets and sizes into both the current and the base member), the endless
  // life timer; a pattern table is loaded and firstPattern started; then SetMoveType.
  void Init(int nSerial, int nFaction, int nInputPlayer, int nTeam, int nGraphicId,
            const int* const* patternTable, int nFirstPattern, int nOffsetX, int nOffsetY, int nHitWidth,
            int nHitHeight, int nCellWidth, int nCellHeight, int nFacing, int nMoveType, short nUnitIndex);
  // 0 falls, stopped by blocks; 1 flies through blocks; 2 flies, stopped; 3 flies, dies on blocks.
  void SetMoveType(int nType);

  void KeepCentreForSize(int nNew, int nOld);
  void ShiftXForSize(int nNew, int nOld);

  // Keep x (y) inside the scroll range (mode 0), the stage area (1) or the map (2); the contact code.
  int ClampX(int nMode);
  int ClampY(int nMode);
  // The velocity limited to the stage's maximum per sub-step, the move, then the clamp.
  int MoveXCapped(int nMode);
  int MoveYCapped(int nMode);

  void ApplyGravity();
  void ApplyFriction(double& dSpeed, int bOn) const;
  int GetDirSign() const { return m_nFacing ? 1 : -1; }

  // Screen rectangle from the position and the truncated scroll position.
  void UpdateScreenPos();
  int IsOnScreen() const;
  int IsOnScreenAxes(int bSkipX, int bSkipY) const;
  int IsInsideStage(int bWholeMap) const;
  int IsOutsideArea(const cStageSubRec& rule) const;
  int TouchesSolidBlock() const;
  int TouchesSolidBlock2() const { return TouchesSolidBlock(); }

  // The graphic centre in screen coordinates.
  int CenterX() const { return m_nScreenLeft + (m_nCellW >> 1); }
  int CenterY() const { return m_nScreenTop + (m_nCellH >> 1); }

  // FindTargetDefault from the object's own graphic centre.
  cCharaBase* FindTargetFromCenter(const cArray<cCharaBase*>& list) const;

  // Movement toward points for the movement commands.
  void GetMoveTarget(int& tx, int& ty, const cCmdRun& cmd) const;
  void MoveToward(cCmdRun& cmd, const cGameObject* pSubject, double tx, double ty, int bInvert, int bStop);
  void MoveTowardX(cCmdRun& cmd, const cGameObject* pSubject, double tx, int bInvert, int bStop);
  void MoveTowardY(cCmdRun& cmd, const cGameObject* pSubject, double ty, int bInvert, int bStop);

  int m_nSerial = 0;
  int m_nLife = 0;    // collision sub-steps left; 2147483647 endless
  int m_nFacing = 0;  // non-zero: facing right
  short m_nUnitIndex = 0;
  int m_nGraphicId = 0;
  cAnimPattern m_Anim;
  int m_nScreenLeft = 0, m_nScreenTop = 0, m_nScreenRight = 0, m_nScreenBottom = 0;
  int m_nGraphicOffsetX = 0, m_nGraphicOffsetY = 0;
  int m_nCellW = 0, m_nCellH = 0;
  int m_nBaseGraphicOffsetX = 0, m_nBaseGraphicOffsetY = 0;
  int m_nBaseCellW = 0, m_nBaseCellH = 0;
  int m_nFaction = 0;
  int m_nInputPlayer = 0;
  int m_nTeam = 0;
  double m_dX = 0, m_dY = 0;
  double m_dRight = 0, m_dBottom = 0;
  int m_nCellLeft = 0, m_nCellTop = 0, m_nCellRight = 0, m_nCellBottom = 0;
  double m_dVX = 0, m_dVY = 0;
  double m_dAddX = 0, m_dAddY = 0;  // accelerated speeds kept from update to update
  double m_dFriction = 0;
  int m_bFrictionX = 0, m_bFrictionY = 0;
  int m_bScrollSync = 0;
  int m_nHitW = 0, m_nHitH = 0;
  int m_nBaseHitW = 0, m_nBaseHitH = 0;
  int m_bNoGravity = 0;
  signed char m_nBlockMode = 0;  // 0 passes blocks, 1 stopped by blocks, 2 dies on blocks
  int m_bAppeared = 0;
  int m_bOnScreen = 0;
  signed char m_bConditionsMet = 0;
};

// Knock-back speeds from an impact strength and the attacker's motion; strength 0 leaves both.
void CalcKnockbackSpeeds(double& dOutX, double& dOutY, int nStrength, double dDirX, double dDirY);
double PerSecToPerFrame(double v);
double CalcWaveSpeedX(int nAmplitude, int nFrequency, double& dPhase, double dStep, double dOffset);
double CalcWaveSpeedY(int nAmplitude, int nFrequency, double& dPhase, double dStep, double dOffset);
// One axis of a range test around an object.
int OverlapsBox(int nPos, int nSize, int nLo, int nHi, int nMargin, int nBack, int nFront, int bBoth);

// The velocity from a point toward another (flee mode for a negative speed), with the auto-scroll
// rule; 1 on arrival. dir: 1 left, 2 right, 0 none.
int CalcVelocityToPoint(double& vx, double& vy, int& dir, const cGameObject* pSubject, double fromX,
                        double fromY, double toX, double toY, double speed, int bInvert, int bNoFlee,
                        int bStop);
int CalcVelocityToX(double& vx, double& vy, int& dir, const cGameObject* pSubject, double fromX, double toX,
                    double speed, int bInvert, int bStop);
int CalcVelocityToY(double& vx, double& vy, int& dir, const cGameObject* pSubject, double fromY, double toY,
                    double speed, int bInvert, int bStop);
