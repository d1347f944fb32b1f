/*
 * Carries sound requests to the main window and handles them there. The Request functions use
 * SendMessage, so the calling thread waits until the window has dealt with the message;
 * PlayCursorSound skips the window and relies on the lock inside PlaySoundEffect. The On handlers
 * turn message parameters into an effect index or a music slot, look up the file and hand it to
 * g_Bgm.
 */
#include "sound/sound_requests.h"

#include "base/key_input.h"
#include "base/main_window.h"
#include "data/database.h"
#include "data/option_data.h"
#include "data/progress_data.h"
#include "data/system_data.h"
#include "platform/core/messages.h"
#include "sound/bgm.h"
#include "sound/sound_effects.h"

namespace {

constexpr int kStageSlot = 4;
constexpr int kWorldMapSlot = 1;

}  // namespace

void RequestSE(int n) { plat::SendMessage(g_hWnd.load(), UM_PLAYSE, static_cast<plat::WPARAM>(n), 0); }

// With nAxes 3 and left and up both pressed (1 | 4 = 5), both tests match and the effect is played
// twice.
int PlayCursorSound(const cKeyInput& keys, int nAxes, int n) {
  constexpr unsigned kLeftRight = 1 | 2;
  constexpr unsigned kUpDown = 4 | 8;
  int nPlays = 0;
  if ((nAxes & 1) && (keys.m_wDirection & kLeftRight)) ++nPlays;
  if ((nAxes & 2) && (keys.m_wDirection & kUpDown)) ++nPlays;
  if (g_SoundEffects.empty()) return 0;
  for (int i = 0; i < nPlays; ++i) PlaySoundEffect(&g_SoundEffects.At(n), 0);
  return nPlays;
}

void RequestUserSE(int n) {
  if (n == 0) return;
  plat::SendMessage(g_hWnd.load(), UM_PLAYSE, static_cast<plat::WPARAM>(n + 16), 0);
}

void RequestResetBgm() { plat::SendMessage(g_hWnd.load(), UM_RESETBGM, 0, 0); }

void OnPlaySeRequest(plat::WPARAM wParam) {
  if (g_SoundEffects.empty()) return;
  PlaySoundEffect(&g_SoundEffects.At(static_cast<int>(wParam)), 0);
}

// wParam is unsigned, so the one comparison with slot 4 also rejects a negative value that was
// cast to it.
void OnPlayBgmRequest(plat::WPARAM wParam, plat::LPARAM lParam, cProgressData& live, bool bWorldMapPair) {
  // The music manager's own operations do nothing while the music is off.
  if (wParam > static_cast<plat::WPARAM>(kStageSlot)) return;
  const int nSlot = static_cast<int>(wParam);
  int nBgm = 0;
  int bLoop = 0;
  int bForce = 1;
  if (nSlot == kStageSlot) {
    nBgm = static_cast<int>(lParam);
    bLoop = live.m_bBgmLoop;
    live.m_nBgmNo = nBgm;
  } else {
    nBgm = g_SystemData.m_SceneBgm.At(nSlot);
    bLoop = g_SystemData.m_SceneBgmLoop.At(nSlot);
    // Between the world map and its menu, either way, the tune goes on.
    if (nSlot == kWorldMapSlot && bWorldMapPair) bForce = 0;
  }
  // Only slot 4 treats number 0 as "stop the music"; by then the 0 is already kept in the live
  // record.
  if (nSlot == kStageSlot && nBgm == 0) {
    g_Bgm.StopBgm();
    return;
  }
  // Without any music entry the slot gets no file (an empty table cannot give entry 0).
  const char* szFile = g_Database.m_Bgm.empty() ? "" : g_Database.m_Bgm.At(nBgm).m_strFile.c_str();
  g_Bgm.SetBgmFile(nSlot, szFile);
  g_Bgm.PlayBgm(0, nSlot, bLoop, 0, bForce);
}

void ResetBgm() {
  g_Bgm.ReleaseBgm();
  if (g_OptionData.m_bBgm == 1) g_Bgm.SetBgmSlots(1, g_szBgmOgg, g_szBgmMid, kBgmSlots);
}
