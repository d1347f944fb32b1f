/*
 * Runs the overworld map: the hero stays at a fixed place on the screen while the map scrolls
 * underneath, cell by cell. After a move, the event on the cursor cell is looked up and its
 * current item decides whether the hero is blocked, may pass, or is asked to enter a stage. An
 * accepted stage is loaded and recorded in g_LiveProgress, and the fade-out passes to the stage
 * scene. The map is kept in a surface of its own, which is redrawn when the view origin differs
 * from the one in s_Run and copied to the back buffer under the hero and the panels.
 */
#include "modes/world_map_scene.h"

#include <algorithm>
#include <string>

#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/save_slots.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_fade.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "dd/dd_restore.h"
#include "dd/dd_surface.h"
#include "modes/replay_requests.h"
#include "platform/core/messages.h"
#include "scene/player_file_drawing.h"
#include "scene/record_drawing.h"
#include "sound/sound_requests.h"
#include "stage/stage_scene.h"

int g_bStageLoaded = 0;

namespace {

constexpr int kWorldBackSurface = 54;
constexpr int kMapChipSurface = 52;
constexpr int kMapPointSurface = 53;
constexpr int kWindowSurface = 45;
constexpr int kMapPictureSurface = 67;
constexpr int kMapSurfaces[] = {kWorldBackSurface, kMapChipSurface, kMapPointSurface, kAccessorySurface,
                                kWindowSurface, kMapPictureSurface};
constexpr DWORD kOpaque = 0;
constexpr DWORD kLeaveOutTransparent = 1;
constexpr int kTextFont = 1;
// 20 by 15 cells of 32 pixels fill the 640 by 480 screen. The hero stays in view cell (9, 7),
// which is pixel (288, 224), so the offsets and the pixel position must change together.
constexpr int kViewCols = 20;
constexpr int kViewRows = 15;
constexpr int kHeroOffsetX = 9;
constexpr int kHeroOffsetY = 7;
constexpr int kHeroX = 288;
constexpr int kHeroY = 224;
constexpr int kConfirmY = 260;
constexpr int kRankingX = 367;
constexpr int kRankingY = 64;
constexpr int kRankingWidth = 272;
constexpr int kRankingHeight = 352;
constexpr int kConfirmWords = 10;  // "ステージに挑む", "やっぱりやめる"
constexpr int kScoreWord = 2;      // "スコア"

constexpr int kButtonDecide = 1;
constexpr int kButtonCancel = 2;
constexpr int kButtonRanking = 4;
constexpr int kButtonGenre = 8;

// Values that live for the whole run: the view origin last drawn into the map picture and the
// hero's animation count.
struct cMapRunValues {
  int nDrawnViewX = -1;
  int nDrawnViewY = -1;
  int nHeroCount = 0;
};
cMapRunValues s_Run;

CURSORSTATE& Cursor() { return *g_MenuCursor.m_pState; }
cKeyInput& Keys() { return g_KeyInput.At(0); }
bool Pressed(int nButton) { return (Keys().m_wButton & nButton) != 0; }

int ValueAt(const cArray<int>& values, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < values.size() ? values[static_cast<std::size_t>(i)] : 0;
}

bool CompareHolds(int v, int k, int nKind) {
  switch (nKind) {
    case 0: return v == k;
    case 1: return v != k;
    case 2: return v >= k;
    case 3: return v <= k;
    case 4: return v > k;
    case 5: return v < k;
    default: return false;
  }
}

// Three conditions must hold together: a cleared stage, a variable comparison and a best total. A
// stage number of 0 or less and a variable number of 0 mean no such condition. With m_nVarNo = 3,
// m_nVarValue = 5 and m_nVarCompare = 2 the item asks for Variable[3] >= 5.
bool ItemHolds(const cWorldEventItem& item) {
  const cProgressData& live = g_LiveProgress;
  if (item.m_nNeedStage > 0 && ValueAt(live.m_ClearFlag, item.m_nNeedStage) == 0) return false;
  if (item.m_nVarNo != 0 && !CompareHolds(ValueAt(live.m_Variable, item.m_nVarNo), item.m_nVarValue, item.m_nVarCompare))
    return false;
  return live.m_nBestTotal >= item.m_nNeedScore;
}

bool IsOnMap(int x, int y) { return x >= 0 && y >= 0 && x < g_WorldMap.m_nWidth && y < g_WorldMap.m_nHeight; }

// The chip kind of a cell on the map, or null.
const cWorldChip* ChipAt(int x, int y) {
  const int nChip = g_WorldMap.GetChip(x, y);
  if (nChip < 0 || static_cast<std::size_t>(nChip) >= g_WorldMap.m_Chips.size()) return nullptr;
  return &g_WorldMap.m_Chips[static_cast<std::size_t>(nChip)];
}

int ModeRankingOn(int nMode) {
  const cArray<cModeRanking>& modes = g_SystemData.m_ModeRanking;
  return nMode >= 0 && static_cast<std::size_t>(nMode) < modes.size() && modes[static_cast<std::size_t>(nMode)].m_bEnabled
             ? 1
             : 0;
}

int ModeValue(const cArray<int>& values, int nMode) { return ValueAt(values, nMode); }

DDSURFACEDATA* RankingSurface() { return FirstSceneSurface(); }

// The index of an element of an array, or -1.
template <class T>
int IndexOf(const cArray<T>& list, const T* p) {
  // Matches by address, not by value, so p must point into this very array; a copy of an element
  // gives -1.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (&list[i] == p) return static_cast<int>(i);
  }
  return -1;
}

