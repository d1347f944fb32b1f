// Graphic cells shared by characters, items, blocks and message icons: the choice of sheet and
// cell, the 16 x 16 icon, and the copies of a cell into a work surface (scaled or tinted).
#pragma once
#include "dd/dd_types.h"

class cGameObject;

// The cell to draw: sheets, tint pair, picture scale, top-left of the cell. A null lpSrc draws
// nothing (an unknown graphic kind or a dedicated bitmap the stage does not have).
struct CELLSEL {
  DDSURFACEDATA* lpSrc = nullptr;
  DDSURFACEDATA* lpSrcD3D = nullptr;  // the partner of lpSrc used for tinted and stretched blits
  DDSURFACEDATA* lpBack = nullptr;    // the opposite facing's sheet
  DDSURFACEDATA* lpBackD3D = nullptr;
  int bTint = 0;
  int nTintColour = 0;  // ARGB draw colour
  int nTintOp = 0;      // colour operation
  int bPictureScale = 0;
  int nScale = 1;
  int nSrcX = 0, nSrcY = 0;
};

// Uses of SelectGraphicCell.
enum : int {
  CELL_USE_PLAIN = 0,
  CELL_USE_CHARA = 1,
  CELL_USE_ITEM = 2,
};

// The work surface the effects draw through (its Direct3D partner is surface 67).
inline constexpr int kCellWorkSurface = 68;

// Sheet and cell of graphic kind nKind (0 block, 1 character sheet, 2 item, 3 shot grid,
// 4 dedicated bitmap) for index a and row; the object gives the facing (use 1). The tint fields are
// left as they are.
void SelectGraphicCell(CELLSEL& cell, int nUse, int nKind, int a, int nRow, const cGameObject* pObj, int nFrame);
// A 16 x 16 icon of a cell at (x, y), with the transparent colour.
void DrawCellIcon(DDSURFACEDATA* lpSD, int x, int y, int nKind, int a, int nRow);
// The cell copied opaquely into the top-left of the work surface at the object's cell size.
void RenderCellScaled(DDSURFACEDATA* lpWork, const CELLSEL& cell, const cGameObject& obj);
// The cell copied opaquely into the top-left of the work surface through the tint pair.
void RenderCellTinted(DDSURFACEDATA* lpWork, const CELLSEL& cell, const cGameObject& obj);
// The cell scale of a dedicated bitmap entry: its cell units clamped to 1..16 when it has big
// cells, else 0 (plain 32 x 32 cells).
int CharaBitmapScale(int a);
// Under Direct3D sheet n becomes n + 18 when (bPartner 0) n has no texture or (bPartner 1) n + 18
// has one; otherwise n.
int SelectShotSheet(int nSheet, int bPartner);
