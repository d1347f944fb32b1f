/*
 * Lets the player edit g_OptionData on a picture that is drawn into a work surface and copied from
 * there to the back buffer. Init collects the rows and then makes the picture. ChooseEntry points
 * m_pValue at the chosen option and ChangeValue edits through that pointer, so a change is live at
 * once and a cancel has to write the old value back. After a shown value changes, DrawPicture must
 * run again or the copy stays out of date. Leaving starts FadeOut, and EndScene then saves the
 * options and hands over to the title.
 */
#include "modes/option_scene.h"

#include <iterator>
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/paths.h"
#include "base/user_messages.h"
#include "data/option_data.h"
#include "data/rank_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_fade.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "scene/frame_palette.h"
#include "scene/menu_cursor.h"
#include "scene/player_file_drawing.h"
#include "sound/sound_effects.h"
#include "sound/sound_requests.h"
#include "sound/sound_setup.h"

namespace {

enum { STATE_FADE_IN = 0, STATE_MENU = 1, STATE_FADE_OUT = 2 };
enum { STEP_ENTER = 0, STEP_CHOOSE = 1, STEP_CHANGE = 2 };

constexpr int kWindowSurface = 45;
constexpr int kOwnBitmaps[] = {kAccessorySurface, kWindowSurface};
constexpr int kTitleEntryOptions = 5;  // the title-menu entry whose label is the picture's title

constexpr int kMiddleFont = 1;
constexpr int kLargeFont = 2;
constexpr int kRowTop = 96;
constexpr int kRowPitch = 16;
constexpr int kCursorX = 48;
constexpr int kLabelX = 64;
constexpr int kValueX = 208;
constexpr int kValueCursorX = 192;
constexpr int kCursorSize = 16;
constexpr int kCursorCellX = 64;  // on the Accessory bitmap
constexpr int kMarkerCellX = 80;
constexpr DWORD kLeaveOutTransparent = 1;
constexpr DWORD kFadedFill = 16;

constexpr int kSeCursor = 0;
constexpr int kSeDecide = 1;
constexpr int kSeCancel = 2;
constexpr int kVerticalAxis = 2;
constexpr unsigned kKeyUp = 4;
constexpr unsigned kKeyDown = 8;
constexpr unsigned kButton1 = 1;
constexpr unsigned kButton2 = 2;

// Either display back end counts as open. The drawing and loading code tests this first, so the
// scene's logic also runs without a display.
bool DisplayOpen() { return static_cast<bool>(g_lpDeviceData) || static_cast<bool>(g_lpDD); }

void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

DDSURFACEDATA* Picture() { return FirstSceneSurface(); }

// The picture's back end was re-created empty after a loss: its owner redraws it.
bool TakeContentLost(DDSURFACEDATA& sd) {
  bool bLost = false;
  if (sd.lpDT && sd.lpDT->bContentLost) {
    sd.lpDT->bContentLost = 0;
    bLost = true;
  }
  // Both flags are tested and cleared in one call; one left set would cause a second redraw on the
  // next frame.
  if (sd.lpDDS && sd.lpDDS->bContentLost) {
    sd.lpDDS->bContentLost = 0;
    bLost = true;
  }
  return bLost;
}

const std::string& OptionLabel(int nEntry) {
  static const std::string kNone;
  const cArray<cMenuEntry>& table = g_SystemData.m_OptionMenu;
  if (nEntry < 0 || static_cast<std::size_t>(nEntry) >= table.size()) return kNone;
  return table[static_cast<std::size_t>(nEntry)].m_strLabel;
}

const std::string& TitleLabel() {
  static const std::string kNone;
  const cArray<cMenuEntry>& table = g_SystemData.m_TitleMenu;
  if (static_cast<std::size_t>(kTitleEntryOptions) >= table.size()) return kNone;
  return table[static_cast<std::size_t>(kTitleEntryOptions)].m_strLabel;
}

// The pointers lead straight into g_OptionData. The name and back rows have no number to edit and
// give null, so ChooseEntry handles them before it uses the result.
int* OptionValue(int nEntry) {
  switch (nEntry) {
    case OPTION_FRAME_COLOR: return &g_OptionData.m_nFrameColor;
    case OPTION_BGM: return &g_OptionData.m_bBgm;
    case OPTION_SE_VOLUME: return &g_OptionData.m_nSeVolume;
    case OPTION_RANK_MODE: return &g_OptionData.m_nRankMode;
    default: return nullptr;
  }
}

void DrawCursorCell(int nCellX, int x, int y) {
  DDBlt(&BackBuffer, x, y, kCursorSize, kCursorSize, &g_SystemSurface[kAccessorySurface], nCellX, 0,
        kLeaveOutTransparent);
}

}  // namespace

