// Threads with cooperative ending.
//
// TerminateThread cannot kill a thread safely here: it sets the thread's end flag, and every
// blocking call of this layer (Sleep, GetMessage, WaitMessage, SendMessage, a suspended thread's
// wait) and PeekMessage throw ThreadEnded in that thread, which unwinds it to its entry. A thread
// that never calls into this layer is left running; the process ends after the normal shut-down.
// Suspension is a counter checked at those same calls.
#pragma once
#include <memory>
#include <mutex>
#include "platform/core/win_types.h"

namespace plat {

struct ThreadEnded {};  // thrown inside a thread that was told to end; caught at its entry

using THREAD_START_ROUTINE = unsigned (*)(void*);

class ThreadState;  // shared by the handle and the running thread

// An owned handle to a started thread. Closing (or destroying) the handle detaches a thread that
// still runs and joins one that has ended. A handle may be queried and closed from several threads
// at once: the join or detach happens once, under the thread's lock.
class ThreadHandle {
 public:
  ThreadHandle() = default;
  explicit ThreadHandle(std::shared_ptr<ThreadState> state);
  ThreadHandle(ThreadHandle&& other) noexcept;
  ThreadHandle& operator=(ThreadHandle&& other) noexcept;
  ~ThreadHandle();
  explicit operator bool() const;
  void Close();
  // A share of the thread's state (null when closed); it stays valid after a concurrent Close.
  std::shared_ptr<ThreadState> get() const;

 private:
  mutable std::mutex mu_;
  std::shared_ptr<ThreadState> state_;
};

// Starts `proc(arg)` on a new thread whose message queue exists before it runs. Empty handle on
// failure. Exceptions escaping `proc` other than ThreadEnded are caught, written to stderr as
// "thread ended by exception: <what>" and end the thread with exit code 0.
ThreadHandle BeginThread(THREAD_START_ROUTINE proc, void* arg, DWORD* threadId);
// Zero-timeout wait: true while the thread has not ended (false for an empty handle).
bool IsThreadRunning(const ThreadHandle& h);
// Waits up to ms milliseconds (INFINITE allowed); true when the thread has ended or there is none.
bool WaitForThread(const ThreadHandle& h, DWORD ms);
// Both return the previous suspend count, or (DWORD)-1 on failure (no thread, or it has ended: a
// loop that resumes until it succeeds must stop when the thread has ended). Resuming a thread that
// is not suspended returns 0 and changes nothing.
DWORD SuspendThread(const ThreadHandle& h);
DWORD ResumeThread(const ThreadHandle& h);
// Sets the end flag (see above). FALSE for an empty handle.
BOOL TerminateThread(const ThreadHandle& h, DWORD exitCode);
// The calling thread's end flag; true after TerminateThread on it.
bool ThreadEndRequested();

// Ends early (throwing ThreadEnded) when the thread is told to end. 0 yields; INFINITE sleeps until then.
void Sleep(DWORD ms);

}  // namespace plat
