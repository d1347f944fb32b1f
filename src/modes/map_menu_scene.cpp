/*
 * Runs the world-map menu as a table of states. The states that wait for the player read player
 * 0's keys, move the shared g_MenuCursor, act on a button and otherwise draw the screen. Deciding
 * an entry pushes the menu's cursor and enters a sub-state, which counts its own progress in
 * m_nStep and expects it to be 0 on entry; BackToMenu restores both. Saving and the autosave
 * switch work on g_LiveProgress and g_SaveSlots. To leave, a state stores the next scene and
 * switches to FadeOut, which hands over once the fade is complete.
 */
#include "modes/map_menu_scene.h"

#include <algorithm>
#include <string>

#include "base/key_input.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/save_slots.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_fade.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "modes/replay_requests.h"
#include "platform/core/messages.h"
#include "scene/frame_palette.h"
#include "scene/menu_cursor.h"
#include "scene/player_file_drawing.h"
#include "scene/record_drawing.h"
#include "sound/sound_requests.h"

namespace {

constexpr int kWindowSurface = 45;
constexpr int kSymbolSurface = 50;
constexpr int kMenuSurfaces[] = {kWindowSurface, kSymbolSurface, kAccessorySurface};
constexpr DWORD kLeaveOutTransparent = 1;
constexpr int kTextFont = 1;
constexpr int kMenuX = 264;
constexpr int kMenuY = 192;
constexpr int kTotalY = 260;
constexpr int kSlotListX = 152;
constexpr int kSlotListY = 160;
constexpr int kSaveConfirmY = 400;
constexpr int kChoiceY = 224;
constexpr int kNoSlotY = 232;
constexpr int kTotalWord = 4;       // "トータルスコア"
constexpr int kSaveWords = 12;      // "セーブする", "やっぱりやめる"
constexpr int kAutoSaveWords = 14;  // "オートセーブＯＮ", "オートセーブＯＦＦ"
constexpr int kNoSlotWord = 16;
constexpr int kToTitleWords = 17;   // "タイトルへ戻る", "やっぱりやめる"

constexpr int kButtonDecide = 1;
constexpr int kButtonCancel = 2;

// Fetched again at each use, because PushCursor and PopCursor change which state is the current
// one.
CURSORSTATE& Cursor() { return *g_MenuCursor.m_pState; }
cKeyInput& Keys() { return g_KeyInput.At(0); }
bool Pressed(int nButton) { return (Keys().m_wButton & nButton) != 0; }

void DrawCursor(int sx) {
  DDBlt(&BackBuffer, Cursor().m_nX, Cursor().m_nY, 16, 16, &g_SystemSurface[kAccessorySurface], sx, 0,
        kLeaveOutTransparent);
}

// An index outside the word table gives an empty string, which is static because the result is a
// reference.
const std::string& Word(int n) {
  static const std::string s_strNone;
  const cArray<std::string>& words = g_SystemData.m_Words;
  return n >= 0 && static_cast<std::size_t>(n) < words.size() ? words[static_cast<std::size_t>(n)] : s_strNone;
}

void ClearScreen() { DDFillRect(&BackBuffer, 0, 0, 640, 480, 16); }

}  // namespace

cMapMenuScene::cMapMenuScene() {
  // The order of these calls fixes the state numbers used below: FadeIn is 0, StateMenu 1, the
  // four entries 2 to 5 and FadeOut 6.
  AddState(&cMapMenuScene::FadeIn);
  AddState(&cMapMenuScene::StateMenu);
  AddState(&cMapMenuScene::StateSave);
  AddState(&cMapMenuScene::StateAutoSave);
  AddState(&cMapMenuScene::StateBack);
  AddState(&cMapMenuScene::StateToTitle);
  AddState(&cMapMenuScene::FadeOut);
  m_nState = -1;
  m_nStep = 0;
}

cMapMenuScene::~cMapMenuScene() {
  for (int i : kMenuSurfaces) DDReleaseSurface(&g_SystemSurface[i]);
}

void cMapMenuScene::Init() {
  plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 1, 0);
  if (!DDLoadSurfaces(g_SystemSurface, kMenuSurfaces, static_cast<int>(std::size(kMenuSurfaces)))) {
    // The close is only posted, so the rest of Init still runs and has to leave valid rows behind.
    plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
  }
  m_nEntryCount = 0;
  const cArray<cMenuEntry>& table = g_SystemData.m_MapMenu;
  for (std::size_t i = 0; i < table.size() && m_nEntryCount < kMaxEntries; ++i) {
    // Rows hold table indexes, so a hidden entry leaves no gap: with only entries 0 and 3 shown,
    // row 1 holds 3.
    if (table[i].m_bShow) m_nEntry[m_nEntryCount++] = static_cast<int>(i);
  }
  // At least one row must exist, since StateMenu clamps the cursor to m_nEntryCount - 1 and uses
  // it as an index.
  if (m_nEntryCount == 0) {
    m_nEntry[0] = 0;
    m_nEntryCount = 1;
  }
  g_MenuCursor.Reset();
}

