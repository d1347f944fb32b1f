/*
 * Draws the project's bitmaps from shapes, text and fixed numbers, and returns them paired with
 * their file names. DrawProjectPictures starts one function per picture; such a function looks up
 * its size by file name, gets a canvas filled with kKey and paints its cells back to front. Pixels
 * hold palette indices, and kKey means nothing has been drawn there. Outline and the recolouring
 * loops depend on that, so outlines come after the shapes they surround. Pseudo-random details
 * come from cSpeckles with fixed seeds.
 */
#include "sheets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string_view>
#include "palette.h"
#include "project_layout.h"

using namespace pal;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The default fill leaves the picture transparent until something is drawn, which Outline needs in
// order to find the empty pixels next to a shape.
cCanvas NewPicture(const PICTURESIZE& pic, std::uint8_t byFill = kKey) { return cCanvas(pic.nWidth, pic.nHeight, byFill); }

// Searches both size tables in turn; the name must match exactly, including case and backslashes.
// An unknown name gives a 1 x 1 size instead of an error, so a picture missing from the tables
// shows up as a single pixel. The fallback is static because a reference to it is returned.
const PICTURESIZE& PictureSize(std::string_view file) {
  for (const PICTURESIZE& s : kSystemPictures) {
    if (file == s.szFile) return s;
  }
  for (const PICTURESIZE& s : kOtherPictures) {
    if (file == s.szFile) return s;
  }
  static const PICTURESIZE kNone = {"", 1, 1};
  return kNone;
}

// A pseudo-random sequence of the tool's own, so that every run draws the same pictures.
class cSpeckles {
 public:
  explicit cSpeckles(unsigned nSeed) : m_n(nSeed) {}
  // Returns 0 to nRange - 1, and nRange must not be 0 because it is the divisor. The low 16 bits
  // are dropped since they repeat soonest in this kind of generator. Seed 7 with range 31 first
  // gives 52332 % 31 = 4.
  int Next(int nRange) {
    m_n = m_n * 1103515245u + 12345u;
    return static_cast<int>((m_n >> 16) % static_cast<unsigned>(nRange));
  }

 private:
  unsigned m_n;
};

// A text centred in a box.
void CentredText(cCanvas& c, int x, int y, int w, int h, std::string_view s, int nScale, std::uint8_t byColour,
                 std::uint8_t byShadow) {
  const int tw = cCanvas::TextWidth(s, nScale);
  c.Text(x + (w - tw) / 2, y + (h - 7 * nScale) / 2, s, nScale, byColour, byShadow);
}

// Every non-transparent pixel of the rectangle gets a one-pixel outline of byOutline around it.
void Outline(cCanvas& c, int x, int y, int w, int h, std::uint8_t byOutline) {
  cCanvas copy(w, h);
  copy.Blit(0, 0, c, x, y, w, h, false);
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      if (copy.Get(xx, yy) != kKey) continue;
      const bool bNear = (xx > 0 && copy.Get(xx - 1, yy) != kKey) || (xx + 1 < w && copy.Get(xx + 1, yy) != kKey) ||
                         (yy > 0 && copy.Get(xx, yy - 1) != kKey) || (yy + 1 < h && copy.Get(xx, yy + 1) != kKey);
      if (bNear) c.Set(x + xx, y + yy, byOutline);
    }
  }
}

// ---- blocks ----

void DrawEarth(cCanvas& c, int x, int y, unsigned nSeed) {
  c.FillRect(x, y, 32, 32, Earth(3));
  cSpeckles r(nSeed);
  for (int i = 0; i < 14; ++i) c.FillRect(x + r.Next(31), y + r.Next(31), 2, 2, i % 2 ? Earth(1) : Earth(5));
}

// One block cell, drawn into a 32 x 32 picture of its own.
void DrawBlockCell(cCanvas& c, int nBlock) {
  constexpr int x = 0, y = 0;
  switch (nBlock) {
    case art::BLOCK_GRASS:
      DrawEarth(c, x, y, 7);
      c.FillRect(x, y, 32, 9, Grass(4));
      c.FillRect(x, y + 9, 32, 2, Grass(1));
      for (int i = 0; i < 32; i += 4) c.FillRect(x + i + 1, y + 9, 2, 3, Grass(2));
      c.FillRect(x, y, 32, 2, Grass(6));
      break;
    case art::BLOCK_DIRT:
      DrawEarth(c, x, y, 11);
      break;
    case art::BLOCK_BRICK:
      c.FillRect(x, y, 32, 32, kDarkBrown);
      for (int row = 0; row < 4; ++row) {
        const int off = row % 2 ? 8 : 0;
        // Odd rows are shifted by half a brick, and col starts at -1 to fill the gap this leaves
        // on the left: with off 8 that brick begins at 8 - 16 + 1 = -7 and only its right end
        // shows. The brick at col 1 is cut off at the right edge, so the two parts join when
        // blocks stand side by side. This needs a canvas that ignores pixels outside it.
        for (int col = -1; col < 2; ++col) c.FillRect(x + off + col * 16 + 1, y + row * 8 + 1, 14, 6, kDarkRed);
      }
      break;
    case art::BLOCK_STONE:
      c.FillRect(x, y, 32, 32, kStone);
      c.FillRect(x, y, 32, 3, kStoneLight);
      c.FillRect(x, y, 3, 32, kStoneLight);
      c.FillRect(x, y + 29, 32, 3, kStoneDark);
      c.FillRect(x + 29, y, 3, 32, kStoneDark);
      break;
    case art::BLOCK_BONUS:
      c.FillRect(x, y, 32, 32, kGold);
      c.FrameRect(x, y, 32, 32, kDarkBrown);
      c.FrameRect(x + 1, y + 1, 30, 30, kYellow);
      c.Text(x + 11, y + 9, "?", 2, kDarkBrown);
      break;
    case art::BLOCK_SPIKES:
      for (int i = 0; i < 4; ++i) {
        for (int h = 0; h < 20; ++h) {
          // Half the width of the spike at row h, growing by integer steps: row 4 gives 5 * 4 / 20
          // = 1 and row 16 gives 17 * 4 / 20 = 3. The stone strip drawn afterwards covers the last
          // three rows.
          const int half = (h + 1) * 4 / 20;
          c.FillRect(x + i * 8 + 4 - half, y + 12 + h, 2 * half, 1, h < 4 ? kStoneLight : kSilver);
        }
      }
      c.FillRect(x, y + 29, 32, 3, kStoneDark);
      break;
    case art::BLOCK_CLOUD:
      c.FillCircle(x + 9, y + 18, 8, kCloud);
      c.FillCircle(x + 17, y + 13, 9, kCloud);
      c.FillCircle(x + 25, y + 18, 7, kCloud);
      c.FillRect(x + 4, y + 18, 24, 8, kCloud);
      // The circles and the base must all be in place by now; outlining them one at a time would
      // leave lines inside the cloud.
      Outline(c, x, y, 32, 32, Sky(4));
      break;
    case art::BLOCK_PLANK:
      c.FillRect(x, y + 4, 32, 10, Earth(5));
      c.FillRect(x, y + 4, 32, 2, Earth(7));
      c.FillRect(x, y + 12, 32, 2, Earth(1));
      for (int i = 0; i < 32; i += 8) c.FillRect(x + i, y + 4, 1, 10, Earth(2));
      break;
    case art::BLOCK_CAVE_ROCK: {
      c.FillRect(x, y, 32, 32, kStoneDark);
      cSpeckles r(23);
      // The offsets stop at 27, so a speck 4 wide and 3 high stays inside the 32 pixels.
      for (int i = 0; i < 10; ++i) c.FillRect(x + r.Next(28), y + r.Next(28), 4, 3, i % 2 ? kNavy : kStone);
      break;
    }
    case art::BLOCK_CAVE_FLOOR:
      c.FillRect(x, y, 32, 32, kStoneDark);
      c.FillRect(x, y, 32, 5, kLeaf);
      c.FillRect(x, y + 5, 32, 2, kDarkGreen);
      break;
    case art::BLOCK_WATER:
      c.FillRect(x, y, 32, 32, Water(3));
      for (int i = 0; i < 32; ++i) {
        // One wave takes 16 pixels, so two fit into the block and the line continues without a
        // step into the next water block. The height is cut to whole pixels from -2 to 2; the
        // second line uses it with the opposite sign.
        const int h = static_cast<int>(2.0 * std::sin(i * kPi / 8.0));
        c.Set(x + i, y + 3 + h, Water(6));
        c.Set(x + i, y + 17 - h, Water(5));
      }
      break;
    case art::BLOCK_USED:
      c.FillRect(x, y, 32, 32, kBrown);
      c.FrameRect(x, y, 32, 32, kDarkBrown);
      c.FillRect(x + 5, y + 5, 3, 3, kDarkBrown);
      c.FillRect(x + 24, y + 5, 3, 3, kDarkBrown);
      c.FillRect(x + 5, y + 24, 3, 3, kDarkBrown);
      c.FillRect(x + 24, y + 24, 3, 3, kDarkBrown);
      break;
    case art::BLOCK_ICE:
      c.FillRect(x, y, 32, 32, kCyan);
      c.Line(x + 4, y + 26, x + 14, y + 6, kWhite);
      c.Line(x + 12, y + 28, x + 26, y + 8, kWhite);
      c.FrameRect(x, y, 32, 32, Water(5));
      break;
    case art::BLOCK_SPRING:
      c.FillRect(x + 4, y + 8, 24, 5, kRed);
      for (int i = 0; i < 4; ++i) c.Line(x + 8, y + 14 + i * 4, x + 24, y + 16 + i * 4, kSilver);
      c.FillRect(x + 4, y + 28, 24, 4, kStoneDark);
      break;
    default:
      break;
  }
}

