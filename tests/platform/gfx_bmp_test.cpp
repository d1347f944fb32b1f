/*
 * Checks the BMP reader, the PPM writer and the pixel format helpers. Most tests build a file in
 * memory: DepthSpec or RleSpec fills a BmpSpec, BuildBmp turns it into bytes, and ReadBmp gives
 * back an image or an error. Expected pixels come from small formulas in x and y or from lists
 * with the top row first, whichever way the rows lie in the file. Refusals are tested with valid
 * files that were cut or patched and with specs that contradict themselves.
 */
#include "platform/gfx/bmp_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "fs_temp_folder.h"
#include "gfx_bmp_writer.h"

namespace {

using plat::BmpError;
using plat::BmpImage;
using plat::MakeXrgb;
using plat::ReadBmp;
using plat::Xrgb;
using qmtest::BmpSpec;
using qmtest::BuildBmp;
using qmtest::PackRows;

// Fills the low bits with a copy of the top ones, so that 0 stays 0 and 31 becomes 248 | 7 = 255;
// 16 becomes 128 | 4 = 132.
constexpr std::uint8_t Widen5(std::uint32_t v) { return static_cast<std::uint8_t>(v << 3 | v >> 2); }
// The same with two bits to fill: 63 becomes 252 | 3 = 255, and 33 becomes 132 | 2 = 134.
constexpr std::uint8_t Widen6(std::uint32_t v) { return static_cast<std::uint8_t>(v << 2 | v >> 4); }

// One way of storing pixels, with two formulas for what goes in and what has to come out. Both are
// plain function pointers, so the lambdas in kDepths must not capture.
struct DepthCase {
  const char* name;
  int bitsPerPixel;
  std::uint32_t compression;
  std::uint32_t headerSize;
  // All zero unless compression is 3, where they say which bits hold red, green and blue, in that
  // order.
  std::uint32_t masks[3];
  int tableSize;
  std::uint32_t (*value)(int x, int y);  // the stored value
  Xrgb (*expected)(int x, int y);        // its colour
};

// Red follows x only and green at five bits y only, so swapped channels or axes show up; for x 0
// to 4 red is 0, 7, 14, 21, 28.
std::uint32_t R5(int x, int) { return static_cast<std::uint32_t>(x * 7) % 32; }
std::uint32_t G5(int, int y) { return static_cast<std::uint32_t>(y * 11 + 16) % 32; }
std::uint32_t G6(int x, int y) { return static_cast<std::uint32_t>(x * 13 + y * 29) % 64; }
std::uint32_t B5(int x, int y) { return static_cast<std::uint32_t>(x + y * 3 + 31) % 32; }
// Each step in x adds 1, 3, 5 to red, green, blue and each step in y adds 5, 1, 1. Within 5 x 3
// pixels no byte carries into the next: x 4, y 2 gives 0x0F111B.
std::uint32_t Rgb24(int x, int y) { return static_cast<std::uint32_t>(0x10305 * (x + 1) + 0x50101 * y) & 0xFFFFFF; }

// Other tests pick rows by index (2, 4, 5 and 7), so new rows belong at the end.
const DepthCase kDepths[] = {
    {"1 bit", 1, 0, 40, {}, 2, [](int x, int y) { return static_cast<std::uint32_t>(x + y) % 2; },
     [](int x, int y) { return qmtest::TableXrgb((x + y) % 2); }},
    {"4 bits", 4, 0, 40, {}, 16, [](int x, int y) { return static_cast<std::uint32_t>(x * 3 + y) % 16; },
     [](int x, int y) { return qmtest::TableXrgb((x * 3 + y) % 16); }},
    {"8 bits", 8, 0, 40, {}, 256, [](int x, int y) { return static_cast<std::uint32_t>(x * 37 + y * 11) % 256; },
     [](int x, int y) { return qmtest::TableXrgb((x * 37 + y * 11) % 256); }},
    {"8 bits, core header", 8, 0, 12, {}, 256,
     [](int x, int y) { return static_cast<std::uint32_t>(x * 37 + y * 11) % 256; },
     [](int x, int y) { return qmtest::TableXrgb((x * 37 + y * 11) % 256); }},
    {"16 bits 5-5-5", 16, 0, 40, {}, 0, [](int x, int y) { return R5(x, y) << 10 | G5(x, y) << 5 | B5(x, y); },
     [](int x, int y) { return MakeXrgb(Widen5(R5(x, y)), Widen5(G5(x, y)), Widen5(B5(x, y))); }},
    {"16 bits 5-6-5 fields", 16, 3, 40, {0xF800, 0x07E0, 0x001F}, 0,
     [](int x, int y) { return R5(x, y) << 11 | G6(x, y) << 5 | B5(x, y); },
     [](int x, int y) { return MakeXrgb(Widen5(R5(x, y)), Widen6(G6(x, y)), Widen5(B5(x, y))); }},
    {"16 bits 5-6-5 fields in a V5 header", 16, 3, 124, {0xF800, 0x07E0, 0x001F}, 0,
     [](int x, int y) { return R5(x, y) << 11 | G6(x, y) << 5 | B5(x, y); },
     [](int x, int y) { return MakeXrgb(Widen5(R5(x, y)), Widen6(G6(x, y)), Widen5(B5(x, y))); }},
    {"24 bits", 24, 0, 40, {}, 0, Rgb24, [](int x, int y) { return Rgb24(x, y); }},
    {"24 bits, core header", 24, 0, 12, {}, 0, Rgb24, [](int x, int y) { return Rgb24(x, y); }},
    {"32 bits (high byte ignored)", 32, 0, 40, {}, 0, [](int x, int y) { return 0xA5000000u | Rgb24(x, y); },
     [](int x, int y) { return Rgb24(x, y); }},
    {"32 bits B-G-R fields", 32, 3, 40, {0x0000FF, 0x00FF00, 0xFF0000}, 0, Rgb24,
     [](int x, int y) {
       // The masks put red in the low byte, so 0x010305 means red 5, green 3, blue 1.
       const std::uint32_t v = Rgb24(x, y);
       return MakeXrgb(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16));
     }},
};

