// What the main window does in the subsystems above the application frame: the display, the
// dialogs, the sound and music, and the stage record.
#pragma once

// Fills g_MainWindowHooks; main thread, before the game starts.
void InstallMainWindowHooks();
