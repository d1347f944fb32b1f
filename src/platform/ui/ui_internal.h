// Internal to the ui module: running dialogs, their controls and the toolkit's views of them.
//
// Everything here is used on the dialog thread only. A Dialog and each of its Controls own a core
// window handle; WindowEntry keeps the procedure (replaceable by subclassing) and the properties
// of every such handle. The model (this file) knows the controls' kinds, identifiers, groups and
// scroll information; the text, selection, check state, focus and composition live in the views:
// the scripted view keeps them itself, the GTK view in its widgets.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/dialog_template.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/toolkit.h"

namespace plat::ui::detail {

struct Dialog;
struct Control;

// The toolkit's side of one control.
class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual std::string Text() const = 0;
  // A change of an edit box's text notifies EN_UPDATE; the caret goes to the start.
  virtual void SetText(const std::string& sjis) = 0;
  virtual void GetSel(int& start, int& end) const = 0;  // byte offsets, start <= end
  virtual void SetSel(int start, int end) = 0;          // byte offsets, end is the caret
  virtual int Check() const = 0;
  virtual void SetCheck(int check) = 0;  // no notification
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual void ApplyScroll() = 0;  // shows Control::scroll
  virtual std::string Composition() const = 0;  // Shift-JIS; empty when none is open
  virtual RECT Rect() const = 0;                // in the dialog's client area
  virtual void Move(const RECT& rect) = 0;
};

// The toolkit's side of one dialog.
class DialogView {
 public:
  virtual ~DialogView() = default;
  virtual void SetCaption(const std::string& sjis) = 0;
  virtual void Move(int x, int y) = 0;  // outer top-left on the screen
  virtual void Position(int& x, int& y) const = 0;
  virtual Control* FocusControl() const = 0;
  virtual void SetFocusControl(Control* control) = 0;
  // Shows the dialog, then runs until the dialog has ended; the responder, if any, is called
  // once the dialog is up.
  virtual void Run(const Responder& responder) = 0;
};

struct Control {
  HWND hwnd;
  Dialog* dialog = nullptr;
  int id = IDC_STATIC;
  DialogItemClass cls = DialogItemClass::Static;
  DWORD style = 0;
  int group = 0;  // radio buttons: controls with the same non-zero number form one group
  SCROLLINFO scroll{};
  std::unique_ptr<ControlView> view;

  bool IsEdit() const { return cls == DialogItemClass::Edit; }
  DWORD ButtonKind() const { return style & BS_TYPEMASK; }
  bool IsPushButton() const {
    return cls == DialogItemClass::Button && (ButtonKind() == BS_PUSHBUTTON || ButtonKind() == BS_DEFPUSHBUTTON);
  }
  bool IsCheckBox() const { return cls == DialogItemClass::Button && ButtonKind() == BS_AUTOCHECKBOX; }
  bool IsRadio() const { return cls == DialogItemClass::Button && ButtonKind() == BS_AUTORADIOBUTTON; }
  bool IsScrollBar() const { return cls == DialogItemClass::ScrollBar; }
  bool TakesFocus() const;
};

struct Dialog {
  HWND hwnd;
  HWND owner;
  DLGPROC proc = nullptr;
  DialogTemplate tpl;
  std::string caption;
  int width = 0;  // client size, pixels
  int height = 0;
  DWORD style = 0;
  std::vector<std::unique_ptr<Control>> controls;
  std::unique_ptr<DialogView> view;
  bool moved = false;    // placed by the program; otherwise centred
  bool ended = false;
  bool closing = false;  // being torn down: views send no more notifications
  INT_PTR result = 0;

  Control* Find(int id) const;
  Control* Find(HWND h) const;
  int DefaultId() const;  // the default push button, else IDOK
  // WM_COMMAND to the dialog: a control's notification.
  void Notify(const Control& control, WORD code);
  // What Enter does when no composition takes it: the focused push button, else the default one.
  void PressEnter();
  void PressEscape();
  void Close();
  // An automatic radio button was chosen: the others of its group are cleared.
  void ClearGroupExcept(const Control& chosen);
};

struct WindowEntry {
  WNDPROC proc = nullptr;
  Dialog* dialog = nullptr;
  Control* control = nullptr;
  std::map<std::string, void*> props;
};

WindowEntry* FindEntry(HWND h);
Dialog* FindDialog(HWND h);
Control* FindControl(HWND h);
// The dialog of a dialog or control handle.
Dialog* DialogOf(HWND h);

// The running dialogs, innermost last.
std::vector<Dialog*>& RunningDialogs();

// The keyboard hook and the key state: a key of a dialog as the user pressed it. Returns true when
// the hook swallowed it.
bool KeyThroughHook(int vk, bool down);

// The responder currently set (empty when none).
Responder CurrentResponder();
// Runs the thread's pending messages (sends and posted ones); false when WM_QUIT was taken (it
// is posted again, and every running modal loop ends).
bool PumpThreadMessages();
void RunModalPump();
// While one exists on the dialog thread (a message box is up), PumpThreadMessages keeps WM_CLOSE
// aside instead of dispatching it: a close waits for the box to be answered. When the last one
// ends, the kept messages are posted again in their order.
class HoldCloses {
 public:
  HoldCloses();
  ~HoldCloses();
  HoldCloses(const HoldCloses&) = delete;
  HoldCloses& operator=(const HoldCloses&) = delete;
};

// The scripted back end: its dialog views, and what it assumes of the screen.
std::unique_ptr<DialogView> MakeScriptedDialogView(Dialog& dialog);
inline constexpr RECT kScriptedWorkArea{0, 0, 1024, 768};
POINT& ScriptedCursor();

// The GTK back end (gtk_*.cpp).
bool GtkInit();
std::unique_ptr<DialogView> MakeGtkDialogView(Dialog& dialog);
int GtkMessageBox(const char* text, const char* caption, UINT type);
void GtkWarpPointer(int x, int y);
bool GtkWorkArea(RECT* rect);
int GtkScrollBarWidth();

// Text helpers.
// Byte offsets of each character start in a Shift-JIS text, then the text's length.
std::vector<int> SjisCharStarts(const std::string& sjis);
// The character boundary at or before `offset`, limited to the text.
int SjisFloorBoundary(const std::string& sjis, int offset);
// Lossless where possible: characters that Shift-JIS cannot write become '?'.
std::string Utf8ToSjisLossy(const std::string& utf8);

}  // namespace plat::ui::detail
