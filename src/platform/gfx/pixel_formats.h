// Pixel layouts shared by the graphics stand-ins: channel masks, packing by truncation, widening,
// and loads and stores of one pixel of 1 to 4 bytes.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace plat {

// A palette entry of GDI and DirectDraw: red, green, blue, flags.
struct PALETTEENTRY {
  std::uint8_t peRed = 0;
  std::uint8_t peGreen = 0;
  std::uint8_t peBlue = 0;
  std::uint8_t peFlags = 0;
  friend constexpr bool operator==(const PALETTEENTRY&, const PALETTEENTRY&) = default;
};

// A colour-table entry of a DIB: blue, green, red, reserved (the order of the BMP file).
struct RGBQUAD {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;
  friend constexpr bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

// 0x00RRGGBB.
using Xrgb = std::uint32_t;
constexpr Xrgb MakeXrgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<Xrgb>(r) << 16 | static_cast<Xrgb>(g) << 8 | b;
}
constexpr std::uint8_t XrgbRed(Xrgb c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr std::uint8_t XrgbGreen(Xrgb c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t XrgbBlue(Xrgb c) { return static_cast<std::uint8_t>(c); }

// A pixel layout: 8 bits are palette numbers (masks 0); 16, 24 and 32 bits have bit masks in place
// (0xF800 for the red of R5G6B5).
struct PixelFormat {
  int bitsPerPixel = 32;
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
  std::uint32_t alphaMask = 0;

  constexpr int BytesPerPixel() const { return (bitsPerPixel + 7) / 8; }
  constexpr bool IsPaletted() const { return bitsPerPixel <= 8; }
  friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

inline constexpr PixelFormat kPixelFormatP8{8, 0, 0, 0, 0};
inline constexpr PixelFormat kPixelFormatR5G6B5{16, 0xF800, 0x07E0, 0x001F, 0};
inline constexpr PixelFormat kPixelFormatX1R5G5B5{16, 0x7C00, 0x03E0, 0x001F, 0};
inline constexpr PixelFormat kPixelFormatA1R5G5B5{16, 0x7C00, 0x03E0, 0x001F, 0x8000};
inline constexpr PixelFormat kPixelFormatR8G8B8{24, 0xFF0000, 0x00FF00, 0x0000FF, 0};
inline constexpr PixelFormat kPixelFormatX8R8G8B8{32, 0xFF0000, 0x00FF00, 0x0000FF, 0};
inline constexpr PixelFormat kPixelFormatA8R8G8B8{32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

// Zero bits below the lowest set bit (0 for an empty mask).
constexpr int MaskShift(std::uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }
// Set bits of a contiguous mask.
constexpr int MaskWidth(std::uint32_t mask) { return std::popcount(mask); }
// True when the set bits of the mask form one run (an empty mask counts as contiguous).
constexpr bool IsContiguousMask(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t low = mask >> MaskShift(mask);
  return (low & (low + 1)) == 0;
}

// An 8-bit channel into a mask's field by truncation: the low bits that do not fit are dropped
// (a 5-bit field takes v >> 3). Fields wider than 8 bits repeat the channel's bits.
constexpr std::uint32_t PackChannel(std::uint8_t v, std::uint32_t mask) {
  const int width = MaskWidth(mask);
  if (width == 0) return 0;
  std::uint32_t field = 0;
  if (width <= 8) {
    field = static_cast<std::uint32_t>(v) >> (8 - width);
  } else {
    for (int filled = 0; filled < width; filled += 8) field = field << 8 | v;
    field >>= (width + 7) / 8 * 8 - width;
  }
  return field << MaskShift(mask) & mask;
}

// A mask's field widened to 0..255 by repeating its bits (31 -> 255, 16 -> 132 for 5 bits).
constexpr std::uint8_t UnpackChannel(std::uint32_t pixel, std::uint32_t mask) {
  const int width = MaskWidth(mask);
  if (width == 0) return 0;
  const std::uint32_t field = (pixel & mask) >> MaskShift(mask);
  if (width >= 8) return static_cast<std::uint8_t>(field >> (width - 8));
  std::uint32_t v = 0;
  int bits = 0;
  while (bits < 8) {
    v = v << width | field;
    bits += width;
  }
  return static_cast<std::uint8_t>(v >> (bits - 8));
}

// The pixel value of a colour in a direct-colour layout, channels truncated; alpha fields are set
// from `alpha` (opaque by default).
constexpr std::uint32_t PackXrgb(const PixelFormat& f, Xrgb c, std::uint8_t alpha = 255) {
  return PackChannel(XrgbRed(c), f.redMask) | PackChannel(XrgbGreen(c), f.greenMask) |
         PackChannel(XrgbBlue(c), f.blueMask) | PackChannel(alpha, f.alphaMask);
}

// The colour of a direct-colour pixel, each field widened to 8 bits.
constexpr Xrgb UnpackXrgb(const PixelFormat& f, std::uint32_t pixel) {
  return MakeXrgb(UnpackChannel(pixel, f.redMask), UnpackChannel(pixel, f.greenMask),
                  UnpackChannel(pixel, f.blueMask));
}

// Little-endian pixel of 1 to 4 bytes at p.
inline std::uint32_t LoadPixel(const std::uint8_t* p, int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return p[0];
    case 2: return static_cast<std::uint32_t>(p[0] | p[1] << 8);
    case 3: return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    default: {
      std::uint32_t v = 0;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}
inline void StorePixel(std::uint8_t* p, int bytesPerPixel, std::uint32_t v) {
  switch (bytesPerPixel) {
    case 1: p[0] = static_cast<std::uint8_t>(v); break;
    case 2:
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      break;
    case 3:
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
      break;
    default: std::memcpy(p, &v, 4); break;
  }
}

}  // namespace plat