std::string OptionValueText(int nEntry) {
  std::string strText;
  switch (nEntry) {
    case OPTION_FRAME_COLOR: IntToPadStr(strText, g_OptionData.m_nFrameColor, 0, 0, 0); break;
    case OPTION_BGM: strText = g_OptionData.m_bBgm == 1 ? "ON" : "OFF"; break;
    case OPTION_SE_VOLUME: IntToPadStr(strText, g_OptionData.m_nSeVolume, 0, 0, 0); break;
    case OPTION_RANK_MODE:
      // The mode is an index into the name table, so a value outside 0..kRankModeMax leaves the
      // text empty.
      if (g_OptionData.m_nRankMode >= 0 && g_OptionData.m_nRankMode <= kRankModeMax)
        strText = g_szRankEntryMode[g_OptionData.m_nRankMode];
      break;
    case OPTION_RANK_NAME: strText = g_OptionData.m_strRankName; break;
    default: break;
  }
  return strText;
}

bool OptionRange(int nEntry, int* pnMin, int* pnMax) {
  // Indexed by the entry number, so the order must match OPTION_FRAME_COLOR to OPTION_RANK_MODE;
  // entry 1, the music switch, has the range 0..1.
  static constexpr int kMax[] = {kFrameColorMax, 1, kSeVolumeMax, kRankModeMax};
  if (nEntry < OPTION_FRAME_COLOR || nEntry > OPTION_RANK_MODE) return false;
  *pnMin = 0;
  *pnMax = kMax[nEntry];
  return true;
}

// Passing an end lands on the opposite end and carries no remainder. In 0..1 a step up from 1
// gives 2 and so 0, and a step down from 0 gives -1 and so 1.
int StepOptionValue(int nValue, int nDelta, int nMin, int nMax) {
  nValue += nDelta;
  if (nValue < nMin) nValue = nMax;
  if (nValue > nMax) nValue = nMin;
  return nValue;
}

cOptionScene::cOptionScene() {
  // The order has to match STATE_FADE_IN, STATE_MENU and STATE_FADE_OUT, which are used as indexes
  // into this table.
  AddState(&cOptionScene::FadeIn);
  AddState(&cOptionScene::StateMenu);
  AddState(&cOptionScene::FadeOut);
  m_nState = -1;
}

cOptionScene::~cOptionScene() {
  for (int i : kOwnBitmaps) DDReleaseSurface(&g_SystemSurface[i]);
  ReleaseSceneSurfaces();
}

void cOptionScene::Init() {
  plat::SendMessage(g_hWnd.load(), UM_PLAYBGM, 3, 0);
  // Without a display the load is skipped and does not count as a failure; MakePicture follows the
  // same rule.
  if (DisplayOpen() && !DDLoadSurfaces(g_SystemSurface, kOwnBitmaps, static_cast<int>(std::size(kOwnBitmaps))))
    PostClose();
  g_MenuCursor.Reset();
  m_nEntryCount = 0;
  const cArray<cMenuEntry>& table = g_SystemData.m_OptionMenu;
  for (int e = 0; e < kOptionEntries && static_cast<std::size_t>(e) < table.size(); ++e) {
    if (table[static_cast<std::size_t>(e)].m_bShow) m_nEntry[m_nEntryCount++] = e;
  }
  // The menu needs at least one row for the cursor, so an empty or fully hidden table still shows
  // the first entry.
  if (m_nEntryCount == 0) m_nEntry[m_nEntryCount++] = OPTION_FRAME_COLOR;
  // Made after the rows are collected, because DrawPicture reads m_nEntry and m_nEntryCount.
  if (!MakePicture()) PostClose();
  m_nStep = STEP_ENTER;
}

