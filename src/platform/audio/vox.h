// The outside Ogg Vorbis player library "Vox.dll" and its player objects, on libvorbisfile.
//
// LoadLibrary knows this one library; GetProcAddress gives its export "CreateVox", which makes a
// player that streams one file into the mixer: decoded a period at a time, converted to the mixer
// rate, and looped without a gap (the loop restarts at the first sample, inside the same period).
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

namespace plat {

class IVox {
 public:
  // Stops and loads `path` (a program path): low byte non-zero when it is an Ogg Vorbis file.
  virtual int Load(const char* path) = 0;
  // Plays the loaded file from its start, repeating it as the loop count says.
  virtual void Play() = 0;
  // Silent from the next mixer period on; returns 0.
  virtual int Stop() = 0;
  // Stops and forgets the loaded file.
  virtual void Reset() = 0;
  // How many times the file starts again after it ends: 0 plays it once, kVoxLoopEndless for ever.
  virtual void SetLoop(int count) = 0;
  // Frees the player.
  virtual void Destroy() = 0;

 protected:
  IVox() = default;
  virtual ~IVox() = default;
  IVox(const IVox&) = delete;
  IVox& operator=(const IVox&) = delete;
};

inline constexpr int kVoxLoopEndless = 0x7FFFFFFF;

// A new player (it holds the audio device open until it is destroyed), or null.
IVox* CreateVox();
using CREATEVOXPROC = IVox* (*)();

struct HMODULE {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(HMODULE, HMODULE) = default;
};
using FARPROC = void (*)();

// "Vox.dll" (any case) loads; any other name gives a null handle.
HMODULE LoadLibrary(const char* name);
// "CreateVox" of the Vox library, as a FARPROC to cast to CREATEVOXPROC; null for other names.
FARPROC GetProcAddress(HMODULE module, const char* name);
BOOL FreeLibrary(HMODULE module);

}  // namespace plat
