/*
 * Runs the system's open and save dialogs. The stage and replay functions build a filter and pass
 * a fixed folder and title to OpenFileDialog or SaveFileDialog, which fill an OPENFILENAME, add
 * the hook where the display needs it and keep a palette guard alive during the modal call. The
 * path comes back in the caller's buffer. The flag set by SetDisplayOnDirect3D changes only the
 * save dialog's overwrite question.
 */
#include "ui/file_dialogs.h"

#include <atomic>
#include <cstring>
#include "base/system_report.h"
#include "dd/dd_palette.h"
#include "dd/dd_types.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/file_dialogs.h"

namespace {

// Atomic, so the display side can set it on one thread while a save dialog reads it on another.
std::atomic<bool> g_bDisplayOnDirect3D{false};

// The display runs on DirectDraw with 8 bits per pixel: its palette object shows the colours.
bool IsDisplayDirectDraw8() { return !DDIsD3D() && g_DDState.nBpp == 8 && g_lpDDPalette; }

// Leaves every message of the file dialog to the dialog itself.
plat::UINT_PTR FileDialogHookProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }

// While a file dialog is open over the 8-bit DirectDraw display: palette entry 0 black; afterwards
// entry 0 again from the display's current palette, whatever the dialog's outcome.
class cDialogPaletteEntry {
 public:
  // The display is tested once, here. The destructor goes by the kept pointer, so both ends of the
  // guard act on the same palette even if the display state changes in between.
  cDialogPaletteEntry() : m_lpPalette(IsDisplayDirectDraw8() ? g_lpDDPalette : nullptr) {
    if (!m_lpPalette) return;
    const plat::PALETTEENTRY black{0, 0, 0, 0};
    m_lpPalette->SetEntries(0, 0, 1, &black);
  }
  ~cDialogPaletteEntry() {
    // Reads the work palette at this moment instead of a colour saved at the start, so a palette
    // change made during the dialog is kept.
    if (m_lpPalette) m_lpPalette->SetEntries(0, 0, 1, &g_PaletteWork[0]);
  }
  cDialogPaletteEntry(const cDialogPaletteEntry&) = delete;
  cDialogPaletteEntry& operator=(const cDialogPaletteEntry&) = delete;

 private:
  plat::dd::PalettePtr m_lpPalette;
};

// The 8-bit DirectDraw display's hook (from Windows 6.0 on).
void AddDirectDraw8Hook(plat::OPENFILENAME& ofn) {
  // The flag and the procedure belong together: without OFN_ENABLEHOOK the dialog ignores
  // lpfnHook.
  if (!IsDisplayDirectDraw8() || !IsOsAtLeast(6, 0)) return;
  ofn.Flags |= plat::OFN_ENABLEHOOK;
  ofn.lpfnHook = FileDialogHookProc;
}

constexpr plat::DWORD kOpenFlags = plat::OFN_EXPLORER | plat::OFN_NONETWORKBUTTON | plat::OFN_FILEMUSTEXIST |
                                   plat::OFN_NOCHANGEDIR | plat::OFN_HIDEREADONLY;
constexpr plat::DWORD kSaveFlags =
    plat::OFN_EXPLORER | plat::OFN_NONETWORKBUTTON | plat::OFN_NOCHANGEDIR | plat::OFN_HIDEREADONLY;

}  // namespace

int OpenFileDialog(plat::HWND hOwner, char* szPath, int nBufSize, const char* szInitialDir, const char* szTitle,
                   const char* szFilter, const char* szDefExt, int bMultiSelect) {
  // The size is checked before the clear, because a negative int cast to size_t would become a
  // huge length.
  if (!szPath || nBufSize <= 0) return 0;
  std::memset(szPath, 0, static_cast<std::size_t>(nBufSize));
  plat::OPENFILENAME ofn;
  ofn.hwndOwner = hOwner;
  ofn.hInstance = plat::HINSTANCE{static_cast<std::uint32_t>(plat::GetWindowLong(hOwner, plat::GWL_HINSTANCE))};
  ofn.lpstrFilter = szFilter;
  ofn.lpstrFile = szPath;
  ofn.nMaxFile = static_cast<plat::DWORD>(nBufSize);
  ofn.lpstrInitialDir = szInitialDir;
  ofn.lpstrTitle = szTitle;
  ofn.lpstrDefExt = szDefExt;
  ofn.Flags = kOpenFlags | (bMultiSelect ? plat::OFN_ALLOWMULTISELECT : 0);
  AddDirectDraw8Hook(ofn);
  // Needs a name: an unnamed temporary would end at the semicolon. This one is destroyed after the
  // return value is computed, when the dialog has closed.
  const cDialogPaletteEntry paletteEntry;
  return plat::GetOpenFileName(&ofn) ? 1 : 0;
}

int SaveFileDialog(plat::HWND hOwner, char* szPath, const char* szInitialDir, const char* szTitle,
                   const char* szFilter, const char* szDefExt, int bKeepName) {
  if (!szPath) return 0;
  // No size is passed in, so the buffer must hold MAX_PATH bytes. With bKeepName it must already
  // contain NUL-ended text.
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
  AddDirectDraw8Hook(ofn);
  const cDialogPaletteEntry paletteEntry;
  return plat::GetSaveFileName(&ofn) ? 1 : 0;
}

void SetDisplayOnDirect3D(bool bDirect3D) { g_bDisplayOnDirect3D.store(bDirect3D); }

// The NULs are appended as single characters, since appending "\0" as a text would add nothing.
// "A" and "*.a" give A, NUL, *.a, NUL, NUL: 7 characters. A null argument counts as empty text.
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

// The extension "abc" gives the description "ReplayFile ( *.abc )" and the pattern "*.abc". Both
// strings are locals that outlive the modal call, which reads them through c_str().
int SaveReplayFileDialog(plat::HWND hOwner, char* szPath, const char* szExt) {
  const std::string ext = szExt ? szExt : "";
  const std::string filter = FileFilter(("ReplayFile ( *." + ext + " )").c_str(), ("*." + ext).c_str());
  return SaveFileDialog(hOwner, szPath, "user_data\\rpl4\\", "保存先のファイル選択", filter.c_str(), ext.c_str(), 1);
}
