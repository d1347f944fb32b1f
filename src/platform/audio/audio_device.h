// The one audio output of the program. DirectSound, the Ogg players and the MIDI streams each hold
// a share of it: the device opens with the first share and closes when the last one is released.
// When no real driver can be opened (no sound card), SDL's dummy driver is used, so opening never
// fails for want of hardware.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/audio/mixer.h"

namespace plat::audio {

class AudioDevice {
 public:
  // The open device, opened now when there is none; null only when not even the dummy driver opens.
  static std::shared_ptr<AudioDevice> Acquire();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  Mixer& mixer() { return mixer_; }
  // The SDL driver in use ("dummy" without a sound card), or "offline" (OfflineAudio).
  const std::string& DriverName() const { return driver_; }

  struct Token {};  // only Acquire makes devices
  AudioDevice(Token, std::string driver) : driver_(std::move(driver)) {}

 private:
  bool OpenSdl(bool dummyOnly);
  static void SdlCallback(void* self, unsigned char* stream, int len);

  Mixer mixer_;
  std::string driver_;
  unsigned sdlDevice_ = 0;
};

// True while a device is open.
bool IsAudioDeviceOpen();
// The driver of the open device ("dummy": the sound is silent), or empty when none is open.
std::string OpenAudioDriverName();

// Fault switch for tests: while one exists, the real drivers count as absent (as on a machine
// without a sound card).
class NoSoundDeviceFault {
 public:
  NoSoundDeviceFault();
  ~NoSoundDeviceFault();
  NoSoundDeviceFault(const NoSoundDeviceFault&) = delete;
  NoSoundDeviceFault& operator=(const NoSoundDeviceFault&) = delete;
};

// For tests: while one exists, the device is opened without SDL and nothing mixes by itself; the
// test pulls the mix with render. Must be made while no device is open (std::logic_error otherwise).
class OfflineAudio {
 public:
  OfflineAudio();
  ~OfflineAudio();
  OfflineAudio(const OfflineAudio&) = delete;
  OfflineAudio& operator=(const OfflineAudio&) = delete;
  // The next `frames` frames of the mix, interleaved stereo.
  std::vector<float> render(int frames) { return device_->mixer().render(frames); }
  Mixer& mixer() { return device_->mixer(); }

 private:
  std::shared_ptr<AudioDevice> device_;
};

}  // namespace plat::audio
