/*
 * Keeps each window's geometry, style and mouse state in step with the real window. SetGeometry
 * computes sizes before creation; afterwards ProcessMessage records the handle, samples the mouse,
 * refreshes the geometry on size and move messages and calls the virtual handlers. Small helpers
 * choose between the game window and dialog windows, so the classes need not. UpdateFrameMetrics
 * derives the outer and view rectangles and has to follow each change of style or client size.
 */
#include "ui/window_framework.h"

#include <string>
#include "base/logs.h"
#include "base/main_window.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui_types.h"
#include "platform/window/game_window.h"

namespace {

constexpr plat::UINT kWmGetText = 0x000D;

// The calls of the system that the framework makes, for the game window and the dialog windows.
bool IsGameWindow(plat::HWND hWnd) { return plat::window::IsGameWindowHandle(hWnd); }

plat::DWORD WindowStyle(plat::HWND hWnd) {
  if (IsGameWindow(hWnd)) return plat::window::GetGameWindowStyle();
  return static_cast<plat::DWORD>(plat::GetWindowLong(hWnd, plat::GWL_STYLE));
}

void SetWindowStyle(plat::HWND hWnd, plat::DWORD dwStyle) {
  if (IsGameWindow(hWnd)) {
    plat::window::SetGameWindowStyle(dwStyle);
  } else {
    plat::SetWindowLong(hWnd, plat::GWL_STYLE, static_cast<plat::LONG>(dwStyle));
  }
}

bool WindowRect(plat::HWND hWnd, plat::RECT* rc) {
  if (IsGameWindow(hWnd)) return plat::window::GetGameWindowRect(rc);
  return plat::GetWindowRect(hWnd, rc) != plat::FALSE;
}

bool ClientRect(plat::HWND hWnd, plat::RECT* rc) {
  if (IsGameWindow(hWnd)) return plat::window::GetGameClientRect(rc);
  return plat::GetClientRect(hWnd, rc) != plat::FALSE;
}

void MoveWindowTo(plat::HWND hWnd, int x, int y, int w, int h) {
  if (IsGameWindow(hWnd)) {
    plat::window::MoveGameWindow(x, y, w, h);
  } else {
    plat::MoveWindow(hWnd, x, y, w, h, plat::TRUE);
  }
}

void ShowWindowAs(plat::HWND hWnd, bool bShow) {
  if (!IsGameWindow(hWnd)) {
    plat::ShowWindow(hWnd, bShow ? plat::SW_SHOW : plat::SW_HIDE);
  } else if (bShow) {
    plat::window::ShowGameWindow();
  } else {
    plat::window::HideGameWindow();
  }
}

// The cursor in client coordinates of hWnd (a dialog's client area starts at its top-left).
void ScreenToClient(plat::HWND hWnd, plat::POINT& pt) {
  // When no rectangle is available the point stays in screen coordinates.
  plat::RECT rc;
  if (!WindowRect(hWnd, &rc)) return;
  pt.x -= rc.left;
  pt.y -= rc.top;
}

// The screen as SDL knows it while the game window's video runs, else as the dialog toolkit does.
plat::RECT WorkArea() {
  plat::RECT rc;
  if (plat::window::GetWorkArea(&rc)) return rc;
  plat::SystemParametersInfo(plat::SPI_GETWORKAREA, 0, &rc, 0);
  return rc;
}

plat::RECT DesktopRect() {
  plat::RECT rc;
  if (plat::window::GetDesktopRect(&rc)) return rc;
  return plat::RECT{0, 0, plat::GetSystemMetrics(plat::SM_CXSCREEN), plat::GetSystemMetrics(plat::SM_CYSCREEN)};
}

// The window manager draws the frames, captions and menu bars around the windows' rectangles, so
// they measure 0 here; the scroll bars are the dialog toolkit's.
int Metric(int nIndex) {
  if (nIndex == plat::SM_CXVSCROLL || nIndex == plat::SM_CYHSCROLL) return plat::GetSystemMetrics(nIndex);
  return 0;
}

// Shared by all windows: the held buttons of the previous update and the pressed latches.
int g_bPrevLeft = 0;
int g_bPrevRight = 0;
// A latch stays 1 from the first sample that sees the button down until one sees it up. Being
// shared, it keeps a press already reported to one window from being reported again by another.
int g_bLeftLatch = 0;
int g_bRightLatch = 0;

// Turns a held state into a press that lasts one update: held 0, 1, 1, 0, 1 gives pressed 0, 1, 0,
// 0, 1.
void UpdatePressed(int bHeld, int& bLatch, int& bPressed) {
  if (!bHeld) {
    bLatch = 0;
    bPressed = 0;
  } else if (!bLatch) {
    bLatch = 1;
    bPressed = 1;
  } else {
    bPressed = 0;
  }
}

// The top bit means down at this moment; the low bits of the result are ignored.
int IsButtonDown(int nVirtualKey) { return (plat::GetAsyncKeyState(nVirtualKey) & 0x8000) != 0 ? 1 : 0; }

}  // namespace