// Blocks run down the sheet in columns of 15: block 16 lands in column 1, row 1, at pixel (32,
// 32). Number 0 is skipped and its cell at the top left stays empty.
cCanvas DrawBlockSheet() {
  cCanvas c = NewPicture(PictureSize("bmp\\Block.bmp"));
  for (int n = 1; n < art::BLOCK_COUNT; ++n) {
    cCanvas cell(32, 32);
    DrawBlockCell(cell, n);
    c.Blit((n / 15) * 32, (n % 15) * 32, cell, 0, 0, 32, 32, false);
  }
  return c;
}

// ---- characters ----

// The cell of a character sheet for a row and a cell number.
int CellX(int nCell) { return nCell * 32; }
int CellY(int nRow) { return nRow * 32; }

// The hero, a stick figure facing left: pose 0 standing, 1 and 2 walking, 3 in the air.
void DrawHero(cCanvas& c, int x, int y, int nPose) {
  const int hx = x + 15, hy = y + 8;
  // legs
  switch (nPose) {
    case art::CELL_WALK1:
      c.ThickLine(x + 15, y + 21, x + 9, y + 30, 2, kDarkBlue);
      c.ThickLine(x + 15, y + 21, x + 19, y + 30, 2, kDarkBlue);
      break;
    case art::CELL_WALK2:
      c.ThickLine(x + 15, y + 21, x + 13, y + 30, 2, kDarkBlue);
      c.ThickLine(x + 15, y + 21, x + 21, y + 29, 2, kDarkBlue);
      break;
    case art::CELL_AIR:
      c.ThickLine(x + 15, y + 21, x + 10, y + 25, 2, kDarkBlue);
      c.ThickLine(x + 10, y + 25, x + 12, y + 29, 2, kDarkBlue);
      c.ThickLine(x + 15, y + 21, x + 20, y + 27, 2, kDarkBlue);
      break;
    default:
      c.ThickLine(x + 15, y + 21, x + 12, y + 30, 2, kDarkBlue);
      c.ThickLine(x + 15, y + 21, x + 18, y + 30, 2, kDarkBlue);
      break;
  }
  // shoes
  c.FillRect(x + (nPose == art::CELL_WALK1 ? 7 : 10), y + 30, 4, 2, kBlack);
  c.FillRect(x + 18, y + 30, 4, 2, kBlack);
  // body and arms
  c.ThickLine(x + 15, y + 13, x + 15, y + 21, 4, kBlue);
  if (nPose == art::CELL_AIR) {
    c.ThickLine(x + 15, y + 15, x + 8, y + 10, 2, kSkin);
    c.ThickLine(x + 15, y + 15, x + 22, y + 11, 2, kSkin);
  } else {
    // Moves the hands apart or together: with 3 they are at x + 7 and x + 23, with -3 at x + 13
    // and x + 17.
    const int swing = nPose == art::CELL_WALK1 ? 3 : nPose == art::CELL_WALK2 ? -3 : 0;
    c.ThickLine(x + 15, y + 15, x + 10 - swing, y + 21, 2, kSkin);
    c.ThickLine(x + 15, y + 15, x + 20 + swing, y + 21, 2, kSkin);
  }
  // head with a cap
  c.FillCircle(hx, hy, 5, kSkin);
  c.FillRect(hx - 5, hy - 6, 10, 3, kRed);
  c.FillRect(hx - 8, hy - 4, 5, 2, kRed);
  c.Set(hx - 3, hy, kBlack);
  c.Set(hx - 3, hy + 1, kBlack);
  Outline(c, x, y, 32, 32, kBlack);
}

// A round walker with big eyes looking left.
void DrawBlob(cCanvas& c, int x, int y, int nPose) {
  // In the air the whole figure moves up 3 pixels, so lift has to go into every y below, including
  // those of a part added later.
  const int lift = nPose == art::CELL_AIR ? -3 : 0;
  c.FillCircle(x + 16, y + 19 + lift, 10, kRed);
  c.FillCircle(x + 13, y + 14 + lift, 3, kPink);
  // The feet move in opposite directions: 2 brings them closer together, -2 spreads them.
  const int step = nPose == art::CELL_WALK1 ? 2 : nPose == art::CELL_WALK2 ? -2 : 0;
  c.FillRect(x + 8 + step, y + 28 + lift, 6, 3, kDarkRed);
  c.FillRect(x + 18 - step, y + 28 + lift, 6, 3, kDarkRed);
  c.FillRect(x + 9, y + 15 + lift, 5, 6, kWhite);
  c.FillRect(x + 16, y + 15 + lift, 5, 6, kWhite);
  c.FillRect(x + 9, y + 17 + lift, 2, 3, kBlack);
  c.FillRect(x + 16, y + 17 + lift, 2, 3, kBlack);
  Outline(c, x, y, 32, 32, kDarkRed);
}

