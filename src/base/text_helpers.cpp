/*
 * Cuts byte strings by position, clamping signed starts and counts to the string's bounds before a
 * substring is taken.
 */
#include "base/text_helpers.h"

#include <cstdint>

int StrFixLength(std::string& s) {
  const std::size_t nZero = s.find('\0');
  if (nZero != std::string::npos) s.resize(nZero);
  return static_cast<int>(s.size());
}

std::string StrMid(const std::string& s, int nStart, int nCount) {
  const std::int64_t nLength = static_cast<std::int64_t>(s.size());
  std::int64_t nFrom = nStart;
  std::int64_t nTake = nCount;
  if (nCount == -1) {
    if (nFrom < 0) nFrom = 0;
    nTake = nLength;
  } else if (nFrom < 0) {
    // StrMid("abcdef", -2, 5) loses the two places before the string and gives "abc".
    nTake += nFrom;
    nFrom = 0;
  }
  if (nFrom >= nLength || nTake <= 0) return std::string();
  if (nTake > nLength - nFrom) nTake = nLength - nFrom;
  return s.substr(static_cast<std::size_t>(nFrom), static_cast<std::size_t>(nTake));
}
