/*
 * Draws a block cell with its optional mark, and word lists in a box. The records supply the data,
 * and the drawing goes through DDBlt and the font.
 */
#include "scene/record_drawing.h"

#include <string>
#include "data/block_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_font.h"

namespace {

constexpr int kCellSize = 32;
constexpr DWORD kLeaveOutTransparent = 1;
constexpr int kListFont = 1;
constexpr unsigned char kMarkDrawn = 1;

}  // namespace

void DrawCell(const cBlockData& block, DDSURFACEDATA* lpDst, int x, int y, const BLOCKPICTURE& picture) {
  // A block without a surface draws no picture but can still get its mark.
  if (picture.lpSurface) {
    DDBlt(lpDst, x, y, kCellSize, kCellSize, picture.lpSurface, picture.sx, picture.sy, kLeaveOutTransparent);
  }
  if (block.m_nMarkDisplay != kMarkDrawn) return;
  int sx = 0;
  int sy = 0;
  GetMarkCellOrigin(block.m_nMarkNumber, sx, sy);
  DDBlt(lpDst, x, y, kCellSize, kCellSize, &g_SystemSurface[kMarkSheetSurface], sx, sy, kLeaveOutTransparent);
}

void DrawTextList(cSystemData& system, DDSURFACEDATA* lpTarget, int x, int y, int nFirst, int nCount,
                  int bMarker) {
  if (nCount <= 0) return;
  std::string strText;
  int nW = 0;
  int nH = 0;
  system.MakeTextList(nFirst, nCount, bMarker, strText, nW, nH);
  // The words go through "%s" so that a percent sign in them is not read as a format. The box size
  // comes from MakeTextList and fits this very text.
  g_Font[kListFont].DrawStringInBoxF(lpTarget, x, y, nW, nH, "%s", strText.c_str());
}
