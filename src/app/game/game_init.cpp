// Until the game data can be loaded: the main window is attached and shown, and the working
// folder must hold a game project.
#include "app/game/game_init.h"

#include "app/logs.h"
#include "app/main_window.h"
#include "app/main_window_proc.h"
#include "app/message_box.h"
#include "app/paths.h"
#include "platform/fs/files.h"
#include "platform/text/sjis.h"
#include "platform/window/game_window.h"

namespace {

constexpr const char* kProgramName = "quillmoor";

// The working folder as the user knows it ("/home/me/game"), in Shift-JIS for the box.
std::string WorkingFolderName() {
  char szCur[plat::MAX_PATH];
  const plat::DWORD n = plat::GetCurrentDirectory(plat::MAX_PATH, szCur);
  if (n != 0 && n < static_cast<plat::DWORD>(plat::MAX_PATH)) {
    if (const auto os = plat::ToOsPath(szCur)) {
      if (auto sjis = plat::Utf8ToSjis(*os)) return *std::move(sjis);
    }
  }
  return "the working folder";
}

}  // namespace

bool InitGame(const std::string& /*strCmdLine*/, int /*nCmdShow*/) {
  if (!plat::PathIsDirectory(g_szPath[PATH_DATA]) && !plat::PathIsDirectory(g_szPath[PATH_DEFAULT])) {
    const std::string strText = "No game project in " + WorkingFolderName() + ": it has no data or default folder.";
    ShowMessageBox(strText.c_str(), kProgramName, MB_OK);
    return false;
  }
  plat::window::ShowGameWindow();
  g_MainWindow.Init(0, plat::NULL_HWND, &g_WindowGroup);
  g_hWnd = g_MainWindow.m_hWnd;
  return true;
}

void UnInitGame() {}
