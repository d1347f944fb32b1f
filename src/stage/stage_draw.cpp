// The stage's picture of one frame: scenery, objects by draw layer, overlays, the screen effect,
// the status and the caption; the player's drawing with the step after its death; one
// character's drawing.
#include <string>

#include "base/main_window.h"
#include "data/system_data.h"
#include "dd/dd_device.h"
#include "dd/dd_font.h"
#include "dd/dd_restore.h"
#include "scene/frame_palette.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kLayerCount = 8;
constexpr int kCaptionFont = 1;
constexpr int kCaptionY = 456;
constexpr int kWordStartFile = 26;
constexpr int kWordEditorStart = 25;

// The animation and the character effect run on without a picture; a frozen draw advances neither.
void StepFigure(cCharaBase& chara, int bFreeze) {
  chara.StepAnime(bFreeze);
  chara.AdvanceCharaEffect(bFreeze);
}

void DrawGauges(cCharaBase& chara) {
  chara.DrawHPGauge(&BackBuffer);
  chara.DrawSPGauge(&BackBuffer);
}

// The layered pass draws an object only in the pass of its own layer.
bool InLayer(int nLayer, int nPass) { return nPass < 0 || nLayer == nPass; }

}  // namespace

// Returns 1 once the death drawing has ended, which tells DrawObjects that the character may be
// erased; in every other case it returns 0.
int DrawCharaFrame(cChara& chara, int bFreeze) {
  if (chara.m_bDying) {
    chara.UpdateScreenPos();
    return chara.DrawDying(&BackBuffer, bFreeze) != 0 ? 1 : 0;
  }
  if (chara.m_bOnScreen) {
    chara.UpdateScreenPos();
    // A transparent character shows no picture and no mark, but its gauges are drawn and its
    // animation still has to be stepped here, since Draw is not called.
    if (chara.m_Data.m_bTransparent) {
      StepFigure(chara, bFreeze);
      DrawGauges(chara);
    } else {
      chara.Draw(&BackBuffer, bFreeze);
      DrawGauges(chara);
      chara.DrawMark(&BackBuffer);
    }
    return 0;
  }
  // An active character outside the screen keeps animating, so it does not come back into view in
  // an old pose. One that is neither active nor on screen is left as it is.
  if (chara.m_bActive) {
    chara.UpdateScreenPos();
    StepFigure(chara, bFreeze);
  }
  return 0;
}

void cStageScene::DrawPlayer(int bFreeze) {
  cPlayer* pPlayer = Player0();
  if (!pPlayer) return;
  cPlayer& player = *pPlayer;
  player.UpdateScreenPos();
  if (!player.m_bDying) {
    player.Draw(&BackBuffer, bFreeze);
    DrawGauges(player);
    return;
  }
  // A result of 0 means the death drawing is still running. What follows the death is therefore
  // decided inside the drawing and may change the scene's state in mid-frame.
  if (player.DrawDying(&BackBuffer, bFreeze) == 0) return;
  AfterPlayerDeath();
}

void cStageScene::AfterPlayerDeath() {
  // A replay starts over without using a life, so it can neither end in game over nor ask to
  // continue.
  if (IsReplayMode()) {
    g_LiveProgress.RestoreStageStart(1, g_nPlayMode, g_bStartFilePlay);
    SetStage(1, 1);
    m_nState = STAGE_START;
    return;
  }
  // With no life left, nothing is restored and the stage stays as it is under the game-over state.
  if (UseLife(g_LiveProgress) == 0) {
    m_nState = STAGE_GAME_OVER;
    return;
  }
  // The stored heroes have to be dropped before the restore that follows, or it would still find
  // them.
  if (g_StageData.m_bRestoreHero) g_LiveProgress.DropStoredOnMiss();
  g_LiveProgress.RestoreStageStart(0, g_nPlayMode, g_bStartFilePlay);
  // The stage is not set up again on this path; the step is reset so that the continue state
  // begins at its start.
  if (g_nPlayMode == 0 && g_SystemData.m_bContinuePrompt) {
    m_nStep = 0;
    m_nState = STAGE_CONTINUE;
    return;
  }
  SetStage(1, 0);
  m_nState = STAGE_START;
}

void cStageScene::RebuildLostContent() {
  RebuildLostSurfaces();
  for (const cMessage& message : m_Messages) {
    if (!DDIsContentLost(message.m_pSurface)) continue;
    // One call redraws the texts of the whole list, so the first lost surface is enough and the
    // search stops.
    RedrawMessageTexts(m_Messages);
    break;
  }
}

