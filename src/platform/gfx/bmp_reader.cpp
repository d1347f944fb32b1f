/*
 * Decodes BMP pictures from memory or a file into one layout: rows from the top, each padded to
 * the stride, with the pixel format or colour table beside them. ReadBmp checks the header, the
 * size limits, the masks, the colour table and the pixel offset in that order, and allocates the
 * pixels only after these pass. Plain pixels are then copied row by row, while run-length data
 * goes through DecodeRle. Failures come back as an empty result plus a BmpError. The BmpImage
 * methods and the PPM writer read the finished picture through PixelValue and PixelXrgb.
 */
#include "platform/gfx/bmp_reader.h"

#include <algorithm>
#include <cstdio>

#include "platform/fs/files.h"

namespace plat {
namespace {

constexpr std::uint32_t kCompressRgb = 0;
constexpr std::uint32_t kCompressRle8 = 1;
constexpr std::uint32_t kCompressRle4 = 2;
constexpr std::uint32_t kCompressBitFields = 3;
constexpr std::uint32_t kCompressAlphaBitFields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

// Little-endian fields at checked offsets.
class Bytes {
 public:
  // Only a view: the data must outlive this object. The readers below do not check their offsets,
  // so each read needs a Has that covers it first.
  explicit Bytes(std::span<const std::uint8_t> data) : data_(data) {}
  std::size_t size() const { return data_.size(); }
  bool Has(std::size_t offset, std::size_t count) const {
    // Written as a subtraction because offset + count could wrap around for large values.
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  std::uint8_t U8(std::size_t offset) const { return data_[offset]; }
  std::uint16_t U16(std::size_t offset) const {
    return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  std::uint32_t U32(std::size_t offset) const {
    // Each byte is widened to unsigned first; shifting a byte of 0x80 or more by 24 as an int
    // would overflow.
    return static_cast<std::uint32_t>(data_[offset]) | static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(data_[offset + 2]) << 16 | static_cast<std::uint32_t>(data_[offset + 3]) << 24;
  }
  std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  const std::uint8_t* At(std::size_t offset) const { return data_.data() + offset; }

 private:
  std::span<const std::uint8_t> data_;
};

// Width and height are 64 bits wide so that negating the height and multiplying the two cannot
// overflow.
struct Header {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down
  int bitsPerPixel = 0;
  std::uint32_t compression = kCompressRgb;
  std::uint32_t sizeImage = 0;
  std::uint32_t colorsUsed = 0;
  // In the order red, green, blue, alpha; a mask the file does not give stays 0.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  std::size_t tableOffset = 0;
  std::size_t tableEntrySize = 4;
};

// The info header (any of its versions) or the core header, with the bit-field masks.
BmpError ReadHeader(const Bytes& f, Header& h) {
  // Covers the file header and the four bytes after it, which hold the size that tells the header
  // kinds apart.
  if (!f.Has(0, kFileHeaderSize + 4)) return BmpError::kTruncated;
  if (f.U8(0) != 'B' || f.U8(1) != 'M') return BmpError::kBadHeader;
  h.headerSize = f.U32(kFileHeaderSize);
  const std::size_t hs = kFileHeaderSize;
  if (h.headerSize == kCoreHeaderSize) {
    if (!f.Has(hs, kCoreHeaderSize)) return BmpError::kTruncated;
    // The core header's sizes are unsigned 16-bit values, so such a picture is always bottom-up.
    // It has no compression or colour count, and those fields keep their defaults.
    h.width = f.U16(hs + 4);
    h.height = f.U16(hs + 6);
    if (f.U16(hs + 8) != 1) return BmpError::kBadHeader;
    h.bitsPerPixel = f.U16(hs + 10);
    h.tableOffset = hs + kCoreHeaderSize;
    h.tableEntrySize = 3;
    if (h.bitsPerPixel != 1 && h.bitsPerPixel != 4 && h.bitsPerPixel != 8 && h.bitsPerPixel != 24)
      return BmpError::kBadHeader;
    return BmpError::kNone;
  }
  // Below 40 the size fits no known header and is bad; another larger size, such as 64, may be a
  // real variant and is reported as unsupported.
  if (h.headerSize != 40 && h.headerSize != 52 && h.headerSize != 56 && h.headerSize != 108 &&
      h.headerSize != 124)
    return h.headerSize < kInfoHeaderSize ? BmpError::kBadHeader : BmpError::kUnsupported;
  if (!f.Has(hs, h.headerSize)) return BmpError::kTruncated;
  h.width = f.I32(hs + 4);
  h.height = f.I32(hs + 8);
  if (f.U16(hs + 12) != 1) return BmpError::kBadHeader;
  h.bitsPerPixel = f.U16(hs + 14);
  h.compression = f.U32(hs + 16);
  h.sizeImage = f.U32(hs + 20);
  h.colorsUsed = f.U32(hs + 32);
  std::size_t next = hs + h.headerSize;
  const bool fields = h.compression == kCompressBitFields || h.compression == kCompressAlphaBitFields;
  if (fields) {
    const int count = h.compression == kCompressAlphaBitFields ? 4 : 3;
    std::size_t at = hs + kInfoHeaderSize;
    // After a 40-byte header the masks follow as extra data and push the colour table back: three
    // of them move it from 54 to 66. Longer headers hold the masks inside, at the same offset 54.
    if (h.headerSize == kInfoHeaderSize) {
      if (!f.Has(at, 4u * count)) return BmpError::kTruncated;
      next += 4u * count;
    }
    // A 52-byte header ends at 66 and has room for three masks, so a fourth is not read and alpha
    // stays 0.
    for (int i = 0; i < count && (h.headerSize == kInfoHeaderSize || at + 4 <= hs + h.headerSize); ++i, at += 4)
      h.masks[i] = f.U32(at);
  }
  h.tableOffset = next;
  switch (h.compression) {
    case kCompressRgb:
      if (h.bitsPerPixel != 1 && h.bitsPerPixel != 4 && h.bitsPerPixel != 8 && h.bitsPerPixel != 16 &&
          h.bitsPerPixel != 24 && h.bitsPerPixel != 32)
        return h.bitsPerPixel == 0 || h.bitsPerPixel == 2 ? BmpError::kUnsupported : BmpError::kBadHeader;
      break;
    case kCompressRle8:
      // Run-length rows are counted from the bottom, so a top-down height is refused.
      if (h.bitsPerPixel != 8 || h.height < 0) return BmpError::kBadHeader;
      break;
    case kCompressRle4:
      if (h.bitsPerPixel != 4 || h.height < 0) return BmpError::kBadHeader;
      break;
    case kCompressBitFields:
    case kCompressAlphaBitFields:
      if (h.bitsPerPixel != 16 && h.bitsPerPixel != 32) return BmpError::kBadHeader;
      break;
    default: return BmpError::kUnsupported;  // JPEG, PNG, CMYK variants
  }
  return BmpError::kNone;
}

// Turns the depth and masks into a pixel format; paletted pictures get one without masks.
BmpError CheckMasks(const Header& h, PixelFormat& format) {
  format.bitsPerPixel = h.bitsPerPixel;
  if (h.bitsPerPixel <= 8) {
    format = PixelFormat{h.bitsPerPixel, 0, 0, 0, 0};
    return BmpError::kNone;
  }
  if (h.compression == kCompressRgb) {
    format = h.bitsPerPixel == 16 ? kPixelFormatX1R5G5B5
             : h.bitsPerPixel == 24 ? kPixelFormatR8G8B8
                                    : kPixelFormatX8R8G8B8;
    return BmpError::kNone;
  }
  // Computed in 64 bits because a 32-bit value cannot be shifted by 32. For 16 bits per pixel the
  // limit is 0xFFFF.
  const std::uint64_t limit = (std::uint64_t{1} << h.bitsPerPixel) - 1;
  std::uint32_t seen = 0;
  for (std::uint32_t m : h.masks) {
    // Overlapping masks are refused: 0x7C00 and 0x07E0 share the bit 0x0400.
    if (m > limit || !IsContiguousMask(m) || (m & seen) != 0) return BmpError::kBadHeader;
    seen |= m;
  }
  // Alpha alone is not enough; at least one colour must have bits.
  if ((h.masks[0] | h.masks[1] | h.masks[2]) == 0) return BmpError::kBadHeader;
  format.redMask = h.masks[0];
  format.greenMask = h.masks[1];
  format.blueMask = h.masks[2];
  format.alphaMask = h.compression == kCompressAlphaBitFields ? h.masks[3] : 0;
  return BmpError::kNone;
}

void SetPackedIndex(std::uint8_t* row, int bitsPerPixel, int x, std::uint8_t v) {
  if (bitsPerPixel == 8) {
    row[x] = v;
  } else {  // 4 bits
    // The left pixel of a pair is in the high half: x = 4 sets the high four bits of row[2], x = 5
    // the low four. The other half is kept.
    std::uint8_t& b = row[x / 2];
    b = (x % 2 == 0) ? static_cast<std::uint8_t>((b & 0x0F) | (v & 0x0F) << 4)
                     : static_cast<std::uint8_t>((b & 0xF0) | (v & 0x0F));
  }
}

// RLE8 / RLE4 into the top-down rows of `img`. Runs and absolute runs are cut at the row's end (the
// pixels past it are dropped, as writers that encode the row padding expect); an end of line or a
// delta that leaves the picture ends the decoding with what was drawn. Data that ends before the
// end-of-bitmap mark, or inside an absolute run or a delta, is a truncation.
BmpError DecodeRle(std::span<const std::uint8_t> data, BmpImage& img) {
  const bool four = img.bitsPerPixel == 4;
  std::size_t p = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;  // rows from the bottom
  // Expects y below the height, which the check at the top of the loop ensures. x still advances
  // past the right edge, where nothing is drawn.
  auto put = [&](std::uint8_t v) {
    if (x < img.width) {
      SetPackedIndex(img.Row(static_cast<int>(img.height - 1 - y)), img.bitsPerPixel, static_cast<int>(x), v);
    }
    ++x;
  };
  while (true) {
    // Also ends a stream that closes its last row but has no end-of-bitmap mark.
    if (y >= img.height) return BmpError::kNone;
    // p never passes the end of the data, so this subtraction cannot wrap.
    if (data.size() - p < 2) return BmpError::kTruncated;
    const std::uint8_t n = data[p];
    const std::uint8_t v = data[p + 1];
    p += 2;
    if (n > 0) {
      // In RLE4 the two halves of v alternate: n = 5 with v = 0x12 draws 1, 2, 1, 2, 1.
      for (int i = 0; i < n; ++i) put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? v >> 4 : v & 0x0F) : v);
      continue;
    }
    switch (v) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return BmpError::kNone;
      case 2: {  // delta
        if (data.size() - p < 2) return BmpError::kTruncated;
        x += data[p];
        // The new y is checked at the top of the loop, before anything is drawn.
        y += data[p + 1];
        p += 2;
        // x equal to the width is allowed: pixels there are dropped until the next end of line.
        if (x > img.width) return BmpError::kNone;
        break;
      }
      default: {  // absolute run of v pixels, padded to a 16-bit boundary
        // Five RLE4 pixels take 3 bytes, padded to 4. v is at least 3 here, as smaller values are
        // the marks above.
        const std::size_t bytes = four ? (v + 1u) / 2 : v;
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        if (data.size() - p < bytes) return BmpError::kTruncated;
        for (int i = 0; i < v; ++i) {
          const std::uint8_t b = data[p + (four ? i / 2 : i)];
          put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
        }
        // The pad byte may be missing at the end of the data, so the step is cut to what is left.
        p += std::min(padded, data.size() - p);
        break;
      }
    }
  }
}

std::optional<BmpImage> Fail(BmpError e, BmpError* error) {
  if (error) *error = e;
  return std::nullopt;
}

// Fails as a whole for a null stream, a stream that cannot seek, a file over the size limit or a
// short read; the callers report each of these as kOpen. An empty file succeeds here and is then
// found truncated by ReadBmp.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::FILE* f) {
  if (!f) return std::nullopt;
  if (std::fseek(f, 0, SEEK_END) != 0) return std::nullopt;
  const long size = std::ftell(f);
  if (size < 0 || static_cast<unsigned long>(size) > kMaxBmpFileSize) return std::nullopt;
  if (std::fseek(f, 0, SEEK_SET) != 0) return std::nullopt;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (!data.empty() && std::fread(data.data(), 1, data.size(), f) != data.size()) return std::nullopt;
  return data;
}

}  // namespace

