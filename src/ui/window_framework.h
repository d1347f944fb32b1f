// The window framework: cWindow keeps the geometry of one window (position, client size, the frame
// widths its style implies, the tracking sizes), places and centres it, changes its style bits,
// routes its messages to virtual handlers, samples the mouse buttons with edge detection and can
// trace every message by name. The main window and the dialogs derive from it; a window group lets
// a modal dialog hide or disable other windows and controls while it runs. Main thread only.
//
// The calls reach the game window (platform/window) and the dialogs and their controls
// (platform/ui) alike. Neither counts a frame of the window manager: the frame widths are 0 and a
// window's outer rectangle is its client area on the screen.
#pragma once
#include <string>
#include "base/checked_array.h"
#include "platform/core/win_types.h"
#include "platform/gfx/softgdi.h"
#include "platform/ui/ui_types.h"
#include "platform/window/window_messages.h"

class cWindow;

// The part of a bound control (dialog framework) that a window group reaches: its window while
// it has one.
class cControlBase {
 public:
  cControlBase() = default;
  virtual ~cControlBase() = default;
  cControlBase(const cControlBase&) = default;
  cControlBase& operator=(const cControlBase&) = default;

  plat::HWND m_hWnd;
};

class cWindowGroup {
 public:
  // Shows or hides every window and every control that has a window.
  void ShowAll(bool bShow);
  // Clears (enable) or sets (disable) the WS_DISABLED bit: on the windows through RemoveStyle /
  // AddStyle, on the controls with a window directly.
  void EnableAll(bool bEnable);

  cList<cWindow*> m_Windows;
  cList<cControlBase*> m_Controls;
};

// The mouse as one window saw it at its last update. The held values of the previous update and
// the pressed latches are shared by all windows.
class cMouseState {
 public:
  // nMask bit 0 the held states, bit 1 the pressed edges, bit 2 the released edges; returns 1.
  int Update(int nMask);

  int m_nX = 0;  // relative to the view
  int m_nY = 0;
  int m_nMask = 7;
  int m_bLeft = 0;  // held
  int m_bRight = 0;
  int m_bLeftPressed = 0;  // went down: set once
  int m_bRightPressed = 0;
  int m_bLeftReleased = 0;  // was held at the previous update and is not now
  int m_bRightReleased = 0;
};

// Two offscreen GDI buffers' handles, as a window owns them. The framework fills none; it only
// releases them, and every step accepts an empty buffer.
class cGdiBuffer {
 public:
  cGdiBuffer() = default;
  ~cGdiBuffer() { Destroy(); }
  cGdiBuffer(const cGdiBuffer&) = delete;
  cGdiBuffer& operator=(const cGdiBuffer&) = delete;

  // Selects the replaced object back into the first context and deletes the extra bitmap.
  void ReleaseExtra();
  // For each context: the replaced object back, the bitmap and the context deleted, the handles
  // and the in-use flag cleared.
  void Release();
  // ReleaseExtra, Release, and the further object deleted.
  void Destroy();

  plat::HDC m_hDC;
  plat::HBITMAP m_hBitmap;
  plat::HBITMAP m_hOldBitmap;
  int m_bInUse = 0;
  plat::HDC m_hDC2;
  plat::HBITMAP m_hBitmap2;
  plat::HBITMAP m_hOldBitmap2;
  int m_bInUse2 = 0;
  plat::HBITMAP m_hExtraBitmap;
  plat::HBITMAP m_hOldExtra;
  plat::HBITMAP m_hObject;
};

class cWindow {
 public:
  cWindow() = default;
  // Releases the second GDI buffer, then the first.
  virtual ~cWindow();
  cWindow(const cWindow&) = delete;
  cWindow& operator=(const cWindow&) = delete;