// A bat flapping its wings.
void DrawBat(cCanvas& c, int x, int y, int nPose) {
  const bool bUp = nPose == art::CELL_WALK1 || nPose == art::CELL_AIR;
  // Draws the left wing with side -1 and the right one with side 1 from the same numbers; the tips
  // lie at x + 3 and x + 29. The body is drawn afterwards and hides where the wings meet.
  for (int side = -1; side <= 1; side += 2) {
    const int tipY = bUp ? y + 6 : y + 24;
    c.ThickLine(x + 16, y + 16, x + 16 + side * 13, tipY, 3, kPurple);
    c.ThickLine(x + 16 + side * 13, tipY, x + 16 + side * 8, y + 18, 2, kPurple);
  }
  c.FillCircle(x + 16, y + 16, 6, kPurple);
  c.Set(x + 13, y + 15, kYellow);
  c.Set(x + 17, y + 15, kYellow);
  Outline(c, x, y, 32, 32, kBlack);
}

// A moving platform face: a stone slab with rivets.
void DrawMover(cCanvas& c, int x, int y, int nPose) {
  c.FillRect(x + 1, y + 8, 30, 16, kStoneLight);
  c.FillRect(x + 1, y + 20, 30, 4, kStone);
  // Only the rivets change between poses, yellow on odd and dark on even ones, so they blink while
  // the slab stays still.
  for (int i = 0; i < 4; ++i) c.FillRect(x + 4 + i * 7, y + 11, 2, 2, nPose % 2 ? kYellow : kStoneDark);
  Outline(c, x, y, 32, 32, kStoneDark);
}

// A floating ghost.
void DrawGhost(cCanvas& c, int x, int y, int nPose) {
  // Shifts the figure up or down by one pixel between even and odd poses. At the lower position
  // the tail ends on row 28, which leaves room for the outline.
  const int bob = nPose % 2 ? 1 : -1;
  c.FillCircle(x + 16, y + 13 + bob, 9, kCloud);
  c.FillRect(x + 7, y + 13 + bob, 19, 12, kCloud);
  for (int i = 0; i < 4; ++i) c.FillRect(x + 7 + i * 5, y + 25 + bob, 3, 3, kCloud);
  c.FillRect(x + 10, y + 11 + bob, 3, 4, kNavy);
  c.FillRect(x + 17, y + 11 + bob, 3, 4, kNavy);
  Outline(c, x, y, 32, 32, Sky(3));
}

using SPRITEFN = void (*)(cCanvas&, int, int, int);

// One row of a character sheet: the four poses, then the invincible look (a yellow outline) and
// the block-character look (greys).
void DrawCharaRow(cCanvas& c, int nRow, SPRITEFN pfn) {
  for (int nPose = 0; nPose < 4; ++nPose) {
    pfn(c, CellX(nPose), CellY(nRow), nPose);
    cCanvas cell(32, 32);
    cell.Blit(0, 0, c, CellX(nPose), CellY(nRow), 32, 32, false);
    // invincible: the outline turns yellow
    cCanvas bright = cell;
    for (int yy = 0; yy < 32; ++yy) {
      for (int xx = 0; xx < 32; ++xx) {
        const std::uint8_t p = bright.Get(xx, yy);
        if (p == kKey) continue;
        // The outline is recognised by colour, not by position, so this list must contain the
        // outline colour of every figure function; a figure outlined in another colour would show
        // no change. Details in a listed colour turn yellow too, such as the blob's black pupils
        // and the ghost's navy eyes.
        if (p == kBlack || p == kDarkRed || p == kNavy || p == Sky(3) || p == kStoneDark) bright.Set(xx, yy, kYellow);
      }
    }
    c.Blit(CellX(nPose + 4), CellY(nRow), bright, 0, 0, 32, 32, false);
    cCanvas stone = cell;
    for (int yy = 0; yy < 32; ++yy) {
      for (int xx = 0; xx < 32; ++xx) {
        const std::uint8_t p = stone.Get(xx, yy);
        // Keeps the shape but drops the colours: black becomes dark stone, and the rest is light
        // in the upper 16 rows and darker below. Transparent pixels have to stay kKey, or the
        // whole cell would become a grey square.
        if (p != kKey) stone.Set(xx, yy, p == kBlack ? kStoneDark : (yy < 16 ? kStoneLight : kStone));
      }
    }
    c.Blit(CellX(nPose + 8), CellY(nRow), stone, 0, 0, 32, 32, false);
  }
}

cCanvas DrawCharacterSheet() {
  cCanvas c = NewPicture(PictureSize("bmp\\Character1.bmp"));
  DrawCharaRow(c, art::CHARA_HERO, DrawHero);
  DrawCharaRow(c, art::CHARA_BLOB, DrawBlob);
  DrawCharaRow(c, art::CHARA_BAT, DrawBat);
  DrawCharaRow(c, art::CHARA_MOVER, DrawMover);
  DrawCharaRow(c, art::CHARA_GHOST, DrawGhost);
  return c;
}

// The further character sheets are the first in other colours.
cCanvas RecolourSheet(const cCanvas& src, int nVariant) {
  static constexpr std::array<std::array<std::uint8_t, 2>, 6> kSwaps = {{
      {kRed, kGreen}, {kBlue, kOrange}, {kPurple, kCyan}, {kDarkRed, kDarkGreen}, {kPink, kLeaf}, {kDarkBlue, kBrown},
  }};
  cCanvas c = src;
  for (int i = 0; i < nVariant; ++i) {
    const auto& swap = kSwaps[static_cast<std::size_t>((i + nVariant) % static_cast<int>(kSwaps.size()))];
    // kSpare holds the first colour while the second takes its place; replacing directly would
    // merge both into one. The sheet must not contain kSpare itself, because the third step would
    // turn those pixels into swap[1].
    c.Replace(0, 0, c.Width(), c.Height(), swap[0], kSpare);
    c.Replace(0, 0, c.Width(), c.Height(), swap[1], swap[0]);
    c.Replace(0, 0, c.Width(), c.Height(), kSpare, swap[1]);
  }
  return c;
}

// ---- shots, items, marks ----

