#include "stage/modal_loop.h"

#include <climits>
#include <mutex>
#include <utility>

#include "base/key_input.h"
#include "base/main_window.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/system_data.h"
#include "dd/dd_types.h"
#include "platform/core/clock.h"
#include "platform/core/messages.h"
#include "scene/player_file_drawing.h"
#include "stage/replay_hotkeys.h"
#include "stage/stage_scene.h"

namespace {

constexpr std::uint16_t kDecide = 1;
constexpr std::uint16_t kGenreButton = 8;
constexpr int kSeDecide = 1;
constexpr int kSeGenre = 6;
constexpr int kSeMessageClosed = 12;
constexpr int kKindMessage = 1;
constexpr plat::DWORD kQuitFallbackMs = 2000;
constexpr int kRankingX = 184;
constexpr int kRankingY = 64;

ModalRunner& InstalledRunner() {
  static ModalRunner s_fnRun;
  return s_fnRun;
}

// The active modal loop, guarded with the end request it receives.
std::mutex s_ActiveMutex;
cModalLoopScope* s_pActive = nullptr;

void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

// A WM_QUIT the inline loop took belongs to the game thread's own loop: it goes back in the queue.
void RepostQuit(const plat::MSG& msg) {
  plat::PostThreadMessage(plat::GetCurrentThreadId(), plat::WM_QUIT, msg.wParam, msg.lParam);
}

// Takes one message: 1 nothing waiting, 0 another message (dropped), -1 WM_QUIT (put back).
int PumpOne() {
  plat::MSG msg;
  if (!plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) return 1;
  if (msg.message != plat::WM_QUIT) return 0;
  RepostQuit(msg);
  return -1;
}

// The draw keeps the characters whose death it showed while a sub-loop runs.
class cKeepDeadCharas {
 public:
  explicit cKeepDeadCharas(cStageScene& scene) : m_Scene(scene), m_bSaved(scene.m_bKeepDeadCharas) {
    m_Scene.m_bKeepDeadCharas = 1;
  }
  ~cKeepDeadCharas() { m_Scene.m_bKeepDeadCharas = m_bSaved; }
  cKeepDeadCharas(const cKeepDeadCharas&) = delete;
  cKeepDeadCharas& operator=(const cKeepDeadCharas&) = delete;

 private:
  cStageScene& m_Scene;
  int m_bSaved;
};

// nFrames -= 1, stopping at INT_MIN.
void CountDown(int& nFrames) {
  if (nFrames > INT_MIN) --nFrames;
}

// The frame services' part of a loop frame: the wait, the restore, the input.
void BeginFrame(cModalFrame& frame, cArray<cKeyInput>& input) {
  frame.WaitFrame();
  if (frame.RestoreLostSurfaces() == 0) PostClose();
  frame.ReadInput(input);
}

// The modal loop's state between its frames.
struct cModalRun {
  cStageScene& scene;
  cModalFrame& frame;
  cArray<cKeyInput> input;  // the private copy: the play state's histories stay as they are
  bool bHeldAtStart = false;
  int nRecorded = 0;  // frames in the copy's history
};

// Decide pressed now and not held in the previous frame. The first frame has no previous one in
// the cleared history: there a decide held when the loop began counts as held before.
bool IsDecidePressed(const cModalRun& run) {
  const cKeyInput& keys = run.input.At(0);
  const bool bHeldBefore =
      run.nRecorded == 1 ? run.bHeldAtStart : (keys.GetHistoryWord(1, 1) & kDecide) != 0;
  return (keys.m_wButton & kDecide) != 0 && !bHeldBefore;
}

// One frame of the modal loop; false when the request has ended (that pass draws nothing).
bool RunModalFrame(cModalRun& run) {
  BeginFrame(run.frame, run.input);
  cKeyInput& keys = run.input.At(0);
  keys.RecordHistory();
  ++run.nRecorded;
  keys.UpdateButtons(0);
  if (CheckReplayHotkeys()) return true;
  MODALREQUEST& request = run.scene.m_Modal;
  if (request.nDelay > 0) {
    --request.nDelay;
  } else if (request.bWaitDecide == 0) {
    CountDown(request.nFrames);
    if (request.nFrames < 0) return false;
  } else if (IsDecidePressed(run)) {
    run.scene.PlaySE(request.nKind == kKindMessage ? kSeMessageClosed : kSeDecide);
    run.scene.m_bHoldDecide = 1;
    return false;
  }
  run.scene.Draw(0, 1, 0, 1);
  run.frame.PresentFrame();
  return true;
}

// The entry of m_RankPos for a table, -1 when there is none.
int RankMark(const cStageScene& scene, int nTable) {
  return nTable >= 0 && static_cast<std::size_t>(nTable) < scene.m_RankPos.size()
             ? scene.m_RankPos[static_cast<std::size_t>(nTable)]
             : -1;
}

}  // namespace

