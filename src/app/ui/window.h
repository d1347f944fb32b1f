// The window framework's base: one window's geometry (position, client size, the frame widths its
// style implies, the tracking sizes), placement inside the work area, style changes and the
// routing of its messages to virtual handlers; and the window group that a modal dialog hides or
// disables while it runs.
//
// This holds what the dialogs use. Not built here: the mouse sampling and its state, the GDI
// buffers, the message trace, centring on the desktop and the tracking-size answer.
#pragma once
#include <string>
#include "app/checked_array.h"
#include "platform/ui/ui_types.h"

class cControl;
class cWindow;

class cWindowGroup {
 public:
  // ShowWindow on every window and every control with a handle.
  void ShowAll(bool bShow);
  // The WS_DISABLED bit: on windows through AddStyle / RemoveStyle, on controls directly.
  void EnableAll(bool bEnable);

  cList<cWindow*> m_Windows;
  cList<cControl*> m_Controls;
};

class cWindow {
 public:
  cWindow() = default;
  virtual ~cWindow() = default;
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

  void Init(int nResourceId, plat::HWND hParent, cWindowGroup* pGroup);
  void SetGeometry(int nClientW, int nClientH, int nMinW, int nMinH, int nMaxW, int nMaxH, plat::DWORD dwStyle,
                   int bMenu, int nToolbarRows, int nStatusBar, int nScrollBars);
  void UpdateFrameMetrics();
  void UpdateStyle();
  void AddStyle(plat::DWORD dwBits);
  void RemoveStyle(plat::DWORD dwBits);
  void SetClientSize(int w, int h);
  void MoveTo(int x, int y);
  // To the requested position, kept inside the work area; nothing while it is not set (-1000).
  void Place();
  void GetWindowPos(int& x, int& y) const;

  static constexpr int kNoPosition = -1000;

  plat::HWND m_hWnd;
  plat::WORD m_nResourceId = 0;
  plat::HWND m_hParent;
  // The static procedure that forwards to this object (a dialog's dialog procedure).
  plat::LRESULT (*m_pfnProc)(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) = nullptr;
  cWindowGroup* m_pGroup = nullptr;
  int m_nX = 0;
  int m_nY = 0;
  plat::RECT m_rcView;
  plat::RECT m_rcInitClient;
  plat::RECT m_rcClient;
  int m_nMinW = 0;
  int m_nMinH = 0;
  int m_nMaxW = 0;
  int m_nMaxH = 0;
  plat::RECT m_rcOuter;
  plat::DWORD m_dwStyle = 0;
  int m_bMenu = 0;
  int m_nToolbarRows = 0;
  int m_nStatusBar = 0;
  int m_nScrollBars = 0;
  int m_nFrameLeft = 0;
  int m_nFrameRight = 0;
  int m_nFrameTop = 0;
  int m_nFrameBottom = 0;
  int m_bCreated = 0;
  int m_bInCommand = 0;
  std::string m_strName;
  int m_nReqX = kNoPosition;
  int m_nReqY = kNoPosition;
};
