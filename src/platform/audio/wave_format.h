// The PCM format record of WAVE files and sound buffers.
#pragma once
#include <cstddef>
#include "platform/core/win_types.h"

namespace plat {

// Laid out as in the file's "fmt " chunk (little-endian), so the chunk can be read into it.
struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4 && offsetof(WAVEFORMATEX, nBlockAlign) == 12 &&
              offsetof(WAVEFORMATEX, cbSize) == 16);

inline constexpr WORD WAVE_FORMAT_PCM = 1;

}  // namespace plat
