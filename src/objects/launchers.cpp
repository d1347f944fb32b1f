/*
 * Turns a shot or summon command into units placed around the user or its target. A launcher fills
 * a LAUNCHSTATE with unit size, resolved direction, speed, angle and offsets, then calls the
 * formation chosen by the settings. The formation has a CalcStart function work out the start
 * point, and where needed steps and velocity, then calls SpawnUnit per unit, which creates a shot,
 * block, character or item by the kind of the running command. Positions are stage coordinates,
 * made by adding the scroll position to screen rectangles, so those rectangles must be up to date
 * before a formation runs.
 */
#include "objects/launchers.h"

#include <cmath>
#include <cstdlib>

#include "base/checked_array.h"
#include "base/numeric.h"
#include "data/command.h"
#include "data/common_palette.h"
#include "data/stage_data.h"
#include "flow/flow_run.h"
#include "objects/chara_base.h"
#include "platform/core/crt_random.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"
#include "stage/stage_world.h"

namespace {

// The share of each axis in a diagonal: a speed of 10 becomes about 7.07 on x and on y, which
// keeps the total at 10.
constexpr double k = kInvSqrt2;

// By resolved direction code; codes 0, 1, 4 and 5 hold 0.
const int kDirAngle[12] = {0, 0, 0, 180, 0, 0, 90, 270, 45, 315, 135, 225};

// Dereferenced without a test, so a launch needs an existing stage scene.
cStageContext& Stage() { return *g_pStageScene; }

double Rad(double dDeg) { return dDeg * kDegToRadA; }

// The user's screen rectangle and cell, the scroll position and the unit of a launch.
struct Geometry {
  // L, T, R and B are the user's screen edges, with R and B inside the box, so the first free
  // column on the right is R + 1. sxt and syt are the scroll position cut to whole pixels, and G
  // is the gap between units in pixels.
  int L, T, R, B, CW, CH;
  double sx, sy;
  int sxt, syt;
  int w, h;
  int n;
  int G;
  double s;
};

Geometry GeometryOf(const LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  const cStageContext& stage = Stage();
  Geometry g{};
  g.L = user.m_nScreenLeft;
  g.T = user.m_nScreenTop;
  g.R = user.m_nScreenRight;
  g.B = user.m_nScreenBottom;
  g.CW = user.m_nCellW;
  g.CH = user.m_nCellH;
  g.sx = stage.m_AxisX.m_dPos;
  g.sy = stage.m_AxisY.m_dPos;
  g.sxt = TruncToInt(g.sx);
  g.syt = TruncToInt(g.sy);
  g.w = launch.nUnitW;
  g.h = launch.nUnitH;
  g.n = e.m_nShotCount;
  // The gap is set in steps of 16 pixels: a parameter of 2 gives 32.
  g.G = e.m_nFormParam[0] * 16;
  g.s = launch.dSpeed;
  return g;
}

void SetVelocity(LAUNCHSTATE& launch, double vx, double vy) {
  launch.dVX = vx;
  launch.dVY = vy;
}

// The velocity of an angle: 0 degrees points left, 90 up.
void VelocityOfAngle(LAUNCHSTATE& launch, double dAngle, double s) {
  // Both signs are negative because y grows downwards and 0 degrees points left: 180 gives +s on
  // x, and 270 gives +s on y.
  launch.dVX = -std::cos(Rad(dAngle)) * s;
  launch.dVY = -std::sin(Rad(dAngle)) * s;
}

void AddOffsets(LAUNCHSTATE& launch) {
  launch.nStartX += launch.nOffsetX;
  launch.nStartY += launch.nOffsetY;
}

// The diagonal corner points just outside the user's box.
int PxL(const Geometry& g) {
  // Goes from the centre of the user's box towards the corner and then back by half a unit, to get
  // the unit's top left. With L = 100, no scroll, CW = 32 and w = 16 this is 116 - 0.707 * 23 - 8,
  // cut to 91.
  return TruncToInt((g.CW >> 1) + g.sxt + g.L - k * ((g.CW >> 1) + (g.w >> 1) - 1) - (g.w >> 1));
}
int PxR(const Geometry& g) {
  // For the same box with R = 131 the distance is 24, and 116 + 0.707 * 24 - 8 is cut to 124.
  return TruncToInt((g.CW >> 1) + g.sxt + g.L + k * (g.R + (g.w >> 1) - (g.CW >> 1) - g.L + 1) - (g.w >> 1));
}
int PyU(const Geometry& g) {
  return TruncToInt(g.syt + g.T + (g.CH >> 1) - k * ((g.CH >> 1) + (g.h >> 1)) - (g.h >> 1));
}
int PyD(const Geometry& g) {
  return TruncToInt(g.syt + g.T + (g.CH >> 1) + k * (g.B + (g.h >> 1) - g.T - (g.CH >> 1) + 1) - (g.h >> 1));
}

// The velocity of the straight formations' table.
void StraightVelocity(LAUNCHSTATE& launch, double s) {
  // Codes 2, 3, 6 and 7 fly left, right, up and down; 8 and 9 fly left and up or down, 10 and 11
  // right and up or down. Other codes leave the velocity as it was.
  switch (launch.nDirection) {
    case 2: SetVelocity(launch, -s, 0); break;
    case 3: SetVelocity(launch, s, 0); break;
    case 6: SetVelocity(launch, 0, -s); break;
    case 7: SetVelocity(launch, 0, s); break;
    case 8: SetVelocity(launch, -s * k, -s * k); break;
    case 9: SetVelocity(launch, -s * k, s * k); break;
    case 10: SetVelocity(launch, s * k, -s * k); break;
    case 11: SetVelocity(launch, s * k, s * k); break;
    default: break;
  }
}

void SetStart(LAUNCHSTATE& launch, int x, int y, int stepX, int stepY) {
  launch.nStartX = x;
  launch.nStartY = y;
  launch.nRowStepX = stepX;
  launch.nRowStepY = stepY;
}

// Aiming counts even at angle 0, since the aimed direction is seldom one of the fixed ones.
bool IsAngled(const LAUNCHSTATE& launch, const cEdShot& e) { return launch.nAngle != 0 || e.m_bAim != 0; }

// The aim angle from the user's centre plus the offsets.
int AimFromUser(const Geometry& g, const cCharaBase& user, const cEdShot& e, LAUNCHSTATE& launch) {
  // Used where the start point itself depends on the angle and so can't be aimed from yet.
  return CalcAimAngle(g.sxt + (g.CW >> 1) + launch.nOffsetX + g.L, g.syt + (g.CH >> 1) + launch.nOffsetY + g.T,
                      user, e, launch);
}

// The velocity of angle c = base + launch angle, the base aimed from the start point's centre
// (bAim) or the direction angle.
void AngledVelocity(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  // The base has to be worked out before the velocity, because CalcAimAngle can replace
  // launch.dSpeed, which is read below.
  const int nBase = e.m_bAim ? CalcAimAngle(launch.nStartX + (launch.nUnitW >> 1),
                                            launch.nStartY + (launch.nUnitH >> 1), user, e, launch)
                             : DirectionAngle(launch.nDirection);
  const double c = Rad(nBase + launch.nAngle);
  launch.dVX = -std::cos(c) * launch.dSpeed;
  launch.dVY = -std::sin(c) * launch.dSpeed;
}

// A palette entry through the checked array; null when the palette is empty.
template <class T>
const T* PaletteEntry(cArray<T>& palette, int nIndex) {
  // A bad index is reported and then answered with the first entry: index 7 in a palette of 5
  // yields entry 0. Callers that want no launch in that case have to test the index themselves.
  if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < palette.size()) return &palette[static_cast<std::size_t>(nIndex)];
  ReportContainerFault('V', nIndex, static_cast<int>(palette.size()), static_cast<int>(sizeof(T)));
  return palette.empty() ? nullptr : &palette.front();
}

