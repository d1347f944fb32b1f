/*
 * Holds the state and rules that characters share: set-up, flows, physics, damage, triggers and
 * target search. Init copies a definition into m_Data, and SetFlows builds one run per flow with
 * pointers back into the definitions, which is why copies and inserts end in ReindexFlows.
 * Contacts such as LandOnBlock settle position and speed, then fire triggers that may start flows.
 * Hits go through ChangeHP and ApplyImpact, and Die cuts the links to target, followers and shots.
 * Times are multiplied and speeds divided by the stage's number of sub-steps.
 */
#include "objects/chara_base.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/checked_array.h"
#include "base/key_input.h"
#include "base/numeric.h"
#include "data/block_data.h"
#include "data/database.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "objects/shot.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

cStageContext& Stage() { return *g_pStageScene; }
int SubStepsInt() { return g_StageData.m_nSubSteps; }
double SubSteps() { return g_StageData.m_dSubSteps; }

// A 64-bit value clamped to lo..hi, the lower bound first.
std::int64_t ClampLoHi(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}

// The size factor of a definition: 0 is read as 1.
int SizeFactorOf(const cCharaData& data) { return data.m_nSizeFactor == 0 ? 1 : data.m_nSizeFactor; }

// Caps the stage score and also the damage of a single hit.
inline constexpr int kScoreMax = 999999;
inline constexpr int kGaugeFrames = 120;
inline constexpr int kGaugeLength = 50;

}  // namespace

cCharaBase::cCharaBase() = default;
cCharaBase::~cCharaBase() = default;

cCharaBase::cCharaBase(const cCharaBase& src) : cGameObject(src) { cCharaBase::CopyCharaFrom(src); }

cCharaBase& cCharaBase::operator=(const cCharaBase& src) {
  if (this != &src) CopyCharaFrom(src);
  return *this;
}

void cCharaBase::CopyCharaFrom(const cCharaBase& other) {
  CopyFrom(other);
  m_pTarget = other.m_pTarget;
  // The characters and shots pointed to are shared with the source; their own links are not
  // changed to name the copy.
  m_Followers = other.m_Followers;
  m_Shots = other.m_Shots;
  m_Data = other.m_Data;
  m_nFlowKeySeq = other.m_nFlowKeySeq;
  // m_Data has to be copied before this, because the runs are pointed at the flows in this
  // character's own m_Data.
  CopyFlowsFrom(other.m_Flows);
  m_RunningIds = other.m_RunningIds;
  m_EndedIds = other.m_EndedIds;
  m_FrameIds = other.m_FrameIds;
  m_bIdsEnded = other.m_bIdsEnded;
  m_bRemoveFlows = other.m_bRemoveFlows;
  m_dOriginX = other.m_dOriginX;
  m_dOriginY = other.m_dOriginY;
  m_bMoved = other.m_bMoved;
  m_dKnockX = other.m_dKnockX;
  m_dKnockY = other.m_dKnockY;
  m_bKnock = other.m_bKnock;
  m_dPrevKnockY = other.m_dPrevKnockY;
  m_nLastBlockSide = other.m_nLastBlockSide;
  m_bFalling = other.m_bFalling;
  m_bJumpStarted = other.m_bJumpStarted;
  m_bJumping = other.m_bJumping;
  m_bJumpLock = other.m_bJumpLock;
  m_nAirSteps = other.m_nAirSteps;
  m_pFloorCell = other.m_pFloorCell;
  m_pLastFloorCell = other.m_pLastFloorCell;
  m_pPrevFloorCell = other.m_pPrevFloorCell;
  m_nCrushGrace = other.m_nCrushGrace;
  m_bDying = other.m_bDying;
  m_nDyingFrames = other.m_nDyingFrames;
  m_bHitLeft = other.m_bHitLeft;
  m_bHitRight = other.m_bHitRight;
  m_bHitTop = other.m_bHitTop;
  m_bHitBottom = other.m_bHitBottom;
  m_bLeftRide = other.m_bLeftRide;
  m_bOnChara = other.m_bOnChara;
  m_nRideSerial = other.m_nRideSerial;
  m_RideBox = other.m_RideBox;
  std::copy(std::begin(other.m_SavedPos), std::end(other.m_SavedPos), std::begin(m_SavedPos));
  m_nHP = other.m_nHP;
  m_HPGauge = other.m_HPGauge;
  m_nSP = other.m_nSP;
  m_SPGauge = other.m_SPGauge;
  m_Vars = other.m_Vars;
  m_nInvincible = other.m_nInvincible;
  m_InvincibleFrom = other.m_InvincibleFrom;
  m_Overlays = other.m_Overlays;
  m_CharaEffect = other.m_CharaEffect;
  m_bVanish = other.m_bVanish;
  m_nSight = other.m_nSight;
  m_HitBox = other.m_HitBox;
  m_ShotBox = other.m_ShotBox;
}

void cCharaBase::CopyFlowsFrom(const cArray<cFlowRun>& flows) {
  m_Flows = flows;
  ReindexFlows();
}

