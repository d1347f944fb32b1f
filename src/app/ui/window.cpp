/*
 * Keeps a window's cached geometry and style in step with its native window and routes messages to
 * virtual handlers. SetGeometry turns a wanted content size into a client size, and
 * UpdateFrameMetrics derives the frame widths, outer rectangle and view from that client size and
 * the style. Style and size changes end in UpdateFrameMetrics, so m_rcOuter is ready for the next
 * move. Move and size messages bring changes made outside these methods back into the fields.
 */
#include "app/ui/window.h"

#include "app/ui/controls.h"
#include "platform/ui/dialogs.h"

namespace {

constexpr int kToolbarRowHeight = 28;
constexpr int kStatusBarHeight = 20;

}  // namespace

void cWindowGroup::ShowAll(bool bShow) {
  const int cmd = bShow ? plat::SW_SHOW : plat::SW_HIDE;
  for (cWindow* w : m_Windows) plat::ShowWindow(w->m_hWnd, cmd);
  for (cControl* c : m_Controls) {
    if (c->m_hWnd) plat::ShowWindow(c->m_hWnd, cmd);
  }
}

void cWindowGroup::EnableAll(bool bEnable) {
  for (cWindow* w : m_Windows) {
    if (bEnable) {
      w->RemoveStyle(plat::WS_DISABLED);
    } else {
      w->AddStyle(plat::WS_DISABLED);
    }
  }
  for (cControl* c : m_Controls) {
    if (!c->m_hWnd) continue;
    // Controls are changed on their live style, which keeps their other bits; windows go through
    // AddStyle and RemoveStyle so that their cached style and metrics follow.
    const plat::DWORD style = static_cast<plat::DWORD>(plat::GetWindowLong(c->m_hWnd, plat::GWL_STYLE));
    const plat::DWORD changed = bEnable ? (style & ~plat::WS_DISABLED) : (style | plat::WS_DISABLED);
    plat::SetWindowLong(c->m_hWnd, plat::GWL_STYLE, static_cast<plat::LONG>(changed));
  }
}

int cWindow::ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  m_hWnd = hWnd;
  if (msg == plat::WM_COMMAND) {
    if (m_bInCommand) return 0;  // a command sent while one is handled is dropped
    // Cleared only after OnCommand returns, so every path out of the WM_COMMAND case must reset
    // it, or the window would drop all later commands.
    m_bInCommand = 1;
  }
  switch (msg) {
    case plat::WM_DESTROY: m_hWnd = plat::HWND{}; return 1;
    case plat::WM_MOVE: GetWindowPos(m_nX, m_nY); return 1;
    case plat::WM_SIZE: UpdateStyle(); return 1;
    case plat::WM_ACTIVATEAPP: return 1;
    case plat::WM_PAINT: OnPaint(); return 1;
    case plat::WM_GETMINMAXINFO: return 1;
    case plat::WM_COMMAND:
      OnCommand(wParam, lParam);
      m_bInCommand = 0;
      return 1;
    case plat::WM_MOUSEMOVE: OnMouseMove(wParam, lParam); return 1;
    case plat::WM_LBUTTONDOWN: OnLButtonDown(wParam, lParam); return 1;
    case plat::WM_LBUTTONUP: OnLButtonUp(wParam, lParam); return 1;
    case plat::WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, lParam); return 1;
    case plat::WM_RBUTTONDOWN: OnRButtonDown(wParam, lParam); return 1;
    case plat::WM_RBUTTONUP: OnRButtonUp(wParam, lParam); return 1;
    case plat::WM_RBUTTONDBLCLK: OnRButtonDblClk(wParam, lParam); return 1;
    default: return 0;
  }
}

void cWindow::Init(int nResourceId, plat::HWND hParent, cWindowGroup* pGroup) {
  m_nResourceId = static_cast<plat::WORD>(nResourceId & 0xFFFF);
  m_hParent = hParent;
  m_pGroup = pGroup;
}