template <class T>
cArray<T>& ChosenPalette(const cEdShot& e, cArray<T>& stagePalette, cArray<T>& commonPalette) {
  // A non-zero m_nSummonList picks the stage's own palette, 0 the common one.
  return e.m_nSummonList ? stagePalette : commonPalette;
}

cArray<cCharaData>& CharaPalette(const cEdShot& e) {
  return ChosenPalette(e, g_StageData.m_vCharaKinds, g_CommonPalette.m_vCharaKinds);
}
cArray<cItemData>& ItemPalette(const cEdShot& e) {
  return ChosenPalette(e, g_StageData.m_vItemKinds, g_CommonPalette.m_vItemKinds);
}
cArray<cBlockData>& BlockPalette(const cEdShot& e) {
  return ChosenPalette(e, g_StageData.m_vBlockKinds, g_CommonPalette.m_vBlockKinds);
}

int FacingBit(const cCharaBase& user) { return user.m_nFacing ? 1 : 0; }

// The launch angle: mirrored for a user facing right, plus a random term in [-g, g].
int LaunchAngle(int nAngle, const cEdShot& e, const cCharaBase& user) {
  // 30 becomes 330, the same slope towards the other side. An angle of 0 becomes 360, which
  // IsAngled treats as angled.
  if (e.m_bMirrorAngle && user.m_nFacing) nAngle = 360 - nAngle;
  const int g = e.m_nSpread;
  // A spread of 10 takes a remainder of 0 to 20 and subtracts 10. Without a spread no random
  // number is drawn, so the sequence of the generator is not disturbed.
  if (g != 0) nAngle += plat::rand() % (2 * g + 1) - g;
  return nAngle;
}

void RunFormation(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e, LAUNCHSTATE& launch) {
  const int nForm = e.m_nFormation;
  // The formation number indexes the table directly, so a number outside it launches nothing.
  if (nForm < 0 || nForm >= kFormationCount) return;
  g_pfnFormation[nForm](pShotList, user, cmd, e, launch);
}

