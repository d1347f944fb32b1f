/*
 * Turns a graphic kind, index and row into a source sheet and pixel position, and copies such
 * cells out. SelectGraphicCell fills a CELLSEL, handing character sheets and dedicated bitmaps to
 * their own selectors and working out blocks, items and shots itself; RenderCellScaled and
 * RenderCellTinted then read that CELLSEL. DrawCellIcon does its own selection and blit in one
 * call. The selection reads the shared tables g_SystemSurface and g_CharaSurfaces.
 */
#include "objects/cell_drawing.h"

#include "dd/dd_blit.h"
#include "data/database.h"
#include "objects/game_object.h"
#include "stage/stage_surfaces.h"

namespace {

inline constexpr int kBlockSheet = 2;
inline constexpr int kCharaSheet = 4;        // 4 + 2 x sheet (+ 1 mirrored)
inline constexpr int kCharaSheetD3D = 22;    // the same sheets 18 further
inline constexpr int kCharaSheetCount = 8;
inline constexpr int kItemSheet = 40;
inline constexpr int kMiniItemSheet = 42;
inline constexpr int kShotGrid = 63;         // 64 mirrored
inline constexpr int kPartnerDistance = 18;  // shot sheets 20, 21 and their copies 38, 39
inline constexpr int kCell = 32;

DDSURFACEDATA* Sys(int n) { return &g_SystemSurface[n]; }

int FacingOf(const cGameObject* pObj) { return pObj != nullptr && pObj->m_nFacing != 0 ? 1 : 0; }

void SetSheets(CELLSEL& cell, int nPlain, int nStretch, int nBackPlain, int nBackStretch) {
  cell.lpSrc = Sys(nPlain);
  cell.lpSrcD3D = Sys(nStretch);
  cell.lpBack = Sys(nBackPlain);
  cell.lpBackD3D = Sys(nBackStretch);
}

// A sheet holds 15 rows of cells, so index 37 is row 7 of sheet 2: y 224 on surface 8, or 9 when
// mirrored. Characters mirror by facing and add the frame to the row; other uses read rows from 20
// up as mirrored cells, so row 23 is column 3 mirrored.
void SelectCharaSheetCell(CELLSEL& cell, int nUse, int a, int nRow, const cGameObject* pObj, int nFrame) {
  int nMirror = 0;
  int x = 0;
  if (nUse == CELL_USE_CHARA) {
    nMirror = FacingOf(pObj);
    x = (nFrame + nRow) * kCell;
  } else if (nRow >= 20) {
    nMirror = 1;
    x = (nRow - 20) * kCell;
  } else {
    x = nRow * kCell;
  }
  const int nSheet = a >= 0 ? a / 15 : -1;
  const int y = a >= 0 ? (a % 15) * kCell : -1;
  bool bInside = nSheet >= 0 && nSheet < kCharaSheetCount;
  if (bInside) {
    const DDSURFACEDATA& sheet = g_SystemSurface[kCharaSheet + 2 * nSheet + nMirror];
    bInside = x >= 0 && y >= 0 && x + kCell <= sheet.nWidth && y + kCell <= sheet.nHeight;
  }
  // A cell outside its sheet falls back to the top-left cell of sheet 0 and keeps the mirror
  // choice.
  const int nBase = bInside ? 2 * nSheet : 0;
  SetSheets(cell, kCharaSheet + nBase + nMirror, kCharaSheetD3D + nBase + nMirror, kCharaSheet + nBase + 1 - nMirror,
            kCharaSheetD3D + nBase + 1 - nMirror);
  cell.nSrcX = bInside ? x : 0;
  cell.nSrcY = bInside ? y : 0;
}

// The first of the four surfaces of dedicated bitmap a, or -1 when the stage has none for it.
int CharaBitmapBase(int a) {
  if (a < 1) return -1;
  // Bitmaps count from 1 with four surfaces each, so bitmap 3 starts at 8. The product is 64-bit
  // so that a large index cannot overflow it.
  const long long nBase = 4LL * (a - 1);
  if (nBase + 3 >= static_cast<long long>(g_CharaSurfaces.size())) return -1;
  return static_cast<int>(nBase);
}

// The top-left of cell `row` of a dedicated bitmap of scale k (0: plain 32 x 32 cells).
void CharaBitmapCell(int nRow, int k, int& x, int& y) {
  // Scale 3 gives 16 / 3 = 5 cells of 96 pixels per row, so cell 7 lies at (192, 96). Without a
  // scale there are 16 cells per row, and cell 18 lies at (64, 32). A scale above 16 would make
  // nPerRow 0 and break the division; CharaBitmapScale keeps it within range.
  if (k > 0) {
    const int nPerRow = 16 / k;
    x = (nRow % nPerRow) * kCell * k;
    y = (nRow / nPerRow) * kCell * k;
  } else {
    x = (nRow & 15) * kCell;
    y = (nRow & ~15) * 2;
  }
}

void SelectCharaBitmapCell(CELLSEL& cell, int nUse, int a, int nRow, const cGameObject* pObj, int nFrame) {
  const int nBase = CharaBitmapBase(a);
  // Leaves the null sheets that SelectGraphicCell set beforehand.
  if (nBase < 0) return;
  const int f = nUse == CELL_USE_CHARA ? FacingOf(pObj) : 0;
  auto at = [nBase](int i) { return &g_CharaSurfaces[static_cast<std::size_t>(nBase + i)]; };
  // The four surfaces are plain and mirrored, then the same pair for stretched and tinted blits; f
  // picks within a pair and 1 - f gives the opposite facing.
  cell.lpSrc = at(f);
  cell.lpSrcD3D = at(2 + f);
  cell.lpBack = at(1 - f);
  cell.lpBackD3D = at(3 - f);
  if (nUse == CELL_USE_CHARA) nRow += nFrame;
  const int k = CharaBitmapScale(a);
  cell.bPictureScale = k > 0;
  cell.nScale = k > 0 ? k : 1;
  CharaBitmapCell(nRow, k, cell.nSrcX, cell.nSrcY);
}

}  // namespace