ModalRunner SetModalRunner(ModalRunner fnRun) { return std::exchange(InstalledRunner(), std::move(fnRun)); }

cInstalled<cModalFrame>& ModalFrame() {
  static cInstalled<cModalFrame> s_Frame;
  return s_Frame;
}

cModalLoopScope::cModalLoopScope(std::atomic<int>& bQuit) : m_bQuit(bQuit) {
  std::lock_guard lock(s_ActiveMutex);
  m_pOuter = s_pActive;
  s_pActive = this;
}

cModalLoopScope::~cModalLoopScope() {
  std::lock_guard lock(s_ActiveMutex);
  s_pActive = m_pOuter;
}

bool EndModalLoopOnClose() {
  std::lock_guard lock(s_ActiveMutex);
  if (!s_pActive) return false;
  s_pActive->m_bQuit = 1;
  s_pActive->m_bEnd = true;
  return true;
}

bool IsModalLoopActive() {
  std::lock_guard lock(s_ActiveMutex);
  return s_pActive != nullptr;
}

void cStageScene::RunModalLoop() {
  if (const ModalRunner& fnRun = InstalledRunner()) {
    fnRun(*this);
    return;
  }
  ModalLoopProc(*this);
}

void cStageScene::RunRankingLoop() { RankingLoopProc(*this); }

int ModalLoopProc(cStageScene& scene) {
  if (scene.m_bQuit) return 0;
  cModalFrame& frame = ModalFrame().Get();
  if (!frame.HasFrames() || g_KeyInput.empty()) return 1;
  cModalRun run{scene, frame, g_KeyInput};
  run.bHeldAtStart = (g_KeyInput[0].m_wButton & kDecide) != 0 || scene.m_bHoldDecide != 0;
  cKeyInput& keys = run.input[0];
  keys.ClearHistory();
  keys.ResetKeyHistories();
  keys.ClearDirection();
  keys.ClearButtons();
  const cModalLoopScope scope(scene.m_bQuit);
  const cKeepDeadCharas keep(scene);
  bool bQuitNoted = false;
  plat::DWORD nQuitStart = 0;
  for (;;) {
    const int nPumped = PumpOne();
    if (nPumped < 0) break;
    if (nPumped == 0) continue;
    if (scope.EndRequested()) break;
    if (!frame.IsAppActive()) {
      frame.Idle();
      continue;
    }
    if (scene.m_bQuit) {
      // The close's end request did not reach the loop: it ends on its own after a while.
      const plat::DWORD nNow = plat::timeGetTime();
      if (!bQuitNoted) {
        bQuitNoted = true;
        nQuitStart = nNow;
      } else if (nNow - nQuitStart >= kQuitFallbackMs) {
        break;
      }
      frame.Idle();
      continue;
    }
    if (!RunModalFrame(run)) break;
  }
  return 1;
}

int RankingLoopProc(cStageScene& scene) {
  g_LiveProgress.StepRankingGenre(g_nPlayMode, 0);
  cModalFrame& frame = ModalFrame().Get();
  if (!frame.HasFrames() || g_KeyInput.empty()) return 1;
  const cKeepDeadCharas keep(scene);
  for (;;) {
    const int nPumped = PumpOne();
    if (nPumped < 0) return 1;
    if (nPumped == 0) continue;
    if (!frame.IsAppActive()) {
      frame.Idle();
      continue;
    }
    BeginFrame(frame, g_KeyInput);
    cKeyInput& keys = g_KeyInput[0];
    keys.UpdateButtons(0);
    keys.UpdateRepeat();
    if (keys.m_wButton & kDecide) break;
    if ((keys.m_wButton & kGenreButton) && g_SystemData.CountSetFlags(g_nPlayMode) > 1) {
      scene.PlaySE(kSeGenre);
      g_LiveProgress.StepRankingGenre(g_nPlayMode, 1);
    }
    scene.Draw(0, 1, 0, 1);
    const int nTable = g_LiveProgress.m_nRankingGenre;
    DrawRankingTable(g_RankFile, &BackBuffer, kRankingX, kRankingY, nTable, RankMark(scene, nTable));
    frame.PresentFrame();
  }
  scene.PlaySE(kSeDecide);
  return 1;
}
