// The multimedia file calls for reading RIFF files (WAVE sounds): open, descend into a chunk, read,
// ascend past it, close. Files open through the program's path rules (platform/fs/files.h).
//
// A chunk is an id, a 32-bit little-endian size and the data, padded to an even length; "RIFF" and
// "LIST" chunks begin their data with a form type and hold further chunks. A search never leaves
// the parent chunk nor the file. A found chunk whose data would run past the end of the file is
// refused (MMIOERR_CANNOTREAD), so a size read from a chunk never exceeds the bytes there are.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

namespace plat {

using FOURCC = DWORD;
using MMRESULT = UINT;
using LONG = std::int32_t;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d) {
  return static_cast<FOURCC>(static_cast<BYTE>(a)) | static_cast<FOURCC>(static_cast<BYTE>(b)) << 8 |
         static_cast<FOURCC>(static_cast<BYTE>(c)) << 16 | static_cast<FOURCC>(static_cast<BYTE>(d)) << 24;
}

inline constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
inline constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

struct MMCKINFO {
  FOURCC ckid = 0;
  DWORD cksize = 0;
  FOURCC fccType = 0;      // form type of a RIFF or LIST chunk
  DWORD dwDataOffset = 0;  // file offset of the data (of the form type, for RIFF and LIST)
  DWORD dwFlags = 0;
};

struct HMMIO {
  std::uint32_t id = 0;
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(HMMIO, HMMIO) = default;
};

inline constexpr DWORD MMIO_READ = 0x00000000;
inline constexpr DWORD MMIO_ALLOCBUF = 0x00010000;  // accepted; reading is buffered anyway
inline constexpr UINT MMIO_FINDCHUNK = 0x0010;
inline constexpr UINT MMIO_FINDRIFF = 0x0020;
inline constexpr UINT MMIO_FINDLIST = 0x0040;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
inline constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

// Opens an existing file for reading (MMIO_READ, optionally | MMIO_ALLOCBUF); a null handle when it
// cannot be opened or other flags are asked for.
HMMIO mmioOpen(const char* path, DWORD flags);
MMRESULT mmioClose(HMMIO h, UINT flags);
// Reads up to `count` bytes at the current position: the bytes read, 0 at the end, -1 on error.
LONG mmioRead(HMMIO h, char* buffer, LONG count);
// Flags 0: the chunk at the current position. MMIO_FINDCHUNK: the next chunk with ck->ckid.
// MMIO_FINDRIFF / MMIO_FINDLIST: the next RIFF / LIST chunk with form type ck->fccType. The search
// starts at the current position and stays inside `parent` when given. On success `ck` describes
// the chunk and the position is at its data (after the form type for RIFF and LIST).
MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags);
// Moves past the end of the chunk and its pad byte.
MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, UINT flags);

}  // namespace plat
