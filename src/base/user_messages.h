// The user messages of the main window, sent (never posted) by the game thread and the nested
// frame loops; the main window (game/main_window_proc.h) handles each before the send returns.
#pragma once
#include "platform/core/win_types.h"

inline constexpr plat::UINT UM_NAMEENTRY = plat::WM_USER + 1;   // name-entry dialog; g_bNameDlgDone
inline constexpr plat::UINT UM_OPENSTAGE = plat::WM_USER + 2;   // open a stage or replay; g_bDlgDone, g_bDlgResult
inline constexpr plat::UINT UM_OPENREPLAY = plat::WM_USER + 3;  // open a replay; the same
inline constexpr plat::UINT UM_SAVEREPLAY = plat::WM_USER + 4;  // wParam 0 current, else previous replay; g_bDlgDone
// wParam: the effect number.
inline constexpr plat::UINT UM_PLAYSE = plat::WM_USER + 5;
// wParam: the music slot, 0 title, 1 world map or its menu, 2 challenge select, 3 options, 4 stage
// with lParam the music number (0 = stop).
inline constexpr plat::UINT UM_PLAYBGM = plat::WM_USER + 6;
inline constexpr plat::UINT UM_RESETBGM = plat::WM_USER + 7;          // ResetBgm
inline constexpr plat::UINT UM_RESTORESURFACE = plat::WM_USER + 100;  // rebuild the lost Direct3D surfaces
