/*
 * Checks the software GDI layer by calling its Win32-style functions and comparing the resulting
 * pixels, handles and return values with worked-out expectations. Destination pictures are plain
 * memory wrapped in a device context, so a test draws through the context and then reads the
 * memory directly. Source bitmaps take the longer way: a BMP is built in memory, written to a
 * temporary folder, loaded as a DIB section and selected into a memory context. Text tests share a
 * 16-pixel font that is created before and deleted after each of them. The last tests cover handle
 * lifetime: what still works after a delete, and what failing calls return.
 */
#include "platform/gfx/softgdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs_temp_folder.h"
#include "gfx_bmp_writer.h"
#include "platform/gfx/font_raster.h"

namespace {

using plat::HDC;
using plat::PixelFormat;
using plat::RGB;
using plat::Xrgb;

// Memory of one picture with a device context over it.
class Canvas {
 public:
  // `fill` is a raw pixel value in the given format, not a colour: 0x5A is palette number 90 in an
  // 8-bit picture and a bit pattern in a 16-bit one. The context is created last, once the view
  // has its size, pitch, palette and pixel pointer.
  Canvas(int width, int height, PixelFormat format, std::uint32_t fill = 0, std::vector<Xrgb> palette = {}) {
    view_.width = width;
    view_.height = height;
    view_.format = format;
    // Three 16-bit pixels give 3 * 2 + 3 = 9 bytes, so code that steps rows by width instead of
    // pitch lands in the wrong place.
    view_.pitch = width * format.BytesPerPixel() + 3;  // a pitch wider than the row, as surfaces have
    view_.palette = std::move(palette);
    memory_.assign(static_cast<std::size_t>(view_.pitch) * height, 0);
    // The view points into the vector's buffer, so `memory_` must not be resized from here on.
    view_.pixels = memory_.data();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, fill);
    dc_ = plat::CreatePixelDC(view_);
  }
  // The body runs before the members are destroyed, so the context goes while the pixels it draws
  // on still exist.
  ~Canvas() { plat::DeleteDC(dc_); }
  // A copy would hold the same context handle and delete it a second time, and its view would
  // point into the other object's memory.
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC dc() const { return dc_; }
  // Reads the raw pixel value straight from memory, past the device context. The coordinates are
  // not checked and must lie inside the picture.
  std::uint32_t At(int x, int y) const {
    return plat::LoadPixel(memory_.data() + static_cast<std::size_t>(y) * view_.pitch + x * view_.format.BytesPerPixel(),
                           view_.format.BytesPerPixel());
  }
  void Set(int x, int y, std::uint32_t v) {
    plat::StorePixel(memory_.data() + static_cast<std::size_t>(y) * view_.pitch + x * view_.format.BytesPerPixel(),
                     view_.format.BytesPerPixel(), v);
  }
  // Leaves out the padding bytes at the end of the row, so the result compares directly with a
  // list of pixel values.
  std::vector<std::uint32_t> Row(int y) const {
    std::vector<std::uint32_t> r;
    for (int x = 0; x < view_.width; ++x) r.push_back(At(x, y));
    return r;
  }
  int Count(std::uint32_t v) const {
    int n = 0;
    for (int y = 0; y < view_.height; ++y)
      for (int x = 0; x < view_.width; ++x) n += At(x, y) == v;
    return n;
  }

 private:
  plat::PixelView view_;
  std::vector<std::uint8_t> memory_;
  HDC dc_;
};

// A BMP in a temporary folder, loaded as a DIB section into a memory context.
class LoadedBitmap {
 public:
  // The file is written before the load, and `temp_` is ready by then although it is declared
  // last, because members are constructed before the body runs.
  explicit LoadedBitmap(const qmtest::BmpSpec& spec) {
    const std::vector<std::uint8_t> file = qmtest::BuildBmp(spec);
    temp_.MakeFile("pic.bmp", std::string(file.begin(), file.end()));
    bitmap = plat::LoadImageA(temp_.Program("pic.bmp").c_str(), plat::IMAGE_BITMAP, 0, 0,
                              plat::LR_LOADFROMFILE | plat::LR_CREATEDIBSECTION);
    dc = plat::CreateCompatibleDC(HDC{});
    // Keeps the bitmap that the context held before, so that the destructor can put it back.
    if (bitmap) stock = plat::SelectObject(dc, bitmap);
  }
  // The bitmap is deselected before it is deleted. A test may have deleted it already;
  // DeleteObject then returns false, which is ignored here.
  ~LoadedBitmap() {
    plat::SelectObject(dc, stock);
    plat::DeleteDC(dc);
    plat::DeleteObject(bitmap);
  }
  LoadedBitmap(const LoadedBitmap&) = delete;
  LoadedBitmap& operator=(const LoadedBitmap&) = delete;

