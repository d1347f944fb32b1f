/*
 * Shows the list of challenge stages, starts the chosen one, shows its rankings or goes back to
 * the title. The list is drawn into a scene surface when something changes and only copied to the
 * back buffer in each frame, with the cursor on top, so code that changes what the list shows must
 * call DrawListPicture. The states run from fade-in through the list to fade-out; the list writes
 * the next scene id, and the fade-out hands it to the manager at its end.
 */
#include "modes/challenge_scene.h"

#include <algorithm>
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/paths.h"
#include "base/user_messages.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_fade.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "dd/dd_restore.h"
#include "platform/core/messages.h"
#include "scene/frame_palette.h"
#include "scene/menu_cursor.h"
#include "scene/player_file_drawing.h"
#include "sound/sound_requests.h"
#include "stage/stage_scene.h"

// The scene object is deleted when another scene starts, so PlayStage keeps the row and the top
// here for the next Init.
int g_nChallengeRow = 0;
int g_nChallengeTop = 0;

namespace {

constexpr int kWindowSurface = 45;
constexpr int kSceneBitmaps[] = {kAccessorySurface, kWindowSurface};
constexpr int kPageRows = 10;
constexpr int kListX = 32;
constexpr int kListY = 160;
constexpr int kRowPitch = 32;
constexpr int kRankingX = 292;
constexpr int kRankingY = 108;
constexpr int kTitleEntry = 2;     // the title menu's challenge entry labels the screen
constexpr int kRowWord = 0;        // "ワールド"
constexpr int kColumnWord = 3;     // "ハイスコア"
constexpr int kTotalWord = 4;      // "トータルスコア"
constexpr unsigned kButton1 = 1;
constexpr unsigned kButton2 = 2;
constexpr unsigned kButton3 = 4;
constexpr unsigned kButton4 = 8;

enum : int { STATE_FADEIN = 0, STATE_LIST = 1, STATE_FADEOUT = 2 };

// The close is posted, so the caller carries on: Init still has to finish with a usable state.
void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

bool ChallengeRankingOn() { return g_SystemData.m_ModeRanking.At(PLAYMODE_CHALLENGE).m_bEnabled != 0; }

const std::string& SystemWord(int n) { return g_SystemData.m_Words.At(n); }

// The clear entry of list index s; stages past the record's entries count as not cleared.
const cStageClearEntry* ClearEntry(int s) {
  const cArray<cStageClearEntry>& entries = g_LiveProgress.m_StageClear;
  return s >= 0 && s < static_cast<int>(entries.size()) ? &entries[static_cast<std::size_t>(s)] : nullptr;
}

}  // namespace

void MakeChallengeStageName(std::string& strOut, int nStage) {
  strOut.clear();
  // The number has at least two digits: stage 7 ends in "07-1." and the extension, stage 100 in
  // "100-1.".
  FormatString(strOut, "%s%02d-1.%s", g_szPath[PATH_CHALLENGE_STAGE], nStage, g_szExt[EXT_STAGE]);
}

void ApplyChallengeLives(cProgressData& progress) {
  if (g_SystemData.m_InfiniteLives.At(PLAYMODE_CHALLENGE) != 0) {
    progress.m_nStartLives = cProgressData::kUnlimitedLives;
    progress.m_nLives = cProgressData::kUnlimitedLives;
  } else {
    progress.m_nStartLives = g_SystemData.m_StartLives.At(PLAYMODE_CHALLENGE);
    // One less than the start value, so 3 start lives leave 2 here; the unlimited marker above is
    // stored unreduced in both fields.
    progress.m_nLives = progress.m_nStartLives - 1;
  }
}

cChallengeScene::cChallengeScene() {
  // The order of these calls has to match the STATE_ values, which m_nState is set to.
  AddState(&cChallengeScene::FadeIn);
  AddState(&cChallengeScene::StateList);
  AddState(&cChallengeScene::FadeOut);
  m_nButtonMask = 15;
  m_nState = -1;
}