// Steps 2 to 5 of the summon launchers: one volley of unit size w x h.
void LaunchSummon(cCharaBase& user, cCmdRun& cmd, const cEdShot& e, int w, int h) {
  // Summoned units take only their position from the launch, so the speed of 1.0 just gives the
  // formations something to work with. No shot list is passed, since SpawnUnit uses one for shots
  // alone.
  LAUNCHSTATE launch;
  launch.nUnitW = w;
  launch.nUnitH = h;
  launch.nDirection = ResolveShotDirection(e.m_nDirection, user);
  launch.dSpeed = 1.0;
  // The formations read the user's screen rectangle, so it is refreshed before any start point is
  // worked out.
  user.UpdateScreenPos();
  launch.nOffsetX = TruncToInt(e.GetOffsetX(0, FacingBit(user)));
  launch.nOffsetY = TruncToInt(e.GetOffsetY(0, FacingBit(user)));
  RunFormation(nullptr, user, cmd, e, launch);
}

// A factor of 0 or less counts as 1, so a unit never gets an empty box.
int SizeOf(signed char nSizeFactor) { return nSizeFactor <= 0 ? 1 : nSizeFactor; }

}  // namespace

int DirectionAngle(int nDirection) {
  if (nDirection < 0 || nDirection >= 12) return 0;
  return kDirAngle[nDirection];
}

int ResolveShotDirection(int nDirection, const cCharaBase& user) {
  const bool bRight = user.m_nFacing != 0;
  // Codes 0 and 1 are forward and backward, 4 and 5 are vertical codes that swap with the facing,
  // and 12 comes from the key index of the running flow. A user facing right turns 0 into 3,
  // right, and 1 into 2, left. The remaining codes are absolute and pass through.
  switch (nDirection) {
    case 0: return bRight ? 3 : 2;
    case 1: return bRight ? 2 : 3;
    case 4: return bRight ? 7 : 6;
    case 5: return bRight ? 6 : 7;
    case 12: {
      const cFlowRun* pFlow = Stage().m_pCurFlow;
      return GetDirCode(pFlow ? pFlow->m_nKeyIndex : 0, bRight ? 1 : 0);
    }
    default: return nDirection;
  }
}

void LaunchShot(SHOTLIST& shotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e) {
  LAUNCHSTATE launch;
  // Shots are measured in steps of 16 pixels, half the 32 used for summoned objects.
  launch.nUnitW = launch.nUnitH = SizeOf(e.m_nSize) * 16;
  launch.nDirection = ResolveShotDirection(e.m_nDirection, user);
  if (user.m_nFaction == 1) user.UpdateScreenPos();
  if (user.m_pTarget && user.m_pTarget->m_nFaction == 1) user.m_pTarget->UpdateScreenPos();
  // Speeds are set in tenths: 35 gives 3.5.
  double dSpeed = e.m_nSpeed * 0.1;
  const double dSpeedStep = e.m_nSpeedStep * 0.1;
  int nAngle = LaunchAngle(e.m_nAngle, e, user);
  int nDistance = e.m_nOrbitChangeDist;
  int nLifeTime = e.m_nLifeTime;
  // There is one volley more than the extra launches, so 0 extra still fires once and a negative
  // count fires nothing.
  for (int i = 0; i <= e.m_nExtraLaunches; ++i) {
    launch.nVolley = static_cast<short>(i);
    launch.dSpeed = dSpeed;
    launch.nAngle = nAngle;
    launch.nDistance = nDistance;
    launch.nLifeTime = nLifeTime;
    launch.nOffsetX = TruncToInt(e.GetOffsetX(i, FacingBit(user)));
    launch.nOffsetY = TruncToInt(e.GetOffsetY(i, FacingBit(user)));
    RunFormation(&shotList, user, cmd, e, launch);
    dSpeed += dSpeedStep;
    // Starts again from the base angle instead of adding to the last result, so mirroring and
    // random spread apply once per volley and do not pile up. A base of 10 with a step of 5 gives
    // 10, 15 and 20 before both.
    nAngle = LaunchAngle(e.m_nAngle + e.m_nAngleStep * (i + 1), e, user);
    nDistance += e.m_nOrbitChangeDistStep;
    nLifeTime += e.m_nLifeTimeStep;
  }
}

void LaunchChara(cCharaBase& user, cCmdRun& cmd, const cEdShot& e) {
  cArray<cCharaData>& palette = CharaPalette(e);
  // Leaves before PaletteEntry could put the first entry in place of an index that is too high.
  if (e.m_nSummonKind >= static_cast<int>(palette.size())) return;
  const cCharaData* pDef = PaletteEntry(palette, e.m_nSummonKind);
  // Only definitions with the value 1 here can be summoned.
  if (!pDef || pDef->m_nReserved != 1) return;
  const int nSize = SizeOf(pDef->m_nSizeFactor) * 32;
  LaunchSummon(user, cmd, e, nSize, nSize);
}

void LaunchItem(cCharaBase& user, cCmdRun& cmd, const cEdShot& e) {
  cArray<cItemData>& palette = ItemPalette(e);
  if (e.m_nSummonKind >= static_cast<int>(palette.size())) return;
  const cItemData* pDef = PaletteEntry(palette, e.m_nSummonKind);
  if (!pDef) return;
  const int nSize = SizeOf(pDef->m_nSizeFactor) * 32;
  LaunchSummon(user, cmd, e, nSize, nSize);
}

