/*
 * Runs the title menu as a four-state machine: fade in, menu, save-slot list, fade out. Init loads
 * the bitmaps, turns the menu table into rows and renders them into an off-screen picture, which
 * later frames copy to the back buffer. Choosing a play mode prepares the shared play state, such
 * as g_LiveProgress, and records the next scene number, which becomes current when the fade-out
 * ends. The menu and the slot list share g_MenuCursor, so the menu pushes its cursor before the
 * list opens and the list pops it on cancel.
 */
#include "modes/title_scene.h"

#include <algorithm>
#include <iterator>
#include "base/key_input.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/progress_data.h"
#include "data/save_slots.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "dd/dd_blit.h"
#include "dd/dd_fade.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "modes/replay_requests.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "scene/frame_palette.h"
#include "scene/menu_cursor.h"
#include "scene/player_file_drawing.h"
#include "sound/sound_requests.h"
#include "stage/stage_scene.h"

plat::POINT g_ptTitleMenu{192, 240};
plat::POINT g_ptSlotList{152, 160};

namespace {

constexpr int kWindowSurface = 45;
constexpr int kTitleSurface = 47;
constexpr int kGameModeSurface = 48;
constexpr int kSceneBitmaps[] = {kTitleSurface, kGameModeSurface, kAccessorySurface, kWindowSurface};
constexpr int kMenuFont = 2;
constexpr int kRowHeight = 32;
constexpr int kCursorSpace = 32;
constexpr int kSlotPitch = 16;
constexpr unsigned kButton1 = 1;
constexpr unsigned kButton2 = 2;

// The values must follow the AddState order in the constructor, because m_nState picks the handler
// by that position.
enum : int { STATE_FADEIN = 0, STATE_MENU = 1, STATE_SELECT_SLOT = 2, STATE_FADEOUT = 3 };

void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

int ModeValue(const cArray<int>& values, int nPlayMode) {
  return nPlayMode >= 0 && static_cast<std::size_t>(nPlayMode) < values.size() ? values[static_cast<std::size_t>(nPlayMode)]
                                                                                : 0;
}

int RankingSwitch(int nPlayMode) {
  const cArray<cModeRanking>& ranking = g_SystemData.m_ModeRanking;
  return nPlayMode >= 0 && static_cast<std::size_t>(nPlayMode) < ranking.size()
             ? ranking[static_cast<std::size_t>(nPlayMode)].m_bEnabled
             : 0;
}

void SelectPlayMode(int nPlayMode) {
  g_nPlayMode = nPlayMode;
  g_bRankingOn = RankingSwitch(nPlayMode);
}

// A fresh challenge progress: one cleared entry per challenge stage.
void StartFreshChallenge(cProgressData& progress) {
  progress.Reset();
  // The stage count is raised to at least 0 before the cast, since -1 as std::size_t would ask for
  // an enormous array.
  progress.m_StageClear.assign(static_cast<std::size_t>(std::max(g_SystemData.m_nChallengeStages, 0)),
                               cStageClearEntry());
}

bool ContentLost(const DDSURFACEDATA& sd) {
  return (sd.lpDT && sd.lpDT->bContentLost) || (sd.lpDDS && sd.lpDDS->bContentLost);
}

void ClearContentLost(DDSURFACEDATA& sd) {
  if (sd.lpDT) sd.lpDT->bContentLost = 0;
  if (sd.lpDDS) sd.lpDDS->bContentLost = 0;
}

const std::string& EntryLabel(const cArray<cMenuEntry>& table, int nEntry) {
  static const std::string strNone;
  return nEntry >= 0 && static_cast<std::size_t>(nEntry) < table.size() ? table[static_cast<std::size_t>(nEntry)].m_strLabel
                                                                        : strNone;
}

}  // namespace

int BuildTitleRows(const cArray<cMenuEntry>& table, int nEntries[kTitleEntryCount]) {
  int nCount = 0;
  // Shown entries are packed without gaps: with entries 0, 1 and 6 shown, nEntries starts {0, 1,
  // 6} and the count is 3. The second test keeps the writes inside the seven-element array however
  // long the table is.
  for (std::size_t i = 0; i < table.size() && nCount < kTitleEntryCount; ++i) {
    if (table[i].m_bShow) nEntries[nCount++] = static_cast<int>(i);
  }
  // StateMenu relies on there being at least one row when it clamps the cursor to 0..count - 1.
  if (nCount == 0) nEntries[nCount++] = TITLE_NEW_GAME;
  return nCount;
}