void DrawShotCell(cCanvas& c, int nShot, int nFrame) {
  const int x = nFrame * 16;
  const int y = nShot * 16;
  switch (nShot) {
    case art::SHOT_FIRE:
      c.FillCircle(x + 8, y + 8, 5, kOrange);
      c.FillCircle(x + 7 + nFrame, y + 8, 3, kYellow);
      c.FillRect(x + 12, y + 6 + nFrame, 3, 2, kRed);
      break;
    case art::SHOT_STAR:
      c.Line(x + 8, y + 1, x + 8, y + 15, kYellow);
      c.Line(x + 1, y + 8, x + 15, y + 8, kYellow);
      c.Line(x + 3 + nFrame, y + 3, x + 13 - nFrame, y + 13, kGold);
      c.Line(x + 13 - nFrame, y + 3, x + 3 + nFrame, y + 13, kGold);
      c.FillCircle(x + 8, y + 8, 2, kWhite);
      break;
    case art::SHOT_ARROW:
      c.FillRect(x + 4, y + 7, 11, 2, kBrown);
      c.Line(x + 1, y + 8, x + 5, y + 4, kSilver);
      c.Line(x + 1, y + 8, x + 5, y + 12, kSilver);
      c.FillRect(x + 13, y + 5 + nFrame, 2, 6, kWhite);
      break;
    case art::SHOT_LEAF:
      c.FillCircle(x + 8, y + 8, 4, kLeaf);
      // The vein changes its slant between frames: it runs from (3, 12) to (13, 4) on frame 0 and
      // from (3, 4) to (13, 12) on frame 1, which makes the leaf seem to flip.
      c.Line(x + 3, y + 12 - nFrame * 8, x + 13, y + 4 + nFrame * 8, kDarkGreen);
      break;
    case art::SHOT_BUBBLE:
      c.FillCircle(x + 8, y + 8, 6 - nFrame, Water(6));
      // Filling with kKey cuts the middle out again and leaves a ring two pixels thick, through
      // which the background shows.
      c.FillCircle(x + 8, y + 8, 4 - nFrame, kKey);
      c.Set(x + 6, y + 5, kWhite);
      break;
    default:  // 0 and the spark
      c.FillCircle(x + 8, y + 8, 5 - nFrame, kCyan);
      c.FillCircle(x + 8, y + 8, 2, kWhite);
      break;
  }
}

cCanvas DrawShotSheet() {
  cCanvas c = NewPicture(PictureSize("bmp\\Shot.bmp"));
  // SHOT_BUBBLE is the upper bound, so a shot with a higher number gets no picture until this
  // limit is raised.
  for (int n = 0; n <= art::SHOT_BUBBLE; ++n) {
    DrawShotCell(c, n, 0);
    DrawShotCell(c, n, 1);
  }
  return c;
}

// An item picture in a 32 x 32 cell (nSize 32) or a 16 x 16 one (nSize 16).
void DrawItem(cCanvas& c, int x, int y, int nItem, int nFrame, int nSize) {
  const int s = nSize;
  const int m = s / 2;
  switch (nItem) {
    case art::ITEM_COIN: {
      // an ellipse, narrow on the second frame as it turns
      const double rx = nFrame ? s / 6.0 : s * 5.0 / 16.0, ry = s * 6.0 / 16.0;
      for (int yy = 0; yy < s; ++yy) {
        for (int xx = 0; xx < s; ++xx) {
          // Adding 0.5 measures from the centre of the pixel, so the left and right halves match.
          // At size 32 the half axes are 10 and 12 on frame 0, and about 5.3 and 12 on frame 1.
          const double dx = (xx - m + 0.5) / rx, dy = (yy - m + 0.5) / ry;
          const double d = dx * dx + dy * dy;
          if (d <= 1.0) c.Set(x + xx, y + yy, d < 0.45 && dx < 0.2 ? kYellow : kGold);
        }
      }
      Outline(c, x, y, s, s, kDarkBrown);
      break;
    }
    case art::ITEM_HEART: {
      const int r = s / 5 + (nFrame ? 0 : 1);
      c.FillCircle(x + m - r, y + s * 3 / 8, r, kRed);
      c.FillCircle(x + m + r - 1, y + s * 3 / 8, r, kRed);
      // The point of the heart: each row starts one pixel further right and is two narrower. At
      // size 32 on frame 0, r is 7 and the rows shrink from 28 to 0 at i = 14. The loop goes on to
      // i = 15 with a negative width, for which FillRect must draw nothing.
      for (int i = 0; i < s / 2; ++i) c.FillRect(x + m - 2 * r + i, y + s * 3 / 8 + i, 2 * (2 * r - i), 1, kRed);
      c.Set(x + m - r, y + s * 3 / 8 - r / 2, kPink);
      Outline(c, x, y, s, s, kDarkRed);
      break;
    }
    case art::ITEM_STAR: {
      // five points: a polygon of ten corners, tested by counting edge crossings
      const double R = s * 0.47 - nFrame, r = R * 0.45;
      double px[10], py[10];
      for (int k = 0; k < 10; ++k) {
        // The first corner points straight up, as y grows downwards. Corners are 36 degrees apart
        // and alternate between the outer radius R and the inner radius r.
        const double a = -kPi / 2 + k * kPi / 5;
        px[k] = m + (k % 2 ? r : R) * std::cos(a);
        py[k] = m + (k % 2 ? r : R) * std::sin(a) + s / 16.0;
      }
      for (int yy = 0; yy < s; ++yy) {
        for (int xx = 0; xx < s; ++xx) {
          const double qx = xx + 0.5, qy = yy + 0.5;
          bool bIn = false;
          for (int i = 0, j = 9; i < 10; j = i++) {
            // Each edge crossed to the right of the pixel centre flips bIn, so an odd number of
            // crossings means inside. The first test picks edges that span the pixel's height and
            // also keeps py[j] - py[i] from being zero in the division. j follows one corner
            // behind i and starts at 9, which closes the polygon.
            if ((py[i] > qy) != (py[j] > qy) && qx < (px[j] - px[i]) * (qy - py[i]) / (py[j] - py[i]) + px[i]) bIn = !bIn;
          }
          if (bIn) c.Set(x + xx, y + yy, kYellow);
        }
      }
      Outline(c, x, y, s, s, kOrange);
      break;
    }
    case art::ITEM_FLAG: {
      c.FillRect(x + s / 4, y + s / 8, std::max(1, s / 16), s - s / 8, kSilver);
      const int wave = nFrame ? 1 : 0;
      for (int i = 0; i < s / 2; ++i) {
        // Groups of s / 8 columns are lowered by one pixel in turn, and the frame decides which
        // groups, so the cloth ripples. The std::max keeps the divisor from becoming 0 in cells
        // smaller than 8 pixels.
        const int top = y + s / 8 + ((i / std::max(1, s / 8)) % 2 == wave ? 1 : 0);
        c.FillRect(x + s / 4 + 1 + i, top, 1, s * 5 / 16 - i / 3, kRed);
      }
      c.FillRect(x + s / 8, y + s - 2, s / 4 + 3, 2, kStoneDark);
      break;
    }
    case art::ITEM_KEY:
      c.FillCircle(x + s / 3, y + m, s / 6 + 1, kGold);
      c.Set(x + s / 3, y + m, kKey);
      c.FillRect(x + s / 3, y + m - 1, s / 2, std::max(2, s / 10), kGold);
      c.FillRect(x + s * 3 / 4, y + m, std::max(1, s / 16), s / 6, kGold);
      Outline(c, x, y, s, s, kDarkBrown);
      break;
    default:
      break;
  }
}