void LaunchBlock(cCharaBase& user, cCmdRun& cmd, const cEdShot& e) {
  cArray<cBlockData>& palette = BlockPalette(e);
  if (e.m_nSummonKind >= static_cast<int>(palette.size())) return;
  // The list is emptied once per launch, ahead of the first unit, and not between the units of a
  // volley.
  if (e.m_nBlockSummonMode == 2) {
    if (cStageScene* pScene = StageScene()) pScene->m_ToggledCells.clear();
  }
  LaunchSummon(user, cmd, e, 32, 32);
}

// ---- Formations.

// The straight formations: a row of units from the start point, one row step apart.
using StartPointFunc = void (*)(LAUNCHSTATE&, const cEdShot&, const cCharaBase&);

// The start function supplies start point, row step and velocity in one go; the units then differ
// only in position. The angled variant takes over as soon as there is an angle or an aim.
static void FormStraightRow(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e,
                            LAUNCHSTATE& launch, StartPointFunc pfnStart, StartPointFunc pfnStartAngled) {
  if (IsAngled(launch, e)) {
    pfnStartAngled(launch, e, user);
  } else {
    pfnStart(launch, e, user);
  }
  launch.nX = launch.nStartX;
  launch.nY = launch.nStartY;
  for (int i = 0; i < e.m_nShotCount; ++i) {
    SpawnUnit(pShotList, launch, user, cmd, e);
    launch.nX += launch.nRowStepX;
    launch.nY += launch.nRowStepY;
  }
}

void FormStraightA(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e, LAUNCHSTATE& launch) {
  FormStraightRow(pShotList, user, cmd, e, launch, CalcStartStraightA, CalcStartStraightAAngled);
}

void FormStraightB(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e, LAUNCHSTATE& launch) {
  FormStraightRow(pShotList, user, cmd, e, launch, CalcStartStraightB, CalcStartStraightBAngled);
}

void FormSpread(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e, LAUNCHSTATE& launch) {
  // A negative speed does not turn the fan round. The value is taken before aiming, so a speed
  // changed by CalcAimAngle does not reach it.
  const double a = std::fabs(launch.dSpeed);
  const int nStep = e.m_nFormParam[0];
  if (IsAngled(launch, e)) {
    CalcStartSpreadAngled(launch, e, user);
  } else {
    CalcStartSpread(launch, e, user);
  }
  const int n = e.m_nShotCount;
  const int nBase = e.m_bAim ? CalcAimAngle(launch.nStartX + (launch.nUnitW >> 1),
                                            launch.nStartY + (launch.nUnitH >> 1), user, e, launch)
                             : DirectionAngle(launch.nDirection);
  // Centres the fan on the base angle. Four units with a step of 10 around 90 have a half of 1.5
  // and fly at 75, 85, 95 and 105; five have a half of 2 and one flies at exactly 90.
  const double dHalf = (n & 1) ? static_cast<double>(n >> 1) : (n >> 1) - 0.5;
  const double dFirst = nBase + launch.nAngle - nStep * dHalf;
  launch.nX = launch.nStartX;
  launch.nY = launch.nStartY;
  for (int i = 0; i < n; ++i) {
    VelocityOfAngle(launch, dFirst + i * nStep, a);
    SpawnUnit(pShotList, launch, user, cmd, e);
  }
}

void FormLightning(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e, LAUNCHSTATE& launch) {
  if (!user.m_pTarget) return;
  // The start functions apply the same limit when they centre the columns, so both places have to
  // agree.
  const int m = std::min<int>(e.m_nFormParam[1], kMaxLightningColumns);
  // The aim setting plays no part in this choice, because the start point is already lined up with
  // the target.
  if (launch.nAngle != 0) {
    CalcStartLightningAngled(launch, e, user);
  } else {
    CalcStartLightning(launch, e, user);
  }
  int x = launch.nStartX;
  int y = launch.nStartY;
  for (int row = 0; row < e.m_nShotCount; ++row) {
    // Each row works on a copy, so the column steps do not shift the origin of the next row, which
    // is kept in x and y.
    LAUNCHSTATE column = launch;
    column.nX = x;
    column.nY = y;
    for (int c = 0; c < m; ++c) {
      SpawnUnit(pShotList, column, user, cmd, e);
      column.nX += column.nColStepX;
      column.nY += column.nColStepY;
    }
    x += launch.nRowStepX;
    y += launch.nRowStepY;
  }
}

void FormExplosion(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e, LAUNCHSTATE& launch) {
  const double a = std::fabs(launch.dSpeed);
  CalcStartCenter(launch, e, user);
  const int n = e.m_nShotCount;
  double f = DirectionAngle(launch.nDirection) + launch.nAngle;
  launch.nX = launch.nStartX;
  launch.nY = launch.nStartY;
  for (int i = 0; i < n; ++i) {
    VelocityOfAngle(launch, f, a);
    SpawnUnit(pShotList, launch, user, cmd, e);
    // Spreads the units evenly over the circle, 45 degrees apart for eight. With a count of 0 the
    // loop is not entered and the division never happens.
    f += 360.0 / n;
  }
}

