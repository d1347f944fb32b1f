/*
 * Turns movement, turn and jump commands of a flow into velocity and facing changes on a
 * character. An init handler first fills the command state with angle, offsets, radius, speed and
 * duration, adjusted for facing and unit index, so it has to run before the execute handler that
 * reads them. The movement handlers then work out a velocity and a face code in that state and
 * pass them to ApplyMove, which adds them to the character. Linear and charge movements aim on
 * their first sub-step and replay the result; the circle, homing, ground-turn and off-screen ones
 * work it out again as they run.
 */
#include "flow/move_commands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "data/block_data.h"
#include "data/command.h"
#include "data/stage_data.h"
#include "flow/flow_run.h"
#include "objects/chara.h"
#include "objects/chara_base.h"
#include "scene/scene.h"
#include "sound/sound_requests.h"
#include "stage/stage_context.h"
#include "stage/stage_world.h"

namespace {

// Codes 0, 1, 4, 5 and 12 depend on the character or the input and are turned into absolute ones
// by ResolveDirection. The absolute codes 2, 3 and 6 to 11 must stay inside
// DIR_LEFT..DIR_DOWN_RIGHT, because SplitByDirection rejects anything outside that range.
enum : int {
  DIR_FRONT = 0,
  DIR_BACK = 1,
  DIR_LEFT = 2,
  DIR_RIGHT = 3,
  DIR_FRONT_Y = 4,
  DIR_BACK_Y = 5,
  DIR_UP = 6,
  DIR_DOWN = 7,
  DIR_UP_LEFT = 8,
  DIR_DOWN_LEFT = 9,
  DIR_UP_RIGHT = 10,
  DIR_DOWN_RIGHT = 11,
  DIR_INPUT = 12,
};

// FACE_NONE means "leave the facing alone" to ApplyMove, not "face nowhere"; the other two set
// m_nFacing to 0 (left) and 1 (right).
enum : int { FACE_NONE = 0, FACE_LEFT = 1, FACE_RIGHT = 2 };

// Poses of the base animation set.
enum : int { POSE_MOVE = 1, POSE_MOVE_FLYING = 3 };

int SubStepsInt() { return g_StageData.m_nSubSteps; }
double SubSteps() { return g_StageData.m_dSubSteps; }

// With fixed facing the split and aim functions leave the face code as it was, and ApplyMove
// ignores it unless the turn is forced. CmdTurn works the other way round and acts on these
// characters only.
bool FacingFixed(const cCharaBase& chara) { return chara.m_Data.m_bFixedFacing != 0; }
bool HasGravity(const cCharaBase& chara) { return chara.m_bNoGravity == 0; }

// The movement block of a command state; null when the command has none.
const cEdMove* MoveOf(const cCmdRun* pCmd) {
  if (!pCmd || !pCmd->m_lpCommand) return nullptr;
  return pCmd->m_lpCommand->m_pMove.get();
}

// base + step x n of a pair of 16-bit values.
int Scaled(int nBase, int nStep, short nUnit) { return nBase + nStep * nUnit; }

// A parameter of the command; 0 when the command carries fewer.
int ParamOf(const cCommandData& command, int i) {
  return i < static_cast<int>(command.m_Params.size()) ? command.m_Params[static_cast<std::size_t>(i)] : 0;
}

// A non-negative double truncated into the int range (the largest int when beyond it).
int SaturatedDuration(double d) {
  // The negated comparison also sends a NaN to INT_MAX, so it never reaches the conversion to int.
  if (!(d < 2147483647.0)) return INT_MAX;
  return TruncToInt(d);
}

// The extra angle of a linear or dash movement: mirrored for a character facing right when the
// block asks for it, then below 360.
int MirroredAngle(const cEdMove& move, int nFacing, short nUnit) {
  int nAngle = Scaled(move.m_nAngle, move.m_nAngleStep, nUnit);
  // With angle 30, step 10 and unit index 3 the sum is 60, mirrored 300. An angle of 0 mirrors to
  // 360 and wraps back to 0 on the next line, which matters because the execute handlers take 0 as
  // "no extra angle". Negative results are not wrapped.
  if (move.m_bMirrorAngle && nFacing) nAngle = 360 - nAngle;
  if (nAngle >= 360) nAngle %= 360;
  return nAngle;
}

// The point offsets of a movement in pixels, negated for a character facing right by the mirror
// bytes.
void SetPointOffsets(cCmdRun& cmd, const cEdMove& move, int nFacing) {
  // A block is 32 pixels, so 2 blocks and 5 dots give 69, or -69 once mirrored.
  cmd.m_nX = move.m_nGoalBlockX * 32 + move.m_nGoalDotX;
  cmd.m_nY = move.m_nGoalBlockY * 32 + move.m_nGoalDotY;
  if (nFacing && move.m_bMirrorX) cmd.m_nX = -cmd.m_nX;
  if (nFacing && move.m_bMirrorY) cmd.m_nY = -cmd.m_nY;
}

void ApplyDistanceIfMode(cCmdRun& cmd, const cCharaBase& chara, const cEdMove& move) {
  // Needs the speed and duration already in the state, since one of them is derived from the
  // other; mode 0 keeps both as they are. The circle movement does not come through here because
  // its distance fields hold an angle.
  if (move.m_nTimeSpeedMode != 0) cmd.ApplyDistance(*cmd.m_lpCommand, chara.m_nUnitIndex);
}

// The target of a character while it can be chased: present and not dying.
const cCharaBase* LiveTarget(const cCharaBase& chara) {
  const cCharaBase* pTarget = chara.m_pTarget;
  if (!pTarget || pTarget->m_bDying) return nullptr;
  return pTarget;
}

// The ridden character of a rider, still in the character list; null when gone.
const cChara* FindRidden(const cCharaBase& chara) {
  for (const cChara& other : g_Charas) {
    // Matched by serial number; an entry flagged as erased can still sit in the list and must not
    // count as the ridden character.
    if (!other.m_bErased && other.m_nSerial == chara.m_nRideSerial) return &other;
  }
  return nullptr;
}

// Ground for the character's team under a cell of the map.
bool IsGroundCell(int nColumn, int nRow, int nTeam) {
  cBlockCell* pCell = g_pStageScene ? g_pStageScene->GetBlockCell(nColumn, nRow) : nullptr;
  return pCell && pCell->GetHitKind(nTeam) != 0;
}

// One axis of the screen avoidance while the view scrolls by itself: the velocity toward the
// screen from its far edge, or 0.
double AvoidAxisScrolling(const cScrollAxis& axis, int nView, int nBack, int nFront, bool bBackWanted,
                          bool bFrontWanted, double s) {
  // The margin of 32 pixels is widened by w, so a faster scroll reacts earlier. With nView 640 and
  // v = 2, w is 3: the back direction acts once nBack passes 605, the front one once nFront drops
  // below 35. The scroll position must also have room left in its range 0..e. The result includes
  // v, so s counts relative to the moving view: s = 5 gives -3 backward or 7 forward.
  const double v = axis.m_dSpeed;
  const double p = axis.m_dPos;
  const double w = std::fabs(v + 1);
  const int e = axis.m_nOuter - nView;
  const int nFar = nView - 32;
  if (bBackWanted && nBack > nFar - w && p > 0 && v + p <= e) return v - s;
  if (bFrontWanted && nFront < w + 32 && v + p > 0 && p < e) return v + s;
  return 0;
}

}  // namespace