void cCharaBase::ReindexFlows() {
  for (int i = 0; i < static_cast<int>(m_Flows.size()); ++i) {
    cFlowRun& run = m_Flows[static_cast<std::size_t>(i)];
    // Run i belongs to definition i, so both lists need the same order, and a run may not have
    // more commands than its definition. This has to follow a change of m_Data.m_Flows, because
    // growing that list can move the elements the runs point at.
    cFlowData& def = m_Data.m_Flows.At(i);
    run.m_nIndex = i;
    run.m_lpFlow = &def;
    run.m_KeyConds.clear();
    for (cKeyCondData& cond : def.m_KeyConds) run.m_KeyConds.push_back(&cond);
    for (int j = 0; j < static_cast<int>(run.m_Commands.size()); ++j) {
      run.m_Commands[static_cast<std::size_t>(j)].m_lpCommand = &def.m_Commands.At(j);
    }
  }
}

void cCharaBase::Init(const cCharaData* pDef, double dOriginX, double dOriginY, short nUnitIndex) {
  m_nUnitIndex = nUnitIndex;
  m_Followers.clear();
  m_Shots.clear();
  m_pTarget = nullptr;
  cArray<cCharaBase*> players = Stage().Players();
  if (!players.empty()) {
    cCharaBase* pPlayer = players[0];
    m_pTarget = pPlayer;
    if (!Contains(pPlayer->m_Followers, pPlayer)) pPlayer->m_Followers.push_back(pPlayer);
  }
  m_nFlowKeySeq = 0;
  m_RunningIds.assign(kFlowIdCount, 0);
  m_EndedIds.assign(kFlowIdCount, 0);
  m_FrameIds.assign(kFlowIdCount, 0);
  m_bIdsEnded = 0;
  m_bRemoveFlows = 0;
  m_dOriginX = dOriginX;
  m_dOriginY = dOriginY;
  m_dKnockX = m_dKnockY = 0;
  m_bKnock = 0;
  m_dPrevKnockY = 0;
  m_bMoveDisabled = 0;
  m_nLastBlockSide = -1;
  // A new character counts as falling until a landing clears the flag.
  m_bFalling = 1;
  m_bJumpStarted = m_bJumping = m_bJumpLock = 0;
  m_nAirSteps = 0;
  m_pFloorCell = m_pLastFloorCell = m_pPrevFloorCell = nullptr;
  m_nCrushGrace = 0;
  m_bDying = 0;
  m_nDyingFrames = 0;
  m_bHitLeft = m_bHitRight = m_bHitTop = m_bHitBottom = 0;
  m_bLeftRide = 0;
  m_bOnChara = 0;
  m_nRideSerial = 0;
  m_RideBox.Clear();
  m_nHP = 0;
  m_nSP = 0;
  m_HPGauge = GAUGE{};
  m_SPGauge = GAUGE{};
  m_Vars.assign(kCharaVarCount, 0);
  if (pDef) {
    // Without a definition m_Data keeps its old content, and HP and SP stay 0.
    m_Data = *pDef;
    m_nHP = m_Data.m_nMaxHP;
    m_nSP = m_Data.m_nMaxSP;
  }
  m_bScrollSync = m_Data.m_bSyncAutoScroll;
  m_bVanish = 0;
  m_nSight = CalcSight(m_Data.m_nSightRange);
  m_dFriction = CalcFriction(m_Data.m_nStopFactor);
  m_CharaEffect = cEffectRun{};
  if (m_Data.m_nStartEffect != 0) {
    m_CharaEffect.StartCharaEffect(m_Data.m_nStartEffect, m_Data.m_nStartEffectMode,
                                   m_Data.m_bStartEffectLoop);
  }
  m_nInvincible = 0;
  m_InvincibleFrom.clear();
  // Forced, because m_Data already holds this set number and the call would otherwise return at
  // once.
  SetAnimeSet(m_Data.m_nAnimeSet, 1);
  m_Overlays.clear();
}

void cCharaBase::SetHitBox(int bBottomAligned, int w, int h) {
  // A box 20 wide with a graphic offset of 4 gets 16 - 4 - 10 = 2, which centres it in the
  // 32-pixel cell. Base and present values are set alike, so the box is at factor 1 until it is
  // scaled.
  m_HitBox.nOffsetX = m_HitBox.nBaseOffsetX = 16 - m_nGraphicOffsetX - w / 2;
  m_HitBox.nOffsetY = m_HitBox.nBaseOffsetY =
      bBottomAligned ? 32 - m_nGraphicOffsetY - h : 16 - m_nGraphicOffsetY - h / 2;
  m_HitBox.nWidth = m_HitBox.nBaseWidth = w;
  m_HitBox.nHeight = m_HitBox.nBaseHeight = h;
}

void cCharaBase::AdjustYForSize(int nNew, int nOld) {
  if (nNew == nOld) return;
  const int d = nNew - nOld;
  // The system switch that anchors a size change on the hit box.
  if (g_SystemData.m_bOldSizeRule) {
    m_dY -= d * m_nBaseHitH;
  } else {
    // Growth goes upwards so that the feet stay in place: from factor 1 to 2, with a base cell
    // height of 32 and no offset, m_dY falls by 32.
    m_dY -= d * (m_nBaseCellH - m_nBaseGraphicOffsetY);
  }
  FitY();
}