void FormSurround(SHOTLIST* pShotList, cCharaBase& user, cCmdRun& cmd, const cEdShot& e, LAUNCHSTATE& launch) {
  const cCharaBase* pTarget = user.m_pTarget;
  if (!pTarget) return;
  const int r = e.m_nFormParam[0] * 16;
  // Sets the start point to the user's centre, while the units themselves are placed around the
  // target below.
  CalcStartCenter(launch, e, user);
  const cStageContext& stage = Stage();
  const int cx = TruncToInt(pTarget->m_nScreenLeft + (pTarget->m_nCellW >> 1) + stage.m_AxisX.m_dPos -
                            (launch.nUnitW >> 1) + launch.nOffsetX);
  const int cy = TruncToInt(pTarget->m_nScreenTop + (pTarget->m_nCellH >> 1) + stage.m_AxisY.m_dPos -
                            (launch.nUnitH >> 1) + launch.nOffsetY);
  const int n = e.m_nShotCount;
  const double a = std::fabs(launch.dSpeed);
  double u = DirectionAngle(launch.nDirection) + launch.nAngle;
  for (int i = 0; i < n; ++i) {
    // The position uses plus signs where the velocity uses minus, so each unit flies inwards: at 0
    // degrees it stands to the right of the target and moves left. A radius parameter of 5 puts it
    // 80 pixels away.
    launch.nX = TruncToInt(r * std::cos(Rad(u)) + 0.5) + cx;
    launch.nY = TruncToInt(r * std::sin(Rad(u)) + 0.5) + cy;
    VelocityOfAngle(launch, u, a);
    SpawnUnit(pShotList, launch, user, cmd, e);
    u += 360.0 / n;
  }
}

// The order is the formation number from the shot settings, so entries must keep their places.
const FormationFunc g_pfnFormation[kFormationCount] = {FormStraightA, FormStraightB, FormSpread,
                                                       FormLightning, FormExplosion, FormSurround};

// ---- Aim and start points.

int CalcAimAngle(int x, int y, const cCharaBase& user, const cEdShot& e, LAUNCHSTATE& launch) {
  const cCharaBase* pTarget = user.m_pTarget;
  // Without a target the aim is straight ahead: 180 is right and 0 is left.
  if (!pTarget) return user.m_nFacing ? 180 : 0;
  const cStageContext& stage = Stage();
  const int sxt = TruncToInt(stage.m_AxisX.m_dPos);
  const int syt = TruncToInt(stage.m_AxisY.m_dPos);
  const bool bScrolls = stage.m_AxisX.IsScrolling() || stage.m_AxisY.IsScrolling();
  // A plain line is enough unless the stage scrolls, the target is scroll-synchronised and the
  // shot is not; only then does the velocity need correcting.
  if (!bScrolls || e.m_bScrollSync || !pTarget->m_bScrollSync) {
    const int dx = sxt + (pTarget->m_nCellW >> 1) + pTarget->m_nScreenLeft - x;
    const int dy = syt + (pTarget->m_nCellH >> 1) + pTarget->m_nScreenTop - y;
    // Adding 180 turns the atan2 result into the scheme where 0 is left: a target straight to the
    // right gives 0 + 180, one straight below 90 + 180 = 270. The 0.5 rounds to the nearest
    // degree.
    return TruncToInt(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * kRadToDeg + 180 + 0.5);
  }
  cShot probe;
  // This shot is never launched; it is set up only to read the unit index used for the speed.
  probe.Init(0, user, 11, e, launch);
  const double n = g_StageData.m_dSubSteps;
  const double dSpeed = (static_cast<double>(e.m_nSpeedStep) * probe.m_nUnitIndex + e.m_nSpeed) * 0.1 / n;
  double vx = 0, vy = 0;
  int nDir = 0;
  CalcVelocityToPoint(vx, vy, nDir, pTarget, x - sxt, y - syt, pTarget->CenterX(), pTarget->CenterY(), dSpeed, 0, 1,
                      0);
  // The speed was divided by the sub-steps for the calculation and is multiplied back here. The
  // caller's launch.dSpeed is replaced, so velocities have to be computed after this call.
  launch.dSpeed = std::sqrt(vx * vx + vy * vy) * n;
  return TruncToInt(std::atan2(vy, vx) * kRadToDeg + 180);
}

void CalcStartStraightA(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  const Geometry g = GeometryOf(launch, e, user);
  const int n = g.n, G = g.G, w = g.w, h = g.h;
  const double Ax = k * (n - 1) * ((G >> 1) + (w >> 1));
  const double Ay = k * (n - 1) * ((G >> 1) + (h >> 1));
  // Centres the column on the user. With a centre at 116, three units of 16 and a gap of 16 it
  // starts at 116 - 16 - 24 = 76, and steps of 32 lead to 108 and 140, whose last pixel is 155.
  const int yRow = g.syt + (g.CH >> 1) + g.T - (n - 1) * (G >> 1) - n * (h >> 1);
  const int xColumn = g.sxt + (g.CW >> 1) + g.L - (n - 1) * (G >> 1) - n * (w >> 1);
  switch (launch.nDirection) {
    case 2: SetStart(launch, TruncToInt(g.L + g.sx + 1 - w), yRow, 0, G + h); break;
    case 3: SetStart(launch, TruncToInt(g.sx + g.R + 1), yRow, 0, G + h); break;
    case 6: SetStart(launch, xColumn, g.syt + g.T - h, G + w, 0); break;
    case 7: SetStart(launch, xColumn, g.syt + g.B + 1, G + w, 0); break;
    // On diagonals the row runs across the flight: for 8 and 11 it rises to the right, for 9 and
    // 10 it falls to the right.
    case 8: SetStart(launch, TruncToInt(PxL(g) - Ax), TruncToInt(PyU(g) + Ay), G + w, -G - h); break;
    case 9: SetStart(launch, TruncToInt(PxL(g) - Ax), TruncToInt(PyD(g) - Ay), G + w, G + h); break;
    case 10: SetStart(launch, TruncToInt(PxR(g) - Ax), TruncToInt(PyU(g) - Ay), G + w, G + h); break;
    case 11: SetStart(launch, TruncToInt(PxR(g) - Ax), TruncToInt(PyD(g) + Ay), G + w, -G - h); break;
    default: break;
  }
  StraightVelocity(launch, g.s);
  AddOffsets(launch);
}