  // Null when the load failed, so tests assert it before they use the context.
  plat::HBITMAP bitmap;
  plat::HBITMAP stock;
  HDC dc;

 private:
  qmtest::TempFolder temp_;
};

// `topDown` goes both to the header and to the row packing, which have to agree or the picture
// turns upside down. `value` is a plain function pointer, so a lambda passed here cannot capture.
qmtest::BmpSpec Spec(int width, int height, int bits, bool topDown, std::uint32_t (*value)(int, int)) {
  qmtest::BmpSpec s;
  s.width = width;
  s.height = height;
  s.topDown = topDown;
  s.bitsPerPixel = bits;
  // Depths up to 8 bits need a colour table with one entry for every pixel value: 16 at 4 bits,
  // 256 at 8 bits.
  if (bits <= 8) s.table = qmtest::TestTable(1 << bits);
  s.pixels = qmtest::PackRows(width, height, bits, topDown, value);
  return s;
}

// Gives each pixel its own value while y stays below 10, so swapped or shifted rows show up: (4,
// 2) gives 42.
std::uint32_t Diagonal(int x, int y) { return static_cast<std::uint32_t>(x * 10 + y); }

TEST(GdiDibSection, RowsBottomUpWithTheFilesColourTable) {
  const LoadedBitmap b(Spec(5, 3, 8, true, Diagonal));  // stored top-down in the file
  ASSERT_TRUE(b.bitmap);
  EXPECT_TRUE(b.stock);
  plat::DIBSECTION ds;
  ASSERT_EQ(plat::GetObject(b.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 5);
  EXPECT_EQ(ds.dsBm.bmHeight, 3);
  // Rows are padded to a multiple of four bytes, so five 8-bit pixels take 8.
  EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(ds.dsBmih.biCompression, plat::BI_RGB);
  const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
  // With the rows flipped, bits[0] is the pixel (0, 2) with value 2, and bits[2 * 8 + 4] is (4, 0)
  // with value 40.
  for (int row = 0; row < 3; ++row)  // row 0 of the bits is the bottom of the picture
    for (int x = 0; x < 5; ++x) EXPECT_EQ(bits[row * 8 + x], Diagonal(x, 2 - row)) << x << "," << row;

  std::vector<plat::RGBQUAD> table(256);
  // The table is read through the context, so this needs the bitmap to be selected into it.
  ASSERT_EQ(plat::GetDIBColorTable(b.dc, 0, 256, table.data()), 256u);
  EXPECT_EQ(table, qmtest::TestTable(256));
  // Ten entries are asked for from 250 on, but the table ends at 255, so six are returned. They
  // are written from the start of the buffer, which puts entry 250 at index 0.
  EXPECT_EQ(plat::GetDIBColorTable(b.dc, 250, 10, table.data()), 6u);
  EXPECT_EQ(table[0], qmtest::TestTable(256)[250]);
  EXPECT_EQ(plat::GetDeviceCaps(b.dc, plat::BITSPIXEL), 8);
}

TEST(GdiDibSection, KeepsDepthMasksAndDecodesRle) {
  qmtest::BmpSpec fields = Spec(3, 2, 16, false, Diagonal);
  fields.compression = 3;
  fields.masks[0] = 0xF800, fields.masks[1] = 0x07E0, fields.masks[2] = 0x001F;
  qmtest::BmpSpec rle = Spec(4, 2, 8, false, Diagonal);
  rle.compression = 1;
  // Reads as: four pixels of 7, end of line, four literal pixels 1 2 3 4, end of bitmap. The first
  // line is the bottom row, and rows of four bytes need no padding, so the decoded section starts
  // 7 7 7 7 1 2 3 4.
  rle.pixels = {4, 7, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1};
  struct Case {
    qmtest::BmpSpec spec;
    int bits;
    plat::DWORD compression;
    plat::DWORD redMask;
    plat::UINT colours;
  };
  // Expected depth, compression, red mask and colour count. Without explicit masks a 16-bit file
  // counts as 5-5-5, so its red mask is 0x7C00. The run-length file reports BI_RGB because the
  // section holds decoded pixels, and bitmaps without a palette yield no table entries.
  const Case cases[] = {
      {fields, 16, plat::BI_BITFIELDS, 0xF800, 0},
      {Spec(3, 2, 16, false, Diagonal), 16, plat::BI_RGB, 0x7C00, 0},
      {Spec(3, 2, 24, false, Diagonal), 24, plat::BI_RGB, 0xFF0000, 0},
      {Spec(9, 2, 4, false, Diagonal), 4, plat::BI_RGB, 0, 16},
      {rle, 8, plat::BI_RGB, 0, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const LoadedBitmap b(c.spec);
    ASSERT_TRUE(b.bitmap);
    plat::DIBSECTION ds;
    ASSERT_NE(plat::GetObject(b.bitmap, sizeof ds, &ds), 0);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
    EXPECT_EQ(ds.dsBmih.biCompression, c.compression);
    EXPECT_EQ(ds.dsBitfields[0], c.redMask);
    std::vector<plat::RGBQUAD> table(256);
    EXPECT_EQ(plat::GetDIBColorTable(b.dc, 0, 256, table.data()), c.colours);
    if (c.spec.compression == 1) {
      const auto* bits = static_cast<const std::uint8_t*>(ds.dsBm.bmBits);
      EXPECT_EQ(std::vector<std::uint8_t>(bits, bits + 8), (std::vector<std::uint8_t>{7, 7, 7, 7, 1, 2, 3, 4}));
    }
  }
}

TEST(GdiDibSection, LoadFailuresGiveNullHandles) {
  qmtest::TempFolder temp;
  qmtest::BmpSpec s = Spec(2, 2, 24, false, Diagonal);
  std::vector<std::uint8_t> file = qmtest::BuildBmp(s);
  temp.MakeFile("good.bmp", std::string(file.begin(), file.end()));
  temp.MakeFile("cut.bmp", std::string(file.begin(), file.end() - 3));
  const plat::UINT flags = plat::LR_LOADFROMFILE | plat::LR_CREATEDIBSECTION;
  // The failing calls each differ from the successful one below in a single respect: a missing
  // file, a file three bytes short, a requested size of 4 x 4 for a 2 x 2 picture, no flags, and a
  // null name.
  EXPECT_FALSE(plat::LoadImageA(temp.Program("none.bmp").c_str(), plat::IMAGE_BITMAP, 0, 0, flags));
  EXPECT_FALSE(plat::LoadImageA(temp.Program("cut.bmp").c_str(), plat::IMAGE_BITMAP, 0, 0, flags));
  EXPECT_FALSE(plat::LoadImageA(temp.Program("good.bmp").c_str(), plat::IMAGE_BITMAP, 4, 4, flags));
  EXPECT_FALSE(plat::LoadImageA(temp.Program("good.bmp").c_str(), plat::IMAGE_BITMAP, 0, 0, 0));
  EXPECT_FALSE(plat::LoadImageA(nullptr, plat::IMAGE_BITMAP, 0, 0, flags));
  const plat::HBITMAP good = plat::LoadImageA(temp.Program("good.bmp").c_str(), plat::IMAGE_BITMAP, 0, 0, flags);
  EXPECT_TRUE(good);
  EXPECT_TRUE(plat::DeleteObject(good));
  EXPECT_FALSE(plat::DeleteObject(good));  // the handle is gone
  plat::BITMAP bm;
  EXPECT_EQ(plat::GetObject(good, sizeof bm, &bm), 0);
}

// Colour conversion of BitBlt: 16-bit fields take the high bits of each channel, paletted
// pixels the nearest entry, 16-bit sources widen by repeating their bits.
TEST(GdiBlit, ConvertsColoursByTruncationAndNearestEntry) {
  // The blue bytes tell truncation from rounding: 15 >> 3 is 1 where rounding to five bits would
  // give 2, and 7 >> 3 is 0 where rounding would give 1. Green 0x87 is 135, which becomes 33 in
  // six bits and 16 in five.
  const std::uint32_t a = 0xFF870F, b = 0x080407;  // as 24-bit pixels: R G B
  qmtest::BmpSpec s = Spec(2, 1, 24, false, [](int x, int) { return x == 0 ? 0xFF870Fu : 0x080407u; });
  const LoadedBitmap src(s);
  ASSERT_TRUE(src.bitmap);
  // The first pixel is (255, 135, 15), close to entry 1. The second, (8, 4, 7), is nearly black,
  // yet entry 2 is nearer: squared distance 64 + 16 + 9 = 89 against 129 for entry 0.
  const std::vector<Xrgb> palette = {0x000000, plat::MakeXrgb(250, 130, 20), plat::MakeXrgb(0, 0, 10)};
  struct Case {
    const char* name;
    PixelFormat format;
    std::uint32_t first, second;
  };
  const Case cases[] = {
      {"565", plat::kPixelFormatR5G6B5, 31u << 11 | 33u << 5 | 1u, 1u << 11 | 1u << 5 | 0u},
      {"555", plat::kPixelFormatX1R5G5B5, 31u << 10 | 16u << 5 | 1u, 1u << 10 | 0u << 5 | 0u},
      {"888", plat::kPixelFormatR8G8B8, a, b},
      {"X888", plat::kPixelFormatX8R8G8B8, a, b},
      {"8-bit", plat::kPixelFormatP8, 1, 2},
  };
  for (const Case& c : cases) {
    Canvas dst(3, 1, c.format, 0x5A, palette);
    ASSERT_TRUE(plat::BitBlt(dst.dc(), 0, 0, 2, 1, src.dc, 0, 0, plat::SRCCOPY)) << c.name;
    // The picture is one pixel wider than the copy, so the untouched 0x5A shows that the blit
    // stops at its width.
    EXPECT_EQ(dst.Row(0), (std::vector<std::uint32_t>{c.first, c.second, 0x5A})) << c.name;
  }

  // Widening repeats the top bits at the bottom: red 31 becomes 0xFF, green 33 becomes 33 << 2 |
  // 33 >> 4 = 0x86, blue 1 becomes 8. The original 0x870F does not come back.
  Canvas wide(1, 1, plat::kPixelFormatR5G6B5, 31u << 11 | 33u << 5 | 1u);
  Canvas deep(1, 1, plat::kPixelFormatX8R8G8B8);
  ASSERT_TRUE(plat::BitBlt(deep.dc(), 0, 0, 1, 1, wide.dc(), 0, 0, plat::SRCCOPY));
  EXPECT_EQ(deep.At(0, 0), 0xFF8608u);
  EXPECT_FALSE(plat::BitBlt(deep.dc(), 0, 0, 1, 1, wide.dc(), 0, 0, 0x00EE0086));  // only SRCCOPY
}

TEST(GdiBlit, PaletteToPaletteKeepsNumbersOfIdenticalTables) {
  const std::vector<Xrgb> palette = {0, 0x102030, 0x405060, 0x405060};  // 2 and 3 alike
  Canvas src(4, 1, plat::kPixelFormatP8, 0, palette);
  for (int x = 0; x < 4; ++x) src.Set(x, 0, static_cast<std::uint32_t>(x));
  Canvas same(4, 1, plat::kPixelFormatP8, 0, palette);
  ASSERT_TRUE(plat::BitBlt(same.dc(), 0, 0, 4, 1, src.dc(), 0, 0, plat::SRCCOPY));
  // Pixel 3 has to stay 3. A search by colour that takes the first match would turn it into 2, as
  // both entries hold the same colour.
  EXPECT_EQ(same.Row(0), (std::vector<std::uint32_t>{0, 1, 2, 3}));
  // The same colours in reverse order force a match by colour: 0 goes to 2, 1 stays, and both 2
  // and 3 go to 0.
  Canvas other(4, 1, plat::kPixelFormatP8, 0, {0x405060, 0x102030, 0});
  ASSERT_TRUE(plat::BitBlt(other.dc(), 0, 0, 4, 1, src.dc(), 0, 0, plat::SRCCOPY));
  EXPECT_EQ(other.Row(0), (std::vector<std::uint32_t>{2, 1, 0, 0}));
}

// The source: 8 x 2 pixels numbered 1..8 on the top row and 11..18 below.
std::uint32_t Numbered(int x, int y) { return static_cast<std::uint32_t>(x + 1 + 10 * y); }

TEST(GdiBlit, StretchBltMirrorsWithNegativeExtents) {
  // Marks pixels the blit must leave alone; it differs from every source value, 1 to 18.
  constexpr std::uint32_t E = 0xEE;
  struct Case {
    const char* name;
    int x, y, cx, cy, sx, sy, scx, scy;
    std::vector<std::uint32_t> top, bottom;
  };
  // A negative extent counts from x itself towards the left: x = 4 with cx = -3 covers columns 4,
  // 3, 2, and the first source pixel lands on 4. When halving, target pixel 0 has its centre at
  // 0.5, which maps to 1.0 in the source, so index 1 with value 2 is taken. Clipping must not
  // shift the picture: from x = 9 with cx = -4, columns 9 and 8 fall away and column 7 still gets
  // the third source pixel.
  const Case cases[] = {
      {"copy", 0, 0, 8, 2, 0, 0, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}},
      {"mirror left to right", 7, 0, -8, 2, 0, 0, 8, 2, {8, 7, 6, 5, 4, 3, 2, 1}, {18, 17, 16, 15, 14, 13, 12, 11}},
      {"mirror by the source", 0, 0, 8, 2, 7, 0, -8, 2, {8, 7, 6, 5, 4, 3, 2, 1}, {18, 17, 16, 15, 14, 13, 12, 11}},
      {"both negative: no mirror", 7, 0, -8, 2, 7, 0, -8, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {11, 12, 13, 14, 15, 16, 17, 18}},
      {"upside down", 0, 1, 8, -2, 0, 0, 8, 2, {11, 12, 13, 14, 15, 16, 17, 18}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"both axes", 7, 1, -8, -2, 0, 0, 8, 2, {18, 17, 16, 15, 14, 13, 12, 11}, {8, 7, 6, 5, 4, 3, 2, 1}},
      {"one cell mirrored", 4, 0, -3, 1, 1, 0, 3, 1, {E, E, 4, 3, 2, E, E, E}, {E, E, E, E, E, E, E, E}},
      {"twice as wide", 0, 0, 8, 1, 0, 0, 4, 1, {1, 1, 2, 2, 3, 3, 4, 4}, {E, E, E, E, E, E, E, E}},
      {"half as wide: pixel centres", 0, 0, 4, 1, 0, 0, 8, 1, {2, 4, 6, 8, E, E, E, E}, {E, E, E, E, E, E, E, E}},
      {"clipped on the left", -2, 0, 4, 1, 0, 0, 4, 1, {3, 4, E, E, E, E, E, E}, {E, E, E, E, E, E, E, E}},
      {"mirrored, clipped on the right", 9, 0, -4, 1, 0, 0, 4, 1, {E, E, E, E, E, E, 4, 3}, {E, E, E, E, E, E, E, E}},
      {"source partly outside", 0, 0, 4, 1, 6, 0, 4, 1, {7, 8, E, E, E, E, E, E}, {E, E, E, E, E, E, E, E}},
  };
  // Source and target share one 32-bit format, so the numbers pass through without colour
  // conversion.
  Canvas src(8, 2, plat::kPixelFormatX8R8G8B8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) src.Set(x, y, Numbered(x, y));
  for (const Case& c : cases) {
    Canvas dst(8, 2, plat::kPixelFormatX8R8G8B8, E);
    ASSERT_TRUE(plat::StretchBlt(dst.dc(), c.x, c.y, c.cx, c.cy, src.dc(), c.sx, c.sy, c.scx, c.scy, plat::SRCCOPY))
        << c.name;
    EXPECT_EQ(dst.Row(0), c.top) << c.name;
    EXPECT_EQ(dst.Row(1), c.bottom) << c.name;
  }
}

// The mirrored sprite sheet: whole cells of c columns mirrored in place, a partial last cell left.
TEST(GdiBlit, MirrorsWholeCellsOfASheet) {
  const LoadedBitmap sheet(Spec(8, 2, 8, false, Numbered));
  ASSERT_TRUE(sheet.bitmap);
  // The target gets the test table's colours too, so that pixel numbers can be compared directly.
  Canvas dst(8, 2, plat::kPixelFormatP8, 0, [] {
    std::vector<Xrgb> p;
    for (int i = 0; i < 256; ++i) p.push_back(qmtest::TableXrgb(i));
    return p;
  }());
  const int c = 3;
  // 8 / 3 gives two cells. The first is drawn from column 2 leftwards and the second from column
  // 5, so columns 6 and 7 keep their 0.
  for (int k = 0; k < 8 / c; ++k)
    ASSERT_TRUE(plat::StretchBlt(dst.dc(), k * c + c - 1, 0, -c, 2, sheet.dc, k * c, 0, c, 2, plat::SRCCOPY));
  EXPECT_EQ(dst.Row(0), (std::vector<std::uint32_t>{3, 2, 1, 6, 5, 4, 0, 0}));
  EXPECT_EQ(dst.Row(1), (std::vector<std::uint32_t>{13, 12, 11, 16, 15, 14, 0, 0}));
}

TEST(GdiBlit, OverlappingCopyWithinOnePicture) {
  Canvas pic(6, 1, plat::kPixelFormatR5G6B5);
  for (int x = 0; x < 6; ++x) pic.Set(x, 0, static_cast<std::uint32_t>(x + 1));
  // Source and target overlap by four pixels. A plain copy from left to right would read pixels it
  // had just written and smear the 1 over the whole row.
  ASSERT_TRUE(plat::BitBlt(pic.dc(), 1, 0, 5, 1, pic.dc(), 0, 0, plat::SRCCOPY));
  EXPECT_EQ(pic.Row(0), (std::vector<std::uint32_t>{1, 1, 2, 3, 4, 5}));
}

// Contexts are locals of the test bodies, so they are gone before TearDown deletes the font that
// was selected into them.
class GdiText : public ::testing::Test {
 protected:
  void SetUp() override {
    font = plat::CreateFontA(16, 0, 0, 0, plat::FW_NORMAL, 0, 0, 0, plat::SHIFTJIS_CHARSET, plat::OUT_DEFAULT_PRECIS,
                             plat::CLIP_DEFAULT_PRECIS, plat::DEFAULT_QUALITY, 0, "ＭＳ ゴシック");
    // A fatal failure here makes GoogleTest skip the test body, so no test draws with a null font.
    ASSERT_TRUE(font) << "the IPA Gothic font (fonts-ipafont-gothic) is needed";
  }
  void TearDown() override { plat::DeleteObject(font); }

  // Draws `text` at (x, y) and returns the canvas.
  void Draw(Canvas& canvas, const char* text, int x, int y, plat::COLORREF colour, int mode = plat::TRANSPARENT) {
    // The ASSERT macros return from the function they stand in, which is why this helper is void.
    // A failure ends the drawing but not the calling test.
    ASSERT_TRUE(plat::SelectObject(canvas.dc(), font));
    ASSERT_NE(plat::SetBkMode(canvas.dc(), mode), 0);
    ASSERT_NE(plat::SetTextColor(canvas.dc(), colour), plat::CLR_INVALID);
    // The length is in bytes, not characters, and leaves out the terminating null.
    ASSERT_TRUE(plat::TextOutA(canvas.dc(), x, y, text, static_cast<int>(std::string(text).size())));
  }

  plat::HFONT font;
};

TEST_F(GdiText, ExtentOfHalfAndFullWidthCharacters) {
  Canvas canvas(4, 4, plat::kPixelFormatX8R8G8B8);
  plat::SelectObject(canvas.dc(), font);
  struct Case {
    const char* text;
    int cx;
  };
  // Half-width characters take 8 pixels and full-width ones 16: two of each give 48. Empty text
  // has no width but still reports the full height of 16.
  const Case cases[] = {{"", 0}, {"A", 8}, {"ｱ", 8}, {"あ", 16}, {"AあB", 32}, {"漢字ab", 48}};
  for (const Case& c : cases) {
    plat::SIZE size;
    ASSERT_TRUE(plat::GetTextExtentPoint32A(canvas.dc(), c.text, static_cast<int>(std::string(c.text).size()), &size));
    EXPECT_EQ(size.cx, c.cx) << c.text;
    EXPECT_EQ(size.cy, 16) << c.text;
  }
  // Three bytes reach over A and あ, 8 + 16 = 24, and leave out B.
  plat::SIZE part;  // the count limits the bytes measured
  ASSERT_TRUE(plat::GetTextExtentPoint32A(canvas.dc(), "AあB", 3, &part));
  EXPECT_EQ(part.cx, 24);
}

TEST_F(GdiText, TransparentTextChangesOnlyInkPixels) {
  constexpr std::uint32_t kBack = 0x123456;
  Canvas canvas(40, 20, plat::kPixelFormatX8R8G8B8, kBack);
  Draw(canvas, "Aあ", 2, 1, RGB(255, 128, 0));
  const int ink = canvas.Count(0xFF8000);
  EXPECT_GT(ink, 20);
  // Ink and background together must make up all 800 pixels, so a single blended edge pixel would
  // break the sum.
  EXPECT_EQ(ink + canvas.Count(kBack), 40 * 20);
  // The ink is the rasteriser's mask of the text, placed at the position.
  plat::FontSpec spec{"ＭＳ ゴシック", 16};
  // The mask has its own origin relative to the text position, so its pixel (x, y) is looked up at
  // the position plus that origin.
  const plat::TextMask mask = plat::FontFace::Open(spec)->RenderText("Aあ");
  int maskInk = 0;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) {
      maskInk += mask.At(x, y) != 0;
      EXPECT_EQ(canvas.At(2 + mask.originX + x, 1 + mask.originY + y) == 0xFF8000, mask.At(x, y) != 0);
    }
  // The loop sees nothing outside the mask; equal totals show that no ink fell beyond it.
  EXPECT_EQ(maskInk, ink);
}

