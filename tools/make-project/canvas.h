// An 8-bit picture of palette indexes and the drawing operations the sheets are made with.
// Index 0 is the transparent colour of the project; every operation clips to the picture.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

class cCanvas {
 public:
  cCanvas(int nWidth, int nHeight, std::uint8_t byFill = 0);

  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  // Rows top-down, one byte per pixel.
  const std::vector<std::uint8_t>& Pixels() const { return m_Pixels; }

  std::uint8_t Get(int x, int y) const;
  void Set(int x, int y, std::uint8_t byColour);
  void FillRect(int x, int y, int w, int h, std::uint8_t byColour);
  // A one-pixel outline inside the rectangle.
  void FrameRect(int x, int y, int w, int h, std::uint8_t byColour);
  void FillCircle(int cx, int cy, int r, std::uint8_t byColour);
  void Line(int x0, int y0, int x1, int y1, std::uint8_t byColour);
  // A line nThick pixels wide (a square brush).
  void ThickLine(int x0, int y0, int x1, int y1, int nThick, std::uint8_t byColour);
  // Rows from byTop (at y) to byBottom (at y + h - 1), the colour index moving evenly between them.
  void VerticalRamp(int x, int y, int w, int h, std::uint8_t byTop, std::uint8_t byBottom);
  // Every pixel of colour a inside the rectangle becomes b.
  void Replace(int x, int y, int w, int h, std::uint8_t a, std::uint8_t b);
  // Copies the rectangle of src; with bKey, source pixels of index 0 are left out.
  void Blit(int x, int y, const cCanvas& src, int sx, int sy, int w, int h, bool bKey);

  // Text in the built-in 5 x 7 capitals, digits and a few signs (other characters draw a box);
  // each pixel becomes nScale x nScale, characters advance 6 x nScale. With a shadow colour other
  // than 0 the text gets a shadow one scaled pixel down and to the right.
  void Text(int x, int y, std::string_view text, int nScale, std::uint8_t byColour, std::uint8_t byShadow = 0);
  static int TextWidth(std::string_view text, int nScale);

 private:
  void Glyph(int x, int y, char c, int nScale, std::uint8_t byColour);

  int m_nWidth;
  int m_nHeight;
  std::vector<std::uint8_t> m_Pixels;
};
