// The dialog toolkit: GTK when a display is there, otherwise a scripted responder that answers
// every dialog, box and file dialog. Tests drive both through the same DialogDriver.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "platform/ui/ui_types.h"

namespace plat::ui {

enum class Toolkit { Scripted, Gtk };

// Call once, on the thread that is to show every dialog and box (the main thread). With
// bUseDisplay, GTK is initialised when a display can be opened; otherwise, or when it cannot,
// the scripted responder answers. Later calls change nothing and return the toolkit in use.
// Before the first call the toolkit is Scripted and answers on the asking thread.
Toolkit InitDialogToolkit(bool bUseDisplay);
Toolkit CurrentToolkit();
// Scripted mode: the calling thread becomes the one that shows dialogs (a test runs one program
// after another, each on a thread of its own). False, changing nothing, in GTK mode or before
// InitDialogToolkit.
bool AdoptDialogThread();
// The thread that shows dialogs (the one that called InitDialogToolkit); true before the call.
bool IsDialogThread();


// Scripted mode: where SetCursorPos last put the cursor.
POINT ScriptedCursorPos();

enum class ModalKind { Dialog, MessageBox, OpenFile, SaveFile };

// What a responder sees and does. In GTK mode every action is a real GTK event (key, button,
// delete) handled by GTK as the user's would be; in scripted mode it acts on the model of the
// controls with the same outcome. Texts are Shift-JIS; identifiers are control identifiers, box
// results (IDOK, IDCANCEL, IDYES, IDNO) for a box, and IDOK / IDCANCEL for a file dialog.
class DialogDriver {
 public:
  virtual ~DialogDriver() = default;
  virtual ModalKind Kind() const = 0;
  // The dialog's caption, the box's caption or the file dialog's title.
  virtual std::string Caption() const = 0;
  virtual void Click(int id) = 0;
  // The close box.
  virtual void Close() = 0;
  // A key pressed and released (a virtual-key code: VK_RETURN, VK_BACK, 'A', ...).
  virtual void Key(int vk) = 0;

  // Dialogs.
  virtual HWND DialogWindow() const { return HWND{}; }
  // Types into the focused control; double-byte characters go through the input method.
  virtual void Type(std::string_view) {}
  // Opens an input-method composition of these characters and leaves it open.
  virtual void Compose(std::string_view) {}
  // Pastes from the clipboard into the focused control.
  virtual void Paste(std::string_view) {}
  virtual std::string Text(int) const { return {}; }
  virtual bool IsChecked(int) const { return false; }
  virtual bool IsEnabled(int) const { return false; }
  virtual int FocusId() const { return 0; }
  // The selection of an edit box, byte offsets.
  virtual std::pair<int, int> Selection(int) const { return {0, 0}; }
  virtual int DefaultId() const { return 0; }
  // A control's rectangle in the dialog's client area, or the dialog's on the screen (id 0).
  virtual RECT ItemRect(int) const { return {}; }

  // Boxes.
  virtual std::string BoxText() const { return {}; }
  virtual UINT BoxType() const { return 0; }

  // File dialogs: the folder shown (OS path), the name offered (Shift-JIS), the filters
  // (description, patterns), whether an existing file is asked about before it is replaced.
  virtual std::string Folder() const { return {}; }
  virtual std::string OfferedName() const { return {}; }
  virtual std::vector<std::pair<std::string, std::string>> Filters() const { return {}; }
  virtual bool AsksOverwrite() const { return false; }
  // The hook procedure given with OFN_ENABLEHOOK, null without the flag.
  virtual LPOFNHOOKPROC Hook() const { return nullptr; }
  // Chooses this file (an OS path) and confirms, as double-clicking it or typing its name and
  // pressing the open or save button would.
  virtual void Choose(const std::string&) {}
};

// Called on the dialog thread once each dialog, box or file dialog is up (a box asked for without
// the toolkit: on the asking thread, one at a time). Scripted mode: when the responder returns
// and the dialog still runs, its posted messages are handled and then it is closed (WM_CLOSE,
// and ended with 0 when it stays); without a responder a dialog gets Enter, a box its first
// button and a file dialog is cancelled. GTK mode: without a responder the user answers.
using Responder = std::function<void(DialogDriver&)>;
void SetResponder(Responder responder);

class ScopedResponder {
 public:
  explicit ScopedResponder(Responder responder);
  ~ScopedResponder();
  ScopedResponder(const ScopedResponder&) = delete;
  ScopedResponder& operator=(const ScopedResponder&) = delete;

 private:
  Responder previous_;
};

}  // namespace plat::ui