void CalcStartStraightB(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  const Geometry g = GeometryOf(launch, e, user);
  const int xLeft = TruncToInt(g.L + g.sx + 1 - g.w);
  const int xRight = TruncToInt(g.sx + g.R + 1);
  int x = launch.nStartX;
  switch (launch.nDirection) {
    case 2: case 8: case 9: x = xLeft; break;
    case 3: case 10: case 11: x = xRight; break;
    // Straight up and down have no side of their own, so the row stands on the side the user
    // faces.
    case 6: case 7: x = user.m_nFacing ? xRight : xLeft; break;
    default: break;
  }
  // The first unit's bottom row lies on the user's bottom edge and the others stack upwards: B =
  // 131 and a height of 16 start at 116, and the next without a gap is at 100.
  SetStart(launch, x, g.syt + g.B - g.h + 1, 0, -g.G - g.h);
  StraightVelocity(launch, g.s);
  AddOffsets(launch);
}

void CalcStartSpread(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  // Only the point is set here, since FormSpread gives each unit its own velocity and has no row
  // steps.
  const Geometry g = GeometryOf(launch, e, user);
  const int yMid = g.syt + (g.CH >> 1) + g.T - (g.h >> 1);
  const int xMid = g.sxt + (g.CW >> 1) + g.L - (g.w >> 1);
  switch (launch.nDirection) {
    case 2: launch.nStartX = g.sxt + g.L - g.w + 1; launch.nStartY = yMid; break;
    case 3: launch.nStartX = g.sxt + g.R + 1; launch.nStartY = yMid; break;
    case 6: launch.nStartX = xMid; launch.nStartY = g.syt + g.T - g.h; break;
    case 7: launch.nStartX = xMid; launch.nStartY = g.syt + g.B + 1; break;
    case 8: launch.nStartX = PxL(g); launch.nStartY = PyU(g); break;
    case 9: launch.nStartX = PxL(g); launch.nStartY = PyD(g); break;
    case 10: launch.nStartX = PxR(g); launch.nStartY = PyU(g); break;
    case 11: launch.nStartX = PxR(g); launch.nStartY = PyD(g); break;
    default: break;
  }
  AddOffsets(launch);
}

void CalcStartCenter(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  const Geometry g = GeometryOf(launch, e, user);
  // Subtracting half a unit makes the unit's centre, not its corner, coincide with the user's
  // centre.
  launch.nStartX = TruncToInt(g.L + (g.CW >> 1) + g.sx - (g.w >> 1));
  launch.nStartY = TruncToInt(g.T + (g.CH >> 1) + g.sy - (g.h >> 1));
  AddOffsets(launch);
}

void CalcRotatedStart(LAUNCHSTATE& launch, const cCharaBase& user, double dAngle) {
  const cStageContext& stage = Stage();
  const int L = user.m_nScreenLeft, T = user.m_nScreenTop, R = user.m_nScreenRight, B = user.m_nScreenBottom;
  const int CW = user.m_nCellW, CH = user.m_nCellH;
  const int w = launch.nUnitW, h = launch.nUnitH;
  const double r = k * (B + (h >> 1) - T - (CH >> 1) + 1);
  const double t = k * ((w >> 1) + R - L - (CW >> 1) + 1);
  // The 225 degrees turn the corner vector (t, -r) so that angle 0 lands left of the user. For a
  // square box of 32 and a unit of 16 the point lies 24 pixels left at 0 and 24 above at 90.
  const double theta = Rad(dAngle + 225);
  launch.nStartX = TruncToInt(L + (CW >> 1) + stage.m_AxisX.m_dPos + (r * std::sin(theta) + t * std::cos(theta)) -
                              (w >> 1));
  launch.nStartY = TruncToInt(T + (CH >> 1) + stage.m_AxisY.m_dPos + (t * std::sin(theta) - r * std::cos(theta)) -
                              (h >> 1));
}

