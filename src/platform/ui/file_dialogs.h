// The common open and save dialogs.
//
// Paths are program paths (Shift-JIS, backslashes; fs/files.h). The chosen path is absolute. The
// dialogs never change the current folder. A name that the program cannot write as a path (a
// character outside Shift-JIS, a backslash in a name) or that does not fit the buffer is refused
// with a box, and the dialog stays open.
#pragma once
#include "platform/ui/ui_types.h"

namespace plat {

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
  HWND hwndOwner;
  HINSTANCE hInstance;  // accepted; the dialogs come from no template of the program
  // Pairs of NUL-ended texts, description then patterns ("*.a;*.b"), ended by an empty text.
  // Patterns match without regard to ASCII case. Null: every file.
  const char* lpstrFilter = nullptr;
  // In: the name offered by the save dialog (a folder part, when present, is the folder shown).
  // Out: the chosen path; with OFN_ALLOWMULTISELECT and several files the folder, then each name,
  // each ended by a NUL, and one more NUL.
  char* lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  const char* lpstrInitialDir = nullptr;  // relative to the current folder; null or missing: it
  const char* lpstrTitle = nullptr;
  // Added (after a dot) to a name chosen for saving that has no extension; a text with a
  // wildcard is never added.
  const char* lpstrDefExt = nullptr;
  // OFN_OVERWRITEPROMPT and OFN_ALLOWMULTISELECT act; with OFN_ENABLEHOOK the dialog keeps
  // lpfnHook (DialogDriver::Hook) but calls it for no message; the others are accepted.
  DWORD Flags = 0;
  LPOFNHOOKPROC lpfnHook = nullptr;
};

// TRUE with the chosen path in lpstrFile; FALSE when cancelled (lpstrFile unchanged).
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);

}  // namespace plat