void cCharaBase::SetAnimeSet(short nId, int bForce) {
  if (!bForce && nId == m_Data.m_nAnimeSet) return;
  m_Data.m_nAnimeSet = nId;
  m_Anim.m_Patterns.clear();
  cArray<cAnimeSet>& sets = g_Database.m_AnimeSet;
  const int nCount = static_cast<int>(sets.size());
  int nSet = nId;
  if (nSet < 0 || nSet >= nCount) {
    ReportContainerFault('V', nSet, nCount, 80);
    // A bad number is reported and set 0 is used instead, though m_Data keeps the number that was
    // asked for.
    nSet = 0;
  }
  if (nCount > 0) {
    for (cAnime& pose : sets[static_cast<std::size_t>(nSet)].m_Animes) {
      ANIMPATTERN pattern;
      for (const cAnimeFrame& frame : pose.m_Frames) {
        // One unit of time is six calls of NextFrame; the product is formed in 64 bits and then
        // clamped. The flag makes SetPattern refuse to leave the pose unless it is forced.
        pattern.push_back(ANIMSTEP{frame.m_nCell, SaturateToInt(std::int64_t{frame.m_nTime} * 6), 1});
      }
      pattern.push_back(ANIMSTEP{ANIM_LOOP, 0, 1});
      m_Anim.m_Patterns.push_back(std::move(pattern));
    }
  }
  // The pattern number is kept, so the same pose goes on in the new set from its first step.
  m_Anim.m_nStep = 0;
  m_Anim.m_nTime = 0;
}

namespace {

// The frames of an animation before its first hold-flagged frame, x 6.
int LeadInFrames(int nAnime) {
  // Times 3 and 2 before the marked frame give 30. Without a marked frame the whole animation
  // counts.
  std::int64_t nFrames = 0;
  for (const cAnimeFrame& frame : g_Database.m_Anime.At(nAnime).m_Frames) {
    if (frame.m_bActionMark) break;
    nFrames += frame.m_nTime;
  }
  return SaturateToInt(nFrames * 6);
}

// Places each command's animation so that its lead-in ends as the command starts, walking back
// over the earlier commands. With 4 sub-steps a lead-in of 12 frames needs 48 sub-steps: after 72
// sub-steps of commands it starts at 72 - 48 = 24. After only 24 it starts at 0 with the first 6
// frames skipped and 6 left to play.
void AddAnimeCues(cFlowRun& run) {
  const std::int64_t n = SubStepsInt();
  const cArray<cCmdRun>& cmds = run.m_Commands;
  std::int64_t t = 0;  // start of command j in sub-steps
  for (std::size_t j = 0; j < cmds.size(); ++j) {
    const cCommandData& command = *cmds[j].m_lpCommand;
    if (command.m_nAnime != 0) {
      const int nLength = LeadInFrames(command.m_nAnime);
      std::int64_t g = n * nLength;
      ANIMECUE cue;
      cue.nAnime = command.m_nAnime;
      cue.nHold = static_cast<short>(command.m_nTime * 6);
      cue.bHold = command.m_nKind != CMD_SWORD && command.m_nKind != CMD_JUMP;
      bool bPlaced = false;
      for (std::size_t k = j; k-- > 0;) {
        // Commands that run alongside others take no time of their own in the sequence, here and
        // in the sum t.
        if (cmds[k].m_lpCommand->m_bAlongside != 0) continue;
        g -= cmds[k].m_nDuration;
        if (g < 1) {
          cue.nStartFrame = SaturateToInt(t - n * nLength);
          cue.nSkip = 0;
          cue.nLength = static_cast<short>(nLength);
          bPlaced = true;
          break;
        }
      }
      if (!bPlaced) {
        // g is the shortage in sub-steps, and dividing by n turns it into frames, so the sub-step
        // count must not be 0.
        const std::int64_t s = std::min<std::int64_t>(g / n, nLength);
        cue.nStartFrame = 0;
        cue.nSkip = static_cast<short>(s);
        cue.nLength = static_cast<short>(nLength - s);
      }
      run.m_AnimeCues.push_back(cue);
    }
    if (command.m_bAlongside == 0) t += cmds[j].m_nDuration;
  }
}

}  // namespace

