// Planted for the generator check: one allowed call and two refused ones.
#include <cstdlib>
#include "platform/core/crt_random.h"

int Allowed() { return plat::rand(); }  // not reported
int Refused() { return std::rand(); }
void RefusedSeed() { srand(7); }
