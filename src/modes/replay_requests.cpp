/*
 * Carries out replay and save-slot requests and tells the player how they went. The cModeRequests
 * methods pass the global stage, replay and progress records to the free functions, while the slot
 * functions take their record from the caller. Failures become a message box, a sound or both, and
 * a 0 result, so callers only need to undo their own changes.
 */
#include "modes/replay_requests.h"

#include <cstdio>
#include "base/logs.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/progress_data.h"
#include "data/replay_data.h"
#include "data/stage_data.h"
#include "dd/dd_device.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "sound/sound_requests.h"
#include "stage/stage_reload.h"
#include "ui/file_dialogs.h"

namespace {

constexpr int kSeDecide = 1;
constexpr int kSeRefused = 3;
constexpr int kSeSaved = 5;

void ReportSaveFailed(const char* szPath) { ErrorBoxF("%s の保存に失敗しました！", szPath); }

}  // namespace

// The :: is needed to reach the free function, which the member of the same name hides.
int cModeRequests::LoadStageOrReplay(const char* szPath) { return ::LoadStageOrReplay(szPath, 0); }

int cModeRequests::LoadReplayFile(const char* szPath) {
  std::string strFailure;
  if (::LoadReplayFile(g_Replay, szPath, g_StageData, g_StageStart, g_LiveProgress, &strFailure)) return 1;
  WriteLog("%s を読み込めません（%s）", szPath, strFailure.c_str());
  ErrorBoxF("リプレイファイル %s が読み込めません！", szPath);
  return 0;
}

int cModeRequests::AskReplaySavePath(char* szPath) { return ::AskReplaySavePath(szPath, g_LiveProgress.m_strStageName); }

int cModeRequests::SaveReplayFile(int bPrevious, const char* szPath) {
  cReplayData& replay = bPrevious ? g_PrevReplay : g_Replay;
  // Replay and progress snapshot must come from the same pair, both current or both previous.
  cProgressData& progress = bPrevious ? g_PrevReplayProgress : g_ReplayProgress;
  if (::SaveReplayFile(replay, szPath, g_StageData, g_StageStart, progress)) return 1;
  ReportSaveFailed(szPath);
  return 0;
}

cModeRequests& ModeRequests() {
  static cModeRequests requests;
  return requests;
}

int AskReplaySavePath(char* szPath, const std::string& strStageName) {
  const std::string strExt = ReplayExtension();
  const std::string strName = ProposeReplayName(strStageName);
  // szPath goes in with the proposed name and comes back with the chosen path, so it needs room
  // for plat::MAX_PATH bytes.
  std::snprintf(szPath, plat::MAX_PATH, "%s", strName.c_str());
  DDSetGdiMode(1);
  const int bChosen = SaveReplayFileDialog(g_hWnd.load(), szPath, strExt.c_str());
  // Switched back whether or not a path was chosen.
  DDSetGdiMode(0);
  return bChosen ? 1 : 0;
}

int RequestReplayOpen() {
  // Cleared before sending, so that an earlier dialog's flag cannot end the wait.
  g_bDlgDone = 0;
  plat::SendMessage(g_hWnd.load(), UM_OPENREPLAY, 0, 0);
  // The send returns once the request is served; a window that went away leaves it undone.
  while (!g_bDlgDone.load() && g_hWnd.load() != plat::NULL_HWND) plat::Sleep(1);
  return g_bDlgDone.load() && g_bDlgResult.load() ? 1 : 0;
}

int SaveSlotOrReport(cProgressData& progress, cArray<SAVESLOTENTRY>& list, int nSlot) {
  if (SaveToSlot(progress, list, nSlot)) return 1;
  RequestSE(kSeRefused);
  std::string strPath;
  MakeSlotPath(strPath, nSlot);
  ReportSaveFailed(strPath.c_str());
  return 0;
}

// Adds only the success sound; a failure has already been reported by SaveSlotOrReport.
int SaveSlotFromMenu(cProgressData& progress, cArray<SAVESLOTENTRY>& list, int nSlot) {
  if (!SaveSlotOrReport(progress, list, nSlot)) return 0;
  RequestSE(kSeSaved);
  return 1;
}

int LoadSlotFromMenu(cProgressData& progress, const cArray<SAVESLOTENTRY>& list, int nSlot) {
  // The range is checked first, and the && below then keeps an index outside the list from being
  // read.
  const bool bListed = nSlot >= 0 && static_cast<std::size_t>(nSlot) < list.size();
  const bool bLoadable = bListed && list[static_cast<std::size_t>(nSlot)].bUsed && !list[static_cast<std::size_t>(nSlot)].bDamaged;
  if (bLoadable && LoadFromSlot(progress, nSlot)) {
    RequestSE(kSeDecide);
    return 1;
  }
  RequestSE(kSeRefused);
  return 0;
}
