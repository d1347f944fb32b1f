// The drawing of the player's files in the menus and after a stage: the save-slot list, the
// ranking window and the result panel. Texts with font 1 of g_Font; markers from the Accessory
// bitmap.
#pragma once
#include <vector>
#include "base/checked_array.h"
#include "data/save_slots.h"
#include "dd/dd_types.h"

class cProgressData;
class cRankFile;
class cRankTable;

// Entry of g_SystemSurface that holds "bmp\Accessory.bmp" (the ranking marker at (16, 48)).
inline constexpr int kAccessorySurface = 49;

// nCount rows of the list from entry nFirst in a 320-pixel box at (x, y): a separator under every
// row but the last (palette 240), the slot number, and the save time ("%04d/%02d/%02d %02d:%02d")
// of a saved slot or "読み込めません" for a damaged one. Rows past the list's end stay empty.
void DrawSaveSlotList(DDSURFACEDATA* lpTarget, int x, int y, const cArray<SAVESLOTENTRY>& list, int nFirst,
                      int nCount);
// The ranking window of one table with the genre's name (genre 2's values as times); the genre
// hint when the play mode enables two tables or more; the marker at line nMarked (-1 none).
void DrawRanking(const cRankTable& table, DDSURFACEDATA* lpTarget, int x, int y, int nGenre, int nMarked);
// DrawRanking of table nTable of the file, as genre nTable; nothing for a table it lacks.
void DrawRankingTable(const cRankFile& file, DDSURFACEDATA* lpTarget, int x, int y, int nTable, int nMarked);
// The result panel of a cleared stage: one row per genre whose bShown entry is set (stage play
// decides from the stage's and the play mode's switches), its name and the run total of the
// progress record; then a marker per ranking position that is not -1.
void DrawResultPanel(DDSURFACEDATA* lpTarget, int x, int y, const std::vector<int>& rankPositions,
                     const int bShown[5], const cProgressData& progress);
