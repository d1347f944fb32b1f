/*
 * Runs threads that can be suspended, resumed and ended cooperatively. BeginThread registers a
 * context, starts the thread and returns a handle; the handle and the running thread share one
 * ThreadState, which records the end and owns the std::thread. Suspend and terminate requests only
 * change fields of the context, and the target acts on them when it next reaches CheckControl, in
 * a message call or in Sleep. An end request surfaces there as a ThreadEnded exception that
 * unwinds to RunThread.
 */
#include "platform/core/threads.h"

// No <chrono>: its C++20 unit suffixes cannot be written in the CP932 execution character set;
// <condition_variable> brings the duration types.

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>
#include "platform/core/thread_context.h"

namespace plat {

class ThreadState {
 public:
  explicit ThreadState(std::shared_ptr<detail::ThreadContext> context) : ctx(std::move(context)) {}
  ThreadState(const ThreadState&) = delete;
  ThreadState& operator=(const ThreadState&) = delete;
  ~ThreadState() {
    // The handle releases the thread first; should it not have, detach rather than terminate.
    if (thread_.joinable()) thread_.detach();
  }

  void Start(std::thread thread) {
    // The new thread may already be running, or even have ended, before it is stored here.
    std::lock_guard lk(mu_);
    thread_ = std::move(thread);
  }

  void MarkEnded() {
    {
      std::lock_guard lk(mu_);
      ended_ = true;
    }
    endedCv_.notify_all();
  }

  bool WaitEnded(DWORD ms) {
    std::unique_lock lk(mu_);
    if (ms == INFINITE) {
      endedCv_.wait(lk, [&] { return ended_; });
      return true;
    }
    // With ms 0 this only polls the flag.
    return endedCv_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return ended_; });
  }

  // Joins an ended thread, detaches a running one; once, whoever comes first.
  void Release() noexcept {
    std::lock_guard lk(mu_);
    if (!thread_.joinable()) return;
    try {
      // Joining under mu_ cannot deadlock: once ended_ is seen, MarkEnded has no further need of
      // the lock. A thread that releases its own handle is detached, because it cannot join
      // itself.
      if (ended_ && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
      else
        thread_.detach();
    } catch (const std::system_error&) {
    }
  }

  const std::shared_ptr<detail::ThreadContext> ctx;

 private:
  std::mutex mu_;
  std::condition_variable endedCv_;
  bool ended_ = false;
  std::thread thread_;
};

namespace {

void RunThread(ThreadState& state, THREAD_START_ROUTINE proc, void* arg) {
  // Must come before the procedure; otherwise its first message call would register a second
  // context, and requests made through the handle would miss it.
  detail::AttachToCurrentThread(state.ctx);
  try {
    proc(arg);
  } catch (const ThreadEnded&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "thread ended by exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "thread ended by exception: unknown\n");
  }
  // Closing comes before MarkEnded, so whoever sees the thread as ended also finds its windows
  // gone and its waiting senders answered.
  detail::CloseContext(state.ctx);
  state.MarkEnded();
}

}  // namespace

ThreadHandle::ThreadHandle(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}

ThreadHandle::ThreadHandle(ThreadHandle&& other) noexcept {
  std::lock_guard lk(other.mu_);
  state_ = std::move(other.state_);
}

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
  if (this == &other) return *this;
  // The state passes through a local so that only one handle's mutex is held at a time; two
  // threads assigning a pair of handles to each other cannot deadlock.
  std::shared_ptr<ThreadState> incoming;
  {
    std::lock_guard lk(other.mu_);
    incoming = std::move(other.state_);
  }
  std::shared_ptr<ThreadState> old;
  {
    std::lock_guard lk(mu_);
    old = std::exchange(state_, std::move(incoming));
  }
  // Release may join, so it runs after the handle's lock is dropped.
  if (old) old->Release();
  return *this;
}

ThreadHandle::~ThreadHandle() { Close(); }

ThreadHandle::operator bool() const {
  std::lock_guard lk(mu_);
  return state_ != nullptr;
}