void cMapMenuScene::DrawMenuScreen() {
  ClearScreen();
  const cArray<cMenuEntry>& table = g_SystemData.m_MapMenu;
  // The widest label is measured first because the window has to be drawn before the text on it.
  // The extra cell is the cursor's column: 8 characters give a width of 144, with the text
  // starting at x 280.
  int nWidest = 0;
  for (int row = 0; row < m_nEntryCount; ++row) {
    const std::size_t i = static_cast<std::size_t>(m_nEntry[row]);
    if (i < table.size()) nWidest = std::max(nWidest, CountChars(table[i].m_strLabel.c_str()));
  }
  DDBltFramed(&BackBuffer, kMenuX, kMenuY, (nWidest + 1) * 16, m_nEntryCount * 16, &g_SystemSurface[kWindowSurface],
              1, 240);
  Font& font = g_Font[kTextFont];
  for (int row = 0; row < m_nEntryCount; ++row) {
    const std::size_t i = static_cast<std::size_t>(m_nEntry[row]);
    if (i < table.size()) font.DrawString(&BackBuffer, kMenuX + 16, kMenuY + 16 * row, table[i].m_strLabel.c_str(), 0);
  }
  const int nTotal = g_LiveProgress.m_nBestTotal;
  if (g_SystemData.m_bMapMenuShowTotal && nTotal > 0) {
    const std::string& strWord = Word(kTotalWord);
    // The box is centred from its cell count: 7 characters and 5 digits make 12 cells or 192
    // pixels, so x is 224.
    const int w = (CountChars(strWord.c_str()) + CountDigits(nTotal)) * 16;
    const int x = 320 - w / 2;
    font.DrawStringBox(&BackBuffer, x, kTotalY, w, 16);
    font.DrawString(&BackBuffer, x, kTotalY, (strWord + std::to_string(nTotal)).c_str(), 0);
  }
  CycleColors();
}

void cMapMenuScene::DrawSlotList() {
  ClearScreen();
  DrawSaveSlotList(&BackBuffer, kSlotListX, kSlotListY, g_SaveSlots, m_nSlotTop, m_nSlotRows);
}

