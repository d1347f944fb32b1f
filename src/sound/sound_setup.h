// The sound part of the game's start-up and shut-down.
#pragma once
#include "platform/core/win_types.h"

inline constexpr int kSeVolumeSteps = 11;
// The sound-effect volume of the sound option 0..10, in hundredths of a decibel.
extern const int g_nSeVolumeTable[kSeVolumeSteps];
// The table's volume for an option value; values outside 0..10 count as the nearest end.
int SeVolumeOfOption(int nOption);

// Sizes g_SoundFiles and g_SoundEffects (new entries empty) and fills the file table: entries
// 0..16 the 17 built-in names of the system data, entry 16 + k the file of sound-database entry k
// (k from 1), each with 1 buffer and volume 0. The tables always hold the 17 built-in effects.
void MakeSoundFileTable();
// Music (when the option is on), the effect tables, DirectSound (22050 Hz, 8 bits, mono) and the
// effects at the option's volume. False only when DirectSound cannot be opened ("DS_Init失敗！"
// in the trace log).
bool InitGameSound(plat::HWND hWnd);
// DirectSound and every effect, then the music player.
void UnInitGameSound();
