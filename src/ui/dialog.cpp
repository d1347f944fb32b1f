/*
 * Runs a modal dialog from a template and hands its messages to the bound controls. DoModal hides
 * or disables the window group if asked and starts the dialog, whose messages pass through
 * WindowProc to ProcessMessage; there cWindow handles each one first and the dialog adds its own
 * part. WM_INITDIALOG leads to OnInitDialog, after which derived classes fill m_Controls.
 * EndDialogWith empties that list, so control values have to be read before it is called.
 */
#include "ui/dialog.h"

#include "base/logs.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"
#include "ui/dialog_resources.h"

namespace {

constexpr const char* kDialogProp = "DLG_CLASS";

// The subclass of a dialog window: looks the object up and passes every message on unchanged.
plat::LRESULT DialogSubclassProc(plat::HWND h, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  const auto* dialog = static_cast<const cDialog*>(plat::GetProp(h, kDialogProp));
  return dialog ? plat::CallWindowProc(dialog->m_pfnOldProc, h, msg, wParam, lParam) : 0;
}

// The scroll request a key makes of the dialog's own bars: PageUp and PageDown page the vertical
// bar, Home and End the horizontal one; the arrows move a line.
struct OwnBarKey {
  int nKey;
  plat::UINT msg;
  plat::WORD nCode;
};
constexpr OwnBarKey kOwnBarKeys[] = {
    {plat::VK_PRIOR, plat::WM_VSCROLL, plat::SB_PAGEUP},   {plat::VK_NEXT, plat::WM_VSCROLL, plat::SB_PAGEDOWN},
    {plat::VK_END, plat::WM_HSCROLL, plat::SB_PAGEDOWN},   {plat::VK_HOME, plat::WM_HSCROLL, plat::SB_PAGEUP},
    {plat::VK_LEFT, plat::WM_HSCROLL, plat::SB_LINEUP},    {plat::VK_UP, plat::WM_VSCROLL, plat::SB_LINEUP},
    {plat::VK_RIGHT, plat::WM_HSCROLL, plat::SB_LINEDOWN}, {plat::VK_DOWN, plat::WM_VSCROLL, plat::SB_LINEDOWN},
};

// The position a scroll request asks of a bar.
int RequestedPosition(const plat::SCROLLINFO& si, plat::WORD nCode) {
  // From position 10 with a page of 4, page down asks for 14 and page up for 6. The result may lie
  // outside the range, and codes not listed keep the position.
  switch (nCode) {
    case plat::SB_LINEUP: return si.nPos - 1;
    case plat::SB_LINEDOWN: return si.nPos + 1;
    case plat::SB_PAGEUP: return si.nPos - static_cast<int>(si.nPage);
    case plat::SB_PAGEDOWN: return si.nPos + static_cast<int>(si.nPage);
    case plat::SB_THUMBTRACK: return si.nTrackPos;
    case plat::SB_TOP: return si.nMin;
    case plat::SB_BOTTOM: return si.nMax;
    default: return si.nPos;
  }
}

}  // namespace

void cDialog::PlaceOwnScrollBars() {
  const plat::RECT& v = m_rcView;
  if (m_HScroll.m_hWnd) {
    plat::MoveWindow(m_HScroll.m_hWnd, v.left, v.top + v.Height(), v.Width(),
                     plat::GetSystemMetrics(plat::SM_CYHSCROLL), plat::TRUE);
  }
  if (m_VScroll.m_hWnd) {
    plat::MoveWindow(m_VScroll.m_hWnd, v.left + v.Width(), v.top, plat::GetSystemMetrics(plat::SM_CXVSCROLL),
                     v.Height(), plat::TRUE);
  }
}

void cDialog::PostOwnBarKey(plat::WPARAM nKey) {
  for (const OwnBarKey& k : kOwnBarKeys) {
    if (static_cast<plat::WPARAM>(k.nKey) != nKey) continue;
    const cScrollBar& bar = k.msg == plat::WM_VSCROLL ? m_VScroll : m_HScroll;
    // The bar's handle travels in lParam, where ProcessMessage compares it to tell an own bar from
    // a bar among the controls.
    if (bar.m_hWnd) plat::PostMessage(m_hWnd, k.msg, k.nCode, plat::LParamFromHwnd(bar.m_hWnd));
    return;
  }
}