cChallengeScene::~cChallengeScene() {
  for (int n : kSceneBitmaps) DDReleaseSurface(&g_SystemSurface[n]);
  ReleaseSceneSurfaces();
}

// Without a cursor state the row counts as 0, so callers need no null check of their own.
int cChallengeScene::CursorRow() const { return g_MenuCursor.m_pState ? g_MenuCursor.m_pState->m_nRow : 0; }

// Call it after a change of m_nTop or of the unlocked stages. With 25 stages, top 10 gives 10 rows
// and top 20 gives the 5 that are left. A top beyond the total would make the count negative.
void cChallengeScene::UpdateRowCount() {
  m_nTotal = g_SystemData.m_bAllChallengeOpen != 0 ? g_SystemData.m_nChallengeStages : g_LiveProgress.m_nUnlockedStage;
  m_nRows = m_nTop + kPageRows <= m_nTotal ? kPageRows : m_nTotal - m_nTop;
}

// Takes the stage number from 1, not the list row from 0. The stage name is set even with rankings
// off; the rankings are then looked up under it.
void cChallengeScene::LoadStageRanking(int n) {
  std::string strName;
  MakeChallengeStageName(strName, n);
  g_LiveProgress.SetStageName(strName);
  if (g_bRankingOn != 0) LoadRanking(g_RankFile, g_nPlayMode, g_LiveProgress.m_strStageName);
}

void cChallengeScene::Init() {
  plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 2, 0);
  if (!DDLoadSurfaces(g_SystemSurface, kSceneBitmaps, static_cast<int>(std::size(kSceneBitmaps)))) PostClose();
  g_MenuCursor.Reset();
  // The remembered rows are kept inside the list as it is now (a shorter list leaves no negative
  // row count): the cursor on a listed stage and visible, the top at most the last page's.
  m_nTop = 0;
  // Called here for m_nTotal, which the limits below need; DrawListPicture counts the rows again
  // with the final top.
  UpdateRowCount();
  // The inner max keeps the upper bound at 0 for an empty list, since std::clamp requires bounds
  // in order.
  const int nRow = std::clamp(g_nChallengeRow, 0, std::max(m_nTotal - 1, 0));
  m_nTop = std::min(g_nChallengeTop, std::max(m_nTotal - kPageRows, 0));
  // With 25 stages, row 18 and a remembered top of 3, the last page allows 15, so 3 stays; row 18
  // needs at least 9, so the top becomes 9 and the cursor's y is 9 * 32 + 160 = 448, the last
  // visible row.
  m_nTop = std::min(std::max(m_nTop, nRow - (kPageRows - 1)), nRow);
  m_nTop = std::max(m_nTop, 0);
  g_MenuCursor.m_pState->m_nRow = nRow;
  g_MenuCursor.m_pState->m_nX = kListX;
  g_MenuCursor.m_pState->m_nY = (nRow - m_nTop) * kRowPitch + kListY;
  // Has to precede the drawing, which may show the ranking table from g_RankFile.
  LoadStageRanking(nRow + 1);
  ReleaseSceneSurfaces();
  if (DDCreateSurfaceInVector(g_SceneSurface, g_SceneBitmaps, 640, 480, 0, 0, 0, 0)) {
    DrawListPicture();
  } else {
    PostClose();
  }
  m_nStep = 0;
}