const char* BmpErrorText(BmpError e) {
  switch (e) {
    case BmpError::kNone: return "no error";
    case BmpError::kOpen: return "cannot open or read the file";
    case BmpError::kTruncated: return "the file is truncated";
    case BmpError::kBadHeader: return "not a valid BMP header";
    case BmpError::kUnsupported: return "unsupported BMP kind";
    case BmpError::kTooLarge: return "picture too large";
    case BmpError::kBadData: return "damaged compressed pixel data";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new one is not handled.
  return "unknown error";
}

std::optional<BmpImage> ReadBmp(std::span<const std::uint8_t> file, BmpError* error) {
  const Bytes f(file);
  Header h;
  if (BmpError e = ReadHeader(f, h); e != BmpError::kNone) return Fail(e, error);
  if (h.width <= 0 || h.height == 0) return Fail(BmpError::kBadHeader, error);
  // The lowest 32-bit height can be negated because the value is held in 64 bits.
  const std::int64_t rows = h.height < 0 ? -h.height : h.height;
  // Comes before the narrowing to int and before any allocation sized by the picture.
  if (h.width > kMaxBmpDimension || rows > kMaxBmpDimension || h.width * rows > kMaxBmpPixels)
    return Fail(BmpError::kTooLarge, error);

  BmpImage img;
  img.width = static_cast<int>(h.width);
  img.height = static_cast<int>(rows);
  img.bitsPerPixel = h.bitsPerPixel;
  img.topDownInFile = h.height < 0;
  img.compressed = h.compression == kCompressRle8 || h.compression == kCompressRle4;
  if (BmpError e = CheckMasks(h, img.format); e != BmpError::kNone) return Fail(e, error);

  const std::uint32_t offBits = f.U32(10);
  std::size_t tableEnd = h.tableOffset;
  if (img.IsPaletted()) {
    const std::uint32_t full = 1u << h.bitsPerPixel;
    // Zero means a full table, and a larger count is cut to it: 256 entries for 8 bits per pixel.
    std::uint32_t count = (h.colorsUsed == 0 || h.colorsUsed > full) ? full : h.colorsUsed;
    // A table that would run into the pixels is as long as the space before them.
    if (offBits != 0 && offBits >= h.tableOffset &&
        (offBits - h.tableOffset) / h.tableEntrySize < count)
      count = static_cast<std::uint32_t>((offBits - h.tableOffset) / h.tableEntrySize);
    // With the table at 54, four-byte entries and pixels at 454, (454 - 54) / 4 limits the count
    // to 100.
    if (!f.Has(h.tableOffset, count * h.tableEntrySize)) return Fail(BmpError::kTruncated, error);
    // Always full length, with zero entries after those in the file, so an index taken from the
    // pixels cannot run past the table.
    img.colorTable.assign(full, RGBQUAD{});
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = h.tableOffset + i * h.tableEntrySize;
      // Entries are stored blue, green, red. A fourth byte in the file is ignored and set to 0.
      img.colorTable[i] = RGBQUAD{f.U8(at), f.U8(at + 1), f.U8(at + 2), 0};
    }
    img.colorsInFile = static_cast<int>(count);
    tableEnd += count * h.tableEntrySize;
  }
  // An offset of 0 means the pixels follow straight after the table.
  const std::size_t pixelOffset = offBits != 0 ? offBits : tableEnd;
  // Pixels may not start inside the headers or masks.
  if (pixelOffset < h.tableOffset) return Fail(BmpError::kBadHeader, error);
  if (pixelOffset > f.size()) return Fail(BmpError::kTruncated, error);

  img.stride = DibStride(img.width, img.bitsPerPixel);
  const std::size_t total = static_cast<std::size_t>(img.stride) * static_cast<std::size_t>(img.height);
  if (!img.compressed) {
    // The padding of the file's last row may be missing; its pixels may not.
    const std::size_t rowBytes = (static_cast<std::size_t>(img.width) * img.bitsPerPixel + 7) / 8;
    // For 24 bits, width 3 and height 2 a row has 9 pixel bytes and a stride of 12, so 24 - 12 + 9
    // = 21 bytes must be there.
    if (!f.Has(pixelOffset, total - img.stride + rowBytes)) return Fail(BmpError::kTruncated, error);
    img.bits.assign(total, 0);
    for (int y = 0; y < img.height; ++y) {
      // A bottom-up file stores the last row first: with height 3, picture row 0 is file row 2.
      const int fileRow = img.topDownInFile ? y : img.height - 1 - y;
      const std::size_t at = pixelOffset + static_cast<std::size_t>(fileRow) * img.stride;
      // Shorter than the stride only where the final padding is missing; those bytes stay 0.
      const std::size_t n = std::min<std::size_t>(img.stride, f.size() - at);
      std::copy(f.At(at), f.At(at) + n, img.Row(y));
    }
  } else {
    std::size_t length = f.size() - pixelOffset;
    // The header's size can shorten the data but not extend it past the file.
    if (h.sizeImage != 0 && h.sizeImage < length) length = h.sizeImage;
    // Pixels that a delta or an early end of line skips keep index 0.
    img.bits.assign(total, 0);
    if (BmpError e = DecodeRle(file.subspan(pixelOffset, length), img); e != BmpError::kNone)
      return Fail(e, error);
  }
  if (error) *error = BmpError::kNone;
  return img;
}

