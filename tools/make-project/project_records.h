// The records of the generated project, filled from code: the ten databases, the system data, the
// common palette, the world map and the stages.
//
// The records validate their references against the program-wide databases and kind lists when
// they are saved, as the player does when it loads them: build and keep g_Database first, then
// g_CommonPalette, then the stages.
#pragma once
#include "data/common_palette.h"
#include "data/database.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/world_map.h"

void BuildDatabase(cDatabase& db);
void BuildSystemData(cSystemData& sd);
void BuildCommonPalette(cCommonPalette& palette);
void BuildWorldMap(cWorldMapData& map);
// Stage 1 is the meadow of the first map point, stage 2 the cavern of the second.
void BuildStage(int nStage, cStageData& stage);

// The lines of System.ini: a window, Direct3D, the depth of the desktop, automatic vertical sync,
// no frame-rate text.
const char* SystemIniText();
