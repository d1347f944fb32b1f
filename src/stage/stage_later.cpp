#include "stage/stage_later.h"

#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "stage/stage_scene.h"

// Start-up files: a replay file through the replay reader.
int LoadStageOrReplay(const char* szPath) { return LoadStageForPlay(szPath, 0, &g_StageStart); }

// Drawing: the whole stage picture into the back buffer (recorded in the call log).
void cStageScene::Draw(int bPlay, int /*bFreeze*/, int /*bTimeSound*/, int /*bCaption*/) {
  LogCall("draw", 0, bPlay);
}
// Drawing: the player, and the next step of the run once its death has been shown.
void cStageScene::DrawPlayer(int /*bFreeze*/) {}
// Resources: the 63 stage surfaces, the HUD tiles, the stage's bitmaps, swords and effects.
int cStageScene::LoadStageResources() { return 1; }
// Drawing: a picture of the word sheet (recorded in the call log).
void cStageScene::DrawBanner(int nKind) { LogCall("banner", 0, nKind); }
// Drawing: a menu's text list and its cursor picture.
void cStageScene::DrawMenu(int /*nTextList*/, int /*nLines*/) {}
// Drawing: the result panel of the ranking values (recorded in the call log).
void cStageScene::DrawResultPanel() { LogCall("panel", 0, 0); }
// Resources: the 8 background surfaces.
int cStageScene::LoadBackgroundSurfaces() { return 1; }
// Resources: every stage surface released.
void cStageScene::ReleaseStageResources() {}
// Clear: the stage's totals and the next scene.
int cStageScene::FinishStage() { return SCENE_TITLE; }
// Clear: the ranking name entry.
void cStageScene::EnterRanking() {}
// Nested loops: the sub-loop of m_Modal on its own thread.
void cStageScene::RunModalLoop() {}
// Messages and pictures: the surfaces of shown pictures and message texts released.
void cStageScene::ReleaseShownSurfaces() {}
// 8-bit display: the saved palette back into the working and the display palette.
void cStageScene::SetPalette8() {}
// Light: the darkness around a player with a light radius.
void cStageScene::CreateDarkness() {}
