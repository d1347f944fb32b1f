// The stage scene's life cycle and its states other than play: fades, start banners, pause menu,
// clear result, continue menu and game over.
#include <string>

#include "base/fault_guard.h"
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "data/option_data.h"
#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_fade.h"
#include "dd/dd_palette.h"
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "scene/menu_cursor.h"
#include "sound/sound_requests.h"
#include "stage/replay_hotkeys.h"
#include "stage/stage_reload.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kBannerFrames = 80;
// Value m_nBannerTime must reach before the result can end. The clear picture adds 4 a frame, so
// it takes 50 frames; without a picture the value is set at once.
constexpr int kResultWait = 200;
// Bit masks for m_wButton, not button numbers, so both can be set in one frame.
constexpr int kDecide = 1;
constexpr int kCancel = 2;

// The menus' left edges, recomputed every frame from their texts; both at y 272.
int g_nPauseMenuX = 320;
int g_nContinueMenuX = 320;
constexpr int kMenuY = 272;

// The high bit tells that the key is down now; the other bits are ignored.
bool KeyDown(int nKey) { return (plat::GetAsyncKeyState(nKey) & 0x8000) != 0; }

void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

// Returns a reference into the shared menu cursor, so assigning to it moves the cursor.
int& CursorIndex() { return g_MenuCursor.m_pState->m_nRow; }

// Player 0's menu input of this frame: buttons as one-shot presses, directions with repeat.
cKeyInput& MenuInput() {
  cKeyInput& input = g_KeyInput.At(0);
  input.UpdateButtons(0);
  input.UpdateRepeat();
  return input;
}

// Player 0's standing pattern: 2 while flying, else 0.
void SetStandPattern() {
  if (cPlayer* pPlayer = Player0()) pPlayer->m_Anim.SetPattern(pPlayer->m_bNoGravity ? 2 : 0, 1);
}

}  // namespace

// Life cycle.

void cStageScene::Run() {
  // A failed set-up is final: no state runs again while the window is closing.
  if (m_bSetupFailed) return;
  // -1 asks for Init. FadeOut sets it on leaving, so the next entry builds the stage anew; the
  // fade-in then starts in the same frame.
  if (m_nState == -1) {
    if (!RunGuarded("Init", [this] { Init(); })) m_bSetupFailed = 1;
    m_nState = STAGE_FADE_IN;
    if (m_bSetupFailed) return;
  }
  (this->*m_StateFuncs.At(m_nState))();
}

// Coming from another scene loads all resources, starts a new run and takes its first life. Coming
// from the stage scene itself loads only the backgrounds, so lives and totals carry on.
void cStageScene::Init() {
  m_RankPos.resize(5);
  m_RunValues.resize(5);
  if (*m_SceneIds.pnPrevScene != SCENE_STAGE) {
    if (!LoadStageResources()) {
      m_bSetupFailed = 1;
      PostClose();
      return;
    }
    // Has to come before UseLife, as it refills the lives: a start value of 3 leaves 2 during the
    // first attempt.
    ResetRun();
    UseLife(g_LiveProgress);
  } else if (!LoadBackgroundSurfaces()) {
    m_bSetupFailed = 1;
    PostClose();
    return;
  }
  SetStage(0, 1);
  g_MenuCursor.Reset();
  m_nStep = 0;
}

