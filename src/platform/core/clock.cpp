/*
 * Gives the time in milliseconds, from the monotonic clock or, while a FakeClock exists, from a
 * value that all threads share through two atomics.
 */
#include "platform/core/clock.h"

#include <atomic>
#include <cstdint>
#include <ctime>

namespace plat {
namespace {
std::atomic<bool> g_fakeActive{false};
std::atomic<DWORD> g_fakeNow{0};
}  // namespace

DWORD timeGetTime() {
  if (g_fakeActive.load(std::memory_order_acquire)) return g_fakeNow.load(std::memory_order_acquire);
  // The monotonic clock counts from boot, as the original clock does; keep the low 32 bits.
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // Worked out in 64 bits and cut only on return: 4294967 s and 300 ms make 4294967300, which
  // returns as 4.
  const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

UINT timeBeginPeriod(UINT /*ms*/) { return 0; }
UINT timeEndPeriod(UINT /*ms*/) { return 0; }

FakeClock::FakeClock(DWORD start) {
  // The value is stored before the flag, so a thread that sees the flag set also sees the start
  // time.
  g_fakeNow.store(start, std::memory_order_release);
  g_fakeActive.store(true, std::memory_order_release);
}

FakeClock::~FakeClock() { g_fakeActive.store(false, std::memory_order_release); }

void FakeClock::Set(DWORD now) { g_fakeNow.store(now, std::memory_order_release); }
void FakeClock::Advance(DWORD ms) { g_fakeNow.fetch_add(ms, std::memory_order_acq_rel); }
DWORD FakeClock::Now() const { return g_fakeNow.load(std::memory_order_acquire); }

}  // namespace plat
