/*
 * Runs the projectiles and sword swings that characters launch. Init turns launch data into
 * per-sub-step velocities and step limits, and PushShot stores a copy in the stage's list and its
 * team's list. Move then sets the velocity of a shot, or hands a sword to UpdateSword, which
 * places it beside its owner; MoveX and MoveY apply velocities and keep the object on the map.
 * Move returns 1 when the object has ended. A target holds raw pointers to the shots linked to it,
 * so copying, assigning and destroying a shot all maintain that list.
 */
#include "objects/shot.h"

#include <algorithm>

#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "data/database.h"
#include "objects/chara_base.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

// Pattern 0 (swords): frames 0, 1, 2 of 7 frames each, then the first step again; pattern 1
// (shots): frames 0, 1 of 8 frames each, looping.
namespace {
const int kSwordSteps[] = {0, 7, 0, 1, 7, 0, 2, 7, 0, -4, 0, 0};
const int kShotSteps[] = {0, 8, 0, 1, 8, 0, -2, 0, 0};
}  // namespace
// Init picks entry 0 for a sword and 1 for a shot.
const int* const kShotAnime[] = {kSwordSteps, kShotSteps, nullptr};

namespace {

cStageContext& Stage() { return *g_pStageScene; }

double SubSteps() { return g_StageData.m_dSubSteps; }

// The frames of a sword type. An id outside the database writes the checked array's line and is
// replaced by type 0; a database or a type without frames writes the line of the empty list and
// gives null.
const cArray<cSwordFrame>* SwordFrames(signed char& nId) {
  cArray<cSwordType>& types = g_Database.m_SwordType;
  if (nId < 0 || static_cast<std::size_t>(nId) >= types.size()) {
    ReportContainerFault('V', nId, static_cast<int>(types.size()), static_cast<int>(sizeof(cSwordType)));
    if (types.empty()) return nullptr;
    // Written through the reference into the caller's launch parameters, so the bad id is reported
    // once and later calls find type 0.
    nId = 0;
  }
  const cArray<cSwordFrame>& frames = types[static_cast<std::size_t>(nId)].m_Frames;
  if (frames.empty()) {
    ReportContainerFault('V', 0, 0, static_cast<int>(sizeof(cSwordFrame)));
    return nullptr;
  }
  return &frames;
}

// Takes the shot out of its target's list by address, so the target must still exist. Without a
// target it does nothing, which makes a second call harmless.
void Unlink(cShot& shot) {
  if (!shot.m_pTarget) return;
  cArray<cShot*>& shots = shot.m_pTarget->m_Shots;
  shots.erase(std::remove(shots.begin(), shots.end(), &shot), shots.end());
  shot.m_pTarget = nullptr;
}

}  // namespace

// Keeps the target's list from holding a pointer to a destroyed shot.
cShot::~cShot() { Unlink(*this); }

cShot::cShot(const cShot& src)
    : cGameObject(src),
      m_Orbit(src.m_Orbit),
      m_nOwnerSerial(src.m_nOwnerSerial),
      m_bIsShot(src.m_bIsShot),
      m_nDistSteps(src.m_nDistSteps),
      m_nLifeSteps(src.m_nLifeSteps),
      m_nSwordFrame(src.m_nSwordFrame),
      m_AttackRect(src.m_AttackRect),
      m_AttackBox(src.m_AttackBox),
      m_BaseAttackBox(src.m_BaseAttackBox),
      m_HitList(src.m_HitList),
      m_LaunchParams(src.m_LaunchParams) {
  // The target goes through LinkTarget rather than a plain copy, because the list has to hold the
  // address of the new shot as well.
  LinkTarget(src.m_pTarget);
}

cShot& cShot::operator=(const cShot& src) {
  if (this == &src) return *this;
  cGameObject::operator=(src);
  // With the link dropped before the new one is made, a target that both shots share lists this
  // shot just once.
  Unlink(*this);
  LinkTarget(src.m_pTarget);
  m_nOwnerSerial = src.m_nOwnerSerial;
  m_bIsShot = src.m_bIsShot;
  m_nDistSteps = src.m_nDistSteps;
  m_nLifeSteps = src.m_nLifeSteps;
  m_nSwordFrame = src.m_nSwordFrame;
  m_AttackRect = src.m_AttackRect;
  m_AttackBox = src.m_AttackBox;
  m_BaseAttackBox = src.m_BaseAttackBox;
  m_HitList = src.m_HitList;
  m_LaunchParams = src.m_LaunchParams;
  m_Orbit = src.m_Orbit;
  return *this;
}

