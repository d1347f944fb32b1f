// The dialog toolkit at the program's start and end, and the message boxes it shows.
#pragma once
#include "app/message_box.h"

// Shows each box through the dialog toolkit, from any thread.
class cDialogBoxService : public cBoxService {
 public:
  int Show(const char* text, const char* caption, unsigned type) override;
};

// On the main thread, before any box or dialog: starts the dialog toolkit (GTK when bUseDisplay
// and a display opens) and, with a display, makes ShowMessageBox use it. True when a display is
// up; otherwise boxes stay on stderr and dialogs are answered by the scripted responder.
bool InitDialogs(bool bUseDisplay);
// At the end: removes the keyboard hook and puts the stderr boxes back.
void UnInitDialogs();
