/*
 * Steers a flying shot by changing its velocity, acceleration direction or gravity, one collision
 * sub-step at a time. RunOrbit picks the handler from the table at the end. The aiming, homing and
 * falling handlers pass through BeginOrbit, which sets the speed and turn steps on the first call
 * and stops the work once bOrbitDone is set. They share the shot's m_Orbit, whose nStepCount must
 * be 0 at the first call and then serves as the clock. Aim and Home take the target search as a
 * function, so it runs only on sub-steps that need a target.
 */
#include "objects/shot_orbits.h"

#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "data/stage_data.h"
#include "objects/chara_base.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

namespace {

inline constexpr double kTwoPi = 6.283185307179586;

cStageContext& Stage() { return *g_pStageScene; }

int OrbitParam(const cShot& shot, int i) { return shot.m_LaunchParams.m_nOrbitParam[i]; }

// The sub-steps a shot needs to fly a number of half blocks at its speed; 0 at speed 0.
int StepsFor(int nHbl, double dSpeed) {
  // A shot at rest never covers the distance, so its turn is due at once. Otherwise 3 half blocks
  // at 5 pixels per sub-step give 48 / 5 = 9.6, cut to 9.
  if (dSpeed == 0) return 0;
  return TruncToInt(nHbl * 16 / dSpeed);
}

// The common start of kinds 1-7 and 9: false once the orbit is done. The first call takes the
// speed and the turn steps.
bool BeginOrbit(cShot& shot, bool bHoming) {
  SHOTORBIT& o = shot.m_Orbit;
  if (o.bOrbitDone) return false;
  if (o.nStepCount == 0) {
    const cEdShot& p = shot.m_LaunchParams;
    // Tenths of a pixel per frame, raised by the step for each later unit: speed 40, step 5 and
    // unit 2 give 50, so 5.0 pixels per frame, or 2.5 per sub-step when a frame has 2. The 64-bit
    // type keeps the product from overflowing.
    const std::int64_t nSpeed = std::int64_t{p.m_nSpeedStep} * shot.m_nUnitIndex + p.m_nSpeed;
    o.dSpeed = static_cast<double>(nSpeed) * 0.1 / g_StageData.m_dSubSteps;
    // With parameter 0 at 0 the turn step keeps its initial 0, and the turn comes on the first
    // call.
    if (OrbitParam(shot, 0) != 0) o.nTurnStep = StepsFor(OrbitParam(shot, 0), o.dSpeed);
    // Only the homing kinds hold an end distance in parameter 1; kind 2 keeps its team number
    // there.
    if (bHoming && OrbitParam(shot, 1) != 0) o.nTurnEndStep = StepsFor(OrbitParam(shot, 1), o.dSpeed);
  }
  return true;
}

// The velocity from the shot's graphic centre toward a character's, at the shot's speed.
void VelocityToward(const cShot& shot, const cCharaBase& target, double& vx, double& vy) {
  int nDir = 0;
  CalcVelocityToPoint(vx, vy, nDir, &target, shot.CenterX(), shot.CenterY(), target.CenterX(), target.CenterY(),
                      shot.m_Orbit.dSpeed, shot.m_bScrollSync, 1, 0);
}

// Aiming (kinds 1-3): once, at the turn step; the aimed character is looked up then.
template <class FindAimed>
void Aim(cShot& shot, FindAimed findAimed) {
  if (!BeginOrbit(shot, false)) return;
  SHOTORBIT& o = shot.m_Orbit;
  if (o.nStepCount == o.nTurnStep) {
    shot.UpdateScreenPos();
    if (const cCharaBase* pAimed = findAimed()) {
      VelocityToward(shot, *pAimed, o.dVelX, o.dVelY);
      if (o.bAccel) shot.CalcVelocityAlong(shot.m_dAddX, shot.m_dAddY, o.dVelX, o.dVelY);
    }
    // Set even if nobody was found: the single chance to aim is spent and the shot keeps its
    // course.
    o.bOrbitDone = 1;
  }
  ++o.nStepCount;
}

// Homing (kinds 4-7): from the turn step up to the turn end step, every call.
template <class FindHomed>
void Home(cShot& shot, FindHomed findHomed) {
  if (!BeginOrbit(shot, true)) return;
  SHOTORBIT& o = shot.m_Orbit;
  // The end is tested first. Turn step 10 and end step 30 steer on steps 10 to 29; an end at or
  // before the turn step means no homing at all.
  if (o.nStepCount >= o.nTurnEndStep) {
    o.bOrbitDone = 1;
  } else if (o.nStepCount >= o.nTurnStep) {
    shot.UpdateScreenPos();
    if (const cCharaBase* pHomed = findHomed()) shot.TurnToward(*pHomed);
  }
  ++o.nStepCount;
}

const cCharaBase* FirstPlayer() {
  cArray<cCharaBase*> players = Stage().Players();
  return players.empty() ? nullptr : players[0];
}

const cCharaBase* LiveTarget(const cShot& shot) {
  // A dying target counts as none, so the shot keeps the course it has.
  return shot.m_pTarget && !shot.m_pTarget->m_bDying ? shot.m_pTarget : nullptr;
}

const cCharaBase* NearestOfTeam(const cShot& shot, int nTeam) {
  return shot.FindTargetFromCenter(OrbitTeamList(nTeam));
}

// A component that the wave would turn to the other sign becomes 0 instead.
double KeepSign(double before, double after) {
  // 1.5 turned to -0.3 gives 0. A component that is already 0 may take either sign, so the wave
  // can still cross over on the next sub-step.
  if ((before < 0 && after > 0) || (before > 0 && after < 0)) return 0;
  return after;
}

}  // namespace

