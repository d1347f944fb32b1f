/*
 * Moves values between dialog items and program variables, and holds an edit box to its limits
 * while its text changes. Attach comes first, as it finds the window handle the other calls use.
 * DataToControl then fills the item and ControlToData reads it back, while an edit box's OnChange
 * reads the item, passes the text through ApplyEditLimits and writes the result back. A scroll bar
 * instead gets its range once and has its window procedure replaced.
 */
#include "ui/controls.h"

#include <algorithm>
#include <vector>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"
#include "ui/edit_limits.h"
#include "ui/window_framework.h"

namespace {

constexpr int kItemTextRoom = 5120;
constexpr const char* kScrollBarProp = "CTRL_SCROLL_CLASS";

plat::LRESULT ScrollBarProc(plat::HWND h, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  auto* self = static_cast<cScrollBar*>(plat::GetProp(h, kScrollBarProp));
  if (!self) return 0;
  const plat::WNDPROC old = self->m_pfnOldProc;
  if (msg == plat::WM_RBUTTONUP) return 0;
  // The old procedure is put back and the property removed here, but the message itself still
  // reaches the old procedure through the local copy.
  if (msg == plat::WM_DESTROY) {
    plat::SetWindowProc(h, old);
    plat::RemoveProp(h, kScrollBarProp);
  }
  return plat::CallWindowProc(old, h, msg, wParam, lParam);
}

}  // namespace

void cControl::Enable(bool bEnable) { plat::EnableWindow(m_hWnd, bEnable ? plat::TRUE : plat::FALSE); }

void cControl::Attach(cWindow* pDialog, int nId) {
  m_pDialog = pDialog;
  m_hDialog = pDialog ? pDialog->m_hWnd : plat::HWND{};
  m_nId = static_cast<plat::WORD>(nId);
  m_hWnd = plat::GetDlgItem(m_hDialog, nId);
  UpdatePosition();
}

// Gives the position on the screen and inside the dialog's frame. A control at screen x 250, in a
// dialog at 100 with a left frame of 3, gets m_nX 147. If the control's rectangle cannot be read,
// the old values stay.
void cControl::UpdatePosition() {
  plat::RECT rc;
  if (!plat::GetWindowRect(m_hWnd, &rc)) return;
  m_nScreenX = rc.left;
  m_nScreenY = rc.top;
  plat::RECT dialog;
  if (m_pDialog && plat::GetWindowRect(m_hDialog, &dialog)) {
    m_nX = m_nScreenX - dialog.left - m_pDialog->m_nFrameLeft;
    m_nY = m_nScreenY - dialog.top - m_pDialog->m_nFrameTop;
  }
}

void cControl::MoveTo(int w, int h) {
  if (!m_hWnd) return;
  UpdatePosition();
  plat::MoveWindow(m_hWnd, m_nX, m_nY, w, h, plat::TRUE);
}

void cEditBox::Bind(cWindow* pDialog, const EDITBOXDESC& desc) {
  Attach(pDialog, desc.nId);
  m_pText = desc.pText;
  m_nBufSize = desc.nBufSize != 0 ? desc.nBufSize : 4096;
  m_nMaxLineLen = desc.nMaxLineLen != 0 ? desc.nMaxLineLen : 1024;
  m_nMaxLines = desc.nMaxLines != 0 ? desc.nMaxLines : 32;
  m_bCountChars = desc.bCountChars;
  const std::string strBound = m_pText ? *m_pText : std::string();
  SetItemText(m_hDialog, m_nId, strBound);
  m_strAccepted = strBound;
  // While this is set, a bound text with too many lines is cut short instead of being replaced by
  // m_strAccepted, which is still that same text.
  m_bFilling = 1;
  OnChange();
  m_bFilling = 0;
}

void cEditBox::DataToControl() {
  if (m_pText) SetItemText(m_hDialog, m_nId, *m_pText);
}

// With m_bCountChars and an m_nBufSize of 4 there is room for 7 bytes: three double-byte
// characters and the terminating zero.
void cEditBox::ControlToData() {
  if (m_pText) GetItemText(m_hDialog, m_nId, *m_pText, ReadRoom());
}

