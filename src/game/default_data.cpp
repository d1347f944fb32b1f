/*
 * Copies the default project folder to the data folder when the latter is missing, after asking
 * the player; existing data is accepted untouched, and no box appears when there is nothing to
 * copy from.
 */
#include <cstring>
#include "base/logs.h"
#include "base/message_box.h"
#include "base/paths.h"
#include "game/game_init.h"
#include "platform/fs/files.h"

namespace {

// The absolute path without its final backslash.
bool AbsoluteFolder(const char* szFolder, char (&szOut)[plat::MAX_PATH]) {
  std::strncpy(szOut, szFolder, plat::MAX_PATH - 1);
  szOut[plat::MAX_PATH - 1] = '\0';
  if (!MakeAbsolutePath(szOut)) return false;
  const std::size_t n = std::strlen(szOut);
  if (n > 0 && szOut[n - 1] == '\\') szOut[n - 1] = '\0';
  return true;
}

}  // namespace

int CreateDefaultData(plat::HWND /*hOwner*/) {
  if (plat::PathIsDirectory(g_szPath[PATH_DATA])) return 1;
  if (!plat::PathIsDirectory(g_szPath[PATH_DEFAULT])) return 0;
  if (ShowMessageBox("データが存在しません！デフォルトデータを作成しますか？\n", "デフォルトデータ作成の確認",
                     MB_YESNO) != IDYES) {
    return 0;
  }
  char szFrom[plat::MAX_PATH];
  char szTo[plat::MAX_PATH];
  if (!AbsoluteFolder(g_szPath[PATH_DEFAULT], szFrom) || !AbsoluteFolder(g_szPath[PATH_DATA], szTo)) return 0;
  if (plat::CopyFolder(szFrom, szTo)) return 1;
  // A partial copy left behind would pass the directory check at the next start and be taken for
  // complete data.
  plat::DeleteFolder(szTo);
  return 0;
}
