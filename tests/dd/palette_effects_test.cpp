#include "dd/dd_palette_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dd/dd_blit.h"
#include "dd/dd_palette.h"
#include "paint_fixture.h"

namespace qmtest {
namespace {

using Palette = std::array<plat::PALETTEENTRY, kPaletteSize>;

// Every entry different: entry i = (i, 255 - i, i / 2, i % 7).
Palette Numbered() {
  Palette p;
  for (int i = 0; i < kPaletteSize; ++i)
    p[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2),
                                      static_cast<BYTE>(i % 7)};
  return p;
}

// The red bytes of entries nFirst..nLast (the red byte of a Numbered entry is its number).
std::vector<int> Reds(const Palette& p, int nFirst, int nLast) {
  std::vector<int> out;
  for (int i = nFirst; i <= nLast; ++i) out.push_back(p[static_cast<std::size_t>(i)].peRed);
  return out;
}

// ---- Rotation at a given depth (only the depth of the display state matters)

class RotatePaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_DDState.nBpp; }
  void TearDown() override { g_DDState.nBpp = saved_; }

 private:
  int saved_ = 0;
};

TEST_F(RotatePaletteTest, TurnsTheRangeBothWaysAndCopiesTheRest) {
  struct Case {
    int nFirst, nLast, nShift, nDirection;
    std::vector<int> want;  // entries nFirst..nLast afterwards, by source number
  };
  const Case cases[] = {
      {208, 211, 1, 1, {209, 210, 211, 208}},  // (a, b, c, d) -> (b, c, d, a)
      {208, 211, 1, 0, {211, 208, 209, 210}},  // (a, b, c, d) -> (d, a, b, c)
      {208, 211, 3, 1, {211, 208, 209, 210}},
      {10, 15, 2, 0, {14, 15, 10, 11, 12, 13}},
      {10, 15, 2, 1, {12, 13, 14, 15, 10, 11}},
      {10, 15, 0, 1, {10, 11, 12, 13, 14, 15}},
      {10, 15, 6, 0, {10, 11, 12, 13, 14, 15}},  // the whole range: back where it was
      {0, 255, 255, 1, {}},                      // checked below: entry 255 comes first
      {10, 15, 2, 2, {10, 11, 12, 13, 14, 15}},  // another direction: only the copy
  };
  const Palette src = Numbered();
  for (const int nBpp : {8, 16}) {
    g_DDState.nBpp = nBpp;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << nBpp << " bits, " << c.nFirst << ".." << c.nLast << " by " << c.nShift
                                      << " dir " << c.nDirection);
      Palette dst{};
      DDRotatePalette(dst.data(), c.nFirst, c.nLast, c.nShift, c.nDirection, src.data());
      if (c.want.empty()) {
        EXPECT_EQ(dst[0], src[255]);
        EXPECT_EQ(dst[1], src[0]);
        EXPECT_EQ(dst[255], src[254]);
        continue;
      }
      EXPECT_EQ(Reds(dst, c.nFirst, c.nLast), c.want);
      // Whole entries move, and everything outside the range is the source's.
      EXPECT_EQ(dst[static_cast<std::size_t>(c.nFirst)], src[static_cast<std::size_t>(c.want.front())]);
      for (int i = 0; i < kPaletteSize; ++i) {
        if (i < c.nFirst || i > c.nLast) {
          ASSERT_EQ(dst[static_cast<std::size_t>(i)], src[static_cast<std::size_t>(i)]) << i;
        }
      }
    }
  }
}

TEST_F(RotatePaletteTest, TurnsInPlace) {
  g_DDState.nBpp = 8;
  Palette p = Numbered();
  // The frame-colour turn: entry 16 + 16 x 5 comes to entry 16.
  DDRotatePalette(p.data(), 16, 207, 80, 1, p.data());
  for (int i = 0; i < 192; ++i) ASSERT_EQ(p[static_cast<std::size_t>(16 + i)].peRed, 16 + (i + 80) % 192) << i;
  EXPECT_EQ(Reds(p, 0, 15), Reds(Numbered(), 0, 15));
  EXPECT_EQ(Reds(p, 208, 255), Reds(Numbered(), 208, 255));
  // Four turns by one of a group of four bring it back.
  Palette q = Numbered();
  for (int k = 0; k < 4; ++k) DDRotatePalette(q.data(), 236, 239, 1, 1, q.data());
  EXPECT_EQ(q, Numbered());
}

