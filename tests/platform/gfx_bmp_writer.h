// A small BMP writer for the graphics tests: headers of any version, colour tables, bit fields,
// raw rows packed from pixel values, and RLE streams written by hand.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/bmp_reader.h"

namespace qmtest {

struct BmpSpec {
  int width = 1;
  int height = 1;        // the picture's height (positive)
  bool topDown = false;  // written with a negative height
  int bitsPerPixel = 8;
  std::uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  std::uint32_t headerSize = 40;  // 12 (core), 40, 108, 124
  std::vector<plat::RGBQUAD> table;
  std::uint32_t masks[3] = {0, 0, 0};
  std::uint32_t colorsUsed = 0;  // 0: the table's size below 9 bits
  std::vector<std::uint8_t> pixels;  // the file's pixel bytes as they are stored
};

class ByteBuilder {
 public:
  void U8(std::uint32_t v) { bytes_.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v), U16(v >> 16); }
  void Bytes(const std::vector<std::uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  std::size_t Size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& Data() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

inline std::vector<std::uint8_t> BuildBmp(const BmpSpec& s) {
  ByteBuilder info;
  if (s.headerSize == 12) {
    info.U32(12);
    info.U16(static_cast<std::uint32_t>(s.width));
    info.U16(static_cast<std::uint32_t>(s.height));
    info.U16(1);
    info.U16(static_cast<std::uint32_t>(s.bitsPerPixel));
    for (const plat::RGBQUAD& q : s.table) info.U8(q.rgbBlue), info.U8(q.rgbGreen), info.U8(q.rgbRed);
  } else {
    info.U32(s.headerSize);
    info.U32(static_cast<std::uint32_t>(s.width));
    info.U32(static_cast<std::uint32_t>(s.topDown ? -s.height : s.height));
    info.U16(1);
    info.U16(static_cast<std::uint32_t>(s.bitsPerPixel));
    info.U32(s.compression);
    info.U32(static_cast<std::uint32_t>(s.pixels.size()));
    info.U32(2835);
    info.U32(2835);
    info.U32(s.colorsUsed != 0 ? s.colorsUsed : static_cast<std::uint32_t>(s.table.size()));
    info.U32(0);
    // Masks sit inside the larger headers and after the 40-byte one.
    if (s.headerSize > 40 || s.compression == 3)
      for (std::uint32_t m : s.masks) info.U32(m);
    if (s.headerSize > 40) info.Zeros(s.headerSize - 52);
    for (const plat::RGBQUAD& q : s.table)
      info.U8(q.rgbBlue), info.U8(q.rgbGreen), info.U8(q.rgbRed), info.U8(0);
  }
  ByteBuilder file;
  const std::uint32_t offBits = static_cast<std::uint32_t>(14 + info.Size());
  file.U8('B'), file.U8('M');
  file.U32(static_cast<std::uint32_t>(offBits + s.pixels.size()));
  file.U32(0);
  file.U32(offBits);
  file.Bytes(info.Data());
  file.Bytes(s.pixels);
  return file.Data();
}

// Rows of pixel values packed as the file stores them: each row padded to 4 bytes, the bottom row
// first unless topDown. Values are indexes below 9 bits, raw little-endian pixels above.
inline std::vector<std::uint8_t> PackRows(int width, int height, int bitsPerPixel, bool topDown,
                                          const std::function<std::uint32_t(int, int)>& value) {
  const int stride = plat::DibStride(width, bitsPerPixel);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(topDown ? y : height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = value(x, y);
      switch (bitsPerPixel) {
        case 1: row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (v & 15) << (x % 2 == 0 ? 4 : 0)); break;
        default:
          for (int b = 0; b < bitsPerPixel / 8; ++b)
            row[static_cast<std::size_t>(x) * (bitsPerPixel / 8) + b] = static_cast<std::uint8_t>(v >> (8 * b));
      }
    }
  }
  return out;
}

// A colour table of n entries: entry i = (red 10 i, green 255 - i, blue i * 7 mod 256).
inline std::vector<plat::RGBQUAD> TestTable(int n) {
  std::vector<plat::RGBQUAD> t;
  for (int i = 0; i < n; ++i)
    t.push_back(plat::RGBQUAD{static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                              static_cast<std::uint8_t>(10 * i), 0});
  return t;
}
inline plat::Xrgb TableXrgb(int i) {
  return plat::MakeXrgb(static_cast<std::uint8_t>(10 * i), static_cast<std::uint8_t>(255 - i),
                        static_cast<std::uint8_t>(i * 7));
}

}  // namespace qmtest
