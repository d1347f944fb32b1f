/*
 * Draws save slots, rankings and stage results as text rows of 16 pixels over a box. Each panel
 * draws its box first and its texts and markers on top. Ranking and result panels share the genre
 * numbering 0..4, which selects the name from the system words and, for genre 2, the time format.
 * Column positions are counted in 16-pixel characters, so a change of font size touches all the
 * offsets.
 */
#include "scene/player_file_drawing.h"

#include <algorithm>
#include <string>
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_font.h"
#include "platform/text/sjis.h"
#include "scene/scene.h"

namespace {

constexpr int kTextFont = 1;
constexpr int kRow = 16;
constexpr int kSlotListWidth = 320;
constexpr DWORD kSeparatorPalette = 240;
constexpr DWORD kLeaveOutTransparent = 1;
constexpr int kGenreWordBase = 5;
constexpr int kGenreHintWord = 24;
constexpr int kClearTimeGenre = 2;
constexpr int kGenres = 5;

// An index outside the word list gives an empty text; it is static so that the returned reference
// stays valid.
const std::string& Word(int n) {
  static const std::string kNone;
  if (n < 0 || static_cast<std::size_t>(n) >= g_SystemData.m_Words.size()) return kNone;
  return g_SystemData.m_Words[static_cast<std::size_t>(n)];
}

int Chars(const std::string& s) { return plat::CountSjisChars(s); }

void DrawMarker(DDSURFACEDATA* lpTarget, int x, int y) {
  DDBlt(lpTarget, x, y, 16, 16, &g_SystemSurface[kAccessorySurface], 16, 48, kLeaveOutTransparent);
}

// The run totals of the genres: score, time left, clear time, HP left, SP left.
int RunTotal(const cProgressData& progress, int nGenre) {
  switch (nGenre) {
    case 0: return progress.m_nScore;
    case 1: return progress.m_nRunTotal[0];
    case 2: return progress.m_nRunTotal[1];
    case 3: return progress.m_nRunTotal[2];
    default: return progress.m_nRunTotal[3];
  }
}

}  // namespace

void DrawSaveSlotList(DDSURFACEDATA* lpTarget, int x, int y, const cArray<SAVESLOTENTRY>& list, int nFirst,
                      int nCount) {
  Font& font = g_Font[kTextFont];
  font.DrawStringBox(lpTarget, x, y, kSlotListWidth, nCount * kRow);
  for (int r = 0; r < nCount; ++r) {
    const int yRow = y + r * kRow;
    // The line takes pixel 15, the last of the row's 16; the final row needs none, as the box ends
    // there.
    if (r + 1 < nCount) DDFillRect(lpTarget, x, yRow + 15, kSlotListWidth, 1, kSeparatorPalette);
    const int nSlot = nFirst + r;
    if (nSlot < 0 || static_cast<std::size_t>(nSlot) >= list.size()) break;
    // Slots are counted from 0 inside and shown from 1.
    font.DrawStringF(lpTarget, x + 16, yRow, "%d", nSlot + 1);
    const SAVESLOTENTRY& entry = list[static_cast<std::size_t>(nSlot)];
    // Damage is tested first, so a damaged slot shows the message whatever bUsed says. A slot with
    // neither flag shows its number only.
    if (entry.bDamaged) {
      font.DrawStringF(lpTarget, x + 64, yRow, "%s", "読み込めません");
    } else if (entry.bUsed) {
      const SYSTEMTIME& t = entry.stSaved;
      font.DrawStringF(lpTarget, x + 64, yRow, "%04d/%02d/%02d %02d:%02d\n", t.wYear, t.wMonth, t.wDay, t.wHour,
                       t.wMinute);
    }
  }
}

