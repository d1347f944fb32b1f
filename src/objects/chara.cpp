/*
 * Implements what computer characters add to the character base: set-up, boxes, the appearance
 * rule and the movement and flow steps. Create copies the definition into m_Data, builds the boxes
 * and prepares the flows; PlaceAtCell puts the result on the map. UpdateOnScreen has to run before
 * CheckAppear, which reads the axes flag and group bytes it wrote. Update works out the velocity,
 * and MoveX and MoveY add knock-back and apply it.
 */
#include "objects/chara.h"

#include "base/numeric.h"
#include "objects/flow_steps.h"
#include "scene/scene.h"
#include "sound/sound_requests.h"
#include "stage/stage_context.h"

cChara::cChara(const cChara& src) : cCharaBase(src) {
  m_bOnScreenAxes = src.m_bOnScreenAxes;
  m_bActive = src.m_bActive;
  m_Item.CopyItemFrom(src.m_Item);
  m_nMarkBlink = src.m_nMarkBlink;
  m_bSkipScreenX = src.m_bSkipScreenX;
  m_bSkipScreenY = src.m_bSkipScreenY;
  m_bEverActive = src.m_bEverActive;
  m_bErased = src.m_bErased;
}

cChara& cChara::operator=(const cChara& src) {
  if (this == &src) return *this;
  cCharaBase::operator=(src);
  m_bOnScreenAxes = src.m_bOnScreenAxes;
  m_bActive = src.m_bActive;
  m_Item.CopyItemFrom(src.m_Item);
  m_nMarkBlink = src.m_nMarkBlink;
  m_bSkipScreenX = src.m_bSkipScreenX;
  m_bSkipScreenY = src.m_bSkipScreenY;
  m_bEverActive = src.m_bEverActive;
  m_bErased = src.m_bErased;
  return *this;
}

namespace {

// Works from the unscaled base values, so repeated scaling does not build up: factor 2 and then 3
// gives 3 times the base, not 6.
void ScaleBox(HITBOX& box, int nFactor) {
  box.nOffsetX = nFactor * box.nBaseOffsetX;
  box.nOffsetY = nFactor * box.nBaseOffsetY;
  box.nWidth = nFactor * box.nBaseWidth;
  box.nHeight = nFactor * box.nBaseHeight;
}

void SolidBox(HITBOX& box, int w, int h) {
  box.nOffsetX = box.nOffsetY = 0;
  box.nWidth = w;
  box.nHeight = h;
}

void PlaceBoxX(HITBOX& box, double x) {
  box.rect.left = TruncToInt(x) + box.nOffsetX;
  // Edges are inclusive: left 100 with width 32 gives right 131.
  box.rect.right = box.rect.left + box.nWidth - 1;
}

void PlaceBoxY(HITBOX& box, double y) {
  box.rect.top = TruncToInt(y) + box.nOffsetY;
  box.rect.bottom = box.rect.top + box.nHeight - 1;
}

}  // namespace

void cChara::ScaleBoxes(int nFactor) {
  // Block characters are solid over their whole hit size, so the base values set by Create are
  // ignored.
  if (m_Data.m_bBlockChara) {
    SolidBox(m_HitBox, m_nHitW, m_nHitH);
    SolidBox(m_ShotBox, m_nHitW, m_nHitH);
    return;
  }
  ScaleBox(m_HitBox, nFactor);
  ScaleBox(m_ShotBox, nFactor);
}

void cChara::UpdateBoxesX() {
  PlaceBoxX(m_HitBox, m_dX);
  PlaceBoxX(m_ShotBox, m_dX);
}

void cChara::UpdateBoxesY() {
  PlaceBoxY(m_HitBox, m_dY);
  PlaceBoxY(m_ShotBox, m_dY);
}

int cChara::OverlapsRect(double left, double top, double right, double bottom) const {
  return m_dX <= right && left <= m_dRight && m_dY <= bottom && top <= m_dBottom;
}

