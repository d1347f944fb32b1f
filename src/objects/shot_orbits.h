// The orbits of flying shots: one handler per orbit kind, called by cShot::RunOrbit once per
// collision sub-step before the shot's own velocity is applied. A handler may change the shot's
// velocity, the direction of its acceleration and its gravity.
#pragma once
#include "objects/shot.h"

inline constexpr int kShotOrbitCount = 10;

using ShotOrbitFunc = void (*)(cShot& shot);
// Kinds 0..9; kinds 5 and 7 share one handler, kind 0 does nothing.
extern const ShotOrbitFunc g_pfnShotOrbit[kShotOrbitCount];

void OrbitStraight(cShot& shot);     // 0
void OrbitAimPlayer(cShot& shot);    // 1
void OrbitAimNearest(cShot& shot);   // 2
void OrbitAimTarget(cShot& shot);    // 3
void OrbitHomePlayer(cShot& shot);   // 4
void OrbitHomeNearest(cShot& shot);  // 5 and 7
void OrbitHomeTarget(cShot& shot);   // 6
void OrbitWave(cShot& shot);         // 8
void OrbitFall(cShot& shot);         // 9

// The characters of the stage's team list of a team (0..7; another team takes the checked
// array's path), in list order; empty outside stage play.
cArray<cCharaBase*> OrbitTeamList(int nTeam);