TEST_F(RotatePaletteTest, DoesNothingAtOtherDepths) {
  const Palette src = Numbered();
  for (const int nBpp : {24, 32, 0}) {
    SCOPED_TRACE(nBpp);
    g_DDState.nBpp = nBpp;
    Palette dst;
    dst.fill(plat::PALETTEENTRY{1, 2, 3, 4});
    DDRotatePalette(dst.data(), 208, 211, 1, 1, src.data());
    for (const plat::PALETTEENTRY& e : dst) ASSERT_EQ(e, (plat::PALETTEENTRY{1, 2, 3, 4}));
  }
}

// ---- On an open display

class PaletteEffectsTest : public DisplayTest {};

TEST_P(PaletteEffectsTest, RotatesOnlyAtEightAndSixteenBits) {
  const Palette src = Numbered();
  Palette dst;
  dst.fill(plat::PALETTEENTRY{1, 2, 3, 4});
  DDRotatePalette(dst.data(), 208, 211, 1, 1, src.data());
  if (Bpp() == 32) {
    EXPECT_EQ(dst[208], (plat::PALETTEENTRY{1, 2, 3, 4}));
    EXPECT_EQ(dst[0], (plat::PALETTEENTRY{1, 2, 3, 4}));
  } else {
    EXPECT_EQ(Reds(dst, 208, 211), (std::vector<int>{209, 210, 211, 208}));
    EXPECT_EQ(dst[0], src[0]);
  }
}

// A table file: byte k = (k x 7 + 3) mod 256.
std::vector<std::uint8_t> TableBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t k = 0; k < n; ++k) bytes[k] = static_cast<std::uint8_t>(k * 7 + 3);
  return bytes;
}

TEST_P(PaletteEffectsTest, LoadsTheBlendTableOnlyUnderDirectDraw) {
  const std::string full = WriteFile("full.dat", TableBytes(kBlendTableSize));
  // A longer file must not run past the table (the buffer is exactly the table's size).
  const std::string longer = WriteFile("longer.dat", TableBytes(kBlendTableSize + 4096));
  const std::string shorter = WriteFile("short.dat", std::vector<std::uint8_t>(100, 0xEE));
  const std::string missing = temp_.Program("missing.dat");
  const std::vector<BYTE> before(kBlendTableSize, 0x55);

  if (IsD3D()) {
    // Nothing is read, so even a missing file is no failure.
    for (const std::string& path : {full, missing}) {
      std::vector<BYTE> table = before;
      EXPECT_TRUE(DDLoadBlendTable(table.data(), path.c_str())) << path;
      EXPECT_EQ(table, before);
    }
    return;
  }
  std::vector<BYTE> table = before;
  EXPECT_FALSE(DDLoadBlendTable(table.data(), missing.c_str()));
  EXPECT_EQ(table, before);

  EXPECT_TRUE(DDLoadBlendTable(table.data(), full.c_str()));
  EXPECT_EQ(table, TableBytes(kBlendTableSize));

  table = before;
  EXPECT_TRUE(DDLoadBlendTable(table.data(), longer.c_str()));
  EXPECT_EQ(table, TableBytes(kBlendTableSize));

  // A short file is refused and changes nothing, so that the caller shows its box.
  table = before;
  EXPECT_FALSE(DDLoadBlendTable(table.data(), shorter.c_str()));
  EXPECT_EQ(table, before);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaletteEffectsTest, ::testing::ValuesIn(kAllModes), ModeName);

}  // namespace
}  // namespace qmtest