cCanvas DrawItemSheet() {
  cCanvas c = NewPicture(PictureSize("bmp\\Item.bmp"));
  for (int n = art::ITEM_COIN; n <= art::ITEM_KEY; ++n) {
    // Items run down in rows of 32, 15 to a column, and each column is 64 wide to hold both frames
    // side by side. Item 3 has its frames at (0, 96) and (32, 96).
    for (int f = 0; f < 2; ++f) DrawItem(c, (n / 15) * 64 + f * 32, (n % 15) * 32, n, f, 32);
  }
  return c;
}

cCanvas DrawMiniItemSheet() {
  cCanvas c = NewPicture(PictureSize("bmp\\Item_Mini.bmp"));
  // Only frame 0 is drawn here. The rows are 16 pixels high, but columns still lie 32 apart.
  for (int n = art::ITEM_COIN; n <= art::ITEM_KEY; ++n) DrawItem(c, (n / 15) * 32, (n % 15) * 16, n, 0, 16);
  return c;
}

// Marks drawn over blocks and characters: 1 to 9 the digits, 10 "!", 11 "?", 12 an arrow.
cCanvas DrawMarkSheet() {
  cCanvas c = NewPicture(PictureSize("bmp\\Mark.bmp"));
  for (int m = 1; m <= 12; ++m) {
    const int x = (m / 15) * 32, y = (m % 15) * 32;
    if (m == 12) {
      c.ThickLine(x + 16, y + 4, x + 16, y + 20, 4, kYellow);
      // The arrow head, pointing down: it is 16 wide at the top and loses one pixel on each side
      // per row, down to 2 at i = 7.
      for (int i = 0; i < 8; ++i) c.FillRect(x + 8 + i, y + 18 + i, 16 - 2 * i, 1, kYellow);
      Outline(c, x, y, 32, 32, kBlack);
      continue;
    }
    c.FillCircle(x + 16, y + 12, 9, kWhite);
    Outline(c, x, y, 32, 32, kBlack);
    const char sz[2] = {m <= 9 ? static_cast<char>('0' + m) : m == 10 ? '!' : '?', '\0'};
    c.Text(x + 14, y + 9, sz, 1, kBlack);
  }
  return c;
}

// ---- windows, title and menus ----

cCanvas DrawWindowPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\Window.bmp"));
  c.VerticalRamp(0, 0, c.Width(), c.Height(), Ramp(0, 2), Ramp(0, 6));
  // Every fourth row gets a line one step below the background ramp. Since y is less than the
  // height, y * 5 / height runs from 0 to 4 and the ramp index from 1 to 5.
  for (int y = 0; y < c.Height(); y += 4) c.FillRect(0, y, c.Width(), 1, Ramp(0, 1 + (y * 5) / c.Height()));
  return c;
}

cCanvas DrawStatusPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\StatusWindow.bmp"));
  c.VerticalRamp(0, 0, c.Width(), c.Height(), Ramp(0, 5), Ramp(0, 1));
  c.FillRect(0, c.Height() - 1, c.Width(), 1, kFrame);
  return c;
}

// Hills that repeat every 640 pixels: the ground line at x.
int HillLine(int x, int nBase, double dAmp, int nCycles, double dPhase) {
  return nBase - static_cast<int>(dAmp * (1.0 + std::sin(2.0 * kPi * nCycles * x / 640.0 + dPhase)));
}

// Paints from the back: sky, sun, far hills, near hills. The hill columns reach down to the bottom
// edge, so each later layer hides the foot of the one before it.
void DrawSkyAndHills(cCanvas& c, bool bSun) {
  const int h = c.Height();
  c.VerticalRamp(0, 0, c.Width(), h, Sky(0), Sky(7));
  if (bSun) c.FillCircle(560, 210, 28, kYellow);
  for (int x = 0; x < c.Width(); ++x) {
    const int far = HillLine(x, h * 2 / 3, 40.0, 2, 0.3);
    c.FillRect(x, far, 1, h - far, Grass(5));
    const int near = HillLine(x, h * 4 / 5, 30.0, 3, 1.7);
    c.FillRect(x, near, 1, h - near, Grass(3));
  }
}

void DrawCloud(cCanvas& c, int x, int y, int s) {
  c.FillCircle(x, y, s, kCloud);
  c.FillCircle(x + s, y - s / 2, s + s / 3, kCloud);
  c.FillCircle(x + 2 * s + s / 2, y, s, kCloud);
  // Fills the space between the outer circles and gives the cloud a flat base at y + s.
  c.FillRect(x, y, 2 * s + s / 2, s, kCloud);
}

cCanvas DrawTitlePicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\Title.bmp"));
  DrawSkyAndHills(c, true);
  DrawCloud(c, 80, 190, 16);
  DrawCloud(c, 400, 210, 12);
  c.FillRect(0, 440, c.Width(), 40, Earth(3));
  c.FillRect(0, 440, c.Width(), 6, Grass(2));
  CentredText(c, 0, 60, 640, 60, "SAMPLE PROJECT", 6, kText, kNavy);
  CentredText(c, 0, 128, 640, 24, "A SMALL 2D ACTION GAME", 2, kNavy, 0);
  // the hero waving, to the right of the menu
  cCanvas hero(32, 32);
  DrawHero(hero, 0, 0, art::CELL_AIR);
  for (int yy = 0; yy < 32; ++yy) {
    for (int xx = 0; xx < 32; ++xx) {
      const std::uint8_t p = hero.Get(xx, yy);
      if (p != kKey) c.FillRect(480 + xx * 3, 344 + yy * 3, 3, 3, p);
    }
  }
  return c;
}

// The title menu as a picture: one 32-pixel row per title entry, in entry order.
cCanvas DrawGameModePicture() {
  // The position in this array decides which picture row a text gets, so it has to stay in step
  // with the title entries. The loop below has its own count of 7, which must change along with
  // the array.
  static constexpr const char* kRows[] = {"NEW GAME", "CONTINUE", "CHALLENGE", "FREE PLAY", "REPLAY", "OPTIONS", "QUIT"};
  cCanvas c = NewPicture(PictureSize("bmp\\GameMode.bmp"));
  for (int i = 0; i < 7; ++i) c.Text(8, i * 32 + 6, kRows[i], 3, kText, kNavy);
  return c;
}

// A triangle pointing right in an s x s cell.
void DrawArrow(cCanvas& c, int x, int y, int s, std::uint8_t byColour) {
  for (int r = 1; r < s - 1; ++r) {
    // The width grows to s / 2 at the middle row and shrinks again: in a cell of 32, row 1 is 1
    // wide and row 16 is 16 wide. The quarter-cell margin on the left leaves room for an outline.
    const int w = s / 2 - std::abs(r - s / 2);
    if (w > 0) c.FillRect(x + s / 4, y + r, w, 1, byColour);
  }
}