void cWindowGroup::ShowAll(bool bShow) {
  for (cWindow* pWindow : m_Windows) ShowWindowAs(pWindow->m_hWnd, bShow);
  for (cControlBase* pControl : m_Controls) {
    if (pControl->m_hWnd) ShowWindowAs(pControl->m_hWnd, bShow);
  }
}

void cWindowGroup::EnableAll(bool bEnable) {
  for (cWindow* pWindow : m_Windows) {
    if (bEnable) {
      // Going through the window's own methods keeps its stored style and metrics current.
      // Controls have no stored style, so theirs is read and written directly below.
      pWindow->RemoveStyle(plat::WS_DISABLED);
    } else {
      pWindow->AddStyle(plat::WS_DISABLED);
    }
  }
  for (cControlBase* pControl : m_Controls) {
    if (!pControl->m_hWnd) continue;
    const plat::DWORD dwStyle = WindowStyle(pControl->m_hWnd);
    SetWindowStyle(pControl->m_hWnd, bEnable ? (dwStyle & ~plat::WS_DISABLED) : (dwStyle | plat::WS_DISABLED));
  }
}

int cMouseState::Update(int nMask) {
  // Taken before the new sample, so a release is judged against this object's own last held state.
  // Without mask bit 0 the held state does not change, old and new are equal, and bit 2 then
  // reports no release.
  g_bPrevLeft = m_bLeft;
  g_bPrevRight = m_bRight;
  if (nMask & 1) {
    m_bLeft = IsButtonDown(plat::VK_LBUTTON);
    m_bRight = IsButtonDown(plat::VK_RBUTTON);
  }
  if (nMask & 2) {
    UpdatePressed(m_bLeft, g_bLeftLatch, m_bLeftPressed);
    UpdatePressed(m_bRight, g_bRightLatch, m_bRightPressed);
  }
  if (nMask & 4) {
    m_bLeftReleased = g_bPrevLeft && !m_bLeft ? 1 : 0;
    m_bRightReleased = g_bPrevRight && !m_bRight ? 1 : 0;
  }
  return 1;
}

void cGdiBuffer::ReleaseExtra() {
  if (!m_hExtraBitmap) return;
  // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
  // in first.
  if (m_hDC) plat::SelectObject(m_hDC, m_hOldExtra);
  plat::DeleteObject(m_hExtraBitmap);
  m_hExtraBitmap = {};
  m_hOldExtra = {};
}

void cGdiBuffer::Release() {
  // Order matters: the original bitmap back in, then the buffer's bitmap deleted, then the
  // context. A pair without a context is skipped whole.
  auto releasePair = [](plat::HDC& hDC, plat::HBITMAP& hBitmap, plat::HBITMAP& hOld, int& bInUse) {
    if (!hDC) return;
    if (hOld) plat::SelectObject(hDC, hOld);
    if (hBitmap) plat::DeleteObject(hBitmap);
    plat::DeleteDC(hDC);
    hDC = {};
    hBitmap = {};
    hOld = {};
    bInUse = 0;
  };
  releasePair(m_hDC, m_hBitmap, m_hOldBitmap, m_bInUse);
  releasePair(m_hDC2, m_hBitmap2, m_hOldBitmap2, m_bInUse2);
}

void cGdiBuffer::Destroy() {
  // Must come before Release, which deletes and clears m_hDC, the context the extra bitmap may
  // still be selected into.
  ReleaseExtra();
  Release();
  if (m_hObject) {
    plat::DeleteObject(m_hObject);
    m_hObject = {};
  }
}