cArray<cCharaBase*> OrbitTeamList(int nTeam) {
  cArray<cCharaBase*> list;
  cStageScene* pScene = StageScene();
  if (!pScene) {
    if (nTeam < 0 || nTeam >= kTeamCount) ReportContainerFault('V', nTeam, kTeamCount, sizeof(OBJLIST));
    return list;
  }
  for (cCharaBase* p : pScene->m_Groups.At(nTeam)) list.push_back(p);
  return list;
}

void cShot::CalcVelocityAlong(double& dOutX, double& dOutY, double dx, double dy) const {
  // Only the direction of (dx, dy) counts, not its length: with a = 10, (3, 4) gives (6, 8).
  const double a = PerSecToPerFrame(m_Orbit.dAccel);
  if (dx != 0 && dy != 0) {
    const double d = std::sqrt(dx * dx + dy * dy);
    dOutX = dx / d * a;
    dOutY = dy / d * a;
  } else if (dx != 0) {
    dOutX = dx > 0 ? a : -a;
    dOutY = 0;
  } else if (dy != 0) {
    dOutX = 0;
    dOutY = dy > 0 ? a : -a;
  } else {
    dOutX = 0;
    dOutY = 0;
  }
}

void cShot::TurnToward(const cCharaBase& target) {
  double vx = 0, vy = 0;
  VelocityToward(*this, target, vx, vy);
  // Without acceleration each call replaces the velocity, so the shot turns at once. With it, only
  // the call at the turn step does; later calls just redirect the acceleration, and the shot
  // curves toward the target.
  if (!m_Orbit.bAccel) {
    m_Orbit.dVelX = vx;
    m_Orbit.dVelY = vy;
  } else if (m_Orbit.nStepCount == m_Orbit.nTurnStep) {
    m_Orbit.dVelX = vx;
    m_Orbit.dVelY = vy;
  } else {
    CalcVelocityAlong(m_dAddX, m_dAddY, vx, vy);
  }
}

void cShot::RunOrbit() {
  const int nKind = m_LaunchParams.m_nOrbit;
  if (nKind < 0 || nKind >= kShotOrbitCount) return;
  g_pfnShotOrbit[nKind](*this);
}

void OrbitStraight(cShot& /*shot*/) {}