// Gives an absolute direction for a code; a null character counts as facing left and an unknown
// code comes back unchanged. For example, DIR_BACK on a character facing right gives DIR_LEFT, and
// DIR_FRONT_Y gives DIR_DOWN.
int ResolveDirection(const cCharaBase* pChara, int nCode) {
  const int bRight = pChara && pChara->m_nFacing != 0;
  int nDir = nCode;
  switch (nCode) {
    case DIR_FRONT: nDir = bRight ? DIR_RIGHT : DIR_LEFT; break;
    case DIR_BACK: nDir = bRight ? DIR_LEFT : DIR_RIGHT; break;
    case DIR_FRONT_Y: nDir = bRight ? DIR_DOWN : DIR_UP; break;
    case DIR_BACK_Y: nDir = bRight ? DIR_UP : DIR_DOWN; break;
    case DIR_INPUT: {
      // Without a current flow (an item's command) the input reads as none: forward.
      const cFlowRun* pFlow = g_pStageScene ? g_pStageScene->m_pCurFlow : nullptr;
      nDir = GetDirCode(pFlow ? pFlow->m_nKeyIndex : 0, bRight);
      break;
    }
    default: break;
  }
  // A character with gravity has no diagonals.
  if (pChara && HasGravity(*pChara)) {
    // Placed after the switch so that diagonals coming from the input are folded too. Up and down
    // pass through, and it is left to the callers to drop the vertical part.
    if (nDir == DIR_UP_LEFT || nDir == DIR_DOWN_LEFT) nDir = DIR_LEFT;
    if (nDir == DIR_UP_RIGHT || nDir == DIR_DOWN_RIGHT) nDir = DIR_RIGHT;
  }
  return nDir;
}

// The velocity is cleared before the early return, so an unusable direction means standing still,
// while nFaceCode then keeps its old value. Diagonals are scaled by 1/sqrt(2) to keep the total
// speed: 4 becomes about 2.83 on each axis. For a character with gravity, up and down give no
// velocity at all.
void SplitByDirection(const cCharaBase* pChara, double& vx, double& vy, int& nFaceCode, double dSpeed, int nCode) {
  vx = 0;
  vy = 0;
  const int c = ResolveDirection(pChara, nCode);
  if (c < DIR_LEFT || c > DIR_DOWN_RIGHT || !pChara) return;
  const bool bVertical = !HasGravity(*pChara);
  const double k = kInvSqrt2;
  int nFace = FACE_NONE;
  switch (c) {
    case DIR_LEFT:
      vx = -dSpeed;
      nFace = FACE_LEFT;
      break;
    case DIR_RIGHT:
      vx = dSpeed;
      nFace = FACE_RIGHT;
      break;
    case DIR_UP:
      if (bVertical) vy = -dSpeed;
      break;
    case DIR_DOWN:
      if (bVertical) vy = dSpeed;
      break;
    case DIR_UP_LEFT:
      vx = -dSpeed * k;
      if (bVertical) vy = -dSpeed * k;
      nFace = FACE_LEFT;
      break;
    case DIR_DOWN_LEFT:
      vx = -dSpeed * k;
      if (bVertical) vy = dSpeed * k;
      nFace = FACE_LEFT;
      break;
    case DIR_UP_RIGHT:
      vx = dSpeed * k;
      if (bVertical) vy = -dSpeed * k;
      nFace = FACE_RIGHT;
      break;
    case DIR_DOWN_RIGHT:
      vx = dSpeed * k;
      if (bVertical) vy = dSpeed * k;
      nFace = FACE_RIGHT;
      break;
    default: return;  // 4 and 5 were resolved to 6 or 7
  }
  if (!FacingFixed(*pChara)) nFaceCode = nFace;
}