void CalcStartLightning(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  const cCharaBase* pTarget = user.m_pTarget;
  if (!pTarget) return;
  const Geometry g = GeometryOf(launch, e, user);
  const int w = g.w, h = g.h;
  const double s = g.s, sx = g.sx, sy = g.sy;
  const int sxt = g.sxt, syt = g.syt;
  const int TX = pTarget->m_nScreenLeft + (pTarget->m_nCellW >> 1);
  const int TY = pTarget->m_nScreenTop + (pTarget->m_nCellH >> 1);
  const int m = std::min<int>(e.m_nFormParam[1], kMaxLightningColumns);
  const int Cg = e.m_nFormParam[2] * 16;
  const int ee = ((m - 1) >> 1) * Cg;
  // Half the width of all columns, used to centre them on the target. With a spacing of 32, three
  // columns shift by 32 and four by 48, which puts them at -48, -16, 16 and 48.
  const int f = (m & 1) ? ee : ee + (Cg >> 1);
  const bool bColumns = m >= 2;
  int x = 0, y = 0;
  // Cleared because a single column sets no step of its own.
  launch.nColStepX = launch.nColStepY = 0;
  switch (launch.nDirection) {
    case 2:
    case 3:
      // The line begins at the screen edge opposite to the flight, and each row lies one unit
      // further along towards the target.
      x = launch.nDirection == 2 ? TruncToInt(sx + 640 - w) : sxt;
      y = syt + TY - (h >> 1);
      launch.nRowStepX = launch.nDirection == 2 ? -w : w;
      launch.nRowStepY = 0;
      SetVelocity(launch, launch.nDirection == 2 ? -s : s, 0);
      if (bColumns) {
        launch.nColStepY = Cg;
        y -= f;
      }
      break;
    case 6:
    case 7:
      x = sxt + TX - (w >> 1);
      y = launch.nDirection == 6 ? TruncToInt(sy + 480 - h) : syt;
      launch.nRowStepX = 0;
      launch.nRowStepY = launch.nDirection == 6 ? -h : h;
      SetVelocity(launch, 0, launch.nDirection == 6 ? -s : s);
      if (bColumns) {
        launch.nColStepX = Cg;
        x -= f;
      }
      break;
    case 8:
    case 9:
    case 10:
    case 11: {
      const int nDir = launch.nDirection;
      const bool bLeft = nDir == 8 || nDir == 9;  // flying left: entering at the right edge
      const bool bUp = nDir == 8 || nDir == 10;    // flying up: entering at the bottom edge
      // a and b are the target's distances to the vertical and the horizontal entry edge. Going
      // back from the target along the diagonal, the nearer edge is met first and gives the start.
      // For direction 8 with the target at (540, 200), a = 100 is less than b = 280, so the line
      // enters at the right edge at height 300, less the unit's height.
      const int a = bLeft ? 640 - TX : TX;
      const int b = bUp ? 480 - TY : TY;
      if (nDir == 8) {
        x = a < b ? TruncToInt(sx + 640 - w) : TruncToInt(sx + TX + b - w);
        y = a < b ? TruncToInt(sy + TY + a - h) : TruncToInt(sy + 480 - h);
      } else if (nDir == 9) {
        x = a < b ? TruncToInt(sx + 640 - w) : TruncToInt(sx + TX + b - w);
        y = a < b ? TruncToInt(sy + TY - a) : syt;
      } else if (nDir == 10) {
        x = a < b ? sxt : TruncToInt(sx + a - b);
        y = a < b ? TruncToInt(sy + TY + a - h) : TruncToInt(sy + 480 - h);
      } else {
        x = a < b ? sxt : TruncToInt(sx + a - b);
        y = a < b ? TruncToInt(sy + TY - a) : syt;
      }
      // Each row moves by the diagonal share of the unit size, cut to whole pixels: 16 gives 11.
      launch.nRowStepX = TruncToInt((bLeft ? -w : w) * k);
      launch.nRowStepY = TruncToInt((bUp ? -h : h) * k);
      SetVelocity(launch, bLeft ? -s * k : s * k, bUp ? -s * k : s * k);
      if (bColumns) {
        // 8 and 11 shift along (+, -), 9 and 10 along (+, +).
        const bool bFalling = nDir == 9 || nDir == 10;
        launch.nColStepX = TruncToInt(Cg * k);
        launch.nColStepY = TruncToInt((bFalling ? Cg : -Cg) * k);
        x -= TruncToInt(k * f);
        y += bFalling ? -TruncToInt(k * f) : TruncToInt(k * f);
      }
      break;
    }
    default:
      break;
  }
  launch.nStartX = x;
  launch.nStartY = y;
  AddOffsets(launch);
}

