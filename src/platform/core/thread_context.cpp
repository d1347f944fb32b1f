/*
 * Keeps the registry of threads and windows and provides the blocking primitives that the message
 * queues and thread control share. A context is registered either on a thread's first use or ahead
 * of its start, and is closed when the thread ends. Waiters sleep on their context's condition
 * variable; whoever changes its state does so under its mutex and then calls Wake.
 */
#include "platform/core/thread_context.h"

#include <utility>
#include "platform/core/threads.h"

namespace plat::detail {
namespace {

// Closes a context that was made on first use when its thread exits.
struct ContextHolder {
  std::shared_ptr<ThreadContext> ctx;
  ContextHolder() = default;
  ContextHolder(const ContextHolder&) = delete;
  ContextHolder& operator=(const ContextHolder&) = delete;
  ~ContextHolder() {
    if (ctx) CloseContext(ctx);
  }
};

thread_local ContextHolder t_holder;

std::shared_ptr<ThreadContext> RegisterContext(Registry& reg) {
  std::lock_guard lk(reg.mu);
  DWORD id = reg.nextThreadId++;
  // Id 0 is skipped on wrap-around, as GetWindowThreadId returns 0 for no window.
  if (id == 0) id = reg.nextThreadId++;
  auto ctx = std::make_shared<ThreadContext>(id);
  reg.threads.emplace(id, ctx);
  return ctx;
}

}  // namespace

Registry& TheRegistry() {
  static Registry* const registry = new Registry;
  return *registry;
}

std::shared_ptr<ThreadContext> CurrentContext() {
  if (!t_holder.ctx) t_holder.ctx = RegisterContext(TheRegistry());
  return t_holder.ctx;
}

std::shared_ptr<ThreadContext> NewContext() { return RegisterContext(TheRegistry()); }

void AttachToCurrentThread(std::shared_ptr<ThreadContext> ctx) { t_holder.ctx = std::move(ctx); }

void CloseContext(const std::shared_ptr<ThreadContext>& ctx) {
  std::deque<std::shared_ptr<PendingSend>> sends;
  {
    Registry& reg = TheRegistry();
    std::lock_guard regLock(reg.mu);
    reg.threads.erase(ctx->id);
    std::erase_if(reg.windows, [&](const auto& entry) { return entry.second.owner == ctx; });
    std::lock_guard lk(ctx->mu);
    // A thread from BeginThread gets here twice, from RunThread and then from its thread-local
    // holder; the second call stops here.
    if (ctx->closed) return;
    ctx->closed = true;
    ctx->posted.clear();
    ctx->quitPending = false;
    sends.swap(ctx->sends);
  }
  for (const auto& send : sends) CompleteSend(*send, 0);
}

void Wake(ThreadContext& ctx) {
  // The count lets a waiter tell a real change from a spurious wake-up.
  ++ctx.generation;
  ctx.cv.notify_all();
}

void CheckControl(ThreadContext& ctx, std::unique_lock<std::mutex>& lk) {
  if (ctx.endRequested) throw ThreadEnded{};
  if (ctx.suspendCount == 0) return;
  ctx.waiting = WaitKind::Suspended;
  // An end request also breaks the suspension, so a suspended thread can be ended without being
  // resumed.
  ctx.cv.wait(lk, [&] { return ctx.suspendCount == 0 || ctx.endRequested; });
  ctx.waiting = WaitKind::None;
  if (ctx.endRequested) throw ThreadEnded{};
}

void WaitForChange(ThreadContext& ctx, std::unique_lock<std::mutex>& lk, WaitKind kind) {
  // The caller must have tested its condition under this same hold of the lock. A change made
  // before this line counts as already seen and would not end the wait.
  const std::uint64_t seen = ctx.generation;
  ctx.waiting = kind;
  ctx.cv.wait(lk, [&] { return ctx.generation != seen || ctx.endRequested; });
  ctx.waiting = WaitKind::None;
}

void CompleteSend(PendingSend& send, LRESULT result) {
  ThreadContext& sender = *send.sender;
  std::lock_guard lk(sender.mu);
  send.done = true;
  send.result = result;
  Wake(sender);
}

WaitKind CurrentWait(DWORD threadId) {
  std::shared_ptr<ThreadContext> ctx;
  {
    Registry& reg = TheRegistry();
    std::lock_guard regLock(reg.mu);
    const auto it = reg.threads.find(threadId);
    if (it == reg.threads.end()) return WaitKind::None;
    ctx = it->second;
  }
  std::lock_guard lk(ctx->mu);
  return ctx->waiting;
}

}  // namespace plat::detail
