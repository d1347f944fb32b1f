// The sound and music requests that other threads send to the main window, and their handling on
// the main thread, which alone plays the music.
#pragma once
#include "base/user_messages.h"
#include "platform/core/win_types.h"

class cKeyInput;
class cProgressData;

// Built-in effect n, played by the main window; returns when it was handled.
void RequestSE(int n);
// The menus' cursor sound, played at once on the calling thread (not by the main window): effect n
// once for a left or right press when nAxes has bit 1, once more for an up or down press when it
// has bit 2. The number of plays (none without effects).
int PlayCursorSound(const cKeyInput& keys, int nAxes, int n);
// Sound-database entry n (effect n + 16); nothing for 0.
void RequestUserSE(int n);
// ResetBgm, run by the main window; returns when it was handled. The options scene asks this way.
void RequestResetBgm();

// UM_PLAYSE: the effect with index wParam (a bad index is the checked array's fault: effect 0).
void OnPlaySeRequest(plat::WPARAM wParam);
// UM_PLAYBGM: the slot's music from the music database, with the loop flag of the system data
// (slots 0..3) or of the live progress record (slot 4, which also keeps the number there).
// bWorldMapPair: the current and the previous scene are the world map and its menu, either way;
// the world map's tune then goes on. Nothing at all while the music option is off.
void OnPlayBgmRequest(plat::WPARAM wParam, plat::LPARAM lParam, cProgressData& live, bool bWorldMapPair);
// UM_RESETBGM: the music player released and, when the music option is on, set up again; nothing
// plays.
void ResetBgm();