BmpSpec DepthSpec(const DepthCase& c, bool topDown) {
  BmpSpec s;
  s.width = 5;  // odd, so that rows are padded at every depth
  s.height = 3;
  s.topDown = topDown;
  s.bitsPerPixel = c.bitsPerPixel;
  s.compression = c.compression;
  s.headerSize = c.headerSize;
  for (int i = 0; i < 3; ++i) s.masks[i] = c.masks[i];
  s.table = qmtest::TestTable(c.tableSize);
  // PackRows gets the same topDown as the header, so that y 0 is the top row in both orders.
  s.pixels = PackRows(s.width, s.height, s.bitsPerPixel, topDown, c.value);
  return s;
}

TEST(BmpReader, DecodesEveryDepthBothRowOrders) {
  for (const DepthCase& c : kDepths) {
    for (bool topDown : {false, true}) {
      if (topDown && c.headerSize == 12) continue;  // the core header has no signed height
      SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ", bottom-up"));
      // Preset to a failure, so that kNone below shows that success writes the error too.
      BmpError error = BmpError::kBadData;
      const std::vector<std::uint8_t> file = BuildBmp(DepthSpec(c, topDown));
      const std::optional<BmpImage> img = ReadBmp(file, &error);
      ASSERT_TRUE(img) << plat::BmpErrorText(error);
      EXPECT_EQ(error, BmpError::kNone);
      EXPECT_EQ(img->width, 5);
      EXPECT_EQ(img->height, 3);
      EXPECT_EQ(img->bitsPerPixel, c.bitsPerPixel);
      EXPECT_EQ(img->topDownInFile, topDown);
      const std::vector<Xrgb> xrgb = img->ToXrgb();
      const std::vector<std::uint8_t> indexes = img->ToIndexes();
      EXPECT_EQ(indexes.empty(), !img->IsPaletted());
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
          EXPECT_EQ(xrgb[static_cast<std::size_t>(y * 5 + x)], c.expected(x, y)) << x << "," << y;
          // The stored value, not the colour: at 32 bits it keeps the high byte 0xA5 that ToXrgb
          // drops.
          EXPECT_EQ(img->PixelValue(x, y), c.value(x, y)) << x << "," << y;
          if (!indexes.empty()) {
            EXPECT_EQ(indexes[static_cast<std::size_t>(y * 5 + x)], c.value(x, y));
          }
        }
      }
    }
  }
}

