/*
 * Checks the font rasteriser from the face name to the finished line: a Windows name is mapped to
 * an installed family, Shift-JIS text is decoded to characters, and their cached glyphs are placed
 * by advance into one mask. RenderText serves as the reference for LaidOutText, which keeps recent
 * lines. Narrow literals are passed as Shift-JIS, so the file must be compiled with that execution
 * character set; u8 literals give the UTF-8 names. Faces are also shared between threads, with
 * results gathered per thread and checked after the join.
 */
#include "platform/gfx/font_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fs_temp_folder.h"

namespace {

using plat::FontFace;
using plat::FontSpec;
using plat::GlyphMode;

// Opens a new face on each call, so two calls with the same arguments can be compared as
// independent faces. The result is null when no font is found, hence the ASSERT_TRUE in the
// callers.
std::shared_ptr<FontFace> Gothic(int height, int weight = 400, GlyphMode mode = GlyphMode::kMono) {
  FontSpec spec{"ＭＳ ゴシック", height, 0, weight};
  return FontFace::Open(spec, mode);
}

// Counts pixels with any coverage, so partly covered ones in gray mode count in full.
int Ink(const plat::GlyphBitmap& g) {
  int n = 0;
  for (std::uint8_t c : g.coverage) n += c != 0;
  return n;
}

TEST(FontFaces, WindowsNamesMapToTheIpaFonts) {
  struct Case {
    const char* windowsName;
    const char* family;
  };
  // The last two rows show that a half-width lower-case name is recognised and that an empty name
  // falls back to the fixed-width Gothic.
  const Case cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"}, {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ 明朝", "IPAMincho"},
      {"ＭＳ Ｐ明朝", "IPAPMincho"},  {"MS UI Gothic", "IPAPGothic"},    {"メイリオ", "IPAPGothic"},
      {"ms gothic", "IPAGothic"},     {"", "IPAGothic"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::StandInFamily(c.windowsName), c.family) << c.family;
    const std::shared_ptr<FontFace> face = FontFace::Open(FontSpec{c.windowsName, 16});
    ASSERT_TRUE(face) << c.family << ": fonts-ipafont-gothic and fonts-ipafont-mincho are needed";
    EXPECT_EQ(face->Family(), c.family);
  }
  // Other faces go to fontconfig by their UTF-8 name, and some face is found for them.
  EXPECT_EQ(plat::StandInFamily("ＭＳ ゴシック体"), qmtest::Utf8(u8"ＭＳ ゴシック体"));
  EXPECT_TRUE(FontFace::Open(FontSpec{"Arial", 12}));
}

TEST(FontFaces, HeightsGiveTheWindowsCell) {
  struct Case {
    int height;
    int cell;
    int em;
  };
  // The MS faces have an em as tall as the cell, the baseline at 220/256 of it.
  const Case cases[] = {{16, 16, 16}, {9, 9, 9}, {30, 30, 30}, {-20, 20, 20}};
  // A negative height asks for the em and a positive one for the cell. As the two are equal in
  // these faces, -20 gives a cell of 20.
  for (const Case& c : cases) {
    const std::shared_ptr<FontFace> face = Gothic(c.height);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->CellHeight(), c.cell) << c.height;
    EXPECT_EQ(face->PixelSize(), c.em) << c.height;
    // Adding 128 rounds to the nearest pixel: a cell of 9 gives 1980 / 256 = 7.7, so 8, and a cell
    // of 16 gives 13.75, so 14.
    EXPECT_EQ(face->Ascent(), (c.cell * 220 + 128) / 256) << c.height;
  }
}

