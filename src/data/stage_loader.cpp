#include "data/stage_loader.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include "base/logs.h"
#include "base/main_window.h"
#include "base/paths.h"
#include "base/thread_object.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"

namespace {

std::atomic<STAGELOADHOOK> g_pfnStageLoadHook{nullptr};

// One load, shared by the asking thread and the loader thread (a loader that outlives the wait
// still has it).
struct STAGELOADJOB {
  std::string strPath;
  bool bReplay = false;
  cStageData stage;                // the stage as read; taken over only when whole
  std::atomic<bool> bStop{false};  // set by the asking thread
  std::atomic<bool> bDone{false};  // set by the loader last; the members below are then final
  bool bLoaded = false;
  bool bEnded = false;             // the load was ended before its end
};

// The loader's own queue holds WM_QUIT (cThread::Exit posts it).
bool QuitPosted() {
  plat::MSG msg;
  return plat::PeekMessage(&msg, plat::NULL_HWND, plat::WM_QUIT, plat::WM_QUIT, plat::PM_NOREMOVE) != 0;
}

bool LoadMustEnd(const STAGELOADJOB& job) {
  if (const STAGELOADHOOK pfn = g_pfnStageLoadHook.load()) pfn();
  return job.bStop.load() || plat::ThreadEndRequested() || QuitPosted();
}

// Marks the job done however the loader leaves (an end request unwinds it).
class cJobDone {
 public:
  explicit cJobDone(STAGELOADJOB& job) : m_job(job) {}
  ~cJobDone() { m_job.bDone.store(true, std::memory_order_release); }
  cJobDone(const cJobDone&) = delete;
  cJobDone& operator=(const cJobDone&) = delete;

 private:
  STAGELOADJOB& m_job;
};

unsigned StageLoaderProc(void* pArg) {
  const std::unique_ptr<std::shared_ptr<STAGELOADJOB>> pShared(static_cast<std::shared_ptr<STAGELOADJOB>*>(pArg));
  const std::shared_ptr<STAGELOADJOB> job = *pShared;
  const cJobDone done(*job);
  job->bEnded = true;  // until the read has run its course (an end request unwinds past this)
  bool bStopped = false;
  STAGELOADCONTROL control;
  control.fnStop = [&job, &bStopped] {
    bStopped = LoadMustEnd(*job);
    return bStopped;
  };
  control.bCheckEndMark = job->bReplay;
  std::unique_ptr<cRecordReader> r = OpenRecordRead(job->strPath.c_str());
  if (r) {
    if (r->Ok()) job->stage.LoadStage(*r, control);
    job->bLoaded = r->Ok();
    CloseRecordFile(r);
  }
  job->bEnded = bStopped;
  return 0;
}

// Whatever way the asking thread leaves the wait, the loader stops at its next record.
class cStopOnLeave {
 public:
  explicit cStopOnLeave(STAGELOADJOB& job) : m_job(job) {}
  ~cStopOnLeave() { m_job.bStop.store(true); }
  cStopOnLeave(const cStopOnLeave&) = delete;
  cStopOnLeave& operator=(const cStopOnLeave&) = delete;

 private:
  STAGELOADJOB& m_job;
};

enum class eWait { Done, Quit };

// Takes and dispatches the asking thread's messages until the loader is done.
eWait PumpUntilLoaded(const STAGELOADJOB& job) {
  while (!job.bDone.load(std::memory_order_acquire)) {
    plat::MSG msg;
    if (!plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
      plat::Sleep(0);
      continue;
    }
    if (msg.message == plat::WM_QUIT) {
      DebugLog("msg.message == WM_QUIT");
      // The loop that owns this thread still has to see it.
      plat::PostQuitMessage(static_cast<int>(msg.wParam));
      return eWait::Quit;
    }
    plat::TranslateMessage(&msg);
    plat::DispatchMessage(&msg);
  }
  return eWait::Done;
}

bool StartLoader(const std::shared_ptr<STAGELOADJOB>& job) {
  auto pArg = std::make_unique<std::shared_ptr<STAGELOADJOB>>(job);
  if (!thLoader.Start(StageLoaderProc, pArg.get())) return false;
  pArg.release();  // the loader owns it now
  return true;
}

}  // namespace

void SetStageLoadHook(STAGELOADHOOK pfnHook) { g_pfnStageLoadHook.store(pfnHook); }

bool IsReplayFileName(const char* szPath) {
  if (!szPath) return false;
  const char* szDot = std::strrchr(szPath, '.');
  if (!szDot) return false;
  static const char kReplayExt[] = "rpl4_";
  for (std::size_t i = 0; i + 1 < sizeof kReplayExt; ++i) {
    if (std::tolower(static_cast<unsigned char>(szDot[1 + i])) != kReplayExt[i]) return false;
  }
  return true;
}

int LoadStageForPlay(const char* szName, int bNumbered, cStageData* pStart, int bClose) {
  std::string strPath = szName ? szName : "";
  if (bNumbered && !FindNumberedFileStr(strPath, g_szExt[EXT_STAGE])) return 0;
  MakeRelativePathStr(strPath);
  const bool bReplay = IsReplayFileName(strPath.c_str());
  if (!bReplay && !CheckStageEndMark(strPath.c_str(), bClose)) return 0;

  g_StageData.m_bLoaded = 0;
  auto job = std::make_shared<STAGELOADJOB>();
  job->strPath = strPath;
  job->bReplay = bReplay;
  if (StartLoader(job)) {
    const cStopOnLeave stop(*job);
    const eWait wait = PumpUntilLoaded(*job);
    job->bStop.store(true);
    thLoader.Exit();
    if (wait == eWait::Quit) return 0;
  }
  // The loader has ended (or never ran): its results are final.
  const bool bDone = job->bDone.load(std::memory_order_acquire);
  const bool bLoaded = bDone && job->bLoaded;
  if (bDone && job->bEnded && !bLoaded) return 0;  // ended from elsewhere: the program is closing
  if (!bLoaded) {
    ErrorBoxF("ステージファイル %s の読み込みに失敗しました！", strPath.c_str());
    return 0;
  }

  g_StageData = std::move(job->stage);
  g_StageData.m_strPath = strPath;
  g_StageData.m_bLoaded = 1;
  if (!g_StageData.HasHero()) {
    ErrorBox("主人公が配置されていないのでプレイできません！");
    if (bClose) plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
    return 0;
  }
  if (pStart) g_StageData.MakeStartSnapshot(*pStart);
  return 1;
}
