// The C run-time random generator of the original platform, so replays come out the same:
// state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF; the state is per thread and
// starts at 1.
#pragma once

namespace plat {

// Not named RAND_MAX: <cstdlib> defines that as a macro (with glibc's value).
inline constexpr int CRT_RAND_MAX = 0x7FFF;
void srand(unsigned seed);
int rand();
// The calling thread's generator state (what srand set, advanced by every rand), for state
// records of a replayed run.
unsigned GetRandState();

}  // namespace plat
