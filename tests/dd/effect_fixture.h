// The effect tests' model: a picture of palette numbers into which source rectangles are copied as
// the plain blits copy them (clipped to both pictures, transparent pixels left out when keyed).
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <vector>

#include "base/logs.h"
#include "dd/dd_blit.h"
#include "paint_fixture.h"

namespace qmtest {

inline constexpr int kFill = 200;

struct Canvas {
  Canvas(int nWidth, int nHeight, int fill = kFill)
      : w(nWidth), h(nHeight), px(static_cast<std::size_t>(nWidth * nHeight), fill) {}
  int& At(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
  bool Inside(long long x, long long y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  // Copies a cw x ch region at (sx, sy) of a srcW x srcH picture to (x, y).
  void Copy(int x, int y, int cw, int ch, const PixelFn& src, int srcW, int srcH, int sx, int sy, bool keyed) {
    for (int j = 0; j < ch; ++j)
      for (int i = 0; i < cw; ++i) {
        if (!Inside(x + i, y + j) || sx + i < 0 || sy + j < 0 || sx + i >= srcW || sy + j >= srcH) continue;
        const int v = static_cast<int>(src(sx + i, sy + j));
        if (v == 0 && keyed) continue;
        At(x + i, y + j) = v;
      }
  }
  // Fills a rectangle (clipped) with one number.
  void Fill(int x, int y, int cw, int ch, int v) {
    for (int j = y; j < y + ch; ++j)
      for (int i = x; i < x + cw; ++i)
        if (Inside(i, j)) At(i, j) = v;
  }
  int w, h;
  std::vector<int> px;
};

// The trace log switched on into a file of the test's folder for as long as the object lives.
class ScopedTrace {
 public:
  explicit ScopedTrace(const TempFolder& folder) : os_(folder.Os("ZI_Radi.txt")) {
    SetDebugLog(1, folder.Program("ZI_Radi.txt").c_str());
  }
  ~ScopedTrace() { SetDebugLog(0, ""); }
  ScopedTrace(const ScopedTrace&) = delete;
  ScopedTrace& operator=(const ScopedTrace&) = delete;
  bool Has(const std::string& line) const {
    std::ifstream in(os_, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return text.find(line + "\n") != std::string::npos;
  }

 private:
  std::string os_;
};

// Equal pictures, or the first differing pixels.
inline ::testing::AssertionResult SamePicture(const std::vector<int>& got, const Canvas& want) {
  if (got == want.px) return ::testing::AssertionSuccess();
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  int shown = 0;
  for (std::size_t k = 0; k < got.size() && k < want.px.size() && shown < 12; ++k)
    if (got[k] != want.px[k]) {
      r << "(" << static_cast<int>(k) % want.w << "," << static_cast<int>(k) / want.w << ") got " << got[k] << " want "
        << want.px[k] << "; ";
      ++shown;
    }
  return r;
}

// A blend table for g_Palette: entry a x 256 + b is the number nearest (squared distance, first
// on ties) to the per-channel average of colours a and b.
inline std::vector<BYTE> NearestBlendTable() {
  std::vector<BYTE> table(256 * 256);
  for (int a = 0; a < 256; ++a)
    for (int b = a; b < 256; ++b) {
      const plat::PALETTEENTRY &ea = g_Palette[a], &eb = g_Palette[b];
      const int r = (ea.peRed + eb.peRed) / 2, g = (ea.peGreen + eb.peGreen) / 2, bl = (ea.peBlue + eb.peBlue) / 2;
      int best = 0, bestDistance = INT32_MAX;
      for (int n = 0; n < 256; ++n) {
        const plat::PALETTEENTRY& e = g_Palette[n];
        const int d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - g) * (e.peGreen - g) + (e.peBlue - bl) * (e.peBlue - bl);
        if (d < bestDistance) best = n, bestDistance = d;
      }
      table[static_cast<std::size_t>(a * 256 + b)] = table[static_cast<std::size_t>(b * 256 + a)] = static_cast<BYTE>(best);
    }
  return table;
}

}  // namespace qmtest
