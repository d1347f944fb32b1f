/*
 * Plays DirectSound-style buffers through the program's shared software mixer. A caller writes raw
 * PCM bytes between Lock and Unlock; Unlock converts the whole buffer to stereo float at the mixer
 * rate, and Mix adds those samples to the output. Duplicates share the bytes and converted
 * samples, but each has its own position, volume and play state. The mixer's lock guards what Mix
 * reads, while the raw bytes stay with the calling thread. New bytes are therefore heard only
 * after Unlock.
 */
#include "platform/audio/dsound.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>
#include "platform/audio/audio_device.h"
#include "platform/audio/resampler.h"
#include "platform/core/messages.h"

namespace plat {
namespace {

using audio::AudioDevice;
using audio::kMixRate;

// Convert relies on these limits: it steps through the bytes by nBlockAlign and divides by the
// rate, so neither may be 0 or disagree with the sample size. 16-bit stereo must have a block of
// 4.
bool IsPlayableFormat(const WAVEFORMATEX& f) {
  return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
         (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
         f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// Volume is in hundredths of a decibel: 0 gives 1.0 and -2000 gives 0.1. The minimum is made
// exactly 0, as the formula would leave a faint rest.
float Gain(LONG volume) { return volume <= DSBVOLUME_MIN ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0)); }

// The bytes of a secondary buffer and their conversion, shared by its duplicates.
struct SampleData {
  WAVEFORMATEX format;
  std::vector<BYTE> bytes;  // written through Lock by the owning thread only
  // Never null once a buffer exists: creation fails without it and Unlock swaps in only a finished
  // conversion. Mix depends on this.
  std::shared_ptr<const std::vector<float>> mixed;  // swapped under the mixer lock
};

// The buffer's bytes as stereo float at the mixer rate; null when that does not fit in memory.
std::shared_ptr<const std::vector<float>> Convert(const SampleData& data) {
  const WAVEFORMATEX& f = data.format;
  const std::uint64_t frames = data.bytes.size() / f.nBlockAlign;
  // Rounded up so that a last partial frame keeps its place: 3 frames at twice the mixer rate need
  // 1.5, so 2. Bytes after the last whole block are left out.
  const std::uint64_t mixed = (frames * kMixRate + f.nSamplesPerSec - 1) / f.nSamplesPerSec;
  // The resampler counts frames in an int.
  if (mixed > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return nullptr;
  std::shared_ptr<std::vector<float>> out;
  try {
    out = std::make_shared<std::vector<float>>(2 * mixed);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const BYTE* p = data.bytes.data();
  std::uint64_t next = 0;
  auto sample = [&](std::uint64_t at) {
    // 8-bit samples are unsigned around 128: 0 becomes -1.0 and 128 silence. 16-bit samples are
    // signed, low byte first: the bytes 00 80 become -1.0.
    if (f.wBitsPerSample == 8) return (static_cast<float>(p[at]) - 128.0f) / 128.0f;
    return static_cast<float>(static_cast<std::int16_t>(p[at] | p[at + 1] << 8)) / 32768.0f;
  };
  audio::LinearResampler resampler(static_cast<int>(f.nSamplesPerSec));
  const int written = resampler.Render(out->data(), static_cast<int>(mixed), [&](audio::StereoFrame& fr) {
    if (next == frames) return false;
    const std::uint64_t at = next++ * f.nBlockAlign;
    fr.left = sample(at);
    fr.right = f.nChannels == 2 ? sample(at + f.wBitsPerSample / 8) : fr.left;
    return true;
  });
  // Cut to what the resampler delivered, because Mix takes the sound's length from this size.
  out->resize(2 * static_cast<std::size_t>(written));
  return out;
}

// Carries no sound and keeps no state. SetFormat only checks the format, since the output format
// is the mixer's own.
class PrimaryBuffer final : public IDirectSoundBuffer {
 public:
  HRESULT SetFormat(const WAVEFORMATEX* f) override {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM || (f->nChannels != 1 && f->nChannels != 2) ||
        (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nSamplesPerSec < DSBFREQUENCY_MIN ||
        f->nSamplesPerSec > DSBFREQUENCY_MAX)
      return DSERR_BADFORMAT;
    return DS_OK;
  }
  HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT Play(DWORD, DWORD, DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT Stop() override { return DSERR_INVALIDCALL; }
  HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT GetCurrentPosition(DWORD*, DWORD*) override { return DSERR_INVALIDCALL; }
  HRESULT SetVolume(LONG) override { return DSERR_INVALIDCALL; }
  HRESULT GetVolume(LONG*) override { return DSERR_INVALIDCALL; }
  HRESULT GetStatus(DWORD*) override { return DSERR_INVALIDCALL; }
};

class SecondaryBuffer final : public IDirectSoundBuffer, private audio::MixerVoice {
 public:
  SecondaryBuffer(std::shared_ptr<AudioDevice> device, std::shared_ptr<SampleData> data, DWORD caps, LONG volume)
      : device_(std::move(device)), data_(std::move(data)), caps_(caps), volume_(volume), gain_(Gain(volume)) {
    // Comes after all members are set, as the mixer may call Mix from its own thread from here on.
    device_->mixer().Attach(this);
  }
  ~SecondaryBuffer() override { device_->mixer().Detach(this); }

  const std::shared_ptr<SampleData>& data() const { return data_; }
  DWORD caps() const { return caps_; }
  LONG volume() {
    auto lk = device_->mixer().Lock();
    return volume_;
  }

  HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }

  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
               DWORD flags) override {
    // No mixer lock is needed, because Mix reads the converted samples and not these bytes. A
    // range past the end wraps: size 1000, offset 900 and 300 bytes give 100 bytes at 900 and 200
    // at the start.
    const DWORD size = static_cast<DWORD>(data_->bytes.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
      offset = 0;
      bytes = size;
    }
    if (!part1 || !bytes1 || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    const DWORD first = std::min(bytes, size - offset);
    *part1 = data_->bytes.data() + offset;
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? data_->bytes.data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    if (first < bytes && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  HRESULT Unlock(void*, DWORD, void*, DWORD) override {
    // The whole buffer is converted, whatever part was locked, and before the lock is taken so
    // that mixing isn't held up. On failure the old sound stays.
    std::shared_ptr<const std::vector<float>> mixed = Convert(*data_);
    if (!mixed) return DSERR_OUTOFMEMORY;
    auto lk = device_->mixer().Lock();
    // The old samples end up in the local pointer, which is destroyed after the lock is released,
    // so freeing them doesn't delay the mixer either.
    data_->mixed.swap(mixed);
    return DS_OK;
  }

  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    auto lk = device_->mixer().Lock();
    // The position is left alone: play resumes where Stop left it, and a call during play changes
    // only the looping.
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }

  HRESULT Stop() override {
    auto lk = device_->mixer().Lock();
    playing_ = false;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD position) override {
    const WAVEFORMATEX& f = data_->format;
    if (position >= data_->bytes.size()) return DSERR_INVALIDPARAM;
    const std::uint64_t frame = position / f.nBlockAlign;
    auto lk = device_->mixer().Lock();
    // Rounding up here matches the rounding down in GetCurrentPosition. At two thirds of the mixer
    // rate, frame 1 maps to 1.5, so 2, and reads back as 1.33, so 1; rounding down would read back
    // 0.
    pos_ = static_cast<std::size_t>((frame * kMixRate + f.nSamplesPerSec - 1) / f.nSamplesPerSec);
    return DS_OK;
  }

  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    const WAVEFORMATEX& f = data_->format;
    std::uint64_t pos;
    {
      auto lk = device_->mixer().Lock();
      pos = pos_;
    }
    const DWORD size = static_cast<DWORD>(data_->bytes.size());
    // The frame number is cut to a whole number before it is multiplied by the block size, so the
    // result falls on a frame boundary.
    const DWORD bytes = static_cast<DWORD>(pos * f.nSamplesPerSec / kMixRate * f.nBlockAlign);
    const DWORD ahead = static_cast<DWORD>(std::uint64_t{audio::kMixPeriod} * f.nSamplesPerSec / kMixRate) * f.nBlockAlign;
    if (play) *play = std::min(bytes, size);
    // The write cursor runs one mix period ahead of the play cursor and wraps at the end of the
    // buffer.
    if (write) *write = (std::min(bytes, size) + ahead) % size;
    return DS_OK;
  }

  HRESULT SetVolume(LONG volume) override {
    if (!(caps_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    auto lk = device_->mixer().Lock();
    volume_ = volume;
    // Worked out once here, so that Mix needn't raise a power on each call.
    gain_ = Gain(volume);
    return DS_OK;
  }

  HRESULT GetVolume(LONG* volume) override {
    if (!(caps_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (!volume) return DSERR_INVALIDPARAM;
    auto lk = device_->mixer().Lock();
    *volume = volume_;
    return DS_OK;
  }

  HRESULT GetStatus(DWORD* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    auto lk = device_->mixer().Lock();
    *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
  }

 private:
  // Adds to the samples already in the output, so the voices sum. It takes no lock itself and
  // counts on the mixer holding it.
  void Mix(float* stereo, int frames, std::int64_t) override {
    if (!playing_) return;
    const std::vector<float>& mixed = *data_->mixed;
    const std::size_t length = mixed.size() / 2;
    if (pos_ >= length) {  // set to the very end
      pos_ = 0;
      if (!looping_ || length == 0) {
        playing_ = false;
        return;
      }
    }
    for (int i = 0; i < frames; ++i) {
      stereo[2 * i] += mixed[2 * pos_] * gain_;
      stereo[2 * i + 1] += mixed[2 * pos_ + 1] * gain_;
      // With length 5, position 3 and 4 frames to fill, a looping sound plays 3, 4, 0, 1 and
      // stands at 2. One that doesn't loop plays 3 and 4, then stops, rewound to 0 for the next
      // Play.
      if (++pos_ == length) {
        pos_ = 0;
        if (!looping_) break;
      }
    }
    if (pos_ == 0 && !looping_) playing_ = false;
  }

  std::shared_ptr<AudioDevice> device_;  // first member: outlives the detach in the destructor
  std::shared_ptr<SampleData> data_;
  DWORD caps_;
  // Under the mixer lock:
  LONG volume_;
  float gain_;
  bool playing_ = false;
  bool looping_ = false;
  std::size_t pos_ = 0;  // in frames of the converted samples
};

// Each secondary buffer gets its own share of the device, so it can go on playing after this
// object is released.
class DirectSound final : public IDirectSound {
 public:
  explicit DirectSound(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {}

  HRESULT SetCooperativeLevel(HWND hWnd, DWORD level) override {
    // The level is checked but not stored; it has no effect on the sound.
    if (!IsWindow(hWnd) || (level != DSSCL_NORMAL && level != DSSCL_PRIORITY)) return DSERR_INVALIDPARAM;
    return DS_OK;
  }

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      *buffer = new (std::nothrow) PrimaryBuffer;
      return *buffer ? DS_OK : DSERR_OUTOFMEMORY;
    }
    if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (!IsPlayableFormat(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    try {
      auto data = std::make_shared<SampleData>();
      data->format = *desc->lpwfxFormat;
      // Silence is the middle value 0x80 for unsigned 8-bit samples and 0 for signed 16-bit ones.
      // Converting it at once lets Play work before the first Lock.
      data->bytes.assign(desc->dwBufferBytes, desc->lpwfxFormat->wBitsPerSample == 8 ? BYTE{0x80} : BYTE{0});
      data->mixed = Convert(*data);
      if (!data->mixed) return DSERR_OUTOFMEMORY;
      *buffer = new SecondaryBuffer(device_, std::move(data), desc->dwFlags, DSBVOLUME_MAX);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
  }

  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override {
    if (!duplicate) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    auto* source = dynamic_cast<SecondaryBuffer*>(original);
    // The cast gives null both for a null original and for a primary buffer; the two get different
    // error codes.
    if (!source) return original ? DSERR_INVALIDCALL : DSERR_INVALIDPARAM;
    *duplicate = new (std::nothrow) SecondaryBuffer(device_, source->data(), source->caps(), source->volume());
    return *duplicate ? DS_OK : DSERR_OUTOFMEMORY;
  }

 private:
  std::shared_ptr<AudioDevice> device_;
};

}  // namespace

ULONG DirectSoundObject::AddRef() { return ++refs_; }

ULONG DirectSoundObject::Release() {
  // The count is copied first, because refs_ is gone after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT DirectSoundCreate(IDirectSound** ds) {
  if (!ds) return DSERR_INVALIDPARAM;
  *ds = nullptr;
  // A second call makes another object on the same open device.
  std::shared_ptr<AudioDevice> device = AudioDevice::Acquire();
  if (!device) return DSERR_NODRIVER;
  *ds = new (std::nothrow) DirectSound(std::move(device));
  return *ds ? DS_OK : DSERR_OUTOFMEMORY;
}

}  // namespace plat
