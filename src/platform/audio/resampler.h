// Rate conversion into the mixer's rate by linear interpolation between neighbouring source frames.
#pragma once
#include <cstdint>
#include "platform/audio/mixer.h"

namespace plat::audio {

struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

// Pulls source frames at `srcRate` and gives frames at kMixRate. The position is exact: each output
// frame advances srcRate / kMixRate source frames, counted in integers. A source of n frames gives
// ceil(n * kMixRate / srcRate) frames.
class LinearResampler {
 public:
  explicit LinearResampler(int srcRate) : srcRate_(srcRate) {}

  // Writes up to `frames` frames into `stereo` (interleaved); `pull(StereoFrame&)` gives the next
  // source frame or returns false at the end of the source. Returns the frames written: fewer than
  // asked only when the source has ended.
  template <class Pull>
  int Render(float* stereo, int frames, Pull&& pull) {
    if (!started_) {
      started_ = true;
      haveA_ = pull(a_);
      haveB_ = haveA_ && pull(b_);
      if (!haveB_) b_ = a_;
    }
    int written = 0;
    while (written < frames && haveA_) {
      const float t = static_cast<float>(phase_) / static_cast<float>(kMixRate);
      stereo[2 * written] = a_.left + (b_.left - a_.left) * t;
      stereo[2 * written + 1] = a_.right + (b_.right - a_.right) * t;
      ++written;
      phase_ += static_cast<std::uint32_t>(srcRate_);
      while (phase_ >= static_cast<std::uint32_t>(kMixRate) && haveA_) {
        phase_ -= kMixRate;
        a_ = b_;
        haveA_ = haveB_;
        if (haveB_) haveB_ = pull(b_);
        if (!haveB_) b_ = a_;
      }
    }
    return written;
  }

 private:
  int srcRate_;
  bool started_ = false;
  bool haveA_ = false;
  bool haveB_ = false;
  StereoFrame a_;
  StereoFrame b_;
  std::uint32_t phase_ = 0;  // position between a and b, in 1/kMixRate of a source frame
};

}  // namespace plat::audio