int cOptionScene::MakePicture() {
  // The list is emptied first so that the new surface becomes its front element, the one Picture()
  // returns.
  ReleaseSceneSurfaces();
  if (!DisplayOpen()) return 1;
  if (!DDCreateSurfaceInVector(g_SceneSurface, g_SceneBitmaps, 640, 480, 0, 0, 0, 0)) return 0;
  DrawPicture();
  return 1;
}

void cOptionScene::DrawPicture() {
  DDSURFACEDATA* lpPicture = Picture();
  if (!lpPicture || !DisplayOpen()) return;
  Font& large = g_Font[kLargeFont];
  Font& middle = g_Font[kMiddleFont];
  large.DrawStringBox(lpPicture, 1, 1, 638, 478);
  const std::string& strTitle = TitleLabel();
  // Half of 32 pixels is taken off for each character to centre the title: 5 characters start at x
  // 240.
  large.DrawStringF(lpPicture, 320 - 16 * CountChars(strTitle.c_str()), 32, "%s", strTitle.c_str());
  for (int k = 0; k < m_nEntryCount; ++k) {
    const int y = kRowTop + kRowPitch * k;
    middle.DrawStringF(lpPicture, kLabelX, y, "%s", OptionLabel(m_nEntry[k]).c_str());
    middle.DrawStringF(lpPicture, kValueX, y, "%s", OptionValueText(m_nEntry[k]).c_str());
  }
}

void cOptionScene::DrawScreen() {
  DDSURFACEDATA* lpPicture = Picture();
  if (!lpPicture || !DisplayOpen()) return;
  // Tested before the copy, so that a picture emptied by a loss is filled again in the same frame.
  if (TakeContentLost(*lpPicture)) DrawPicture();
  DDBlt(&BackBuffer, 0, 0, 640, 480, lpPicture, 0, 0, 0);
  CycleColors();
}

