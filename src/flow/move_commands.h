// The movement, turn and jump commands (kinds 2 to 10): init handlers (command state, character,
// facing) and execute handlers (character, command state), with the helpers they share. A movement
// step computes a velocity in its command state and adds it to the character's velocity of the
// sub-step (or, accelerating, to its added speed); the character's own moves then apply it.
#pragma once

class cCharaBase;
class cCmdRun;
class cEdMove;

// A direction code resolved against the facing: 0 forward, 1 back, 4 and 5 the vertical forms,
// 12 the input direction the current flow recorded at its start (none without a current flow:
// forward); then, for a character with gravity, the diagonals become 2 or 3. Every other code
// stays.
int ResolveDirection(const cCharaBase* pChara, int nCode);

// The velocity of a direction code (2..11 after resolving; others give none), and of a base
// direction turned by an angle. The face code (1 left, 2 right) is written only when the
// character's facing is not fixed; the vertical part only without gravity.
void SplitByDirection(const cCharaBase* pChara, double& vx, double& vy, int& nFaceCode, double dSpeed, int nCode);
void SplitByAngle(const cCharaBase* pChara, double& vx, double& vy, int& nFaceCode, double dSpeed, int nCode,
                  int nAngle);
// The velocity toward a point of the movement block's reference (0 the placement origin, 1 the
// character's centre, 2 the map, 3 the screen); with end-at-point, nRemain becomes the sub-steps
// to arrive.
void AimAtPoint(const cCharaBase* pChara, double& vx, double& vy, int& nFaceCode, double dSpeed, int nOffsetX,
                int nOffsetY, const cEdMove& move, int& nRemain);
// The ground walker's velocity along its facing and its turn at a ledge or after leaving a ride.
void GroundTurn(cCharaBase* pChara, cCmdRun& cmd, const cEdMove& move);
// Velocity toward a point on the axes the block allows.
void HomeToward(cCharaBase* pChara, cCmdRun& cmd, const cEdMove& move, const cCharaBase* pTarget, double x,
                double y);
// Back toward the screen from its far edge, with the auto-scroll.
void AvoidOffscreen(cCharaBase* pChara, cCmdRun& cmd, const cEdMove& move);
// The common end of every movement step: the turn, the velocity (or the acceleration) and the
// moving pose; the result of the pose change (0 when the pose is kept).
int ApplyMove(cCharaBase* pChara, double vx, double vy, int nFaceCode, cCmdRun& cmd, const cEdMove& move,
              int bForceTurn);

void InitLinearMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing);
void InitDistanceMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing);
void InitCircleMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing);
void InitChargeMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing);
void InitHomingMove(cCmdRun* pCmd, cCharaBase* pChara, int nFacing);
void InitJump(cCmdRun* pCmd, cCharaBase* pChara, int nFacing);

int CmdLinearMove(cCharaBase* pChara, cCmdRun* pCmd);
int CmdGroundTurnMove(cCharaBase* pChara, cCmdRun* pCmd);
int CmdCircleMove(cCharaBase* pChara, cCmdRun* pCmd);
int CmdChargeMove(cCharaBase* pChara, cCmdRun* pCmd);
int CmdHomingMove(cCharaBase* pChara, cCmdRun* pCmd);
int CmdAvoidOffscreenMove(cCharaBase* pChara, cCmdRun* pCmd);
int CmdDisableMove(cCharaBase* pChara, cCmdRun* pCmd);
int CmdTurn(cCharaBase* pChara, cCmdRun* pCmd);
int CmdJump(cCharaBase* pChara, cCmdRun* pCmd);
