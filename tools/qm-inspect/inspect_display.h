// The display of `qm-inspect play --display MODE`: the display library opened headless in one of
// the five modes the player can run in, the project's palette, transparent colour and fonts made
// as the start-up makes them, and the back buffer written as a binary PPM (P6, 640 x 480).
#pragma once
#include <string>

struct cDisplayMode {
  const char* szName;
  int bD3D;
  int nBpp;
};

// "d3d16", "d3d32", "dd8", "dd16", "dd32"; null for any other name.
const cDisplayMode* FindDisplayMode(const std::string& strName);
// The names, comma-separated, for messages.
const char* DisplayModeNames();

// Opens the display in the mode, with the current folder the project folder; false with the reason.
bool OpenInspectDisplay(const cDisplayMode& mode, std::string& strError);
void CloseInspectDisplay();

// The back buffer as it is now; false with the reason when it cannot be read or written.
bool WriteBackBufferPpm(const std::string& strPath, std::string& strError);