int TitleCursorRow(const int* nEntries, int nCount, int nChoice) {
  for (int i = 0; i < nCount; ++i) {
    if (nEntries[i] == nChoice) return i;
  }
  return nChoice;
}

// The menu surface is kCursorSpace wider than the rows and holds them 32 pixels in, so the left
// edge is worked out from 288 and not from the screen centre 320. A 200-pixel picture gives x =
// 188, and its rows run from 220 to 420.
int TitleMenuX(int nPictureWidth) { return 288 - nPictureWidth / 2; }

TITLEMENUSIZE TitleMenuSize(int bPicture, int nPictureWidth, const cArray<cMenuEntry>& table, const int* nEntries,
                            int nCount) {
  TITLEMENUSIZE size;
  size.nHeight = kRowHeight * nCount + 2;
  if (bPicture) {
    size.nWidth = nPictureWidth + kCursorSpace;
    return size;
  }
  int nChars = 0;
  for (int i = 0; i < nCount; ++i) nChars = std::max(nChars, CountChars(EntryLabel(table, nEntries[i]).c_str()));
  // 34 is the cursor's 32 pixels plus a one-pixel border on both sides: three rows whose widest
  // label has 5 characters give 194 by 98.
  size.nWidth = kRowHeight * nChars + 34;
  return size;
}

void ResetGameData() {
  cProgressData& live = g_LiveProgress;
  live.Reset();
  live.m_nMapX = g_WorldMap.m_nStartX;
  live.m_nMapY = g_WorldMap.m_nStartY;
  live.m_nRound = 0;
  if (ModeValue(g_SystemData.m_InfiniteLives, PLAYMODE_STORY)) {
    live.m_nStartLives = live.m_nLives = cProgressData::kUnlimitedLives;
  } else {
    live.m_nStartLives = ModeValue(g_SystemData.m_StartLives, PLAYMODE_STORY);
    // m_nLives is kept one below m_nStartLives: a setting of 3 stores 3 and 2.
    // cWorldMapScene::BeginStage adds the 1 back when lives are carried over.
    live.m_nLives = live.m_nStartLives - 1;
  }
}

int WaitOpenStageDialog() {
  // Cleared before the send; a 1 left from an earlier dialog would end the wait below at once.
  g_bDlgDone = 0;
  plat::SendMessage(g_hWnd.load(), UM_OPENSTAGE, 0, 0);
  // The send returns once the request is served; a window that went away leaves it undone.
  while (!g_bDlgDone.load() && g_hWnd.load() != plat::NULL_HWND) plat::Sleep(1);
  return g_bDlgDone.load() && g_bDlgResult.load() ? 1 : 0;
}

cTitleScene::cTitleScene() {
  AddState(&cTitleScene::FadeIn);
  AddState(&cTitleScene::StateMenu);
  AddState(&cTitleScene::StateSelectSlot);
  AddState(&cTitleScene::FadeOut);
  m_nState = -1;
}

cTitleScene::~cTitleScene() {
  for (int n : kSceneBitmaps) DDReleaseSurface(&g_SystemSurface[n]);
  ReleaseSceneSurfaces();
}

DDSURFACEDATA* cTitleScene::MenuPicture() { return FirstSceneSurface(); }

// The GameMode picture is optional: without it the menu is drawn as text.
bool cTitleScene::IsPictureMenu() const {
  const DDSURFACEDATA& rows = g_SystemSurface[kGameModeSurface];
  return g_SystemData.m_bTitleMenuPicture != 0 && (rows.lpDT || rows.lpDDS) && rows.nWidth > 0;
}

void cTitleScene::Init() {
  plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 0, 0);
  // A failed load only posts the close request, so Init still runs to its end with whatever
  // surfaces it has.
  if (!DDLoadSurfaces(g_SystemSurface, kSceneBitmaps, static_cast<int>(std::size(kSceneBitmaps)))) PostClose();
  g_MenuCursor.Reset();
  m_nEntryCount = BuildTitleRows(g_SystemData.m_TitleMenu, m_nEntry);
  // Puts the cursor back on the entry chosen last time. The rows must be built first, because an
  // entry number and its row differ once an earlier entry is hidden.
  g_MenuCursor.m_pState->m_nRow = TitleCursorRow(m_nEntry, m_nEntryCount, g_nTitleChoice);
  if (IsPictureMenu()) g_ptTitleMenu.x = TitleMenuX(g_SystemSurface[kGameModeSurface].nWidth);
  BuildMenuPicture();
  m_nStep = 0;
}