cWindow::~cWindow() {
  // The array's own destructors call Destroy again afterwards; they find cleared handles and do
  // nothing.
  m_Gdi[1].Destroy();
  m_Gdi[0].Destroy();
}

void cWindow::Init(int nResourceId, plat::HWND hParent, cWindowGroup* pGroup) {
  // The instance is read from the main window, not from hParent, so g_hWnd has to be set before
  // any window is initialised.
  m_hInstance = plat::HINSTANCE{static_cast<std::uint32_t>(plat::GetWindowLong(g_hWnd.load(), plat::GWL_HINSTANCE))};
  m_nResourceId = static_cast<plat::WORD>(nResourceId & 0xFFFF);
  m_hParent = hParent;
  m_pGroup = pGroup;
}

void cWindow::SetGeometry(int nClientW, int nClientH, int nMinW, int nMinH, int nMaxW, int nMaxH,
                          plat::DWORD dwStyle, int bMenu, int nToolbarRows, int nStatusBar, int nScrollBars) {
  m_dwStyle = dwStyle;
  m_bMenu = bMenu;
  m_nToolbarRows = nToolbarRows;
  m_nStatusBar = nStatusBar;
  m_nScrollBars = nScrollBars;
  // The caller gives the size of the view; bars are added around it. A 640 x 480 view with one
  // toolbar row and status bar 1 needs a client height of 480 + 28 + 20 = 528, and
  // UpdateFrameMetrics then finds the view at y 28 to 508.
  const int nToolbar = nToolbarRows * kToolbarRowHeight;
  const int nExtraW = (nScrollBars & 2) ? Metric(plat::SM_CXVSCROLL) : 0;
  int nExtraH = (nScrollBars & 1) ? Metric(plat::SM_CYHSCROLL) : 0;
  if (nStatusBar == 1 || nStatusBar == 2) nExtraH += kStatusBarHeight;
  nExtraH += nToolbar;
  m_nMinW = nMinW + nExtraW;
  m_nMinH = nMinH + nExtraH;
  m_nMaxW = nMaxW + nExtraW;
  m_nMaxH = nMaxH + nExtraH;
  m_rcClient = plat::RECT{0, 0, nClientW + nExtraW, nClientH + nExtraH};
  m_rcInitClient = m_rcClient;
  UpdateFrameMetrics();
}

void cWindow::UpdateFrameMetrics() {
  m_nFrameLeft = m_nFrameRight = m_nFrameTop = m_nFrameBottom = 0;
  // WS_CAPTION consists of two bits, one of them WS_DLGFRAME, so the full value is compared; a
  // plain bit test would also accept a window with only a dialog frame.
  if ((m_dwStyle & plat::WS_CAPTION) == plat::WS_CAPTION) m_nFrameTop += Metric(plat::SM_CYCAPTION);
  // The thick frame takes precedence. A captioned window without it falls into the next branch, as
  // the caption bits include WS_DLGFRAME.
  if (m_dwStyle & plat::WS_THICKFRAME) {
    m_nFrameLeft += Metric(plat::SM_CXFRAME);
    m_nFrameRight += Metric(plat::SM_CXFRAME);
    m_nFrameTop += Metric(plat::SM_CYFRAME);
    m_nFrameBottom += Metric(plat::SM_CYFRAME);
  } else if (m_dwStyle & plat::WS_DLGFRAME) {
    m_nFrameLeft += Metric(plat::SM_CXDLGFRAME);
    m_nFrameRight += Metric(plat::SM_CXDLGFRAME);
    m_nFrameTop += Metric(plat::SM_CYDLGFRAME);
    m_nFrameBottom += Metric(plat::SM_CYDLGFRAME);
  }
  if (m_bMenu) m_nFrameTop += Metric(plat::SM_CYMENU);
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  // Starts at 0, 0 and serves as a size only; the position is kept in m_nX and m_nY.
  m_rcOuter = plat::RECT{0, 0, w + m_nFrameLeft + m_nFrameRight, h + m_nFrameTop + m_nFrameBottom};
  const int y = m_nToolbarRows * kToolbarRowHeight;
  int nViewW = w;
  int nViewH = h - y;
  if (m_nScrollBars & 1) nViewH -= Metric(plat::SM_CYHSCROLL);
  if (m_nScrollBars & 2) nViewW -= Metric(plat::SM_CXVSCROLL);
  // Only kind 1 is taken off the view, while SetGeometry adds the height for kind 2 as well.
  if (m_nStatusBar == 1) nViewH -= kStatusBarHeight;
  m_rcView = plat::RECT{0, y, nViewW, y + nViewH};
}

