// Internal to the ui module: what the GTK dialogs, boxes and file dialogs share.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include "platform/ui/ui_internal.h"

namespace plat::ui::detail {

std::string ToUtf8(const std::string& sjis);

// Runs GTK and the dialog thread's messages until `done`; false when WM_QUIT ended the loop.
bool RunGtkModal(const std::function<bool()>& done);
// Handles what GTK has pending now (bounded), then the thread's posted messages.
void SettleGtk();

// Calls `fn` once, from the main loop, after `window` has been mapped. The returned object
// cancels the call when destroyed first.
class AfterMap {
 public:
  AfterMap(GtkWidget* window, std::function<void()> fn);
  ~AfterMap();
  AfterMap(const AfterMap&) = delete;
  AfterMap& operator=(const AfterMap&) = delete;

 private:
  static gboolean OnMap(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnIdle(gpointer self);
  GtkWidget* m_pWindow;
  std::function<void()> m_fn;
  gulong m_nHandler = 0;
  guint m_nIdle = 0;
};

// Key codes.
int VkFromKeyval(guint keyval);
guint KeyvalFromVk(int vk);

// Synthesised input, handled by GTK at once as a user's would be.
void SendKey(GtkWidget* toplevel, guint keyval, GdkModifierType state, bool press);
void TapKey(GtkWidget* toplevel, guint keyval, GdkModifierType state);
// A character through the input method's Unicode entry (Ctrl+Shift+U, the hexadecimal code),
// left open as a composition.
void ComposeCharacter(GtkWidget* toplevel, gunichar c);
// Types UTF-8 text: ASCII as keys, every other character through the input method, confirmed with Enter.
void TypeText(GtkWidget* toplevel, const std::string& utf8);
void ClickButton(GtkWidget* button);
void SendDelete(GtkWidget* toplevel);
// The window gets the keyboard focus, as from the display.
void SendFocusIn(GtkWidget* toplevel);

// The innermost running dialog's window (boxes and file dialogs are kept above it); null when none.
GtkWindow* TopDialogWindow();

}  // namespace plat::ui::detail