TEST(FontText, DecodesShiftJisPerCharacter) {
  struct Case {
    std::string sjis;
    std::u32string chars;
  };
  // U+30FB stands for whatever cannot be decoded. After a lone lead byte the next byte is not
  // swallowed: the space in the third row survives. The last row needs an explicit length, because
  // a plain literal would end at the zero byte.
  const Case cases[] = {
      {"Aあｱ漢", U"Aあｱ漢"},
      {"\x82", U"\u30FB"},           // a lead byte at the end stands alone
      {"\x82 x", U"\u30FB x"},       // a lead byte without a trail byte
      {"\x85\x40", U"\u30FB"},        // a pair the code page leaves empty is one character
      {std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::DecodeSjisChars(c.sjis), c.chars) << c.sjis;
}

TEST(FontText, MonochromeGlyphOfADoubleByteCharacter) {
  const std::shared_ptr<FontFace> face = Gothic(16);
  ASSERT_TRUE(face);
  const plat::GlyphBitmap& a = face->Glyph(U'あ');
  // A double-byte character advances by the full cell, 16 pixels at this height.
  EXPECT_EQ(a.advance, 16);
  EXPECT_GT(Ink(a), 30);
  EXPECT_LE(a.width, 16);
  // The top is counted down from the top of the cell, so this keeps the glyph inside it.
  EXPECT_LE(a.top + a.height, 16);
  for (std::uint8_t c : a.coverage) ASSERT_TRUE(c == 0 || c == 255);
  // The same pixels from a face opened anew (no shared cache, a new FreeType face).
  const std::shared_ptr<FontFace> again = Gothic(16);
  const plat::GlyphBitmap& b = again->Glyph(U'あ');
  EXPECT_EQ(b.coverage, a.coverage);
  EXPECT_EQ(std::tie(b.left, b.top, b.width, b.height), std::tie(a.left, a.top, a.width, a.height));
  // Compares addresses, not contents: the second request must return the stored glyph, and the
  // reference taken earlier must still be valid.
  EXPECT_EQ(&face->Glyph(U'あ'), &a);  // cached
}

TEST(FontText, MeasuresMixedWidths) {
  const std::shared_ptr<FontFace> face = Gothic(16);
  ASSERT_TRUE(face);
  struct Case {
    const char* text;
    int cx;
  };
  // Single-byte characters, half-width katakana included, are 8 wide and double-byte ones 16: the
  // last row is 8 + 16 + 8 + 16 + 8 = 56. The height is the cell's 16 even for empty text.
  const Case cases[] = {{"", 0}, {"ab", 16}, {"ｱｲ", 16}, {"あい", 32}, {"aあｱ漢1", 56}};
  for (const Case& c : cases) EXPECT_EQ(face->MeasureText(c.text), (plat::TextSize{c.cx, 16})) << c.text;

  const std::shared_ptr<FontFace> proportional = FontFace::Open(FontSpec{"ＭＳ Ｐゴシック", 16});
  ASSERT_TRUE(proportional);
  EXPECT_LT(proportional->MeasureText("i").cx, proportional->MeasureText("W").cx);
}

TEST(FontText, MaskPlacesGlyphsAtTheirAdvances) {
  const std::shared_ptr<FontFace> face = Gothic(16);
  ASSERT_TRUE(face);
  const plat::GlyphBitmap& g = face->Glyph(U'A');
  const plat::TextMask mask = face->RenderText("AA");
  EXPECT_EQ(mask.originX, g.left);
  EXPECT_EQ(mask.originY, g.top);
  // The second glyph starts one advance after the first, and the mask ends with its ink, not with
  // its advance.
  EXPECT_EQ(mask.width, g.advance + g.width);
  EXPECT_EQ(mask.height, g.height);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const std::uint8_t c = g.coverage[static_cast<std::size_t>(y * g.width + x)];
      EXPECT_EQ(mask.At(x, y), c);
      // Both copies can be compared exactly only because the glyph is no wider than its advance,
      // so they do not overlap.
      EXPECT_EQ(mask.At(x + g.advance, y), c);
    }
  EXPECT_EQ(face->RenderText("   ").width, 0);  // blanks leave an empty mask
}

TEST(FontText, BoldAndGrayRendering) {
  const std::shared_ptr<FontFace> regular = Gothic(16);
  const std::shared_ptr<FontFace> bold = Gothic(16, 700);
  const std::shared_ptr<FontFace> gray = Gothic(16, 400, GlyphMode::kGray);
  ASSERT_TRUE(regular && bold && gray);
  // Bold widens the advance by one pixel, here from 16 to 17.
  EXPECT_EQ(bold->Glyph(U'あ').advance, regular->Glyph(U'あ').advance + 1);
  EXPECT_GT(Ink(bold->Glyph(U'あ')), Ink(regular->Glyph(U'あ')));
  bool partial = false;
  for (std::uint8_t c : gray->Glyph(U'あ').coverage) partial |= c > 0 && c < 255;
  EXPECT_TRUE(partial);
}