cCanvas DrawAccessoryPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\Accessory.bmp"));
  // cursors and markers
  DrawArrow(c, 0, 0, 32, kGold);
  Outline(c, 0, 0, 32, 32, kDarkBrown);
  DrawArrow(c, 64, 0, 16, kGold);
  Outline(c, 64, 0, 16, 16, kDarkBrown);
  c.FillCircle(88, 8, 4, kCyan);
  Outline(c, 80, 0, 16, 16, kNavy);
  DrawItem(c, 96, 0, art::ITEM_STAR, 0, 32);
  // status icons 16 x 16 at (16 x item, 32): total score, stage score, HP, SP, lives
  DrawItem(c, 0, 32, art::ITEM_STAR, 0, 16);
  DrawItem(c, 16, 32, art::ITEM_COIN, 0, 16);
  DrawItem(c, 32, 32, art::ITEM_HEART, 0, 16);
  c.FillCircle(56, 41, 4, kBlue);
  // Rows 1, 3, 5 and 7 pixels wide on top of the circle turn it into a drop.
  for (int i = 0; i < 4; ++i) c.FillRect(56 - i, 34 + i, 2 * i + 1, 1, kBlue);
  Outline(c, 48, 32, 16, 16, kNavy);
  c.FillCircle(72, 40, 5, kSkin);
  c.FillRect(67, 34, 10, 3, kRed);
  Outline(c, 64, 32, 16, 16, kBlack);
  // life icon and ranking marker
  c.Blit(0, 48, c, 64, 32, 16, 16, true);
  DrawArrow(c, 16, 48, 16, kYellow);
  // the hero on the world map: down, up, left, right, two steps each
  for (int step = 0; step < 2; ++step) {
    // Step 0 uses the second walking pose and step 1 the first. Left-facing figures go to x = 64
    // and 96, right-facing ones to 0 and 32.
    const int pose = step ? art::CELL_WALK1 : art::CELL_WALK2;
    DrawHero(c, 64 + 32 * step, 96, pose);           // left
    cCanvas side(32, 32);
    DrawHero(side, 0, 0, pose);
    for (int yy = 0; yy < 32; ++yy) {
      // DrawHero only draws a figure facing left, so the right view is its mirror image: column 0
      // goes to 31. Transparent pixels are copied as well.
      for (int xx = 0; xx < 32; ++xx) c.Set(32 * step + 31 - xx, 96 + yy, side.Get(xx, yy));  // right
    }
    for (int view = 0; view < 2; ++view) {  // front (down) and back (up)
      const int x = (view ? 64 : 0) + 32 * step, y = 64;
      c.ThickLine(x + 14, y + 21, x + 12 - step, y + 30, 2, kDarkBlue);
      c.ThickLine(x + 17, y + 21, x + 19 + step, y + 30, 2, kDarkBlue);
      c.FillRect(x + 12, y + 13, 8, 9, kBlue);
      c.ThickLine(x + 12, y + 14, x + 8, y + 21, 2, kSkin);
      c.ThickLine(x + 19, y + 14, x + 23, y + 21, 2, kSkin);
      // Seen from behind, the head is all cap: red instead of skin, and without eyes.
      c.FillCircle(x + 16, y + 8, 5, view ? kRed : kSkin);
      c.FillRect(x + 11, y + 2, 11, 3, kRed);
      if (!view) {
        c.Set(x + 14, y + 8, kBlack);
        c.Set(x + 18, y + 8, kBlack);
      }
      Outline(c, x, y, 32, 32, kBlack);
    }
  }
  // gauges: background, filled, low, loss, gain; 16-pixel rows from 128 and 2-pixel rows from 208
  constexpr std::uint8_t kHp[5] = {kNavy, kGreen, kRed, kWhite, kYellow};
  constexpr std::uint8_t kSp[5] = {kNavy, kBlue, kPurple, kWhite, kCyan};
  for (int g = 0; g < 2; ++g) {
    const std::uint8_t* colours = g ? kSp : kHp;
    const int x = g * 64;
    for (int k = 0; k < 5; ++k) {
      // Five rows of 16 from 128 end at 208, where the thin version of the same colours begins.
      // The second gauge sits 64 pixels to the right with its own colours in the same order, so
      // both arrays must keep that order.
      c.FillRect(x, 128 + 16 * k, 50, 16, colours[k]);
      if (k == 0) c.FrameRect(x, 128, 50, 16, kFrame);
      c.FillRect(x, 208 + 2 * k, 50, 2, colours[k]);
    }
  }
  return c;
}

// Glyph cells of the letters a to z (16 x 16 at x = 16 k): the capital in a small badge.
cCanvas DrawSymbolPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\Symbol.bmp"));
  for (int k = 0; k < 26; ++k) {
    const int x = 16 * k;
    c.FillRect(x + 1, 1, 14, 14, Ramp(0, 4));
    c.FrameRect(x + 1, 1, 14, 14, kFrame);
    const char sz[2] = {static_cast<char>('A' + k), '\0'};
    c.Text(x + 6, 5, sz, 1, kText);
  }
  return c;
}

void DrawDigitRow(cCanvas& c, int y, std::uint8_t byColour, std::uint8_t byShadow) {
  for (int d = 0; d < 10; ++d) {
    const char sz[2] = {static_cast<char>('0' + d), '\0'};
    CentredText(c, 32 * d, y, 32, 32, sz, 4, byColour, byShadow);
  }
}

cCanvas DrawWordPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\Word.bmp"));
  CentredText(c, 0, 0, 128, 32, "STAGE", 3, kYellow, kNavy);
  CentredText(c, 160, 0, 80, 32, "GO!", 3, kYellow, kNavy);
  CentredText(c, 0, 32, 128, 32, "REPLAY", 3, kText, kNavy);
  CentredText(c, 0, 64, 128, 32, "CLEAR!", 3, kYellow, kDarkRed);
  CentredText(c, 0, 96, 144, 32, "GAME OVER", 2, kRed, kBlack);
  // The same words again, one pixel to the right, to make the small letters bolder. The first pass
  // supplies the black shadow and has to come first.
  CentredText(c, 1, 96, 144, 32, "GAME OVER", 2, kRed, 0);
  DrawDigitRow(c, 128, kYellow, kNavy);
  DrawDigitRow(c, 160, kText, kBlack);
  return c;
}

cCanvas DrawDebugPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\Debug.bmp"));
  c.Text(1, 1, "0123456789ABCDEF", 1, kText, kBlack);
  c.Text(1, 12, "DEBUG", 2, kYellow, kBlack);
  return c;
}

// The 16 x 16 block of the 256 colours from row 8; the pixel at the top left is the transparent one.
cCanvas DrawPalettePicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\plt\\Palette.bmp"));
  // Index i goes to column i % 16 and row 8 + i / 16, so 17 lands on (1, 9). Nothing is drawn in
  // the eight rows above, which keep kKey from NewPicture.
  for (int i = 0; i < 256; ++i) c.Set(i % 16, 8 + i / 16, static_cast<std::uint8_t>(i));
  return c;
}

// ---- world map ----