// Angles start at left and run clockwise on the screen: 0 left, 90 up, 180 right, 270 down.
// Direction right with an extra 30 gives 210, so at speed 4 vx is about 3.46 and vy is 2, down to
// the right. The face code follows the base direction, not the final angle. An unknown direction
// uses base 0 and writes no face code.
void SplitByAngle(const cCharaBase* pChara, double& vx, double& vy, int& nFaceCode, double dSpeed, int nCode,
                  int nAngle) {
  const int c = ResolveDirection(pChara, nCode);
  int nBase = 0;
  int nFace = -1;  // none written
  switch (c) {
    case DIR_LEFT: nFace = FACE_LEFT; break;
    case DIR_RIGHT: nBase = 180, nFace = FACE_RIGHT; break;
    case DIR_UP: nBase = 90, nFace = FACE_NONE; break;
    case DIR_DOWN: nBase = 270, nFace = FACE_NONE; break;
    case DIR_UP_LEFT: nBase = 45, nFace = FACE_LEFT; break;
    case DIR_DOWN_LEFT: nBase = 315, nFace = FACE_LEFT; break;
    case DIR_UP_RIGHT: nBase = 135, nFace = FACE_RIGHT; break;
    case DIR_DOWN_RIGHT: nBase = 225, nFace = FACE_RIGHT; break;
    default: break;
  }
  const double theta = (nAngle + nBase) * kDegToRadA;
  vx = -dSpeed * std::cos(theta);
  vy = pChara && !HasGravity(*pChara) ? -dSpeed * std::sin(theta) : 0.0;
  if (nFace >= 0 && pChara && !FacingFixed(*pChara)) nFaceCode = nFace;
}

// Sets a straight course from the character's centre to a point. The coordinate mode picks what
// the offsets count from: 0 the character's origin, 1 its present centre, 2 the middle of the cell
// at the scroll margin, 3 the scroll position plus half a cell. Other modes give no movement.
void AimAtPoint(const cCharaBase* pChara, double& vx, double& vy, int& nFaceCode, double dSpeed, int nOffsetX,
                int nOffsetY, const cEdMove& move, int& nRemain) {
  if (!pChara) return;
  const cScrollAxis* pAxisX = g_pStageScene ? &g_pStageScene->m_AxisX : nullptr;
  const cScrollAxis* pAxisY = g_pStageScene ? &g_pStageScene->m_AxisY : nullptr;
  const double dScrollX = pAxisX ? pAxisX->m_dPos : 0.0;
  const double dScrollY = pAxisY ? pAxisY->m_dPos : 0.0;
  // The scroll position is added so that the centre is in the same coordinates as the goal points
  // of modes 0, 2 and 3; without it the course would be off by the amount scrolled.
  const double cx = pChara->CenterX() + dScrollX;
  const double cy = pChara->CenterY() + dScrollY;
  double dx = 0;
  double dy = 0;
  switch (move.m_nCoordMode) {
    case 0:
      dx = (nOffsetX + pChara->m_dOriginX) - cx;
      dy = (nOffsetY + pChara->m_dOriginY) - cy;
      break;
    case 1:
      dx = nOffsetX;
      dy = nOffsetY;
      break;
    case 2: {
      // Without a scene the margin falls back to 10 cells, which puts the goal at 10 x 32 + 16 =
      // 336 plus the offset.
      const int nMarginX = pAxisX ? pAxisX->m_nMargin : 10;
      const int nMarginY = pAxisY ? pAxisY->m_nMargin : 10;
      dx = (nMarginX * 32 + 16 + nOffsetX) - cx;
      dy = (nMarginY * 32 + 16 + nOffsetY) - cy;
      break;
    }
    case 3:
      dx = (nOffsetX + dScrollX + 16) - cx;
      dy = (nOffsetY + dScrollY + 16) - cy;
      break;
    default: break;
  }
  // An unused axis is dropped before the distance is taken, so the other axis gets the full speed.
  // The no-move flags below act after the division and leave the other axis only its share. With
  // dx 30, dy 40 and speed 5, not using Y gives vx 5, while blocking Y gives vx 3.
  if (!move.m_bUseX) dx = 0;
  if (!move.m_bUseY) dy = 0;
  const double d = std::sqrt(dx * dx + dy * dy);
  // Already at the goal: the division below would be by zero.
  if (d == 0) {
    vx = 0;
    vy = 0;
  } else {
    vx = move.m_bNoMoveX ? 0.0 : dx / d * dSpeed;
    vy = move.m_bNoMoveY ? 0.0 : dy / d * dSpeed;
  }
  if (!FacingFixed(*pChara)) {
    nFaceCode = vx < -kEpsilon ? FACE_LEFT : vx > kEpsilon ? FACE_RIGHT : FACE_NONE;
  }
  // Replaces the sub-steps left so that the run ends about when the goal is reached: 300 pixels at
  // speed 4 give 75. The distance is the one before the no-move flags, and a speed of 0 leaves the
  // count alone.
  if (move.m_bTimeFromDistance && dSpeed != 0) nRemain = SaturatedDuration(d / std::fabs(dSpeed));
}

