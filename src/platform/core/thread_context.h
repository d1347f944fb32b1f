// Internal to the core module: the per-thread state behind message queues and thread control,
// and the registry of threads and windows.
//
// Lock order: Registry::mu before ThreadContext::mu; never two ThreadContext locks at once.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include "platform/core/win_types.h"

namespace plat::detail {

struct ThreadContext;

// A cross-thread SendMessage waiting for the owner of the window.
struct PendingSend {
  HWND hwnd;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<ThreadContext> sender;
  std::atomic<bool> cancelled{false};  // the sender stopped waiting (it was told to end)
  bool done = false;                   // guarded by sender->mu
  LRESULT result = 0;                  // guarded by sender->mu
};

// What a thread is blocked in, for tests that must act while it waits.
enum class WaitKind { None, Suspended, Sleep, Message, Send };

struct ThreadContext {
  explicit ThreadContext(DWORD threadId) : id(threadId) {}
  const DWORD id;

  std::mutex mu;
  std::condition_variable cv;
  // Everything below is guarded by mu.
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<PendingSend>> sends;
  bool quitPending = false;
  int quitCode = 0;
  bool abandoned = false;  // AbandonSends: sends to this thread return 0
  bool closed = false;     // the thread has ended: nothing is queued any more
  bool endRequested = false;
  DWORD suspendCount = 0;
  WaitKind waiting = WaitKind::None;
  std::uint64_t generation = 0;  // bumped by every change a waiter may care about
};

struct WindowEntry {
  WNDPROC proc = nullptr;
  std::shared_ptr<ThreadContext> owner;
  bool destroying = false;
};

struct Registry {
  std::mutex mu;
  std::unordered_map<DWORD, std::shared_ptr<ThreadContext>> threads;
  std::unordered_map<std::uint32_t, WindowEntry> windows;
  DWORD nextThreadId = 1;
  std::uint32_t nextWindowId = 1;
};

// Never destroyed, so detached threads may still use it while the process ends.
Registry& TheRegistry();

// The calling thread's context; made and registered on first use.
std::shared_ptr<ThreadContext> CurrentContext();
// For BeginThread: a registered context for a thread that does not run yet.
std::shared_ptr<ThreadContext> NewContext();
// Run on the new thread before its procedure.
void AttachToCurrentThread(std::shared_ptr<ThreadContext> ctx);
// Unregisters the context, invalidates its windows, drops its queue and answers waiting sends with 0.
void CloseContext(const std::shared_ptr<ThreadContext>& ctx);

// Call with ctx.mu held through lk.
void Wake(ThreadContext& ctx);
// Throws ThreadEnded when the thread was told to end; blocks while it is suspended.
void CheckControl(ThreadContext& ctx, std::unique_lock<std::mutex>& lk);
// Blocks until the generation changes or the thread is told to end.
void WaitForChange(ThreadContext& ctx, std::unique_lock<std::mutex>& lk, WaitKind kind);
// Hands the result to the waiting sender.
void CompleteSend(PendingSend& send, LRESULT result);

// For tests: what thread `threadId` is blocked in (None when it runs or does not exist).
WaitKind CurrentWait(DWORD threadId);

}  // namespace plat::detail
