/*
 * Settles at start-up which renderer is used. ChooseRenderMode loads the stored settings, runs the
 * dialog unless they say not to ask, and then reads the mode back from g_BootData. The radio
 * buttons and the check box point straight at g_BootData, so the choice travels through that
 * global, while the modal result says only whether to go on.
 */
#include "ui/boot_dialog.h"

#include <new>
#include "base/logs.h"
#include "base/paths.h"
#include "data/boot_data.h"
#include "data/system_data.h"
#include "platform/ui/dialogs.h"
#include "ui/dialog_resources.h"

cBootDialog* cBootDialog::s_pInstance = nullptr;

// DlgProc gets no object pointer and finds the dialog through s_pInstance, so that must be set
// before DoModal runs.
cBootDialog::cBootDialog(cWindow* pOwner, cWindowGroup* pGroup) {
  Init(IDD_BOOT, pOwner ? pOwner->m_hWnd : plat::HWND{}, pGroup);
  s_pInstance = this;
  m_pfnProc = DlgProc;
  SetGeometry(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0);
  const int nOwnerX = pOwner ? pOwner->m_nX : 0;
  const int nOwnerY = pOwner ? pOwner->m_nY : 0;
  // With the owner at (100, 50) the dialog asks for (233, 154) and the cursor goes to (414, 352).
  m_nReqX = nOwnerX + 320 - 187;
  m_nReqY = nOwnerY + 240 - 136;
  // The sums truncated toward zero.
  plat::SetCursorPos(static_cast<int>(m_nReqX + 181.9), static_cast<int>(m_nReqY + 198.9));
  m_Radios.emplace_back(IDC_DIRECT3D, &g_BootData.m_nRenderMode, RENDER_MODE_DIRECT3D);
  m_Radios.emplace_back(IDC_DIRECTDRAW, &g_BootData.m_nRenderMode, RENDER_MODE_DIRECTDRAW);
  m_Checks.emplace_back(IDC_NO_DIALOG, &g_BootData.m_bNoDialog);
}

cBootDialog::~cBootDialog() {
  if (s_pInstance == this) s_pInstance = nullptr;
}

plat::LRESULT cBootDialog::DlgProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return s_pInstance ? s_pInstance->WindowProc(hWnd, msg, wParam, lParam) : 0;
}

void cBootDialog::OnInitDialog() {
  // The base part empties m_Controls, so it has to run before the buttons are added.
  cDialog::OnInitDialog();
  plat::SetWindowText(m_hWnd, g_SystemData.m_strTitle.c_str());
  for (cRadioButton& r : m_Radios) {
    r.Bind(this);
    m_Controls.push_back(&r);
  }
  for (cCheckBox& c : m_Checks) {
    c.Bind(this);
    m_Controls.push_back(&c);
  }
  DataToControlAll();
  m_bCreated = 1;
}

void cBootDialog::OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) {
  cDialog::OnCommand(wParam, lParam);
  switch (plat::LOWORD(wParam)) {
    case IDC_OK:
      // Must come before EndDialogWith, which empties m_Controls and would leave nothing to read.
      ControlToDataAll();
      g_BootData.SaveFile(g_szPath[PATH_BOOT]);  // a failed save still lets the choice apply to this run
      EndDialogWith(1);
      break;
    case IDC_CANCEL_START: EndDialogWith(0); break;
    default: break;
  }
}

namespace {

// Creates, runs and deletes the dialog; 0 when the player chose to stop or it cannot be created
// (the out-of-memory box shown and the main window closed).
int RunBootDialog(cWindow* pOwner, cWindowGroup* pGroup) {
  try {
    cBootDialog dialog(pOwner, pGroup);
    return dialog.DoModal(0) == 0 ? 0 : 1;
  } catch (const std::bad_alloc&) {
    ExitOutOfMemory();
    return 0;
  }
}

}  // namespace

int ChooseRenderMode(int& nDirect3D, cWindow* pOwner, cWindowGroup* pGroup) {
  if (nDirect3D < 2) return 1;
  g_BootData.LoadFile(g_szPath[PATH_BOOT]);
  if (!g_BootData.m_bNoDialog && RunBootDialog(pOwner, pGroup) == 0) return 0;
  nDirect3D = g_BootData.m_nRenderMode == RENDER_MODE_DIRECT3D ? 1 : 0;
  return 1;
}
