#include "ui/dialog.h"

#include "base/logs.h"
#include "platform/core/messages.h"
#include "platform/ui/dialogs.h"
#include "ui/dialog_resources.h"

namespace {

constexpr const char* kDialogProp = "DLG_CLASS";

// The subclass of a dialog window: looks the object up and passes every message on unchanged.
plat::LRESULT DialogSubclassProc(plat::HWND h, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  const auto* dialog = static_cast<const cDialog*>(plat::GetProp(h, kDialogProp));
  return dialog ? plat::CallWindowProc(dialog->m_pfnOldProc, h, msg, wParam, lParam) : 0;
}

}  // namespace

void cDialog::OnCommand(plat::WPARAM wParam, plat::LPARAM) {
  const plat::WORD nId = plat::LOWORD(wParam);
  const plat::WORD nCode = plat::HIWORD(wParam);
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
    EndDialogWith(0);
    return plat::TRUE;
  }
  // WM_INITDIALOG gives FALSE: the dialog sets its own focus.
  return handled ? plat::TRUE : plat::FALSE;
}

int cDialog::ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  const int result = cWindow::ProcessMessage(hWnd, msg, wParam, lParam);
  switch (msg) {
    case plat::WM_DESTROY:
      if (m_pGroup && (m_nModalFlags & DLG_HIDE_GROUP)) m_pGroup->ShowAll(true);
      if (m_pGroup && (m_nModalFlags & DLG_DISABLE_GROUP)) m_pGroup->EnableAll(true);
      break;
    case plat::WM_NOTIFY:
      for (std::size_t i = 0; i < m_Controls.size(); ++i) {
        if (m_Controls[i]->OnNotify(wParam, lParam)) break;
      }
      break;
    case plat::WM_KEYDOWN:
      if (!m_bModeless) {
        for (std::size_t i = 0; i < m_Controls.size(); ++i) m_Controls[i]->OnKey(wParam, lParam);
      }
      break;
    case plat::WM_INITDIALOG: OnInitDialog(); break;
    case plat::WM_HSCROLL:
    case plat::WM_VSCROLL:
      for (std::size_t i = 0; i < m_Controls.size(); ++i) {
        if (m_Controls[i]->OnScroll(plat::LOWORD(wParam), lParam)) break;
      }
      break;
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
  plat::SetProp(m_hWnd, kDialogProp, this);
  if (!m_pfnOldProc) m_pfnOldProc = plat::SetWindowProc(m_hWnd, DialogSubclassProc);
  UpdateStyle();
  if (m_rcInitClient.Width() != 0 || m_rcInitClient.Height() != 0)
    SetClientSize(m_rcInitClient.Width(), m_rcInitClient.Height());
  Place();
  if (!m_Hook.Install(m_hWnd, m_bModeless)) ErrorBox("KeyboardHookに失敗!");
}

plat::INT_PTR cDialog::DoModal(int nFlags) {
  if (m_hWnd) return 0;
  EndDialogWith(0);
  m_bModeless = 0;
  m_nModalFlags = nFlags;
  if (m_pGroup && (nFlags & DLG_HIDE_GROUP)) m_pGroup->ShowAll(false);
  if (m_pGroup && (nFlags & DLG_DISABLE_GROUP)) m_pGroup->EnableAll(false);
  const plat::DialogTemplate* tpl = FindDialogTemplate(m_nResourceId);
  const plat::INT_PTR nResult = tpl ? plat::DialogBoxIndirectParam(*tpl, m_hParent, m_pfnProc, 0) : -1;
  m_hWnd = plat::HWND{};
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