void cWindow::UpdateStyle() {
  m_dwStyle = WindowStyle(m_hWnd);
  plat::RECT rc;
  // If the client rectangle cannot be read, the last known one stays in use.
  if (ClientRect(m_hWnd, &rc)) m_rcClient = rc;
  UpdateFrameMetrics();
}

void cWindow::AddStyle(plat::DWORD dwBits) {
  // Built from the stored style, not the window's present one: bits changed elsewhere since the
  // last UpdateStyle would be overwritten. The read-back afterwards stores what the window really
  // took.
  SetWindowStyle(m_hWnd, m_dwStyle | dwBits);
  UpdateStyle();
}

void cWindow::RemoveStyle(plat::DWORD dwBits) {
  SetWindowStyle(m_hWnd, m_dwStyle & ~dwBits);
  UpdateStyle();
}

void cWindow::SetClientSize(int w, int h) {
  int x = m_nX;
  int y = m_nY;
  // Overwrites x and y only on success, so the recorded position is the fallback.
  GetWindowPos(x, y);
  m_rcClient = plat::RECT{0, 0, w, h};
  MoveWindowTo(m_hWnd, x, y, w + m_nFrameLeft + m_nFrameRight, h + m_nFrameTop + m_nFrameBottom);
  UpdateFrameMetrics();
}

void cWindow::MoveTo(int x, int y) {
  // Moves with the stored outer size, so m_rcOuter has to be current or the move also resizes the
  // window.
  MoveWindowTo(m_hWnd, x, y, m_rcOuter.Width(), m_rcOuter.Height());
  m_nX = x;
  m_nY = y;
  UpdateFrameMetrics();
}

void cWindow::Place() {
  // One unset coordinate is enough to leave the window where it is.
  if (m_nReqX == kNoPosition || m_nReqY == kNoPosition) return;
  const plat::RECT area = WorkArea();
  if (m_nReqX < 0) {
    m_nReqX = 0;
  } else if (m_nReqX + m_rcOuter.Width() >= area.right) {
    // With a work area ending at 1920 and a window 640 wide, a request for 1500 would end at 2140
    // and becomes 1280. The corrected value replaces the request.
    m_nReqX = area.right - m_rcOuter.Width();
  }
  if (m_nReqY < 0) {
    m_nReqY = 0;
  } else if (m_nReqY + m_rcOuter.Height() >= area.bottom) {
    m_nReqY = area.bottom - m_rcOuter.Height();
  }
  MoveTo(m_nReqX, m_nReqY);
}

void cWindow::CenterOnDesktop() {
  const plat::RECT desktop = DesktopRect();
  plat::RECT rc;
  if (!WindowRect(m_hWnd, &rc)) rc = plat::RECT{m_nX, m_nY, m_nX + m_rcOuter.Width(), m_nY + m_rcOuter.Height()};
  // Left minus right is the negative width, so the current position cancels out: a window from 100
  // to 740 on a 1920 desktop gives (100 + 1920 - 740) / 2 = 640.
  MoveTo((rc.left + desktop.right - rc.right) / 2, (rc.top + desktop.bottom - rc.bottom) / 2);
}

void cWindow::GetWindowPos(int& x, int& y) const {
  plat::RECT rc;
  if (!WindowRect(m_hWnd, &rc)) return;
  x = rc.left;
  y = rc.top;
}

bool cWindow::GetClientArea(plat::RECT& rc) const {
  if (!m_hWnd) return false;
  return ClientRect(m_hWnd, &rc);
}

void cWindow::OnGetMinMaxInfo(plat::MINMAXINFO* pInfo) const {
  if (pInfo == nullptr) return;
  // The stored limits describe the client area, while tracking sizes describe the whole window,
  // hence the added frame widths.
  pInfo->ptMinTrackSize = plat::POINT{m_nMinW + m_nFrameLeft + m_nFrameRight, m_nMinH + m_nFrameTop + m_nFrameBottom};
  pInfo->ptMaxTrackSize = plat::POINT{m_nMaxW + m_nFrameLeft + m_nFrameRight, m_nMaxH + m_nFrameTop + m_nFrameBottom};
}

