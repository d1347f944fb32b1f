// RIFF WAVE files with PCM samples, read through the multimedia file calls.
#pragma once
#include <vector>
#include "platform/audio/wave_format.h"

struct WAVEDATA {
  plat::WAVEFORMATEX wfx;           // the "fmt " chunk (as much of it as the record holds)
  std::vector<plat::BYTE> samples;  // the "data" chunk
};

// The format and samples of a PCM WAVE file (format tag 1); false when the file cannot be read,
// a chunk is missing, the format is another one, or memory runs out.
bool LoadWaveFile(const char* szFileName, WAVEDATA& wave);
void FreeWaveData(WAVEDATA& wave);