void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

}  // namespace

// Items are tried in their stored order and the first that holds wins, so a later item shows only
// when those before it fail. Null makes the cell act as if it had no event.
cWorldEventItem* ChooseEventItem(cWorldEvent* lpEvent) {
  if (lpEvent == nullptr) return nullptr;
  for (cWorldEventItem& item : lpEvent->m_Items) {
    if (ItemHolds(item)) return &item;
  }
  return nullptr;
}

int IsStageCleared(const cWorldEventItem* lpItem) {
  return lpItem != nullptr && ValueAt(g_LiveProgress.m_ClearFlag, lpItem->m_nStage) != 0 ? 1 : 0;
}

// An uncleared stage with m_bAskFirst can be stood on until button 1 is pressed; without it
// StateMap opens the question as soon as the hero steps there.
int CanPassStage(const cWorldEventItem* lpItem) {
  if (lpItem == nullptr) return 0;
  if (lpItem->m_bAskFirst) return 1;
  return IsStageCleared(lpItem);
}

int GetCellIndex(int x, int y) {
  // Clamps to the map edge; the inner max keeps the upper bound at 0 for an empty map. Rows lie 1
  // << m_nPitchShift cells apart: shift 5, x = 3 and y = 2 give 3 + 64 = 67.
  x = std::min(std::max(x, 0), std::max(g_WorldMap.m_nWidth - 1, 0));
  y = std::min(std::max(y, 0), std::max(g_WorldMap.m_nHeight - 1, 0));
  return x + (y << g_WorldMap.m_nPitchShift);
}

int CountLifeDigits(int nLives) {
  if (nLives == cProgressData::kUnlimitedLives) return 1;
  return CountDigits(nLives);
}

void ResetMapRunValues() { s_Run = cMapRunValues(); }

// Keeps the right edge of the lives box at 621: 12 lives start at 573 and take 48 pixels, 5 lives
// start at 589 and take 32.
int LivesBoxLeft(int nLives) { return 605 - 16 * CountLifeDigits(nLives); }

int PanelCaptionY(int nStageCount) { return g_SystemData.m_bMapShowScore && nStageCount > 0 ? 184 : 204; }

cWorldMapScene::cWorldMapScene() {
  AddState(&cWorldMapScene::FadeIn);
  AddState(&cWorldMapScene::StateMap);
  AddState(&cWorldMapScene::StateConfirm);
  AddState(&cWorldMapScene::FadeOut);
  m_nState = -1;
  m_nButtonMask = 15;
}

cWorldMapScene::~cWorldMapScene() {
  for (int i : kMapSurfaces) DDReleaseSurface(&g_SystemSurface[i]);
  ReleaseSceneSurfaces();
}

