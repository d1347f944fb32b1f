// Modal dialogs from templates, their controls, window properties, subclassing, geometry, the
// keyboard hook and the input method's composition state.
//
// Dialogs run on the dialog thread (the one that called InitDialogToolkit; see toolkit.h) only.
// A dialog and each of its controls are windows of the core (core/messages.h): messages posted or
// sent to them are handled by the dialog's modal loop, and plat::SendMessage reaches a control's
// procedure (EM_GETSEL, EM_SETSEL, BM_GETCHECK, BM_SETCHECK, WM_SETREDRAW). Controls tell their
// dialog about changes with WM_COMMAND (wParam: identifier, notification code; lParam: the
// control, LParamFromHwnd): push buttons, check boxes and radio buttons BN_CLICKED when clicked,
// edit boxes EN_UPDATE after every change of their text (also a change set by the program) and
// EN_KILLFOCUS; scroll bars send WM_HSCROLL / WM_VSCROLL requests (SB_ code, the bar) and move only
// when told (SetScrollInfo). Texts and selections are Shift-JIS: selection positions are byte
// offsets, and a position inside a double-byte character is moved to its start. Characters that
// Shift-JIS cannot write are refused where the user types them.
//
// Keys in a dialog: Enter presses the default push button (or the focused push button), except
// while an input-method composition is open, when it only confirms the composition; Escape sends
// WM_COMMAND IDCANCEL; the close box sends WM_CLOSE.
#pragma once
#include <cstdint>
#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_types.h"

namespace plat {

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Creates the dialog, sends WM_INITDIALOG (wParam: the first tab-stop control, lParam: initParam;
// a TRUE result gives that control the focus), shows it and runs until EndDialog; returns the
// value given to EndDialog, or -1 when the dialog cannot be created (not the dialog thread).
// The dialog starts centred on the screen unless it moves itself during WM_INITDIALOG.
INT_PTR DialogBoxIndirectParam(const DialogTemplate& tpl, HWND owner, DLGPROC proc, LPARAM initParam);
// Ends the dialog once its current message is handled. FALSE for a window that is no running dialog.
BOOL EndDialog(HWND hDlg, INT_PTR result);

HWND GetDlgItem(HWND hDlg, int id);
int GetDlgCtrlID(HWND hCtrl);
// At most max - 1 bytes and a NUL, cut at a character boundary; the number of bytes copied.
UINT GetDlgItemText(HWND hDlg, int id, char* buffer, int max);
BOOL SetDlgItemText(HWND hDlg, int id, const char* text);
// The caption of a dialog or the text of a control.
BOOL SetWindowText(HWND hWnd, const char* text);

HWND SetFocus(HWND hCtrl);  // the previous focus
HWND GetFocus();
// The innermost running dialog, null when none runs.
HWND GetActiveWindow();
BOOL EnableWindow(HWND hWnd, BOOL enable);  // TRUE when the window was disabled before
BOOL ShowWindow(HWND hWnd, int cmd);        // TRUE when it was visible before
// GWL_STYLE: the style bits of a dialog or control; WS_DISABLED and WS_VISIBLE set through it take
// effect. GWL_HINSTANCE (read only): the program's module for any window (the game window too).
LONG GetWindowLong(HWND hWnd, int index);
LONG SetWindowLong(HWND hWnd, int index, LONG value);

// Subclassing: the window's procedure becomes `proc`; the previous one is returned, to be called
// with CallWindowProc for what the new one passes on. A dialog's procedure is its dialog manager,
// which runs the DLGPROC. Null for a window of another kind.
WNDPROC SetWindowProc(HWND hWnd, WNDPROC proc);
LRESULT CallWindowProc(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Window properties; they go with the window.
BOOL SetProp(HWND hWnd, const char* name, void* data);
void* GetProp(HWND hWnd, const char* name);
void* RemoveProp(HWND hWnd, const char* name);

// Screen pixels: the outer rectangle of a dialog, or of a control. The window manager's frame is
// not known here, so a dialog's outer and client sizes are the same.
BOOL GetWindowRect(HWND hWnd, RECT* rect);
BOOL GetClientRect(HWND hWnd, RECT* rect);
// A dialog: its outer top-left on the screen and its size; a control: within its dialog's client area.
BOOL MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL MapDialogRect(HWND hDlg, RECT* rect);

// SB_CTL on a scroll-bar control; FALSE / 0 otherwise.
int SetScrollInfo(HWND hWnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hWnd, int bar, SCROLLINFO* info);

// SPI_GETWORKAREA: the work area of the primary monitor (pv: RECT*).
BOOL SystemParametersInfo(UINT action, UINT uiParam, void* pv, UINT winIni);
// The frame widths are 0 (see GetWindowRect); the scroll-bar sizes are those of the toolkit.
int GetSystemMetrics(int index);
BOOL SetCursorPos(int x, int y);

// Null: the program's own module, the only one there is. Any other name: null.
HINSTANCE GetModuleHandle(const char* name);

// The keyboard hook of the dialog thread: called with HC_ACTION, the virtual-key code and the key
// data (bit 31 set for a release) for every key pressed or released in a dialog, before the
// control with the focus sees it; a non-zero result swallows the key. One hook at a time.
struct HHOOK {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(HHOOK, HHOOK) = default;
};
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
// idHook WH_KEYBOARD and threadId 0 or the dialog thread; null otherwise.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, DWORD threadId);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL UnhookWindowsHookEx(HHOOK hook);

// The input method of a dialog (its focused control's composition).
struct HIMC {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
};
HIMC ImmGetContext(HWND hWnd);  // null for a window that is no running dialog or control of one
// GCS_COMPSTR: the composition's length in bytes (Shift-JIS), copied when size allows; 0 when none is open.
LONG ImmGetCompositionString(HIMC himc, DWORD index, void* buffer, DWORD size);
BOOL ImmReleaseContext(HWND hWnd, HIMC himc);

}  // namespace plat