void cChara::Create(int nSerial, cCharaData& def, const cItem* pItem, double dOriginX, double dOriginY, short n) {
  if (def.m_nSizeFactor == 0) def.m_nSizeFactor = 1;
  // The base set-up comes first because it fills m_Data, which the steps below read.
  Init(&def, dOriginX, dOriginY, n);
  const STAGEBOXES& boxes = g_StageData;
  // The block-collision box inside the 32 x 32 cell.
  int w = 32, h = 32, offX = 0, offY = 0;
  if (!m_Data.m_bBlockChara) {
    const bool bFlying = m_Data.m_nFlying != 0;
    w = bFlying ? boxes.m_nCharaFlyCellW : boxes.m_nCharaCellW;
    h = bFlying ? boxes.m_nCharaFlyCellH : boxes.m_nCharaCellH;
    const int bBottom = bFlying ? boxes.m_bCharaFlyCellBottom : boxes.m_bCharaCellBottom;
    // A box 20 wide is inset by 6 on both sides; one 28 high starts at 4 when bottom-aligned and
    // at 2 when centred.
    offX = (32 - w) / 2;
    offY = bBottom ? 32 - h : (32 - h) / 2;
  }
  cGameObject::Init(nSerial, m_Data.m_nFaction, m_Data.m_nInputPlayer, m_Data.m_nTeam, m_Data.m_nGraphicNumber,
                    nullptr, 0, offX, offY, w, h, 32, 32, m_Data.m_nFacing, m_Data.m_nFlying, n);
  if (m_Data.m_bBlockChara) {
    m_HitBox.Clear();
    m_ShotBox.Clear();
    m_ShotBox.nWidth = m_ShotBox.nBaseWidth = 32;
    m_ShotBox.nHeight = m_ShotBox.nBaseHeight = 32;
  } else {
    switch (m_Data.m_nBodyBox) {
      case 0:
        if (m_bNoGravity) {
          SetHitBox(boxes.m_bCharaFlyHitBottom, boxes.m_nCharaFlyHitW, boxes.m_nCharaFlyHitH);
        } else {
          SetHitBox(boxes.m_bCharaHitBottom, boxes.m_nCharaHitW, boxes.m_nCharaHitH);
        }
        break;
      case 1: SetHitBox(0, boxes.m_nCharaAttackW, boxes.m_nCharaAttackH); break;
      case 2: SetHitBox(0, boxes.m_nCharaShotHitW, boxes.m_nCharaShotHitH); break;
      case 3: SetHitBox(0, 32, 32); break;
      default: break;
    }
    const int sw = boxes.m_nCharaAttackW, sh = boxes.m_nCharaAttackH;
    // 16 is the middle of the 32-pixel cell. The graphic offset is taken off because the box
    // offset is later added to m_dX, which already contains it.
    m_ShotBox.nOffsetX = m_ShotBox.nBaseOffsetX = 16 - sw / 2 - m_nGraphicOffsetX;
    m_ShotBox.nOffsetY = m_ShotBox.nBaseOffsetY = 16 - sh / 2 - m_nGraphicOffsetY;
    m_ShotBox.nWidth = m_ShotBox.nBaseWidth = sw;
    m_ShotBox.nHeight = m_ShotBox.nBaseHeight = sh;
  }
  SetSizeFactor(m_Data.m_nSizeFactor, 1);
  m_bActive = 0;
  m_nMarkBlink = 0;
  if (pItem) {
    m_Item.CopyItemFrom(*pItem);
  } else {
    m_Item.m_nGraphicId = 0;
  }
  const int nRange = m_Data.m_nActiveRange;
  // Range 1 ignores the vertical axis, 2 the horizontal and 3 both.
  m_bSkipScreenX = nRange == 2 || nRange == 3;
  m_bSkipScreenY = nRange == 1 || nRange == 3;
  m_bEverActive = 0;
  m_bOnScreenAxes = 0;
  m_bErased = 0;
  // Forced, since the steps built by SetAnimeSet are flagged and would refuse the change.
  m_Anim.SetPattern(m_bNoGravity ? 0 : 1, 1);
  // The runs keep pointers into the list they are given, so this passes the character's own copy
  // and not the one in def.
  SetFlows(m_Data.m_Flows, m_nFacing, 0, -1);
}

void cChara::PlaceAtCell(int cx, int cy) {
  const cStageContext& stage = *g_pStageScene;
  // Cell 3 with a margin of 2 gives 5 * 32 = 160 before the offsets.
  m_dX = (cx + stage.m_AxisX.m_nMargin) * 32 + m_nGraphicOffsetX + 0.5;
  m_dY = (cy + stage.m_AxisY.m_nMargin) * 32 + m_nGraphicOffsetY;
  KeepCentreForSize(m_Data.m_nSizeFactor == 0 ? 1 : m_Data.m_nSizeFactor, 1);
  FitX();
  FitY();
}