int CharaBitmapScale(int a) {
  const cArray<cBmpCharaExc>& list = g_Database.m_BmpCharaExc;
  // The list is indexed by a itself, while CharaBitmapBase counts its surfaces from a - 1.
  if (a < 0 || static_cast<std::size_t>(a) >= list.size()) return 0;
  const cBmpCharaExc& entry = list[static_cast<std::size_t>(a)];
  if (!entry.m_bBigCell) return 0;
  int k = entry.m_nCellUnits;
  if (k < 1) k = 1;
  if (k > 16) k = 16;
  return k;
}

void SelectGraphicCell(CELLSEL& cell, int nUse, int nKind, int a, int nRow, const cGameObject* pObj, int nFrame) {
  cell.lpSrc = cell.lpSrcD3D = cell.lpBack = cell.lpBackD3D = nullptr;
  cell.bPictureScale = 0;
  cell.nScale = 1;
  cell.nSrcX = cell.nSrcY = 0;
  switch (nKind) {
    case 0:
      SetSheets(cell, kBlockSheet, kBlockSheet + 1, kBlockSheet, kBlockSheet + 1);
      cell.nSrcX = (a / 15) * kCell;
      cell.nSrcY = (a % 15) * kCell;
      break;
    case 1:
      SelectCharaSheetCell(cell, nUse, a, nRow, pObj, nFrame);
      break;
    case 2:
      SetSheets(cell, kItemSheet, kItemSheet + 1, kItemSheet, kItemSheet + 1);
      // An item owns two cells side by side, so columns are 64 pixels wide and frame 1 is the
      // right-hand cell.
      cell.nSrcX = (a / 15) * 64 + (nUse == CELL_USE_ITEM ? nFrame * kCell : 0);
      cell.nSrcY = (a % 15) * kCell;
      break;
    case 3: {
      const int f = nUse == CELL_USE_CHARA ? FacingOf(pObj) : 0;
      SetSheets(cell, kShotGrid + f, kShotGrid + f, kShotGrid + 1 - f, kShotGrid + 1 - f);
      cell.nSrcX = (a / 30) * 64;
      cell.nSrcY = (a % 30) * kCell;
      break;
    }
    case 4:
      SelectCharaBitmapCell(cell, nUse, a, nRow, pObj, nFrame);
      break;
    default:
      break;
  }
}

