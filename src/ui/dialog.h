// The base of the modal dialogs: a window whose controls are bound to program variables, with the
// routing of control notifications to them, the keyboard hook, and the modal run.
//
// Each derived class keeps one program-wide pointer to its current instance and a static dialog
// procedure (m_pfnProc) that forwards every message to that instance's WindowProc.
#pragma once
#include "base/checked_array.h"
#include "ui/controls.h"
#include "ui/hook.h"
#include "ui/window_framework.h"

// DoModal flags: hide, respectively disable, the window group while the dialog runs.
inline constexpr int DLG_HIDE_GROUP = 2;
inline constexpr int DLG_DISABLE_GROUP = 4;

class cDialog : public cWindow {
 public:
  // Routes a control notification to the bound control with that identifier.
  void OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override;
  // The dialog procedure.
  plat::LRESULT WindowProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) override;
  int ProcessMessage(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) override;
  void UpdateControls() override;
  // The base initialisation; derived dialogs run it first, then bind their controls.
  virtual void OnInitDialog();

  // Runs the dialog from the template m_nResourceId; the value given to EndDialogWith, or 0 when
  // the object already has a window or the dialog cannot be shown.
  plat::INT_PTR DoModal(int nFlags);
  // Empties m_Controls and ends the dialog with this result.
  void EndDialogWith(plat::INT_PTR nResult);
  void DataToControlAll();
  void ControlToDataAll();

  cHook m_Hook;
  // The dialog's own scroll bars, bars of its own client area (below and right of the view): while
  // one has a window, WM_SIZE places it, the paging and arrow keys scroll it and its scroll
  // requests move it. The dialogs of this system ask for none, and none are made.
  cScrollBar m_HScroll;
  cScrollBar m_VScroll;
  cArray<cControl*> m_Controls;
  int m_bModeless = 0;
  int m_nModalFlags = 0;
  plat::WNDPROC m_pfnOldProc = nullptr;

 private:
  // The horizontal bar below the view, the vertical one to its right.
  void PlaceOwnScrollBars();
  // A paging or arrow key: the scroll request posted to the dialog for the own bar concerned.
  void PostOwnBarKey(plat::WPARAM nKey);
  // A scroll request of an own bar: its new position set, and the dialog repainted when it moved.
  void ScrollOwnBar(const cScrollBar& bar, plat::WORD nCode);
};
