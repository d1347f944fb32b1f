// Thread objects: one worker thread each, started, waited for, suspended, resumed and ended from
// outside.
#pragma once
#include <atomic>
#include <mutex>
#include "platform/core/threads.h"
#include "platform/core/win_types.h"

class cThread {
 public:
  cThread() = default;
  ~cThread();
  cThread(const cThread&) = delete;
  cThread& operator=(const cThread&) = delete;

  // Starts proc(arg) inside the fault guard; 0 when the thread could not be started.
  int Start(plat::THREAD_START_ROUTINE proc, void* arg);
  // Polls every millisecond until the thread has ended, then closes the handle.
  void WaitClose();
  // Without a thread: true. Otherwise false only when the call fails.
  bool Suspend();
  bool Resume();
  // Ends the thread: WM_QUIT every millisecond, and from the 200th round on its end flag as well
  // (plat::TerminateThread). A thread that still runs 2 s after that is left running (detached).
  void Exit();
  // True while the object has a thread handle (a running thread, or one not yet closed).
  bool HasThread() const;

  // The id of the last thread started; 0 before.
  std::atomic<plat::DWORD> m_nThreadId{0};

 private:
  bool IsRunning() const;  // an empty handle counts as ended
  void CloseHandle();      // the one caller that takes the handle joins (or detaches) the thread
  void ResumeToEnd();
  void Terminate();

  mutable std::mutex m_Mutex;
  // Guarded by m_Mutex: whoever takes the handle out of it closes (joins) the thread.
  plat::ThreadHandle m_hThread;
};

extern cThread thGame;
extern cThread thPause;
extern cThread thRanking;
extern cThread thLoader;
