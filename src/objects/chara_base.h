// The common base of every acting character of a stage (computer characters and the player): its
// own copy of the character definition, the running flows built from it, status values, knock-back
// and jump state, contact flags, animation overlays, the current character effect and two boxes.
#pragma once
#include <list>

#include "data/chara_data.h"
#include "flow/flow_run.h"
#include "objects/effect_run.h"
#include "objects/game_object.h"

class cBlockCell;
class cItem;
struct CELLSEL;
struct DDSURFACEDATA;
class cKeyInput;
class cShot;

// The animation of a gauge over a character.
struct GAUGE {
  int nFrames = 0;   // frames left, 120 at start
  double dMove = 0;  // moving length in pixels (negative for a loss)
  double dStep = 0;  // per frame
  int nBar = 0;      // bar length in pixels
};

// An animation laid over the base pattern by a flow.
struct ANIMEOVERLAY {
  cAnimPattern anim;
  int bPriority = 0;
  int nLeadIn = 0;
  int nHold = 0;
  int nFlowKey = 0;
  int bPaused = 0;
};

// Per-attacker invincibility.
struct INVINCIBLEFROM {
  int nKey = 0;    // the attacker's serial
  int nSteps = 0;  // sub-steps left
};

// The flow triggers the object code fires itself.
enum : int {
  TRIGGER_ALWAYS = 0,
  TRIGGER_HIT_POWER = 1,
  TRIGGER_HIT_IMPACT = 2,
  TRIGGER_DEATH = 3,
  TRIGGER_TOUCH_BLOCK = 9,
  TRIGGER_TOUCH_BLOCK_VERTICAL = 13,
  TRIGGER_TOUCH_CEILING = 14,
  TRIGGER_LAND = 15,
  TRIGGER_BEFORE_STAGE = 18,
};

inline constexpr int kFlowIdCount = 27;  // exclusive numbers 1..26 index these
inline constexpr int kCharaVarCount = 9;

class cCharaBase : public cGameObject {
 public:
  cCharaBase();
  ~cCharaBase() override;
  // Copies take the character state member by member and re-point the flows into the copy.
  cCharaBase(const cCharaBase& src);
  cCharaBase& operator=(const cCharaBase& src);

  void AdjustYForSize(int nNew, int nOld) override;
  void SetCenter(int x, int y) override;
  void SetCenterStop(int x, int y, cCmdRun& cmd) override;
  void SetCenterX(int x) override;
  void SetCenterXStop(int x, cCmdRun& cmd) override;
  void SetCenterY(int y) override;
  void SetCenterYStop(int y, cCmdRun& cmd) override;
  virtual void CopyCharaFrom(const cCharaBase& other);
  virtual cItem* GetCarriedItem() { return nullptr; }
  virtual int FitX() { return 0; }
  virtual int FitY() { return 0; }
  virtual int MoveX() { return 0; }
  virtual int MoveY() { return 0; }
  virtual int Update(int /*bDying*/) { return 0; }
  // The jump command's step: 1 when a jump starts (0 by default).
  virtual int StartJump(cCmdRun& /*cmd*/) { return 0; }

  // Set-up (structure).
  void CopyFlowsFrom(const cArray<cFlowRun>& flows);
  void ReindexFlows();
  void Init(const cCharaData* pDef, double dOriginX, double dOriginY, short nUnitIndex);
  void SetHitBox(int bBottomAligned, int w, int h);
  void SetAnimeSet(short nId, int bForce);
  int SetFlows(const cArray<cFlowData>& defs, int nFacing, int bInsert, int nIndex);
  void PlaceAtCell(int cx, int cy);
  void PlaceAtCellX(int cx);
  void PlaceAtCellY(int cy);

