// The drawing operations of two records, kept beside the display library (records draw nothing
// themselves): a block cell of the stage's block map, and the centred word lists of the prompts.
#pragma once
#include "dd/dd_types.h"

class cBlockData;
class cSystemData;

// The picture of a block: the 32 x 32 cell at (sx, sy) of lpSurface, as the game objects' cell
// selection (mode 0, the block's graphic kind, number and pattern) gives it.
struct BLOCKPICTURE {
  DDSURFACEDATA* lpSurface = nullptr;
  int sx = 0;
  int sy = 0;
};

// Entry of g_SystemSurface that holds the mark sheet ("bmp\Mark.bmp").
inline constexpr int kMarkSheetSurface = 43;

// Draws the block's picture at (x, y) of lpDst, leaving out the transparent colour, and, when its
// mark display is 1, the cell of its mark number from the mark sheet over it the same way (cell n
// lies down a column of 15, then on to the next column: GetMarkCellOrigin).
// Whether the cell is drawn at all is the caller's (stage play).
void DrawCell(const cBlockData& block, DDSURFACEDATA* lpDst, int x, int y, const BLOCKPICTURE& picture);

// Words nFirst .. nFirst + nCount - 1 of the system data, one a line (each after a space when
// bMarker), drawn with font 1 of g_Font in a box of the widest word's characters (plus one with
// bMarker) x 16 by nCount x 16 pixels at (x, y) of lpTarget. Nothing when nCount is 0 or below.
void DrawTextList(cSystemData& system, DDSURFACEDATA* lpTarget, int x, int y, int nFirst, int nCount,
                  int bMarker);