void cTitleScene::BuildMenuPicture() {
  ReleaseSceneSurfaces();
  const TITLEMENUSIZE size = TitleMenuSize(IsPictureMenu() ? 1 : 0, g_SystemSurface[kGameModeSurface].nWidth,
                                           g_SystemData.m_TitleMenu, m_nEntry, m_nEntryCount);
  if (!DDCreateSurfaceInVector(g_SceneSurface, g_SceneBitmaps, size.nWidth, size.nHeight, 1, 0, 0, 0)) {
    PostClose();
    return;
  }
  DrawMenuPicture();
}

void cTitleScene::DrawMenuPicture() {
  DDSURFACEDATA* lpMenu = MenuPicture();
  if (!lpMenu) return;
  if (IsPictureMenu()) {
    DDSURFACEDATA* lpRows = &g_SystemSurface[kGameModeSurface];
    DDFillRect(lpMenu, 0, 0, lpMenu->nWidth, lpMenu->nHeight, 0);
    for (int k = 0; k < m_nEntryCount; ++k) {
      // m_nEntry[k] selects the 32-pixel band of the GameMode picture, so hidden entries close up:
      // for rows {0, 1, 6} the third row copies source y = 192 to y = 64.
      DDBlt(lpMenu, kCursorSpace, kRowHeight * k, lpRows->nWidth, kRowHeight, lpRows, 0, kRowHeight * m_nEntry[k], 0);
    }
    return;
  }
  DDBltFramed(lpMenu, 1, 1, lpMenu->nWidth - 2, lpMenu->nHeight - 2, &g_SystemSurface[kWindowSurface], 1, 240);
  for (int k = 0; k < m_nEntryCount; ++k) {
    g_Font[kMenuFont].DrawString(lpMenu, kCursorSpace, kRowHeight * k,
                                 EntryLabel(g_SystemData.m_TitleMenu, m_nEntry[k]).c_str(), 0);
  }
}

void cTitleScene::DrawTitleScreen() {
  DDBlt(&BackBuffer, 0, 0, 640, 480, &g_SystemSurface[kTitleSurface], 0, 0, 0);
  if (DDSURFACEDATA* lpMenu = MenuPicture()) {
    // Lost content has to be drawn again before the copy below; clearing the flag afterwards keeps
    // this from repeating on the following frames.
    if (ContentLost(*lpMenu)) {
      DrawMenuPicture();
      ClearContentLost(*lpMenu);
    }
    DDBlt(&BackBuffer, g_ptTitleMenu.x, g_ptTitleMenu.y, lpMenu->nWidth, lpMenu->nHeight, lpMenu, 0, 0, 1);
  }
  CycleColors();
}