// Both pointers describe the cursor's cell at the time of the call, so call it again whenever the
// cursor has moved or been put back. m_lpItem can be null while m_lpEvent is not.
void cWorldMapScene::FindActiveItem() {
  m_lpEvent = g_WorldMap.FindWorldEntry(Cursor().m_nCol, Cursor().m_nRow);
  m_lpItem = ChooseEventItem(m_lpEvent);
}

bool cWorldMapScene::IsStageItem() const {
  return m_lpItem != nullptr && m_lpItem->m_nKind == cWorldEventItem::kStage;
}

void cWorldMapScene::Init() {
  plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 1, 0);
  // The background's file name comes from the world data, so it has to be set before the surfaces
  // are loaded.
  g_SystemBitmap[kWorldBackSurface].szFileName = g_WorldMap.m_strBackFile;
  if (!DDLoadSurfaces(g_SystemSurface, kMapSurfaces, static_cast<int>(std::size(kMapSurfaces)))) PostClose();

  cProgressData& live = g_LiveProgress;
  g_MenuCursor.Reset();
  if (!IsOnMap(live.m_nMapX, live.m_nMapY)) {
    live.m_nMapX = g_WorldMap.m_nStartX;
    live.m_nMapY = g_WorldMap.m_nStartY;
  }
  Cursor().m_nCol = live.m_nMapX;
  Cursor().m_nRow = live.m_nMapY;
  m_nViewX = live.m_nMapX - kHeroOffsetX;
  m_nViewY = live.m_nMapY - kHeroOffsetY;
  m_nDir = live.m_nMapFacing;
  FindActiveItem();
  m_SavedCursor = Cursor();

  ReleaseSceneSurfaces();
  if (DDCreateSurfaceInVector(g_SceneSurface, g_SceneBitmaps, kRankingWidth, kRankingHeight, 0, 0, 0, 0)) {
    DrawRankingPicture();
  } else {
    PostClose();
  }
  if (IsStageItem()) ShowStageInfo();
  // Autosave happens only on return from a stage, not when the map is opened from another scene.
  if (live.m_bAutoSave && *m_SceneIds.pnPrevScene == SCENE_STAGE) SaveSlotOrReport(live, g_SaveSlots, live.m_nSaveSlot);
  DrawMapPicture();
  s_Run.nDrawnViewX = m_nViewX;
  s_Run.nDrawnViewY = m_nViewY;
  m_nStep = 0;
}

// Needs a stage item in m_lpItem; the callers test IsStageItem first. The ranking is loaded before
// it is drawn, and both are skipped while g_bRankingOn is 0.
void cWorldMapScene::ShowStageInfo() {
  cProgressData& live = g_LiveProgress;
  live.SetStageName(m_lpItem->m_strStageFile);
  m_nStageCount = live.GetNamedCount(live.m_strStageName);
  if (!g_bRankingOn) return;
  LoadRanking(g_RankFile, g_nPlayMode, live.m_strStageName);
  live.StepRankingGenre(g_nPlayMode, 0);
  if (RankingSurface() != nullptr) DrawRankingPicture();
}