void cChallengeScene::DrawListPicture() {
  DDSURFACEDATA* lpList = FirstSceneSurface();
  if (lpList == nullptr) return;
  Font& large = g_Font[2];
  Font& small = g_Font[1];
  large.DrawStringBox(lpList, 1, 1, 638, 478);
  const std::string& strTitle = g_SystemData.m_TitleMenu.At(kTitleEntry).m_strLabel;
  // Large characters are 32 pixels wide, so half the text is 16 per character: 4 characters start
  // at 256.
  large.DrawStringF(lpList, 320 - 16 * CountChars(strTitle.c_str()), 32, "%s", strTitle.c_str());
  const int nBestSum = g_LiveProgress.m_nBestTotal;
  if (g_SystemData.m_bChallengeShowTotal != 0 && nBestSum > 0) {
    const std::string& strWord = SystemWord(kTotalWord);
    // The small font takes 16 pixels per character: 8 characters and 5 digits are 208 wide and
    // start at 216.
    const int x = 320 - (CountChars(strWord.c_str()) + CountDigits(nBestSum)) * 16 / 2;
    small.DrawStringF(lpList, x, 88, "%s%d", strWord.c_str(), nBestSum);
  }
  // The ranking table covers this part of the screen, so the column title is left out while the
  // table's switch is on.
  if (g_LiveProgress.m_bShowRanking == 0 && g_SystemData.m_bChallengeShowHigh != 0)
    large.DrawStringF(lpList, 32, 128, "         %s", SystemWord(kColumnWord).c_str());
  UpdateRowCount();
  const std::string& strRow = SystemWord(kRowWord);
  const int n = CountChars(strRow.c_str());
  for (int i = 0; i < m_nRows; ++i) {
    const int s = m_nTop + i;
    const int y = kListY + kRowPitch * i;
    large.DrawStringF(lpList, 64, y, "%s%d", strRow.c_str(), s + 1);
    const cStageClearEntry* pEntry = ClearEntry(s);
    // The mark stands after two digits: the row starts at x 64, so a word of 4 characters ends at
    // 192 and its number at 256, which is (4 + 4) * 32. The score starts two cells further on. A
    // stage without an entry gets no mark and a score of 0.
    if (pEntry && pEntry->m_bCleared != 0)
      DDBlt(lpList, (n + 4) * 32, y, 32, 32, &g_SystemSurface[kAccessorySurface], 96, 0, 1);
    if (g_SystemData.m_bChallengeShowHigh != 0)
      large.DrawStringF(lpList, 32 * n + 192, y, "%d", pEntry ? pEntry->m_nBestScore : 0);
  }
  if (ChallengeRankingOn() && g_LiveProgress.m_bShowRanking != 0)
    DrawRankingTable(g_RankFile, lpList, kRankingX, kRankingY, g_LiveProgress.m_nRankingGenre, -1);
}

void cChallengeScene::DrawScreen() {
  DDSURFACEDATA* lpList = FirstSceneSurface();
  if (lpList != nullptr) {
    // A surface that lost its content is drawn anew before the copy, and the flag is cleared only
    // then, so that the redraw happens once per loss.
    if (DDIsContentLost(lpList)) {
      DrawListPicture();
      DDClearContentLost(lpList);
    }
    DDBlt(&BackBuffer, 0, 0, 640, 480, lpList, 0, 0, 0);
  }
  CycleColors();
}