// Walks the way the character faces and picks a face code that keeps it on its ground. The
// velocity comes from the facing before the turn, because ApplyMove changes the facing only
// afterwards.
void GroundTurn(cCharaBase* pChara, cCmdRun& cmd, const cEdMove& /*move*/) {
  cmd.m_dVX = pChara->GetDirSign() * cmd.m_dSpeed;
  cmd.m_dVY = 0;
  cmd.m_nFaceCode = FACE_NONE;
  if (!pChara->m_bLeftRide) {
    // The row just below the feet: a bottom of 95.0 gives 96, and 96 >> 5 is row 3. It is clamped
    // to the last row of the map. The character turns only when exactly one of its two side cells
    // has ground; with both or neither it keeps its facing.
    int nRow = TruncToInt(pChara->m_dBottom + 1.1) >> 5;
    if (g_pStageScene) nRow = std::min(nRow, g_pStageScene->m_AxisY.m_nCells - 1);
    const bool bLeft = IsGroundCell(pChara->m_nCellLeft, nRow, pChara->m_nTeam);
    const bool bRight = IsGroundCell(pChara->m_nCellRight, nRow, pChara->m_nTeam);
    if (bLeft && !bRight) cmd.m_nFaceCode = FACE_LEFT;
    if (bRight && !bLeft) cmd.m_nFaceCode = FACE_RIGHT;
    return;
  }
  // The character has just left what it rode: it turns round and gets a velocity that also covers
  // the gap d to the ridden character. Facing right at speed 2, the reversed velocity is -2; a gap
  // of -3 doubles to give -8, a gap of 1 gives -1.
  const bool bFacingRight = pChara->m_nFacing != 0;
  cmd.m_nFaceCode = bFacingRight ? FACE_LEFT : FACE_RIGHT;
  cmd.m_dVX = -cmd.m_dVX;
  if (const cChara* pRidden = FindRidden(*pChara)) {
    const double d = pRidden->m_dX - pChara->m_RideBox.left;
    if ((bFacingRight && d < 0) || (!bFacingRight && d > 0)) {
      cmd.m_dVX = 2 * d + cmd.m_dVX;
    } else {
      cmd.m_dVX += d;
    }
  }
  // Cleared so that the turn back happens once per leaving; the next sub-step tests the ground
  // again.
  pChara->m_bLeftRide = 0;
}

// Picks the steering function by the axes the block allows. With both blocked the state is zeroed,
// since the caller applies it in either case and would otherwise repeat an old velocity.
void HomeToward(cCharaBase* pChara, cCmdRun& cmd, const cEdMove& move, const cCharaBase* pTarget, double x,
                double y) {
  const int bInvert = pChara->m_bScrollSync;
  const int bStop = move.m_bStopAtGoal;
  if (!move.m_bNoMoveX && !move.m_bNoMoveY) {
    pChara->MoveToward(cmd, pTarget, x, y, bInvert, bStop);
  } else if (!move.m_bNoMoveX) {
    pChara->MoveTowardX(cmd, pTarget, x, bInvert, bStop);
  } else if (!move.m_bNoMoveY) {
    pChara->MoveTowardY(cmd, pTarget, y, bInvert, bStop);
  } else {
    cmd.m_dVX = 0;
    cmd.m_dVY = 0;
    cmd.m_nFaceCode = FACE_NONE;
  }
}

// Moves a character back toward the screen, but only when the command's direction points that way;
// otherwise the velocity is 0. DIR_INPUT stays unresolved here and matches no side, so it gives no
// movement.
void AvoidOffscreen(cCharaBase* pChara, cCmdRun& cmd, const cEdMove& /*move*/) {
  const int c = cmd.m_nDir == DIR_INPUT ? DIR_INPUT : ResolveDirection(pChara, cmd.m_nDir);
  const bool bLeft = c == DIR_LEFT || c == DIR_UP_LEFT || c == DIR_DOWN_LEFT;
  const bool bRight = c == DIR_RIGHT || c == DIR_UP_RIGHT || c == DIR_DOWN_RIGHT;
  const bool bUp = c == DIR_UP || c == DIR_UP_LEFT || c == DIR_UP_RIGHT;
  const bool bDown = c == DIR_DOWN || c == DIR_DOWN_LEFT || c == DIR_DOWN_RIGHT;
  cmd.m_dVX = 0;
  cmd.m_dVY = 0;
  if (!g_pStageScene) return;
  const cScrollAxis& ax = g_pStageScene->m_AxisX;
  const cScrollAxis& ay = g_pStageScene->m_AxisY;
  const double s = cmd.m_dSpeed;
  const int nLeft = pChara->m_nScreenLeft;
  const int nTop = pChara->m_nScreenTop;
  const int nRight = pChara->m_nScreenRight;
  const int nBottom = pChara->m_nScreenBottom;
  // The horizontal axis decides for both: when it stands still or is at its bound, fixed limits
  // for a 640 x 480 view with a 32 pixel margin apply. A left edge at 620 with direction left
  // gives -s.
  if (ax.m_dSpeed == 0 || ax.m_bAtBound) {
    if (bLeft && nLeft > 608) {
      cmd.m_dVX = -s;
    } else if (bRight && nRight < 32) {
      cmd.m_dVX = s;
    }
    if (bUp && nTop > 448) {
      cmd.m_dVY = -s;
    } else if (bDown && nBottom < 32) {
      cmd.m_dVY = s;
    }
    return;
  }
  cmd.m_dVX = AvoidAxisScrolling(ax, 640, nLeft, nRight, bLeft, bRight, s);
  cmd.m_dVY = AvoidAxisScrolling(ay, 480, nTop, nBottom, bUp, bDown, s);
}