void cStageScene::FadeIn() {
  Draw(0, 1, 0, 1);
  if (DDFadeIn(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) m_nState = STAGE_START;
}

// Draws until the fade is done, then passes control to the next scene. The scene ids are switched
// only in that last frame.
void cStageScene::FadeOut() {
  Draw(0, 1, 0, 1);
  if (!DDFadeOut(g_PaletteWork, 0, kPaletteSize - 1, 0, 0, 0, g_nFadeSpeed, g_Palette, 0)) return;
  DDFill(&BackBuffer, 16);
  if (g_nTitleChoice == kTitleChoiceFreePlay && g_LiveProgress.m_bSequence == 0) {
    // Copied because the path lives in g_StageData, the record that loading fills again.
    const std::string strPath = g_StageData.m_strPath;
    if (LoadStageOrReplay(strPath.c_str(), 0) == 0) PostClose();
  }
  // Undoes the stage's own frame rate set by SetStage.
  g_nFrameRate = 60;
  *m_SceneIds.pnScene = *m_SceneIds.pnNextScene;
  *m_SceneIds.pnPrevScene = SCENE_STAGE;
  m_nState = -1;
}

// Returns 1 when the pause menu takes over, and the caller must then leave its frame. Step 0 makes
// StatePause place its cursor.
int cStageScene::TryPause() {
  if (CheckPauseKey() == 0) return 0;
  m_nStep = 0;
  m_nState = STAGE_PAUSE;
  return 1;
}

// Start banners: each shown on 79 frames, the 80th goes on.
void cStageScene::StateStart() {
  Draw(0, 1, 0, 1);
  if (!(g_bFromEditor && g_bStartFilePlay)) {
    if (g_nTitleChoice == kTitleChoiceReplay) {
      if (++m_nBannerTime < kBannerFrames) {
        DrawBanner(2);
        return;
      }
    } else {
      // The counter moves only if the picture exists. On its 80th frame the first picture gives
      // way to the second within the same call, so no frame is left without a banner between them.
      if (g_StageData.m_bStartPicture1 && ++m_nBannerTime < kBannerFrames) {
        DrawBanner(0);
        return;
      }
      if (g_StageData.m_bStartPicture2 && ++m_nBanner2Time < kBannerFrames) {
        DrawBanner(1);
        return;
      }
    }
  }
  SetStandPattern();
  m_nBannerTime = 0;
  m_nState = STAGE_PLAY;
}

// Tells whether the pause menu has its third entry. Story and challenge need both the system
// setting and a stage already cleared; free play has it at all times.
int cStageScene::PauseHasRetry() const {
  const cProgressData& live = g_LiveProgress;
  switch (g_nPlayMode) {
    case PLAYMODE_STORY: {
      // Used as it stands, while the challenge number counts from 1 and is lowered by one:
      // challenge 1 reads entry 0. An index out of range counts as not cleared.
      const int nIndex = live.m_nStageNo;  // the clear-flag index of the stage
      const bool bCleared =
          nIndex >= 0 && static_cast<std::size_t>(nIndex) < live.m_ClearFlag.size() && live.m_ClearFlag[static_cast<std::size_t>(nIndex)] != 0;
      return g_SystemData.m_bStoryPauseRetry != 0 && bCleared ? 1 : 0;
    }
    case PLAYMODE_CHALLENGE: {
      const int nIndex = live.m_nStageNo - 1;  // the challenge number's clear entry
      const bool bCleared = nIndex >= 0 && static_cast<std::size_t>(nIndex) < live.m_StageClear.size() &&
                            live.m_StageClear[static_cast<std::size_t>(nIndex)].m_bCleared != 0;
      return g_SystemData.m_bChallengePauseRetry != 0 && bCleared ? 1 : 0;
    }
    case PLAYMODE_FREE: return 1;
    default: return 0;
  }
}

// Row 0 leaves the stage, row 1 resumes and row 2, when offered, tries again. Resuming relies on
// m_nSavedState and m_nSavedStep being set by then.
void cStageScene::StatePause() {
  if (CheckReplayHotkeys()) return;
  const int bRetry = PauseHasRetry();
  const int nEntries = bRetry ? 3 : 2;
  if (m_nStep == 0) {
    // The cursor starts on resume, so a quick press does not leave the stage.
    CursorIndex() = 1;
    m_nStep = 1;
  }
  const cKeyInput& input = MenuInput();
  g_nPauseMenuX = g_SystemData.CenterTextX(320, 19, 3, 1);
  g_MenuCursor.MoveGridCursor(input, g_nPauseMenuX, kMenuY, 0, 16, 1, nEntries);
  PlayCursorSound(input, 2, 0);
  if (input.m_wButton & kDecide) {
    switch (CursorIndex()) {
      case 0:
        PlaySE(1);
        m_nState = STAGE_FADE_OUT;
        if (bRetry && g_bStartFilePlay) {
          PostClose();
          return;
        }
        *m_SceneIds.pnNextScene = SCENE_TITLE;
        // The cursor is shared between menus, so it is put back on the title choice before
        // leaving.
        CursorIndex() = g_nTitleChoice;
        m_nStep = 0;
        return;
      case 1:
        PlaySE(1);
        m_bHoldDecide = 1;
        m_nState = m_nSavedState;
        m_nStep = m_nSavedStep;
        return;
      case 2:
        if (!bRetry) break;
        PlaySE(1);
        m_bHoldDecide = 1;
        // Must come before SetStage, which saves the stage start again from the live progress.
        g_LiveProgress.RestoreStageStart(1, g_nPlayMode, g_bStartFilePlay);
        SetStage(1, 0);
        m_nStep = 0;
        m_nState = STAGE_START;
        return;
      default: break;
    }
  } else if (input.m_wButton & kCancel) {
    PlaySE(2);
    m_bHoldDecide = 1;
    m_nState = m_nSavedState;
    m_nStep = bRetry ? m_nSavedStep : 0;
    return;
  }
  Draw(0, 1, 0, 1);
  DrawMenu(19, nEntries, g_nPauseMenuX);
}

// Shows the result until the player decides, or ends by itself when the stage skips it.
// FinishStage names the scene that follows the fade.
void cStageScene::StateResult() {
  const int bSkip = g_StageData.m_bSkipResult;
  const int nRankMode = g_OptionData.m_nRankMode;
  if (!bSkip) {
    if (TryPause()) return;
    CheckReplayHotkeys();
    // VK_F1 + 2 is F3. Rank modes 0 and 1 enter the ranking with this key, modes 2 and 3 with the
    // decide button below.
    if ((nRankMode == 0 || nRankMode == 1) && KeyDown(plat::VK_F1 + 2)) EnterRanking();
  }
  if (m_nStep == 0) {
    m_nBannerTime = 0;
    m_nStep = 1;
  }
  const cKeyInput& input = MenuInput();
  bool bFinish = false;
  if (bSkip) {
    // With no clear picture the first frame sets the counter to 200 and the second ends the state;
    // with one, the 51st frame does.
    bFinish = m_nBannerTime >= kResultWait;
  } else if ((input.m_wButton & kDecide) && m_nBannerTime >= kResultWait) {
    if (m_bRankIn && (nRankMode == 2 || nRankMode == 3)) {
      EnterRanking();
    } else {
      PlaySE(1);
    }
    bFinish = true;
  }
  if (bFinish) {
    *m_SceneIds.pnNextScene = FinishStage();
    m_nBannerTime = 0;
    m_nStep = 0;
    m_nState = STAGE_FADE_OUT;
    return;
  }
  if (bSkip || m_bRanked) {
    Draw(0, 1, 0, 1);
  } else {
    int nEntered = 0;
    // -1 marks a ranking in which the run took no place, so the hint needs at least one other
    // value.
    for (const int nPos : m_RankPos) nEntered += nPos != -1 ? 1 : 0;
    if (nEntered > 0 && (nRankMode == 0 || nRankMode == 1)) {
      Draw(0, 1, 0, 0);
      DrawRankingHint();
    } else {
      Draw(0, 1, 0, 1);
    }
  }
  if (g_StageData.m_bClearPicture) {
    m_nBannerTime += 4;
    DrawBanner(3);
  } else {
    m_nBannerTime = kResultWait;
  }
  if (m_nBannerTime >= kResultWait && g_bRankingOn && !bSkip) DrawResultPanel();
}

// Row 0 starts the stage again, row 1 goes to the world map. This state takes no life itself and,
// unlike the retry of the pause menu, does not call RestoreStageStart.
void cStageScene::StateContinue() {
  if (CheckReplayHotkeys()) return;
  if (m_nStep == 0) {
    CursorIndex() = 0;
    m_nStep = 1;
  }
  const cKeyInput& input = MenuInput();
  g_nContinueMenuX = g_SystemData.CenterTextX(320, 22, 2, 1);
  g_MenuCursor.MoveGridCursor(input, g_nContinueMenuX, kMenuY, 0, 16, 1, 2);
  PlayCursorSound(input, 2, 0);
  if (input.m_wButton & kDecide) {
    if (CursorIndex() == 0) {
      PlaySE(1);
      SetStage(1, 0);
      m_nState = STAGE_START;
    } else if (CursorIndex() == 1) {
      PlaySE(1);
      g_LiveProgress.m_bGaveUp = 1;  // back to the world map's previous position
      *m_SceneIds.pnNextScene = SCENE_WORLDMAP;
      CursorIndex() = g_nTitleChoice;
      m_nStep = 0;
      m_nState = STAGE_FADE_OUT;
    }
    return;
  }
  Draw(0, 1, 0, 1);
  DrawMenu(22, 2, g_nContinueMenuX);
}

// Waits for the decide button, then fades out to the title. Pause is tested first, so it wins over
// a replay hotkey or decide pressed in the same frame.
void cStageScene::StateGameOver() {
  if (TryPause()) return;
  if (CheckReplayHotkeys()) return;
  if (g_KeyInput.At(0).m_wButton & kDecide) {
    PlaySE(1);
    *m_SceneIds.pnNextScene = SCENE_TITLE;
    m_nState = STAGE_FADE_OUT;
    return;
  }
  Draw(0, 1, 0, 1);
  if (g_StageData.m_bGameOverPicture) DrawBanner(4);
}
