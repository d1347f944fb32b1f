/*
 * Walks the chunks of a RIFF file through a handle that stands for an open FILE and its size.
 * mmioOpen measures the file and registers it; mmioDescend finds a chunk and leaves the FILE at
 * its data, mmioRead goes on from there, and mmioAscend uses the offset and size that mmioDescend
 * recorded to jump past the chunk. The file position carries over from call to call, so their
 * order matters, and a mutex per file keeps each seek together with its read.
 */
#include "platform/audio/mmio.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include "platform/core/handle_table.h"
#include "platform/fs/files.h"

namespace plat {
namespace {

struct RiffFile {
  UniqueFile file;
  std::uint64_t size = 0;
  std::mutex mu;  // one call at a time on a handle
};

HandleTable<RiffFile, HMMIO>& Files() {
  static HandleTable<RiffFile, HMMIO> table;
  return table;
}

// Tests the whole range against the file size first, so a header cut off by the end fails without
// moving the position.
bool ReadAt(RiffFile& f, std::uint64_t at, void* out, std::size_t n) {
  if (at + n > f.size) return false;
  if (std::fseek(f.file.get(), static_cast<long>(at), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, f.file.get()) == n;
}

DWORD Le32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

bool IsContainer(FOURCC id) { return id == FOURCC_RIFF || id == FOURCC_LIST; }

}  // namespace

HMMIO mmioOpen(const char* path, DWORD flags) {
  if (!path || (flags & ~MMIO_ALLOCBUF) != MMIO_READ) return {};
  auto f = std::make_shared<RiffFile>();
  f->file = OpenFile(path, "rb");
  if (!f->file || std::fseek(f->file.get(), 0, SEEK_END) != 0) return {};
  const long size = std::ftell(f->file.get());
  if (size < 0 || std::fseek(f->file.get(), 0, SEEK_SET) != 0) return {};
  f->size = static_cast<std::uint64_t>(size);
  return Files().Add(std::move(f));
}

// Taking the handle out drops the table's reference; the FILE closes once any call still holding
// it has returned.
MMRESULT mmioClose(HMMIO h, UINT) { return Files().Take(h) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE; }

LONG mmioRead(HMMIO h, char* buffer, LONG count) {
  const std::shared_ptr<RiffFile> f = Files().Find(h);
  if (!f || !buffer || count < 0) return -1;
  std::lock_guard lk(f->mu);
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(count), f->file.get());
  if (got < static_cast<std::size_t>(count) && std::ferror(f->file.get())) return -1;
  return static_cast<LONG>(got);
}

MMRESULT mmioDescend(HMMIO h, MMCKINFO* ck, const MMCKINFO* parent, UINT flags) {
  const std::shared_ptr<RiffFile> f = Files().Find(h);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!ck) return MMSYSERR_INVALPARAM;
  std::lock_guard lk(f->mu);
  const long here = std::ftell(f->file.get());
  if (here < 0) return MMIOERR_CANNOTSEEK;
  std::uint64_t pos = static_cast<std::uint64_t>(here);
  std::uint64_t end = f->size;
  // Widened to 64 bits before adding, so a huge cksize cannot wrap round to a small end.
  if (parent) end = std::min<std::uint64_t>(end, std::uint64_t{parent->dwDataOffset} + parent->cksize);

  const FOURCC wantId = (flags & MMIO_FINDRIFF) ? FOURCC_RIFF : (flags & MMIO_FINDLIST) ? FOURCC_LIST : ck->ckid;
  const bool byId = (flags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
  const bool byType = (flags & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
  while (pos + 8 <= end) {
    BYTE header[12];
    if (!ReadAt(*f, pos, header, 8)) return MMIOERR_CHUNKNOTFOUND;
    const FOURCC id = Le32(header);
    const DWORD size = Le32(header + 4);
    const std::uint64_t data = pos + 8;
    FOURCC type = 0;
    const bool container = IsContainer(id);
    if (container) {
      if (data + 4 > end || !ReadAt(*f, data, header + 8, 4)) return MMIOERR_CHUNKNOTFOUND;
      type = Le32(header + 8);
    }
    if (!byId || (id == wantId && (!byType || type == ck->fccType))) {
      // Only a plain chunk must fit in the file. An oversized container is accepted, since
      // searches inside it are cut off at the file size, but its size must still cover the 4-byte
      // form type.
      if (!container && data + size > f->size) return MMIOERR_CANNOTREAD;  // truncated
      if (container && size < 4) return MMIOERR_CANNOTREAD;
      const std::uint64_t at = container ? data + 4 : data;
      if (std::fseek(f->file.get(), static_cast<long>(at), SEEK_SET) != 0) return MMIOERR_CANNOTSEEK;
      ck->ckid = id;
      ck->cksize = size;
      ck->fccType = type;
      // Stays at the form type although the position is 4 bytes further on, because cksize counts
      // the form type and mmioAscend adds the two.
      ck->dwDataOffset = static_cast<DWORD>(data);
      ck->dwFlags = 0;
      return MMSYSERR_NOERROR;
    }
    // Odd sizes carry a pad byte: a 5-byte chunk at 12 has its data at 20 and the next header at
    // 26.
    pos = data + size + (size & 1);
  }
  return MMIOERR_CHUNKNOTFOUND;
}

MMRESULT mmioAscend(HMMIO h, MMCKINFO* ck, UINT) {
  const std::shared_ptr<RiffFile> f = Files().Find(h);
  if (!f) return MMSYSERR_INVALHANDLE;
  if (!ck) return MMSYSERR_INVALPARAM;
  std::lock_guard lk(f->mu);
  const std::uint64_t end = std::uint64_t{ck->dwDataOffset} + ck->cksize + (ck->cksize & 1);
  if (end > 0x7FFFFFFF || std::fseek(f->file.get(), static_cast<long>(end), SEEK_SET) != 0) return MMIOERR_CANNOTSEEK;
  return MMSYSERR_NOERROR;
}

}  // namespace plat
