// Calls of stage play into parts that come later: the replay hot keys, the rankings, the menu
// cursor moves, the progress record's stage-start copies and carried hero, and the reload of the
// stage file. Each body is neutral until its part arrives.
#pragma once
#include <string>

#include "data/progress_data.h"

class cPlayer;
class cShot;

// 1 when F1 or F2 started a replay save this frame.
int CheckReplayHotkeys();
// The ranking tables of a play mode and stage.
void LoadRanking(int nPlayMode, const std::string& strStageName);
// Moves the shared menu cursor over a list of nEntries lines nPitch pixels apart.
void MoveGridCursor(int x, int y, int nPitch, int nEntries);
void PlayCursorSound();
// The stage or replay file at a path again (LoadStageForPlay until the replay reader joins); 0
// when it cannot be loaded.
int LoadStageOrReplay(const char* szPath);
// The live record's stage-start copies.
void SaveStageStart(cProgressData& progress);
void RestoreStageStart(cProgressData& progress, int bAll);
// The stored hero of a player applied to the hero placement; its stored HP and SP.
void RestoreHero(cProgressData& progress, int nPlacement);
void GetStoredHpSp(cProgressData& progress, cPlayer& player);

// Shots and swords: the move of one sub-step (non-zero: the shot ends), the two axis moves, the
// block test (non-zero: the shot ends), and whether it is a sword.
int MoveShot(cShot& shot);
void MoveShotY(cShot& shot);
void MoveShotX(cShot& shot);
int ShotHitsBlock(cShot& shot);
int IsSword(const cShot& shot);