// In nScrollBars, value 1 is the horizontal bar and adds height, value 2 the vertical bar and adds
// width. A 320 x 240 content with two toolbar rows and status bar 1 gives a client height of 240 +
// 56 + 20 = 316; the view then spans y 56 to 296.
void cWindow::SetGeometry(int nClientW, int nClientH, int nMinW, int nMinH, int nMaxW, int nMaxH,
                          plat::DWORD dwStyle, int bMenu, int nToolbarRows, int nStatusBar, int nScrollBars) {
  m_dwStyle = dwStyle;
  m_bMenu = bMenu;
  m_nToolbarRows = nToolbarRows;
  m_nStatusBar = nStatusBar;
  m_nScrollBars = nScrollBars;
  const int nToolbar = nToolbarRows * kToolbarRowHeight;
  const int nExtraW = (nScrollBars & 2) ? plat::GetSystemMetrics(plat::SM_CXVSCROLL) : 0;
  int nExtraH = (nScrollBars & 1) ? plat::GetSystemMetrics(plat::SM_CYHSCROLL) : 0;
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
  // WS_CAPTION is made of two bits, one of them WS_DLGFRAME, so both are compared; a plain test
  // would give a dialog frame without a title bar the caption height.
  if ((m_dwStyle & plat::WS_CAPTION) == plat::WS_CAPTION) m_nFrameTop += plat::GetSystemMetrics(plat::SM_CYCAPTION);
  if (m_dwStyle & plat::WS_THICKFRAME) {
    m_nFrameLeft += plat::GetSystemMetrics(plat::SM_CXFRAME);
    m_nFrameRight += plat::GetSystemMetrics(plat::SM_CXFRAME);
    m_nFrameTop += plat::GetSystemMetrics(plat::SM_CYFRAME);
    m_nFrameBottom += plat::GetSystemMetrics(plat::SM_CYFRAME);
  } else if (m_dwStyle & plat::WS_DLGFRAME) {
    m_nFrameLeft += plat::GetSystemMetrics(plat::SM_CXDLGFRAME);
    m_nFrameRight += plat::GetSystemMetrics(plat::SM_CXDLGFRAME);
    m_nFrameTop += plat::GetSystemMetrics(plat::SM_CYDLGFRAME);
    m_nFrameBottom += plat::GetSystemMetrics(plat::SM_CYDLGFRAME);
  }
  if (m_bMenu) m_nFrameTop += plat::GetSystemMetrics(plat::SM_CYMENU);
  const int w = m_rcClient.Width();
  const int h = m_rcClient.Height();
  m_rcOuter = plat::RECT{0, 0, w + m_nFrameLeft + m_nFrameRight, h + m_nFrameTop + m_nFrameBottom};
  const int y = m_nToolbarRows * kToolbarRowHeight;
  int vw = w;
  int vh = h - y;
  if (m_nScrollBars & 1) vh -= plat::GetSystemMetrics(plat::SM_CYHSCROLL);
  if (m_nScrollBars & 2) vw -= plat::GetSystemMetrics(plat::SM_CXVSCROLL);
  if (m_nStatusBar == 1) vh -= kStatusBarHeight;
  m_rcView = plat::RECT{0, y, vw, y + vh};
}

void cWindow::UpdateStyle() {
  m_dwStyle = static_cast<plat::DWORD>(plat::GetWindowLong(m_hWnd, plat::GWL_STYLE));
  plat::RECT rc;
  if (plat::GetClientRect(m_hWnd, &rc)) m_rcClient = rc;
  UpdateFrameMetrics();
}

void cWindow::AddStyle(plat::DWORD dwBits) {
  // Builds on the cached style; UpdateStyle then reads the style back, so the cache holds what the
  // window really has.
  plat::SetWindowLong(m_hWnd, plat::GWL_STYLE, static_cast<plat::LONG>(m_dwStyle | dwBits));
  UpdateStyle();
}

void cWindow::RemoveStyle(plat::DWORD dwBits) {
  plat::SetWindowLong(m_hWnd, plat::GWL_STYLE, static_cast<plat::LONG>(m_dwStyle & ~dwBits));
  UpdateStyle();
}

void cWindow::SetClientSize(int w, int h) {
  int x = 0;
  int y = 0;
  // The current position is read first because MoveWindow sets position and size together; the
  // outer size is the client size plus the frame widths already cached.
  GetWindowPos(x, y);
  m_rcClient = plat::RECT{0, 0, w, h};
  plat::MoveWindow(m_hWnd, x, y, w + m_nFrameLeft + m_nFrameRight, h + m_nFrameTop + m_nFrameBottom, plat::TRUE);
  UpdateFrameMetrics();
}

void cWindow::MoveTo(int x, int y) {
  plat::MoveWindow(m_hWnd, x, y, m_rcOuter.Width(), m_rcOuter.Height(), plat::TRUE);
  m_nX = x;
  m_nY = y;
  UpdateFrameMetrics();
}

void cWindow::Place() {
  if (m_nReqX == kNoPosition || m_nReqY == kNoPosition) return;
  plat::RECT area;
  plat::SystemParametersInfo(plat::SPI_GETWORKAREA, 0, &area, 0);
  if (m_nReqX < 0) {
    m_nReqX = 0;
  } else if (m_nReqX + m_rcOuter.Width() >= area.right) {
    // With a work area 1920 wide and a window 400 wide, a request of 1600 would end at 2000 and is
    // moved to 1520. The corrected value is stored back in the request.
    m_nReqX = area.right - m_rcOuter.Width();
  }
  if (m_nReqY < 0) {
    m_nReqY = 0;
  } else if (m_nReqY + m_rcOuter.Height() >= area.bottom) {
    m_nReqY = area.bottom - m_rcOuter.Height();
  }
  MoveTo(m_nReqX, m_nReqY);
}

void cWindow::GetWindowPos(int& x, int& y) const {
  plat::RECT rc;
  // On failure x and y keep the caller's values: 0 in SetClientSize, the last known position for
  // WM_MOVE.
  if (!plat::GetWindowRect(m_hWnd, &rc)) return;
  x = rc.left;
  y = rc.top;
}
