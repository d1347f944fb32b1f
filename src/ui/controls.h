// Controls bound to program variables: edit box (a text with byte, character and line limits),
// check box, radio button and scroll bar; and the two item-text functions.
//
// A bound variable is written only by ControlToData, which the dialogs run when their confirming
// button is pressed.
#pragma once
#include <string>
#include "platform/ui/ui_types.h"
#include "ui/window_framework.h"

class cWindow;

// Control type codes.
enum {
  CONTROL_EDIT_KIND = 2,  // reacts to the edit notifications; not used by this system's dialogs
  CONTROL_EDIT = 3,
  CONTROL_CHECKBOX = 5,
  CONTROL_RADIO = 6,
  CONTROL_KIND7 = 7,  // react to code 1 (and type 8 to code 5); not used by this system's dialogs
  CONTROL_KIND8 = 8,
  CONTROL_SCROLLBAR = 11,
};

class cControl : public cControlBase {
 public:
  cControl() = default;
  virtual ~cControl() = default;
  cControl(const cControl&) = default;
  cControl& operator=(const cControl&) = default;

  virtual void Enable(bool bEnable);
  virtual void DataToControl() {}
  virtual void ControlToData() {}
  virtual void OnChange() {}
  virtual int OnNotify(plat::WPARAM, plat::LPARAM) { return 0; }
  virtual int OnScroll(int, plat::LPARAM) { return 0; }
  virtual void Redraw() {}
  virtual void OnKillFocus() {}
  virtual void BeginRedraw() {}
  virtual void OnKey(plat::WPARAM, plat::LPARAM) {}

  // Stores the dialog and the identifier, finds the control and records its position.
  void Attach(cWindow* pDialog, int nId);
  void UpdatePosition();
  // When the control exists: its position recorded again, and set to it with this size.
  void MoveTo(int w, int h);

  cWindow* m_pDialog = nullptr;
  plat::HWND m_hDialog;
  int m_nType = 0;
  plat::WORD m_nId = 0;
  int m_nScreenX = 0;
  int m_nScreenY = 0;
  int m_nX = 0;
  int m_nY = 0;
};

// An edit box's binding: buffer size in bytes with the terminating zero (0: 4096), longest line
// (0: 1024) and number of lines (0: 32), in characters when bCountChars (a double-byte pair counts
// one, and the box is read with room for 2 x nBufSize - 1 bytes), else in bytes.
struct EDITBOXDESC {
  int nId = 0;
  std::string* pText = nullptr;
  int nBufSize = 0;
  int nMaxLineLen = 0;
  int nMaxLines = 0;
  int bCountChars = 0;
};

class cEditBox : public cControl {
 public:
  cEditBox() { m_nType = CONTROL_EDIT; }
  void Bind(cWindow* pDialog, const EDITBOXDESC& desc);
  void DataToControl() override;
  void ControlToData() override;
  // The limits, on every change of the text.
  void OnChange() override;

  std::string* m_pText = nullptr;
  int m_nBufSize = 4096;
  int m_bCountChars = 0;
  int m_nMaxLineLen = 1024;
  int m_nMaxLines = 32;
  int m_bFilling = 0;
  std::string m_strAccepted;
  int m_nSelStart = 0;
  int m_nSelEnd = 0;
  int m_bBusy = 0;

 private:
  int ReadRoom() const { return m_bCountChars ? 2 * m_nBufSize - 1 : m_nBufSize; }
};

class cCheckBox : public cControl {
 public:
  cCheckBox() { m_nType = CONTROL_CHECKBOX; }
  cCheckBox(int nId, int* pnValue) : cCheckBox() {
    m_nBindId = nId;
    m_pnValue = pnValue;
  }
  // Attach with the identifier of the binding.
  void Bind(cWindow* pDialog) { Attach(pDialog, m_nBindId); }
  void DataToControl() override;
  void ControlToData() override;

  int m_nBindId = 0;
  int* m_pnValue = nullptr;  // 1 checked, 0 clear
};

class cRadioButton : public cControl {
 public:
  cRadioButton() { m_nType = CONTROL_RADIO; }
  cRadioButton(int nId, int* pnValue, int nValue) : cRadioButton() {
    m_nBindId = nId;
    m_pnValue = pnValue;
    m_nValue = nValue;
  }
  void Bind(cWindow* pDialog) { Attach(pDialog, m_nBindId); }
  void DataToControl() override;
  void ControlToData() override;

  int m_nBindId = 0;
  int* m_pnValue = nullptr;
  int m_nValue = 0;  // the value this button stands for
};

struct SCROLLBARDESC {
  int nId = 0;
  plat::HWND hTarget;  // null: the control itself (SB_CTL)
  int nBar = plat::SB_CTL;
  int nMin = 0;
  int nMax = 0;
  int nPage = 0;
  int bRedraw = 1;
};

class cScrollBar : public cControl {
 public:
  cScrollBar() { m_nType = CONTROL_SCROLLBAR; }
  // Sets range and page, and subclasses the control so that a right-button release does nothing.
  void Create(cWindow* pDialog, const SCROLLBARDESC& desc);

  plat::HWND m_hTarget;
  int m_nBar = plat::SB_CTL;
  int m_nMin = 0;
  int m_nMax = 0;
  int m_nPage = 0;
  int m_bRedraw = 1;
  plat::WNDPROC m_pfnOldProc = nullptr;
};

// The item's text: at most nMaxBytes - 1 bytes (never more than 5119), cut at a character boundary.
void GetItemText(plat::HWND hDialog, int nId, std::string& strText, int nMaxBytes);
void SetItemText(plat::HWND hDialog, int nId, const std::string& strText);
