// The music manager: five slots, one per kind of scene (0 title, 1 world map and its menu,
// 2 challenge select, 3 options, 4 stage), each with an Ogg Vorbis name, a MIDI name and a kind
// that says which player serves it. Main thread only; disabled (every request ignored) while the
// music option is off.
#pragma once
#include "base/checked_array.h"
#include "sound/midi_stream.h"
#include "sound/vox_player.h"

inline constexpr int kBgmSlots = 5;
inline constexpr int kOggNameBytes = 260;
inline constexpr int kMidNameBytes = 264;

// Slot kinds and what a channel plays.
enum { BGM_EITHER = 0, BGM_OGG = 1, BGM_MIDI = 2 };
enum { BGM_NONE = 0 };

class cBgm {
 public:
  cBgm() = default;
  // ReleaseBgm.
  ~cBgm();
  cBgm(const cBgm&) = delete;
  cBgm& operator=(const cBgm&) = delete;

  // Enables the manager with nChannels channels and nSlots slots over the two name tables (which
  // must outlive it): 1, or 0 (disabled again) when the Ogg library cannot be used.
  int SetBgmSlots(int nChannels, char (*ogg)[kOggNameBytes], char (*mid)[kMidNameBytes], int nSlots);
  // Stores the file in the slot by its extension: "mid"/"MID" the MIDI name (written with "mid"),
  // "ogg"/"OGG" the Ogg name; 1 for those, 0 for none or another extension (both names then).
  int SetBgmFile(int nSlot, const char* szFile);
  // Plays the slot unless it is current and bForce is 0: 1 playing (or nothing to do), 0 failed.
  int PlayBgm(int nChannel, int nSlot, int bLoop, int bPauseMidi, int bForce);
  // Stops and rewinds every player; the current slot is kept.
  int StopBgm();
  // Players destroyed, library unloaded, tables emptied, disabled.
  void ReleaseBgm();

  int bEnabled = 0;
  cVox m_Vox;
  char (*lpszOggNames)[kOggNameBytes] = nullptr;
  cMidiPlayerSet m_Midi;
  char (*lpszMidNames)[kMidNameBytes] = nullptr;
  int nCurrentSlot = -1;
  cArray<int> m_nSlotKind;
  cArray<int> m_nPlaying;

 private:
  // The slot's index into the name tables; a bad one is the checked array's fault and gives 0.
  int SlotIndex(int nSlot);
};

extern char g_szBgmOgg[kBgmSlots][kOggNameBytes];
extern char g_szBgmMid[kBgmSlots][kMidNameBytes];
extern cBgm g_Bgm;
