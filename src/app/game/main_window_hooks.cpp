/*
 * Connects the main window's hooks to the DirectDraw display, the dialogs, the stage record and
 * the sound code. One call fills the shared g_MainWindowHooks in three groups, and from then on
 * the main window's requests arrive here as lambda calls. The lambdas capture nothing and read the
 * globals when they run, so the display may be created after the hooks are installed.
 */
#include "app/game/main_window_hooks.h"

#include "app/game/game_init.h"
#include "app/main_window.h"
#include "app/main_window_proc.h"
#include "app/ui/file_dialogs.h"
#include "app/ui/name_dialog.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "dd/dd_device.h"
#include "dd/dd_frame_output.h"
#include "dd/dd_restore.h"
#include "dd/dd_types.h"
#include "sound/bgm.h"
#include "sound/sound_requests.h"

namespace {

// Without a DirectDraw object the repaint and palette hooks do nothing.
bool IsDirectDraw() { return static_cast<bool>(g_lpDD); }

void InstallDisplayHooks(cMainWindowHooks& hooks) {
  hooks.fnSetGdiMode = [](int bShow) { return DDSetGdiMode(bShow); };
  hooks.fnRestoreSurface = [] { DDRestoreSurface(); };
  hooks.fnRepaint = [] {
    if (IsDirectDraw() && g_PrimarySurface.lpDDS) DDFrameOutput().BltToWindow();
  };
  hooks.fnRealizePalette = [] {
    if (IsDirectDraw() && g_PrimarySurface.lpDDS && g_lpDDPalette) {
      g_PrimarySurface.lpDDS->lpDDSurface->SetPalette(g_lpDDPalette);
    }
  };
  hooks.fnSetWindowRect = [](const plat::RECT& rcWindow) { g_rcWindow = rcWindow; };
}

void InstallDialogHooks(cMainWindowHooks& hooks) {
  hooks.fnRunNameDialog = [] {
    cNameDialog dialog(&g_MainWindow, &g_WindowGroup, g_bWindowed != 0);
    dialog.DoModal(0);
    return 1;
  };
  hooks.fnOpenStageDialog = [](plat::HWND hOwner, char* szPath) { return OpenStageFileDialog(hOwner, szPath); };
  hooks.fnOpenReplayDialog = [](plat::HWND hOwner, char* szPath) { return OpenReplayFileDialog(hOwner, szPath); };
  hooks.fnSetStageFilePath = [](const char* szPath) { g_StageData.m_strPath = szPath; };
}

void InstallSoundHooks(cMainWindowHooks& hooks) {
  hooks.fnPlaySoundEffect = [](plat::WPARAM wParam) { OnPlaySeRequest(wParam); };
  // g_LiveProgress is passed as it stands at the time of the request.
  hooks.fnPlayBgm = [](plat::WPARAM wParam, plat::LPARAM lParam) { OnPlayBgmRequest(wParam, lParam, g_LiveProgress); };
  hooks.fnStopBgm = [] { g_Bgm.StopBgm(); };
  // Only UM_RESETBGM is claimed here; false tells the main window that the message was not served,
  // and lResult is then left untouched.
  hooks.fnUserMessage = [](plat::UINT msg, plat::WPARAM, plat::LPARAM, plat::LRESULT& lResult) {
    if (msg != UM_RESETBGM) return false;
    ResetBgm();
    lResult = 0;
    return true;
  };
}

}  // namespace

void InstallMainWindowHooks() {
  cMainWindowHooks& hooks = g_MainWindowHooks;
  InstallDisplayHooks(hooks);
  InstallDialogHooks(hooks);
  InstallSoundHooks(hooks);
}