// The common end of the movement handlers: facing first, then velocity, then pose. Velocities are
// added rather than assigned, so commands running alongside each other sum up. bForceTurn
// overrides a fixed facing but not the block's m_bKeepFacing.
int ApplyMove(cCharaBase* pChara, double vx, double vy, int nFaceCode, cCmdRun& cmd, const cEdMove& move,
              int bForceTurn) {
  if ((!FacingFixed(*pChara) || bForceTurn) && !move.m_bKeepFacing) {
    if (nFaceCode == FACE_LEFT) pChara->m_nFacing = 0;
    if (nFaceCode == FACE_RIGHT) pChara->m_nFacing = 1;
  }
  if (move.m_bInertia) {
    // With inertia the velocity acts as an acceleration on the lasting m_dAdd values. Pushing
    // against the present motion is scaled by the reverse factor and leaves the friction flag
    // alone; any other push clears it. The sum is held within the maximum speed: with a limit of
    // 2.5, 2.4 plus 0.3 ends at 2.5.
    auto accelerate = [&](double& dAdd, int& bFriction, double v) {
      double a = PerSecToPerFrame(v);
      if ((dAdd < 0 && v > 0) || (dAdd > 0 && v < 0)) {
        a *= move.m_dReverseFactor;
      } else {
        bFriction = 0;
      }
      dAdd += a;
      dAdd = std::min(std::max(dAdd, -cmd.m_dMaxSpeed), cmd.m_dMaxSpeed);
    };
    accelerate(pChara->m_dAddX, pChara->m_bFrictionX, vx);
    accelerate(pChara->m_dAddY, pChara->m_bFrictionY, vy);
  } else {
    pChara->m_dVX += vx;
    pChara->m_dVY += vy;
  }
  // Keeping the pose also leaves m_bMoved unset.
  if (move.m_bKeepPose) return 0;
  pChara->m_bMoved = 1;
  return pChara->m_Anim.ChangePattern(HasGravity(*pChara) ? POSE_MOVE : POSE_MOVE_FLYING, 1);
}

// Init handlers.

void InitLinearMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing) {
  // Velocity is not worked out here, because direction and position are read on the first execute
  // step. The offsets matter only for goal mode 1, which aims at a point.
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return;
  pCmd->m_nAngle = MirroredAngle(*pMove, nFacing, pChara->m_nUnitIndex);
  if (pMove->m_nGoalMode == 1) SetPointOffsets(*pCmd, *pMove, nFacing);
  ApplyDistanceIfMode(*pCmd, *pChara, *pMove);
}

void InitDistanceMove(cCmdRun* pCmd, cCharaBase* pChara, int /*nFacing*/) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return;
  ApplyDistanceIfMode(*pCmd, *pChara, *pMove);
}

void InitCircleMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return;
  const short n = pChara->m_nUnitIndex;
  const int nSteps = SubStepsInt();
  // Swaps the two fixed senses of rotation. Values 2 and 3 depend on the facing and are left for
  // CmdCircleMove to resolve.
  auto toggleSense = [pCmd] {
    if (pCmd->m_nDir == 0) {
      pCmd->m_nDir = 1;
    } else if (pCmd->m_nDir == 1) {
      pCmd->m_nDir = 0;
    }
  };
  int nExtra = 0;
  // Mirroring in X is a half turn plus a reversed sense, mirroring in Y a reversed sense alone;
  // with both, the two reversals cancel and the half turn remains.
  if (nFacing == 1) {
    if (pMove->m_bMirrorX) {
      nExtra = 180;
      toggleSense();
    }
    if (pMove->m_bMirrorY) toggleSense();
  }
  int r = Scaled(pMove->m_nRadius, pMove->m_nRadiusStep, n);
  // The radius counts half blocks of 16 pixels and is limited to 20, or 320 pixels. It is stored
  // times the sub-steps: radius 3 with 4 sub-steps gives 192.
  r = std::min(std::max(r, 0), 20);
  pCmd->m_nRadius = r * 16 * nSteps;
  // For this movement the block's angle is the start and its distance the end of the arc, both
  // stored in degrees times sub-steps. Angle 90, step 15 and unit index 2 with 4 sub-steps give
  // 480. The sums run in 64 bits so that large block values saturate instead of overflowing.
  pCmd->m_nStartAngle = SaturateToInt((static_cast<std::int64_t>(pMove->m_nAngle) + nExtra +
                                       static_cast<std::int64_t>(pMove->m_nAngleStep) * n) * nSteps);
  pCmd->m_nEndAngle = SaturateToInt((static_cast<std::int64_t>(pMove->m_nDistance) + nExtra +
                                     static_cast<std::int64_t>(pMove->m_nDistanceStep) * n) * nSteps);
  const double dSpan = pMove->m_nAngle < pMove->m_nDistance
                           ? static_cast<double>(pCmd->m_nEndAngle) - pCmd->m_nStartAngle
                           : static_cast<double>(pCmd->m_nStartAngle) - pCmd->m_nEndAngle;
  // An arc from 0 to 360 with 4 sub-steps spans 1440; over a duration of 240 the speed is 1440 /
  // 240 / 4 = 1.5. CmdCircleMove multiplies by the sub-steps again, giving a phase step of 6, and
  // 240 of those make 1440. Mode 1 solves the same relation for the duration; other modes keep
  // both values.
  if (pMove->m_nTimeSpeedMode == 0) {
    // No time: no turning.
    pCmd->m_dSpeed = pCmd->m_nDuration == 0 ? 0.0 : dSpan / pCmd->m_nDuration / SubSteps();
  } else if (pMove->m_nTimeSpeedMode == 1) {
    // No speed: no time.
    pCmd->m_nDuration = pCmd->m_dSpeed == 0 ? 0 : SaturatedDuration(std::fabs(dSpan / pCmd->m_dSpeed / SubSteps()));
  }
}

void InitChargeMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return;
  pCmd->m_nAngle = MirroredAngle(*pMove, nFacing, pChara->m_nUnitIndex);
  SetPointOffsets(*pCmd, *pMove, nFacing);
  ApplyDistanceIfMode(*pCmd, *pChara, *pMove);
}

// Here m_nRadius is not a distance but the number of sub-steps between two aims: radius 5, step 1,
// unit index 2 and 4 sub-steps give 28. CmdHomingMove reads 0 as "aim every sub-step".
void InitHomingMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return;
  SetPointOffsets(*pCmd, *pMove, nFacing);
  pCmd->m_nRadius = SaturateToInt(
      static_cast<std::int64_t>(Scaled(pMove->m_nRadius, pMove->m_nRadiusStep, pChara->m_nUnitIndex)) * SubStepsInt());
  ApplyDistanceIfMode(*pCmd, *pChara, *pMove);
}

void InitJump(cCmdRun* pCmd, cCharaBase* pChara, int /*nFacing*/) {
  if (!pCmd || !pCmd->m_lpCommand || !pChara) return;
  cCommandData& command = *pCmd->m_lpCommand;
  // The height is narrowed to a signed byte, so a parameter above 127 turns negative. A missing
  // parameter counts as 0.
  const auto h = static_cast<signed char>(ParamOf(command, 2));
  pCmd->m_dSpeed = pChara->JumpSpeedFromHbl(h);
  const int nTime = pChara->CalcJumpTime(h);
  // Writes into the command definition the state points to, so everything that reads this command
  // sees the new time. Only this copy is limited to 16 bits; the duration below uses the full
  // value: time 10 with 4 sub-steps gives 240.
  command.m_nTime = static_cast<short>(std::min(std::max(nTime, SHRT_MIN + 0), SHRT_MAX + 0));
  pCmd->m_nDuration = SaturateToInt(static_cast<std::int64_t>(nTime) * SubStepsInt() * 6);
}

// Execute handlers.

int CmdLinearMove(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return 0;
  cCmdRun& cmd = *pCmd;
  // The course is fixed on the first sub-step and kept in the state. Aiming at a point may also
  // rewrite m_nRemain, which is why it is passed along.
  if (!cmd.m_bBegun) {
    cmd.m_bBegun = 1;
    if (pMove->m_nGoalMode == 0) {
      if (cmd.m_nAngle != 0) {
        SplitByAngle(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd.m_dSpeed, cmd.m_nDir, cmd.m_nAngle);
      } else {
        SplitByDirection(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd.m_dSpeed, cmd.m_nDir);
      }
    } else if (pMove->m_nGoalMode == 1) {
      AimAtPoint(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd.m_dSpeed, cmd.m_nX, cmd.m_nY, *pMove,
                 cmd.m_nRemain);
    }
  } else {
    // A vertical part from AimAtPoint therefore acts on the first sub-step only when the character
    // has gravity.
    if (HasGravity(*pChara)) cmd.m_dVY = 0;
    // Reverses the course when the facing changed since the last sub-step. The facing is stored
    // after ApplyMove, so only a turn made by something else, such as CmdTurn, counts.
    if (pMove->m_bReverseOnTurn && pChara->m_Data.m_bFixedFacing == 1 && pChara->m_nFacing != cmd.m_nPrevFacing) {
      cmd.m_dVX = -cmd.m_dVX;
      cmd.m_dVY = -cmd.m_dVY;
    }
  }
  ApplyMove(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd, *pMove, 0);
  cmd.m_nPrevFacing = pChara->m_nFacing;
  return 0;
}

