/*
 * Implements window handles and per-thread message queues on top of the shared registry and the
 * thread contexts. A post looks up the window or thread, appends to the owner's queue and wakes
 * it. A send from another thread queues a shared PendingSend and blocks until the owner has
 * completed it. The owner serves such sends whenever it peeks, gets or waits for messages, or is
 * itself blocked in a send. Window procedures are called with no lock held, because they may call
 * back into these functions.
 */
#include "platform/core/messages.h"

#include <algorithm>
#include <utility>
#include "platform/core/clock.h"
#include "platform/core/thread_context.h"

namespace plat {
namespace {

using detail::PendingSend;
using detail::Registry;
using detail::ThreadContext;
using detail::TheRegistry;

// Completes a taken send when its handling ends, also by an exception (then with 0).
class SendCompletion {
 public:
  explicit SendCompletion(PendingSend& send) : send_(send) {}
  SendCompletion(const SendCompletion&) = delete;
  SendCompletion& operator=(const SendCompletion&) = delete;
  ~SendCompletion() { detail::CompleteSend(send_, result_); }
  void SetResult(LRESULT result) { result_ = result; }

 private:
  PendingSend& send_;
  LRESULT result_ = 0;
};

// Copies the procedure out under the registry lock, so the caller can run it after the lock is
// gone.
WNDPROC WindowProcOf(HWND hWnd) {
  Registry& reg = TheRegistry();
  std::lock_guard lk(reg.mu);
  const auto it = reg.windows.find(hWnd.id);
  return it == reg.windows.end() ? nullptr : it->second.proc;
}

LRESULT CallWindowProcOf(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const WNDPROC proc = WindowProcOf(hWnd);
  return proc ? proc(hWnd, msg, wParam, lParam) : 0;
}

// Runs every send queued for the calling thread. Returns with lk held, except when a procedure
// throws.
void HandleSends(ThreadContext& self, std::unique_lock<std::mutex>& lk) {
  while (!self.sends.empty()) {
    // The entry leaves the queue before the lock is dropped, so a procedure that pumps messages
    // itself does not run the same send again. The local pointer keeps it alive even if the sender
    // gives up.
    std::shared_ptr<PendingSend> send = std::move(self.sends.front());
    self.sends.pop_front();
    // Both the procedure and CompleteSend lock a context's mutex, so this thread's own must be
    // free here. The inner block ends, and so answers the sender, before the lock is taken again.
    lk.unlock();
    {
      SendCompletion completion(*send);
      // A cancelled send skips the procedure but is still completed, with 0.
      if (!send->cancelled.load(std::memory_order_acquire))
        completion.SetResult(CallWindowProcOf(send->hwnd, send->msg, send->wParam, send->lParam));
    }
    lk.lock();
  }
}

bool Matches(const MSG& m, HWND hWnd, UINT msgMin, UINT msgMax) {
  // A thread message has a null hwnd, so it never passes a filter that names a window.
  if (hWnd && m.hwnd != hWnd) return false;
  if (msgMin == 0 && msgMax == 0) return true;
  // Both ends are included: 5..7 accepts 5, 6 and 7. A minimum above the maximum accepts nothing.
  return m.message >= msgMin && m.message <= msgMax;
}

// The first posted message that passes the filter; WM_QUIT of PostQuitMessage once nothing else does.
bool TakePosted(ThreadContext& self, MSG* out, HWND hWnd, UINT msgMin, UINT msgMax, bool remove) {
  const auto it = std::find_if(self.posted.begin(), self.posted.end(),
                               [&](const MSG& m) { return Matches(m, hWnd, msgMin, msgMax); });
  if (it != self.posted.end()) {
    *out = *it;
    if (remove) self.posted.erase(it);
    return true;
  }
  // The quit request is a flag and not a queue entry, so it waits behind matching posts, and two
  // PostQuitMessage calls before it is taken yield one WM_QUIT with the later code.
  if (self.quitPending) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(self.quitCode);
    out->time = timeGetTime();
    if (remove) self.quitPending = false;
    return true;
  }
  return false;
}

// Call with the owner's lock held.
BOOL Enqueue(ThreadContext& owner, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (owner.closed || owner.posted.size() >= static_cast<std::size_t>(kMaxQueuedMessages)) return FALSE;
  MSG m;
  m.hwnd = hWnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = timeGetTime();
  owner.posted.push_back(m);
  detail::Wake(owner);
  return TRUE;
}

}  // namespace

