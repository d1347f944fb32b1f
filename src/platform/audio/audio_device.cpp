#include "platform/audio/audio_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace plat::audio {
namespace {

std::mutex g_mu;  // guards the globals below and the opening and closing of SDL
std::weak_ptr<AudioDevice> g_device;
int g_noDeviceFaults = 0;
int g_offline = 0;

// While it exists, what the sound libraries print to stderr (ALSA's complaints about a missing
// card while SDL probes its drivers) is dropped.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int nul = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && nul >= 0) ::dup2(nul, STDERR_FILENO);
    if (nul >= 0) ::close(nul);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::string OpenAudioDriverName() {
  std::lock_guard lk(g_mu);
  const std::shared_ptr<AudioDevice> device = g_device.lock();
  return device ? device->DriverName() : std::string();
}

std::shared_ptr<AudioDevice> AudioDevice::Acquire() {
  std::lock_guard lk(g_mu);
  if (auto device = g_device.lock()) return device;
  if (g_offline > 0) {
    auto device = std::make_shared<AudioDevice>(Token{}, "offline");
    g_device = device;
    return device;
  }
  auto device = std::make_shared<AudioDevice>(Token{}, "");
  bool bOpen = false;
  if (g_noDeviceFaults == 0) {
    const QuietStderr quiet;
    bOpen = device->OpenSdl(false);
  }
  if (!bOpen && !device->OpenSdl(true)) {
    std::fprintf(stderr, "audio: no output device, not even the dummy driver: %s\n", SDL_GetError());
    return nullptr;
  }
  g_device = device;
  return device;
}

// Opens the default driver, or the dummy driver when `dummyOnly`. The device asks for float
// stereo at kMixRate; SDL converts to what the hardware takes.
bool AudioDevice::OpenSdl(bool dummyOnly) {
  // The hint overrides SDL_AUDIODRIVER for this one start, and is reset to it afterwards.
  if (dummyOnly) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const bool init = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (dummyOnly) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (!init) return false;

  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kMixPeriod;
  want.callback = &AudioDevice::SdlCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  sdlDevice_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (sdlDevice_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  const char* name = SDL_GetCurrentAudioDriver();
  driver_ = name ? name : "";
  SDL_PauseAudioDevice(sdlDevice_, 0);
  return true;
}

void AudioDevice::SdlCallback(void* self, unsigned char* stream, int len) {
  const int frames = len / static_cast<int>(2 * sizeof(float));
  static_cast<AudioDevice*>(self)->mixer_.Render(reinterpret_cast<float*>(stream), frames);
}

AudioDevice::~AudioDevice() {
  if (sdlDevice_ == 0) return;
  std::lock_guard lk(g_mu);
  SDL_CloseAudioDevice(sdlDevice_);  // returns once the mixer thread has stopped
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user of SDL frees what it keeps
}

bool IsAudioDeviceOpen() {
  std::lock_guard lk(g_mu);
  return !g_device.expired();
}

NoSoundDeviceFault::NoSoundDeviceFault() {
  std::lock_guard lk(g_mu);
  ++g_noDeviceFaults;
}

NoSoundDeviceFault::~NoSoundDeviceFault() {
  std::lock_guard lk(g_mu);
  --g_noDeviceFaults;
}

OfflineAudio::OfflineAudio() {
  {
    std::lock_guard lk(g_mu);
    if (!g_device.expired()) throw std::logic_error("OfflineAudio: an audio device is open already");
    ++g_offline;
  }
  device_ = AudioDevice::Acquire();
}

OfflineAudio::~OfflineAudio() {
  device_.reset();
  std::lock_guard lk(g_mu);
  --g_offline;
}

}  // namespace plat::audio
