// The software mixer behind the one audio device: every sound source is a voice that adds its
// frames into a stereo float buffer at kMixRate. The device's mixer thread calls Render; tests call
// render(frames) themselves (OfflineAudio, audio_device.h).
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

namespace plat::audio {

inline constexpr int kMixRate = 44100;    // frames per second
inline constexpr int kMixPeriod = 1024;   // frames the device asks for at a time

// A sound source. Mix is called with the mixer's lock held; everything a voice shares with the
// threads that control it is changed under that same lock (Mixer::Lock).
class MixerVoice {
 public:
  virtual ~MixerVoice() = default;
  // Adds `frames` stereo frames into `stereo` (interleaved left, right). `firstFrame` is the
  // mixer's frame counter at stereo[0].
  virtual void Mix(float* stereo, int frames, std::int64_t firstFrame) = 0;
};

class Mixer {
 public:
  Mixer() = default;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Once Detach returns, the voice is not called again.
  void Attach(MixerVoice* voice);
  void Detach(MixerVoice* voice);
  [[nodiscard]] std::unique_lock<std::mutex> Lock() { return std::unique_lock(mu_); }

  // Overwrites `frames` stereo frames with the mix, clamped to -1..1.
  void Render(float* stereo, int frames);
  // The next `frames` frames as interleaved stereo.
  std::vector<float> render(int frames);
  // Frames rendered so far: the frame the next Render starts at.
  std::int64_t FramesRendered();
  // The same, with the lock held (inside Mix: the frame of the period being mixed).
  std::int64_t FramesRenderedLocked() const { return frames_; }

 private:
  std::mutex mu_;
  std::vector<MixerVoice*> voices_;
  std::int64_t frames_ = 0;
};

}  // namespace plat::audio
