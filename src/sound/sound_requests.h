// The sound and music requests that other threads send to the main window, and their handling on
// the main thread, which alone plays the music.
#pragma once
#include "platform/core/win_types.h"

class cProgressData;

// wParam: the effect number.
inline constexpr plat::UINT UM_PLAYSE = plat::WM_USER + 5;
// wParam: 0 title, 1 world map or its menu, 2 challenge select, 3 options, 4 stage with lParam the
// music number (0 = stop).
inline constexpr plat::UINT UM_PLAYBGM = plat::WM_USER + 6;
// ResetBgm on the main thread.
inline constexpr plat::UINT UM_RESETBGM = plat::WM_USER + 7;

// Built-in effect n, played by the main window; returns when it was handled.
void RequestSE(int n);
// Sound-database entry n (effect n + 16); nothing for 0.
void RequestUserSE(int n);
// ResetBgm, run by the main window; returns when it was handled. The options scene asks this way.
void RequestResetBgm();

// UM_PLAYSE: the effect with index wParam (a bad index is the checked array's fault: effect 0).
void OnPlaySeRequest(plat::WPARAM wParam);
// UM_PLAYBGM: the slot's music from the music database, with the loop flag of the system data
// (slots 0..3) or of the live progress record (slot 4, which also keeps the number there).
// Nothing at all while the music option is off.
void OnPlayBgmRequest(plat::WPARAM wParam, plat::LPARAM lParam, cProgressData& live);
// UM_RESETBGM: the music player released and, when the music option is on, set up again; nothing
// plays.
void ResetBgm();
