/*
 * Settles windowed mode first, because sync and depth depend on it, then checks the result. Both
 * choices are written back into ini before the check, so they stay there even when szError is set.
 */
#include "game/screen_mode.h"

namespace {

constexpr const char* kWindowDepthError =
    "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！";
constexpr const char* kModeError = "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！";

// A sync value of 2 or more leaves the choice to this function: 1 under Direct3D, and in
// full-screen DirectDraw 1 before system 6.0 and 0 from it on.
int DecideVSync(const SystemIni& ini, bool bWindowed, bool bOs6) {
  const int nVSync = ini.m_nVSync;
  if (ini.m_nDirect3D != 0) return nVSync >= 2 ? 1 : nVSync;
  if (bWindowed) return 0;
  if (nVSync >= 2) return bOs6 ? 0 : 1;
  return nVSync;
}

int DecideDepth(const SystemIni& ini, bool bWindowed, int nColourMode, int nDesktopBpp) {
  if (ini.m_nBpp != 0) return ini.m_nBpp;
  if (bWindowed) return nDesktopBpp;
  if (ini.m_nDirect3D != 0) return 32;
  return nColourMode == 0 ? 8 : 32;
}

bool IsValidMode(const SystemIni& ini, bool bWindowed, int nColourMode, int nDesktopBpp) {
  const int nBpp = ini.m_nBpp;
  const bool bFullColour = nBpp == 16 || nBpp == 32;
  if (!bWindowed) return bFullColour || (nBpp == 8 && ini.m_nDirect3D == 0 && nColourMode == 0);
  // A 24-bit desktop with depth 0 in ini gives 24 and fails here; 16 on a 32-bit desktop fails
  // too, with the window-depth text.
  return bFullColour && nBpp == nDesktopBpp;
}

}  // namespace

ScreenModeResult DecideScreenMode(SystemIni& ini, int nColourMode, int nDesktopBpp, bool bOs6) {
  ScreenModeResult result;
  result.bWindowed = ini.m_nWindowMode != 0;
  ini.m_nVSync = DecideVSync(ini, result.bWindowed, bOs6);
  ini.m_nBpp = DecideDepth(ini, result.bWindowed, nColourMode, nDesktopBpp);
  if (!IsValidMode(ini, result.bWindowed, nColourMode, nDesktopBpp)) {
    const bool bWindowDepth = result.bWindowed && (ini.m_nBpp == 16 || ini.m_nBpp == 32);
    result.szError = bWindowDepth ? kWindowDepthError : kModeError;
  }
  return result;
}