// Scales from the base box, so repeated calls do not add up.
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

// Does not drop an earlier link; a shot that already has a target must be unlinked first.
void cShot::LinkTarget(cCharaBase* pTarget) {
  m_pTarget = pTarget;
  if (pTarget) pTarget->m_Shots.push_back(this);
}

void cShot::UnlinkTarget() { Unlink(*this); }

// Keeps the middle in place when the size factor changes. From 1 to 2 with a base height of 16,
// the top moves up 8 while the height grows by 16. Shrinking moves the top down the same way.
void cShot::AdjustYForSize(int nNew, int nOld) {
  if (nNew == nOld) return;
  m_dY -= (nNew - nOld) * (m_nBaseHitH >> 1);
  ClampY(2);
}

// Gives 0 when a sword has no frames, before the base object is set up, so the caller must not use
// the shot then; otherwise 1.
int cShot::Init(int nSerial, const cCharaBase& user, int nCommandKind, const cEdShot& edShot,
                const LAUNCHSTATE& launch) {
  // Works on its own copy: the corrections to size, team and sword type below leave the caller's
  // record as it was.
  m_LaunchParams = edShot;
  cEdShot& p = m_LaunchParams;
  if (p.m_nSize <= 0) p.m_nSize = 1;
  // A launch without horizontal speed, such as straight up, takes the user's facing.
  const int nFacing = launch.dVX > 0 ? 1 : (launch.dVX == 0 ? user.m_nFacing : 0);

  const bool bSword = nCommandKind == 12;
  int nHitW = 0, nHitH = 0, nOffsetX = 0, nOffsetY = 0;
  int nAttackW = 0, nAttackH = 0, nAttackX = 0, nAttackY = 0;
  if (bSword) {
    const cArray<cSwordFrame>* pFrames = SwordFrames(p.m_nOrbit);
    if (!pFrames) return 0;
    nHitW = nAttackW = pFrames->front().m_nWidth;
    nHitH = nAttackH = pFrames->front().m_nHeight;
  } else {
    const bool bPlayerSide = user.m_nFaction == 0;
    nHitW = bPlayerSide ? g_StageData.m_nPlayerShotHitW : g_StageData.m_nCharaShotHitW;
    nHitH = bPlayerSide ? g_StageData.m_nPlayerShotHitH : g_StageData.m_nCharaShotHitH;
    // Centres the box on a 16-pixel cell: a width of 10 gives 8 - 5 = 3.
    nOffsetX = 8 - (nHitW >> 1);
    nOffsetY = 8 - (nHitH >> 1);
    nAttackW = bPlayerSide ? g_StageData.m_nPlayerShotCellW : g_StageData.m_nCharaShotCellW;
    nAttackH = bPlayerSide ? g_StageData.m_nPlayerShotCellH : g_StageData.m_nCharaShotCellH;
    nAttackX = 8 - (nAttackW >> 1);
    nAttackY = 8 - (nAttackH >> 1);
  }
  m_bIsShot = bSword ? 0 : 1;
  m_nOwnerSerial = user.m_nSerial;
  cGameObject::Init(nSerial, user.m_nFaction, user.m_nInputPlayer, p.m_nTeam, p.m_nGraphic, kShotAnime,
                    bSword ? 0 : 1, nOffsetX, nOffsetY, nHitW, nHitH, 16, 16, nFacing, 1, launch.nVolley);
  // Replaces the team given to the base set-up, in the launch parameters too, so both agree.
  if (p.m_bUserTeam) {
    m_nTeam = user.m_nTeam;
    p.m_nTeam = static_cast<signed char>(user.m_nTeam);
  }
  // The base box has to be in place before the size factor is applied, since ScaleBoxes multiplies
  // from it.
  m_AttackBox = m_BaseAttackBox = ATTACKBOX{nAttackX, nAttackY, nAttackW, nAttackH};
  SetSizeFactor(p.m_nSize, 1);

  m_dX = launch.nX;
  ClampXToMap();
  m_dY = launch.nY;
  ClampY(2);

  const double n = SubSteps();
  SHOTORBIT& o = m_Orbit;
  o = SHOTORBIT{};
  // Launch speeds are per frame; dividing by the sub-steps makes them per sub-step.
  o.dVelX = launch.dVX / n;
  o.dVelY = launch.dVY / n;
  if (p.m_nSword1) {  // acceleration on
    o.bAccel = 1;
    // The acceleration grows with the volley number and is given in tenths. A base of 5, a step of
    // 2 and volley 3 make 11, or 1.1 per frame, and 0.55 with two sub-steps. The sum is taken in
    // 64 bits so it cannot overflow an int.
    const std::int64_t nAccel = std::int64_t{p.m_nSword3} * launch.nVolley + p.m_nSword2;
    o.dAccel = static_cast<double>(nAccel) * 0.1 / n;
    CalcVelocityAlong(m_dAddX, m_dAddY, launch.dVX, launch.dVY);
  } else {
    m_dAddX = m_dAddY = 0;
  }
  m_dVX = m_dVY = 0;
  m_bScrollSync = p.m_bScrollSync;
  m_nLifeSteps = 0;
  // One unit of life is six frames: a time of 10 with two sub-steps gives 120 steps.
  if (p.m_bLimitedLife) m_nLifeSteps = TruncToInt(launch.nLifeTime * n * 6);

  m_nDistSteps = 0;
  if (p.m_bOrbitChange) {  // distance limit on
    // The range counts 16-pixel units less the shot's own width. A distance of 5 with a width of
    // 16 leaves 64 pixels; at 4 pixels per sub-step that is 16 steps.
    const double d = std::max(launch.nDistance * 16.0 - m_nHitW, 0.0);
    const double s = std::fabs(launch.dSpeed / n);
    if (d > 0 && s > 0) {
      m_nDistSteps = TruncToInt(d / s);
    } else {
      m_nDistSteps = TruncToInt(n);
      if (TruncToInt(n * s) > m_nHitW) m_nDistSteps = TruncToInt(m_nHitW / s);
    }
    // A range shorter than one frame's flight is spread over a whole frame by slowing the shot.
    // With d 6, four sub-steps and a purely horizontal launch, the speed becomes 1.5, and four
    // steps cover the 6 pixels. On a slant the two axis speeds add up to d / n.
    if (m_nDistSteps < n) {
      // A launch velocity of 0 (an unresolved direction) stays 0 rather than divided by 0.
      const double dSum = std::fabs(launch.dVX) + std::fabs(launch.dVY);
      if (dSum != 0) {
        o.dVelX = launch.dVX * (d / n) / dSum;
        o.dVelY = launch.dVY * (d / n) / dSum;
      }
      m_nDistSteps = TruncToInt(n);
    }
  }
  m_nSwordFrame = 0;
  UnlinkTarget();
  // Only the pointer is set here, without an entry in the target's list. Copying the shot, as
  // PushShot does, registers the copy through LinkTarget.
  m_pTarget = bSword ? nullptr : user.m_pTarget;
  return 1;
}

