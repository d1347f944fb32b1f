// The parts of a character's update that the computer character and the player share: the base
// velocity taken from the automatic scroll, the per-update resets, the stepping of the running
// flows and the clean-up after it.
#pragma once

class cCharaBase;

// Steps every active running flow in index order: a flow without commands ends; a paused or
// disabled flow is passed over, and while dying every flow whose trigger is not death; a flow
// that reports its last command done ends. 1 when the update stops after a stepped flow: the
// character vanished (bStopOnVanish), or (not dying) a flow other than a death flow left HP <= 0.
int StepRunningFlows(cCharaBase& chara, int bDying, int bStopOnVanish);

// Move-disabled and moved flags 0, friction on both axes, the crush grace counted down.
void ResetUpdateFlags(cCharaBase& chara);

// The stage's current character, flow and command cleared.
void ClearCurrentObject();

// The ended exclusive numbers of the last update: each one's ended and running entries cleared.
void ClearEndedIds(cCharaBase& chara);

// The idle pose when no movement moved the character and both added speeds are 0: pattern 2
// without gravity, else 0, forced.
void ChangeToIdlePose(cCharaBase& chara);
