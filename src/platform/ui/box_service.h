// Internal to the ui module: the dialog thread's service for boxes asked for on other threads.
#pragma once
#include "platform/ui/ui_types.h"

namespace plat::ui::detail {

// Dialog thread, once: makes the window through which other threads' boxes reach it.
void StartBoxService();

// The answer of a box's close box (and Escape): IDOK, IDCANCEL, or 0 when it has none (Yes/No).
int BoxCloseAnswer(UINT type);
bool BoxHasButton(UINT type, int id);

}  // namespace plat::ui::detail