std::optional<BmpImage> ReadBmpFile(const char* path, BmpError* error) {
  UniqueFile f = OpenFile(path, "rb");
  std::optional<std::vector<std::uint8_t>> data = ReadWholeFile(f.get());
  if (!data) return Fail(BmpError::kOpen, error);
  return ReadBmp(*data, error);
}

// Takes an OS path as it is, with no conversion or case matching. The std:: matters, since plain
// fopen in this namespace takes program paths.
std::optional<BmpImage> ReadBmpOsFile(const std::string& osPath, BmpError* error) {
  UniqueFile f(std::fopen(osPath.c_str(), "rb"));
  std::optional<std::vector<std::uint8_t>> data = ReadWholeFile(f.get());
  if (!data) return Fail(BmpError::kOpen, error);
  return ReadBmp(*data, error);
}

// x and y are not checked and must lie inside the picture.
std::uint32_t BmpImage::PixelValue(int x, int y) const {
  const std::uint8_t* row = Row(y);
  switch (bitsPerPixel) {
    // The leftmost pixel is the top bit: x = 10 is in row[1], shifted down by 5.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0Fu;
    case 8: return row[x];
    default: return LoadPixel(row + static_cast<std::size_t>(x) * (bitsPerPixel / 8), bitsPerPixel / 8);
  }
}

