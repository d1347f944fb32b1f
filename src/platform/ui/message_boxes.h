// Message boxes with OK, OK and Cancel, or Yes and No, from any thread.
//
// With the dialog toolkit up (toolkit.h) a box asked for on another thread is shown by the dialog
// thread, which must be pumping its messages; the asking thread waits. Its wait ends with 0 when
// the dialog thread's sends are abandoned at shut-down (AbandonSends), and with ThreadEnded when
// the asking thread is told to end. Without the toolkit (or in scripted mode) the responder
// answers on the asking thread.
#pragma once
#include "platform/ui/ui_types.h"

namespace plat {

// text and caption: Shift-JIS. IDOK, IDCANCEL, IDYES or IDNO; 0 when no box could be shown.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace plat