// Within one pass the order is player, items, characters, shots, and later ones cover earlier
// ones. A pass of -1 takes every layer.
void cStageScene::DrawObjects(int bFreeze, int nPass) {
  cPlayer* pPlayer = Player0();
  if (pPlayer && InLayer(pPlayer->m_Data.m_nZOrder, nPass)) DrawPlayer(bFreeze);
  {
    const cListWalk walk(*this);
    for (cItem& item : g_Items) {
      if (item.m_bErased || !InLayer(item.m_Data.m_nZOrder, nPass)) continue;
      if (!item.m_bOnScreen || item.m_bCarried) continue;
      item.UpdateScreenPos();
      item.Draw(&BackBuffer, bFreeze);
    }
    for (cChara& chara : g_Charas) {
      if (chara.m_bErased || !InLayer(chara.m_Data.m_nZOrder, nPass)) continue;
      // Characters that have finished dying leave the list here, while it is being walked, unless
      // the scene is told to keep them.
      if (DrawCharaFrame(chara, bFreeze) != 0 && !m_bKeepDeadCharas) EraseCharaNode(chara);
    }
  }
  for (cShot& shot : m_Shots) {
    if (!InLayer(ShotLayer(shot), nPass) || !shot.IsOnScreen()) continue;
    shot.UpdateScreenPos();
    shot.Draw(&BackBuffer, bFreeze);
  }
}

int cStageScene::ShotLayer(const cShot& shot) const {
  const cCharaBase* pOwner = FindCharaBySerial(shot.m_nOwnerSerial);
  // A shot is drawn on its owner's layer. Once the owner can no longer be found, the shot moves to
  // layer 0.
  return pOwner ? pOwner->m_Data.m_nZOrder : 0;
}

void cStageScene::DrawEffects(int bFreeze) {
  for (auto it = m_Effects.begin(); it != m_Effects.end();) {
    if (it->Draw(&BackBuffer, bFreeze) != 0) {
      // The erase returns the next node, so the iterator is moved on by hand only when nothing was
      // erased. DrawMessages follows the same pattern.
      it = m_Effects.erase(it);
    } else {
      ++it;
    }
  }
}

void cStageScene::DrawMessages(int bFreeze) {
  for (auto it = m_Messages.begin(); it != m_Messages.end();) {
    if (it->Update(&BackBuffer, bFreeze) != 0) {
      it = m_Messages.erase(it);
    } else {
      ++it;
    }
  }
}

void cStageScene::DrawCaption() {
  int nWord = -1;
  // Start-file play comes before the editor when both are set. With neither, the number stays -1
  // and no caption is drawn.
  if (g_bStartFilePlay) {
    nWord = kWordStartFile;
  } else if (g_bFromEditor) {
    nWord = kWordEditorStart;
  }
  if (nWord < 0 || static_cast<std::size_t>(nWord) >= g_SystemData.m_Words.size()) return;
  const std::string& strText = g_SystemData.m_Words[static_cast<std::size_t>(nWord)];
  const int x = 320 - (CountChars(strText.c_str()) * 16) / 2;
  g_Font[kCaptionFont].DrawString(&BackBuffer, x, kCaptionY, strText.c_str(), 0);
}

void cStageScene::Draw(int bPlay, int bFreeze, int bTimeSound, int bCaption) {
  LogCall("draw", 0, bPlay);
  // Has to come before any drawing, because the steps below use the surfaces it rebuilds.
  RebuildLostContent();
  // Switched on before the first picture, so that everything up to RunScreenEffect is drawn with
  // this setting.
  if (m_ScreenEffect.nId != 0) DDSetVirtualBackBuffer(1);
  ScrollBackgrounds();
  DrawBackgrounds(&BackBuffer, 0);
  // With this setting a pause shows just the two background layers. Objects, messages, status and
  // caption are skipped, while the scrolling and the screen colour still run.
  if (!bPlay && m_nState == STAGE_PAUSE && g_SystemData.m_bPauseFrontLayer) {
    DrawBackgrounds(&BackBuffer, 1);
    UpdateScreenColor(bFreeze);
    return;
  }
  DrawPictures(&BackBuffer, 0, bFreeze);
  DrawBlocks(&BackBuffer, 0);
  if (g_StageData.m_bDrawByLayer) {
    // The passes run from layer 0 to 7, so higher layers cover lower ones. An object with a layer
    // outside this range matches no pass and is not drawn.
    for (int nPass = 0; nPass < kLayerCount; ++nPass) DrawObjects(bFreeze, nPass);
  } else {
    DrawObjects(bFreeze, -1);
  }
  DrawBackgrounds(&BackBuffer, 1);
  DrawBlocks(&BackBuffer, 1);
  if (cPlayer* pPlayer = Player0()) pPlayer->DrawLight(&BackBuffer);
  DrawPictures(&BackBuffer, 1, bFreeze);
  DrawEffects(bFreeze);
  DrawMessages(bFreeze);
  // The status, the time limit and the caption are drawn after the screen effect, so they must
  // stay below this call to be kept out of it.
  RunScreenEffect(bFreeze);
  DrawStatus(&BackBuffer);
  DrawTimeLimit(&BackBuffer, bTimeSound);
  if (bCaption) DrawCaption();
  CycleColors();
  UpdateScreenColor(bFreeze);
}
