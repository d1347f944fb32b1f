// Stages made in code for whole-play tests and the step benchmark: ground with conveyor stretches
// and an item block, a hero with the usual key flows (left, right, jump, shot), computer
// characters of two teams walking into each other, solid characters, free items, auto-scroll.
#pragma once
#include "data/stage_data.h"

namespace stagetest {

struct GeneratedStageOptions {
  int nWidth = 80;        // cells
  int nCharas = 12;       // computer characters, alternately of team 1 and team 2
  int nSolids = 2;        // solid characters
  int nItems = 6;         // free items
  int nAutoScrollX = 5;   // tenths of a pixel per frame; 0: the view follows the hero
  int nActiveRange = 3;   // 3: active everywhere (stay active)
  int bOnScreenOnly = 1;  // judge hits on screen only
  int nHitCheckLevel = 2;
  int nTeamHitLevel = 0;
  int nHeroHP = 5;
  bool bWalkerFlows = true;  // false: the computer characters get no flows and stand still
};

// A whole stage record (kind tables filled, normalised), ready for play.
cStageData MakeGeneratedStage(const GeneratedStageOptions& options);

// The default database with its derived tables, as the project loader leaves them.
void UseDefaultDatabase();

}  // namespace stagetest