Xrgb BmpImage::PixelXrgb(int x, int y) const {
  const std::uint32_t v = PixelValue(x, y);
  if (IsPaletted()) {
    const RGBQUAD& q = colorTable[v];
    return MakeXrgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  return UnpackXrgb(format, v);
}

std::vector<Xrgb> BmpImage::ToXrgb() const {
  std::vector<Xrgb> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out[i++] = PixelXrgb(x, y);
  return out;
}

// Pictures of 1 and 4 bits are widened to one byte per pixel. The result is empty when there is no
// colour table.
std::vector<std::uint8_t> BmpImage::ToIndexes() const {
  if (!IsPaletted()) return {};
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out[i++] = static_cast<std::uint8_t>(PixelValue(x, y));
  return out;
}

std::string EncodePpm(const BmpImage& image) {
  std::string out = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
  const std::size_t head = out.size();
  // Three bytes per pixel with no row padding: a 2 by 1 picture has 11 header bytes and 17 in all.
  out.resize(head + static_cast<std::size_t>(image.width) * image.height * 3);
  std::size_t i = head;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Xrgb c = image.PixelXrgb(x, y);
      out[i++] = static_cast<char>(XrgbRed(c));
      out[i++] = static_cast<char>(XrgbGreen(c));
      out[i++] = static_cast<char>(XrgbBlue(c));
    }
  }
  return out;
}

bool WritePpm(const BmpImage& image, const std::string& osPath) {
  const std::string data = EncodePpm(image);
  UniqueFile f(std::fopen(osPath.c_str(), "wb"));
  if (!f) return false;
  if (std::fwrite(data.data(), 1, data.size(), f.get()) != data.size()) return false;
  // Buffered bytes may fail to be written as late as the close, so its result counts. release()
  // keeps the deleter from closing again.
  return std::fclose(f.release()) == 0;
}

}  // namespace plat