  // Physics and status.
  void ClearContactFlags();
  void ApplyGravity();
  int IsOnGround() const;
  void LandOnBlock();
  void HitCeiling();
  void LeaveRide(int bFlag);
  void SavePosition();
  void RestorePosition();
  int ChangeHP(int nDelta, int bForce, int bGauge);
  int ChangeSP(int nDelta, int bGauge);
  void StartHPGauge(int nDelta);
  void StartSPGauge(int nDelta);
  void ApplyImpact(int nStrength, double vx, double vy);
  void ApplyImpactFromChara(const cCharaBase& a);
  // A shot knocks along its applied speeds, a sword straight along its facing.
  void ApplyImpactFromShot(const cShot& s);
  void ApplyKnockbackY();
  void DecayKnockbackX();
  void DecayKnockbackY();
  // The upward start speed that reaches a height, for this character's side.
  double JumpSpeedFromHeight(double h) const;
  double JumpSpeedFromHbl(signed char h) const { return JumpSpeedFromHeight(h * 16); }
  // Time to the apex in tenths of a second.
  int CalcJumpTime(signed char h) const;

  // Damage and death.
  void StartInvincible();
  void StartInvincibleFrom(int nKey);
  void TickInvincible();
  int IsInvincible() const { return m_nInvincible > 0; }
  int IsInvincibleTo(int nKey) const;
  int TakeDamageFromChara(const cCharaBase& a);
  int TakeDamageFromShot(const cShot& s);
  int Die();

  // Triggers and command dispatch.
  void FireTrigger(int nTrigger);
  // The key-input condition of a flow (key_conditions.cpp): 1 without key conditions; a flow
  // that is not level-triggered holds only when newly matched.
  int CheckKeyConditions(cFlowRun& flow);
  void ClearFlowFrameFlags();
  int ExecCommand(cCmdRun& cmd);
  // Starts the animation cues due at each active, unpaused flow's frame count (flow_overlays.cpp).
  void UpdateFlowAnimes();
  // The overlays started by the flow of a key: erased; paused (those without frames left erased);
  // resumed.
  void RemoveFlowAnimes(int nFlowKey);
  void PauseFlowAnimes(int nFlowKey);
  void ResumeFlowAnimes(int nFlowKey);
  // Flow removal (flow_removal.cpp): one flow with its definition and overlays; by flow ID (the
  // index of the first removed flow, -1 none; id 0 removes every flow and overlay, result 0);
  // when m_bRemoveFlows is set, every flow marked m_bRemove.
  void RemoveFlow(int nIndex);
  int RemoveFlowsById(int nId);
  void RemoveMarkedFlows();
  // Start-condition kinds 5 to 7 for the stage's condition test (chara_conditions.cpp).
  int TestStatusCondition2(const cCondition& c);
  int TestStatusCondition3(const cCondition& c);
  int TestDistanceCondition(const cCondition& c);

  // Drawing (chara_drawing.cpp). bNoAdvance 1 draws a frozen stage: nothing advances.
  // The frame to draw: the chosen overlay's, else the base pattern's.
  int StepAnime(int bNoAdvance);
  // The graphic row of the character's look; fills the tint part of the cell.
  int GetGraphicNo(CELLSEL& cell) const;
  virtual void Draw(DDSURFACEDATA* lpSD, int bNoAdvance);
  // 1 when the dying character may be removed.
  int DrawDying(DDSURFACEDATA* lpSD, int bNoAdvance);
  int AdvanceCharaEffect(int bNoAdvance);
  void DrawGauge(DDSURFACEDATA* lpSD, GAUGE& gauge, int bSP);
  void DrawHPGauge(DDSURFACEDATA* lpSD) { DrawGauge(lpSD, m_HPGauge, 0); }
  void DrawSPGauge(DDSURFACEDATA* lpSD) { DrawGauge(lpSD, m_SPGauge, 1); }