void cChallengeScene::FadeIn() {
  if (g_DDState.nBpp == 8) DrawListPicture();
  DrawScreen();
  if (DDFadeIn(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) m_nState = STATE_LIST;
}

unsigned cChallengeScene::MoveCursor() {
  const cKeyInput& keys = g_KeyInput.At(0);
  // The cursor moves within m_nRows and m_nTotal, so both must be current before MoveListCursor
  // uses them.
  UpdateRowCount();
  g_MenuCursor.MoveListCursor(keys, 1, &m_nTop, kListY, kRowPitch, kListX, m_nRows, m_nTotal, 1);
  PlayCursorSound(keys, 3, 0);
  // The rankings belong to the row under the cursor: they are loaded first, then the picture is
  // drawn with them. This happens on a direction input even if the cursor could not move.
  if (keys.m_wDirection != 0) {
    LoadStageRanking(CursorRow() + 1);
    DrawListPicture();
  }
  return keys.m_wDirection;
}

void cChallengeScene::PlayStage() {
  UpdateRowCount();
  // On an empty list CursorRow still returns 0, which would name stage 1, so the attempt ends
  // here.
  if (m_nTotal <= 0) {
    RequestSE(3);
    return;
  }
  const int nRow = CursorRow();
  std::string strName;
  MakeChallengeStageName(strName, nRow + 1);
  // Loaded before the progress is changed: on failure the scene stays in the list with lives,
  // stage numbers and remembered rows as they were.
  if (LoadStageForPlay(strName.c_str(), 1, &g_StageStart) == 0) {
    RequestSE(3);
    ErrorBoxF("ステージファイル %s が読み込めません！", strName.c_str());
    return;
  }
  RequestSE(1);
  // The name now comes from the loaded stage data and replaces the one set for the rankings.
  g_LiveProgress.SetStageName(g_StageData.m_strPath);
  g_LiveProgress.m_nNextStageNo = 1;
  g_LiveProgress.m_nStageNo = nRow + 1;
  ApplyChallengeLives(g_LiveProgress);
  g_LiveProgress.m_bSequence = 1;
  g_nChallengeRow = nRow;
  g_nChallengeTop = m_nTop;
  *m_SceneIds.pnNextScene = SCENE_STAGE;
  *m_SceneIds.pnPrevScene = SCENE_CHALLENGE_SELECT;
  // Only the state changes here; the manager's current id stays until FadeOut is done, so this
  // scene keeps running through the fade.
  m_nState = STATE_FADEOUT;
}

void cChallengeScene::ToggleRanking() {
  if (ChallengeRankingOn()) {
    RequestSE(6);
    g_LiveProgress.m_bShowRanking = g_LiveProgress.m_bShowRanking != 0 ? 0 : 1;
  } else {
    g_LiveProgress.m_bShowRanking = 0;
  }
  // Also without rankings: a window switch loaded from the file must not keep the column title
  // hidden.
  DrawListPicture();
}

void cChallengeScene::StepRanking() {
  if (!ChallengeRankingOn()) return;
  // With fewer than two flags set there is no other genre to step to, so only the redraw below
  // happens.
  if (g_SystemData.CountSetFlags(g_nPlayMode) >= 2) {
    RequestSE(6);
    g_LiveProgress.StepRankingGenre(g_nPlayMode, 1);
  }
  DrawListPicture();
}

void cChallengeScene::StateList() {
  // The cursor moves first, so a button in the same frame acts on the new row. One button is
  // served per frame, the lowest first: 1 and 2 together start the stage.
  MoveCursor();
  const unsigned wButton = g_KeyInput.At(0).m_wButton;
  if (wButton & kButton1) {
    PlayStage();
  } else if (wButton & kButton2) {
    RequestSE(2);
    *m_SceneIds.pnNextScene = SCENE_TITLE;
    *m_SceneIds.pnPrevScene = SCENE_CHALLENGE_SELECT;
    m_nState = STATE_FADEOUT;
  } else if (wButton & kButton3) {
    ToggleRanking();
  } else if (wButton & kButton4) {
    StepRanking();
  }
  DrawScreen();
  // Drawn after DrawScreen, whose full-screen copy would cover it, and left out when there is no
  // row to point at.
  if (m_nTotal > 0) {
    const CURSORSTATE& st = *g_MenuCursor.m_pState;
    DDBlt(&BackBuffer, st.m_nX, st.m_nY, 32, 32, &g_SystemSurface[kAccessorySurface], 0, 0, 1);
  }
}

void cChallengeScene::FadeOut() {
  // Called in each frame until the fade is complete. The last call then writes the next id to the
  // manager's current one, and the next Step deletes this object.
  if (!DDFadeOut(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) return;
  DDFill(&BackBuffer, 16);
  g_MenuCursor.Reset();
  *m_SceneIds.pnPrevScene = SCENE_CHALLENGE_SELECT;
  *m_SceneIds.pnScene = *m_SceneIds.pnNextScene;
}
