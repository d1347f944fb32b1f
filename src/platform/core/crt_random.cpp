/*
 * Steps one linear congruential state per thread, so seeding or drawing in one thread leaves the
 * others' sequences alone; from state 1, rand moves to 2745024 and returns 41.
 */
#include "platform/core/crt_random.h"

#include <cstdint>

namespace plat {
namespace {
thread_local std::uint32_t t_randState = 1;
}

void srand(unsigned seed) { t_randState = seed; }

int rand() {
  t_randState = t_randState * 214013u + 2531011u;
  return static_cast<int>((t_randState >> 16) & 0x7FFFu);
}

unsigned GetRandState() { return t_randState; }

}  // namespace plat