HWND CreateWindowHandle(WNDPROC proc) {
  if (!proc) return NULL_HWND;
  std::shared_ptr<ThreadContext> self = detail::CurrentContext();
  Registry& reg = TheRegistry();
  std::lock_guard lk(reg.mu);
  std::uint32_t id = reg.nextWindowId++;
  // Skips 0 when the 32-bit counter wraps, so that no window gets the id 0.
  if (id == 0) id = reg.nextWindowId++;
  reg.windows.emplace(id, detail::WindowEntry{proc, std::move(self), false});
  return HWND{id};
}

BOOL DestroyWindow(HWND hWnd) {
  std::shared_ptr<ThreadContext> owner;
  WNDPROC proc = nullptr;
  Registry& reg = TheRegistry();
  {
    std::lock_guard lk(reg.mu);
    const auto it = reg.windows.find(hWnd.id);
    if (it == reg.windows.end() || it->second.destroying) return FALSE;
    // The entry stays registered while WM_DESTROY is handled, so the procedure can still be
    // reached. The flag makes a second DestroyWindow, such as one from inside that handler, return
    // FALSE.
    it->second.destroying = true;
    owner = it->second.owner;
    proc = it->second.proc;
  }
  // Invalidate even when the procedure throws.
  class Invalidate {
   public:
    Invalidate(Registry& registry, HWND window, ThreadContext& ownerCtx)
        : reg_(registry), hWnd_(window), owner_(ownerCtx) {}
    Invalidate(const Invalidate&) = delete;
    Invalidate& operator=(const Invalidate&) = delete;
    ~Invalidate() {
      std::lock_guard lk(reg_.mu);
      // Erasing the window before purging the queue, under one registry lock, means that
      // PostMessage cannot slip in a message for the dead handle afterwards.
      reg_.windows.erase(hWnd_.id);
      std::lock_guard ownerLock(owner_.mu);
      std::erase_if(owner_.posted, [&](const MSG& m) { return m.hwnd == hWnd_; });
    }

   private:
    Registry& reg_;
    HWND hWnd_;
    ThreadContext& owner_;
  } invalidate(reg, hWnd, *owner);
  if (owner == detail::CurrentContext())
    proc(hWnd, WM_DESTROY, 0, 0);
  else
    SendMessage(hWnd, WM_DESTROY, 0, 0);
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return WindowProcOf(hWnd) != nullptr; }

