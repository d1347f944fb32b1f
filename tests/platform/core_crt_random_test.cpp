#include <gtest/gtest.h>

#include <thread>
#include <vector>
#include "platform/core/crt_random.h"

namespace plat {
namespace {

std::vector<int> Draw(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(rand());
  return v;
}

const std::vector<int> kSeed1 = {41, 18467, 6334, 26500, 19169};

TEST(CrtRandomTest, KnownSequences) {
  srand(1);
  EXPECT_EQ(Draw(5), kSeed1);
  srand(0);
  EXPECT_EQ(rand(), 38);
  srand(1);
  EXPECT_EQ(Draw(5), kSeed1);  // reseeding restarts the sequence
}

TEST(CrtRandomTest, StatePerThreadStartsAtOne) {
  srand(12345);
  const std::vector<int> mine = Draw(3);
  std::vector<int> other;
  std::thread([&] { other = Draw(5); }).join();
  EXPECT_EQ(other, kSeed1);
  srand(12345);
  EXPECT_EQ(Draw(3), mine);
  std::thread([&] {
    srand(99);
    Draw(10);
  }).join();
  EXPECT_NE(Draw(5), kSeed1);  // untouched by the other thread's srand
}

// The state read is the seed, then each step of the formula; another thread's draws leave it.
TEST(CrtRandomTest, StateReadFollowsTheFormula) {
  srand(7);
  EXPECT_EQ(GetRandState(), 7u);
  unsigned expected = 7u;
  for (int i = 0; i < 3; ++i) {
    const int r = rand();
    expected = expected * 214013u + 2531011u;
    EXPECT_EQ(GetRandState(), expected);
    EXPECT_EQ(r, static_cast<int>((expected >> 16) & 0x7FFFu));
  }
  std::thread([] { Draw(4); }).join();
  EXPECT_EQ(GetRandState(), expected);
}

TEST(CrtRandomTest, ResultsStayInRange) {
  srand(0xFFFFFFFFu);
  for (const int r : Draw(1000)) {
    EXPECT_GE(r, 0);
    EXPECT_LE(r, CRT_RAND_MAX);
  }
}

}  // namespace
}  // namespace plat
