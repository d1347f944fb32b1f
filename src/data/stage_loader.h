// Loading a stage file for play: the read runs on the loader thread (thLoader) while the asking
// thread keeps taking and dispatching its messages, so that its windows stay alive.
//
// The stage is read into a record of its own and becomes g_StageData only when the read is whole:
// a failed or ended load leaves the stage played before (and its path) as they were. The loader
// stops between records when the asking thread takes WM_QUIT (the quit is posted again for the
// asking thread's own loop) or when thLoader is ended from elsewhere.
#pragma once
#include "data/stage_data.h"

// Loads g_StageData from a stage file (or the stage part of a replay file) and, when pStart is
// given, makes it the start snapshot. With bNumbered the file is the newest "<name>.stg4_NNN"
// (none: 0 without a message). Failures: the end-mark test's box; "ステージファイル %s の読み込みに
// 失敗しました！"; "主人公が配置されていないのでプレイできません！" with WM_CLOSE posted (the loaded
// stage stays in g_StageData, pStart is not touched). With bClose 0 (a file the user chose) the
// damaged end mark and the missing hero post no WM_CLOSE. A WM_QUIT taken while waiting gives 0
// quietly.
int LoadStageForPlay(const char* szName, int bNumbered, cStageData* pStart, int bClose = 1);

// Replay files ("*.rpl4_*") end with the replay and progress parts: their stage part's own end
// mark is checked in place of the last four bytes of the file.
bool IsReplayFileName(const char* szPath);

// Tests: called on the loader thread before each record it reads (null: nothing).
using STAGELOADHOOK = void (*)();
void SetStageLoadHook(STAGELOADHOOK pfnHook);
