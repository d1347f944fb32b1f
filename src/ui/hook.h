// The dialogs' keyboard hook: copies the key strokes of the active dialog to the dialog window
// itself (WM_KEYDOWN, WM_KEYUP, or message 2024 for the keys that also move or act in a control),
// except Tab and, while an input-method composition is open, Enter, which then only confirms the
// composition. The hook never swallows a key.
#pragma once
#include "platform/ui/ui_types.h"

// Posted by the hook for Space, the arrows, Delete and F1 to F8; the dialog sends itself WM_KEYDOWN.
inline constexpr plat::UINT UM_HOOKKEY = 2024;

class cHook {
 public:
  // Keeps the window and flag and marks the window with this object (property "cHook"). The one
  // hook of the main thread is installed by the first call and stays until UnhookKeyboard.
  // True when the hook is in place.
  bool Install(plat::HWND hWnd, int bModeless);

  plat::HWND m_hWnd;
  int m_bModeless = 0;
};

// Removes the hook (the game's release at the end).
void UnhookKeyboard();