void cOptionScene::FadeIn() {
  if (g_DDState.nBpp == 8) DrawPicture();
  DrawScreen();
  if (DDFadeIn(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) m_nState = STATE_MENU;
}

void cOptionScene::StateMenu() {
  switch (m_nStep) {
    case STEP_ENTER:
      *g_MenuCursor.m_pState = CURSORSTATE{};
      m_nStep = STEP_CHOOSE;
      break;
    case STEP_CHOOSE: ChooseEntry(); break;
    case STEP_CHANGE: ChangeValue(); break;
    default: break;
  }
}

void cOptionScene::ChooseEntry() {
  const cKeyInput& keys = g_KeyInput.At(0);
  g_MenuCursor.MoveGridCursor(keys, kCursorX, kRowTop, 0, kRowPitch, 1, m_nEntryCount);
  PlayCursorSound(keys, kVerticalAxis, kSeCursor);
  const CURSORSTATE& cursor = *g_MenuCursor.m_pState;
  if (keys.m_wButton & kButton1) {
    RequestSE(kSeDecide);
    m_nEditEntry = m_nEntry[cursor.m_nRow];
    // The name row stays in STEP_CHOOSE: the dialog does the whole edit, and the code then goes on
    // to draw the screen below.
    if (m_nEditEntry == OPTION_RANK_NAME) {
      EnterName();
    } else if (m_nEditEntry == OPTION_BACK) {
      *m_SceneIds.pnNextScene = SCENE_TITLE;
      m_nStep = 0;
      m_nState = STATE_FADE_OUT;
      return;
    } else {
      // Just entries 0 to 3 get here, so the pointer is not null and OptionRange fills in both
      // limits.
      m_pValue = OptionValue(m_nEditEntry);
      OptionRange(m_nEditEntry, &m_nMin, &m_nMax);
      m_nOldValue = *m_pValue;
      // Keeps the row cursor as the parent, from which ChangeValue takes the y of the row being
      // edited.
      g_MenuCursor.PushCursor(0);
      m_nStep = STEP_CHANGE;
      return;
    }
  } else if (keys.m_wButton & kButton2) {
    RequestSE(kSeCancel);
    *m_SceneIds.pnNextScene = SCENE_TITLE;
    m_nStep = 0;
    m_nState = STATE_FADE_OUT;
    return;
  }
  DrawScreen();
  if (DisplayOpen()) DrawCursorCell(kCursorCellX, cursor.m_nX, cursor.m_nY);
}

void cOptionScene::EnterName() {
  // Cleared before the message is sent; clearing it afterwards could wipe out the dialog's answer
  // and leave the loop below waiting for ever.
  g_bNameDlgDone = 0;
  plat::SendMessage(g_hWnd.load(), UM_NAMEENTRY, 0, 0);
  while (g_bNameDlgDone == 0) plat::Sleep(1);
  // The name is part of the picture, so the picture has to be redrawn once the dialog is done.
  DrawPicture();
}

void cOptionScene::ChangeValue() {
  const cKeyInput& keys = g_KeyInput.At(0);
  // Steps come before the buttons: a key and button 1 in the same frame keep the new value, while
  // button 2 undoes that step as well.
  if (keys.m_wDirection & kKeyUp) {
    *m_pValue = StepOptionValue(*m_pValue, 1, m_nMin, m_nMax);
    ApplyOption();
    DrawPicture();
  }
  if (keys.m_wDirection & kKeyDown) {
    *m_pValue = StepOptionValue(*m_pValue, -1, m_nMin, m_nMax);
    ApplyOption();
    DrawPicture();
  }
  PlayCursorSound(keys, kVerticalAxis, kSeCursor);
  if (keys.m_wButton & kButton1) {
    RequestSE(kSeDecide);
    // Nothing needs storing on button 1, since the value already stands in g_OptionData.
    g_MenuCursor.PopCursor(1);
    m_nStep = STEP_CHOOSE;
  } else if (keys.m_wButton & kButton2) {
    RequestSE(kSeCancel);
    *m_pValue = m_nOldValue;
    // Applied again after the old value is back, so that the palette or the effect volume follows
    // it too.
    ApplyOption();
    g_MenuCursor.PopCursor(1);
    m_nStep = STEP_CHOOSE;
    DrawPicture();
  } else {
    DrawScreen();
    // The marker stays on the row label while the cursor cell sits beside the value, both at the
    // parent cursor's y.
    if (DisplayOpen() && g_MenuCursor.m_pParent) {
      const CURSORSTATE& row = *g_MenuCursor.m_pParent;
      DrawCursorCell(kMarkerCellX, row.m_nX, row.m_nY);
      DrawCursorCell(kCursorCellX, kValueCursorX, row.m_nY);
    }
  }
}

// Makes a changed value seen or heard during editing. The music switch waits for EndScene, and the
// ranking mode needs no action here.
void cOptionScene::ApplyOption() {
  if (m_nEditEntry == OPTION_FRAME_COLOR) {
    LoadFramePalette(g_OptionData.m_nFrameColor);
  } else if (m_nEditEntry == OPTION_SE_VOLUME) {
    const int nVolume = SeVolumeOfOption(g_OptionData.m_nSeVolume);
    for (std::size_t n = 0; n < g_SoundEffects.size(); ++n) {
      SOUNDEFFECTDATA& effect = g_SoundEffects[n];
      // The volume is set per buffer, so an effect with 3 buffers takes three calls.
      for (int i = 0; i < effect.nBufferCount; ++i) SetSoundEffectVolume(&effect, i, nVolume, 0);
    }
  }
}

void cOptionScene::FadeOut() {
  // Nothing is saved until the fade has ended; EndScene then runs once, after the screen is
  // filled.
  if (!DDFadeOut(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) return;
  DDFill(&BackBuffer, kFadedFill);
  EndScene();
}

void cOptionScene::EndScene() {
  // The music player belongs to the main thread: it is set up again there.
  RequestResetBgm();
  // A failed write keeps the old file; the edited options stay for this run.
  if (!g_OptionData.SaveFile(g_szPath[PATH_OPTION])) ErrorBoxF("%s の保存に失敗しました！", g_szPath[PATH_OPTION]);
  // The cursor is shared by the menu scenes, so it is cleared before the next one takes over.
  g_MenuCursor.Reset();
  *m_SceneIds.pnPrevScene = SCENE_OPTION;
  *m_SceneIds.pnScene = *m_SceneIds.pnNextScene;
}
