// What the display asks of the game window and of the screen beyond the platform's window module:
// the mouse cursor's display count, show commands (minimise without activation after a lost
// full-screen device, restore after the reset) and the whole display's refresh rate.
//
// The stand-in's window is an SDL window (platform/window/game_window.h) whose full-screen mode is
// the desktop's, shown at 60 Hz: nothing here changes it. The calls keep what was asked, so the
// rest of the display library runs its steps in order and tests can see them.
#pragma once

inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINNOACTIVE = 7;

// ShowCursor: the display count goes up (bShow) or down by one; the cursor shows while it is not
// negative. Returns the new count.
int DDShowCursor(bool bShow);
int DDGetCursorCount();
// Hides the cursor (count below 0) or shows it (count not negative), as often as needed.
void DDHideCursorFully();
void DDShowCursorFully();

// The show command last given to the game window (0 = none since the last DDResetWindowLink).
void DDShowGameWindow(int nCmdShow);
int DDGetLastShowCommand();

// The display's refresh rate, whole display (ChangeDisplaySettings with only the frequency): a rate
// the screen runs at is accepted (test, then apply); others are refused. The stand-in's screen runs
// at 60 Hz only. DISP_CHANGE_SUCCESSFUL or DISP_CHANGE_BADMODE.
inline constexpr int DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr int DISP_CHANGE_BADMODE = -2;
int DDChangeDisplayFrequency(int nHz, bool bTestOnly);
int DDGetDisplayFrequency();  // the rate last applied, 0 when none was

// Tests: back to a fresh start (count 0, no show command, no applied rate).
void DDResetWindowLink();