void DrawChip(cCanvas& c, int nChip) {
  const int x = 32 * (nChip % 5), y = 32 * (nChip / 5);
  auto grass = [&] { c.FillRect(x, y, 32, 32, Grass(4)); };
  switch (nChip) {
    case art::CHIP_MOUNTAIN:
      grass();
      // Each row is one pixel wider than the last, from 4 at the top to 27 at i = 23. The first
      // seven rows form the snow cap.
      for (int i = 0; i < 24; ++i) c.FillRect(x + 16 - i / 2 - 2, y + 4 + i, i + 4, 1, i < 7 ? kWhite : kStone);
      break;
    case art::CHIP_FOREST:
      grass();
      for (int t = 0; t < 3; ++t) {
        const int tx = x + 7 + t * 9, ty = y + 8 + (t % 2) * 10;
        c.FillRect(tx - 1, ty + 6, 3, 6, kBrown);
        c.FillCircle(tx, ty + 3, 5, Grass(1));
      }
      break;
    case art::CHIP_ROCK:
      grass();
      c.FillCircle(x + 12, y + 18, 8, kStone);
      c.FillCircle(x + 22, y + 22, 6, kStoneLight);
      break;
    case art::CHIP_CLIFF:
      c.FillRect(x, y, 32, 32, kStoneDark);
      for (int i = 0; i < 32; i += 8) c.FillRect(x + i, y, 2, 32, kStone);
      break;
    case art::CHIP_GRASS:
      grass();
      c.Set(x + 6, y + 9, Grass(6));
      c.Set(x + 22, y + 20, Grass(6));
      break;
    case art::CHIP_PATH:
      grass();
      // The two strips cross and reach all four edges, so path chips connect in every direction.
      c.FillRect(x + 6, y, 20, 32, kSand);
      c.FillRect(x, y + 6, 32, 20, kSand);
      break;
    case art::CHIP_SAND:
      c.FillRect(x, y, 32, 32, kSand);
      c.Set(x + 8, y + 8, Earth(5));
      c.Set(x + 20, y + 24, Earth(5));
      break;
    case art::CHIP_BRIDGE:
      c.FillRect(x, y + 4, 32, 24, Earth(5));
      for (int i = 0; i < 32; i += 6) c.FillRect(x + i, y + 4, 1, 24, Earth(2));
      break;
    case art::CHIP_FLOWERS:
      grass();
      // The multiplications with the remainder scatter the flowers without a random generator.
      // Centres stay between 5 and 28, so a radius of 2 keeps them inside the chip.
      for (int i = 0; i < 6; ++i) c.FillCircle(x + 5 + (i * 11) % 24, y + 5 + (i * 7) % 24, 2, i % 2 ? kPink : kYellow);
      break;
    default:  // the sea: transparent, the background shows
      break;
  }
}

cCanvas DrawMapChipPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\WorldMapChip.bmp"));
  for (int n = 0; n < art::CHIP_COUNT; ++n) DrawChip(c, n);
  return c;
}

// The top of a row of the map-point picture.
int PointRowY(int nRow) { return 32 * nRow; }

// Map points: column 0 before the stage is cleared, column 1 after.
cCanvas DrawMapPointPicture() {
  cCanvas c = NewPicture(PictureSize("bmp\\WorldEvent.bmp"));
  for (int cleared = 0; cleared < 2; ++cleared) {
    const int x = 32 * cleared;
    const std::uint8_t byMark = cleared ? kGold : kRed;
    // flag
    c.FillRect(x + 9, PointRowY(art::POINT_FLAG) + 4, 2, 24, kSilver);
    c.FillRect(x + 11, PointRowY(art::POINT_FLAG) + 5, 14, 9, byMark);
    c.FillRect(x + 5, PointRowY(art::POINT_FLAG) + 27, 12, 3, kStoneDark);
    // cave
    const int cy = PointRowY(art::POINT_CAVE);
    c.FillCircle(x + 16, cy + 20, 12, kStone);
    c.FillCircle(x + 16, cy + 22, 7, kBlack);
    // This covers the lower half of the dark hole, and the narrower black rectangle after it opens
    // the doorway again, so the order of these four shapes matters.
    c.FillRect(x + 4, cy + 22, 24, 10, kStone);
    c.FillRect(x + 10, cy + 22, 12, 10, kBlack);
    if (cleared) c.FillCircle(x + 25, cy + 8, 4, kGold);
    // tower
    const int ty = PointRowY(art::POINT_TOWER);
    c.FillRect(x + 9, ty + 8, 14, 22, kStoneLight);
    for (int i = 0; i < 4; ++i) c.FillRect(x + 9 + i * 4, ty + 5, 2, 3, kStoneLight);
    c.FillRect(x + 14, ty + 20, 4, 10, kBlack);
    c.FillRect(x + 15, ty + 1, 1, 5, kSilver);
    c.FillRect(x + 16, ty + 1, 5, 3, byMark);
    // Outlines the whole column in one go, so all three points must be finished before it. The
    // other column is outside the rectangle and gets its outline on its own pass.
    Outline(c, x, 0, 32, c.Height(), kBlack);
  }
  return c;
}

cCanvas DrawWorldBackPicture() {
  cCanvas c = NewPicture(PictureSize(kWorldBackFile));
  c.FillRect(0, 0, c.Width(), c.Height(), Water(2));
  cSpeckles r(5);
  for (int i = 0; i < 120; ++i) {
    // Leaves 12 pixels free on the right: the last start is width - 13 and the longest streak is 6
    // + 7 = 13, which ends exactly at the edge. The picture must be wider than 12 pixels.
    const int x = r.Next(c.Width() - 12), y = r.Next(c.Height());
    c.FillRect(x, y, 6 + r.Next(8), 1, i % 3 ? Water(4) : Water(6));
  }
  return c;
}

// ---- stage backgrounds, pictures of the databases ----

cCanvas DrawHillsPicture() {
  cCanvas c = NewPicture(PictureSize(kHillsFile));
  DrawSkyAndHills(c, false);
  return c;
}

cCanvas DrawCloudsPicture() {
  // The sky around the clouds is left as kKey, so whatever lies behind this picture shows through.
  cCanvas c = NewPicture(PictureSize(kCloudsFile));
  DrawCloud(c, 60, 60, 14);
  DrawCloud(c, 300, 40, 10);
  DrawCloud(c, 480, 90, 18);
  return c;
}

cCanvas DrawCavePicture() {
  cCanvas c = NewPicture(PictureSize(kCaveFile));
  c.VerticalRamp(0, 0, c.Width(), c.Height(), kNavy, kNavy);
  for (int x = 0; x < c.Width(); ++x) {
    // The ceiling hangs 30 to 70 pixels down. It makes five whole waves in 640 pixels and the
    // floor three, so both join up when the picture repeats.
    const int top = 30 + static_cast<int>(20.0 * (1.0 + std::sin(2.0 * kPi * 5 * x / 640.0)));
    c.FillRect(x, 0, 1, top, kStoneDark);
    const int bottom = c.Height() - 60 - static_cast<int>(25.0 * (1.0 + std::sin(2.0 * kPi * 3 * x / 640.0 + 1.0)));
    c.FillRect(x, bottom, 1, c.Height() - bottom, kStoneDark);
  }
  for (int i = 0; i < 10; ++i) {
    const int x = 32 + i * 64;
    // Each spike narrows downwards: (40 - h) / 8 falls from 5 to 0, which gives widths from 11 to
    // 1.
    for (int h = 0; h < 40; ++h) c.FillRect(x - (40 - h) / 8, 60 + h, 2 * ((40 - h) / 8) + 1, 1, kStone);
  }
  return c;
}

