#include "ui/file_dialogs.h"

#include <atomic>
#include <cstring>
#include "platform/ui/file_dialogs.h"

namespace {

std::atomic<bool> g_bDisplayOnDirect3D{false};

constexpr plat::DWORD kOpenFlags = plat::OFN_EXPLORER | plat::OFN_NONETWORKBUTTON | plat::OFN_FILEMUSTEXIST |
                                   plat::OFN_NOCHANGEDIR | plat::OFN_HIDEREADONLY;
constexpr plat::DWORD kSaveFlags =
    plat::OFN_EXPLORER | plat::OFN_NONETWORKBUTTON | plat::OFN_NOCHANGEDIR | plat::OFN_HIDEREADONLY;

}  // namespace

int OpenFileDialog(plat::HWND hOwner, char* szPath, int nBufSize, const char* szInitialDir, const char* szTitle,
                   const char* szFilter, const char* szDefExt, int bMultiSelect) {
  if (!szPath || nBufSize <= 0) return 0;
  std::memset(szPath, 0, static_cast<std::size_t>(nBufSize));
  plat::OPENFILENAME ofn;
  ofn.hwndOwner = hOwner;
  ofn.lpstrFilter = szFilter;
  ofn.lpstrFile = szPath;
  ofn.nMaxFile = static_cast<plat::DWORD>(nBufSize);
  ofn.lpstrInitialDir = szInitialDir;
  ofn.lpstrTitle = szTitle;
  ofn.lpstrDefExt = szDefExt;
  ofn.Flags = kOpenFlags | (bMultiSelect ? plat::OFN_ALLOWMULTISELECT : 0);
  return plat::GetOpenFileName(&ofn) ? 1 : 0;
}

int SaveFileDialog(plat::HWND hOwner, char* szPath, const char* szInitialDir, const char* szTitle,
                   const char* szFilter, const char* szDefExt, int bKeepName) {
  if (!szPath) return 0;
  if (!bKeepName) std::memset(szPath, 0, plat::MAX_PATH);
  plat::OPENFILENAME ofn;
  ofn.hwndOwner = hOwner;
  ofn.lpstrFilter = szFilter;
  ofn.lpstrFile = szPath;
  ofn.nMaxFile = plat::MAX_PATH;
  ofn.lpstrInitialDir = szInitialDir;
  ofn.lpstrTitle = szTitle;
  ofn.lpstrDefExt = szDefExt;
  ofn.Flags = kSaveFlags | (g_bDisplayOnDirect3D.load() ? 0 : plat::OFN_OVERWRITEPROMPT);
  return plat::GetSaveFileName(&ofn) ? 1 : 0;
}

void SetDisplayOnDirect3D(bool bDirect3D) { g_bDisplayOnDirect3D.store(bDirect3D); }

std::string FileFilter(const char* szDescription, const char* szPatterns) {
  std::string filter = szDescription ? szDescription : "";
  filter += '\0';
  filter += szPatterns ? szPatterns : "";
  filter += '\0';
  filter += '\0';
  return filter;
}

int OpenStageFileDialog(plat::HWND hOwner, char* szPath) {
  const std::string filter = FileFilter("StageFile ( *.stg4_*;*.rpl4_* )", "*.stg4_*;*.rpl4_*");
  return OpenFileDialog(hOwner, szPath, plat::MAX_PATH, "data\\stg4\\", "ステージファイルの選択", filter.c_str(),
                        "stg4_*;rpl4_*", 0);
}

int OpenReplayFileDialog(plat::HWND hOwner, char* szPath) {
  const std::string filter = FileFilter("ReplayFile ( *.rpl4_* )", "*.rpl4_*");
  return OpenFileDialog(hOwner, szPath, plat::MAX_PATH, "user_data\\rpl4", "リプレイファイルの選択", filter.c_str(),
                        "rpl4_*", 0);
}

int SaveReplayFileDialog(plat::HWND hOwner, char* szPath, const char* szExt) {
  const std::string ext = szExt ? szExt : "";
  const std::string filter = FileFilter(("ReplayFile ( *." + ext + " )").c_str(), ("*." + ext).c_str());
  return SaveFileDialog(hOwner, szPath, "user_data\\rpl4\\", "保存先のファイル選択", filter.c_str(), ext.c_str(), 1);
}
