/*
 * Starts and ends the dialog toolkit, and while a display is up shows message boxes through it.
 */
#include "app/ui/dialog_boxes.h"

#include "app/ui/hook.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/toolkit.h"

namespace {

// Must outlive its registration, since SetBoxService receives only its address.
cDialogBoxService g_DialogBoxService;

}  // namespace

int cDialogBoxService::Show(const char* text, const char* caption, unsigned type) {
  return plat::MessageBox(plat::HWND{}, text, caption, type);
}

bool InitDialogs(bool bUseDisplay) {
  const bool bDisplay = plat::ui::InitDialogToolkit(bUseDisplay) == plat::ui::Toolkit::Gtk;
  if (bDisplay) SetBoxService(&g_DialogBoxService);
  return bDisplay;
}

void UnInitDialogs() {
  UnhookKeyboard();
  SetBoxService(nullptr);
}