  cCharaBase* m_pTarget = nullptr;
  cArray<cCharaBase*> m_Followers;
  cArray<cShot*> m_Shots;
  cCharaData m_Data;
  int m_nFlowKeySeq = 0;
  cArray<cFlowRun> m_Flows;
  cArray<unsigned char> m_RunningIds;
  cArray<unsigned char> m_EndedIds;
  cArray<unsigned char> m_FrameIds;
  int m_bIdsEnded = 0;
  int m_bRemoveFlows = 0;
  double m_dOriginX = 0, m_dOriginY = 0;
  int m_bMoved = 0;
  double m_dKnockX = 0, m_dKnockY = 0;
  int m_bKnock = 0;
  double m_dPrevKnockY = 0;
  int m_bMoveDisabled = 0;
  int m_nLastBlockSide = 0;
  int m_bFalling = 0;
  int m_bJumpStarted = 0;
  int m_bJumping = 0;
  int m_bJumpLock = 0;
  int m_nAirSteps = 0;
  cBlockCell* m_pFloorCell = nullptr;
  cBlockCell* m_pLastFloorCell = nullptr;
  cBlockCell* m_pPrevFloorCell = nullptr;
  int m_nCrushGrace = 0;
  int m_bDying = 0;
  int m_nDyingFrames = 0;
  int m_bHitLeft = 0, m_bHitRight = 0, m_bHitTop = 0, m_bHitBottom = 0;
  int m_bLeftRide = 0;
  int m_bOnChara = 0;
  int m_nRideSerial = 0;
  DRECT m_RideBox;
  double m_SavedPos[4] = {};
  int m_nHP = 0;
  GAUGE m_HPGauge;
  int m_nSP = 0;
  GAUGE m_SPGauge;
  cArray<int> m_Vars;
  int m_nInvincible = 0;
  std::list<INVINCIBLEFROM> m_InvincibleFrom;
  std::list<ANIMEOVERLAY> m_Overlays;
  cEffectRun m_CharaEffect;
  int m_bVanish = 0;
  int m_nSight = 0;
  HITBOX m_HitBox;
  HITBOX m_ShotBox;
};

// Derived values.
int CalcSight(signed char nSight);
double CalcFriction(short nStop);
// The gravity per sub-step; a stage gravity that is not finite counts as 0.
double GravityStep();
// Sub-steps until the apex plus N; N when the gravity cannot bring the speed to 0.
int CalcRiseSubSteps(double v);

// The current input direction 0..9: the first direction key whose newest state is pressed.
int GetPressedKeyIndex(const cKeyInput& input);

// Searches over lists of character pointers. A candidate is not dying and passes the filters:
// character ID equal to cid (bByCid), another serial (bNotSerial), invincibility kind not 1 or not
// 2, not solid. FindTarget takes the nearest graphic centre (|dx| + |dy|; a tie keeps the earlier
// entry): mode 2 on screen and appeared, mode 1 appeared, mode 0 on screen and appeared, else the
// appeared ones off screen; other modes find nothing.
cCharaBase* FindTarget(int x, int y, const cArray<cCharaBase*>& list, int nMode, int bByCid, int nCid,
                       int bNotSerial, int bNotInvincible1, int bNotInvincible2, int bNotSolid, int nSerial);
// Mode 2 when the stage judges hits on screen only, else mode 0; invincibility kind 2 left out.
cCharaBase* FindTargetDefault(int x, int y, const cArray<cCharaBase*>& list);
// The first candidate in list order.
cCharaBase* FindObject(const cArray<cCharaBase*>& list, int bByCid, int nCid, int bNotSerial,
                       int bNotInvincible1, int bNotInvincible2, int bNotSolid, int nSerial);

// Services of the character lists.
int Contains(const cArray<cCharaBase*>& list, const cCharaBase* p);
int Remove(cArray<cCharaBase*>& list, const cCharaBase* p);
// The player vector first, then the character list; null when not found.
cCharaBase* FindCharaBySerial(int nSerial);
// Takes a character out of every link: the target of every follower, the target link of every
// linked shot, its place among its target's followers. Death and the erase of a list node share it.
void UnlinkChara(cCharaBase& chara);
