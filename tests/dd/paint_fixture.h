// A display opened full screen in one mode (Direct3D 16/32, DirectDraw 8/16/32) with a test palette
// loaded from a palette picture built in code, small pictures written as BMP files, and a reader
// that turns a pixel back into the palette number it shows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "platform/fs_temp_folder.h"
#include "platform/gfx_bmp_writer.h"

namespace qmtest {

struct DisplayMode {
  const char* name;
  int bD3D;
  int nBpp;
};
inline constexpr DisplayMode kD3D16{"D3D16", 1, 16};
inline constexpr DisplayMode kD3D32{"D3D32", 1, 32};
inline constexpr DisplayMode kDD8{"DD8", 0, 8};
inline constexpr DisplayMode kDD16{"DD16", 0, 16};
inline constexpr DisplayMode kDD32{"DD32", 0, 32};
inline const DisplayMode kAllModes[] = {kD3D16, kD3D32, kDD8, kDD16, kDD32};

inline std::string ModeName(const ::testing::TestParamInfo<DisplayMode>& info) { return info.param.name; }

// The test palette: entry 0 is the transparent colour (248, 0, 248); every other entry has a red
// of (i mod 32) x 8 and a green of (i / 32) x 32, which survive 5- and 6-bit fields exactly, and a
// blue of 0x40, so that no entry is black.
inline plat::RGBQUAD TestColour(int i) {
  if (i == 0) return plat::RGBQUAD{248, 0, 248, 0};
  return plat::RGBQUAD{0x40, static_cast<std::uint8_t>(((i >> 5) & 7) << 5), static_cast<std::uint8_t>((i & 31) << 3),
                       0};
}
inline std::vector<plat::RGBQUAD> TestTable() {
  std::vector<plat::RGBQUAD> table;
  for (int i = 0; i < 256; ++i) table.push_back(TestColour(i));
  return table;
}

using PixelFn = std::function<std::uint32_t(int, int)>;

// An 8-bit BMP with the test colour table; `index(x, y)` gives each pixel's palette number.
inline std::vector<std::uint8_t> IndexedBmp(int w, int h, const PixelFn& index) {
  BmpSpec spec;
  spec.width = w;
  spec.height = h;
  spec.bitsPerPixel = 8;
  spec.table = TestTable();
  spec.pixels = PackRows(w, h, 8, false, index);
  return BuildBmp(spec);
}
// A 24-bit BMP; `rgb(x, y)` gives 0xRRGGBB.
inline std::vector<std::uint8_t> TrueColourBmp(int w, int h, const PixelFn& rgb) {
  BmpSpec spec;
  spec.width = w;
  spec.height = h;
  spec.bitsPerPixel = 24;
  spec.pixels = PackRows(w, h, 24, false, rgb);
  return BuildBmp(spec);
}

// The palette picture: 16 x 24, rows 0..7 of palette number `topLeft`, then the 256 colours one
// pixel each in rows of 16.
inline std::vector<std::uint8_t> PaletteBmp(int topLeft = 0) {
  return IndexedBmp(16, 24, [topLeft](int x, int y) {
    return y < 8 ? static_cast<std::uint32_t>(topLeft) : static_cast<std::uint32_t>((y - 8) * 16 + x);
  });
}

class DisplayTest : public ::testing::TestWithParam<DisplayMode> {
 protected:
  void SetUp() override {
    // Tests elsewhere rely on the program-wide palette as it was: it is put back afterwards.
    std::copy(std::begin(g_Palette), std::end(g_Palette), savedPalette_);
    std::copy(std::begin(g_PaletteWork), std::end(g_PaletteWork), savedPaletteWork_);
    savedTransparent_ = g_dwTransparent;
    ASSERT_FALSE(temp_.Path().empty());
    plat::d3d::SetAdapterConfig(plat::d3d::AdapterConfig{});
    plat::dd::SetAdapterConfig(plat::dd::AdapterConfig{});
    const DisplayMode m = GetParam();
    ASSERT_TRUE(DDInit(m.bD3D, plat::HWND{7}, 640, 480, m.nBpp, 0, 0, 1, 60, 0, nullptr, nullptr, 0));
    palettePath_ = WriteFile("Palette.bmp", PaletteBmp());
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, palettePath_.c_str()));
    for (int i = 0; i < kPaletteSize; ++i) g_PaletteWork[i] = g_Palette[i];
    ASSERT_EQ(DDSetTransmit(palettePath_.c_str()), 1);
  }
  void TearDown() override {
    for (DDSURFACEDATA& s : surfaces_) DDReleaseSurface(&s);
    surfaces_.clear();
    DDUnInit();
    std::copy(std::begin(savedPalette_), std::end(savedPalette_), g_Palette);
    std::copy(std::begin(savedPaletteWork_), std::end(savedPaletteWork_), g_PaletteWork);
    g_dwTransparent = savedTransparent_;
  }

  bool IsD3D() const { return GetParam().bD3D != 0; }
  int Bpp() const { return GetParam().nBpp; }

  // Writes a file into the test's folder; its program path.
  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    temp_.MakeFile(name, std::string(bytes.begin(), bytes.end()));
    return temp_.Program(name);
  }

  // An empty surface, filled with palette number `fill` (-1: as created).
  DDSURFACEDATA* MakeSurface(int w, int h, int bColorKey, int fill = -1, int bSysMemTexture = 0) {
    DDSURFACEDATA& s = surfaces_.emplace_back();
    EXPECT_TRUE(DDCreateSurface(&s, w, h, bColorKey, 0, bSysMemTexture, 0, 0));
    if (fill >= 0) DDFill(&s, static_cast<DWORD>(fill));
    return &s;
  }
  // A surface loaded from an 8-bit picture of palette numbers.
  DDSURFACEDATA* LoadPicture(const std::string& name, int w, int h, const PixelFn& index, int bColorKey = 1,
                             int bSysMemTexture = 0) {
    const std::string path = WriteFile(name, IndexedBmp(w, h, index));
    DDSURFACEDATA& s = surfaces_.emplace_back();
    EXPECT_EQ(DDCreateSurfaceFromFile(&s, path.c_str(), bColorKey, Bpp(), 0, bSysMemTexture, 0, 0, 0, 0, 0), 0);
    return &s;
  }

  const std::string& PalettePath() const { return palettePath_; }

  TempFolder temp_;
  std::string palettePath_;
  plat::PALETTEENTRY savedPalette_[kPaletteSize];
  plat::PALETTEENTRY savedPaletteWork_[kPaletteSize];
  DWORD savedTransparent_ = 0;
  std::deque<DDSURFACEDATA> surfaces_;
};

