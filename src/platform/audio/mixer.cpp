/*
 * Sums the attached voices into one stereo block and clamps the result. One mutex covers the voice
 * list and the frame counter and is held through each voice's Mix, so Detach waits for a mix in
 * progress.
 */
#include "platform/audio/mixer.h"

#include <algorithm>

namespace plat::audio {

void Mixer::Attach(MixerVoice* voice) {
  std::lock_guard lk(mu_);
  voices_.push_back(voice);
}

void Mixer::Detach(MixerVoice* voice) {
  std::lock_guard lk(mu_);
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::Render(float* stereo, int frames) {
  std::fill(stereo, stereo + 2 * static_cast<std::ptrdiff_t>(frames), 0.0f);
  std::lock_guard lk(mu_);
  for (MixerVoice* voice : voices_) voice->Mix(stereo, frames, frames_);
  frames_ += frames;
  // Clamping waits for the full sum: 0.75 + 0.5 - 0.5 comes out as 0.75, where clamping after each
  // voice would give 0.5.
  for (float* s = stereo; s != stereo + 2 * static_cast<std::ptrdiff_t>(frames); ++s) *s = std::clamp(*s, -1.0f, 1.0f);
}

std::vector<float> Mixer::render(int frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(std::max(frames, 0)));
  if (frames > 0) Render(out.data(), frames);
  return out;
}

std::int64_t Mixer::FramesRendered() {
  std::lock_guard lk(mu_);
  return frames_;
}

}  // namespace plat::audio