// A stone giant in 64 x 64 cells, eight a row: stand, two steps, a jump.
cCanvas DrawGolemPicture() {
  cCanvas c = NewPicture(PictureSize(kGolemFile));
  for (int cell = 0; cell < 4; ++cell) {
    const int x = cell * 64;
    // Shifts the legs in opposite directions for the two steps; lift raises every part for the
    // jump, so a new part needs it too.
    const int step = cell == 1 ? 4 : cell == 2 ? -4 : 0;
    const int lift = cell == 3 ? -6 : 0;
    c.FillRect(x + 18, 16 + lift, 28, 30, kStone);
    c.FillRect(x + 22, 4 + lift, 20, 14, kStoneLight);
    c.FillRect(x + 25, 9 + lift, 4, 3, kRed);
    c.FillRect(x + 35, 9 + lift, 4, 3, kRed);
    c.FillRect(x + 10, 18 + lift, 8, 22, kStoneDark);
    c.FillRect(x + 46, 18 + lift, 8, 22, kStoneDark);
    c.FillRect(x + 20 + step, 46 + lift, 10, 16, kStoneDark);
    c.FillRect(x + 34 - step, 46 + lift, 10, 16, kStoneDark);
    Outline(c, x, 0, 64, 64, kBlack);
  }
  // the same poses lit up for the invincible look
  c.Blit(256, 0, c, 0, 0, 256, 64, false);
  c.Replace(256, 0, 256, 64, kStone, kStoneLight);
  c.Replace(256, 0, 256, 64, kStoneDark, kSilver);
  return c;
}

// A blade swinging down in three frames, facing left; the right-facing file is its mirror.
cCanvas DrawBladePicture(bool bRight) {
  cCanvas c = NewPicture(PictureSize(bRight ? kBladeRightFile : kBladeLeftFile));
  for (int f = 0; f < 3; ++f) {
    // The angles are 100, 150 and 200 degrees, counted anticlockwise with 0 to the right, so y is
    // subtracted because rows grow downwards. In frame 0 the tip is at (24 - 3, 16 - 14) = (21,
    // 2), in frame 2 it is 19 left of the hilt and 5 below it.
    const double a = (100.0 + 50.0 * f) * kPi / 180.0;  // from above to below the hilt
    const int x0 = f * 32 + 24, y0 = 16;
    const int x1 = x0 + static_cast<int>(std::lround(20.0 * std::cos(a)));
    const int y1 = y0 - static_cast<int>(std::lround(14.0 * std::sin(a)));
    c.ThickLine(x0, y0, x1, y1, 3, kSilver);
    c.Line(x0, y0, x1, y1, kWhite);
    c.FillRect(x0 - 2, y0 - 2, 5, 5, kBrown);
  }
  if (bRight) {
    cCanvas m = c;
    for (int y = 0; y < c.Height(); ++y) {
      for (int x = 0; x < c.Width(); ++x) {
        const int cell = x / 32;
        // Mirrors inside each 32-pixel cell, not across the picture, so the frames keep their
        // order: x = 40 takes its pixel from 32 + 31 - 8 = 55. It reads from the copy m because c
        // is being overwritten.
        c.Set(x, y, m.Get(cell * 32 + 31 - x % 32, y));
      }
    }
  }
  return c;
}

cCanvas DrawBurstPicture() {
  cCanvas c = NewPicture(PictureSize(kBurstFile));
  for (int f = 0; f < 4; ++f) {
    const int x = f * 32 + 16, r = 4 + f * 4;
    c.FillCircle(x, 16, r, f < 3 ? kOrange : kLightGrey);
    // In the last two frames the centre is cut out with kKey, so the burst opens into a ring as it
    // grows.
    c.FillCircle(x, 16, r / 2, f < 2 ? kYellow : kKey);
    for (int k = 0; k < 8; ++k) {
      const double a = k * kPi / 4;
      c.Set(x + static_cast<int>((r + 2) * std::cos(a)), 16 + static_cast<int>((r + 2) * std::sin(a)), kYellow);
    }
  }
  return c;
}

cCanvas DrawSignPicture() {
  cCanvas c = NewPicture(PictureSize(kSignFile));
  c.FillRect(4, 4, c.Width() - 8, c.Height() - 8, Earth(5));
  c.FrameRect(4, 4, c.Width() - 8, c.Height() - 8, kDarkBrown);
  c.FrameRect(6, 6, c.Width() - 12, c.Height() - 12, Earth(2));
  CentredText(c, 0, 14, c.Width(), 30, "WELCOME!", 3, kText, kDarkBrown);
  CentredText(c, 0, 54, c.Width(), 24, "COLLECT COINS AND FIND THE FLAG", 1, kNavy, 0);
  return c;
}

}  // namespace

// The name given to add is written a second time in the function that draws the picture, where it
// selects the size. Both must be changed together, or the picture would be stored under one name
// with the size of another.
std::vector<PICTURE> DrawProjectPictures() {
  std::vector<PICTURE> out;
  auto add = [&out](const char* szFile, cCanvas c) { out.push_back({szFile, std::move(c)}); };
  add("bmp\\plt\\Palette.bmp", DrawPalettePicture());
  add("bmp\\Debug.bmp", DrawDebugPicture());
  add("bmp\\Block.bmp", DrawBlockSheet());
  // Kept in a variable because the seven further sheets are recoloured copies of it. They take
  // over its size, so their own names are not looked up in the size tables.
  const cCanvas chara = DrawCharacterSheet();
  add("bmp\\Character1.bmp", chara);
  for (int i = 2; i <= 8; ++i) {
    char sz[32];
    std::snprintf(sz, sizeof sz, "bmp\\Character%d.bmp", i);
    // Sheet i is variant i - 1, so Character2 has one colour swap applied and Character8 seven.
    out.push_back({sz, RecolourSheet(chara, i - 1)});
  }
  add("bmp\\Shot.bmp", DrawShotSheet());
  add("bmp\\Item.bmp", DrawItemSheet());
  add("bmp\\Item_Mini.bmp", DrawMiniItemSheet());
  add("bmp\\Mark.bmp", DrawMarkSheet());
  add("bmp\\Window.bmp", DrawWindowPicture());
  add("bmp\\StatusWindow.bmp", DrawStatusPicture());
  add("bmp\\Title.bmp", DrawTitlePicture());
  add("bmp\\GameMode.bmp", DrawGameModePicture());
  add("bmp\\Accessory.bmp", DrawAccessoryPicture());
  add("bmp\\Symbol.bmp", DrawSymbolPicture());
  add("bmp\\Word.bmp", DrawWordPicture());
  add("bmp\\WorldMapChip.bmp", DrawMapChipPicture());
  add("bmp\\WorldEvent.bmp", DrawMapPointPicture());
  add(kWorldBackFile, DrawWorldBackPicture());
  add(kHillsFile, DrawHillsPicture());
  add(kCloudsFile, DrawCloudsPicture());
  add(kCaveFile, DrawCavePicture());
  add(kGolemFile, DrawGolemPicture());
  add(kBladeLeftFile, DrawBladePicture(false));
  add(kBladeRightFile, DrawBladePicture(true));
  add(kBurstFile, DrawBurstPicture());
  add(kSignFile, DrawSignPicture());
  return out;
}
