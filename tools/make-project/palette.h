// The project's 256-colour palette, its frame-colour variants and their blend tables.
//
// Layout: 0 the transparent colour (a colour no other entry has); 1..15 plain colours; 16..207
// twelve ramps of 16 entries, dark to light, which the frame-colour option turns (the window
// pictures use ramp 0); 208..239 four steady ramps of 8 (sky, grass, earth, water) for sprites and
// backgrounds; 240 the frame colour and 241 the text colour of the fonts; 242..255 more plain
// colours. Sprites use only entries outside 16..207, so the frame colour leaves them alone.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct RGB8 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const RGB8&, const RGB8&) = default;
};
using PALETTE = std::array<RGB8, 256>;

namespace pal {
inline constexpr std::uint8_t kKey = 0;
inline constexpr std::uint8_t kBlack = 1;
inline constexpr std::uint8_t kDarkGrey = 2;
inline constexpr std::uint8_t kGrey = 3;
inline constexpr std::uint8_t kLightGrey = 4;
inline constexpr std::uint8_t kWhite = 5;
inline constexpr std::uint8_t kRed = 6;
inline constexpr std::uint8_t kDarkRed = 7;
inline constexpr std::uint8_t kGreen = 8;
inline constexpr std::uint8_t kDarkGreen = 9;
inline constexpr std::uint8_t kBlue = 10;
inline constexpr std::uint8_t kDarkBlue = 11;
inline constexpr std::uint8_t kYellow = 12;
inline constexpr std::uint8_t kOrange = 13;
inline constexpr std::uint8_t kBrown = 14;
inline constexpr std::uint8_t kSkin = 15;
// Ramp k (0..11) entry i (0 dark .. 15 light).
constexpr std::uint8_t Ramp(int k, int i) { return static_cast<std::uint8_t>(16 + 16 * k + i); }
inline constexpr int kRampCount = 12;
// Steady ramps of 8 entries, dark to light.
constexpr std::uint8_t Sky(int i) { return static_cast<std::uint8_t>(208 + i); }
constexpr std::uint8_t Grass(int i) { return static_cast<std::uint8_t>(216 + i); }
constexpr std::uint8_t Earth(int i) { return static_cast<std::uint8_t>(224 + i); }
constexpr std::uint8_t Water(int i) { return static_cast<std::uint8_t>(232 + i); }
inline constexpr std::uint8_t kFrame = 240;
inline constexpr std::uint8_t kText = 241;
inline constexpr std::uint8_t kDarkBrown = 242;
inline constexpr std::uint8_t kPink = 243;
inline constexpr std::uint8_t kPurple = 244;
inline constexpr std::uint8_t kCyan = 245;
inline constexpr std::uint8_t kGold = 246;
inline constexpr std::uint8_t kSilver = 247;
inline constexpr std::uint8_t kLeaf = 248;
inline constexpr std::uint8_t kStoneDark = 249;
inline constexpr std::uint8_t kStone = 250;
inline constexpr std::uint8_t kStoneLight = 251;
inline constexpr std::uint8_t kNavy = 252;
inline constexpr std::uint8_t kSand = 253;
inline constexpr std::uint8_t kCloud = 254;
inline constexpr std::uint8_t kSpare = 255;
}  // namespace pal

// Frame-colour options 0..23, one palette variant and one blend table each.
inline constexpr int kFrameColourVariants = 24;
inline constexpr std::size_t kBlendTableSize = 65536;

const PALETTE& ProjectPalette();
// The palette as the frame-colour option n shows it: options below 12 turn entries 16..207 down by
// 16 x n; options from 12 on fill every ramp with ramp n - 12.
PALETTE VariantPalette(int n);
// Entry a x 256 + b: the entry nearest to the half-and-half mix of a and b in variant n's palette
// (never the transparent entry, nor entry 255, which an 8-bit display does not set).
std::vector<std::uint8_t> BuildBlendTable(int n);