int cCharaBase::SetFlows(const cArray<cFlowData>& defsIn, int nFacing, int bInsert, int nIndex) {
  // An insert may be handed this character's own list: work from a copy then.
  const cArray<cFlowData> copy = bInsert ? defsIn : cArray<cFlowData>();
  const cArray<cFlowData>& defs = bInsert ? copy : defsIn;
  cArray<cFlowData>& flows = m_Data.m_Flows;
  const int nDefs = static_cast<int>(defs.size());
  int p = 0;
  // Definitions and runs are inserted at the same place to keep both lists in step. An index
  // outside the list appends instead.
  if (bInsert && nIndex >= 0 && nIndex < static_cast<int>(flows.size())) {
    flows.insert(flows.begin() + nIndex, defs.begin(), defs.end());
    m_Flows.insert(m_Flows.begin() + nIndex, static_cast<std::size_t>(nDefs), cFlowRun());
    p = nIndex;
  } else if (bInsert) {
    flows.insert(flows.end(), defs.begin(), defs.end());
    p = static_cast<int>(m_Flows.size());
    m_Flows.resize(m_Flows.size() + static_cast<std::size_t>(nDefs));
  } else {
    m_Flows.clear();
    // A replacement leaves m_Data.m_Flows alone and points the runs into the list passed in, so
    // that list has to outlive them.
    m_Flows.resize(static_cast<std::size_t>(nDefs));
  }
  const std::int64_t n = m_nUnitIndex;
  const std::int64_t nSteps = SubStepsInt();
  for (int i = 0; i < nDefs; ++i) {
    const cFlowData& def = defs[static_cast<std::size_t>(i)];
    cFlowRun& run = m_Flows.At(p + i);
    run.m_nIndex = p + i;
    run.m_lpFlow = const_cast<cFlowData*>(&def);
    // Keys come from a running counter, so a run keeps its key when an insert shifts the indices.
    run.m_nKey = m_nFlowKeySeq++;
    run.m_KeyConds.clear();
    for (const cKeyCondData& cond : def.m_KeyConds)
      run.m_KeyConds.push_back(const_cast<cKeyCondData*>(&cond));
    run.m_Commands.assign(def.m_Commands.size(), cCmdRun());
    for (std::size_t j = 0; j < def.m_Commands.size(); ++j) {
      cCommandData& command = const_cast<cCommandData&>(def.m_Commands[j]);
      cCmdRun& cmd = run.m_Commands[j];
      cmd.m_lpCommand = &command;
      // Each step of the unit index adds m_nTimeStep: step 2, index 3 and time 10 give 16, which
      // with 4 sub-steps becomes 16 * 4 * 6 = 384.
      cmd.m_nDuration = SaturateToInt((command.m_nTimeStep * n + command.m_nTime) * nSteps * 6);
      if (const cEdMove* pMove = command.m_pMove.get()) {
        // Speeds are given in tenths per frame: 40 is 4 per frame, or 1 per sub-step with 4
        // sub-steps.
        cmd.m_dSpeed = static_cast<double>(pMove->m_nSpeedStep * n + pMove->m_nSpeed) * 0.1 / SubSteps();
        if (pMove->m_bInertia) cmd.m_dMaxSpeed = pMove->m_nMaxSpeed * 0.1 / SubSteps();
        cmd.m_nDir = pMove->m_nDirection;
      }
      InitCommandKind(cmd, this, nFacing);
    }
  }
  // The new runs still point into the local copy, and the insert may have moved the older
  // definitions, so the pointers are renewed before the copy is destroyed.
  if (bInsert) ReindexFlows();
  for (int i = 0; i < nDefs; ++i) AddAnimeCues(m_Flows.At(p + i));
  return nDefs;
}

void cCharaBase::PlaceAtCell(int cx, int cy) {
  PlaceAtCellX(cx);
  PlaceAtCellY(cy);
}

void cCharaBase::PlaceAtCellX(int cx) {
  m_dX = (cx + Stage().m_AxisX.m_nMargin) * 32 + m_nGraphicOffsetX + 0.5;
  // The position is worked out for factor 1 and then shifted to the real size.
  ShiftXForSize(SizeFactorOf(m_Data), 1);
  FitX();
}

void cCharaBase::PlaceAtCellY(int cy) {
  m_dY = (cy + Stage().m_AxisY.m_nMargin) * 32 + m_nGraphicOffsetY;
  AdjustYForSize(SizeFactorOf(m_Data), 1);
  FitY();
}

void cCharaBase::SetCenter(int x, int y) {
  SetCenterX(x);
  SetCenterY(y);
}

void cCharaBase::SetCenterStop(int x, int y, cCmdRun& cmd) {
  SetCenter(x, y);
  // Both speeds of the command are cleared, in the one-axis versions too.
  cmd.m_dVX = cmd.m_dVY = 0;
}

void cCharaBase::SetCenterX(int x) {
  // x is a screen position, so the move is its distance from the present screen centre: left 100
  // and width 32 give 116, and x 150 moves by 34. The stored screen position has to be up to date.
  m_dX += x - (m_nScreenLeft + m_nCellW / 2);
  FitX();
}

void cCharaBase::SetCenterXStop(int x, cCmdRun& cmd) {
  SetCenterX(x);
  cmd.m_dVX = cmd.m_dVY = 0;
}

void cCharaBase::SetCenterY(int y) {
  m_dY += y - (m_nScreenTop + m_nCellH / 2);
  FitY();
}

void cCharaBase::SetCenterYStop(int y, cCmdRun& cmd) {
  SetCenterY(y);
  cmd.m_dVX = cmd.m_dVY = 0;
}

// Physics and status.

void cCharaBase::ClearContactFlags() { m_bHitLeft = m_bHitRight = m_bHitTop = m_bHitBottom = 0; }

void cCharaBase::ApplyGravity() {
  // Riding on a character holds gravity off, and so does an upward (negative) knock-back until it
  // has decayed.
  if (m_bNoGravity || m_bOnChara || m_bMoveDisabled || m_dKnockY < 0) return;
  m_dVY += GravityStep();
}

int cCharaBase::IsOnGround() const {
  if (m_bOnChara) return 1;
  return m_pFloorCell && m_pFloorCell->GetHitKind(m_nTeam) != BLOCK_HIT_NONE;
}

void cCharaBase::LandOnBlock() {
  m_dVY = 0;
  m_dAddY = 0;
  m_bHitBottom = 1;
  m_nAirSteps = 0;
  m_bFalling = m_bJumping = m_bJumpStarted = m_bKnock = 0;
  // For faction 0 the lock outlasts the landing.
  if (m_nFaction != 0) m_bJumpLock = 0;
  // Lifts the character out of the block: a bottom of 100 lies 4 into its cell, so it moves up 5
  // to 95, the last pixel of the cell above.
  m_dY -= (TruncToInt(m_dBottom) & 31) + 1;
  FitY();
  // The triggers come last so that the flows see the corrected position and flags.
  FireTrigger(TRIGGER_TOUCH_BLOCK);
  FireTrigger(TRIGGER_TOUCH_BLOCK_VERTICAL);
  FireTrigger(TRIGGER_LAND);
}