TEST(BmpReader, KeepsTheColourTableAndFormat) {
  BmpSpec s = DepthSpec(kDepths[2], false);
  s.table = qmtest::TestTable(3);  // a short table: the rest of the 256 entries is black
  // Indexes 0, 2, 4, 6, 8 from left to right: the pixel at x 1 has an entry in the file, the one
  // at x 4 does not.
  s.pixels = PackRows(5, 3, 8, false, [](int x, int) { return static_cast<std::uint32_t>(x * 2); });
  const std::optional<BmpImage> img = ReadBmp(BuildBmp(s));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->colorTable.size(), 256u);
  EXPECT_EQ(img->colorsInFile, 3);
  // RGBQUAD lists blue first, so this entry is red 20, green 253, blue 14.
  EXPECT_EQ(img->colorTable[2], (plat::RGBQUAD{14, 253, 20, 0}));
  EXPECT_EQ(img->colorTable[3], plat::RGBQUAD{});
  EXPECT_EQ(img->PixelXrgb(1, 0), qmtest::TableXrgb(2));
  EXPECT_EQ(img->PixelXrgb(4, 0), 0u);  // index 8 lies beyond the file's table
  EXPECT_EQ(img->PixelValue(4, 0), 8u);

  const std::optional<BmpImage> fields = ReadBmp(BuildBmp(DepthSpec(kDepths[5], false)));
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->format, plat::kPixelFormatR5G6B5);
  const std::optional<BmpImage> plain = ReadBmp(BuildBmp(DepthSpec(kDepths[4], false)));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->format, plat::kPixelFormatX1R5G5B5);
}

// RLE8, bottom row first: runs, an odd absolute run (padded), end of line, a delta that skips a
// row and a half, and the end of the bitmap without a final end of line.
const std::vector<std::uint8_t> kRle8 = {
    3, 5, 0, 3, 1, 2, 3, 0,  // row 0: 5 5 5 | absolute 1 2 3 + pad
    0, 0,                    // end of line
    0, 2, 2, 1,              // delta: row 1 stays empty, continue at x 2 of row 2
    2, 9, 0, 0,              // row 2: 9 9, end of line
    0, 4, 4, 5, 6, 7,        // row 3: absolute 4 5 6 7 (even: no pad)
    2, 8, 0, 1,              // 8 8, end of bitmap
};
// Top row first, so the first row in the file comes last here. Pixels skipped by the delta or left
// over at the end of a line stay 0.
const std::vector<std::uint8_t> kRle8Expected = {
    4, 5, 6, 7, 8, 8,  //
    0, 0, 9, 9, 0, 0,  //
    0, 0, 0, 0, 0, 0,  //
    5, 5, 5, 1, 2, 3,
};

// RLE4: runs alternate the two nibbles; an absolute run of 5 pixels is 3 bytes plus a pad byte.
const std::vector<std::uint8_t> kRle4 = {
    3, 0x12, 0, 5, 0x34, 0x56, 0x70, 0,  // row 0: 1 2 1 | 3 4 5 6 7
    0, 0,                                // end of line
    0, 2, 3, 0,                          // delta 3 to the right
    3, 0xAB, 0, 1,                       // row 1: A B A, end of bitmap
};
// The file's second row starts at x 3 after the delta; 0xAB run for 3 pixels gives 10, 11, 10.
const std::vector<std::uint8_t> kRle4Expected = {
    0, 0, 0, 10, 11, 10, 0, 0,  //
    1, 2, 1, 3, 4, 5, 6, 7,
};

