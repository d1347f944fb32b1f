/*
 * Defines the shared window values, each starting null, zero or false until something sets it.
 */
#include "base/main_window.h"

std::atomic<plat::HWND> g_hWnd{plat::NULL_HWND};
bool g_bFromEditor = false;
std::atomic<bool> g_bAppActive{false};
bool g_bGameStarted = false;
std::atomic<int> g_bDlgDone{0};
std::atomic<int> g_bDlgResult{0};
std::atomic<int> g_bNameDlgDone{0};