void cCharaBase::HitCeiling() {
  // The contact counts as a jump under way, and the lock makes cChara's StartJump refuse a new
  // one.
  m_bJumpStarted = m_bJumping = m_bHitTop = m_bJumpLock = 1;
  m_dVY = 0;
  m_dAddY = 0;
  // A top of 70 lies 6 into its cell and moves down 26 to 96, the first pixel of the cell below.
  m_dY += 32 - (TruncToInt(m_dY) & 31);
  FitY();
  FireTrigger(TRIGGER_TOUCH_BLOCK);
  FireTrigger(TRIGGER_TOUCH_BLOCK_VERTICAL);
  FireTrigger(TRIGGER_TOUCH_CEILING);
}

void cCharaBase::LeaveRide(int bFlag) {
  m_bOnChara = 0;
  // Without knock-back the fall starts from rest; with it the thrown speed is kept.
  if (m_dKnockY == 0) m_dVY = 0;
  if (bFlag) m_bLeftRide = 1;
}

void cCharaBase::SavePosition() {
  // All four edges are kept, so RestorePosition need not work out the right and bottom again.
  m_SavedPos[0] = m_dX;
  m_SavedPos[1] = m_dY;
  m_SavedPos[2] = m_dRight;
  m_SavedPos[3] = m_dBottom;
}

void cCharaBase::RestorePosition() {
  m_dX = m_SavedPos[0];
  m_dY = m_SavedPos[1];
  m_dRight = m_SavedPos[2];
  m_dBottom = m_SavedPos[3];
}

int cCharaBase::ChangeHP(int nDelta, int bForce, int bGauge) {
  // The definition's invincibility blocks losses and zero changes but lets gains through; bForce
  // overrides it.
  if (!bForce && nDelta <= 0 && m_Data.m_nInvincible) return 0;
  const std::int64_t nMax = m_Data.m_nMaxHP;
  std::int64_t d = nDelta;
  if (d > 0 && d > nMax - m_nHP) d = nMax - m_nHP;  // a gain is cut
  // With HP 90 of 100 a gain of 30 has become 10. A maximum of 0 or less leaves HP at 0, which
  // returns 1 as death does.
  m_nHP = static_cast<int>(ClampLoHi(m_nHP + d, 0, std::max<std::int64_t>(nMax, 0)));
  if (m_nHP <= 0) {
    m_nHP = 0;
    return 1;
  }
  if (bGauge) StartHPGauge(SaturateToInt(d));
  return 0;
}

int cCharaBase::ChangeSP(int nDelta, int bGauge) {
  const std::int64_t nMax = m_Data.m_nMaxSP;
  std::int64_t d = nDelta;
  if (d > 0 && d > nMax - m_nSP) d = nMax - m_nSP;
  m_nSP = static_cast<int>(ClampLoHi(m_nSP + d, 0, std::max<std::int64_t>(nMax, 0)));
  // Here 1 means that there is no SP maximum, not that SP has run out.
  if (nMax <= 0) return 1;
  if (bGauge) StartSPGauge(SaturateToInt(d));
  return 0;
}

namespace {

// A maximum of 0 or less starts no gauge (the gauge divides by it).
void StartGauge(GAUGE& gauge, int nValue, int nMax, int nDelta) {
  if (nDelta == 0 || nMax <= 0) return;
  gauge.nFrames = kGaugeFrames;
  // The bar is scaled to a length of 50: 30 of 120 gives 12 after truncation, and a change of -12
  // gives a move of -5, which 60 steps of dStep cover.
  gauge.nBar = SaturateToInt(std::int64_t{nValue} * kGaugeLength / nMax);
  gauge.dMove = static_cast<double>(nDelta) * kGaugeLength / nMax;
  gauge.dStep = gauge.dMove * (1.0 / 60);
}

}  // namespace

void cCharaBase::StartHPGauge(int nDelta) { StartGauge(m_HPGauge, m_nHP, m_Data.m_nMaxHP, nDelta); }
void cCharaBase::StartSPGauge(int nDelta) { StartGauge(m_SPGauge, m_nSP, m_Data.m_nMaxSP, nDelta); }

void cCharaBase::ApplyImpact(int nStrength, double vx, double vy) {
  int s = nStrength;
  if (s == 0) return;
  // Resistance is read as an unsigned byte and pulls either sign towards 0: strength 8 against 3
  // leaves 5, -8 leaves -5, and 3 against 5 leaves nothing. The rest is held within 20 either way.
  const int nResist = static_cast<unsigned char>(m_Data.m_nImpactResist);
  if (s < 0) {
    s += nResist;
    s = std::max(s, -20);
    s = std::min(s, 0);
  } else {
    s -= nResist;
    s = std::max(s, 0);
    s = std::min(s, 20);
  }
  if (s != 0) CalcKnockbackSpeeds(m_dKnockX, m_dKnockY, s, vx, vy);
  const auto opposite = [](double a, double b) {
    return (a > kEpsilon && b < -kEpsilon) || (a < -kEpsilon && b > kEpsilon);
  };
  // Speeds that oppose the push are dropped so that they do not cancel it; kEpsilon keeps rounding
  // remnants from counting as a direction.
  if (opposite(m_dAddX, m_dKnockX)) m_dAddX = 0;
  if (opposite(m_dAddY, m_dKnockY)) m_dAddY = 0;
  if (opposite(m_dVY, m_dKnockY)) m_dVY = 0;
  // Set even when resistance left no push; only a strength of 0 returns before this.
  m_bKnock = 1;
}