inline plat::PixelFormat D3DPixelFormat(plat::d3d::D3DFORMAT f) {
  switch (f) {
    case plat::d3d::D3DFMT_A8R8G8B8: return plat::kPixelFormatA8R8G8B8;
    case plat::d3d::D3DFMT_X8R8G8B8: return plat::kPixelFormatX8R8G8B8;
    case plat::d3d::D3DFMT_R5G6B5: return plat::kPixelFormatR5G6B5;
    default: return plat::kPixelFormatA1R5G5B5;
  }
}

// Reads a surface's pixels through one lock.
//
// PalNum gives the palette number a pixel shows: DirectDraw compares the pixel with each number's
// pixel value; Direct3D gives 0 for the transparent texel (0), -2 for another transparent texel,
// and otherwise the first number whose colour it holds (on the back buffer, which has no alpha,
// number 0 is the transparent colour). -1 when nothing matches.
class PixelReader {
 public:
  explicit PixelReader(DDSURFACEDATA* lpSD) : lock_(lpSD) {
    EXPECT_TRUE(lock_.IsLocked());
    if (DDIsD3D()) {
      DDSURFACEDATA* s = lpSD;
      DDGetPartner(&s);
      format_ = D3DPixelFormat(s->lpDT->lpSurface->Desc().Format);
    }
  }
  std::uint32_t Raw(int x, int y) const {
    if (!lock_.IsLocked()) return 0xDEADBEEFu;
    return plat::LoadPixel(lock_.Row(y) + static_cast<std::ptrdiff_t>(x) * lock_.nBytesPerPixel,
                           lock_.nBytesPerPixel);
  }
  int PalNum(int x, int y) const {
    const std::uint32_t raw = Raw(x, y);
    if (!DDIsD3D()) {
      for (DWORD n = 0; n < 256; ++n)
        if (raw == PalNumToRGB(n)) return static_cast<int>(n);
      return -1;
    }
    const plat::PixelFormat& pf = format_;
    if (pf.alphaMask != 0 && (raw & pf.alphaMask) == 0) return raw == 0 ? 0 : -2;
    const std::uint32_t rgbMask = pf.redMask | pf.greenMask | pf.blueMask;
    for (int n = pf.alphaMask != 0 ? 1 : 0; n < 256; ++n) {
      const plat::PALETTEENTRY& e = g_Palette[n];
      if ((raw & rgbMask) == (plat::PackXrgb(pf, plat::MakeXrgb(e.peRed, e.peGreen, e.peBlue)) & rgbMask)) return n;
    }
    return -1;
  }
  // The palette numbers of a w x h block, row by row.
  std::vector<int> PalNums(int x0, int y0, int w, int h) const {
    std::vector<int> out;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) out.push_back(PalNum(x, y));
    return out;
  }

 private:
  DDSURFACELOCK lock_;
  plat::PixelFormat format_;
};

inline int PalNumAt(DDSURFACEDATA* lpSD, int x, int y) { return PixelReader(lpSD).PalNum(x, y); }
inline std::vector<int> PalNums(DDSURFACEDATA* lpSD, int x0, int y0, int w, int h) {
  return PixelReader(lpSD).PalNums(x0, y0, w, h);
}

}  // namespace qmtest
