// The start-up dialog (template 103): Direct3D or DirectDraw, and whether to ask again.
// "ゲーム開始" saves the choice to user_data\Boot.dat and lets the start go on; "ゲーム中止" and
// the close box stop it, leaving the settings and the file as they were.
#pragma once
#include "base/checked_array.h"
#include "ui/dialog.h"

class cBootDialog : public cDialog {
 public:
  // Edits g_BootData. Owner: the main window (its recorded top-left places the dialog).
  cBootDialog(cWindow* pOwner, cWindowGroup* pGroup);
  ~cBootDialog() override;

  void OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override;
  void OnInitDialog() override;

  cArray<cRadioButton> m_Radios;
  cArray<cCheckBox> m_Checks;

 private:
  static plat::LRESULT DlgProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
  static cBootDialog* s_pInstance;
};

// The start-up choice of the game initialisation, for a System.ini "Direct3D" value of nDirect3D:
// at 2 or more, reads user_data\Boot.dat into g_BootData (a missing or bad file leaves the
// defaults), runs the dialog unless the settings say not to ask, and sets nDirect3D to 1 for a
// stored Direct3D choice, else 0. Below 2 nothing is read or written. 0 when the player chose to
// stop (no message) or the dialog cannot be created (ExitOutOfMemory), else 1.
int ChooseRenderMode(int& nDirect3D, cWindow* pOwner, cWindowGroup* pGroup);