// Keeps the whole hit width on the map and refreshes the right edge, attack box and cell columns
// even when nothing was clamped. With an outer bound of 640 and a width of 16, x 625 becomes 624,
// so the last pixel is 639 and both columns are 19.
int cShot::ClampXToMap() {
  const int w = m_nHitW;
  const int nOuter = Stage().m_AxisX.m_nOuter;
  int nCode = 0;
  if (m_dX < 0) {
    m_dX = 0;
    nCode = CLAMP_MAP_EDGE;
  } else if (m_dX + w - 1 >= nOuter) {
    m_dX = nOuter - w;
    nCode = CLAMP_MAP_EDGE;
  }
  m_dRight = w + m_dX - 1;
  UpdateBoxesX();
  m_nCellLeft = TruncToInt(m_dX) >> 5;
  m_nCellRight = TruncToInt(m_dRight) >> 5;
  return nCode;
}

int cShot::Move() {
  if (!m_bIsShot) return UpdateSword();
  const cStageContext& stage = Stage();
  const cScrollAxis& ax = stage.m_AxisX;
  const cScrollAxis& ay = stage.m_AxisY;
  // The horizontal speed is rebuilt from the scroll speed or 0 on each sub-step. The vertical
  // speed is rebuilt only without gravity; otherwise it carries over, so a fall can build up.
  if (!stage.m_bScrollRiding && m_bScrollSync) {
    m_dVX = ax.ScrollingSpeed();
    if (m_bNoGravity) m_dVY = ay.ScrollingSpeed();
  } else {
    m_dVX = 0;
    if (m_bNoGravity) m_dVY = 0;
  }
  RunOrbit();
  SHOTORBIT& o = m_Orbit;
  if (o.bAccel) {
    o.dVelX += m_dAddX;
    if (m_bNoGravity) {
      o.dVelY += m_dAddY;
    } else {
      m_dVY += m_dAddY;
    }
  }
  m_dVX += o.dVelX;
  if (m_bNoGravity) m_dVY += o.dVelY;
  if (m_LaunchParams.m_bLimitedLife) {
    // Tested before counting down: with 120 steps the shot passes 120 calls and ends on the 121st.
    if (m_nLifeSteps <= 0) return 1;
    --m_nLifeSteps;
  }
  // At a horizontal speed of 0 the facing stays as it was.
  if (m_dVX > 0) m_nFacing = 1;
  if (m_dVX < 0) m_nFacing = 0;
  if (m_LaunchParams.m_bOrbitChange) {
    if (m_nDistSteps > 0) {
      --m_nDistSteps;
      return 0;
    }
    // The range is used up: the shot ends here unless it is to be kept, in which case its launch
    // velocity is cleared and its orbit becomes straight.
    if (!m_LaunchParams.m_bKeepAfterChange) return 1;
    o.dVelX = o.dVelY = 0;
    m_LaunchParams.m_nOrbit = SHOT_ORBIT_STRAIGHT;
    if (m_bScrollSync) {
      if (!ax.m_bAtBound) m_dVX = ax.m_dSpeed;
      if (m_bNoGravity && !ay.m_bAtBound) m_dVY = ay.m_dSpeed;
    } else {
      m_dVX = m_dVY = 0;
    }
  }
  return 0;
}