void cWorldMapScene::MoveHero() {
  cProgressData& live = g_LiveProgress;
  CURSORSTATE& cursor = Cursor();
  const unsigned nDirection = Keys().m_wDirection;
  // The cell being left is saved only on frames with a direction, so it survives while the hero
  // stands still. A blocked move, a declined question and a stage given up go back to it.
  if (nDirection != 0) {
    live.m_nPrevMapX = cursor.m_nCol;
    live.m_nPrevMapY = cursor.m_nRow;
    m_SavedCursor = cursor;
  }
  // One direction acts per frame and the lowest bit wins: a value of 5, left and up together,
  // moves left only. The facing turns even if the move is then blocked.
  if (nDirection & 1) {
    m_nDir = 2;
    cursor.m_nCol = std::max(cursor.m_nCol - 1, 0);
  } else if (nDirection & 2) {
    m_nDir = 3;
    cursor.m_nCol = std::min(cursor.m_nCol + 1, g_WorldMap.m_nWidth - 1);
  } else if (nDirection & 4) {
    m_nDir = 1;
    cursor.m_nRow = std::max(cursor.m_nRow - 1, 0);
  } else if (nDirection & 8) {
    m_nDir = 0;
    cursor.m_nRow = std::min(cursor.m_nRow + 1, g_WorldMap.m_nHeight - 1);
  }
  FindActiveItem();
  const cWorldChip* pChip = ChipAt(cursor.m_nCol, cursor.m_nRow);
  // An item on the cell overrides the chip: a stage on a blocking chip can be walked on, and a
  // wall item blocks a free one.
  const bool bBlocked = m_lpItem == nullptr ? pChip != nullptr && pChip->m_bBlocked != 0
                                            : m_lpItem->m_nKind == cWorldEventItem::kWall;
  if (bBlocked) {
    // m_lpItem still belongs to the blocked cell here, so StateMap has to call FindActiveItem
    // again after MoveHero.
    cursor = m_SavedCursor;
  } else {
    m_nViewX = cursor.m_nCol - kHeroOffsetX;
    m_nViewY = cursor.m_nRow - kHeroOffsetY;
    live.m_nMapFacing = m_nDir;
    RedrawIfViewMoved();
  }
  cursor.m_nX = kHeroX;
  cursor.m_nY = kHeroY;
}

void cWorldMapScene::RedrawIfViewMoved() {
  if (m_nViewX == s_Run.nDrawnViewX && m_nViewY == s_Run.nDrawnViewY) return;
  DrawMapPicture();
  s_Run.nDrawnViewX = m_nViewX;
  s_Run.nDrawnViewY = m_nViewY;
}

// Returns 1 when a button was taken. With the story ranking switched off, button 4 can only clear
// a leftover m_bShowRanking, and button 8 is ignored. With it on, button 8 changes the genre only
// when CountSetFlags reports at least two.
int cWorldMapScene::RunRankingButtons() {
  cProgressData& live = g_LiveProgress;
  if (Pressed(kButtonRanking)) {
    if (ModeRankingOn(PLAYMODE_STORY)) {
      RequestSE(6);
      live.m_bShowRanking = live.m_bShowRanking ? 0 : 1;
    } else if (live.m_bShowRanking) {
      live.m_bShowRanking = 0;
    } else {
      return 0;
    }
    DrawRankingPicture();
    return 1;
  }
  if (Pressed(kButtonGenre) && ModeRankingOn(PLAYMODE_STORY)) {
    if (g_SystemData.CountSetFlags(g_nPlayMode) >= 2) {
      RequestSE(6);
      live.StepRankingGenre(g_nPlayMode, 1);
      DrawRankingPicture();
    }
    return 1;
  }
  return 0;
}

void cWorldMapScene::StateMap() {
  cProgressData& live = g_LiveProgress;
  MoveHero();
  PlayCursorSound(Keys(), 3, 0);
  FindActiveItem();
  const CURSORSTATE& cursor = Cursor();
  if (IsStageItem()) {
    if (cursor.m_nCol != m_InfoCursor.m_nCol || cursor.m_nRow != m_InfoCursor.m_nRow) {
      ShowStageInfo();
      m_InfoCursor = cursor;
    }
    const bool bDecide = Pressed(kButtonDecide);
    const bool bClosed = IsStageCleared(m_lpItem) && !m_lpItem->m_bReplayable;
    // An uncleared stage without m_bAskFirst opens the question by itself. Otherwise button 1 is
    // needed, and a cleared stage must also be m_bReplayable.
    if (CanPassStage(m_lpItem) == 0 || (bDecide && !bClosed)) {
      live.m_nMapX = cursor.m_nCol;
      live.m_nMapY = cursor.m_nRow;
      g_MenuCursor.PushCursor(0);
      m_nStep = 0;
      m_nState = 2;
      return;
    }
    if (bDecide) return;  // a cleared stage that cannot be played again
    RunRankingButtons();
  }
  if (Pressed(kButtonCancel)) {
    RequestSE(4);
    live.m_nMapX = cursor.m_nCol;
    live.m_nMapY = cursor.m_nRow;
    m_nStep = 0;
    m_nState = 3;
    *m_SceneIds.pnNextScene = SCENE_WORLDMAP_MENU;
    return;
  }
  DrawMap(1);
}