TEST_F(GdiText, OpaqueTextFillsItsCell) {
  Canvas canvas(30, 20, plat::kPixelFormatX8R8G8B8, 0x111111);
  // Set separately because Draw sets the font, mode and text colour but not the background colour.
  plat::SetBkColor(canvas.dc(), RGB(0, 0, 255));
  Draw(canvas, "Aあ", 3, 2, RGB(255, 255, 255), plat::OPAQUE);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      // One half-width and one full-width character make a cell of 24 x 16, here columns 3 to 26
      // and rows 2 to 17.
      const bool inCell = x >= 3 && x < 3 + 24 && y >= 2 && y < 2 + 16;
      if (!inCell) {
        EXPECT_EQ(canvas.At(x, y), 0x111111u) << x << "," << y;
      }
    }
  EXPECT_GT(canvas.Count(0xFFFFFF), 0);
  EXPECT_EQ(canvas.Count(0xFFFFFF) + canvas.Count(0x0000FF), 24 * 16);
}

TEST_F(GdiText, TextColourInEachFormat) {
  const std::vector<Xrgb> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  struct Case {
    const char* name;
    PixelFormat format;
    plat::COLORREF colour;
    std::uint32_t ink;
  };
  // The 16-bit cases use the same colour as the blit test and expect the same truncated fields, so
  // text and copied pictures match in colour.
  const Case cases[] = {
      {"8-bit: nearest entry", plat::kPixelFormatP8, RGB(250, 10, 10), 1},
      {"8-bit: nearest entry, dark", plat::kPixelFormatP8, RGB(20, 20, 200), 3},
      {"565: truncated", plat::kPixelFormatR5G6B5, RGB(0xFF, 0x87, 0x0F), 31u << 11 | 33u << 5 | 1u},
      {"555: truncated", plat::kPixelFormatX1R5G5B5, RGB(0xFF, 0x87, 0x0F), 31u << 10 | 16u << 5 | 1u},
      {"32-bit", plat::kPixelFormatX8R8G8B8, RGB(0x12, 0x34, 0x56), 0x123456},
  };
  for (const Case& c : cases) {
    Canvas canvas(20, 18, c.format, 0, palette);
    Draw(canvas, "あ", 1, 1, c.colour);
    EXPECT_GT(canvas.Count(c.ink), 10) << c.name;
    // The canvas starts at 0 and the text is transparent, so any third value would mean a wrongly
    // converted or blended pixel.
    EXPECT_EQ(canvas.Count(c.ink) + canvas.Count(0), 20 * 18) << c.name;
  }
}