void DrawRanking(const cRankTable& table, DDSURFACEDATA* lpTarget, int x, int y, int nGenre, int nMarked) {
  Font& font = g_Font[kTextFont];
  font.DrawStringBox(lpTarget, x + 1, y + 1, 270, 350);
  font.DrawStringF(lpTarget, x, y, "ランキング    %s", Word(nGenre + kGenreWordBase).c_str());
  const cArray<cRankEntry>& lines = table.m_Entries;
  int nWidth = 8;
  // The first line sets the column width, which relies on it having the most digits, as in a table
  // sorted from the highest value down.
  if (nGenre != kClearTimeGenre) nWidth = lines.empty() ? 1 : CountDigits(lines[0].m_nScore);
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    const cRankEntry& line = lines[static_cast<std::size_t>(i)];
    // A skipped line still keeps its row, because the row and the rank number both come from i.
    if (!line.m_bValid) continue;
    const int yLine = y + kRow * (i + 1);
    font.DrawStringF(lpTarget, x + 16, yLine, "%d", i + 1);
    font.DrawStringF(lpTarget, x + 64, yLine, "%s", line.m_strName.c_str());
    if (nGenre == kClearTimeGenre) {
      std::string strTime;
      FormatTime(strTime, line.m_nScore);
      font.DrawStringF(lpTarget, x + 144, yLine, "%s", strTime.c_str());
    } else {
      // Right-aligns the values at 16 pixels a digit. With a first line of 5 digits, that line
      // starts at x + 144 and a 3-digit value at x + 176, and both end at x + 224.
      font.DrawStringF(lpTarget, x + 16 * (nWidth - CountDigits(line.m_nScore) + 9), yLine, "%d", line.m_nScore);
    }
  }
  if (g_SystemData.CountSetFlags(g_nPlayMode) >= 2) {
    const std::string& strHint = Word(kGenreHintWord);
    // Centred on x + 136, the middle of the 270-pixel box: half the width is 8 pixels a character,
    // so 10 characters start at x + 56. The row is the one after the last ranking line.
    font.DrawStringF(lpTarget, x + 136 - 8 * Chars(strHint), y + 16 + 16 * static_cast<int>(lines.size()), "%s",
                     strHint.c_str());
  }
  if (nMarked != -1) DrawMarker(lpTarget, x, y + kRow * (nMarked + 1));
}

void DrawRankingTable(const cRankFile& file, DDSURFACEDATA* lpTarget, int x, int y, int nTable, int nMarked) {
  if (nTable < 0 || static_cast<std::size_t>(nTable) >= file.m_Tables.size()) return;
  DrawRanking(file.m_Tables[static_cast<std::size_t>(nTable)], lpTarget, x, y, nTable, nMarked);
}

void DrawResultPanel(DDSURFACEDATA* lpTarget, int x, int y, const std::vector<int>& rankPositions,
                     const int bShown[5], const cProgressData& progress) {
  // The first pass only measures the widest name and value among the shown genres, since the box
  // has to be drawn before the texts.
  int nShown = 0;
  int nNameChars = 0;
  int nValueChars = 1;
  for (int g = 0; g < kGenres; ++g) {
    if (!bShown[g]) continue;
    ++nShown;
    nNameChars = std::max(nNameChars, Chars(Word(g + kGenreWordBase)));
    if (g == 0) {
      // A plain assignment is enough here: genre 0 comes first, so no wider value can be lost.
      nValueChars = CountDigits(RunTotal(progress, g));
    } else if (g == kClearTimeGenre) {
      // A time is given 8 characters, whatever its number of digits as a plain value.
      nValueChars = std::max(nValueChars, 8);
    } else {
      nValueChars = std::max(nValueChars, CountDigits(RunTotal(progress, g)));
    }
  }
  // With no genre shown there is no box, and the markers are left out too.
  if (nShown == 0) return;
  Font& font = g_Font[kTextFont];
  // The 3 extra characters are the left margin, the gap and the right margin. With names of 4 and
  // values of 6 characters the box is 208 wide; the value starts at x + 96 and ends at x + 192, 16
  // short of the edge.
  font.DrawStringBox(lpTarget, x, y, (nValueChars + nNameChars + 3) * 16, kRow * nShown);
  int yRow = y;
  for (int g = 0; g < kGenres; ++g) {
    if (!bShown[g]) continue;
    font.DrawStringF(lpTarget, x + 16, yRow, "%s", Word(g + kGenreWordBase).c_str());
    const int nValue = RunTotal(progress, g);
    if (g == kClearTimeGenre) {
      std::string strTime;
      FormatTime(strTime, nValue);
      font.DrawStringF(lpTarget, x + 32 + 16 * nNameChars, yRow, "%s", strTime.c_str());
    } else {
      font.DrawStringF(lpTarget, x + 32 + 16 * nNameChars, yRow, "%d", nValue);
    }
    // Advances for shown genres only, so the rows close up without gaps.
    yRow += kRow;
  }
  int yMarker = y;
  for (const int nPos : rankPositions) {
    if (nPos == -1) continue;
    DrawMarker(lpTarget, x, yMarker);
    yMarker += kRow;
  }
}
