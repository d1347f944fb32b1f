/*
 * Copies key strokes to the active dialog through one thread-wide keyboard hook. Install ties a
 * cHook to its window by a property; the hook procedure finds the object again from the active
 * window, posts the copy and passes the stroke on down the hook chain in every case.
 */
#include "ui/hook.h"

#include "base/logs.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"

namespace {

constexpr const char* kHookProp = "cHook";
// Bit 31 of a keyboard hook's lParam is set when the key is being released.
constexpr plat::LPARAM kKeyUp = static_cast<plat::LPARAM>(0x80000000u);

plat::HHOOK g_hKeyboardHook;

bool IsCopiedAs2024(plat::WPARAM key) {
  switch (key) {
    case plat::VK_SPACE:
    case plat::VK_LEFT:
    case plat::VK_UP:
    case plat::VK_RIGHT:
    case plat::VK_DOWN:
    case plat::VK_DELETE: return true;
    default: return key >= plat::VK_F1 && key <= plat::VK_F1 + 7;
  }
}

// Whether the window's input method has a composition open; reports a missing context.
bool CompositionOpen(plat::HWND hWnd) {
  const plat::HIMC himc = plat::ImmGetContext(hWnd);
  if (!himc) DebugErrorBoxF("Err ImmGetContext");
  // With no buffer the call returns the composition's size in bytes, so any nonzero result counts
  // as open.
  const bool open = himc && plat::ImmGetCompositionString(himc, plat::GCS_COMPSTR, nullptr, 0) != 0;
  plat::ImmReleaseContext(hWnd, himc);
  return open;
}

plat::LRESULT KeyboardHookProc(int code, plat::WPARAM wParam, plat::LPARAM lParam) {
  // HC_NOREMOVE marks a message that was only peeked at and stays in the queue; copying it too
  // could post the same stroke twice.
  if (code < 0 || code == plat::HC_NOREMOVE) return plat::CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);
  const plat::HWND hActive = plat::GetActiveWindow();
  const auto* hook = static_cast<const cHook*>(plat::GetProp(hActive, kHookProp));
  if (!hook || hook->m_hWnd != hActive) return plat::CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);

  // Releases are copied for every key, Tab and Enter included, with no look at the composition.
  if (lParam & kKeyUp) {
    plat::PostMessage(hActive, plat::WM_KEYUP, wParam, lParam);
  } else if (wParam == plat::VK_RETURN) {
    if (!CompositionOpen(hActive)) plat::PostMessage(hActive, plat::WM_KEYDOWN, wParam, lParam);
  } else if (wParam != plat::VK_TAB) {
    const bool composing = CompositionOpen(hActive);
    plat::PostMessage(hActive, !composing && IsCopiedAs2024(wParam) ? UM_HOOKKEY : plat::WM_KEYDOWN, wParam, lParam);
  }
  return plat::CallNextHookEx(g_hKeyboardHook, code, wParam, lParam);
}

}  // namespace

bool cHook::Install(plat::HWND hWnd, int bModeless) {
  m_hWnd = hWnd;
  m_bModeless = bModeless;
  // The window stores a bare pointer, so this object must keep its address for as long as the
  // property is in use.
  plat::SetProp(hWnd, kHookProp, this);
  if (g_hKeyboardHook) return true;
  g_hKeyboardHook = plat::SetWindowsHookEx(plat::WH_KEYBOARD, KeyboardHookProc, plat::GetCurrentThreadId());
  return static_cast<bool>(g_hKeyboardHook);
}

void UnhookKeyboard() {
  if (!g_hKeyboardHook) return;
  plat::UnhookWindowsHookEx(g_hKeyboardHook);
  g_hKeyboardHook = plat::HHOOK{};
}