int cShot::MoveX() {
  if (m_dAddX != 0) m_dVX += m_dAddX;
  if (m_dVX != 0) {
    const double dMax = g_StageData.m_dSpeedLimitStep;
    // Limits the step in both directions before moving. Reaching the map edge stops the shot there
    // but does not end it, as the result is 0 either way.
    if (m_dVX > dMax) m_dVX = dMax;
    if (m_dVX < -dMax) m_dVX = -dMax;
    m_dX += m_dVX;
    ClampXToMap();
  }
  return 0;
}

int cShot::MoveY() {
  if (m_dAddY != 0) m_dVY += m_dAddY;
  if (m_dVY != 0) {
    MoveYCapped(2);
    ClampY(2);
  }
  return 0;
}

// Attaches the sword to its owner anew on each sub-step, looking the owner up by serial so that no
// pointer to it is kept. It ends when the owner is gone, no frames exist or the last frame has run
// out.
int cShot::UpdateSword() {
  cCharaBase* pOwner = FindCharaBySerial(m_nOwnerSerial);
  if (!pOwner) return 1;
  const cCharaBase& owner = *pOwner;
  // The position below is built from the owner's screen rectangle, which has to match where the
  // owner stands now.
  pOwner->UpdateScreenPos();
  m_nFacing = owner.m_nFacing;
  const cArray<cSwordFrame>* pFrames = SwordFrames(m_LaunchParams.m_nOrbit);
  if (!pFrames || m_nSwordFrame < 0 || static_cast<std::size_t>(m_nSwordFrame) >= pFrames->size()) return 1;
  const cSwordFrame& frame = (*pFrames)[static_cast<std::size_t>(m_nSwordFrame)];
  const int nSize = m_LaunchParams.m_nSize;
  SHOTORBIT& o = m_Orbit;
  // Sizes change only on a frame's first sub-step, and base and scaled values are set together so
  // that they stay consistent.
  if (o.nStepCount == 0) {
    m_nBaseCellW = m_nBaseHitW = m_BaseAttackBox.nWidth = frame.m_nWidth;
    m_nBaseCellH = m_nBaseHitH = m_BaseAttackBox.nHeight = frame.m_nHeight;
    m_nCellW = m_nHitW = m_AttackBox.nWidth = nSize * frame.m_nWidth;
    m_nCellH = m_nHitH = m_AttackBox.nHeight = nSize * frame.m_nHeight;
  }
  const cStageContext& stage = Stage();
  const double sx = stage.m_AxisX.m_dPos;
  const double sy = stage.m_AxisY.m_dPos;
  const int w = m_nCellW;
  const int h = m_nCellH;
  const bool bRight = owner.m_nFacing != 0;
  switch (frame.m_nPosition) {
    case 0:  // in front
      // Adding the view position turns the owner's screen edge back into a stage position. With
      // the view at 500 and a right edge of 131, a right-facing sword starts at 632, the pixel
      // just past the owner.
      m_dX = bRight ? sx + owner.m_nScreenRight + 1 : sx + owner.m_nScreenLeft - w;
      m_dY = owner.m_nScreenTop + (owner.m_nCellH >> 1) + sy - (h >> 1);
      break;
    case 1:  // behind, facing away
      m_nFacing = bRight ? 0 : 1;
      m_dX = bRight ? owner.m_nScreenLeft + sx - w : sx + owner.m_nScreenRight + 1;
      m_dY = owner.m_nScreenTop + (owner.m_nCellH >> 1) + sy - (h >> 1);
      break;
    case 2:  // above
      m_dX = owner.m_nScreenLeft + (owner.m_nCellW >> 1) + sx - (w >> 1);
      m_dY = owner.m_nScreenTop + sy - h;
      break;
    case 3:  // below
      m_dX = owner.m_nScreenLeft + (owner.m_nCellW >> 1) + sx - (w >> 1);
      m_dY = sy + owner.m_nScreenBottom + 1;
      break;
    default:
      break;
  }
  // Offsets grow with the size factor and are taken as stored for an owner facing left; facing
  // right negates them on the axes marked for mirroring.
  const double dx = static_cast<double>(nSize) * frame.m_nOffsetX;
  const double dy = static_cast<double>(nSize) * frame.m_nOffsetY;
  m_dX += bRight && frame.m_bMirrorX ? -dx : dx;
  m_dY += bRight && frame.m_bMirrorY ? -dy : dy;
  ClampXToMap();
  ClampY(2);
  ++o.nStepCount;
  // With a frame time of 1 and two sub-steps the limit is 12: twelve calls return here and the
  // 13th moves on. Resetting the count makes the next call load the new frame's size.
  if (o.nStepCount <= frame.m_nTime * SubSteps() * 6) return 0;
  o.nStepCount = 0;
  ++m_nSwordFrame;
  return static_cast<std::size_t>(m_nSwordFrame) >= pFrames->size() ? 1 : 0;
}