// The data is taken as it is, bottom row first. The table is full (256 or 16 entries), so every
// index has a colour.
BmpSpec RleSpec(int bits, int width, int height, const std::vector<std::uint8_t>& data) {
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitsPerPixel = bits;
  s.compression = bits == 8 ? 1 : 2;
  s.table = qmtest::TestTable(1 << bits);
  s.pixels = data;
  return s;
}

TEST(BmpReader, DecodesRle8AndRle4) {
  struct Case {
    BmpSpec spec;
    std::vector<std::uint8_t> expected;
  };
  const Case cases[] = {{RleSpec(8, 6, 4, kRle8), kRle8Expected}, {RleSpec(4, 8, 2, kRle4), kRle4Expected}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec.bitsPerPixel);
    BmpError error = BmpError::kNone;
    const std::optional<BmpImage> img = ReadBmp(BuildBmp(c.spec), &error);
    ASSERT_TRUE(img) << plat::BmpErrorText(error);
    EXPECT_TRUE(img->compressed);
    EXPECT_EQ(img->bitsPerPixel, c.spec.bitsPerPixel);
    EXPECT_EQ(img->ToIndexes(), c.expected);
    // The second pixel of the bottom row, since x is 1: in the first case the index is 24 - 6 + 1
    // = 19, which holds 5.
    EXPECT_EQ(img->PixelXrgb(1, img->height - 1), qmtest::TableXrgb(c.expected[c.expected.size() - img->width + 1]));
  }
}

TEST(BmpReader, RleEndingAfterTheLastLineNeedsNoEndMark) {
  // With both rows closed by 0 0 nothing is left to draw, unlike "no end of bitmap" in
  // RefusesDamagedFiles, whose last row is still open.
  const std::vector<std::uint8_t> rows = {2, 7, 0, 0, 2, 8, 0, 0};  // two rows, each ended
  const std::optional<BmpImage> img = ReadBmp(BuildBmp(RleSpec(8, 2, 2, rows)));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->ToIndexes(), (std::vector<std::uint8_t>{8, 8, 7, 7}));
}