void cEditBox::OnChange() {
  if (m_bBusy) return;  // the changes below notify again
  m_bBusy = 1;
  EditState changed;
  GetItemText(m_hDialog, m_nId, changed.strText, ReadRoom());
  plat::DWORD start = 0;
  plat::DWORD end = 0;
  plat::SendMessage(m_hWnd, plat::EM_GETSEL, reinterpret_cast<plat::WPARAM>(&start), reinterpret_cast<plat::LPARAM>(&end));
  m_nSelStart = static_cast<int>(start);
  m_nSelEnd = static_cast<int>(end);
  changed.nSelStart = m_nSelStart;
  changed.nSelEnd = m_nSelEnd;
  const bool bBackHeld = plat::GetAsyncKeyState(plat::VK_BACK) < 0;
  const EditState shown = ApplyEditLimits({m_nMaxLineLen, m_nMaxLines, m_bCountChars != 0}, changed, m_strAccepted,
                                          m_pText ? *m_pText : std::string(), m_bFilling != 0, bBackHeld);
  SetItemText(m_hDialog, m_nId, shown.strText);
  // Replacing the text loses the caret, so the selection is set again from the adjusted offsets.
  if (!m_bFilling)
    plat::SendMessage(m_hWnd, plat::EM_SETSEL, static_cast<plat::WPARAM>(shown.nSelStart), shown.nSelEnd);
  m_strAccepted = shown.strText;
  m_bBusy = 0;
}

void cCheckBox::DataToControl() {
  if (m_pnValue) plat::SendMessage(m_hWnd, plat::BM_SETCHECK, static_cast<plat::WPARAM>(*m_pnValue), 0);
}

void cCheckBox::ControlToData() {
  if (m_pnValue) *m_pnValue = static_cast<int>(plat::SendMessage(m_hWnd, plat::BM_GETCHECK, 0, 0));
}

void cRadioButton::DataToControl() {
  if (m_pnValue)
    plat::SendMessage(m_hWnd, plat::BM_SETCHECK, *m_pnValue == m_nValue ? plat::BST_CHECKED : plat::BST_UNCHECKED, 0);
}

// Only a checked button writes. Buttons sharing one variable can therefore be read in any order,
// and with none checked the variable keeps its value.
void cRadioButton::ControlToData() {
  if (m_pnValue && plat::SendMessage(m_hWnd, plat::BM_GETCHECK, 0, 0) != 0) *m_pnValue = m_nValue;
}

void cScrollBar::Create(cWindow* pDialog, const SCROLLBARDESC& desc) {
  Attach(pDialog, desc.nId);
  m_hTarget = desc.hTarget;
  m_nBar = desc.nBar;
  m_nMin = desc.nMin;
  m_nMax = desc.nMax;
  m_nPage = desc.nPage;
  m_bRedraw = desc.bRedraw;
  plat::SCROLLINFO si;
  si.fMask = plat::SIF_RANGE | plat::SIF_PAGE;
  si.nMin = m_nMin;
  si.nMax = m_nMax;
  si.nPage = static_cast<plat::UINT>(std::max(m_nPage, 0));
  if (m_hTarget) {
    plat::SetScrollInfo(m_hTarget, m_nBar, &si, m_bRedraw);
  } else {
    plat::SetScrollInfo(m_hWnd, plat::SB_CTL, &si, m_bRedraw);
  }
  if (!m_hWnd) return;
  // The property goes in first, because ScrollBarProc answers 0 to every message while it finds no
  // object. The property is a plain pointer, so this object must stay in place until the window is
  // destroyed.
  plat::SetProp(m_hWnd, kScrollBarProp, this);
  m_pfnOldProc = plat::SetWindowProc(m_hWnd, ScrollBarProc);
}

void GetItemText(plat::HWND hDialog, int nId, std::string& strText, int nMaxBytes) {
  // A size of zero or less becomes 1, which has room for the terminating zero alone and gives an
  // empty text.
  const int room = std::clamp(nMaxBytes, 1, kItemTextRoom);
  std::vector<char> buffer(static_cast<std::size_t>(room), '\0');
  const plat::UINT n = plat::GetDlgItemText(hDialog, nId, buffer.data(), room);
  strText.assign(buffer.data(), n);
}

void SetItemText(plat::HWND hDialog, int nId, const std::string& strText) {
  plat::SetDlgItemText(hDialog, nId, strText.c_str());
}