void CalcStartStraightAAngled(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  if (!e.m_nSettingA) {  // formation not rotated
    // Sets a velocity for the plain direction as well, so AngledVelocity has to come second to
    // replace it.
    CalcStartStraightA(launch, e, user);
    AngledVelocity(launch, e, user);
    return;
  }
  const Geometry g = GeometryOf(launch, e, user);
  // The aim is taken twice: from the user's centre to turn the start point, then from that point
  // to get the final direction. The offsets are added by hand in the second call because
  // AddOffsets runs only at the end.
  const int nBase = e.m_bAim ? AimFromUser(g, user, e, launch) : DirectionAngle(launch.nDirection);
  int c = nBase + launch.nAngle;
  CalcRotatedStart(launch, user, c);
  if (e.m_bAim) {
    c = CalcAimAngle(launch.nOffsetX + (g.w >> 1) + launch.nStartX, launch.nOffsetY + (g.h >> 1) + launch.nStartY,
                     user, e, launch) +
        launch.nAngle;
  }
  const double S = std::sin(Rad(c));
  const double C = std::cos(Rad(c));
  const int G = g.G, w = g.w, h = g.h, n = g.n;
  // Both branches lay the row at right angles to the flight and centre it, but walk it from
  // opposite ends. At 0 degrees with three units of 16 and a gap of 16 the start moves 32 down and
  // each step goes 32 up.
  if ((S >= 0 && C >= 0) || (S < 0 && C < 0)) {
    launch.nStartX = TruncToInt(launch.nStartX - S * ((G >> 1) + (w >> 1)) * (n - 1));
    launch.nRowStepX = TruncToInt(S * (G + w));
    launch.nStartY = TruncToInt(C * ((G >> 1) + (h >> 1)) * (n - 1) + launch.nStartY);
    launch.nRowStepY = TruncToInt(C * (-G - h));
  } else {
    launch.nStartX = TruncToInt(S * ((G >> 1) + (w >> 1)) * (n - 1) + launch.nStartX);
    launch.nRowStepX = TruncToInt(S * (-G - w));
    launch.nStartY = TruncToInt(launch.nStartY - C * ((G >> 1) + (h >> 1)) * (n - 1));
    launch.nRowStepY = TruncToInt(C * (G + h));
  }
  AddOffsets(launch);
  launch.dVX = -C * launch.dSpeed;
  launch.dVY = -S * launch.dSpeed;
}

void CalcStartStraightBAngled(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  CalcStartStraightB(launch, e, user);
  // Only the flight turns; the stack beside the user stays upright.
  AngledVelocity(launch, e, user);
}

void CalcStartSpreadAngled(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  // Without the rotation setting the start keeps to the plain direction, and the angle affects
  // only the fan in FormSpread.
  if (!e.m_nSettingA) {
    CalcStartSpread(launch, e, user);
    return;
  }
  const Geometry g = GeometryOf(launch, e, user);
  const int a = e.m_bAim ? AimFromUser(g, user, e, launch) : DirectionAngle(launch.nDirection);
  CalcRotatedStart(launch, user, a + launch.nAngle);
  AddOffsets(launch);
}

void CalcStartLightningAngled(LAUNCHSTATE& launch, const cEdShot& e, const cCharaBase& user) {
  CalcStartLightning(launch, e, user);
  // The units stay on the line of the plain direction; just their velocity is turned by the angle.
  VelocityOfAngle(launch, DirectionAngle(launch.nDirection) + launch.nAngle, launch.dSpeed);
}

// ---- Units.

void SpawnUnit(SHOTLIST* pShotList, LAUNCHSTATE& launch, cCharaBase& user, cCmdRun& cmd, const cEdShot& e) {
  // The running command decides what a unit becomes: 11 a shot, 13 a block, 14 a character, 15 an
  // item. Without a command nothing is created.
  const int nKind = cmd.m_lpCommand ? cmd.m_lpCommand->m_nKind : 0;
  cStageScene* pScene = StageScene();
  switch (nKind) {
    case 11: {
      if (!pShotList) return;
      cShot probe;
      probe.Init(pScene ? pScene->m_nShotSerial : 0, user, 11, e, launch);
      cShot& shot = PushShot(*pShotList, probe);
      // Raised after the shot is stored, so the next unit gets a new serial; without a stage scene
      // the shots have serial 0.
      if (pScene) ++pScene->m_nShotSerial;
      const int nOrbit = shot.m_LaunchParams.m_nOrbit;
      const bool bKeepsTarget = nOrbit == SHOT_ORBIT_AIM_TARGET || nOrbit == SHOT_ORBIT_HOME_TARGET;
      // Only the two orbits that aim at or home in on the target keep the link to it.
      if (!bKeepsTarget) shot.UnlinkTarget();
      break;
    }
    case 13: {
      if (!pScene) return;
      if (const cBlockData* pBlock = PaletteEntry(BlockPalette(e), e.m_nSummonKind)) {
        pScene->ChangeBlock(launch.nX, launch.nY, e, *pBlock);
      }
      break;
    }
    case 14: {
      if (!pScene) return;
      const int nFacing = e.m_bFaceAway ? (user.m_nFacing ? 0 : 1) : FacingBit(user);
      const cCharaData* pDef = PaletteEntry(CharaPalette(e), e.m_nSummonKind);
      if (!pDef) return;
      // The team comes from the definition unless mode 1 takes the user's or mode 2 the one in the
      // shot settings.
      int nTeam = pDef->m_nTeam;
      if (e.m_nTeamMode == 1) nTeam = user.m_nTeam;
      if (e.m_nTeamMode == 2) nTeam = e.m_nTeam;
      pScene->SpawnCharaAt(g_Charas, launch.nX, launch.nY, nTeam, nFacing, e, *pDef, pScene->m_nCharaSerial);
      break;
    }
    case 15: {
      if (!pScene) return;
      if (const cItemData* pDef = PaletteEntry(ItemPalette(e), e.m_nSummonKind)) {
        pScene->SpawnItemAt(g_Items, launch.nX, launch.nY, e, *pDef, pScene->m_nItemSerial);
      }
      break;
    }
    default:
      break;
  }
}