// Does nothing for a character without gravity. While a knock velocity is left, the ground test is
// skipped and the character just moves along its facing. The turn is forced, so it works with
// fixed facing too.
int CmdGroundTurnMove(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara || !HasGravity(*pChara)) return 0;
  cCmdRun& cmd = *pCmd;
  if (pChara->m_dKnockX != 0 || pChara->m_dKnockY != 0) {
    cmd.m_dVX = pChara->GetDirSign() * cmd.m_dSpeed;
    cmd.m_dVY = 0;
    cmd.m_nFaceCode = FACE_NONE;
  } else {
    GroundTurn(pChara, cmd, *pMove);
  }
  ApplyMove(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd, *pMove, 1);
  return 0;
}

int CmdCircleMove(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return 0;
  cCmdRun& cmd = *pCmd;
  if (cmd.m_nRadius == 0) return 0;
  if (!cmd.m_bBegun) {
    cmd.m_bBegun = 1;
    cmd.m_dPhaseX = cmd.m_nStartAngle;
    cmd.m_dPhaseY = cmd.m_nStartAngle;
  }
  int t = cmd.m_nDir;
  // Senses 2 and 3 follow the facing at each sub-step, so turning during the run reverses the
  // rotation.
  if (t == 2) t = pChara->m_nFacing ? 1 : 0;
  if (t == 3) t = pChara->m_nFacing ? 0 : 1;
  cmd.m_dVX = 0;
  cmd.m_dVY = 0;
  const double dStep = SubSteps() * cmd.m_dSpeed;
  if (!pMove->m_bNoMoveX) cmd.m_dVX = -CalcWaveSpeedX(cmd.m_nRadius, 1, cmd.m_dPhaseX, dStep, 0) * cmd.m_dSpeed;
  if (!pMove->m_bNoMoveY && !HasGravity(*pChara)) {
    // The vertical wave runs a quarter turn off the horizontal one; 270 or 90 decides which way
    // round the circle goes. Each axis has its own phase, both started from the start angle.
    const double dOffset = t == 0 ? 270 : 90;
    cmd.m_dVY = -CalcWaveSpeedX(cmd.m_nRadius, 1, cmd.m_dPhaseY, dStep, dOffset) * cmd.m_dSpeed;
  }
  ApplyMove(pChara, cmd.m_dVX, cmd.m_dVY, FACE_NONE, cmd, *pMove, 0);
  return 0;
}

int CmdChargeMove(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return 0;
  cCmdRun& cmd = *pCmd;
  const bool bGravity = HasGravity(*pChara);
  if (!cmd.m_bBegun) {
    cmd.m_bBegun = 1;
    // The begun flag is already set, so a charge started without a target stays at zero velocity
    // for its whole run and does not aim later.
    if (!pChara->m_pTarget) {
      cmd.m_dVX = 0;
      cmd.m_dVY = 0;
      return 0;
    }
    const cCharaBase* pTarget = LiveTarget(*pChara);
    if (!pTarget) return 0;
    if (bGravity) {
      if (!pMove->m_bNoMoveX) {
        CalcVelocityToX(cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, pTarget, pChara->CenterX(),
                        pTarget->CenterX() + cmd.m_nX, cmd.m_dSpeed, pChara->m_bScrollSync, 0);
      } else {
        cmd.m_dVX = 0;
      }
    } else {
      int tx = 0;
      int ty = 0;
      pTarget->GetMoveTarget(tx, ty, cmd);
      HomeToward(pChara, cmd, *pMove, pTarget, tx, ty);
    }
    if (cmd.m_nAngle != 0) {
      // Measures the heading with y pointing up, adds the extra angle and rebuilds the velocity at
      // full speed. A heading straight to the right with 90 added goes straight up. The heading is
      // cut to whole degrees first.
      const int nPhi = TruncToInt(std::atan2(-cmd.m_dVY, cmd.m_dVX) * kRadToDeg);
      const double theta = (static_cast<double>(nPhi) + cmd.m_nAngle) * kDegToRadA;
      cmd.m_dVX = cmd.m_dSpeed * std::cos(theta);
      if (!bGravity) cmd.m_dVY = -cmd.m_dSpeed * std::sin(theta);
    }
  } else if (bGravity) {
    cmd.m_dVY = 0;
  }
  ApplyMove(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd, *pMove, 0);
  return 0;
}

