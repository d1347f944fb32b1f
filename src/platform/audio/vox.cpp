/*
 * Streams an Ogg Vorbis file into the mixer. Mix asks the resampler for output frames, the
 * resampler pulls source frames from NextFrame, and NextFrame refills chunk_ through Decode when
 * it runs dry. The control calls and Mix share the player's state under the mixer's lock, and Play
 * has no effect until a Load has succeeded. The module calls at the end count the loads of a
 * built-in library and hand out CreateVox only while that count is above zero.
 */
#include "platform/audio/vox.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>
#include "platform/audio/audio_device.h"
#include "platform/audio/resampler.h"
#include "platform/fs/files.h"

namespace plat {
namespace {

using audio::AudioDevice;

// vorbisfile reads through the program's own FILE (opened by plat::OpenFile), which it does not close.
size_t ReadFile(void* out, size_t size, size_t count, void* file) {
  return std::fread(out, size, count, static_cast<std::FILE*>(file));
}
int SeekFile(void* file, ogg_int64_t offset, int whence) {
  return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), whence);
}
long TellFile(void* file) { return std::ftell(static_cast<std::FILE*>(file)); }
constexpr ov_callbacks kFileCallbacks{ReadFile, SeekFile, nullptr, TellFile};

// An open Ogg Vorbis file.
struct OggFile {
  UniqueFile file;
  OggVorbis_File vf{};
  bool open = false;
  int rate = 0;
  // Runs before the members are destroyed, so the decoder is cleared while its FILE is still open.
  // A failed open leaves the flag false, and ov_clear is skipped.
  ~OggFile() {
    if (open) ov_clear(&vf);
  }
};