void DrawCellIcon(DDSURFACEDATA* lpSD, int x, int y, int nKind, int a, int nRow) {
  if (lpSD == nullptr) return;
  switch (nKind) {
    case 0:
      DDBltStretch(lpSD, x, y, 16, 16, Sys(kBlockSheet + 1), (a / 15) * kCell, (a % 15) * kCell, kCell, kCell, 1);
      break;
    case 1: {
      // A bad index draws nothing here, unlike SelectCharaSheetCell, which substitutes a cell.
      if (a < 0 || a / 15 >= kCharaSheetCount) return;
      DDBltStretch(lpSD, x, y, 16, 16, Sys(kCharaSheetD3D + 2 * (a / 15)), nRow * kCell, (a % 15) * kCell, kCell,
                   kCell, 1);
      break;
    }
    case 2:
      // This sheet is read in 16-pixel rows, so the icon is copied without stretching.
      DDBlt(lpSD, x, y, 16, 16, Sys(kMiniItemSheet), (a / 15) * kCell, (a % 15) * 16, 1);
      break;
    case 3:
      DDBltStretch(lpSD, x, y, 16, 16, Sys(kShotGrid), (a / 30) * 64, (a % 30) * kCell, kCell, kCell, 1);
      break;
    case 4: {
      const int nBase = CharaBitmapBase(a);
      if (nBase < 0) return;
      const int k = CharaBitmapScale(a);
      int sx = 0, sy = 0;
      CharaBitmapCell(nRow, k, sx, sy);
      const int nSize = kCell * (k > 0 ? k : 1);
      DDBltStretch(lpSD, x, y, 16, 16, &g_CharaSurfaces[static_cast<std::size_t>(nBase + 2)], sx, sy, nSize, nSize,
                   1);
      break;
    }
    default:
      break;
  }
}

void RenderCellScaled(DDSURFACEDATA* lpWork, const CELLSEL& cell, const cGameObject& obj) {
  if (lpWork == nullptr || cell.lpSrcD3D == nullptr) return;
  // The source is the base cell times its picture scale and the target is the object's present
  // cell size, so a 32-pixel cell is doubled for an object with a 64-pixel cell.
  DDBltStretch(lpWork, 0, 0, obj.m_nCellW, obj.m_nCellH, cell.lpSrcD3D, cell.nSrcX, cell.nSrcY,
               obj.m_nBaseCellW * cell.nScale, obj.m_nBaseCellH * cell.nScale, 0);
}

void RenderCellTinted(DDSURFACEDATA* lpWork, const CELLSEL& cell, const cGameObject& obj) {
  if (lpWork == nullptr || cell.lpSrcD3D == nullptr) return;
  const DDSTATEPAIR state{static_cast<DWORD>(cell.nTintColour), cell.nTintOp};
  // Source and target have the same size, so nothing is stretched: the selected cell must already
  // be as large as the object's present cell.
  DDBltWithState(lpWork, 0, 0, obj.m_nCellW, obj.m_nCellH, cell.lpSrcD3D, cell.nSrcX, cell.nSrcY, obj.m_nCellW,
                 obj.m_nCellH, 0, &state);
}

int SelectShotSheet(int nSheet, int bPartner) {
  if (!DDIsD3D() || nSheet < 0 || nSheet + kPartnerDistance >= kSystemBitmapCount) return nSheet;
  auto hasTexture = [](int n) {
    const DDSURFACEDATA& sd = g_SystemSurface[n];
    return sd.lpDT != nullptr && sd.lpDT->lpTexture != nullptr;
  };
  // When neither sheet has a texture, bPartner 0 still moves to the partner and bPartner 1 stays.
  const bool bUsePartner = bPartner ? hasTexture(nSheet + kPartnerDistance) : !hasTexture(nSheet);
  return bUsePartner ? nSheet + kPartnerDistance : nSheet;
}
