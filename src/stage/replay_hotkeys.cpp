/*
 * Lets the player save a replay by key while a stage or modal loop runs. CheckReplayHotkeys is
 * polled once per frame, picks the current or previous replay, and holds the calling thread until
 * the save dialog is done. A nonzero result tells the caller to drop the frame.
 */
#include "stage/replay_hotkeys.h"

#include "base/main_window.h"
#include "base/user_messages.h"
#include "data/replay_data.h"
#include "data/system_data.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "scene/scene.h"
#include "sound/sound_requests.h"

namespace {

constexpr int kTitleChoiceReplay = 4;
constexpr int kRefusalCooldown = 60;
constexpr int kSeDecide = 1;
constexpr int kSeRefused = 3;

int g_nReplayKeyCooldown = 0;

// The high bit means down now.
bool KeyDown(int nKey) { return (plat::GetAsyncKeyState(nKey) & 0x8000) != 0; }

}  // namespace

void ResetReplayHotkeyCooldown() { g_nReplayKeyCooldown = 0; }

int CheckReplayHotkeys() {
  if (g_nTitleChoice == kTitleChoiceReplay || !g_SystemData.m_bRecordReplay) return 0;
  // Counts calls, not time, and runs down with no key pressed. A held key thus repeats the refusal
  // sound every 60 calls.
  if (g_nReplayKeyCooldown > 0) --g_nReplayKeyCooldown;
  plat::WPARAM wWhich = 0;
  const cReplayData* pReplay = nullptr;
  if (KeyDown(plat::VK_F1)) {
    pReplay = &g_Replay;
  } else if (KeyDown(plat::VK_F1 + 1)) {
    pReplay = &g_PrevReplay;
    wWhich = 1;
  } else {
    return 0;
  }
  if (pReplay->m_DirValue.empty()) {
    if (g_nReplayKeyCooldown <= 0) {
      RequestSE(kSeRefused);
      g_nReplayKeyCooldown = kRefusalCooldown;
    }
    return 0;
  }
  RequestSE(kSeDecide);
  // Cleared before the message goes out, or the handler's completion could be overwritten.
  g_bDlgDone = 0;
  plat::SendMessage(g_hWnd.load(), UM_SAVEREPLAY, wWhich, 0);
  while (!g_bDlgDone.load() && g_hWnd.load() != plat::NULL_HWND) plat::Sleep(1);
  return 1;
}