// Follows the target with a delay. Without a live target it returns before m_nStep is counted, so
// the interval pauses until there is one again. Between two aims the velocity in the state is
// applied again unchanged.
int CmdHomingMove(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return 0;
  cCmdRun& cmd = *pCmd;
  const cCharaBase* pTarget = LiveTarget(*pChara);
  if (!pTarget) return 0;
  const int nInterval = cmd.m_nRadius;
  const int bInvert = pChara->m_bScrollSync;
  const int bStop = pMove->m_bStopAtGoal;
  // Steers at the aim, at once without an interval, else at the aim one interval old.
  auto steer = [&](double x, double y) {
    if (HasGravity(*pChara)) {
      pChara->MoveTowardX(cmd, pTarget, x, bInvert, bStop);
    } else {
      HomeToward(pChara, cmd, *pMove, pTarget, x, y);
    }
  };
  double ax = 0;
  double ay = 0;
  if (HasGravity(*pChara)) {
    if (pMove->m_bNoMoveX) return 0;
    cmd.m_dVY = 0;
    ax = pTarget->CenterX() + cmd.m_nX;
  } else {
    int tx = 0;
    int ty = 0;
    pTarget->GetMoveTarget(tx, ty, cmd);
    ax = tx;
    ay = ty;
  }
  if (nInterval == 0) {
    steer(ax, ay);
  } else if (cmd.m_nStep == 0) {
    // Drops aims left over from an earlier run, which would otherwise be steered at first.
    cmd.m_TargetTrail.clear();
    cmd.m_TargetTrail.emplace_back(ax, ay);
    steer(ax, ay);
  } else if (cmd.m_nStep % nInterval == 0) {
    // The trail holds one aim between calls. With an interval of 28, step 28 steers at the aim
    // stored at step 0 and stores its own, which step 56 then uses. The new aim is added before
    // the old one is removed, so the list cannot be empty at pop_front.
    if (!cmd.m_TargetTrail.empty()) {
      const auto oldest = cmd.m_TargetTrail.front();
      steer(oldest.first, oldest.second);
    }
    cmd.m_TargetTrail.emplace_back(ax, ay);
    cmd.m_TargetTrail.pop_front();
  }
  ApplyMove(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd, *pMove, 0);
  ++cmd.m_nStep;
  return 0;
}

// Tested anew each sub-step, because both the character and the view may have moved; once back
// inside, the velocity becomes 0.
int CmdAvoidOffscreenMove(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdMove* pMove = MoveOf(pCmd);
  if (!pMove || !pChara) return 0;
  cCmdRun& cmd = *pCmd;
  AvoidOffscreen(pChara, cmd, *pMove);
  if (HasGravity(*pChara)) cmd.m_dVY = 0;
  ApplyMove(pChara, cmd.m_dVX, cmd.m_dVY, cmd.m_nFaceCode, cmd, *pMove, 0);
  ++cmd.m_nStep;
  return 0;
}

// Clears the direct, inertia and knock velocities together, so whatever earlier commands added in
// this sub-step is dropped as well.
int CmdDisableMove(cCharaBase* pChara, cCmdRun* /*pCmd*/) {
  if (!pChara) return 0;
  pChara->m_dVX = 0;
  pChara->m_dVY = 0;
  pChara->m_dAddX = 0;
  pChara->m_dAddY = 0;
  pChara->m_dKnockX = 0;
  pChara->m_dKnockY = 0;
  pChara->m_bMoveDisabled = 1;
  return 0;
}

int CmdTurn(cCharaBase* pChara, cCmdRun* pCmd) {
  if (!pChara || !pCmd || !pCmd->m_lpCommand || !FacingFixed(*pChara)) return 0;
  cCmdRun& cmd = *pCmd;
  // Acts at count 0 only. The count returns to 0 after 6 x sub-steps, so a long command turns
  // again at that interval, every 24 sub-steps when there are 4.
  if (cmd.m_nStep == 0) {
    RequestUserSE(cmd.m_lpCommand->m_nSound);
    const int nMode = ParamOf(*cmd.m_lpCommand, 0);
    const cCharaBase* pTarget = pChara->m_pTarget;
    // Leaves before the count moves, so the next sub-step tries again.
    if ((nMode == 2 || nMode == 3) && !pTarget) return 0;
    auto centre = [](const cCharaBase& c) { return c.m_dX + (c.m_nHitW / 2); };
    switch (nMode) {
      case 0: pChara->m_nFacing = 0; break;
      case 1: pChara->m_nFacing = 1; break;
      // Compares centres rather than left edges, so different widths do not matter. Equal centres
      // count as the target being on the left: mode 2 faces left, mode 3 right.
      case 2: pChara->m_nFacing = centre(*pTarget) > centre(*pChara) ? 1 : 0; break;
      case 3: pChara->m_nFacing = centre(*pTarget) > centre(*pChara) ? 0 : 1; break;
      // Modes 4 and 5 face toward side 0 or 1 of the last block and away from it; any other side
      // value keeps the facing.
      case 4:
        if (pChara->m_nLastBlockSide == 0) pChara->m_nFacing = 0;
        if (pChara->m_nLastBlockSide == 1) pChara->m_nFacing = 1;
        break;
      case 5:
        if (pChara->m_nLastBlockSide == 0) pChara->m_nFacing = 1;
        if (pChara->m_nLastBlockSide == 1) pChara->m_nFacing = 0;
        break;
      default: break;
    }
  }
  ++cmd.m_nStep;
  if (cmd.m_nStep == 6 * SubStepsInt()) cmd.m_nStep = 0;
  return 0;
}

int CmdJump(cCharaBase* pChara, cCmdRun* pCmd) {
  if (!pChara || !pCmd) return 0;
  pChara->StartJump(*pCmd);
  // Counted after the call, so StartJump sees the number of earlier sub-steps.
  ++pCmd->m_nStep;
  return 0;
}