// What writers that encode the row padding produce: runs are cut at the row's end; an end of line or
// a delta that leaves the picture ends it with what was drawn.
TEST(BmpReader, RleRunsAreCutAtTheRowEndAndLeavingThePictureEndsIt) {
  // In "runs after the row end" a row holds 3 pixels: two 1s, one 2 of the three, and no 3s, until
  // 0 0 moves to the next row. A cut absolute run still takes all its bytes: 5 RLE4 pixels are 3
  // bytes and a pad, though 3 are drawn. In "delta past the row end" 1 + 5 passes the width 4, so
  // the 3s that follow are not drawn.
  const struct {
    const char* name;
    int bits, width, height;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> expected;  // top row first
  } cases[] = {
      {"padded rows", 8, 3, 2, {4, 5, 0, 0, 4, 6, 0, 0, 0, 1}, {6, 6, 6, 5, 5, 5}},
      {"run past the row end", 8, 4, 1, {5, 1, 0, 1}, {1, 1, 1, 1}},
      {"runs after the row end", 8, 3, 2, {2, 1, 3, 2, 2, 3, 0, 0, 1, 4, 0, 1}, {4, 0, 0, 1, 1, 2}},
      {"absolute run past the row end", 8, 2, 1, {0, 3, 1, 2, 3, 0, 0, 1}, {1, 2}},
      {"RLE4 run past the row end", 4, 3, 1, {4, 0x12, 0, 1}, {1, 2, 1}},
      {"RLE4 absolute run past the row end", 4, 3, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}, {1, 2, 3}},
      {"delta past the row end", 8, 4, 2, {1, 9, 0, 2, 5, 0, 2, 3, 0, 1}, {0, 0, 0, 0, 9, 0, 0, 0}},
      {"delta below the picture", 8, 4, 2, {1, 9, 0, 2, 0, 3, 2, 3, 0, 1}, {0, 0, 0, 0, 9, 0, 0, 0}},
      {"run after the last line", 8, 4, 1, {1, 7, 0, 0, 1, 7, 0, 1}, {7, 0, 0, 0}},
      {"no end mark after the last line", 8, 4, 1, {1, 7, 0, 0}, {7, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BmpError error = BmpError::kNone;
    const std::optional<BmpImage> img = ReadBmp(BuildBmp(RleSpec(c.bits, c.width, c.height, c.data)), &error);
    ASSERT_TRUE(img) << plat::BmpErrorText(error);
    EXPECT_EQ(img->ToIndexes(), c.expected);
  }
}

// Every prefix of a valid file is refused, without reading or allocating out of bounds.
TEST(BmpReader, EveryTruncationFails) {
  std::vector<BmpSpec> fixtures;
  auto plain = [](int bits, std::uint32_t header, int tableSize) {
    BmpSpec s;
    // 1 bit gives 32 pixels in 4 bytes; 8, 16 and 24 bits give 4 pixels in 4, 8 and 12 bytes, all
    // multiples of 4.
    s.width = 32 / bits > 4 ? 32 : 4;  // rows without padding: only the pixels can be cut
    s.height = 2;
    s.bitsPerPixel = bits;
    s.headerSize = header;
    s.table = qmtest::TestTable(tableSize);
    s.pixels = PackRows(s.width, 2, bits, false, [](int x, int y) { return static_cast<std::uint32_t>(x * 3 + y); });
    return s;
  };
  fixtures.push_back(plain(8, 40, 256));
  fixtures.push_back(plain(24, 40, 0));
  fixtures.push_back(plain(1, 12, 2));
  BmpSpec fields = plain(16, 40, 0);
  fields.compression = 3;
  fields.masks[0] = 0xF800, fields.masks[1] = 0x07E0, fields.masks[2] = 0x001F;
  fixtures.push_back(fields);
  fixtures.push_back(RleSpec(8, 6, 4, kRle8));
  fixtures.push_back(RleSpec(4, 8, 2, kRle4));
  for (const BmpSpec& s : fixtures) {
    SCOPED_TRACE(s.bitsPerPixel);
    const std::vector<std::uint8_t> file = BuildBmp(s);
    // The whole file has to be readable first, or the refusals below would prove nothing.
    ASSERT_TRUE(ReadBmp(file));
    for (std::size_t n = 0; n < file.size(); ++n) {
      BmpError error = BmpError::kNone;
      // A copy of exactly n bytes, so that the sanitizer sees any read beyond them.
      const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(ReadBmp(prefix, &error)) << n;
      EXPECT_NE(error, BmpError::kNone) << n;
    }
  }
}

TEST(BmpReader, LastRowMayLackItsPadding) {
  BmpSpec s = DepthSpec(kDepths[7], false);  // 24 bits, 15 bytes of pixels in 16-byte rows
  // In a bottom-up file the last stored row is the top one, so the check below reads row 0, whose
  // single pad byte is now gone.
  s.pixels.pop_back();
  const std::optional<BmpImage> img = ReadBmp(BuildBmp(s));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->PixelXrgb(4, 0), Rgb24(4, 0));
  s.pixels.pop_back();  // now a pixel byte is missing
  EXPECT_FALSE(ReadBmp(BuildBmp(s)));
}