class VoxPlayer final : public IVox, private audio::MixerVoice {
 public:
  // Attaches in the body, once every field is initialised, because the mixer thread may call Mix
  // at once.
  explicit VoxPlayer(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {
    device_->mixer().Attach(this);
  }
  ~VoxPlayer() override { device_->mixer().Detach(this); }

  int Load(const char* path) override {
    // The old file goes first, so a failed Load leaves nothing to play. The new one is opened and
    // parsed without the lock, which keeps slow file work from holding up the mixer.
    Reset();
    if (!path || !*path) return 0;
    auto ogg = std::make_unique<OggFile>();
    ogg->file = OpenFile(path, "rb");
    if (!ogg->file) return 0;
    if (ov_open_callbacks(ogg->file.get(), &ogg->vf, nullptr, 0, kFileCallbacks) != 0) return 0;
    ogg->open = true;
    const vorbis_info* info = ov_info(&ogg->vf, -1);
    if (!info || info->channels < 1 || info->rate < 1000 || info->rate > 192000) return 0;
    ogg->rate = static_cast<int>(info->rate);
    auto lk = device_->mixer().Lock();
    ogg_.swap(ogg);
    return 1;  // the old file, if any, goes after the lock
  }

  void Play() override {
    auto lk = device_->mixer().Lock();
    if (!ogg_ || ov_pcm_seek(&ogg_->vf, 0) != 0) return;
    // A fresh resampler drops the frames and phase of the last run; with chunk_ emptied as well,
    // nothing old is heard.
    resampler_ = audio::LinearResampler(ogg_->rate);
    chunk_.clear();
    chunkAt_ = 0;
    loopsLeft_ = loopCount_;
    playing_ = true;
  }

  int Stop() override {
    auto lk = device_->mixer().Lock();
    playing_ = false;
    return 0;
  }

  void Reset() override {
    // Declared before the lock so that it is destroyed after it: the file closes with the mixer
    // free to run.
    std::unique_ptr<OggFile> old;
    auto lk = device_->mixer().Lock();
    playing_ = false;
    old.swap(ogg_);
  }

  void SetLoop(int count) override {
    auto lk = device_->mixer().Lock();
    // Only Play reads this, so a change during playback counts from the next Play. A count of 2
    // gives three passes in all.
    loopCount_ = count < 0 ? 0 : count;
  }

  void Destroy() override { delete this; }

 private:
  void Mix(float* stereo, int frames, std::int64_t) override {
    if (!playing_) return;
    float out[2 * audio::kMixPeriod];
    for (int done = 0; done < frames && playing_;) {
      const int want = std::min(frames - done, audio::kMixPeriod);
      // The resampler sees one unbroken run of frames across a loop, so it interpolates from the
      // last frame of a pass to the first of the next.
      const int got = resampler_.Render(out, want, [this](audio::StereoFrame& f) { return NextFrame(f); });
      for (int i = 0; i < 2 * got; ++i) stereo[2 * done + i] += out[i];
      done += got;
      // Set directly, because Stop would lock the mutex that Render already holds.
      if (got < want) playing_ = false;  // the end, after the last loop
    }
  }

  // The next decoded frame; at the end of the file starts it again while loops are left.
  bool NextFrame(audio::StereoFrame& f) {
    if (chunkAt_ == chunk_.size() && !Decode()) return false;
    f.left = chunk_[chunkAt_];
    f.right = chunk_[chunkAt_ + 1];
    chunkAt_ += 2;
    return true;
  }

  bool Decode() {
    chunk_.clear();
    chunkAt_ = 0;
    bool decodedSinceStart = true;  // a loop that gives no sample ends, so an empty file cannot spin
    for (;;) {
      float** pcm = nullptr;
      int section = 0;
      const long n = ov_read_float(&ogg_->vf, &pcm, 1024, &section);
      if (n > 0) {
        const vorbis_info* info = ov_info(&ogg_->vf, section);
        const int channels = info ? info->channels : 1;
        chunk_.resize(2 * static_cast<std::size_t>(n));
        for (long i = 0; i < n; ++i) {
          chunk_[2 * i] = pcm[0][i];
          // A mono source gives its one channel to both sides; channels past the second are
          // dropped.
          chunk_[2 * i + 1] = pcm[channels > 1 ? 1 : 0][i];
        }
        return true;
      }
      // A gap in the data is not the end of the file; reading goes on after it.
      if (n == OV_HOLE) continue;
      if (n < 0 || loopsLeft_ == 0 || !decodedSinceStart) return false;
      if (ov_pcm_seek(&ogg_->vf, 0) != 0) return false;
      if (loopsLeft_ != kVoxLoopEndless) --loopsLeft_;
      decodedSinceStart = false;
    }
  }

  std::shared_ptr<AudioDevice> device_;  // first member: outlives the detach in the destructor
  // Under the mixer lock:
  std::unique_ptr<OggFile> ogg_;
  int loopCount_ = 0;
  int loopsLeft_ = 0;
  bool playing_ = false;
  audio::LinearResampler resampler_{audio::kMixRate};
  std::vector<float> chunk_;  // decoded stereo frames
  std::size_t chunkAt_ = 0;
};

constexpr std::uint32_t kVoxModule = 1;
std::mutex g_moduleMu;
int g_voxLoads = 0;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

IVox* CreateVox() {
  std::shared_ptr<AudioDevice> device = AudioDevice::Acquire();
  if (!device) return nullptr;
  return new VoxPlayer(std::move(device));
}

HMODULE LoadLibrary(const char* name) {
  if (!name || !EqualsIgnoringCase(name, "Vox.dll")) return {};
  std::lock_guard lk(g_moduleMu);
  ++g_voxLoads;
  return HMODULE{kVoxModule};
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module.id != kVoxModule || !name || std::string_view(name) != "CreateVox") return nullptr;
  std::lock_guard lk(g_moduleMu);
  if (g_voxLoads == 0) return nullptr;
  return reinterpret_cast<FARPROC>(&CreateVox);
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard lk(g_moduleMu);
  if (module.id != kVoxModule || g_voxLoads == 0) return FALSE;
  // Players already made keep working when this reaches zero; the count only decides whether
  // GetProcAddress answers.
  --g_voxLoads;
  return TRUE;
}

}  // namespace plat