DWORD GetWindowThreadId(HWND hWnd) {
  Registry& reg = TheRegistry();
  std::lock_guard lk(reg.mu);
  const auto it = reg.windows.find(hWnd.id);
  return it == reg.windows.end() ? 0 : it->second.owner->id;
}

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hWnd) return FALSE;
  Registry& reg = TheRegistry();
  std::lock_guard lk(reg.mu);
  const auto it = reg.windows.find(hWnd.id);
  if (it == reg.windows.end()) return FALSE;
  ThreadContext& owner = *it->second.owner;
  // The registry lock is still held here, so the window cannot be destroyed between the lookup and
  // the enqueue.
  std::lock_guard ownerLock(owner.mu);
  return Enqueue(owner, hWnd, msg, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  Registry& reg = TheRegistry();
  std::lock_guard lk(reg.mu);
  const auto it = reg.threads.find(threadId);
  if (it == reg.threads.end()) return FALSE;
  ThreadContext& owner = *it->second;
  std::lock_guard ownerLock(owner.mu);
  return Enqueue(owner, NULL_HWND, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  std::shared_ptr<ThreadContext> self = detail::CurrentContext();
  std::lock_guard lk(self->mu);
  self->quitPending = true;
  self->quitCode = exitCode;
  detail::Wake(*self);
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadContext> self = detail::CurrentContext();
  {
    std::unique_lock lk(self->mu);
    // Even a send to the thread's own window stops here while the thread is suspended, or throws
    // ThreadEnded once it was told to end.
    detail::CheckControl(*self, lk);
  }
  if (!hWnd) return 0;
  std::shared_ptr<PendingSend> send;
  WNDPROC direct = nullptr;
  {
    Registry& reg = TheRegistry();
    std::lock_guard regLock(reg.mu);
    const auto it = reg.windows.find(hWnd.id);
    if (it == reg.windows.end()) return 0;
    ThreadContext& owner = *it->second.owner;
    if (&owner == self.get()) {
      // Only noted here; the call itself must wait until the registry lock is released.
      direct = it->second.proc;
    } else {
      std::lock_guard ownerLock(owner.mu);
      // CloseContext and AbandonSends set these flags and take the queue under the same lock. A
      // send therefore either sees the flag or is in the queue they answer with 0, and is not left
      // waiting.
      if (owner.closed || owner.abandoned) return 0;
      send = std::make_shared<PendingSend>();
      send->hwnd = hWnd;
      send->msg = msg;
      send->wParam = wParam;
      send->lParam = lParam;
      send->sender = self;
      owner.sends.push_back(send);
      detail::Wake(owner);
    }
  }
  if (direct) return direct(hWnd, msg, wParam, lParam);

  // Wait for the owner; meanwhile serve sends to this thread, so two threads sending to each
  // other do not lock up.
  try {
    std::unique_lock lk(self->mu);
    for (;;) {
      detail::CheckControl(*self, lk);
      // CompleteSend sets done under this same mutex, so the answer cannot arrive unnoticed
      // between this test and the wait below.
      if (send->done) return send->result;
      if (!self->sends.empty()) {
        HandleSends(*self, lk);
        // HandleSends released the lock meanwhile, so the answer may already be there; test again
        // before waiting.
        continue;
      }
      detail::WaitForChange(*self, lk, detail::WaitKind::Send);
    }
  } catch (...) {
    // Also reached when a procedure run by HandleSends throws. The flag is atomic because the
    // owner reads it without holding this thread's mutex.
    send->cancelled.store(true, std::memory_order_release);
    throw;
  }
}

void AbandonSends(DWORD threadId) {
  std::deque<std::shared_ptr<PendingSend>> sends;
  {
    Registry& reg = TheRegistry();
    std::lock_guard regLock(reg.mu);
    const auto it = reg.threads.find(threadId);
    if (it == reg.threads.end()) return;
    ThreadContext& owner = *it->second;
    std::lock_guard ownerLock(owner.mu);
    owner.abandoned = true;
    // The queue is moved out and answered after both locks are released, since CompleteSend locks
    // each sender's context and two context locks must not be held together.
    sends.swap(owner.sends);
  }
  for (const auto& send : sends) detail::CompleteSend(*send, 0);
}

BOOL PeekMessage(MSG* msg, HWND hWnd, UINT msgMin, UINT msgMax, UINT removeFlags) {
  std::shared_ptr<ThreadContext> self = detail::CurrentContext();
  std::unique_lock lk(self->mu);
  detail::CheckControl(*self, lk);
  HandleSends(*self, lk);
  return TakePosted(*self, msg, hWnd, msgMin, msgMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hWnd, UINT msgMin, UINT msgMax) {
  if (hWnd && !IsWindow(hWnd)) return -1;
  std::shared_ptr<ThreadContext> self = detail::CurrentContext();
  std::unique_lock lk(self->mu);
  for (;;) {
    detail::CheckControl(*self, lk);
    HandleSends(*self, lk);
    // The test is on the message number, so a WM_QUIT that was posted like any other message gives
    // FALSE as well.
    if (TakePosted(*self, msg, hWnd, msgMin, msgMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    detail::WaitForChange(*self, lk, detail::WaitKind::Message);
  }
}

BOOL WaitMessage() {
  std::shared_ptr<ThreadContext> self = detail::CurrentContext();
  std::unique_lock lk(self->mu);
  for (;;) {
    detail::CheckControl(*self, lk);
    if (!self->sends.empty()) {
      HandleSends(*self, lk);
      // Returns even though no posted message may be there, so a caller must not assume that the
      // next peek finds one.
      return TRUE;
    }
    if (!self->posted.empty() || self->quitPending) return TRUE;
    detail::WaitForChange(*self, lk, detail::WaitKind::Message);
  }
}

BOOL TranslateMessage(const MSG* /*msg*/) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd) return 0;
  return CallWindowProcOf(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

DWORD GetCurrentThreadId() { return detail::CurrentContext()->id; }

}  // namespace plat
