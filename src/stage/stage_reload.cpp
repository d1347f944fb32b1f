/*
 * Starts a play from a stage or replay file: live progress is reset, the file loaded, then stage
 * number, lives and stage name are filled in. The path serves the load as given and is made
 * relative only afterwards.
 */
#include "stage/stage_reload.h"

#include <cstring>
#include "base/paths.h"
#include "data/progress_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "platform/core/win_types.h"
#include "scene/scene.h"
#include "stage/stage_scene.h"

namespace {

// A mode below 0 or past the end of the list reads as 0, so a short settings list is tolerated.
int ModeSwitch(const cArray<int>& values, int nPlayMode) {
  return nPlayMode >= 0 && static_cast<std::size_t>(nPlayMode) < values.size() ? values[static_cast<std::size_t>(nPlayMode)]
                                                                                : 0;
}

}  // namespace

void SetFreePlayLives(cProgressData& progress, int bStartFilePlay) {
  if (bStartFilePlay || ModeSwitch(g_SystemData.m_InfiniteLives, PLAYMODE_FREE)) {
    progress.m_nStartLives = progress.m_nLives = cProgressData::kUnlimitedLives;
    return;
  }
  progress.m_nStartLives = ModeSwitch(g_SystemData.m_StartLives, PLAYMODE_FREE);
  // A setting of 3 leaves 2 here; 0 gives -1.
  progress.m_nLives = progress.m_nStartLives - 1;
}

int LoadStageOrReplay(const char* szName, int bNumbered) {
  char szPath[plat::MAX_PATH] = "";
  std::strncpy(szPath, szName ? szName : "", sizeof szPath - 1);
  // The reset comes before the load, so a failed load still leaves the old progress gone.
  g_LiveProgress.Reset();
  // A file that cannot be played is refused with its box; whether that ends the program is the
  // caller's.
  if (LoadStageForPlay(szPath, bNumbered, &g_StageStart, 0) == 0) return 0;
  g_LiveProgress.m_nStageNo = 1;
  g_LiveProgress.m_nNextStageNo = 1;
  SetFreePlayLives(g_LiveProgress, g_bStartFilePlay);
  MakeRelativePath(szPath);
  g_LiveProgress.SetStageName(szPath);
  return 1;
}