void cDialog::ScrollOwnBar(const cScrollBar& bar, plat::WORD nCode) {
  plat::SCROLLINFO si;
  // SIF_ALL also brings the page size, the range and the track position that RequestedPosition
  // works from.
  si.fMask = plat::SIF_ALL;
  plat::GetScrollInfo(bar.m_hWnd, plat::SB_CTL, &si);
  const int nOld = si.nPos;
  si.fMask = plat::SIF_POS;
  si.nPos = RequestedPosition(si, nCode);
  plat::SetScrollInfo(bar.m_hWnd, plat::SB_CTL, &si, plat::TRUE);
  si.fMask = plat::SIF_POS;
  // The position is read back because the bar limits it to its range. A line down at the very end
  // leaves it where it was, and nothing is repainted.
  plat::GetScrollInfo(bar.m_hWnd, plat::SB_CTL, &si);
  if (si.nPos != nOld) OnPaint();
}

void cDialog::OnCommand(plat::WPARAM wParam, plat::LPARAM) {
  const plat::WORD nId = plat::LOWORD(wParam);
  const plat::WORD nCode = plat::HIWORD(wParam);
  // A control with the right identifier but no use for this code does not end the search. The size
  // is read again at each step, so a handler that empties the list through EndDialogWith also ends
  // the loop.
  for (std::size_t i = 0; i < m_Controls.size(); ++i) {
    cControl* c = m_Controls[i];
    if (c->m_nId != nId) continue;
    const int t = c->m_nType;
    const bool edit = t == CONTROL_EDIT_KIND || t == CONTROL_EDIT;
    if (edit && nCode == plat::EN_UPDATE) {
      c->OnChange();
      break;
    }
    if (edit && nCode == plat::EN_KILLFOCUS) {
      c->OnKillFocus();
      break;
    }
    if ((t == CONTROL_KIND7 || t == CONTROL_KIND8) && nCode == 1) {
      c->OnChange();
      break;
    }
    if (t == CONTROL_KIND8 && nCode == 5) {
      c->OnKillFocus();
      break;
    }
  }
  // Runs after any command, whether or not a control took it above. Drawing is switched off before
  // BeginRedraw; UpdateControls calls Redraw for the same type.
  for (std::size_t i = 0; i < m_Controls.size(); ++i) {
    cControl* c = m_Controls[i];
    if (c->m_nType != CONTROL_KIND8) continue;
    plat::SendMessage(c->m_hWnd, plat::WM_SETREDRAW, 0, 0);
    c->BeginRedraw();
  }
}

plat::LRESULT cDialog::WindowProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  const int handled = ProcessMessage(hWnd, msg, wParam, lParam);
  if (msg == plat::WM_DESTROY) return plat::TRUE;
  if (msg == plat::WM_CLOSE) {
    // The close box gives the same result as a cancel, and no bound variable is written.
    EndDialogWith(0);
    return plat::TRUE;
  }
  // WM_INITDIALOG gives FALSE: the dialog sets its own focus.
  return handled ? plat::TRUE : plat::FALSE;
}

int cDialog::ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  // The value cWindow returns is passed back whatever the dialog's own part below does.
  const int result = cWindow::ProcessMessage(hWnd, msg, wParam, lParam);
  switch (msg) {
    case plat::WM_DESTROY:
      if (m_pGroup && (m_nModalFlags & DLG_HIDE_GROUP)) m_pGroup->ShowAll(true);
      if (m_pGroup && (m_nModalFlags & DLG_DISABLE_GROUP)) m_pGroup->EnableAll(true);
      break;
    case plat::WM_SIZE: PlaceOwnScrollBars(); break;
    case plat::WM_NOTIFY:
      for (std::size_t i = 0; i < m_Controls.size(); ++i) {
        if (m_Controls[i]->OnNotify(wParam, lParam)) break;
      }
      break;
    case plat::WM_KEYDOWN:
      PostOwnBarKey(wParam);
      if (!m_bModeless) {
        for (std::size_t i = 0; i < m_Controls.size(); ++i) m_Controls[i]->OnKey(wParam, lParam);
      }
      break;
    case plat::WM_INITDIALOG: OnInitDialog(); break;
    case plat::WM_HSCROLL:
    case plat::WM_VSCROLL: {
      const cScrollBar& bar = msg == plat::WM_HSCROLL ? m_HScroll : m_VScroll;
      // A request from an own bar moves it here and is still offered to the controls afterwards.
      if (bar.m_hWnd && plat::HwndFromLParam(lParam) == bar.m_hWnd) ScrollOwnBar(bar, plat::LOWORD(wParam));
      for (std::size_t i = 0; i < m_Controls.size(); ++i) {
        if (m_Controls[i]->OnScroll(plat::LOWORD(wParam), lParam)) break;
      }
      break;
    }
    // A key from the hook is sent on as WM_KEYDOWN, so it takes the same path as an ordinary key
    // press.
    case UM_HOOKKEY: plat::SendMessage(hWnd, plat::WM_KEYDOWN, wParam, lParam); break;
    default: break;
  }
  return result;
}

