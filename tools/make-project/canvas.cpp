/*
 * Draws into an in-memory array of colour indexes, stored row by row with the pixel at y * width +
 * x. Shapes, lines, ramps and text end in FillRect or Set, and Set drops whatever falls outside,
 * so callers may let a figure hang over the edge. Replace writes to the array itself and clips
 * first. Text calls Glyph for each character; Glyph looks up the pattern with FindGlyph and paints
 * each set font pixel as a FillRect square.
 */
#include "canvas.h"

#include <algorithm>
#include <cstdlib>

namespace {

// One character of the built-in font: seven rows of five columns, '#' set.
struct GLYPH {
  char c;
  // Glyph reads seven rows of five characters without checking, so each string needs at least five
  // and none may be left out.
  const char* rows[7];
};

constexpr GLYPH kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Characters the font lacks are drawn as this box.
constexpr GLYPH kUnknown = {'\0', {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}};

// Small letters use the capitals' pictures, q that of Q. Something is found for every character,
// and the reference stays valid because the tables are constants.
const GLYPH& FindGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const GLYPH& g : kGlyphs) {
    if (g.c == c) return g;
  }
  return kUnknown;
}

}  // namespace

// Negative sizes become 0 and give an empty picture. m_Pixels is sized from the two members, so
// they have to stay declared before it.
cCanvas::cCanvas(int nWidth, int nHeight, std::uint8_t byFill)
    : m_nWidth(std::max(nWidth, 0)),
      m_nHeight(std::max(nHeight, 0)),
      m_Pixels(static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(m_nHeight), byFill) {}

std::uint8_t cCanvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  return m_Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x)];
}

void cCanvas::Set(int x, int y, std::uint8_t byColour) {
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
  m_Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x)] = byColour;
}

// The far edge is worked out from the unclipped x: with x = -2 and w = 5, columns 0 to 2 are
// filled. A width or height of 0 or less fills nothing.
void cCanvas::FillRect(int x, int y, int w, int h, std::uint8_t byColour) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + w, m_nWidth);
  const int y1 = std::min(y + h, m_nHeight);
  for (int yy = y0; yy < y1; ++yy) {
    for (int xx = x0; xx < x1; ++xx) Set(xx, yy, byColour);
  }
}

void cCanvas::FrameRect(int x, int y, int w, int h, std::uint8_t byColour) {
  // Without this a width of 0 would still draw the left edge, which is passed on with a width of
  // 1.
  if (w <= 0 || h <= 0) return;
  FillRect(x, y, w, 1, byColour);
  FillRect(x, y + h - 1, w, 1, byColour);
  FillRect(x, y, 1, h, byColour);
  FillRect(x + w - 1, y, 1, h, byColour);
}

void cCanvas::FillCircle(int cx, int cy, int r, std::uint8_t byColour) {
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      // The added r / 2 rounds the outline out. For r = 2 the limit is 4 + 1 = 5, so the pixel at
      // 1, 2 is in and the corner at 2, 2, with 8, is not.
      if (dx * dx + dy * dy <= r * r + r / 2) Set(cx + dx, cy + dy, byColour);
    }
  }
}

void cCanvas::Line(int x0, int y0, int x1, int y1, std::uint8_t byColour) { ThickLine(x0, y0, x1, y1, 1, byColour); }

// Steps from end to end in whole pixels, with err holding the balance between the two directions
// and dy kept negative. From (0, 0) to (4, 2) the brush visits (0, 0), (1, 1), (2, 1), (3, 2) and
// (4, 2).
void cCanvas::ThickLine(int x0, int y0, int x1, int y1, int nThick, std::uint8_t byColour) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // An even brush cannot be centred: 3 reaches one pixel to each side, 2 covers the point and the
  // next one right and down.
  const int nHalf = (nThick - 1) / 2;
  for (;;) {
    FillRect(x0 - nHalf, y0 - nHalf, nThick, nThick, byColour);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void cCanvas::VerticalRamp(int x, int y, int w, int h, std::uint8_t byTop, std::uint8_t byBottom) {
  if (h <= 0) return;
  const int nSpan = static_cast<int>(byBottom) - static_cast<int>(byTop);
  for (int i = 0; i < h; ++i) {
    // Adding h - 1 before the division rounds to the nearest step when the index rises: 10 to 20
    // over 5 rows gives 10, 13, 15, 18, 20. A single row has no step and would divide by 0.
    const int nStep = h == 1 ? 0 : (nSpan * i * 2 + (h - 1)) / (2 * (h - 1));
    FillRect(x, y + i, w, 1, static_cast<std::uint8_t>(byTop + nStep));
  }
}

void cCanvas::Replace(int x, int y, int w, int h, std::uint8_t a, std::uint8_t b) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + w, m_nWidth);
  const int y1 = std::min(y + h, m_nHeight);
  for (int yy = y0; yy < y1; ++yy) {
    std::uint8_t* row = m_Pixels.data() + static_cast<std::size_t>(yy) * static_cast<std::size_t>(m_nWidth);
    for (int xx = x0; xx < x1; ++xx) {
      if (row[xx] == a) row[xx] = b;
    }
  }
}

void cCanvas::Blit(int x, int y, const cCanvas& src, int sx, int sy, int w, int h, bool bKey) {
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      // Get would answer 0 for these, and without bKey that would be painted over the target.
      if (sx + xx < 0 || sy + yy < 0 || sx + xx >= src.Width() || sy + yy >= src.Height()) continue;
      const std::uint8_t c = src.Get(sx + xx, sy + yy);
      if (bKey && c == 0) continue;
      Set(x + xx, y + yy, c);
    }
  }
}

void cCanvas::Glyph(int x, int y, char c, int nScale, std::uint8_t byColour) {
  const GLYPH& g = FindGlyph(c);
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 5; ++col) {
      if (g.rows[row][col] == '#') FillRect(x + col * nScale, y + row * nScale, nScale, nScale, byColour);
    }
  }
}

void cCanvas::Text(int x, int y, std::string_view text, int nScale, std::uint8_t byColour, std::uint8_t byShadow) {
  // The shadow is drawn first so that the letters cover it where both meet.
  if (byShadow != 0) {
    int xs = x + nScale;
    for (char c : text) {
      Glyph(xs, y + nScale, c, nScale, byShadow);
      xs += 6 * nScale;
    }
  }
  for (char c : text) {
    Glyph(x, y, c, nScale, byColour);
    x += 6 * nScale;
  }
}

int cCanvas::TextWidth(std::string_view text, int nScale) {
  if (text.empty()) return 0;
  // The last character needs no gap after it: 3 characters at scale 2 take 3 * 12 - 2 = 34. A
  // shadow would reach nScale further and is not counted.
  return static_cast<int>(text.size()) * 6 * nScale - nScale;
}
