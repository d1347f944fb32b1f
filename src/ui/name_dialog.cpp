/*
 * Lets the player edit a short name in place. The constructor picks the text and describes its
 * edit box, OnInitDialog binds the box to the created control and fills it, and OK copies the box
 * back. Messages arrive at a static procedure that forwards them through s_pInstance, so one
 * dialog at a time receives them.
 */
#include "ui/name_dialog.h"

#include "data/option_data.h"
#include "platform/core/messages.h"
#include "platform/ui/dialogs.h"
#include "scene/scene.h"
#include "ui/dialog_resources.h"

std::string* g_pStageRankName = nullptr;
cNameDialog* cNameDialog::s_pInstance = nullptr;

namespace {


}  // namespace

cNameDialog::cNameDialog(cWindow* pOwner, cWindowGroup* pGroup, bool bWindowed) {
  Init(IDD_NAMEENTRY, pOwner ? pOwner->m_hWnd : plat::HWND{}, pGroup);
  s_pInstance = this;
  m_pfnProc = DlgProc;
  SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0);
  m_nReqX = 240;
  m_nReqY = 220;
  if (bWindowed && pOwner) {
    m_nReqX += pOwner->m_nX;
    m_nReqY += pOwner->m_nY;
  }
  // Puts the cursor inside the dialog: with the owner at (100, 50) in window mode the dialog goes
  // to (340, 270) and the cursor to (420, 335).
  plat::SetCursorPos(m_nReqX + 80, m_nReqY + 65);
  if (std::string* pText = ChooseEditedText()) {
    // 3 characters on one line, read back as at most 6 bytes.
    m_EditBoxes.push_back(EditElement{cEditBox(), EDITBOXDESC{IDC_NAME, pText, 4, 3, 1, 1}});
  }
}

cNameDialog::~cNameDialog() {
  // A newer dialog may have registered itself meanwhile; its entry must stay.
  if (s_pInstance == this) s_pInstance = nullptr;
}

std::string* cNameDialog::ChooseEditedText() {
  if (g_nTitleChoice == kTitleChoiceOptions) return &g_OptionData.m_strRankName;
  if (g_pStageScene) return g_pStageRankName;
  return nullptr;
}

plat::LRESULT cNameDialog::DlgProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return s_pInstance ? s_pInstance->WindowProc(hWnd, msg, wParam, lParam) : 0;
}

void cNameDialog::OnInitDialog() {
  cDialog::OnInitDialog();
  if (!m_EditBoxes.empty()) {
    EditElement& e = m_EditBoxes.At(0);
    e.box.Bind(this, e.desc);
    // The list keeps a pointer into m_EditBoxes, so that array must not grow after this.
    m_Controls.push_back(&e.box);
    DataToControlAll();
    plat::SetFocus(e.box.m_hWnd);
    // Selects the whole name, so the first character typed replaces it.
    plat::SendMessage(e.box.m_hWnd, plat::EM_SETSEL, 0, 0x7FFFFFFF);
  }
  m_bCreated = 1;
}

void cNameDialog::OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) {
  cDialog::OnCommand(wParam, lParam);
  if (plat::LOWORD(wParam) == IDC_OK) {
    ControlToDataAll();
    EndDialogWith(1);
  }
}