void cDialog::UpdateControls() {
  for (std::size_t i = 0; i < m_Controls.size(); ++i) {
    if (m_Controls[i]->m_nType == CONTROL_KIND8) m_Controls[i]->Redraw();
  }
}

void cDialog::OnInitDialog() {
  m_Controls.clear();
  // Set before the procedure is replaced, since DialogSubclassProc drops messages while it finds
  // no object.
  plat::SetProp(m_hWnd, kDialogProp, this);
  // Replacing the procedure twice on one window would store DialogSubclassProc as its own old
  // procedure, and it would call itself without end.
  if (!m_pfnOldProc) m_pfnOldProc = plat::SetWindowProc(m_hWnd, DialogSubclassProc);
  UpdateStyle();
  // An empty rectangle leaves the window at the size its template gave it.
  if (m_rcInitClient.Width() != 0 || m_rcInitClient.Height() != 0)
    SetClientSize(m_rcInitClient.Width(), m_rcInitClient.Height());
  Place();
  // A failed hook is reported, but the dialog still opens.
  if (!m_Hook.Install(m_hWnd, m_bModeless)) ErrorBox("KeyboardHookに失敗!");
  SampleMouse(0, 7);
  // Both mouse states start out equal, so comparing them at first shows no movement.
  m_PrevMouse = m_Mouse;
}

plat::INT_PTR cDialog::DoModal(int nFlags) {
  if (m_hWnd) return 0;
  // No window exists at this point; what matters is that m_Controls loses the pointers of an
  // earlier run.
  EndDialogWith(0);
  m_bModeless = 0;
  m_nModalFlags = nFlags;
  if (m_pGroup && (nFlags & DLG_HIDE_GROUP)) m_pGroup->ShowAll(false);
  if (m_pGroup && (nFlags & DLG_DISABLE_GROUP)) m_pGroup->EnableAll(false);
  const plat::DialogTemplate* tpl = FindDialogTemplate(m_nResourceId);
  const plat::INT_PTR nResult = tpl ? plat::DialogBoxIndirectParam(*tpl, m_hParent, m_pfnProc, 0) : -1;
  // Without this the test at the top would refuse to run the same object again.
  m_hWnd = plat::HWND{};
  // WM_DESTROY has already done this for a dialog that was shown. Here it also covers one that
  // never got a window, whose group would otherwise stay hidden or disabled.
  if (m_pGroup && (nFlags & DLG_HIDE_GROUP)) m_pGroup->ShowAll(true);
  if (m_pGroup && (nFlags & DLG_DISABLE_GROUP)) m_pGroup->EnableAll(true);
  return nResult < 0 ? 0 : nResult;  // a dialog that cannot be shown counts as cancelled
}

void cDialog::EndDialogWith(plat::INT_PTR nResult) {
  m_Controls.clear();
  plat::EndDialog(m_hWnd, nResult);
}

void cDialog::DataToControlAll() {
  for (std::size_t i = 0; i < m_Controls.size(); ++i) m_Controls[i]->DataToControl();
}

void cDialog::ControlToDataAll() {
  for (std::size_t i = 0; i < m_Controls.size(); ++i) m_Controls[i]->ControlToData();
}
