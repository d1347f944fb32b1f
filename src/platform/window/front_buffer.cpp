/*
 * Hands finished pictures from the drawing thread to the displaying one through a single slot
 * under a mutex. SubmitFrame swaps a picture in and raises the serial; TakeNewFrame compares that
 * serial with the reader's own and copies only when they differ, so a frame replaced in between is
 * skipped.
 */
#include "platform/window/front_buffer.h"

#include <mutex>

namespace plat::window {
namespace {

struct FrontBuffer {
  std::mutex mu;
  Frame latest;  // guarded by mu
};

FrontBuffer& Front() {
  static FrontBuffer* front = new FrontBuffer;  // never destroyed: threads may present at exit
  return *front;
}

}  // namespace

void SubmitFrame(std::vector<std::uint32_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return;
  FrontBuffer& f = Front();
  std::lock_guard lock(f.mu);
  // Swapping keeps the lock short. The caller gets the previous pixels back, which may be empty or
  // of another size.
  f.latest.pixels.swap(pixels);
  f.latest.width = width;
  f.latest.height = height;
  ++f.latest.serial;
}

Frame LastPresentedFrame() {
  FrontBuffer& f = Front();
  std::lock_guard lock(f.mu);
  return f.latest;
}

std::uint64_t PresentedFrameSerial() {
  FrontBuffer& f = Front();
  std::lock_guard lock(f.mu);
  return f.latest.serial;
}

void ClearPresentedFrames() {
  FrontBuffer& f = Front();
  std::lock_guard lock(f.mu);
  f.latest = Frame{};
}

bool TakeNewFrame(Frame* out) {
  FrontBuffer& f = Front();
  std::lock_guard lock(f.mu);
  if (f.latest.serial == 0 || f.latest.serial == out->serial) return false;
  out->width = f.latest.width;
  out->height = f.latest.height;
  out->serial = f.latest.serial;
  // Reuses the memory out already has, so frames of one size need no new allocation.
  out->pixels.assign(f.latest.pixels.begin(), f.latest.pixels.end());
  return true;
}

}  // namespace plat::window
