// Sound effects: short WAVE files in static DirectSound buffers. Each effect is loaded once and
// duplicated into further buffers that share its samples; every play takes the next buffer in
// turn, so an effect can sound several times at once, and a buffer still playing is cut and
// restarted when its turn comes again.
//
// Effect numbers: 0..16 the built-in effects named by the system data, 16 + k entry k (from 1) of
// the sound database. Effects are played on the main thread (UM_PLAYSE) and, for the menu cursor,
// on the game thread; the turn is advanced under a lock.
#pragma once
#include <memory>
#include <vector>
#include "base/checked_array.h"
#include "platform/audio/dsound.h"

inline constexpr int kSoundNameBytes = 260;

// One entry of the sound-effect file table.
struct SOUNDFILEDATA {
  char szFileName[kSoundNameBytes] = {};
  int nBuffers = 0;  // buffers to make, 1 for every entry of the start-up
  int nVolume = 0;   // volume in hundredths of a decibel, 0 for every entry of the start-up
};

// Releases one DirectSound buffer.
struct SoundBufferRelease {
  void operator()(plat::IDirectSoundBuffer* pBuffer) const {
    if (pBuffer) pBuffer->Release();
  }
};
using SoundBufferPtr = std::unique_ptr<plat::IDirectSoundBuffer, SoundBufferRelease>;

// One loaded effect: the loaded buffer first, then its duplicates.
struct SOUNDEFFECTDATA {
  char szFileName[kSoundNameBytes] = {};
  std::vector<SoundBufferPtr> lplpBuffers;
  int nBufferCount = 0;
  int nNextBuffer = 0;  // the buffer the next play uses
};

// Opens DirectSound with a primary buffer of the given format; false (after the debug-log line of
// the call that failed) on any error.
bool DS_Init(plat::HWND hWnd, int nRate, int nBits, int nChannels);
// Releases every effect of the effect table, the primary buffer and the DirectSound object.
void UninitDirectSound();
// Creates every effect whose buffers do not exist yet from its file-table entry, with nVolume
// (0 = the entry's own volume); an effect that fails stays silent. 1.
int LoadSoundEffects(cArray<SOUNDEFFECTDATA>& effects, cArray<SOUNDFILEDATA>& files, int nVolume);
// Loads the file into nBuffers buffers sharing its samples, at nVolume (0 = as loaded). On failure
// the effect has no buffers.
bool CreateSoundEffect(SOUNDEFFECTDATA* pEffect, const char* szFileName, int nBuffers, int nVolume);
void ReleaseSoundEffect(SOUNDEFFECTDATA* pEffect);
// A static buffer holding the samples of a PCM WAVE file.
bool CreateWaveBuffer(SoundBufferPtr* ppBuffer, const char* szFileName);
// A new buffer that shares the samples of pShare.
bool DuplicateSoundEffect(SoundBufferPtr* ppBuffer, plat::IDirectSoundBuffer* pShare);
// Plays the effect's next buffer from its start (dwFlags as DirectSound's Play takes them).
void PlaySoundEffect(SOUNDEFFECTDATA* pEffect, plat::DWORD dwFlags);
// Sets buffer i to nVolume (plus its current volume when bRelative is 1), clamped to -10000..0:
// the volume set, 0 when the buffer does not exist.
int SetSoundEffectVolume(SOUNDEFFECTDATA* pEffect, int i, int nVolume, unsigned char bRelative);
int GetSoundEffectVolume(SOUNDEFFECTDATA* pEffect, int i);

extern cArray<SOUNDFILEDATA> g_SoundFiles;
extern cArray<SOUNDEFFECTDATA> g_SoundEffects;