int cWindow::SampleMouse(int bAnywhere, int nMask) {
  plat::POINT pt;
  if (!plat::window::GetCursorScreenPos(&pt)) DebugLog("GetCursorPos失敗！");
  ScreenToClient(m_hWnd, pt);
  pt.x -= m_rcView.left;
  pt.y -= m_rcView.top;
  // The right and bottom edges are already outside. Returning here skips the button update, so a
  // button let go outside the view is reported as released at the next sample inside it.
  if (!bAnywhere && (pt.x < 0 || pt.x >= m_rcView.Width() || pt.y < 0 || pt.y >= m_rcView.Height())) return 0;
  m_Mouse.m_nX = pt.x;
  m_Mouse.m_nY = pt.y;
  return m_Mouse.Update(nMask);
}

int cWindow::ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  // Recorded from the message itself, so the handlers and the mouse sample below have a handle
  // even for messages that arrive before the creating call returns.
  m_hWnd = hWnd;
  if (msg == plat::WM_COMMAND) {
    if (m_bInCommand) return 0;  // a command sent while one is handled is dropped
    m_bInCommand = 1;
  }
  // Reading a window's text is kept out of the trace. Each parameter is cut to 32 bits and also
  // shown as its high and low words: 65537 prints as (1,1).
  if (m_bTrace && msg != kWmGetText) {
    const auto wp = static_cast<plat::DWORD>(wParam);
    const auto lp = static_cast<std::int32_t>(lParam);
    DebugLogF("%s | msg:%s | wp:%u(%u,%u) | lp:%d(%d,%d)", m_strName.c_str(), GetMessageName(msg), wp,
              static_cast<unsigned>(plat::HIWORD(wp)), static_cast<unsigned>(plat::LOWORD(wp)), lp,
              static_cast<int>(plat::HIWORD(static_cast<plat::DWORD>(lp))),
              static_cast<int>(plat::LOWORD(static_cast<plat::DWORD>(lp))));
  }
  // Sampled before the dispatch, so each handler finds m_Mouse up to date. Any message takes a
  // sample, so a pressed or released flag lasts only until the next message that finds the cursor
  // in the view.
  SampleMouse(0, 7);
  switch (msg) {
    // From here on GetClientArea returns false instead of asking a destroyed window.
    case plat::WM_DESTROY: m_hWnd = plat::NULL_HWND; return 1;
    case plat::WM_MOVE: GetWindowPos(m_nX, m_nY); return 1;
    case plat::WM_SIZE:
      // Has to run first: the status bar below is placed from the new client and view rectangles.
      // A client height of 528 puts it at y 508.
      UpdateStyle();
      if (m_hToolbar) plat::SendMessage(m_hToolbar, plat::WM_SIZE, wParam, lParam);
      if (m_hStatusBar) {
        MoveWindowTo(m_hStatusBar, 0, m_rcClient.Height() - kStatusBarHeight, m_rcView.Width(), kStatusBarHeight);
        plat::SendMessage(m_hStatusBar, plat::WM_SIZE, wParam, lParam);
      }
      return 1;
    case plat::WM_ACTIVATEAPP: return 1;
    case plat::WM_PAINT: OnPaint(); return 1;
    case plat::WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<plat::MINMAXINFO*>(lParam)); return 1;
    case plat::WM_COMMAND:
      OnCommand(wParam, lParam);
      // Reset only once the handler has returned, so a handler that runs a message loop of its own
      // blocks further commands to this window until it ends.
      m_bInCommand = 0;
      return 1;
    case plat::WM_MOUSEMOVE: OnMouseMove(wParam, lParam); return 1;
    case plat::WM_LBUTTONDOWN: OnLButtonDown(wParam, lParam); return 1;
    case plat::WM_LBUTTONUP: OnLButtonUp(wParam, lParam); return 1;
    case plat::WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, lParam); return 1;
    case plat::WM_RBUTTONDOWN: OnRButtonDown(wParam, lParam); return 1;
    case plat::WM_RBUTTONUP: OnRButtonUp(wParam, lParam); return 1;
    case plat::WM_RBUTTONDBLCLK: OnRButtonDblClk(wParam, lParam); return 1;
    // Tells the caller that the message was not handled here, although the handle and the mouse
    // state have been updated.
    default: return 0;
  }
}
