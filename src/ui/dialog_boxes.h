// The dialog toolkit at the program's start and end.
#pragma once

// On the main thread, before any box or dialog: starts the dialog toolkit (GTK when bUseDisplay
// and a display opens); ShowMessageBox then shows its boxes through it. True when a display is
// up; otherwise boxes stay on stderr and dialogs are answered by the scripted responder.
bool InitDialogs(bool bUseDisplay);
// At the end: removes the keyboard hook.
void UnInitDialogs();
