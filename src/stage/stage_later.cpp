#include "stage/stage_later.h"

#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "stage/stage_scene.h"

// Start-up files: a replay file through the replay reader.
int LoadStageOrReplay(const char* szPath) { return LoadStageForPlay(szPath, 0, &g_StageStart); }

// Clear: the stage's totals and the next scene.
int cStageScene::FinishStage() { return SCENE_TITLE; }
// Clear: the ranking name entry.
void cStageScene::EnterRanking() {}
