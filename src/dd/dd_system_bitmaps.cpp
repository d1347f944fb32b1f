/*
 * Defines the system surfaces and the table of parameters they are created from, and links some
 * surfaces to a partner. A surface and its table row share one number, which DDLoadSurfaces relies
 * on when it is given this array. Width and height matter only for "E" rows; file rows leave them
 * 0 because the loader does not pass them on. Several pictures appear more than once, plain and
 * mirrored, or with and without a back end. The rows without a back end are the ones given
 * partners, which DDGetPartner substitutes under Direct3D.
 */
#include "dd/dd_system_bitmaps.h"

// The table below must keep the same order as this array. Row numbers are also written out in
// SetSystemSurfacePartners, so inserting or moving a row means changing the numbers there as well.
DDSURFACEDATA g_SystemSurface[kSystemBitmapCount];

// Columns: file ("E" = empty surface), colour key, memory, system-memory texture, no back end,
// index copy, optional, mirror cell width, mirror cell height, width, height.
SYSBITMAPDATA g_SystemBitmap[kSystemBitmapCount] = {
    {"bmp\\plt\\Palette.bmp", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // 0
    {"bmp\\Debug.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {"bmp\\Block.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {"bmp\\Block.bmp", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0},  // 3
    {"bmp\\Character1.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 4
    {"bmp\\Character1.bmp", 1, 0, 0, 0, 0, 0, 32, 0, 0, 0},  // 5
    {"bmp\\Character2.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 6
    {"bmp\\Character2.bmp", 1, 0, 0, 0, 0, 1, 32, 0, 0, 0},  // 7
    {"bmp\\Character3.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 8
    {"bmp\\Character3.bmp", 1, 0, 0, 0, 0, 1, 32, 0, 0, 0},  // 9
    {"bmp\\Character4.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 10
    {"bmp\\Character4.bmp", 1, 0, 0, 0, 0, 1, 32, 0, 0, 0},  // 11
    {"bmp\\Character5.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 12
    {"bmp\\Character5.bmp", 1, 0, 0, 0, 0, 1, 32, 0, 0, 0},  // 13
    {"bmp\\Character6.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 14
    {"bmp\\Character6.bmp", 1, 0, 0, 0, 0, 1, 32, 0, 0, 0},  // 15
    {"bmp\\Character7.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 16
    {"bmp\\Character7.bmp", 1, 0, 0, 0, 0, 1, 32, 0, 0, 0},  // 17
    {"bmp\\Character8.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 18
    {"bmp\\Character8.bmp", 1, 0, 0, 0, 0, 1, 32, 0, 0, 0},  // 19
    {"bmp\\Shot.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 20
    {"bmp\\Shot.bmp", 1, 0, 0, 0, 0, 0, 16, 0, 0, 0},  // 21
    {"bmp\\Character1.bmp", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0},  // 22
    {"bmp\\Character1.bmp", 1, 1, 0, 1, 0, 0, 32, 0, 0, 0},  // 23
    {"bmp\\Character2.bmp", 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 24
    {"bmp\\Character2.bmp", 1, 1, 0, 1, 0, 1, 32, 0, 0, 0},  // 25
    {"bmp\\Character3.bmp", 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 26
    {"bmp\\Character3.bmp", 1, 1, 0, 1, 0, 1, 32, 0, 0, 0},  // 27
    {"bmp\\Character4.bmp", 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 28
    {"bmp\\Character4.bmp", 1, 1, 0, 1, 0, 1, 32, 0, 0, 0},  // 29
    {"bmp\\Character5.bmp", 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 30
    {"bmp\\Character5.bmp", 1, 1, 0, 1, 0, 1, 32, 0, 0, 0},  // 31
    {"bmp\\Character6.bmp", 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 32
    {"bmp\\Character6.bmp", 1, 1, 0, 1, 0, 1, 32, 0, 0, 0},  // 33
    {"bmp\\Character7.bmp", 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 34
    {"bmp\\Character7.bmp", 1, 1, 0, 1, 0, 1, 32, 0, 0, 0},  // 35
    {"bmp\\Character8.bmp", 1, 1, 0, 1, 0, 1, 0, 0, 0, 0},  // 36
    {"bmp\\Character8.bmp", 1, 1, 0, 1, 0, 1, 32, 0, 0, 0},  // 37
    {"bmp\\Shot.bmp", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0},  // 38
    {"bmp\\Shot.bmp", 1, 1, 0, 1, 0, 0, 16, 0, 0, 0},  // 39
    {"bmp\\Item.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 40
    {"bmp\\Item.bmp", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0},  // 41
    {"bmp\\Item_Mini.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 42
    {"bmp\\Mark.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 43
    {"bmp\\Mark.bmp", 1, 1, 0, 1, 0, 0, 0, 0, 0, 0},  // 44
    {"bmp\\Window.bmp", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 45
    {"bmp\\StatusWindow.bmp", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 46
    {"bmp\\Title.bmp", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 47
    {"bmp\\GameMode.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 48
    {"bmp\\Accessory.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 49
    {"bmp\\Symbol.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 50
    {"bmp\\Word.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 51
    {"bmp\\WorldMapChip.bmp", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 52
    {"bmp\\WorldEvent.bmp", 1, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // 53
    {"bmp\\WorldBack.bmp", 0, 1, 0, 0, 0, 1, 0, 0, 0, 0},  // 54
    {"背景その1.bmp", 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 55
    {"背景その2.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 56
    {"背景その3.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 57
    {"背景その4.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 58
    {"背景その5.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 59
    {"背景その6.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 60
    {"背景その7.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 61
    {"背景その8.bmp", 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},  // 62
    {"E", 1, 1, 0, 0, 0, 0, 0, 0, 256, 960},  // 63
    {"E", 1, 1, 0, 0, 0, 0, 0, 0, 256, 960},  // 64
    {"E", 1, 1, 0, 0, 0, 0, 0, 0, 640, 480},  // 65
    {"E", 0, 1, 0, 0, 0, 0, 0, 0, 640, 480},  // 66
    {"E", 1, 0, 0, 0, 0, 0, 0, 0, 640, 480},  // 67
    {"E", 1, 1, 0, 1, 0, 0, 0, 0, 640, 480},  // 68
};

namespace {

// Stores only an address inside the static array, so nothing is owned and the partner need not
// have been created yet. Neither number is checked; both must be below kSystemBitmapCount.
void SetPartner(int nRow, int nPartner) { g_SystemSurface[nRow].lpPartner = &g_SystemSurface[nPartner]; }

}  // namespace

// Links each row that has no back end to the row with the same picture, mirroring and size that
// does have one. The link runs one way: row 3 points to row 2, but row 2 is given no partner here.
// The pairs are fixed numbers and are not compared with the table, so a wrong number would
// silently link two different pictures.
void SetSystemSurfacePartners() {
  SetPartner(3, 2);
  // Rows 22 to 39 repeat rows 4 to 21 in the same order, so a constant offset of 18 pairs them: 22
  // goes to 4 (Character1 plain), 23 to 5 (Character1 mirrored in cells of 32), and 39 to 21 (Shot
  // mirrored in cells of 16). The two blocks must stay in step.
  for (int k = 0; k < 18; ++k) SetPartner(22 + k, 4 + k);
  SetPartner(41, 40);
  SetPartner(44, 43);
  // Both rows are empty surfaces, so here the pair is matched by size, 640 x 480, and not by a
  // file.
  SetPartner(68, 67);
}