void cMapMenuScene::FadeIn() {
  DrawMenuScreen();
  Cursor().m_nX = kMenuX;
  Cursor().m_nY = kMenuY;
  DrawCursor(64);
  if (DDFadeIn(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) m_nState = 1;
}

void cMapMenuScene::StateMenu() {
  g_MenuCursor.MoveGridCursor(Keys(), kMenuX, kMenuY, 0, 16, 1, m_nEntryCount);
  PlayCursorSound(Keys(), 2, 0);
  if (Pressed(kButtonDecide)) {
    RequestSE(1);
    const int nRow = std::min(std::max(Cursor().m_nRow, 0), m_nEntryCount - 1);
    // Entry n is handled by state n + 2, so entry 1 opens state 3, StateAutoSave.
    m_nState = m_nEntry[nRow] + 2;
    g_MenuCursor.PushCursor(0);
    return;
  }
  if (Pressed(kButtonCancel)) {
    RequestSE(2);
    // Goes to StateBack, the state that entry 2 also opens; no cursor is pushed, as StateBack
    // never returns to the menu.
    m_nState = 4;
    return;
  }
  DrawMenuScreen();
  DrawCursor(64);
}

void cMapMenuScene::BackToMenu() {
  g_MenuCursor.PopCursor(1);
  m_nStep = 0;
  m_nState = 1;
}

int cMapMenuScene::MoveChoice(int nFirstWord, int y) {
  const int x = g_SystemData.CenterTextX(320, nFirstWord, 2, 1);
  g_MenuCursor.MoveGridCursor(Keys(), x, y, 0, 16, 1, 2);
  PlayCursorSound(Keys(), 2, 0);
  return x;
}

// Step 0 builds the slot list, step 1 picks a slot and step 2 asks for confirmation. During step 2
// the parent cursor stays on the chosen slot while the current one moves over the two answers.
void cMapMenuScene::StateSave() {
  cProgressData& live = g_LiveProgress;
  if (m_nStep == 0) {
    Cursor() = CURSORSTATE{};
    Cursor().m_nRow = live.m_nSaveSlot;
    m_nStep = 1;
    BuildSaveSlotList(g_SaveSlots);
    m_nSlotRows = std::min(static_cast<int>(g_SaveSlots.size()), kSaveSlotRows);
    m_nSlotTop = Cursor().m_nRow;
  }
  if (m_nStep == 1) {
    g_MenuCursor.MoveListCursor(Keys(), 1, &m_nSlotTop, kSlotListY, 16, kSlotListX, m_nSlotRows,
                                static_cast<int>(g_SaveSlots.size()), 1);
    PlayCursorSound(Keys(), 3, 0);
    if (Pressed(kButtonDecide)) {
      RequestSE(1);
      g_MenuCursor.PushCursor(0);
      // The confirmation starts on the second answer, so pressing button 1 twice in the list does
      // not write a slot.
      Cursor().m_nRow = 1;
      m_nStep = 2;
    } else if (Pressed(kButtonCancel)) {
      RequestSE(2);
      g_MenuCursor.PopCursor(1);
      m_nState = 1;
      m_nStep = 0;
    } else {
      DrawSlotList();
      DrawCursor(64);
    }
    return;
  }
  const int x = MoveChoice(kSaveWords, kSaveConfirmY);
  if (Pressed(kButtonDecide)) {
    if (Cursor().m_nRow == 0) {
      // Saved first: the slot becomes the one saved last only when the write succeeded.
      const int nSlot = g_MenuCursor.m_pParent->m_nRow;
      const int nOldSlot = live.m_nSaveSlot;
      // The record carries the new slot number during the write, so the old number is kept aside
      // and put back on failure.
      live.m_nSaveSlot = nSlot;
      if (!SaveSlotFromMenu(live, g_SaveSlots, nSlot)) live.m_nSaveSlot = nOldSlot;
    } else {
      // Only the second answer needs a sound here, since SaveSlotFromMenu plays its own for
      // success and for failure.
      RequestSE(1);
    }
    g_MenuCursor.PopCursor(1);
    // Back to step 1 and not 0, because step 0 would move the cursor to m_nSaveSlot and build the
    // list again.
    m_nStep = 1;
    return;
  }
  if (Pressed(kButtonCancel)) {
    RequestSE(2);
    g_MenuCursor.PopCursor(1);
    m_nStep = 1;
    return;
  }
  DrawSlotList();
  DrawTextList(g_SystemData, &BackBuffer, x, kSaveConfirmY, kSaveWords, 2, 1);
  const CURSORSTATE& chosen = *g_MenuCursor.m_pParent;
  DDBlt(&BackBuffer, chosen.m_nX, chosen.m_nY, 16, 16, &g_SystemSurface[kAccessorySurface], 80, 0,
        kLeaveOutTransparent);
  DrawCursor(64);
}

void cMapMenuScene::StateAutoSave() {
  cProgressData& live = g_LiveProgress;
  if (m_nStep == 0) {
    Cursor() = CURSORSTATE{};
    Cursor().m_nRow = live.m_bAutoSave ? 0 : 1;
    // Autosave needs a slot to write to. With -1 there is none, and step 2 just shows a notice
    // until either button is pressed.
    m_nStep = live.m_nSaveSlot == -1 ? 2 : 1;
  }
  if (m_nStep == 2) {
    const int x = g_SystemData.CenterTextX(320, kNoSlotWord, 1, 0);
    if (Pressed(kButtonDecide) || Pressed(kButtonCancel)) {
      RequestSE(Pressed(kButtonDecide) ? 1 : 2);
      BackToMenu();
      return;
    }
    ClearScreen();
    DrawTextList(g_SystemData, &BackBuffer, x, kNoSlotY, kNoSlotWord, 1, 0);
    return;
  }
  const int nChoice = RunChoice(kAutoSaveWords);
  if (nChoice == kChoiceNone) return;
  if (nChoice == 0) {
    // The switch is set first, so that the saved slot says autosave on.
    const int bOld = live.m_bAutoSave;
    live.m_bAutoSave = 1;
    if (!SaveSlotOrReport(live, g_SaveSlots, live.m_nSaveSlot)) live.m_bAutoSave = bOld;
  } else if (nChoice == 1) {
    live.m_bAutoSave = 0;
  }
  // A cancelled choice (2) matches neither branch above, so it gets here with the switch
  // unchanged.
  BackToMenu();
}

void cMapMenuScene::StateBack() {
  m_nStep = 0;
  m_nState = 6;
  *m_SceneIds.pnNextScene = SCENE_WORLDMAP;
}

void cMapMenuScene::StateToTitle() {
  if (m_nStep == 0) {
    Cursor() = CURSORSTATE{};
    // Starts on the second answer, which goes back to the menu.
    Cursor().m_nRow = 1;
    m_nStep = 1;
  }
  const int nChoice = RunChoice(kToTitleWords);
  if (nChoice == kChoiceNone) return;
  if (nChoice == 0) {
    m_nState = 6;
    *m_SceneIds.pnNextScene = SCENE_TITLE;
  } else {
    BackToMenu();
  }
}

int cMapMenuScene::RunChoice(int nFirstWord) {
  const int x = MoveChoice(nFirstWord, kChoiceY);
  if (Pressed(kButtonDecide)) {
    RequestSE(1);
    return Cursor().m_nRow == 0 ? 0 : 1;
  }
  if (Pressed(kButtonCancel)) {
    RequestSE(2);
    return kChoiceCancelled;
  }
  ClearScreen();
  DrawTextList(g_SystemData, &BackBuffer, x, kChoiceY, nFirstWord, 2, 1);
  DrawCursor(64);
  return kChoiceNone;
}

void cMapMenuScene::FadeOut() {
  // Returns on each frame until the fade reports its end. The next scene must be stored before
  // this state is entered, as it becomes the current scene below.
  if (!DDFadeOut(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) return;
  DDFill(&BackBuffer, 16);
  *m_SceneIds.pnPrevScene = SCENE_WORLDMAP_MENU;
  *m_SceneIds.pnScene = *m_SceneIds.pnNextScene;
  m_nState = -1;
}
