// The stage states' own pictures over the stage: the word-sheet banners, the menus' text lists
// with their cursor, the ranking hint and the result panel.
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_font.h"
#include "dd/dd_geometric_effects.h"
#include "dd/dd_surface.h"
#include "scene/menu_cursor.h"
#include "scene/player_file_drawing.h"
#include "scene/record_drawing.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kWordSurface = 51;
constexpr DWORD kLeaveOutTransparent = 1;
constexpr int kTextFont = 1;
constexpr int kClearSlideEnd = 96;
constexpr int kMenuY = 272;
constexpr int kHintY = 456;
constexpr int kGenres = 5;

DDSURFACEDATA* WordSheet() { return &g_SystemSurface[kWordSurface]; }

void BlitWord(int x, int y, int w, int h, int sx, int sy) {
  DDBlt(&BackBuffer, x, y, w, h, WordSheet(), sx, sy, kLeaveOutTransparent);
}

// A negative i turns into a huge unsigned number, so the one size test rejects it together with an
// i past the end; both read as switched off.
int SwitchAt(const cArray<int>& switches, int i) {
  return static_cast<std::size_t>(i) < switches.size() && switches[static_cast<std::size_t>(i)] != 0 ? 1 : 0;
}

// Looks up table nTable in the row of the current play mode. A mode or a table outside the loaded
// data counts as disabled, so short data hides tables and is not read past its end.
int ModeEnables(int nTable) {
  const cArray<cModeRanking>& modes = g_SystemData.m_ModeRanking;
  if (g_nPlayMode < 0 || static_cast<std::size_t>(g_nPlayMode) >= modes.size()) return 0;
  const cArray<unsigned char>& genres = modes[static_cast<std::size_t>(g_nPlayMode)].m_Genres;
  return static_cast<std::size_t>(nTable) < genres.size() && genres[static_cast<std::size_t>(nTable)] != 0 ? 1 : 0;
}

}  // namespace

// The caller picks the banner by number; an unknown number is logged and draws nothing. The word
// pictures are centred on x 320, for example 256 + 128 / 2.
void cStageScene::DrawBanner(int nKind) {
  LogCall("banner", 0, nKind);
  switch (nKind) {
    case 0:
      BlitWord(256, 224, 128, 32, 0, 0);
      DDDrawNumber(&BackBuffer, 384, 224, 32, 32, WordSheet(), 0, 128, kLeaveOutTransparent,
                   g_LiveProgress.m_nNextStageNo, 1, 0);
      break;
    case 1: BlitWord(280, 224, 80, 32, 160, 0); break;
    case 2: BlitWord(256, 224, 128, 32, 0, 32); break;
    case 3: {
      // The clear picture slides together in 4-pixel strips, m_nBannerTime having just moved on by 4.
      const int nOld = m_nBannerTime - 4;
      // The split narrows by 4 pixels a step: a banner time of 4 gives nOld 0 and a split of 96, a
      // time of 96 gives nOld 92 and a split of 4. From time 100 on the whole picture is drawn.
      if (nOld < kClearSlideEnd) {
        DDBltSplit(&BackBuffer, 256, 192, 128, 32, 4, kClearSlideEnd - nOld, WordSheet(), 0, 64, kLeaveOutTransparent,
                   0);
      } else {
        BlitWord(256, 192, 128, 32, 0, 64);
      }
      break;
    }
    case 4: BlitWord(248, 224, 144, 32, 0, 96); break;
    default: break;
  }
}

// The cursor's place is read from the shared menu cursor and not worked out here, so its state
// must be set and already moved to this list before the call.
void cStageScene::DrawMenu(int nTextList, int nLines, int x) {
  DrawTextList(g_SystemData, &BackBuffer, x, kMenuY, nTextList, nLines, 1);
  const CURSORSTATE& cursor = *g_MenuCursor.m_pState;
  DDBlt(&BackBuffer, cursor.m_nX, cursor.m_nY, 16, 16, &g_SystemSurface[kAccessorySurface], 64, 0,
        kLeaveOutTransparent);
}

void cStageScene::DrawRankingHint() {
  const cArray<std::string>& words = g_SystemData.m_Words;
  // Index 27 needs at least 28 words; with a shorter word table the hint is left out.
  if (words.size() <= 27) return;
  const std::string& strText = words[27];
  // Half the text's width is taken off the middle at 320, with 16 pixels for each counted
  // character: 10 characters start at 320 - 80 = 240.
  const int x = 320 - CountChars(strText.c_str()) * 16 / 2;
  g_Font[kTextFont].DrawString(&BackBuffer, x, kHintY, strText.c_str(), 0);
}

void cStageScene::DrawResultPanel() {
  LogCall("panel", 0, 0);
  int bShown[kGenres] = {};
  for (int i = 0; i < kGenres; ++i) {
    // The stage's own switch must be on in either case; start-file play then skips the test of the
    // play mode.
    bShown[i] = SwitchAt(g_StageData.m_vResultItems, i) && (g_bStartFilePlay || ModeEnables(i)) ? 1 : 0;
  }
  // The positions are copied because the drawing function takes another container type. The
  // leading :: below picks the free function, as the plain name would find this method.
  const std::vector<int> positions(m_RankPos.begin(), m_RankPos.end());
  ::DrawResultPanel(&BackBuffer, 336, 224, positions, bShown, g_LiveProgress);
}