// Writes v low byte first, as BMP stores its numbers; at counts from the start of the file and
// must leave room for 4 bytes.
void Poke32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(BmpReader, RefusesDamagedFiles) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    BmpError error;
  };
  std::vector<Case> cases;
  const BmpSpec base = DepthSpec(kDepths[2], false);  // 8 bits, 5 x 3
  // Builds the valid file afresh for each case and lets change damage it, so damage does not add
  // up. The offsets used below are 10 for the pixel offset, 14 header size, 18 width, 22 height,
  // 26 planes, 28 bits per pixel and 30 compression.
  auto with = [&](const char* name, BmpError e, auto change) {
    std::vector<std::uint8_t> f = BuildBmp(base);
    change(f);
    cases.push_back({name, std::move(f), e});
  };
  with("no BM signature", BmpError::kBadHeader, [](auto& f) { f[0] = 'X'; });
  with("zero width", BmpError::kBadHeader, [](auto& f) { Poke32(f, 18, 0); });
  // This is -5 when read as a signed 32-bit number.
  with("negative width", BmpError::kBadHeader, [](auto& f) { Poke32(f, 18, 0xFFFFFFFB); });
  with("zero height", BmpError::kBadHeader, [](auto& f) { Poke32(f, 22, 0); });
  with("width beyond the cap", BmpError::kTooLarge, [](auto& f) { Poke32(f, 18, 40000); });
  with("pixel count beyond the cap", BmpError::kTooLarge, [](auto& f) { Poke32(f, 18, 20000), Poke32(f, 22, 20000); });
  // 16 million pixels pass the cap that 400 million above do not, and are refused because the file
  // holds too few bytes.
  with("huge picture claimed by a small file", BmpError::kTruncated, [](auto& f) { Poke32(f, 18, 4000), Poke32(f, 22, 4000); });
  with("planes 0", BmpError::kBadHeader, [](auto& f) { f[26] = 0; });
  with("2 bits per pixel", BmpError::kUnsupported, [](auto& f) { f[28] = 2; });
  with("7 bits per pixel", BmpError::kBadHeader, [](auto& f) { f[28] = 7; });
  with("JPEG inside", BmpError::kUnsupported, [](auto& f) { Poke32(f, 30, 4); });
  with("RLE8 at 24 bits", BmpError::kBadHeader, [](auto& f) { f[28] = 24, Poke32(f, 30, 1); });
  with("header of 64 bytes", BmpError::kUnsupported, [](auto& f) { Poke32(f, 14, 64); });
  with("header of 20 bytes", BmpError::kBadHeader, [](auto& f) { Poke32(f, 14, 20); });
  with("pixel offset beyond the file", BmpError::kTruncated, [](auto& f) { Poke32(f, 10, 100000); });
  // The two headers take 14 + 40 = 54 bytes, so pixels cannot start at 20.
  with("pixel offset inside the header", BmpError::kBadHeader, [](auto& f) { Poke32(f, 10, 20); });

  auto fields = [&](const char* name, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    BmpSpec s = DepthSpec(kDepths[5], false);
    s.masks[0] = r, s.masks[1] = g, s.masks[2] = b;
    cases.push_back({name, BuildBmp(s), BmpError::kBadHeader});
  };
  // 0x0FE0 and 0xF800 share the bit 0x0800; in the next case 0x0015 is 10101 in binary, with gaps,
  // and 0x1F0000 then lies wholly above bit 15.
  fields("overlapping masks", 0xF800, 0x0FE0, 0x001F);
  fields("split mask", 0xF800, 0x07E0, 0x0015);
  fields("mask beyond 16 bits", 0x1F0000, 0x07E0, 0x001F);
  fields("no masks", 0, 0, 0);

  auto rle = [&](const char* name, int width, int height, std::vector<std::uint8_t> data, BmpError e) {
    cases.push_back({name, BuildBmp(RleSpec(8, width, height, data)), e});
  };
  rle("no end of bitmap", 4, 2, {4, 1, 0, 0, 2, 1}, BmpError::kTruncated);
  rle("delta cut short", 4, 2, {0, 2, 1}, BmpError::kTruncated);
  rle("absolute run cut short", 4, 2, {0, 4, 1, 2}, BmpError::kTruncated);
  // The RLE data itself is valid; the top-down order alone has to cause the refusal.
  BmpSpec topDownRle = RleSpec(8, 6, 4, kRle8);
  topDownRle.topDown = true;
  cases.push_back({"top-down RLE", BuildBmp(topDownRle), BmpError::kBadHeader});
  BmpSpec rle4At8 = RleSpec(8, 6, 4, kRle8);
  rle4At8.compression = 2;
  cases.push_back({"RLE4 at 8 bits", BuildBmp(rle4At8), BmpError::kBadHeader});

  for (const Case& c : cases) {
    BmpError error = BmpError::kNone;
    EXPECT_FALSE(ReadBmp(c.file, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name << ": " << plat::BmpErrorText(error);
  }
}

TEST(BmpReader, EncodesPpm) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.table = qmtest::TestTable(4);
  // The pixels use table entries 1 and 2. The expected text is 11 bytes of header and 6 of colour,
  // red first, hence the length 17.
  s.pixels = PackRows(2, 1, 8, false, [](int x, int) { return static_cast<std::uint32_t>(x + 1); });
  const std::optional<BmpImage> img = ReadBmp(BuildBmp(s));
  ASSERT_TRUE(img);
  // Entries 1 and 2: (10, 254, 7) and (20, 253, 14).
  EXPECT_EQ(plat::EncodePpm(*img), std::string("P6\n2 1\n255\n\x0A\xFE\x07\x14\xFD\x0E", 17));
}