int cShot::HitsBlock() {
  if (m_LaunchParams.m_bPassBlocks == 1) return 0;
  cStageContext& stage = Stage();
  const auto hits = [&](int nCol, int nRow) {
    cBlockCell* pCell = stage.GetBlockCell(nCol, nRow);
    return pCell && pCell->GetHitKind(m_nTeam) != 0;
  };
  const int w = m_nHitW;
  const int h = m_nHitH;
  // A wide shot is sampled every 32 pixels plus its far edge, so no cell in between is skipped. A
  // width of 40 tests the offsets 0, 32 and 39; the loop leaves only after testing the edge.
  if (w > 32) {
    const int x = TruncToInt(m_dX);
    const int y = TruncToInt(m_dY);
    for (int dy = 0;; dy += 32) {
      const int py = y + (dy < h ? dy : h - 1);
      for (int dx = 0;; dx += 32) {
        const int px = x + (dx < w ? dx : w - 1);
        if (hits(px >> 5, py >> 5)) return 1;
        if (dx >= w) break;
      }
      if (dy >= h) break;
    }
    return 0;
  }
  // Up to 32 pixels wide, the box touches at most two columns, so the cells stored by the clamping
  // are tested instead of sampling.
  if (hits(m_nCellLeft, m_nCellTop) || hits(m_nCellLeft, m_nCellBottom) || hits(m_nCellRight, m_nCellTop) ||
      hits(m_nCellRight, m_nCellBottom)) {
    return 1;
  }
  return 0;
}

// Stores a copy and returns it; the caller's own shot is not the one in play. The team lists point
// to the list element, whose address stays valid while other elements come and go, but an erased
// shot must leave its team list too.
cShot& PushShot(std::list<cShot>& list, cShot shot) {
  cShot& copy = list.emplace_back(shot);
  if (cStageScene* pScene = StageScene()) {
    cArray<TEAMLIST>& teams = pScene->m_TeamShots;
    const int t = copy.m_nTeam;
    if (t >= 0 && static_cast<std::size_t>(t) < teams.size()) {
      teams[static_cast<std::size_t>(t)].push_back(&copy);
    } else {
      // A team outside the table is reported and the shot goes into the first team's list, while
      // its own m_nTeam stays unchanged.
      ReportContainerFault('V', t, static_cast<int>(teams.size()), static_cast<int>(sizeof(TEAMLIST)));
      if (!teams.empty()) teams.front().push_back(&copy);
    }
  }
  return copy;
}