int cChara::UpdateOnScreen(cArray<unsigned char>& groups) {
  m_bOnScreenAxes = IsOnScreenAxes(m_bSkipScreenX, m_bSkipScreenY);
  // One member on screen wakes its whole group. Bytes are set here but not cleared.
  if (m_bOnScreenAxes && m_Data.m_bGroup) groups.At(m_Data.m_nGroupNumber) = 1;
  return m_bOnScreenAxes;
}

int cChara::CheckAppear(const cArray<unsigned char>& groups) {
  const bool bGroup = m_Data.m_bGroup && groups.At(m_Data.m_nGroupNumber) != 0;
  // A character in mid-air goes on acting off screen until it lands. Falling counts only once it
  // has acted, because Init starts a character as falling and it would otherwise act at once.
  const bool bAirborne = !m_bNoGravity && (m_bJumping || (m_bEverActive && m_bFalling));
  if (!m_bOnScreenAxes && !bGroup && !bAirborne) return 0;
  // Stay-active mode: once acting, the character acts everywhere.
  if (m_Data.m_nActiveMode == 1) m_bSkipScreenX = m_bSkipScreenY = 1;
  m_bEverActive = 1;
  UpdateScreenPos();
  return 1;
}

int cChara::MoveX() {
  if (m_dKnockX != 0) {
    // Knock-back replaces the computed speed, so flows cannot steer against it, and m_dAddX waits
    // until it is over.
    m_dVX = m_dKnockX;
  } else if (m_dAddX != 0) {
    ApplyFriction(m_dAddX, m_bFrictionX);
    m_dVX += m_dAddX;
  }
  const int nCode = MoveXCapped(2);
  FitX();
  return nCode == CLAMP_MAP_EDGE ? 4 : nCode;
}

int cChara::MoveY() {
  // Called even without knock-back, because it also records the value that the next sub-step
  // subtracts.
  ApplyKnockbackY();
  if (m_dKnockY == 0 && m_bNoGravity && m_dAddY != 0) {
    ApplyFriction(m_dAddY, m_bFrictionY);
    m_dVY += m_dAddY;
  }
  const int nCode = MoveYCapped(2);
  FitY();
  if (m_bNoGravity) return nCode == CLAMP_MAP_EDGE || nCode == CLAMP_MAP_BOTTOM ? 8 : nCode;
  return nCode == CLAMP_BELOW_STAGE || nCode == CLAMP_MAP_BOTTOM ? 7 : nCode;
}

int cChara::Update(int bDying) {
  cStageContext& stage = *g_pStageScene;
  stage.m_pCurChara = this;
  stage.m_bCheckHp = 0;
  // The automatic scroll as the base velocity, unless the scroll-riding setting adds it to every
  // computed velocity instead.
  if (!stage.m_bScrollRiding && m_bScrollSync) {
    m_dVX = stage.m_AxisX.ScrollingSpeed();
    if (m_bNoGravity) m_dVY = stage.m_AxisY.ScrollingSpeed();
  } else {
    // The velocity is rebuilt from 0 in each sub-step, but with gravity m_dVY is kept, since the
    // fall accumulates in it.
    m_dVX = 0;
    if (m_bNoGravity) m_dVY = 0;
  }
  ResetUpdateFlags(*this);
  UpdateFlowAnimes();
  if (StepRunningFlows(*this, bDying, 1)) return 1;  // the stage's current object stays set
  ClearCurrentObject();
  RemoveMarkedFlows();
  ClearEndedIds(*this);
  ChangeToIdlePose(*this);
  return m_nHP <= 0;
}

int cChara::StartJump(cCmdRun& cmd) {
  for (const int nRefusal : {m_bFalling, m_bJumpLock, m_bKnock, m_nAirSteps}) {
    // The blocking state itself is returned, so a refusal is nonzero just as a start is.
    if (nRefusal != 0) return nRefusal;
  }
  if (cmd.m_lpCommand) RequestUserSE(cmd.m_lpCommand->m_nSound);
  m_dVY = cmd.m_dSpeed;
  m_bJumping = 1;
  m_bJumpStarted = 1;
  // Gravity is suspended while riding, so the ride has to end for the jump to come down again.
  m_bOnChara = 0;
  return 1;
}
