/*
 * Moves, clamps and scales the objects of a stage and works out velocities for commands that steer
 * them. A move caps the speed, adds it to the position and ends in a clamp, which also refreshes
 * the far edge, the extra boxes and the 32-pixel cell box that the block test reads. Steering
 * starts from the graphic centre on screen, so it depends on the last UpdateScreenPos, and it
 * writes its result into the command instead of the object. Scroll ranges and blocks come from the
 * current stage scene, which must exist before those helpers are called.
 */
#include "objects/game_object.h"

#include <climits>
#include <cmath>

#include "base/numeric.h"
#include "data/block_data.h"
#include "flow/flow_run.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

cStageContext& Stage() { return *g_pStageScene; }
// Used as a divisor below, so it must not be 0.
double SubSteps() { return g_StageData.m_dSubSteps; }

}  // namespace

// Touching edges count: a right edge of 31 overlaps a left edge of 31, but not one of 32.
bool IsRectOverlap(const DRECT& a, const DRECT& b) {
  return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

void AssignRect(IRECT& dst, const IRECT& src) { dst = src; }

// The copy constructor and the assignment both end here, so a member added to the class must be
// added to this list as well or copies will miss it.
void cGameObject::CopyFrom(const cGameObject& src) {
  m_nSerial = src.m_nSerial;
  m_nLife = src.m_nLife;
  m_nFacing = src.m_nFacing;
  m_nUnitIndex = src.m_nUnitIndex;
  m_nGraphicId = src.m_nGraphicId;
  m_Anim = src.m_Anim;
  m_nScreenLeft = src.m_nScreenLeft;
  m_nScreenTop = src.m_nScreenTop;
  m_nScreenRight = src.m_nScreenRight;
  m_nScreenBottom = src.m_nScreenBottom;
  m_nGraphicOffsetX = src.m_nGraphicOffsetX;
  m_nGraphicOffsetY = src.m_nGraphicOffsetY;
  m_nCellW = src.m_nCellW;
  m_nCellH = src.m_nCellH;
  m_nBaseGraphicOffsetX = src.m_nBaseGraphicOffsetX;
  m_nBaseGraphicOffsetY = src.m_nBaseGraphicOffsetY;
  m_nBaseCellW = src.m_nBaseCellW;
  m_nBaseCellH = src.m_nBaseCellH;
  m_nFaction = src.m_nFaction;
  m_nInputPlayer = src.m_nInputPlayer;
  m_nTeam = src.m_nTeam;
  m_dX = src.m_dX;
  m_dY = src.m_dY;
  m_dRight = src.m_dRight;
  m_dBottom = src.m_dBottom;
  m_nCellLeft = src.m_nCellLeft;
  m_nCellTop = src.m_nCellTop;
  m_nCellRight = src.m_nCellRight;
  m_nCellBottom = src.m_nCellBottom;
  m_dVX = src.m_dVX;
  m_dVY = src.m_dVY;
  m_dAddX = src.m_dAddX;
  m_dAddY = src.m_dAddY;
  m_dFriction = src.m_dFriction;
  m_bFrictionX = src.m_bFrictionX;
  m_bFrictionY = src.m_bFrictionY;
  m_bScrollSync = src.m_bScrollSync;
  m_nHitW = src.m_nHitW;
  m_nHitH = src.m_nHitH;
  m_nBaseHitW = src.m_nBaseHitW;
  m_nBaseHitH = src.m_nBaseHitH;
  m_bNoGravity = src.m_bNoGravity;
  m_nBlockMode = src.m_nBlockMode;
  m_bAppeared = src.m_bAppeared;
  m_bOnScreen = src.m_bOnScreen;
  m_bConditionsMet = src.m_bConditionsMet;
}

// Position, cell box, friction and scroll sync are not set here and keep their values. A null
// pattern table leaves the animation as it is.
void cGameObject::Init(int nSerial, int nFaction, int nInputPlayer, int nTeam, int nGraphicId,
                       const int* const* patternTable, int nFirstPattern, int nOffsetX, int nOffsetY,
                       int nHitWidth, int nHitHeight, int nCellWidth, int nCellHeight, int nFacing,
                       int nMoveType, short nUnitIndex) {
  m_nSerial = nSerial;
  m_nFaction = nFaction;
  m_nInputPlayer = nInputPlayer;
  m_nTeam = nTeam;
  m_nGraphicId = nGraphicId;
  m_nGraphicOffsetX = m_nBaseGraphicOffsetX = nOffsetX;
  m_nGraphicOffsetY = m_nBaseGraphicOffsetY = nOffsetY;
  m_nHitW = m_nBaseHitW = nHitWidth;
  m_nHitH = m_nBaseHitH = nHitHeight;
  m_nCellW = m_nBaseCellW = nCellWidth;
  m_nCellH = m_nBaseCellH = nCellHeight;
  m_nFacing = nFacing;
  m_nUnitIndex = nUnitIndex;
  m_nLife = INT_MAX;
  if (patternTable) {
    m_Anim.SetPatterns(patternTable);
    m_Anim.SetPattern(nFirstPattern, 1);
  }
  m_dVX = m_dVY = 0;
  m_dAddX = m_dAddY = 0;
  m_bAppeared = 0;
  m_bOnScreen = 0;
  m_bConditionsMet = 0;
  SetMoveType(nMoveType);
}

// A type outside 0 to 3 changes neither gravity nor block mode.
void cGameObject::SetMoveType(int nType) {
  switch (nType) {
    case 0:
      m_bNoGravity = 0;
      m_nBlockMode = 1;
      break;
    case 1:
      m_bNoGravity = 1;
      m_nBlockMode = 0;
      break;
    case 2:
      m_bNoGravity = 1;
      m_nBlockMode = 1;
      break;
    case 3:
      m_bNoGravity = 1;
      m_nBlockMode = 2;
      break;
    default: break;
  }
}

// Sizes are multiplied from the base members, never from the current ones, so repeated changes do
// not add up. They are set before KeepCentreForSize because the clamp inside it already needs the
// new hit width.
void cGameObject::SetSizeFactor(int nNew, int nOld) {
  if (nNew == nOld) return;
  m_nHitW = nNew * m_nBaseHitW;
  m_nHitH = nNew * m_nBaseHitH;
  m_nGraphicOffsetX = nNew * m_nBaseGraphicOffsetX;
  m_nGraphicOffsetY = nNew * m_nBaseGraphicOffsetY;
  m_nCellW = nNew * m_nBaseCellW;
  m_nCellH = nNew * m_nBaseCellH;
  KeepCentreForSize(nNew, nOld);
  ScaleBoxes(nNew);
}

void cGameObject::KeepCentreForSize(int nNew, int nOld) {
  if (nNew == nOld) return;
  ShiftXForSize(nNew, nOld);
  // The root's AdjustYForSize does nothing, so y moves only in classes that override it.
  AdjustYForSize(nNew, nOld);
}

void cGameObject::ShiftXForSize(int nNew, int nOld) {
  if (nNew == nOld) return;
  // Half the growth goes to the left. With base width 32, going from factor 1 to 2 moves x from
  // 100 to 84, and the centre stays at 116. The clamp that follows may still push the object off
  // that centre at a map edge.
  m_dX -= (nNew - nOld) * (m_nBaseHitW >> 1);
  ClampX(2);
}

// The right edge is the last covered pixel and the upper limits are exclusive: with a limit of 640
// and width 32, x 609 gives right 640 and is set back to 608. Being held at a limit is reported
// only in mode 2; modes 0 and 1 return CLAMP_INSIDE after such a correction. With another mode x
// stays, but the derived values are still refreshed.
int cGameObject::ClampX(int nMode) {
  const cScrollAxis& axis = Stage().m_AxisX;
  const int w = m_nHitW;
  const double right = m_dX + w - 1;
  int nCode = CLAMP_INSIDE;
  if (nMode == 0) {
    if (m_dX < axis.m_nMin) {
      m_dX = axis.m_nMin;
    } else if (right >= axis.m_nMax) {
      m_dX = axis.m_nMax - w;
    }
  } else if (nMode == 1) {
    if (m_dX < axis.m_nMarginPx) {
      m_dX = axis.m_nMarginPx;
    } else if (right >= axis.m_nEndPx) {
      m_dX = axis.m_nEndPx - w;
    } else if (m_dX < axis.m_nMin || right >= axis.m_nMax) {
      nCode = CLAMP_OUT_SCROLL;
    }
  } else if (nMode == 2) {
    // The widest range is tested first, so the code names the outermost limit that was crossed.
    if (m_dX < 0) {
      m_dX = 0;
      nCode = CLAMP_MAP_EDGE;
    } else if (right >= axis.m_nOuter) {
      m_dX = axis.m_nOuter - w;
      nCode = CLAMP_MAP_EDGE;
    } else if (m_dX < axis.m_nMarginPx || right >= axis.m_nEndPx) {
      nCode = CLAMP_OUT_STAGE;
    } else if (m_dX < axis.m_nMin || right >= axis.m_nMax) {
      nCode = CLAMP_OUT_SCROLL;
    }
  }
  // Computed again because x may just have been corrected; the box update and the cells below rely
  // on the final edges.
  m_dRight = m_dX + w - 1;
  UpdateBoxesX();
  // Shifting by 5 divides by 32: x 70 with width 32 has its right edge at 101 and covers columns 2
  // to 3.
  m_nCellLeft = TruncToInt(m_dX) >> 5;
  m_nCellRight = TruncToInt(m_dRight) >> 5;
  return nCode;
}

// Works as ClampX does, but tells top from bottom. In each range the top is tested first, so an
// object that sticks out on both sides gets the code for the top.
int cGameObject::ClampY(int nMode) {
  const cScrollAxis& axis = Stage().m_AxisY;
  const int h = m_nHitH;
  const double bottom = m_dY + h - 1;
  int nCode = CLAMP_INSIDE;
  if (nMode == 0) {
    if (m_dY < axis.m_nMin) {
      m_dY = axis.m_nMin;
    } else if (bottom >= axis.m_nMax) {
      m_dY = axis.m_nMax - h;
    }
  } else if (nMode == 1) {
    if (m_dY < axis.m_nMarginPx) {
      m_dY = axis.m_nMarginPx;
    } else if (bottom >= axis.m_nEndPx) {
      m_dY = axis.m_nEndPx - h;
    } else if (m_dY < axis.m_nMin) {
      nCode = CLAMP_OUT_SCROLL;
    } else if (bottom >= axis.m_nMax) {
      nCode = CLAMP_BELOW_SCROLL;
    }
  } else if (nMode == 2) {
    if (m_dY < 0) {
      m_dY = 0;
      nCode = CLAMP_MAP_EDGE;
    } else if (bottom >= axis.m_nOuter) {
      m_dY = axis.m_nOuter - h;
      nCode = CLAMP_MAP_BOTTOM;
    } else if (m_dY < axis.m_nMarginPx) {
      nCode = CLAMP_OUT_STAGE;
    } else if (bottom >= axis.m_nEndPx) {
      nCode = CLAMP_BELOW_STAGE;
    } else if (m_dY < axis.m_nMin) {
      nCode = CLAMP_OUT_SCROLL;
    } else if (bottom >= axis.m_nMax) {
      nCode = CLAMP_BELOW_SCROLL;
    }
  }
  m_dBottom = m_dY + h - 1;
  UpdateBoxesY();
  m_nCellTop = TruncToInt(m_dY) >> 5;
  m_nCellBottom = TruncToInt(m_dBottom) >> 5;
  return nCode;
}

// The cap is written back to the velocity member, so speed above the limit is lost and not kept
// for the next step.
int cGameObject::MoveXCapped(int nMode) {
  const double dMax = g_StageData.m_dSpeedLimitStep;
  if (m_dVX > dMax) m_dVX = dMax;
  if (m_dVX < -dMax) m_dVX = -dMax;
  m_dX += m_dVX;
  return ClampX(nMode);
}

int cGameObject::MoveYCapped(int nMode) {
  const double dMax = g_StageData.m_dSpeedLimitStep;
  if (m_dVY > dMax) m_dVY = dMax;
  if (m_dVY < -dMax) m_dVY = -dMax;
  m_dY += m_dVY;
  return ClampY(nMode);
}

// The speed is not limited here; that happens in MoveYCapped.
void cGameObject::ApplyGravity() {
  if (!m_bNoGravity) m_dVY += FiniteOrZero(g_StageData.m_dGravityStep);
}

// Brings the speed toward 0 without crossing it: speed 0.3 with friction 0.5 would reach -0.2 and
// becomes 0. The friction must not be negative.
void cGameObject::ApplyFriction(double& dSpeed, int bOn) const {
  if (!bOn) return;
  if (dSpeed > 0) {
    dSpeed -= m_dFriction;
    if (dSpeed < 0) dSpeed = 0;
  } else if (dSpeed < 0) {
    dSpeed += m_dFriction;
    if (dSpeed > 0) dSpeed = 0;
  }
}

void CalcKnockbackSpeeds(double& dOutX, double& dOutY, int nStrength, double dDirX, double dDirY) {
  if (nStrength == 0) return;
  // The strength is shared between the axes by their part of this sum, so the two absolute shares
  // add up to the strength.
  const double s = std::fabs(dDirX) + std::fabs(dDirY);
  if (s == 0) {
    dOutX = 0;
    dOutY = 0;
    return;
  }
  const double n = SubSteps();
  const auto speed = [n](double d) {
    if (d == 0) return 0.0;
    // This is the positive root of n * v * v + v = 32 * |d|. With n 1, strength 62 and direction
    // (1, -1), the shares are 31 and -31; the root of 3969 is 63, which gives speeds 31 and -31.
    const double v = (std::sqrt(1 + 128 * n * std::fabs(d)) - 1) / (2 * n);
    return d > 0 ? v : -v;
  };
  dOutX = speed(nStrength * dDirX / s);
  dOutY = speed(nStrength * dDirY / s);
}

// With 2 sub-steps, 120 per second becomes 1 per sub-step.
double PerSecToPerFrame(double v) { return v / SubSteps() / 60; }

namespace {

void AdvanceWavePhase(double& dPhase, double dStep) {
  dPhase += dStep;
  // A turn is 360 times the sub-steps because the wave functions divide the phase by them. With 2
  // sub-steps, 715 + 10 passes 720 and becomes 5. Only one turn is taken off, so a step must be
  // shorter than a turn.
  const double dTurn = 360 * SubSteps();
  if (dPhase >= dTurn) dPhase -= dTurn;
}

}  // namespace

double CalcWaveSpeedX(int nAmplitude, int nFrequency, double& dPhase, double dStep, double dOffset) {
  const double n = SubSteps();
  const double w = nFrequency * kDegToRad;
  // The derivative, by phase, of a sine with this amplitude. It uses the phase as it was on entry,
  // which moves on only afterwards. As the frequency is a whole number, the wrap after a turn
  // causes no jump.
  const double result = std::cos(w * (dPhase / n + dOffset)) * nAmplitude * w / n;
  AdvanceWavePhase(dPhase, dStep);
  return result;
}

double CalcWaveSpeedY(int nAmplitude, int nFrequency, double& dPhase, double dStep, double dOffset) {
  const double n = SubSteps();
  const double w = nFrequency * kDegToRad;
  // The second derivative of the same sine, hence the minus sign and the squared factors: it is 0
  // where the wave crosses its middle and pulls back toward it elsewhere.
  const double result = -std::sin(w * (dPhase / n + dOffset)) * nAmplitude * w * w / (n * n);
  AdvanceWavePhase(dPhase, dStep);
  return result;
}

void cGameObject::UpdateScreenPos() {
  const cStageContext& stage = Stage();
  // The scroll is truncated on its own first, so that it shifts all objects by the same whole
  // number of pixels. For x 100.5, offset 8 and scroll 50.9 the result is 42.5, cut to 42.
  m_nScreenLeft = TruncToInt(m_dX - m_nGraphicOffsetX - TruncToInt(stage.m_AxisX.m_dPos));
  m_nScreenRight = m_nScreenLeft + m_nCellW - 1;
  m_nScreenTop = TruncToInt(m_dY - m_nGraphicOffsetY - TruncToInt(stage.m_AxisY.m_dPos));
  m_nScreenBottom = m_nScreenTop + m_nCellH - 1;
}

int cGameObject::IsOnScreen() const { return IsOnScreenAxes(0, 0); }

// Tests the hit box against the 640 by 480 view with the untruncated scroll, not the screen
// rectangle. At scroll 100, x 739.9 is still visible and 740 is not. A skipped axis counts as
// visible.
int cGameObject::IsOnScreenAxes(int bSkipX, int bSkipY) const {
  const cStageContext& stage = Stage();
  const double sx = stage.m_AxisX.m_dPos;
  const double sy = stage.m_AxisY.m_dPos;
  if (!bSkipX && !(m_dRight >= sx && sx + 640 > m_dX)) return 0;
  if (!bSkipY && !(m_dBottom >= sy && sy + 480 > m_dY)) return 0;
  return 1;
}

int cGameObject::IsInsideStage(int bWholeMap) const {
  const cScrollAxis& ax = Stage().m_AxisX;
  const cScrollAxis& ay = Stage().m_AxisY;
  if (bWholeMap) {
    return m_dX >= 0 && m_dRight < ax.m_nOuter && m_dY >= 0 && m_dBottom < ay.m_nOuter;
  }
  return ax.m_nMarginPx <= m_dX && m_dRight < ax.m_nEndPx && ay.m_nMarginPx <= m_dY &&
         m_dBottom < ay.m_nEndPx;
}

int cGameObject::IsOutsideArea(const cStageSubRec& rule) const {
  // Reads the stored flag and does not test the view again, so the flag has to be up to date.
  if (m_bOnScreen) return 0;
  const cScrollAxis& ax = Stage().m_AxisX;
  const cScrollAxis& ay = Stage().m_AxisY;
  const double sx = ax.m_dPos;
  const double sy = ay.m_dPos;
  if (rule.m_bLeft && TruncToInt(sx - rule.m_nLeft * 32) >= m_dRight) return 1;
  // Margins count in 32-pixel cells beyond the view: at scroll 100 a right margin of 2 puts the
  // limit at 804.
  if (rule.m_bRight && m_dX >= TruncToInt(sx + rule.m_nRight * 32 + 640)) return 1;
  if (rule.m_bBottom && m_dY >= TruncToInt(sy + rule.m_nBottom * 32 + 480)) return 1;
  if (rule.m_bTop && TruncToInt(sy - rule.m_nTop * 32) >= m_dBottom) return 1;
  // Touching the map edge is enough: an object that ClampX holds at x 0, or with its right edge on
  // the last pixel, counts as outside.
  if (m_dX <= 0 || m_dRight >= ax.m_nOuter - 1 || m_dY <= 0 || m_dBottom >= ay.m_nOuter - 1) return 1;
  return 0;
}

// Uses the cell box left by the last clamps, so it must run after them. Only the four corner cells
// are examined, and a missing cell does not count as solid.
int cGameObject::TouchesSolidBlock() const {
  cStageContext& stage = Stage();
  const int corners[4][2] = {{m_nCellLeft, m_nCellTop},
                             {m_nCellLeft, m_nCellBottom},
                             {m_nCellRight, m_nCellTop},
                             {m_nCellRight, m_nCellBottom}};
  for (const auto& corner : corners) {
    cBlockCell* pCell = stage.GetBlockCell(corner[0], corner[1]);
    if (pCell && pCell->GetHitKind(m_nTeam) != BLOCK_HIT_NONE) return 1;
  }
  return 0;
}

// A side with a reach starts from the object's edge, one without stops at the centre. Position
// 100, size 32 and front 64 cover 116 to 196. With bBoth set and no reach at all the whole object
// counts, 100 to 132. The margin narrows the tested range at both ends.
int OverlapsBox(int nPos, int nSize, int nLo, int nHi, int nMargin, int nBack, int nFront, int bBoth) {
  const int centre = nPos + (nSize >> 1);
  const int half = nSize >> 1;
  int start = centre;
  int end = centre;
  if (bBoth && nBack == 0 && nFront == 0) {
    start = centre - half;
    end = centre + half;
  } else {
    if (nBack > 0) start = centre - half;
    if (nFront > 0) end = centre + half;
    start -= nBack;
    end += nFront;
  }
  return start <= nHi - nMargin && nLo + nMargin <= end;
}

namespace {

// The intercept velocity: |v| stays V and v - s points along (dx, dy). 0 when there is none (the
// scroll outruns the subject, or no root lies on the side of the target); v is then unchanged.
int InterceptVelocity(double& vx, double& vy, double sx, double sy, double dx, double dy, double fromX,
                      double fromY, double toX, double toY) {
  const double V = std::sqrt(vx * vx + vy * vy);
  // The branch solves for the component of the longer axis a; b is the other one.
  const bool bAlongY = std::fabs(dx) <= std::fabs(dy);
  // Dividing by the longer axis keeps the ratio k between -1 and 1, and da is 0 only when both
  // points coincide.
  const double da = bAlongY ? dy : dx;
  const double db = bAlongY ? dx : dy;
  const double sa = bAlongY ? sy : sx;
  const double sb = bAlongY ? sx : sy;
  if (da == 0) return 0;
  const double k = db / da;
  // With vb = k * va + c put into va * va + vb * vb = V * V, a quadratic in va remains. For scroll
  // (3, 0), V 5 and a target at (0, 100): k is 0, c is 3, the discriminant 64 and va 4.
  const double c = sb - k * sa;
  const double disc = 4 * c * c * k * k - 4 * (1 + k * k) * (c * c - V * V);
  // Written as a negation so that a NaN is refused too.
  if (!(disc >= 0)) return 0;
  const double root = std::sqrt(disc);
  // The root farthest along the target's side: the larger one toward +, the smaller toward -.
  const double va =
      da > 0 ? (-2 * c * k + root) / (2 * (1 + k * k)) : (-2 * c * k - root) / (2 * (1 + k * k));
  // Relative to the scroll, the motion must go toward the target, which also makes the time t
  // below positive.
  if (!((va - sa) * da > 0)) return 0;
  const double denom = sa - va;
  if (denom == 0) return 0;
  const double t = bAlongY ? (fromY - toY) / denom : (fromX - toX) / denom;
  if (t == 0) return 0;
  // In the example t is 100 / 4 = 25 and vb is 75 / 25 = 3, so the velocity (3, 4) keeps its
  // length of 5.
  const double vb = (t * sb + db) / t;
  vx = bAlongY ? vb : va;
  vy = bAlongY ? va : vb;
  return 1;
}

int DirFromVX(double vx) { return vx < 0 ? 1 : vx > 0 ? 2 : 0; }

}  // namespace

int CalcVelocityToPoint(double& vx, double& vy, int& dir, const cGameObject* pSubject, double fromX,
                        double fromY, double toX, double toY, double speed, int bInvert, int bNoFlee,
                        int bStop) {
  const cStageContext& stage = Stage();
  const double sx = stage.m_AxisX.ScrollingSpeed();
  const double sy = stage.m_AxisY.ScrollingSpeed();
  const bool bRiding = stage.m_bScrollRiding != 0;
  const bool bSynced = pSubject && pSubject->m_bScrollSync;
  // Fleeing goes along a diagonal, not straight away from the target, and never reports arrival.
  // Speed -4 gives about 2.83 on each axis. On equal coordinates it runs toward +x and +y. The
  // direction is taken before the scroll is added, so the scroll cannot turn it.
  if (!bNoFlee && speed < 0) {
    const double m = std::fabs(speed) * kInvSqrt2;
    vx = toX <= fromX ? m : -m;
    vy = fromY < toY ? -m : m;
    dir = DirFromVX(vx);
    if (bRiding || (pSubject && ((bInvert == 0 && bSynced) || (bInvert == 1 && !bSynced)))) {
      const double sign = bRiding ? 1.0 : -1.0;
      vx += sign * sx;
      vy += sign * sy;
    }
    return 0;
  }
  const double dx = toX - fromX;
  const double dy = toY - fromY;
  double d = std::sqrt(dx * dx + dy * dy);
  // Avoids a division by zero when both points coincide; the velocity is then 0 before any scroll
  // is added.
  if (d == 0) d = 1;
  vx = dx / d * speed;
  vy = dy / d * speed;
  if (bRiding) {
    vx += sx;
    vy += sy;
  } else if (pSubject) {
    if (!bSynced) {
      vx -= sx;
      vy -= sy;
    } else if (bInvert == 0 && (stage.m_AxisX.IsScrolling() || stage.m_AxisY.IsScrolling())) {
      // Without an intercept the straight velocity stays, dir keeps the caller's value and no
      // arrival is reported.
      if (!InterceptVelocity(vx, vy, sx, sy, dx, dy, fromX, fromY, toX, toY)) return 0;
    }
  }
  dir = DirFromVX(vx);
  // Arrival means that both distances are below one step of the plain speed, scroll left out: at
  // speed 4, distances 3 and -2 arrive, 4 and 0 do not.
  return bStop && std::fabs(dx) < std::fabs(speed) && std::fabs(dy) < std::fabs(speed);
}

int CalcVelocityToX(double& vx, double& vy, int& dir, const cGameObject* pSubject, double fromX, double toX,
                    double speed, int bInvert, int bStop) {
  const cStageContext& stage = Stage();
  // Equal positions take the left branch. The direction follows the target's side even if a
  // negative speed reverses the motion.
  if (fromX < toX) {
    vx = speed;
    dir = 2;
  } else {
    vx = -speed;
    dir = 1;
  }
  if (bInvert == 0 && pSubject && pSubject->m_bScrollSync && stage.m_bScrollRiding &&
      stage.m_AxisX.IsScrolling()) {
    vx += stage.m_AxisX.m_dSpeed;
  }
  vy = 0;
  return bStop && std::fabs(speed) > std::fabs(fromX - toX);
}

int CalcVelocityToY(double& vx, double& vy, int& dir, const cGameObject* pSubject, double fromY, double toY,
                    double speed, int bInvert, int bStop) {
  const cStageContext& stage = Stage();
  // Equal positions give -speed, and the direction is 0 whichever way the motion goes.
  vy = fromY < toY ? speed : -speed;
  dir = 0;
  if (bInvert == 0 && pSubject && pSubject->m_bScrollSync && stage.m_bScrollRiding &&
      stage.m_AxisY.IsScrolling()) {
    vy += stage.m_AxisY.m_dSpeed;
  }
  vx = 0;
  return bStop && std::fabs(speed) > std::fabs(fromY - toY);
}

// With one axis barred only the other output is written, so the caller must have set both
// beforehand. The y bar is tested first: with both set, only tx is written.
void cGameObject::GetMoveTarget(int& tx, int& ty, const cCmdRun& cmd) const {
  const cEdMove* pMove = cmd.m_lpCommand ? cmd.m_lpCommand->m_pMove.get() : nullptr;
  const bool bNoX = pMove && pMove->m_bNoMoveX;
  const bool bNoY = pMove && pMove->m_bNoMoveY;
  if (bNoY) {
    tx = CenterX() + cmd.m_nX;
  } else if (bNoX) {
    ty = CenterY() + cmd.m_nY;
  } else {
    tx = CenterX() + cmd.m_nX;
    ty = CenterY() + cmd.m_nY;
  }
}

namespace {

bool StopsOnArrival(const cCmdRun& cmd) {
  const cEdMove* pMove = cmd.m_lpCommand ? cmd.m_lpCommand->m_pMove.get() : nullptr;
  return pMove && pMove->m_bStopAtGoal;
}

}  // namespace

void cGameObject::MoveToward(cCmdRun& cmd, const cGameObject* pSubject, double tx, double ty, int bInvert,
                             int bStop) {
  // The velocity is computed on every call, even when the command does not stop at its goal, so
  // this call has to come first in the condition. The target must be in screen coordinates like
  // the centre. Placing the object on the goal is left to derived classes, as the root's
  // SetCenterStop is empty.
  if (CalcVelocityToPoint(cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, pSubject, CenterX(), CenterY(), tx, ty,
                          cmd.m_dSpeed, bInvert, 0, bStop) &&
      StopsOnArrival(cmd)) {
    SetCenterStop(TruncToInt(tx), TruncToInt(ty), cmd);
  }
}

void cGameObject::MoveTowardX(cCmdRun& cmd, const cGameObject* pSubject, double tx, int bInvert, int bStop) {
  // Also sets the command's y velocity to 0, so the motion is purely horizontal.
  if (CalcVelocityToX(cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, pSubject, CenterX(), tx, cmd.m_dSpeed, bInvert,
                      bStop) &&
      StopsOnArrival(cmd)) {
    SetCenterXStop(TruncToInt(tx), cmd);
  }
}

void cGameObject::MoveTowardY(cCmdRun& cmd, const cGameObject* pSubject, double ty, int bInvert, int bStop) {
  // The counterpart for y: the x velocity becomes 0 and the face code 0.
  if (CalcVelocityToY(cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, pSubject, CenterY(), ty, cmd.m_dSpeed, bInvert,
                      bStop) &&
      StopsOnArrival(cmd)) {
    SetCenterYStop(TruncToInt(ty), cmd);
  }
}
