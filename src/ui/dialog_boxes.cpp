/*
 * Starts the GTK dialog toolkit and finally removes the keyboard hook.
 */
#include "ui/dialog_boxes.h"

#include "platform/ui/toolkit.h"
#include "ui/hook.h"

bool InitDialogs(bool bUseDisplay) {
  return plat::ui::InitDialogToolkit(bUseDisplay) == plat::ui::Toolkit::Gtk;
}

void UnInitDialogs() { UnhookKeyboard(); }
