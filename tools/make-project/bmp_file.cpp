/*
 * Builds a complete BMP file in memory from a canvas and a palette: headers, colour table, then
 * the rows from last to first.
 */
#include "bmp_file.h"

#include <algorithm>
#include "file_output.h"

std::vector<std::uint8_t> EncodeBmp8(const cCanvas& picture, const PALETTE& palette) {
  constexpr std::uint32_t kHeaderBytes = 14 + 40 + 256 * 4;
  const int w = picture.Width();
  const int h = picture.Height();
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives (5 + 3) & ~3 = 8.
  const std::uint32_t nStride = (static_cast<std::uint32_t>(w) + 3u) & ~3u;
  const std::uint32_t nImageBytes = nStride * static_cast<std::uint32_t>(h);

  cByteBuilder b;
  b.Text("BM");
  b.U32LE(kHeaderBytes + nImageBytes);
  b.U32LE(0);
  b.U32LE(kHeaderBytes);
  // BITMAPINFOHEADER
  b.U32LE(40);
  b.U32LE(static_cast<std::uint32_t>(w));
  b.U32LE(static_cast<std::uint32_t>(h));  // positive: bottom-up
  b.U16LE(1);
  b.U16LE(8);
  b.U32LE(0);  // BI_RGB
  b.U32LE(nImageBytes);
  b.U32LE(2835);  // 72 dpi
  b.U32LE(2835);
  b.U32LE(256);
  b.U32LE(256);
  for (const RGB8& c : palette) {
    b.U8(c.b);
    b.U8(c.g);
    b.U8(c.r);
    b.U8(0);
  }
  // Each copy touches only the first w bytes, so the padding keeps these zeros in every row.
  std::vector<std::uint8_t> row(nStride, 0);
  for (int y = h - 1; y >= 0; --y) {
    const std::uint8_t* src = picture.Pixels().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    std::copy(src, src + w, row.begin());
    b.Append(row);
  }
  return b.Bytes();
}