int cWorldMapScene::LoadItemStage() {
  const std::string& strFile = m_lpItem->m_strStageFile;
  if (LoadStageForPlay(strFile.c_str(), 1, &g_StageStart) != 0) return 1;
  ErrorBoxF("ステージファイル %s が読み込めません！", strFile.c_str());
  return 0;
}

void cWorldMapScene::StateConfirm() {
  cProgressData& live = g_LiveProgress;
  if (m_nStep == 0) {
    RequestSE(1);
    g_bStageLoaded = m_lpItem != nullptr && LoadItemStage() ? 1 : 0;
    // The cursor starts on the second answer, so pressing button 1 again without moving does not
    // start the stage.
    Cursor().m_nRow = 1;
    m_nStep = 1;
  }
  const int x = g_SystemData.CenterTextX(304, kConfirmWords, 2, 1);
  g_MenuCursor.MoveGridCursor(Keys(), x, kConfirmY, 0, 16, 1, 2);
  PlayCursorSound(Keys(), 2, 0);
  const bool bDecide = Pressed(kButtonDecide);
  if (bDecide) {
    RequestSE(1);
    if (Cursor().m_nRow == 0 && g_bStageLoaded) {
      live.m_nMapFacing = m_nDir;
      BeginStage();
      m_nStep = 0;
      m_nState = 3;
      *m_SceneIds.pnNextScene = SCENE_STAGE;
      return;
    }
  }
  // Button 1 also lands here when the second answer is chosen or the stage failed to load, so both
  // count as backing out.
  if (bDecide || Pressed(kButtonCancel)) {
    if (!bDecide) RequestSE(2);
    // On a cell that may be passed the hero stays; otherwise the cursor gets the state saved by
    // MoveHero, because staying would open the question again next frame.
    if (CanPassStage(m_lpItem)) {
      g_MenuCursor.PopCursor(1);
    } else {
      Cursor() = m_SavedCursor;
    }
    m_nStep = 0;
    m_nState = 1;
    return;
  }
  RunRankingButtons();
  DrawMap(1);
  DrawTextList(g_SystemData, &BackBuffer, x, kConfirmY, kConfirmWords, 2, 1);
  DDBlt(&BackBuffer, Cursor().m_nX, Cursor().m_nY, 16, 16, &g_SystemSurface[kAccessorySurface], 64, 0,
        kLeaveOutTransparent);
}

// Call it after the stage has loaded, since the name is taken from g_StageData, and with m_lpItem
// set.
void cWorldMapScene::BeginStage() {
  cProgressData& live = g_LiveProgress;
  live.SetStageName(g_StageData.m_strPath);
  live.m_nStageNo = m_lpItem->m_nStage;
  live.m_nNextStageNo = 1;
  if (g_SystemData.m_bCarryLives) {
    // m_nLives is one below the starting count, as in ResetGameData, so a value of 2 starts the
    // stage with 3.
    live.m_nStartLives = ModeValue(g_SystemData.m_InfiniteLives, PLAYMODE_STORY) ? cProgressData::kUnlimitedLives
                                                                                : live.m_nLives + 1;
  } else {
    live.m_nStartLives = ModeValue(g_SystemData.m_StartLives, PLAYMODE_STORY);
  }
  const int nEvent = IndexOf(g_WorldMap.m_Events, m_lpEvent);
  live.SetMapEntry(nEvent, nEvent < 0 ? -1 : IndexOf(m_lpEvent->m_Items, static_cast<const cWorldEventItem*>(m_lpItem)));
}

