/*
 * Builds the fixed 256-colour palette and derives from it the palettes and mixing tables of the
 * frame-colour options. MakePalette runs once, behind ProjectPalette, and VariantPalette
 * rearranges a copy of its result. DirectBlendTable works out a table by searching for the nearest
 * entry for each pair of colours. BuildBlendTable uses that search for options from 12 on, and for
 * the lower ones only renames the entries of a single stored table.
 */
#include "palette.h"

#include <algorithm>

namespace {

constexpr RGB8 kPlain[16] = {
    {255, 0, 255},  // 0 transparent
    {0, 0, 0},       {64, 64, 64},    {128, 128, 128}, {192, 192, 192}, {255, 255, 255},
    {220, 40, 40},   {120, 16, 16},   {60, 190, 60},   {20, 100, 30},   {60, 100, 230},
    {20, 36, 110},   {250, 220, 60},  {245, 140, 30},  {130, 80, 40},   {250, 200, 160},
};

// The middle colour of each frame-colour ramp.
constexpr RGB8 kRampBase[pal::kRampCount] = {
    {56, 88, 200},  {200, 56, 56},  {56, 168, 72},  {200, 168, 48}, {136, 72, 192}, {48, 168, 192},
    {224, 120, 40}, {128, 128, 136}, {144, 96, 56}, {216, 96, 160}, {40, 136, 120}, {136, 144, 48},
};

// Dark to light around a middle colour: entries 0..9 from an eighth of the colour up to it, 10..15
// toward white.
RGB8 RampEntry(RGB8 base, int i) {
  // For a channel of 200, entry 0 is 25, entry 9 is 200 and entry 15 is 200 + 40 * 6 / 7 = 234.
  // The upper part aims at 240 but stops a step short of it.
  auto channel = [i](int c) {
    if (i <= 9) return c / 8 + (c - c / 8) * i / 9;
    return c + (240 - c) * (i - 9) / 7;
  };
  return {static_cast<std::uint8_t>(std::clamp(channel(base.r), 0, 255)),
          static_cast<std::uint8_t>(std::clamp(channel(base.g), 0, 255)),
          static_cast<std::uint8_t>(std::clamp(channel(base.b), 0, 255))};
}

RGB8 Lerp(RGB8 a, RGB8 b, int i, int n) {
  // Dividing by n - 1 makes entry 0 exactly a and entry n - 1 exactly b, so n must be at least 2.
  // The red of sky entry 3 is 70 + 130 * 3 / 7 = 125.
  auto mix = [i, n](int x, int y) { return static_cast<std::uint8_t>(x + (y - x) * i / (n - 1)); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

PALETTE MakePalette() {
  // The parts fill the table without a gap: 16 plain colours, 12 x 16 ramp entries, 4 x 8 steady
  // ones and 16 single colours make 256.
  PALETTE p{};
  for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = kPlain[i];
  for (int k = 0; k < pal::kRampCount; ++k) {
    for (int i = 0; i < 16; ++i) p[pal::Ramp(k, i)] = RampEntry(kRampBase[k], i);
  }
  for (int i = 0; i < 8; ++i) {
    p[pal::Sky(i)] = Lerp({70, 110, 210}, {200, 228, 252}, i, 8);
    p[pal::Grass(i)] = Lerp({24, 84, 28}, {150, 226, 110}, i, 8);
    p[pal::Earth(i)] = Lerp({62, 38, 20}, {214, 170, 112}, i, 8);
    p[pal::Water(i)] = Lerp({12, 40, 104}, {110, 190, 240}, i, 8);
  }
  p[pal::kFrame] = {210, 214, 236};
  p[pal::kText] = {250, 250, 250};
  p[pal::kDarkBrown] = {82, 50, 26};
  p[pal::kPink] = {244, 150, 190};
  p[pal::kPurple] = {120, 60, 170};
  p[pal::kCyan] = {90, 220, 230};
  p[pal::kGold] = {236, 186, 20};
  p[pal::kSilver] = {170, 178, 190};
  p[pal::kLeaf] = {90, 160, 40};
  p[pal::kStoneDark] = {78, 78, 92};
  p[pal::kStone] = {120, 122, 136};
  p[pal::kStoneLight] = {168, 170, 184};
  p[pal::kNavy] = {16, 20, 56};
  p[pal::kSand] = {232, 212, 150};
  p[pal::kCloud] = {238, 244, 252};
  p[pal::kSpare] = {254, 254, 254};
  return p;
}

int Distance(RGB8 a, RGB8 b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// Entries that a mix may give: 1..254, the first of each colour only.
std::vector<std::uint8_t> MixCandidates(const PALETTE& p) {
  std::vector<std::uint8_t> v;
  // Where several entries share a colour the lowest index stands for all. From option 12 on the
  // twelve ramps are alike, so this shortens the search a good deal.
  for (int j = 1; j <= 254; ++j) {
    const RGB8 c = p[static_cast<std::size_t>(j)];
    const bool bSeen = std::any_of(v.begin(), v.end(), [&](std::uint8_t k) { return p[k] == c; });
    if (!bSeen) v.push_back(static_cast<std::uint8_t>(j));
  }
  return v;
}

std::uint8_t NearestMix(const PALETTE& p, const std::vector<std::uint8_t>& cand, int a, int b) {
  const RGB8 ca = p[static_cast<std::size_t>(a)], cb = p[static_cast<std::size_t>(b)];
  // Halves are rounded down: black with white gives 127, 127, 127, which entry 3 (128, 128, 128)
  // misses by a squared distance of 3.
  const RGB8 m = {static_cast<std::uint8_t>((ca.r + cb.r) / 2), static_cast<std::uint8_t>((ca.g + cb.g) / 2),
                  static_cast<std::uint8_t>((ca.b + cb.b) / 2)};
  std::uint8_t best = cand.front();
  int nBest = Distance(p[best], m);
  for (std::uint8_t j : cand) {
    const int d = Distance(p[j], m);
    // The strict comparison keeps the earlier candidate when two are equally near, so the result
    // is the same on every run.
    if (d < nBest) {
      nBest = d;
      best = j;
    }
  }
  return best;
}

std::vector<std::uint8_t> DirectBlendTable(const PALETTE& p) {
  const std::vector<std::uint8_t> cand = MixCandidates(p);
  // entries of the same colour mix alike: each pair of colours is worked out once
  std::array<std::uint8_t, 256> first{};
  // Finds the lowest entry of the same colour; in variant 12 entry 40 leads to 24. Entry 0 must
  // keep a colour of its own: an entry sharing it would lead to 0, and its mixes would overwrite
  // the row and column of the transparent entry.
  for (int i = 0; i < 256; ++i) {
    int k = 0;
    while (!(p[static_cast<std::size_t>(k)] == p[static_cast<std::size_t>(i)])) ++k;
    first[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(k);
  }
  std::vector<std::uint8_t> t(kBlendTableSize, 0);
  std::vector<bool> done(kBlendTableSize, false);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::size_t i = static_cast<std::size_t>(a) * 256 + static_cast<std::size_t>(b);
      // Mixing with the transparent entry gives the other entry unchanged, and 0 with 0 stays 0.
      if (a == 0 || b == 0) {
        t[i] = static_cast<std::uint8_t>(a == 0 ? b : a);
        continue;
      }
      const std::size_t fa = first[static_cast<std::size_t>(a)], fb = first[static_cast<std::size_t>(b)];
      const std::size_t f = fa * 256 + fb;
      if (!done[f]) {
        // the mix of two colours does not depend on their order
        t[f] = t[fb * 256 + fa] = NearestMix(p, cand, static_cast<int>(fa), static_cast<int>(fb));
        done[f] = done[fb * 256 + fa] = true;
      }
      t[i] = t[f];
    }
  }
  return t;
}

// Options below 12 only move the ramps: entry i of variant n shows entry Turn(n, i) of the palette.
int Turn(int n, int i) { return (i < 16 || i > 207) ? i : 16 + (i - 16 + 16 * n) % 192; }

}  // namespace

const PALETTE& ProjectPalette() {
  static const PALETTE p = MakePalette();
  return p;
}

PALETTE VariantPalette(int n) {
  const PALETTE& base = ProjectPalette();
  PALETTE p = base;
  for (int i = 16; i <= 207; ++i) {
    // Option 1 shows entry 24 at 200, since 16 + (184 + 16) % 192 = 24. Option 14 shows entry 56
    // at 40, that is entry 8 of ramp 2.
    const int nSource = n < 12 ? Turn(n, i) : 16 * (n - 11) + (i - 16) % 16;
    p[static_cast<std::size_t>(i)] = base[static_cast<std::size_t>(nSource)];
  }
  return p;
}

std::vector<std::uint8_t> BuildBlendTable(int n) {
  if (n >= 12) return DirectBlendTable(VariantPalette(n));
  // Variant n is the palette with its entries renamed: mix and nearest entry follow the renaming.
  static const std::vector<std::uint8_t> base = DirectBlendTable(ProjectPalette());
  std::array<std::uint8_t, 256> inverse{};
  // For options below 12 Turn is a one-to-one renaming of the 256 entries, so every slot of
  // inverse is set exactly once.
  for (int i = 0; i < 256; ++i) inverse[static_cast<std::size_t>(Turn(n, i))] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> t(kBlendTableSize);
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // Both inputs are turned into base entries, mixed there, and the result is turned back. With
      // option 1, a base mix of 24 is stored as 200, the entry that shows that colour.
      const std::uint8_t m = base[static_cast<std::size_t>(Turn(n, a)) * 256 + static_cast<std::size_t>(Turn(n, b))];
      t[static_cast<std::size_t>(a) * 256 + static_cast<std::size_t>(b)] = inverse[m];
    }
  }
  return t;
}