void cCharaBase::ApplyImpactFromChara(const cCharaBase& a) {
  const double vx = a.m_dVX;
  double vy = a.m_dVY;
  // A striking character that does not fly passes on its vertical speed only when it falls at
  // least as fast as eight frames of gravity would make it. Otherwise, as when it stands or rises,
  // the push is level.
  if (a.m_Data.m_nFlying == 0 && 8 * SubSteps() * GravityStep() > a.m_dVY) vy = 0;
  ApplyImpact(a.m_Data.m_nContactImpact, vx, vy);
}

void cCharaBase::ApplyImpactFromShot(const cShot& s) {
  const int nImpact = s.m_LaunchParams.m_nImpact;
  if (s.m_bIsShot) {
    ApplyImpact(nImpact, s.m_dVX, s.m_dVY);
  } else {
    // Anything that is not a flying shot pushes sideways by its direction sign alone.
    ApplyImpact(nImpact, s.GetDirSign(), 0);
  }
}

void cCharaBase::ApplyKnockbackY() {
  if (m_dKnockY != 0) {
    if (m_bNoGravity) {
      m_dVY += m_dKnockY;
    } else if (m_dKnockY > 0 && IsOnGround()) {
      // A downward push has nowhere to go on the ground and is dropped.
      m_dKnockY = 0;
    } else {
      // m_dVY carries over between sub-steps here, so last time's knock-back is taken out before
      // the new one goes in; otherwise it would pile up. With speed 6, 5 last time and 4 now, the
      // result is 4 + (6 - 5) = 5.
      m_dVY = m_dKnockY + (m_dVY - m_dPrevKnockY);
    }
  }
  m_dPrevKnockY = m_dKnockY;
}

namespace {

void DecayToward0(double& k) {
  if (k == 0) return;
  // The loss is 1 per frame whatever the sub-step count, and it stops at 0 without changing sign:
  // with 4 sub-steps 0.6 goes to 0.35, 0.1 and then 0.
  const double step = 1 / SubSteps();
  if (k > 0) {
    k = k - step > 0 ? k - step : 0;
  } else {
    k = k + step < 0 ? k + step : 0;
  }
}

}  // namespace

void cCharaBase::DecayKnockbackX() { DecayToward0(m_dKnockX); }
void cCharaBase::DecayKnockbackY() { DecayToward0(m_dKnockY); }

int CalcSight(signed char nSight) { return nSight * 16; }

// This is a change of speed per sub-step, hence the division by m_dSubStepsSq where speeds divide
// by SubSteps().
double CalcFriction(short nStop) { return nStop * kPoint01 / g_StageData.m_dSubStepsSq; }

double GravityStep() { return FiniteOrZero(g_StageData.m_dGravityStep); }

double cCharaBase::JumpSpeedFromHeight(double h) const {
  // Solves for the start speed that rises h when gravity is added before each move. With g 1 and h
  // 10 the root of 81 is 9 and the speed is -5; the moves are then 4, 3, 2 and 1, together 10.
  const double g = GravityStep();
  double radicand = (8 * h + g) * g;
  // The negated test also turns a NaN into 0.
  if (!(radicand > 0)) radicand = 0;
  double v = (-g - std::sqrt(radicand)) * 0.5;
  // Faction 0 gets a further factor that depends on gravity, so the same height gives it a
  // different speed.
  if (m_nFaction == 0) v *= kPoint99 - FiniteOrZero(g_StageData.m_dGravity) * kPoint025;
  return v;
}

int CalcRiseSubSteps(double v) {
  const double g = GravityStep();
  // Without gravity the division below would fail, so one frame's worth of sub-steps is returned.
  if (!(g > 0)) return SubStepsInt();
  return TruncToInt(SubSteps() - v / g);
}

int cCharaBase::CalcJumpTime(signed char h) const {
  // Gives one more than the whole units of six frames: 100 sub-steps at 4 per frame are 25 frames,
  // which hold 4 units, so the result is 5.
  return CalcRiseSubSteps(JumpSpeedFromHbl(h)) / SubStepsInt() / 6 + 1;
}

// Damage and death.

void cCharaBase::StartInvincible() {
  const int nTime = m_nFaction == 0 ? g_StageData.m_nPlayerInvincible : g_StageData.m_nCharaInvincible;
  m_nInvincible = SaturateToInt(std::int64_t{SubStepsInt()} * nTime);
}

void cCharaBase::StartInvincibleFrom(int nKey) {
  StartInvincible();
  const int nTime = m_nFaction == 0 ? g_StageData.m_nPlayerHitWait : g_StageData.m_nCharaHitWait;
  // Two timers now run: m_nInvincible shields from every source, this entry only from the one with
  // this key, so it matters when it outlasts the first.
  m_InvincibleFrom.push_back(INVINCIBLEFROM{nKey, SaturateToInt(std::int64_t{SubStepsInt()} * nTime)});
}

void cCharaBase::TickInvincible() {
  if (m_nInvincible > 0) --m_nInvincible;
  for (auto it = m_InvincibleFrom.begin(); it != m_InvincibleFrom.end();) {
    --it->nSteps;
    // erase returns the following element, so the walk goes on without skipping one.
    it = it->nSteps <= 0 ? m_InvincibleFrom.erase(it) : std::next(it);
  }
}

int cCharaBase::IsInvincibleTo(int nKey) const {
  if (m_nInvincible > 0) return 1;
  return std::any_of(m_InvincibleFrom.begin(), m_InvincibleFrom.end(),
                     [nKey](const INVINCIBLEFROM& e) { return e.nKey == nKey; });
}