void cWorldMapScene::FadeIn() {
  cProgressData& live = g_LiveProgress;
  if (!DDIsD3D() && g_DDState.nBpp == 8) DrawRankingPicture();
  DrawMap(live.m_bGaveUp ? 0 : 1);
  if (!DDFadeIn(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) return;
  if (IsStageItem()) {
    // Arriving on an uncleared stage starts it straight away, without the question and without
    // looking at m_bAskFirst. The previous cell becomes this one, since no step led here.
    if (!live.m_bGaveUp && !IsStageCleared(m_lpItem)) {
      if (LoadItemStage()) {
        BeginStage();
        live.m_nPrevMapX = Cursor().m_nCol;
        live.m_nPrevMapY = Cursor().m_nRow;
        m_nStep = 0;
        m_nState = 3;
        *m_SceneIds.pnNextScene = SCENE_STAGE;
        return;
      }
      PostClose();
    } else if (live.m_bGaveUp) {
      // The flag is used up here. A stage given up uncleared sends the hero back to the cell
      // before it, and the view, the item and the map picture must be updated by hand because the
      // move did not go through MoveHero.
      live.m_bGaveUp = 0;
      if (!IsStageCleared(m_lpItem)) {
        Cursor().m_nCol = live.m_nPrevMapX;
        Cursor().m_nRow = live.m_nPrevMapY;
        m_nViewX = live.m_nPrevMapX - kHeroOffsetX;
        m_nViewY = live.m_nPrevMapY - kHeroOffsetY;
        FindActiveItem();
        m_SavedCursor = Cursor();
        DrawMapPicture();
        s_Run.nDrawnViewX = m_nViewX;
        s_Run.nDrawnViewY = m_nViewY;
      }
    }
  }
  m_nState = 1;
}

void cWorldMapScene::FadeOut() {
  DrawMap(1);
  if (!DDFadeOut(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) return;
  DDFill(&BackBuffer, 16);
  g_MenuCursor.Reset();
  *m_SceneIds.pnPrevScene = SCENE_WORLDMAP;
  *m_SceneIds.pnScene = *m_SceneIds.pnNextScene;
}

void cWorldMapScene::DrawRankingPicture() {
  DDSURFACEDATA* lpWork = RankingSurface();
  if (lpWork == nullptr) return;
  DrawRankingTable(g_RankFile, lpWork, 0, 0, g_LiveProgress.m_nRankingGenre, -1);
}

void cWorldMapScene::DrawMapPicture() {
  DDSURFACEDATA* lpMap = &g_SystemSurface[kMapPictureSurface];
  DDFillRect(lpMap, 0, 0, 640, 480, static_cast<DWORD>(g_WorldMap.m_nBackColour));
  if (g_WorldMap.m_bBackScroll) {
    const int sx = 32 * m_nViewX;
    const int sy = 32 * m_nViewY;
    // A negative view origin shifts the destination, a positive one the source: m_nViewX = -9
    // draws at x = 288 from source 0, and m_nViewX = 4 reads from source x = 128.
    DDBlt(lpMap, std::max(-sx, 0), std::max(-sy, 0), 640, 480, &g_SystemSurface[kWorldBackSurface], std::max(sx, 0),
          std::max(sy, 0), kOpaque);
  }
  for (int i = 0; i < kViewRows; ++i) {
    for (int j = 0; j < kViewCols; ++j) {
      const int x = m_nViewX + j;
      const int y = m_nViewY + i;
      if (!IsOnMap(x, y)) continue;
      const cWorldChip* pChip = ChipAt(x, y);
      // The chip pictures lie five to a row, so picture 13 is at (96, 64). An unknown chip uses
      // picture 0.
      const int c = pChip != nullptr ? pChip->m_nPicture : 0;
      DDBlt(lpMap, 32 * j, 32 * i, 32, 32, &g_SystemSurface[kMapChipSurface], 32 * (c % 5), 32 * (c / 5),
            kLeaveOutTransparent);
    }
  }
  for (cWorldEvent& event : g_WorldMap.m_Events) {
    const int dx = event.m_nX - m_nViewX;
    const int dy = event.m_nY - m_nViewY;
    if (dx < 0 || dy < 0 || dx >= kViewCols || dy >= kViewRows) continue;
    // The symbol follows the current progress, so an event without a valid item stays invisible;
    // the second column holds the cleared look.
    const cWorldEventItem* pItem = ChooseEventItem(&event);
    if (pItem == nullptr) continue;
    DDBlt(lpMap, 32 * dx, 32 * dy, 32, 32, &g_SystemSurface[kMapPointSurface], IsStageCleared(pItem) ? 32 : 0,
          32 * pItem->m_nSymbol, kLeaveOutTransparent);
  }
}

void cWorldMapScene::DrawHero() {
  static constexpr int kSource[4][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};
  const int nDir = m_nDir >= 0 && m_nDir < 4 ? m_nDir : 0;
  // The count runs from 0 to 79 over the drawn frames: 0 to 40 show the first picture, 41 to 79
  // the one 32 pixels to its right.
  const int sx = kSource[nDir][0] + (s_Run.nHeroCount > 40 ? 32 : 0);
  DDBlt(&BackBuffer, kHeroX, kHeroY, 32, 32, &g_SystemSurface[kAccessorySurface], sx, kSource[nDir][1],
        kLeaveOutTransparent);
  if (++s_Run.nHeroCount >= 80) s_Run.nHeroCount = 0;
}

void cWorldMapScene::DrawLives() {
  const int nLives = g_LiveProgress.m_nLives;
  const int n = CountLifeDigits(nLives);
  const int x = LivesBoxLeft(nLives);
  Font& font = g_Font[kTextFont];
  font.DrawStringBox(&BackBuffer, x, 17, (n + 1) * 16, 20);
  DDBlt(&BackBuffer, x, 19, 16, 16, &g_SystemSurface[kAccessorySurface], 0, 48, kLeaveOutTransparent);
  if (nLives == cProgressData::kUnlimitedLives) {
    font.DrawString(&BackBuffer, x + 16, 19, "∞", 0);
  } else {
    font.DrawString(&BackBuffer, x + 16, 19, std::to_string(nLives).c_str(), 0);
  }
}

void cWorldMapScene::DrawPanel() {
  const cProgressData& live = g_LiveProgress;
  if (ModeRankingOn(PLAYMODE_STORY) && live.m_bShowRanking) {
    if (DDSURFACEDATA* lpWork = RankingSurface()) {
      if (DDIsContentLost(lpWork)) {
        DrawRankingPicture();
        DDClearContentLost(lpWork);
      }
      DDBlt(&BackBuffer, kRankingX, kRankingY, kRankingWidth, kRankingHeight, lpWork, 0, 0, kOpaque);
    }
  }
  const int y = PanelCaptionY(m_nStageCount);
  const bool bCounter = y == 184;
  Font& font = g_Font[kTextFont];
  const std::string& strCaption = m_lpItem->m_strCaption;
  const int n = CountChars(strCaption.c_str());
  // 304 is the hero's centre, 288 + 16. Characters are 16 pixels wide, so 10 of them start at 224
  // and end at 384.
  if (n > 0) font.DrawStringInBox(&BackBuffer, 304 - 8 * n, y, 16 * n, 16, strCaption.c_str(), 0);
  if (bCounter) {
    const std::string strWord = static_cast<std::size_t>(kScoreWord) < g_SystemData.m_Words.size()
                                    ? g_SystemData.m_Words[kScoreWord]
                                    : std::string();
    const std::string strText = strWord + std::to_string(m_nStageCount);
    const int w = (CountChars(strWord.c_str()) + CountDigits(m_nStageCount)) * 16;
    font.DrawStringInBox(&BackBuffer, 304 - w / 2, y + 20, w, 16, strText.c_str(), 0);
  }
}

void cWorldMapScene::DrawMap(int bPanel) {
  DDSURFACEDATA* lpMap = &g_SystemSurface[kMapPictureSurface];
  // Lost content is drawn again before the copy, and the flag is cleared so later frames skip it.
  // The hero and the panels go straight to the back buffer, so animating them needs no map redraw.
  if (DDIsContentLost(lpMap)) {
    DrawMapPicture();
    DDClearContentLost(lpMap);
  }
  DDBlt(&BackBuffer, 0, 0, 640, 480, lpMap, 0, 0, kOpaque);
  DrawHero();
  if (g_SystemData.m_bMapShowLives) DrawLives();
  if (bPanel && IsStageItem()) DrawPanel();
}