void cTitleScene::FadeIn() {
  if (g_DDState.nBpp == 8) DrawMenuPicture();
  DrawTitleScreen();
  if (DDFadeIn(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) m_nState = STATE_MENU;
}

void cTitleScene::StateMenu() {
  const cKeyInput& keys = g_KeyInput.At(0);
  g_MenuCursor.MoveGridCursor(keys, g_ptTitleMenu.x, g_ptTitleMenu.y, 0, kRowHeight, 1, m_nEntryCount);
  PlayCursorSound(keys, 2, 0);
  if (!(keys.m_wButton & kButton1)) {
    DrawTitleScreen();
    const CURSORSTATE& cursor = *g_MenuCursor.m_pState;
    DDBlt(&BackBuffer, cursor.m_nX, cursor.m_nY, 32, 32, &g_SystemSurface[kAccessorySurface], 0, 0, 1);
    return;
  }
  RequestSE(1);
  // TitleCursorRow may have left a row past the end, so the row is clamped before it indexes
  // m_nEntry.
  const int nRow = std::clamp(g_MenuCursor.m_pState->m_nRow, 0, m_nEntryCount - 1);
  g_nTitleChoice = m_nEntry[nRow];
  Choose(g_nTitleChoice);
}

void cTitleScene::Choose(int nEntry) {
  // The cases below only record the destination through this reference; FadeOut makes it the
  // current scene once the fade has finished.
  int& nNextScene = *m_SceneIds.pnNextScene;
  switch (nEntry) {
    case TITLE_NEW_GAME:
      SelectPlayMode(PLAYMODE_STORY);
      ResetGameData();
      nNextScene = SCENE_WORLDMAP;
      m_nState = STATE_FADEOUT;
      return;
    case TITLE_CONTINUE:
      SelectPlayMode(PLAYMODE_STORY);
      // Saves the menu cursor, since StateSelectSlot overwrites the current one; m_nStep = 0 makes
      // that state build its list on the first frame.
      g_MenuCursor.PushCursor(0);
      m_nState = STATE_SELECT_SLOT;
      m_nStep = 0;
      return;
    case TITLE_CHALLENGE:
      SelectPlayMode(PLAYMODE_CHALLENGE);
      if (!LoadChallenge(g_LiveProgress)) StartFreshChallenge(g_LiveProgress);
      nNextScene = SCENE_CHALLENGE_SELECT;
      m_nState = STATE_FADEOUT;
      return;
    case TITLE_FREE:
      SelectPlayMode(PLAYMODE_FREE);
      // Blocks until the dialog is finished. If no file was loaded, m_nState stays at STATE_MENU
      // and the menu carries on next frame.
      if (WaitOpenStageDialog()) {
        nNextScene = SCENE_STAGE;
        m_nState = STATE_FADEOUT;
      }
      return;
    case TITLE_REPLAY:
      SelectPlayMode(PLAYMODE_REPLAY);
      if (RequestReplayOpen()) {
        nNextScene = SCENE_STAGE;
        m_nState = STATE_FADEOUT;
      }
      return;
    case TITLE_OPTIONS:
      nNextScene = SCENE_OPTION;
      m_nState = STATE_FADEOUT;
      return;
    case TITLE_QUIT: PostClose(); return;
    default: return;
  }
}

void cTitleScene::LoadChosenSlot() {
  // The cursor row indexes the whole of g_SaveSlots, not the visible part, so m_nSlotTop is not
  // added.
  const int nRow = g_MenuCursor.m_pState->m_nRow;
  if (LoadSlotFromMenu(g_LiveProgress, g_SaveSlots, nRow)) {
    *m_SceneIds.pnNextScene = SCENE_WORLDMAP;
    m_nState = STATE_FADEOUT;
    return;
  }
  // A slot that was listed as saved but cannot be loaded now is shown as damaged.
  if (nRow >= 0 && static_cast<std::size_t>(nRow) < g_SaveSlots.size()) {
    SAVESLOTENTRY& entry = g_SaveSlots[static_cast<std::size_t>(nRow)];
    if (entry.bUsed) entry.bDamaged = 1;
  }
}

void cTitleScene::StateSelectSlot() {
  // Runs once per opening, so the cursor and the scroll position start afresh and the slot list is
  // built anew.
  if (m_nStep == 0) {
    *g_MenuCursor.m_pState = CURSORSTATE{};
    m_nSlotTop = 0;
    BuildSaveSlotList(g_SaveSlots);
    m_nStep = 1;
  }
  const cKeyInput& keys = g_KeyInput.At(0);
  const int nTotal = static_cast<int>(g_SaveSlots.size());
  m_nSlotRows = std::min(nTotal, kSaveSlotRows);
  g_MenuCursor.MoveListCursor(keys, 1, &m_nSlotTop, g_ptSlotList.y, kSlotPitch, g_ptSlotList.x, m_nSlotRows, nTotal, 1);
  PlayCursorSound(keys, 3, 0);
  // Button 1 is tested first and wins when both are down. A refused slot leaves the state
  // unchanged, so the next frame shows the list again.
  if (keys.m_wButton & kButton1) {
    LoadChosenSlot();
    return;
  }
  if (keys.m_wButton & kButton2) {
    RequestSE(2);
    g_MenuCursor.PopCursor(1);
    m_nState = STATE_MENU;
    m_nStep = 0;
    return;
  }
  DDBlt(&BackBuffer, 0, 0, 640, 480, &g_SystemSurface[kTitleSurface], 0, 0, 0);
  CycleColors();
  DrawSaveSlotList(&BackBuffer, g_ptSlotList.x, g_ptSlotList.y, g_SaveSlots, m_nSlotTop, m_nSlotRows);
  const CURSORSTATE& cursor = *g_MenuCursor.m_pState;
  DDBlt(&BackBuffer, cursor.m_nX, cursor.m_nY, 16, 16, &g_SystemSurface[kAccessorySurface], 64, 0, 1);
}

void cTitleScene::FadeOut() {
  // Returns until the fade reports its end; the scene numbers change only after that, so the title
  // stays current for the whole fade.
  if (!DDFadeOut(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) return;
  DDFill(&BackBuffer, 16);
  g_MenuCursor.Reset();
  *m_SceneIds.pnPrevScene = SCENE_TITLE;
  *m_SceneIds.pnScene = *m_SceneIds.pnNextScene;
}