int cCharaBase::TakeDamageFromChara(const cCharaBase& a) {
  std::int64_t d = a.m_Data.m_nContactPower;
  // Defence reduces positive power only and cannot turn it into healing: 10 against 4 takes 6, 3
  // against 4 takes 0. Negative power bypasses defence and adds HP.
  if (d > 0) d = ClampLoHi(d - m_Data.m_nDefence, 0, kScoreMax);
  const int r = ChangeHP(SaturateToInt(-d), 0, 1);
  if (a.m_Data.m_nContactHitEffect != 0) {
    Stage().AddHitEffect(a.m_Data.m_nContactHitEffect, m_HitBox.rect, a.m_HitBox.rect,
                         SizeFactorOf(a.m_Data));
  }
  // Impact and triggers follow even when the hit was fatal or took nothing; the triggers go by the
  // source's power and impact, not by the HP lost.
  ApplyImpactFromChara(a);
  if (a.m_Data.m_nContactPower != 0) FireTrigger(TRIGGER_HIT_POWER);
  if (a.m_Data.m_nContactImpact != 0) FireTrigger(TRIGGER_HIT_IMPACT);
  return r;
}

int cCharaBase::TakeDamageFromShot(const cShot& s) {
  const cEdShot& params = s.m_LaunchParams;
  std::int64_t d = params.m_nPower;
  if (d > 0) d = ClampLoHi(d - m_Data.m_nDefence, 0, kScoreMax);
  const int r = ChangeHP(SaturateToInt(-d), 0, 1);
  if (params.m_nHitEffect != 0) {
    const DRECT shotBox{s.m_dX, s.m_dY, s.m_dRight, s.m_dBottom};
    // The effect is placed by the shot box here, while contact between characters uses the hit
    // boxes.
    Stage().AddHitEffect(params.m_nHitEffect, m_ShotBox.rect, shotBox, params.m_nSize);
  }
  ApplyImpactFromShot(s);
  if (params.m_nPower != 0) FireTrigger(TRIGGER_HIT_POWER);
  if (params.m_nImpact != 0) FireTrigger(TRIGGER_HIT_IMPACT);
  return r;
}

int cCharaBase::Die() {
  FireTrigger(TRIGGER_DEATH);
  // Flows started by the death trigger get an update with the dying flag while the links to other
  // objects still exist.
  Update(1);
  int& nScore = g_LiveProgress.m_nStageScore;
  nScore = static_cast<int>(ClampLoHi(std::int64_t{nScore} + m_Data.m_nScore, 0, kScoreMax));
  cStageContext& stage = Stage();
  int nItem = 0;
  if (cItem* pItem = GetCarriedItem()) {
    cArray<cCharaBase*> players = stage.Players();
    // The carried item goes to the first player, whoever caused the death, or is applied with null
    // when there is none.
    nItem = stage.ApplyItem(pItem, players.empty() ? nullptr : players[0]);
  }
  // Leaves early with the links intact and no death effect when the stage has request 1 or the
  // item returned 1.
  if (stage.m_nRequest == 1 || nItem == 1) return 1;
  UnlinkChara(*this);
  m_bDying = 1;
  if (m_Data.m_nDeathEffect != 0)
    m_CharaEffect.StartCharaEffect(m_Data.m_nDeathEffect, m_Data.m_nDeathEffectMode, 0);
  return 0;
}

// Triggers and command dispatch.

void cCharaBase::FireTrigger(int nTrigger) {
  cStageContext& stage = Stage();
  stage.m_pCurChara = this;
  for (cFlowRun& run : m_Flows) {
    const cFlowData& def = *run.m_lpFlow;
    if (def.m_nTrigger != nTrigger) continue;
    if (!g_SystemData.m_bRetriggerFlows) {
      if (run.m_bFired) continue;
      // Marked before the conditions are tested, so a failed test also uses up the flow's chance
      // until ClearFlowFrameFlags runs.
      run.m_bFired = 1;
    }
    if (run.m_bActive || run.m_bPaused || run.m_bDisabled || run.m_bStarted) continue;
    // An always-flow with a letter is held back while that letter is marked as running or as used
    // in this frame; letter 0 is exempt.
    if (nTrigger == TRIGGER_ALWAYS && def.m_nLetter != 0 &&
        (m_RunningIds.At(def.m_nLetter) || m_FrameIds.At(def.m_nLetter))) {
      continue;
    }
    if (!stage.CheckFlowConditions(run, *this) || !CheckKeyConditions(run)) continue;
    // Characters outside faction 0 are matched with the keys of player 0.
    run.m_nKeyIndex = GetPressedKeyIndex(g_KeyInput.At(m_nFaction == 0 ? m_nInputPlayer : 0));
    run.Start();
  }
  // The stage's current pointers are null afterwards, so a caller that relies on them has to set
  // them again after firing a trigger.
  stage.m_pCurChara = nullptr;
  stage.m_pCurFlow = nullptr;
  stage.m_pCurCmd = nullptr;
}

void cCharaBase::ClearFlowFrameFlags() {
  for (cFlowRun& run : m_Flows) {
    run.m_bFired = 0;
    run.m_bStarted = 0;
  }
  std::fill(m_FrameIds.begin(), m_FrameIds.end(), 0);
}

int cCharaBase::ExecCommand(cCmdRun& cmd) { return ExecCommandKind(this, cmd); }

