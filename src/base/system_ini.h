// System.ini: the user's screen and start options, read over the defaults of the project's key
// table (the system data's cArray of key records: m_strName, m_nValue, m_strValue).
#pragma once
#include <functional>
#include <string_view>
#include "base/checked_array.h"

struct SystemIni {
  int m_nDirect3D = 0;    // key entry 0: 0 DirectDraw, 1 Direct3D, 2 ask with the start-up dialog
  int m_nWindowMode = 0;  // entry 1: 0 full screen, else a window
  int m_nBpp = 0;         // entry 2: bits per pixel, 0 automatic
  int m_nVSync = 0;       // entry 3: 0 off, 1 on, 2 automatic
  int m_nShowFps = 0;     // entry 4: draw the frame-rate text
  char m_szFreeStage[260] = {};  // entry 5: a stage or replay file to play at once; empty for none
};

extern SystemIni g_SystemIni;

// Key and value buffers of the reader: a key or a value holds at most kIniBufferSize - 1 bytes.
inline constexpr int kIniBufferSize = 2048;

// Entry 5's text default when it is not empty and fits m_szFreeStage (at most 259 bytes), else
// the empty text.
void SetFreeStageDefault(SystemIni& ini, std::string_view strDefault);

// Reads the file over `ini`; findKey gives the entry of the key table that names a key exactly,
// or -1. 1 when the file was read to an end mark ("Exit" line or a byte 0) or through 10000 rounds,
// 0 when it could not be opened or ended without an end mark (the keys before the end are stored).
int ReadSystemIni(const char* fileName, SystemIni& ini, const std::function<int(std::string_view)>& findKey);

// Entries 0 to 4 give the five integers, entry 5 the start file (SetFreeStageDefault).
template <class TKey>
void SetSystemIniDefaults(SystemIni& ini, const cArray<TKey>& keys) {
  ini.m_nDirect3D = keys.At(0).m_nValue;
  ini.m_nWindowMode = keys.At(1).m_nValue;
  ini.m_nBpp = keys.At(2).m_nValue;
  ini.m_nVSync = keys.At(3).m_nValue;
  ini.m_nShowFps = keys.At(4).m_nValue;
  SetFreeStageDefault(ini, std::string_view(keys.At(5).m_strValue));
}

template <class TKey>
int LoadSystemIni(const char* fileName, SystemIni& ini, const cArray<TKey>& keys) {
  return ReadSystemIni(fileName, ini, [&keys](std::string_view key) {
    for (unsigned k = 0; k < keys.Size(); ++k)
      if (std::string_view(keys.At(static_cast<int>(k)).m_strName) == key) return static_cast<int>(k);
    return -1;
  });
}
