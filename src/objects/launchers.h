// Launchers, formations and unit spawning of the shot and summon commands. A launcher resolves the
// direction, the launch origin and the unit size; a formation computes the start points and launch
// velocities of a group of units; SpawnUnit creates each unit by the command's kind (11 shot,
// 13 block, 14 character, 15 item). Geometry is in stage pixels, from the user's screen rectangle
// plus the scroll position.
#pragma once
#include <list>

#include "objects/shot.h"

class cCharaBase;
class cCmdRun;

using SHOTLIST = std::list<cShot>;

// Direction codes 0, 1, 4, 5 and 12 resolved by the user's facing (12: the running flow's input
// direction); the others stay.
int ResolveShotDirection(int nDirection, const cCharaBase& user);
// The angle of a resolved direction code; 0 for codes outside the table.
int DirectionAngle(int nDirection);

// The launchers. Shots go to shotList in nRepeat + 1 volleys; summons launch one volley.
void LaunchShot(SHOTLIST& shotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot);
void LaunchChara(cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot);
void LaunchItem(cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot);
void LaunchBlock(cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot);

// The formations, indexed by nFormation (outside 0..5 nothing); shotList is null for summons.
inline constexpr int kFormationCount = 6;
using FormationFunc = void (*)(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot,
                               LAUNCHSTATE& launch);
extern const FormationFunc g_pfnFormation[kFormationCount];
void FormStraightA(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot, LAUNCHSTATE& launch);
void FormStraightB(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot, LAUNCHSTATE& launch);
void FormSpread(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot, LAUNCHSTATE& launch);
void FormLightning(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot, LAUNCHSTATE& launch);
void FormExplosion(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot, LAUNCHSTATE& launch);
void FormSurround(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot, LAUNCHSTATE& launch);
// 落雷 takes at most this many columns (the editor's limit).
inline constexpr int kMaxLightningColumns = 50;

// The angle in degrees from a point toward the user's target (none: 180 facing right, else 0).
int CalcAimAngle(int x, int y, const cCharaBase& user, const cEdShot& edShot, LAUNCHSTATE& launch);

// Start points: start x, y, the row step and (except the centre and the rotated one) the
// velocity; the offsets added to the start point (not by CalcRotatedStart).
void CalcStartStraightA(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartStraightB(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartSpread(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartLightning(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartCenter(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartStraightAAngled(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartStraightBAngled(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartSpreadAngled(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcStartLightningAngled(LAUNCHSTATE& launch, const cEdShot& edShot, const cCharaBase& user);
void CalcRotatedStart(LAUNCHSTATE& launch, const cCharaBase& user, double dAngle);

// Creates one unit at the launch state's x, y by the command kind of cmd's command.
void SpawnUnit(SHOTLIST* pShotList, LAUNCHSTATE& launch, cCharaBase& user, cCmdRun& cmd, const cEdShot& edShot);