TEST(BmpReader, ReadsFilesAndWritesPpm) {
  qmtest::TempFolder temp;
  ASSERT_FALSE(temp.Path().empty());
  const std::vector<std::uint8_t> file = BuildBmp(DepthSpec(kDepths[7], true));
  temp.MakeFile("Pic.bmp", std::string(file.begin(), file.end()));

  const std::optional<BmpImage> byProgramPath = plat::ReadBmpFile(temp.Program("pic.BMP").c_str());
  ASSERT_TRUE(byProgramPath);  // program paths match names without regard to case
  const std::optional<BmpImage> byOsPath = plat::ReadBmpOsFile(temp.Os("Pic.bmp"));
  ASSERT_TRUE(byOsPath);
  EXPECT_EQ(byOsPath->bits, byProgramPath->bits);

  ASSERT_TRUE(plat::WritePpm(*byOsPath, temp.Os("out.ppm")));
  EXPECT_EQ(qmtest::ReadAll(temp.Os("out.ppm")), plat::EncodePpm(*byOsPath));
  EXPECT_FALSE(plat::WritePpm(*byOsPath, temp.Os("missing/out.ppm")));

  BmpError error = BmpError::kNone;
  EXPECT_FALSE(plat::ReadBmpFile(temp.Program("none.bmp").c_str(), &error));
  // A file that cannot be opened has an error of its own, apart from those for bad contents.
  EXPECT_EQ(error, BmpError::kOpen);
}

TEST(PixelFormats, PackByTruncationAndWidenByRepetition) {
  struct Case {
    plat::PixelFormat format;
    Xrgb colour;
    std::uint32_t packed;
    Xrgb widened;
  };
  // Packing drops the low bits and unpacking fills them from the top ones, so the way back is not
  // exact: 0x87 is 33 in six bits and returns as 0x86, or 16 in five bits and returns as 0x84.
  // A1R5G5B5 sets its top bit, 0x8000, when packing, though the colour given has no alpha.
  const Case cases[] = {
      {plat::kPixelFormatR5G6B5, MakeXrgb(0xFF, 0x87, 0x0F), 31u << 11 | 33u << 5 | 1u, MakeXrgb(0xFF, 0x86, 0x08)},
      {plat::kPixelFormatX1R5G5B5, MakeXrgb(0xFF, 0x87, 0x0F), 31u << 10 | 16u << 5 | 1u, MakeXrgb(0xFF, 0x84, 0x08)},
      {plat::kPixelFormatR5G6B5, MakeXrgb(0x07, 0x03, 0x07), 0, 0},  // low bits alone vanish
      {plat::kPixelFormatX8R8G8B8, MakeXrgb(0x12, 0x34, 0x56), 0x123456, MakeXrgb(0x12, 0x34, 0x56)},
      {plat::kPixelFormatA1R5G5B5, MakeXrgb(0, 0, 0xFF), 0x8000u | 31u, MakeXrgb(0, 0, 0xFF)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::PackXrgb(c.format, c.colour), c.packed) << std::hex << c.colour;
    EXPECT_EQ(plat::UnpackXrgb(c.format, c.packed), c.widened) << std::hex << c.colour;
  }
  // 0x0015 has gaps between its bits; 0x07E0 is one block of six.
  EXPECT_FALSE(plat::IsContiguousMask(0x0015));
  EXPECT_TRUE(plat::IsContiguousMask(0x07E0));
}

}  // namespace