TEST(FontText, OneFaceServesSeveralThreads) {
  const std::shared_ptr<FontFace> face = Gothic(16);
  ASSERT_TRUE(face);
  const std::string text = "漢字かなカナ0123";
  // Sized before the threads start, so the elements never move. Each thread writes only its own
  // mask.
  std::vector<plat::TextMask> masks(4);
  std::vector<std::thread> threads;
  // No glyph has been requested yet, so the threads fill the face's glyph cache at the same time.
  for (plat::TextMask& m : masks) threads.emplace_back([&] { m = face->RenderText(text); });
  for (std::thread& t : threads) t.join();
  for (const plat::TextMask& m : masks) EXPECT_EQ(m.coverage, masks[0].coverage);
  // Four empty masks would also be equal.
  EXPECT_FALSE(masks[0].coverage.empty());
}

::testing::AssertionResult SameMask(const plat::TextMask& got, const plat::TextMask& want) {
  // The failure text gives only place and size; if those agree in the message, the coverage
  // differs.
  if (got.originX == want.originX && got.originY == want.originY && got.width == want.width &&
      got.height == want.height && got.coverage == want.coverage)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "mask " << got.width << "x" << got.height << " at " << got.originX << ","
                                       << got.originY << ", want " << want.width << "x" << want.height << " at "
                                       << want.originX << "," << want.originY;
}

TEST(FontText, LaidOutLinesAreTheRenderedLines) {
  const std::shared_ptr<FontFace> face = Gothic(16);
  ASSERT_TRUE(face);
  // More lines than are kept, asked for again in an order that finds some kept and some evicted.
  std::vector<std::string> texts = {"", "   ", "漢字かな", "HP 120/120", "A", "AA"};
  // The condition looks at the size of the list, not at i, so the special lines above count
  // towards the total.
  for (std::size_t i = 0; texts.size() < FontFace::kLaidOutLines + 9; ++i) texts.push_back("line " + std::to_string(i));
  for (int pass = 0; pass < 3; ++pass)
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The stride is 7, 14, then 21 places, so each pass visits the lines in a different order.
      const std::string& text = texts[(i * (pass + 1) * 7) % texts.size()];
      SCOPED_TRACE(text);
      const std::shared_ptr<const plat::TextMask> laidOut = face->LaidOutText(text);
      ASSERT_TRUE(laidOut);
      EXPECT_TRUE(SameMask(*laidOut, face->RenderText(text)));
      // Compares pointers: asking again at once must return the same mask object.
      EXPECT_EQ(face->LaidOutText(text), laidOut) << "a repeated line is not laid out again";
    }
  // The key is the text itself, not the caller's buffer: a buffer rewritten in place is a new line.
  std::string buffer = "SCORE 0001";
  // Holding the pointer keeps this mask alive and unchanged, whatever the cache does later.
  const std::shared_ptr<const plat::TextMask> before = face->LaidOutText(buffer);
  buffer[9] = '7';
  EXPECT_TRUE(SameMask(*face->LaidOutText(buffer), face->RenderText("SCORE 0007")));
  EXPECT_TRUE(SameMask(*before, face->RenderText("SCORE 0001"))) << "a mask held stays as it was";
}

TEST(FontText, LaidOutLinesServeSeveralThreads) {
  const std::shared_ptr<FontFace> face = Gothic(16);
  ASSERT_TRUE(face);
  std::vector<std::thread> threads;
  // One counter per thread, so no locking is needed and the only check is made after the join.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 200; ++k) {
        // The strides 3, 4, 5 and 6 over the same 50 texts make the threads ask for shared lines
        // in different orders.
        const std::string text = "T" + std::to_string((k * (t + 3)) % 50);
        if (!SameMask(*face->LaidOutText(text), face->RenderText(text))) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
