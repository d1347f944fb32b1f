// The byte-string helpers: the cut at the first zero byte, and StrMid's start and count rules.
#include <gtest/gtest.h>

#include <string>

#include "base/text_helpers.h"

namespace {

TEST(TextHelpers, FixLengthCutsAtTheFirstZeroByte) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The explicit lengths keep the bytes after a zero in the input: the 7 bytes of the third case
  // are cut to "ab", with result 2.
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {std::string("ab\0cd\0e", 7), "ab"},
      {std::string("\0abc", 4), ""},
      {std::string(6000, 'x'), std::string(6000, 'x')},  // no work buffer bounds the length
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(StrFixLength(s), static_cast<int>(c.out.size()));
    EXPECT_EQ(s, c.out);
  }
}

TEST(TextHelpers, MidTakesItsStartAndCount) {
  struct Case {
    int nStart, nCount;
    const char* szOut;
  };
  // A count of -1 runs to the end. A negative start uses up part of the count: -2 with 4 covers
  // positions -2 to 1 and leaves "ab", while -2 with 2 ends before the text. The extreme values
  // would overflow an int if start and count were simply added.
  const Case cases[] = {
      {0, 3, "abc"},   {2, 2, "cd"},     {4, -1, "ef"},  {4, 100, "ef"}, {4, 2147483647, "ef"},
      {0, 0, ""},      {6, -1, ""},      {6, 1, ""},     {7, 1, ""},     {-2, 4, "ab"},
      {-2, 2, ""},     {-5, 3, ""},      {-2, -1, "abcdef"}, {-2147483647 - 1, -1, "abcdef"},
      {-2147483647 - 1, 2147483647, ""}, {1, -2, ""},    {2147483647, 5, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrMid("abcdef", c.nStart, c.nCount), c.szOut) << c.nStart << ", " << c.nCount;
  }
  EXPECT_EQ(StrMid("", -1, -1), "");
}

}  // namespace