  virtual void OnCommand(plat::WPARAM, plat::LPARAM) {}
  virtual void OnMouseMove(plat::WPARAM, plat::LPARAM) {}
  virtual void OnLButtonDown(plat::WPARAM, plat::LPARAM) {}
  virtual void OnRButtonDown(plat::WPARAM, plat::LPARAM) {}
  virtual void OnLButtonDblClk(plat::WPARAM, plat::LPARAM) {}
  virtual void OnRButtonDblClk(plat::WPARAM, plat::LPARAM) {}
  virtual void OnLButtonUp(plat::WPARAM, plat::LPARAM) {}
  virtual void OnRButtonUp(plat::WPARAM, plat::LPARAM) {}
  virtual plat::LRESULT WindowProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }
  // The common handling; 1 when the message was handled.
  virtual int ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
  virtual void UpdateControls() {}
  virtual void OnPaint() {}

  // The resource number (low 16 bits), the owner and the group; the module instance from the
  // main window (g_hWnd).
  void Init(int nResourceId, plat::HWND hParent, cWindowGroup* pGroup);
  // The geometry of a window before it is created or shown.
  void SetGeometry(int nClientW, int nClientH, int nMinW, int nMinH, int nMaxW, int nMaxH, plat::DWORD dwStyle,
                   int bMenu, int nToolbarRows, int nStatusBar, int nScrollBars);
  // The frame widths, the outer size and the view, from m_dwStyle, m_bMenu and m_rcClient.
  void UpdateFrameMetrics();
  // The style bits and the client rectangle read from the window, then UpdateFrameMetrics.
  void UpdateStyle();
  void AddStyle(plat::DWORD dwBits);
  void RemoveStyle(plat::DWORD dwBits);
  // Resizes the window to a client area of w x h, keeping its position.
  void SetClientSize(int w, int h);
  void MoveTo(int x, int y);
  // To the requested position, kept inside the work area; nothing while it is not set (-1000).
  void Place();
  void CenterOnDesktop();
  // The outer top-left (left as they are when the window has none).
  void GetWindowPos(int& x, int& y) const;
  // The client rectangle; false (rc unchanged) when the window has no handle.
  bool GetClientArea(plat::RECT& rc) const;
  void OnGetMinMaxInfo(plat::MINMAXINFO* pInfo) const;
  // The cursor into m_Mouse; 0 (state unchanged) when it is outside the view and bAnywhere is 0.
  int SampleMouse(int bAnywhere, int nMask);

  static constexpr int kNoPosition = -1000;
  static constexpr int kToolbarRowHeight = 28;
  static constexpr int kStatusBarHeight = 20;

  plat::HWND m_hWnd;
  plat::HINSTANCE m_hInstance;
  plat::WORD m_nResourceId = 0;
  plat::HWND m_hParent;
  // The static procedure that forwards to this object (a dialog's dialog procedure, the main
  // window's window procedure).
  plat::WNDPROC m_pfnProc = nullptr;
  cWindowGroup* m_pGroup = nullptr;
  cGdiBuffer m_Gdi[2];
  int m_nX = 0;
  int m_nY = 0;
  plat::RECT m_rcView;  // x 0, y the toolbar height
  cMouseState m_Mouse;
  cMouseState m_PrevMouse;  // taken when a dialog is initialised
  plat::RECT m_rcInitClient;
  plat::RECT m_rcClient;
  int m_nMinW = 0;  // with the window's own scroll bars, toolbar and status bar
  int m_nMinH = 0;
  int m_nMaxW = 0;
  int m_nMaxH = 0;
  plat::RECT m_rcOuter;
  plat::DWORD m_dwStyle = 0;
  int m_bMenu = 0;
  int m_nToolbarRows = 0;
  int m_nStatusBar = 0;  // 0 none, 1 a status bar of 20 pixels below the view
  int m_nScrollBars = 0;  // bit 0 horizontal, bit 1 vertical
  plat::HWND m_hToolbar;
  plat::HWND m_hStatusBar;
  int m_nFrameLeft = 0;
  int m_nFrameRight = 0;
  int m_nFrameTop = 0;
  int m_nFrameBottom = 0;
  int m_bCreated = 0;
  int m_bInCommand = 0;
  std::string m_strName;  // for the message trace
  int m_bTrace = 0;       // every message to the trace log
  int m_nReqX = kNoPosition;
  int m_nReqY = kNoPosition;
};

// The name of a message number: the first of the table, else the number in decimal in one
// program-wide buffer (replaced by the next miss).
const char* GetMessageName(plat::UINT nMessage);