void ThreadHandle::Close() {
  std::shared_ptr<ThreadState> state;
  {
    std::lock_guard lk(mu_);
    state = std::move(state_);
  }
  if (state) state->Release();
}

std::shared_ptr<ThreadState> ThreadHandle::get() const {
  std::lock_guard lk(mu_);
  return state_;
}

ThreadHandle BeginThread(THREAD_START_ROUTINE proc, void* arg, DWORD* threadId) {
  if (!proc) return {};
  std::shared_ptr<detail::ThreadContext> ctx = detail::NewContext();
  auto state = std::make_shared<ThreadState>(ctx);
  try {
    // The lambda holds its own reference to the state, so the thread can outlive a closed handle.
    state->Start(std::thread([state, proc, arg] { RunThread(*state, proc, arg); }));
  } catch (const std::system_error&) {
    // No thread will run to close the context, so its registration is undone here.
    detail::CloseContext(ctx);
    return {};
  }
  if (threadId) *threadId = ctx->id;
  return ThreadHandle(std::move(state));
}

bool IsThreadRunning(const ThreadHandle& h) { return !WaitForThread(h, 0); }

bool WaitForThread(const ThreadHandle& h, DWORD ms) {
  const std::shared_ptr<ThreadState> state = h.get();
  // An empty handle counts as ended, which makes IsThreadRunning false for it.
  return !state || state->WaitEnded(ms);
}

DWORD SuspendThread(const ThreadHandle& h) {
  const std::shared_ptr<ThreadState> state = h.get();
  if (!state) return static_cast<DWORD>(-1);
  detail::ThreadContext& ctx = *state->ctx;
  std::lock_guard lk(ctx.mu);
  if (ctx.closed) return static_cast<DWORD>(-1);
  // Returns the count before this call. The target is not interrupted: it keeps running until its
  // next CheckControl.
  return ctx.suspendCount++;
}

DWORD ResumeThread(const ThreadHandle& h) {
  const std::shared_ptr<ThreadState> state = h.get();
  if (!state) return static_cast<DWORD>(-1);
  detail::ThreadContext& ctx = *state->ctx;
  std::lock_guard lk(ctx.mu);
  if (ctx.closed) return static_cast<DWORD>(-1);
  const DWORD previous = ctx.suspendCount;
  // Suspensions nest: after two suspends the first resume returns 2 and leaves the thread stopped,
  // the second returns 1 and wakes it.
  if (previous > 0 && --ctx.suspendCount == 0) detail::Wake(ctx);
  return previous;
}

BOOL TerminateThread(const ThreadHandle& h, DWORD /*exitCode*/) {
  const std::shared_ptr<ThreadState> state = h.get();
  if (!state) return FALSE;
  detail::ThreadContext& ctx = *state->ctx;
  std::lock_guard lk(ctx.mu);
  // Stays set for good, so if the procedure catches ThreadEnded and goes on, its next checked call
  // throws again.
  ctx.endRequested = true;
  detail::Wake(ctx);
  return TRUE;
}

bool ThreadEndRequested() {
  const std::shared_ptr<detail::ThreadContext> self = detail::CurrentContext();
  std::lock_guard lk(self->mu);
  // Lets a long computation that makes no blocking call notice the request and return by itself.
  return self->endRequested;
}

void Sleep(DWORD ms) {
  const std::shared_ptr<detail::ThreadContext> self = detail::CurrentContext();
  std::unique_lock lk(self->mu);
  detail::CheckControl(*self, lk);
  if (ms == 0) {
    lk.unlock();
    std::this_thread::yield();
    return;
  }
  // Only an end request cuts the sleep short. Posts and sends wake the condition variable too, but
  // the predicate sends the thread back to wait, and queued sends are not served meanwhile.
  const auto told = [&] { return self->endRequested; };
  self->waiting = detail::WaitKind::Sleep;
  if (ms == INFINITE)
    self->cv.wait(lk, told);
  else
    self->cv.wait_for(lk, std::chrono::milliseconds(ms), told);
  self->waiting = detail::WaitKind::None;
  // Throws if an end request cut the sleep short, and takes up a suspension that was requested
  // during it.
  detail::CheckControl(*self, lk);
}

}  // namespace plat
