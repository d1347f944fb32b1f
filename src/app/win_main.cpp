/*
 * Turns the process arguments into a command line and show command, sets up the logs, refuses a
 * second running copy and reports whether the working folder holds a game project. RunPlayer calls
 * WinMain, which ends in ReportProjectFolder, and that result travels back as the return value.
 * The report file must be set before the first WriteLog, which writes nothing without a path.
 */
#include "app/win_main.h"

#include <cstring>
#include <optional>
#include "app/logs.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/paths.h"
#include "platform/core/single_instance.h"
#include "platform/fs/files.h"
#include "platform/text/sjis.h"

namespace {

constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;
constexpr const char* kDataVersion = "544";
constexpr const char* kProgramName = "quillmoor";

// The working folder as the user knows it ("/home/me/game"), in Shift-JIS for the box.
std::string WorkingFolderName() {
  char szCur[plat::MAX_PATH];
  const plat::DWORD n = plat::GetCurrentDirectory(plat::MAX_PATH, szCur);
  // Zero means failure and a value of MAX_PATH or more means the path did not fit, so szCur is
  // read only for lengths in between.
  if (n != 0 && n < static_cast<plat::DWORD>(plat::MAX_PATH)) {
    if (const auto os = plat::ToOsPath(szCur)) {
      if (auto sjis = plat::Utf8ToSjis(*os)) return *std::move(sjis);
    }
  }
  return "the working folder";
}

// Stands where the window and the game start until they exist.
int ReportProjectFolder() {
  const std::string strFolder = WorkingFolderName();
  if (!plat::PathIsDirectory(g_szPath[PATH_DATA]) && !plat::PathIsDirectory(g_szPath[PATH_DEFAULT])) {
    const std::string strText = "No game project in " + strFolder + ": it has no data or default folder.";
    ShowMessageBox(strText.c_str(), kProgramName, MB_OK);
    return 1;
  }
  const std::string strText = "Game project found in " + strFolder + ", but the game itself is not built yet.";
  ShowMessageBox(strText.c_str(), kProgramName, MB_OK);
  return 0;
}

}  // namespace

int WinMain([[maybe_unused]] const std::string& strCmdLine, int nCmdShow) {
  // The 0 leaves the trace log switched off; only its path is stored for a later switch-on.
  SetDebugLog(0, "ZI_Radi.txt");
  char szReport[plat::MAX_PATH] = "Report_Game.txt";
  MakeAbsolutePath(szReport);
  if (!SetLogFile(szReport)) return 0;
  WriteLog("App : ver %s", kDataVersion);
  WriteSystemReport();

  g_bFromEditor = nCmdShow == SW_SHOW;

  // A named local, so the lock object lives until WinMain returns, including while
  // ReportProjectFolder shows its box.
  plat::InstanceLock mutex("ゲーム");
  if (mutex.AlreadyExists()) {
    ShowMessageBox("既に起動しています", "二重起動", MB_OK);
    return 0;
  }
  // strCmdLine goes to the game initialisation.
  return ReportProjectFolder();
}

int RunPlayer(int argc, char** argv) {
  std::string strCmdLine;
  int nCmdShow = SW_SHOWDEFAULT;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--from-editor") == 0) {
      nCmdShow = SW_SHOW;
      continue;
    }
    const auto arg = plat::FromOsPath(argv[i]);
    if (!arg) {
      ShowMessageBox("A file name on the command line cannot be used: it holds a backslash or a "
                     "character that Shift-JIS cannot write.",
                     kProgramName, MB_OK);
      return 1;
    }
    // The arguments "--from-editor a b" give the command line "a b" and show command 5.
    if (!strCmdLine.empty()) strCmdLine += ' ';
    strCmdLine += *arg;
  }
  return WinMain(strCmdLine, nCmdShow);
}
