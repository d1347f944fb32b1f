// Reader of Windows BMP files: 1, 4 and 8 bits with a colour table, RLE8 and RLE4, 16 bits (5-5-5
// or bit fields), 24 and 32 bits; bottom-up and top-down rows. Every size and offset is checked
// against the file, and no picture is allocated beyond kMaxBmpPixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "platform/gfx/pixel_formats.h"

namespace plat {

inline constexpr int kMaxBmpDimension = 32768;
inline constexpr std::int64_t kMaxBmpPixels = std::int64_t{1} << 26;
inline constexpr std::size_t kMaxBmpFileSize = std::size_t{1} << 28;

enum class BmpError {
  kNone,
  kOpen,         // the file cannot be opened or read
  kTruncated,    // the file ends before a header, the colour table or the pixels end
  kBadHeader,    // not a BMP, or fields that contradict each other
  kUnsupported,  // a valid but unsupported kind (JPEG or PNG inside, planes other than 1)
  kTooLarge,     // dimensions beyond kMaxBmpDimension / kMaxBmpPixels
  kBadData,      // compressed data that runs outside the picture
};
const char* BmpErrorText(BmpError e);

// The picture in DIB layout, rows top-down: each row holds `width` pixels of `bitsPerPixel` bits
// (most significant bits first below 8 bits, little-endian above) and is padded to 4 bytes.
struct BmpImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;  // 1, 4, 8, 16, 24 or 32 as stored (RLE8 gives 8, RLE4 gives 4)
  // 16 and 32 bits: the channel masks (the file's bit fields, else 5-5-5 or 8-8-8).
  PixelFormat format;
  // 1, 4 and 8 bits: 2^bitsPerPixel entries; those the file does not give are black.
  std::vector<RGBQUAD> colorTable;
  int colorsInFile = 0;  // entries the file's table held
  bool compressed = false;  // the file was RLE
  bool topDownInFile = false;
  int stride = 0;
  std::vector<std::uint8_t> bits;  // stride x height

  bool IsPaletted() const { return bitsPerPixel <= 8; }
  const std::uint8_t* Row(int y) const { return bits.data() + static_cast<std::size_t>(y) * stride; }
  std::uint8_t* Row(int y) { return bits.data() + static_cast<std::size_t>(y) * stride; }
  // The stored value at (x, y): the colour-table index below 9 bits, else the raw pixel.
  std::uint32_t PixelValue(int x, int y) const;
  // The colour at (x, y), paletted pixels through the colour table.
  Xrgb PixelXrgb(int x, int y) const;
  // width x height colours, top-down.
  std::vector<Xrgb> ToXrgb() const;
  // Paletted pictures: width x height colour-table indexes, top-down; empty otherwise.
  std::vector<std::uint8_t> ToIndexes() const;
};

// Bytes of one DIB row of `width` pixels, padded to 4 bytes.
constexpr int DibStride(int width, int bitsPerPixel) {
  return static_cast<int>((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4);
}

std::optional<BmpImage> ReadBmp(std::span<const std::uint8_t> file, BmpError* error = nullptr);
// `path` is a program path (Shift-JIS, backslashes; see platform/fs/files.h).
std::optional<BmpImage> ReadBmpFile(const char* path, BmpError* error = nullptr);
// `osPath` is an OS path (UTF-8, '/'), as tools take them on the command line.
std::optional<BmpImage> ReadBmpOsFile(const std::string& osPath, BmpError* error = nullptr);

// Binary PPM (P6) of the picture, paletted pictures expanded through their colour table.
std::string EncodePpm(const BmpImage& image);
// Writes EncodePpm to an OS path (UTF-8, '/'); false when the file cannot be written completely.
bool WritePpm(const BmpImage& image, const std::string& osPath);

}  // namespace plat
