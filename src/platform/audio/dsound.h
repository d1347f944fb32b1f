// DirectSound over the program's audio device: one DirectSound object, a primary buffer that only
// takes a format, and static secondary buffers of 8-bit unsigned or 16-bit signed PCM, mono or
// stereo, at their own sample rate.
//
// A secondary buffer keeps its bytes as written through Lock; Unlock converts them once into the
// mixer's format (stereo float at the mixer rate), so playing costs no conversion. Duplicates share
// the bytes and the converted samples, and play, stop, seek and change volume on their own.
// Positions are byte offsets in the buffer's own format. Stop keeps the position; Play goes on from
// it; a buffer that plays to its end without looping stops there and its position returns to 0.
// Volume is in hundredths of a decibel, DSBVOLUME_MIN (-10000, silence) .. DSBVOLUME_MAX (0); the
// gain is 10^(volume / 2000), and GetVolume returns exactly the value set.
//
// Objects are reference counted as the game code expects: Release frees one at 0. Buffers keep the
// audio device open until they are released, also after the DirectSound object is.
#pragma once
#include <atomic>
#include <cstdint>
#include "platform/audio/wave_format.h"
#include "platform/core/win_types.h"
#include "platform/core/win_types.h"  // HRESULT, SUCCEEDED, FAILED

namespace plat {

using LONG = std::int32_t;
using ULONG = std::uint32_t;

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);

inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr DWORD DSBCAPS_STATIC = 0x00000002;
inline constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
inline constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
inline constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr DWORD DSBSIZE_MIN = 4;
inline constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
inline constexpr DWORD DSBFREQUENCY_MIN = 100;
inline constexpr DWORD DSBFREQUENCY_MAX = 200000;

struct DSBUFFERDESC {
  DWORD dwSize = 0;  // sizeof(DSBUFFERDESC)
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;  // 0 for the primary buffer
  DWORD dwReserved = 0;
  WAVEFORMATEX* lpwfxFormat = nullptr;  // null for the primary buffer
};

// The reference count of DirectSound objects: created at 1, freed by the Release that reaches 0.
class DirectSoundObject {
 public:
  ULONG AddRef();
  ULONG Release();

 protected:
  DirectSoundObject() = default;
  virtual ~DirectSoundObject() = default;
  DirectSoundObject(const DirectSoundObject&) = delete;
  DirectSoundObject& operator=(const DirectSoundObject&) = delete;

 private:
  std::atomic<ULONG> refs_{1};
};

class IDirectSoundBuffer : public DirectSoundObject {
 public:
  // Primary buffer: sets the output format (8 or 16 bits, 1 or 2 channels); the mixer keeps its own.
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
  // The rest are for secondary buffers; the primary buffer answers DSERR_INVALIDCALL.
  // Locks `bytes` from `offset` (or the whole buffer with DSBLOCK_ENTIREBUFFER); a region that
  // passes the end continues at the start in the second part.
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                       DWORD flags) = 0;
  virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT GetVolume(LONG* volume) = 0;
  virtual HRESULT GetStatus(DWORD* status) = 0;
};
using LPDIRECTSOUNDBUFFER = IDirectSoundBuffer*;

class IDirectSound : public DirectSoundObject {
 public:
  // Needs a window that exists.
  virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD level) = 0;
  // A secondary buffer needs a PCM format of 8 or 16 bits, 1 or 2 channels and a rate within
  // DSBFREQUENCY_MIN..MAX (DSERR_BADFORMAT otherwise), and DSBSIZE_MIN..MAX bytes.
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer) = 0;
  virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) = 0;
};
using LPDIRECTSOUND = IDirectSound*;

// The default device. Fails (DSERR_NODRIVER) only when no output, not even the dummy one, opens.
HRESULT DirectSoundCreate(IDirectSound** ds);

}  // namespace plat
