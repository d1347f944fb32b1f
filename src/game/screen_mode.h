// The screen mode of the start: windowed or full screen, vertical sync and depth, decided from the
// System.ini values and the desktop, and whether the mode can run.
#pragma once
#include "base/system_ini.h"

struct ScreenModeResult {
  bool bWindowed = false;
  // The box text of a mode that cannot run; null for a valid mode.
  const char* szError = nullptr;
};

// Writes the vertical sync and the chosen depth back into ini (m_nVSync, m_nBpp). nColourMode: the
// system data's colour mode (0 an 8-bit palette project); nDesktopBpp: the desktop's bits per
// pixel; bOs6: the system is version 6.0 or later.
ScreenModeResult DecideScreenMode(SystemIni& ini, int nColourMode, int nDesktopBpp, bool bOs6);