TEST_F(GdiText, TextIsClippedToThePicture) {
  Canvas canvas(6, 5, plat::kPixelFormatR5G6B5);
  // Two full-width characters cover 32 x 16 pixels. From (-7, -6) they reach past all four edges
  // of the 6 x 5 picture; the second call, in opaque mode, overruns the right and bottom edges.
  Draw(canvas, "ああ", -7, -6, RGB(255, 255, 255));
  Draw(canvas, "ああ", 4, 3, RGB(255, 255, 255), plat::OPAQUE);
  EXPECT_GT(canvas.Count(0xFFFF), 0);
}

TEST(GdiHandles, StaleHandlesFailAndSelectedObjectsLive) {
  const LoadedBitmap b(Spec(2, 1, 24, false, [](int, int) { return 0x123456u; }));
  ASSERT_TRUE(b.bitmap);
  EXPECT_TRUE(plat::DeleteObject(b.bitmap));  // still selected: it lives on in the context
  Canvas dst(2, 1, plat::kPixelFormatX8R8G8B8);
  EXPECT_TRUE(plat::BitBlt(dst.dc(), 0, 0, 2, 1, b.dc, 0, 0, plat::SRCCOPY));
  EXPECT_EQ(dst.At(1, 0), 0x123456u);
  EXPECT_FALSE(plat::SelectObject(b.dc, b.bitmap));  // a deleted handle cannot be selected

  // A new memory context without a selected bitmap reports a depth of one bit and cannot serve as
  // a blit source.
  const HDC dc = plat::CreateCompatibleDC(HDC{});
  EXPECT_EQ(plat::GetDeviceCaps(dc, plat::BITSPIXEL), 1);
  EXPECT_FALSE(plat::BitBlt(dst.dc(), 0, 0, 1, 1, dc, 0, 0, plat::SRCCOPY));  // nothing to copy from
  EXPECT_TRUE(plat::DeleteDC(dc));
  EXPECT_FALSE(plat::DeleteDC(dc));
  // Calls on the deleted context report failure in their own ways: CLR_INVALID for a colour, 0 for
  // a mode, false for the others.
  EXPECT_EQ(plat::SetTextColor(dc, 0), plat::CLR_INVALID);
  EXPECT_EQ(plat::SetBkMode(dc, plat::TRANSPARENT), 0);
  EXPECT_FALSE(plat::BitBlt(dst.dc(), 0, 0, 1, 1, dc, 0, 0, plat::SRCCOPY));
  plat::SIZE size;
  EXPECT_FALSE(plat::GetTextExtentPoint32A(dc, "a", 1, &size));
  // The valid context still answers after being the target of failed blits.
  EXPECT_EQ(plat::GetDeviceCaps(dst.dc(), plat::BITSPIXEL), 32);
}

TEST(GdiHandles, WindowContextMeasuresWithTheStockFont) {
  const HDC dc = plat::GetDC(plat::HWND{1});
  ASSERT_TRUE(dc);
  EXPECT_EQ(plat::GetDeviceCaps(dc, plat::BITSPIXEL), 32);
  plat::SIZE one, two;
  ASSERT_TRUE(plat::GetTextExtentPoint32A(dc, "a", 1, &one));
  ASSERT_TRUE(plat::GetTextExtentPoint32A(dc, "aa", 2, &two));
  EXPECT_GT(one.cx, 0);
  // No font was selected, so the stock font does the measuring. It has a fixed pitch, so two
  // letters are exactly twice as wide as one.
  EXPECT_EQ(two.cx, 2 * one.cx);
  EXPECT_EQ(one.cy, 16);
  EXPECT_TRUE(plat::TextOutA(dc, 0, 0, "a", 1));
  // The first release succeeds with 1; the second finds the handle already released and returns 0.
  EXPECT_EQ(plat::ReleaseDC(plat::HWND{1}, dc), 1);
  EXPECT_EQ(plat::ReleaseDC(plat::HWND{1}, dc), 0);
}

}  // namespace
