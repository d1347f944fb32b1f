#include "base/thread_object.h"

#include <memory>
#include "base/fault_guard.h"
#include "base/logs.h"
#include "platform/core/messages.h"

cThread thGame;
cThread thPause;
cThread thRanking;
cThread thLoader;

namespace {

constexpr plat::DWORD kCallFailed = static_cast<plat::DWORD>(-1);
constexpr int kTerminateRound = 200;
// A thread that ignores its end flag (it never calls into the platform layer) is left running after
// this many further 1 ms rounds (2 s at least); the process ends after the normal shut-down.
constexpr int kGiveUpRound = kTerminateRound + 2000;
constexpr int kResumeAttempts = 1000;

struct StartInfo {
  plat::THREAD_START_ROUTINE proc;
  void* arg;
};

unsigned GuardedEntry(void* pInfo) {
  const std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(pInfo));
  unsigned nResult = 0;
  RunGuarded("thread", [&] { nResult = info->proc(info->arg); });
  return nResult;
}

}  // namespace

cThread::~cThread() { Exit(); }

int cThread::Start(plat::THREAD_START_ROUTINE proc, void* arg) {
  auto info = std::make_unique<StartInfo>(StartInfo{proc, arg});
  plat::DWORD nId = 0;
  plat::ThreadHandle hThread = plat::BeginThread(GuardedEntry, info.get(), &nId);
  std::lock_guard lock(m_Mutex);
  if (!hThread) {
    m_hThread = plat::ThreadHandle();
    return 0;
  }
  info.release();  // the thread owns it now
  m_nThreadId = nId;
  m_hThread = std::move(hThread);
  return 1;
}

bool cThread::HasThread() const {
  std::lock_guard lock(m_Mutex);
  return static_cast<bool>(m_hThread);
}

bool cThread::IsRunning() const {
  std::lock_guard lock(m_Mutex);
  return m_hThread && plat::IsThreadRunning(m_hThread);
}

void cThread::CloseHandle() {
  plat::ThreadHandle hThread;
  {
    std::lock_guard lock(m_Mutex);
    hThread = std::move(m_hThread);
  }
  hThread.Close();  // outside the lock: joining must not hold up the other callers
}

void cThread::WaitClose() {
  while (IsRunning()) plat::Sleep(1);
  CloseHandle();
}

bool cThread::Suspend() {
  std::lock_guard lock(m_Mutex);
  if (!m_hThread) return true;
  return plat::SuspendThread(m_hThread) != kCallFailed;
}

bool cThread::Resume() {
  std::lock_guard lock(m_Mutex);
  if (!m_hThread) return true;
  return plat::ResumeThread(m_hThread) != kCallFailed;
}

void cThread::ResumeToEnd() {
  // A resume fails only for a thread that has ended; retry while it still runs.
  for (int i = 0; i < kResumeAttempts; ++i) {
    std::lock_guard lock(m_Mutex);
    if (!m_hThread) return;
    if (plat::ResumeThread(m_hThread) != kCallFailed) return;
    if (!plat::IsThreadRunning(m_hThread)) return;
  }
}

void cThread::Terminate() {
  std::lock_guard lock(m_Mutex);
  if (m_hThread) plat::TerminateThread(m_hThread, 0);
}

void cThread::Exit() {
  if (!HasThread()) return;
  ResumeToEnd();
  DebugLog("Exit A");
  plat::PostThreadMessage(m_nThreadId, plat::WM_QUIT, 0, 0);
  DebugLog("Exit B");
  DebugLog("Exit C");
  for (int nRound = 1; IsRunning(); ++nRound) {
    plat::Sleep(1);
    plat::PostThreadMessage(m_nThreadId, plat::WM_QUIT, 0, 0);
    if (nRound > kGiveUpRound) {
      DebugLog("Exit: the thread does not end; it is left running");
      break;
    }
    if (nRound >= kTerminateRound) Terminate();
  }
  DebugLog("Exit D");
  CloseHandle();
  DebugLog("Exit E");
}