void OrbitAimPlayer(cShot& shot) {
  Aim(shot, [] { return FirstPlayer(); });
}

void OrbitAimNearest(cShot& shot) {
  Aim(shot, [&shot] { return NearestOfTeam(shot, OrbitParam(shot, 1)); });
}

void OrbitAimTarget(cShot& shot) {
  Aim(shot, [&shot] { return LiveTarget(shot); });
}

void OrbitHomePlayer(cShot& shot) {
  Home(shot, [] { return FirstPlayer(); });
}

void OrbitHomeNearest(cShot& shot) {
  Home(shot, [&shot] { return NearestOfTeam(shot, OrbitParam(shot, 2)); });
}

void OrbitHomeTarget(cShot& shot) {
  Home(shot, [&shot] { return LiveTarget(shot); });
}

void OrbitWave(cShot& shot) {
  SHOTORBIT& o = shot.m_Orbit;
  cEdShot& p = shot.m_LaunchParams;
  const int nF = p.m_nOrbitParam[1];
  // A wave speed of 0 would divide the start phase by 0: the shot flies straight.
  if (nF == 0) return;
  if (o.nStepCount == 0) {
    // Half blocks become pixels in the shot's own parameters, so this must run only once; setting
    // nStepCount to 1 below ensures that.
    p.m_nOrbitParam[0] = static_cast<short>(p.m_nOrbitParam[0] * 16);
    const int nP = p.m_nOrbitParam[2] + (shot.m_nFacing == 0 ? 180 : 0);
    o.nStepCount = 1;
    // The division is between integers: 180 / 7 gives 25, and with 2 sub-steps the phase starts at
    // 50.
    o.dWavePhase = static_cast<double>(nP / nF) * g_StageData.m_dSubSteps;
    o.dWaveOffset = 0;
    const double w = CalcWaveSpeedX(p.m_nOrbitParam[0], nF, o.dWavePhase, 1.0, 0.0);
    double a = std::atan2(o.dVelY, o.dVelX);
    if (a < 0) a += kTwoPi;
    // The wave swings at right angles to the launch direction. A shot flying right has a = 0, so
    // theta is -90 degrees and the wave acts on y alone. Sine and cosine are kept, so later
    // velocity changes don't tilt the wave.
    const double theta = (a * kRadToDegB - 90) * kDegToRadA;
    o.dWaveCos = std::cos(theta);
    o.dWaveSin = std::sin(theta);
    o.dVelX += w * o.dWaveCos;
    o.dVelY += w * o.dWaveSin;
  } else {
    const double w = CalcWaveSpeedY(p.m_nOrbitParam[0], nF, o.dWavePhase, 1.0, 0.0);
    o.dVelX = KeepSign(o.dVelX, o.dVelX + w * o.dWaveCos);
    o.dVelY = KeepSign(o.dVelY, o.dVelY + w * o.dWaveSin);
  }
  if (o.bAccel) shot.CalcVelocityAlong(shot.m_dAddX, shot.m_dAddY, o.dVelX, o.dVelY);
}

void OrbitFall(cShot& shot) {
  if (!BeginOrbit(shot, false)) return;
  SHOTORBIT& o = shot.m_Orbit;
  if (o.nStepCount >= o.nTurnStep) {
    // Gravity takes over from the shot's present vertical speed, so the path has no jump where the
    // fall starts.
    shot.m_dVY = o.dVelY;
    shot.m_bNoGravity = 0;
    o.bOrbitDone = 1;
  }
  ++o.nStepCount;
}

// The index is the orbit kind, so the order matters. RunOrbit calls an entry without a null test:
// raising kShotOrbitCount requires a handler for each new index.
const ShotOrbitFunc g_pfnShotOrbit[kShotOrbitCount] = {
    OrbitStraight,   OrbitAimPlayer,   OrbitAimNearest,  OrbitAimTarget, OrbitHomePlayer,
    OrbitHomeNearest, OrbitHomeTarget, OrbitHomeNearest, OrbitWave,      OrbitFall,
};
