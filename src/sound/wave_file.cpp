/*
 * Reads a PCM WAVE file into memory through the mmio functions. LoadWaveFile descends into the
 * RIFF form, reads and checks the format chunk, then reads the data chunk whole. The result is
 * emptied at the start and filled only after every step has succeeded, so a failed load leaves it
 * empty.
 */
#include "sound/wave_file.h"

#include <algorithm>
#include <new>
#include "platform/audio/mmio.h"

namespace {

// Closes the file on every way out.
class MmioFile {
 public:
  explicit MmioFile(const char* szPath) : h_(plat::mmioOpen(szPath, plat::MMIO_READ | plat::MMIO_ALLOCBUF)) {}
  ~MmioFile() {
    if (h_) plat::mmioClose(h_, 0);
  }
  MmioFile(const MmioFile&) = delete;
  MmioFile& operator=(const MmioFile&) = delete;
  plat::HMMIO get() const { return h_; }

 private:
  plat::HMMIO h_;
};

// mmioRead returns the bytes read, or -1 on error, so a truncated file fails here too.
bool ReadExactly(plat::HMMIO h, void* out, plat::DWORD bytes) {
  return plat::mmioRead(h, static_cast<char*>(out), static_cast<plat::LONG>(bytes)) == static_cast<plat::LONG>(bytes);
}

// PCM with at least one channel, a rate, and 8 or 16 bits a sample.
bool IsPlayablePcm(const plat::WAVEFORMATEX& wfx) {
  return wfx.wFormatTag == plat::WAVE_FORMAT_PCM && wfx.nChannels != 0 && wfx.nSamplesPerSec != 0 &&
         (wfx.wBitsPerSample == 8 || wfx.wBitsPerSample == 16);
}

}  // namespace

bool LoadWaveFile(const char* szFileName, WAVEDATA& wave) {
  FreeWaveData(wave);
  MmioFile file(szFileName);
  const plat::HMMIO h = file.get();
  if (!h) return false;

  plat::MMCKINFO riff;
  riff.fccType = plat::mmioFOURCC('W', 'A', 'V', 'E');
  if (plat::mmioDescend(h, &riff, nullptr, plat::MMIO_FINDRIFF) != plat::MMSYSERR_NOERROR) return false;

  plat::MMCKINFO chunk;
  chunk.ckid = plat::mmioFOURCC('f', 'm', 't', ' ');
  if (plat::mmioDescend(h, &chunk, &riff, plat::MMIO_FINDCHUNK) != plat::MMSYSERR_NOERROR) return false;
  plat::WAVEFORMATEX wfx;
  // A plain PCM format chunk has 16 bytes and no cbSize field; a longer one is cut to the
  // structure's size.
  const plat::DWORD cbFormat = std::min<plat::DWORD>(chunk.cksize, sizeof wfx);
  if (!ReadExactly(h, &wfx, cbFormat) || !IsPlayablePcm(wfx)) return false;
  // Leaves the format chunk, so that the search for the data chunk starts at a chunk boundary.
  if (plat::mmioAscend(h, &chunk, 0) != plat::MMSYSERR_NOERROR) return false;

  chunk = plat::MMCKINFO{};
  chunk.ckid = plat::mmioFOURCC('d', 'a', 't', 'a');
  if (plat::mmioDescend(h, &chunk, &riff, plat::MMIO_FINDCHUNK) != plat::MMSYSERR_NOERROR) return false;
  std::vector<plat::BYTE> samples;
  try {
    samples.resize(chunk.cksize);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // An empty data chunk is accepted: the load succeeds with no samples.
  if (chunk.cksize != 0 && !ReadExactly(h, samples.data(), chunk.cksize)) return false;

  wave.wfx = wfx;
  wave.samples = std::move(samples);
  return true;
}

void FreeWaveData(WAVEDATA& wave) {
  wave.wfx = plat::WAVEFORMATEX{};
  // Swapping with a temporary gives the memory back; clear() would keep the capacity.
  std::vector<plat::BYTE>().swap(wave.samples);
}
