// The name-entry dialog (template 102): the ranking registration name, at most 3 characters.
//
// The dialog writes the name straight into the edited text when "OK" is pressed; a close leaves
// it as it was.
#pragma once
#include <string>
#include "base/checked_array.h"
#include "ui/dialog.h"

// Set by stage play while its scene exists: the scene's ranking entry name (null otherwise).
extern std::string* g_pStageRankName;

class cNameDialog : public cDialog {
 public:
  // Owner: the main window (its recorded top-left places the dialog in window mode).
  cNameDialog(cWindow* pOwner, cWindowGroup* pGroup, bool bWindowed);
  ~cNameDialog() override;

  void OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override;
  void OnInitDialog() override;

  // The text the dialog edits: the options' ranking name after the title menu's options choice,
  // else the stage-play scene's ranking entry name while that scene exists, else none.
  static std::string* ChooseEditedText();

  struct EditElement {
    cEditBox box;
    EDITBOXDESC desc;
  };
  cArray<EditElement> m_EditBoxes;  // one element, or none when no text is edited

 private:
  static plat::LRESULT DlgProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);
  static cNameDialog* s_pInstance;
};