int GetPressedKeyIndex(const cKeyInput& input) {
  // The lowest index wins, and 0 is also the answer when nothing is pressed.
  for (int k = 0; k < kDirHistoryCount; ++k) {
    if (input.m_DirHistory.At(k).At(0).bPressed) return k;
  }
  return 0;
}

namespace {

bool PassesFilters(const cCharaBase& c, int bByCid, int nCid, int bNotSerial, int bNotInvincible1,
                   int bNotInvincible2, int bNotSolid, int nSerial) {
  // A dying character is rejected whatever the flags say.
  if (c.m_bDying) return false;
  if (bByCid && c.m_Data.m_nCharaID != nCid) return false;
  if (bNotSerial && c.m_nSerial == nSerial) return false;
  if (bNotInvincible1 && c.m_Data.m_nInvincible == 1) return false;
  if (bNotInvincible2 && c.m_Data.m_nInvincible == 2) return false;
  if (bNotSolid && c.m_Data.m_bBlockChara) return false;
  return true;
}

}  // namespace

cCharaBase* FindTarget(int x, int y, const cArray<cCharaBase*>& list, int nMode, int bByCid, int nCid,
                       int bNotSerial, int bNotInvincible1, int bNotInvincible2, int bNotSolid, int nSerial) {
  // Pass 0: on screen and appeared; pass 1: appeared, off screen (mode 0 only) or any (mode 1).
  const auto nearest = [&](auto&& accept) {
    cCharaBase* pBest = nullptr;
    std::int64_t nBest = 0;
    for (cCharaBase* p : list) {
      if (!p || !accept(*p) ||
          !PassesFilters(*p, bByCid, nCid, bNotSerial, bNotInvincible1, bNotInvincible2, bNotSolid,
                         nSerial)) {
        continue;
      }
      // Adds the horizontal and vertical distance, so 30 across and 40 down count as 70; the
      // values are widened first so that the difference cannot overflow.
      const std::int64_t d =
          std::llabs(std::int64_t{p->CenterX()} - x) + std::llabs(std::int64_t{p->CenterY()} - y);
      // The strict comparison keeps the earlier entry of the list on a tie.
      if (!pBest || d < nBest) {
        pBest = p;
        nBest = d;
      }
    }
    return pBest;
  };
  const auto onScreen = [](const cCharaBase& c) { return c.m_bOnScreen && c.m_bAppeared; };
  switch (nMode) {
    case 2: return nearest(onScreen);
    case 1: return nearest([](const cCharaBase& c) { return c.m_bAppeared != 0; });
    case 0:
      // A character on screen wins even when one off screen is nearer.
      if (cCharaBase* p = nearest(onScreen)) return p;
      return nearest([](const cCharaBase& c) { return c.m_bAppeared && !c.m_bOnScreen; });
    default: return nullptr;
  }
}

cCharaBase* FindTargetDefault(int x, int y, const cArray<cCharaBase*>& list) {
  // The one filter switched on leaves out characters whose invincibility setting is 2.
  return FindTarget(x, y, list, g_StageData.m_bOnScreenOnly ? 2 : 0, 0, 0, 0, 0, 1, 0, 0);
}

cCharaBase* cGameObject::FindTargetFromCenter(const cArray<cCharaBase*>& list) const {
  return FindTargetDefault(CenterX(), CenterY(), list);
}

cCharaBase* FindObject(const cArray<cCharaBase*>& list, int bByCid, int nCid, int bNotSerial,
                       int bNotInvincible1, int bNotInvincible2, int bNotSolid, int nSerial) {
  // Takes the first match in list order and, unlike FindTarget, ignores distance, appearance and
  // whether it is on screen.
  for (cCharaBase* p : list) {
    if (p &&
        PassesFilters(*p, bByCid, nCid, bNotSerial, bNotInvincible1, bNotInvincible2, bNotSolid, nSerial)) {
      return p;
    }
  }
  return nullptr;
}

int Contains(const cArray<cCharaBase*>& list, const cCharaBase* p) {
  return std::find(list.begin(), list.end(), p) != list.end();
}

int Remove(cArray<cCharaBase*>& list, const cCharaBase* p) {
  // Duplicates go as well, and the remaining entries keep their order.
  const auto end = std::remove(list.begin(), list.end(), p);
  const int bRemoved = end != list.end();
  list.erase(end, list.end());
  return bRemoved;
}

cCharaBase* FindCharaBySerial(int nSerial) {
  cStageContext& stage = Stage();
  // Players are searched before the other characters. A null result lets a stored serial number
  // outlast its character, which a stored pointer could not.
  for (cCharaBase* p : stage.Players()) {
    if (p && p->m_nSerial == nSerial) return p;
  }
  for (cCharaBase* p : stage.Charas()) {
    if (p && p->m_nSerial == nSerial) return p;
  }
  return nullptr;
}

void UnlinkChara(cCharaBase& chara) {
  // The links are plain pointers held on both sides, so both sides are cleared; one left behind
  // would dangle once the character is destroyed.
  for (cCharaBase* pFollower : chara.m_Followers) {
    if (pFollower) pFollower->m_pTarget = nullptr;
  }
  chara.m_Followers.clear();
  if (chara.m_pTarget) {
    Remove(chara.m_pTarget->m_Followers, &chara);
    chara.m_pTarget = nullptr;
  }
  for (cShot* pShot : chara.m_Shots) {
    if (pShot) pShot->m_pTarget = nullptr;
  }
  chara.m_Shots.clear();
}
