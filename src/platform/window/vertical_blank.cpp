#include "platform/window/vertical_blank.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace plat::window {
namespace {

std::int64_t MonotonicNanoseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

void WaitForVerticalBlank() {
  // Ticks are counted from the first call; <chrono> cannot be used with the CP932 execution set.
  static const std::int64_t epoch = MonotonicNanoseconds();
  constexpr std::int64_t kPeriod = 1'000'000'000 / kRefreshRate;
  const std::int64_t next = epoch + ((MonotonicNanoseconds() - epoch) / kPeriod + 1) * kPeriod;
  timespec until{};
  until.tv_sec = static_cast<time_t>(next / 1'000'000'000);
  until.tv_nsec = static_cast<long>(next % 1'000'000'000);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace plat::window
