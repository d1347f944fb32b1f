/*
 * Exercises window messages between threads: sends, posts, filters, quit, destroyed windows and
 * threads that end. OwnerThread owns a window whose procedure, RecordingProc, writes what it sees
 * to g_seen, and SenderThread makes one blocking send to it. A gate keeps an owner from pumping
 * until a send is known to be waiting, which fixes the order of events without sleeps. The tests
 * read g_seen only after a send has returned or a thread has been joined, since it has no lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>
#include "platform/core/messages.h"
#include "platform/core/thread_context.h"
#include "platform/core/threads.h"

namespace plat {
namespace {

constexpr UINT kEcho = WM_APP + 1;
constexpr UINT kSendBack = WM_APP + 2;

// Spins until the thread is inside the given kind of wait. Without it a test could open a gate or
// abandon sends before the send has even been made.
void WaitUntilIn(DWORD threadId, detail::WaitKind kind) {
  while (detail::CurrentWait(threadId) != kind) std::this_thread::yield();
}

// Runs fn on a thread of its own, so it starts with an empty queue.
template <class Fn>
void OnFreshThread(Fn fn) {
  // The join comes before the return, so fn may capture the caller's locals by reference, and what
  // it wrote can be read afterwards.
  std::thread(fn).join();
}

// What the test window procedures saw. Plain members on purpose: a send that returned before its
// handler finished would be a data race under ThreadSanitizer.
struct Seen {
  std::vector<std::string> log;
  DWORD handlerThread = 0;
  int calls = 0;
};
Seen g_seen;
HWND g_sendBackTarget;

// Logs before it acts, so an outer message stands ahead of the one it causes. handlerThread keeps
// just the latest caller. The result depends on both parameters, so a lost or mixed-up one shows:
// wParam 20 and lParam 5 give 45.
LRESULT RecordingProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.handlerThread = GetCurrentThreadId();
  ++g_seen.calls;
  g_seen.log.push_back(msg == WM_DESTROY ? "destroy" : "msg " + std::to_string(wParam));
  if (msg == kSendBack) return SendMessage(g_sendBackTarget, kEcho, wParam, lParam) + 1;
  return static_cast<LRESULT>(wParam) * 2 + lParam;
}

// Ends at WM_QUIT, for which GetMessage returns 0; a negative result would end it too.
void Pump() {
  MSG m;
  while (GetMessage(&m, NULL_HWND, 0, 0) > 0) DispatchMessage(&m);
}

// A thread that creates one window and then runs `body` (by default: pumps until WM_QUIT).
class OwnerThread {
 public:
  using Body = std::function<void(OwnerThread&)>;
  explicit OwnerThread(Body body = [](OwnerThread&) { Pump(); }) : body_(std::move(body)) {
    // The thread starts once all members are initialized, as it uses them through `this`.
    handle_ = BeginThread(&OwnerThread::Main, this, &threadId_);
    // Waits until the window exists. The body may already be running before hwnd_ is stored, so a
    // body must not read hwnd().
    hwnd_ = ready_.get_future().get();
  }
  // Ends either kind of body: the quit message stops a pump and the gate frees one that holds
  // still. The wait comes last because the thread uses this object until it ends.
  ~OwnerThread() {
    PostThreadMessage(threadId_, WM_QUIT, 0, 0);
    OpenGate();
    WaitForThread(handle_, INFINITE);
  }
  OwnerThread(const OwnerThread&) = delete;
  OwnerThread& operator=(const OwnerThread&) = delete;

  HWND hwnd() const { return hwnd_; }
  DWORD threadId() const { return threadId_; }
  const ThreadHandle& handle() const { return handle_; }
  // For bodies that hold still until the test lets them go on.
  void WaitGate() { gate_.get_future().wait(); }
  void OpenGate() {
    // A promise can be set only once and throws the second time; a test may have opened the gate
    // before the destructor does.
    if (!gateOpen_.exchange(true)) gate_.set_value();
  }

 private:
  static unsigned Main(void* arg) {
    auto* self = static_cast<OwnerThread*>(arg);
    // The window is created on this thread, which makes it the owner that must serve its sends.
    self->ready_.set_value(CreateWindowHandle(RecordingProc));
    self->body_(*self);
    return 0;
  }

  Body body_;
  std::promise<HWND> ready_;
  std::promise<void> gate_;
  std::atomic<bool> gateOpen_{false};
  DWORD threadId_ = 0;
  ThreadHandle handle_;
  HWND hwnd_;
};

void HoldStill(OwnerThread& self) { self.WaitGate(); }

// One SendMessage on a thread of its own; the result is read after the thread has ended.
class SenderThread {
 public:
  SenderThread(HWND target, WPARAM wParam) : target_(target), wParam_(wParam) {
    handle_ = BeginThread(&SenderThread::Main, this, &threadId_);
  }
  // Blocks until the send has returned. Where a sender is declared after its owner it is destroyed
  // first, so the test must have let the send finish by then.
  ~SenderThread() { WaitForThread(handle_, INFINITE); }
  SenderThread(const SenderThread&) = delete;
  SenderThread& operator=(const SenderThread&) = delete;
  DWORD threadId() const { return threadId_; }
  LRESULT Result() {
    WaitForThread(handle_, INFINITE);
    return result_;
  }

 private:
  static unsigned Main(void* arg) {
    auto* self = static_cast<SenderThread*>(arg);
    self->result_ = SendMessage(self->target_, kEcho, self->wParam_, 0);
    return 0;
  }
  HWND target_;
  WPARAM wParam_;
  // Differs from the 0 that an abandoned send gives, so a send that never stored a result is
  // noticed.
  LRESULT result_ = -1;
  DWORD threadId_ = 0;
  ThreadHandle handle_;
};

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override { g_seen = Seen{}; }
};

TEST_F(MessagesTest, CrossThreadSendRunsOnOwnerAndReturnsItsResult) {
  OwnerThread owner;
  for (const WPARAM w : {WPARAM{1}, WPARAM{20}, WPARAM{300}}) {
    EXPECT_EQ(SendMessage(owner.hwnd(), kEcho, w, 5), static_cast<LRESULT>(w) * 2 + 5);
    EXPECT_EQ(g_seen.handlerThread, owner.threadId());
    EXPECT_EQ(g_seen.log.back(), "msg " + std::to_string(w));
  }
  EXPECT_EQ(g_seen.calls, 3);
}

TEST_F(MessagesTest, SameThreadSendIsDirectCall) {
  OnFreshThread([] {
    const HWND w = CreateWindowHandle(RecordingProc);
    EXPECT_EQ(SendMessage(w, kEcho, 4, 1), 9);  // nobody pumps: only a direct call returns
    EXPECT_EQ(g_seen.handlerThread, GetCurrentThreadId());
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE));
  });
}

TEST_F(MessagesTest, SendsBetweenTwoThreadsAreServedWhileTheSenderWaits) {
  // The fresh thread sends to the owner, whose handler sends back to the fresh thread's window
  // while the fresh thread is still waiting for its own send.
  OwnerThread owner;
  OnFreshThread([&] {
    g_sendBackTarget = CreateWindowHandle(RecordingProc);
    // The inner send gives 3 * 2 + 1 = 7 and the outer handler adds 1, so 8 comes back. If the
    // waiting sender did not serve its own window, both threads would wait forever.
    EXPECT_EQ(SendMessage(owner.hwnd(), kSendBack, 3, 1), 3 * 2 + 1 + 1);
    EXPECT_EQ(g_seen.log, (std::vector<std::string>{"msg 3", "msg 3"}));
    EXPECT_EQ(g_seen.handlerThread, GetCurrentThreadId());  // the inner send ran here
  });
}

TEST_F(MessagesTest, PeekHandlesWaitingSendsBeforeReturningPostedMessages) {
  OwnerThread owner([](OwnerThread& self) {
    self.WaitGate();
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE));
    DispatchMessage(&m);
  });
  ASSERT_TRUE(PostMessage(owner.hwnd(), kEcho, 1, 0));
  SenderThread sender(owner.hwnd(), 2);
  // Now both are pending, the post made first. The owner's single PeekMessage must run the send,
  // then return the post.
  WaitUntilIn(sender.threadId(), detail::WaitKind::Send);
  owner.OpenGate();
  EXPECT_EQ(sender.Result(), 4);
  // The send's result arrives before the posted message is dispatched, so the log is complete only
  // when the owner has ended.
  WaitForThread(owner.handle(), INFINITE);
  EXPECT_EQ(g_seen.log, (std::vector<std::string>{"msg 2", "msg 1"}));
}

TEST_F(MessagesTest, DestroyedAndNullWindowsDropEverything) {
  OnFreshThread([] {
    const HWND w = CreateWindowHandle(RecordingProc);
    ASSERT_TRUE(PostMessage(w, kEcho, 1, 0));
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), kEcho, 2, 0));
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_EQ(g_seen.log, (std::vector<std::string>{"destroy"}));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(PostMessage(w, kEcho, 3, 0));
    EXPECT_FALSE(PostMessage(NULL_HWND, kEcho, 4, 0));
    EXPECT_EQ(SendMessage(w, kEcho, 5, 0), 0);
    EXPECT_EQ(SendMessage(NULL_HWND, kEcho, 6, 0), 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE));  // only the thread message is left
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE));
    // Just WM_DESTROY reached the procedure; the message posted before the destruction was dropped
    // with the window.
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_NE(CreateWindowHandle(RecordingProc), w);  // handles are not reused
  });
}

// The log is read straight after the call, so DestroyWindow must wait for the owner's handler to
// finish.
TEST_F(MessagesTest, DestroyFromAnotherThreadRunsWmDestroyOnTheOwner) {
  OwnerThread owner;
  EXPECT_TRUE(DestroyWindow(owner.hwnd()));
  EXPECT_EQ(g_seen.log, (std::vector<std::string>{"destroy"}));
  EXPECT_EQ(g_seen.handlerThread, owner.threadId());
  EXPECT_FALSE(IsWindow(owner.hwnd()));
}

TEST_F(MessagesTest, QueueIsBoundedAndKeepsPostOrder) {
  OnFreshThread([] {
    const HWND w = CreateWindowHandle(RecordingProc);
    for (int i = 0; i < kMaxQueuedMessages; ++i) ASSERT_TRUE(PostMessage(w, kEcho, static_cast<WPARAM>(i), 0));
    EXPECT_FALSE(PostMessage(w, kEcho, 0, 0));
    // The limit is on the thread's queue as a whole: messages for a window and for the thread
    // count together.
    EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId(), kEcho, 0, 0));
    MSG m;
    for (WPARAM i = 0; i < 3; ++i) {
      ASSERT_TRUE(PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE));
      EXPECT_EQ(m.wParam, i);
    }
    EXPECT_TRUE(PostMessage(w, kEcho, 0, 0));
  });
}

TEST_F(MessagesTest, PeekFiltersByWindowAndRange) {
  OnFreshThread([] {
    const HWND a = CreateWindowHandle(RecordingProc);
    const HWND b = CreateWindowHandle(RecordingProc);
    PostMessage(a, WM_USER + 1, 1, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_APP, 2, 0);
    PostMessage(b, WM_USER + 2, 3, 0);
    PostMessage(a, WM_USER + 3, 4, 0);
    struct Case {
      HWND hwnd;
      UINT min, max;
      WPARAM expected;  // 0: nothing matches
    };
    const Case cases[] = {
        {NULL_HWND, 0, 0, 1},                   // anything: the first posted
        {b, 0, 0, 3},                           // one window only
        {a, WM_USER + 2, WM_USER + 3, 4},       // window and range
        {NULL_HWND, WM_APP, WM_APP, 2},         // thread messages pass a null window filter
        {a, WM_APP, WM_APP, 0},                 // but not a window filter
        {NULL_HWND, WM_USER + 4, WM_USER + 9, 0},
    };
    for (const Case& c : cases) {
      MSG m;
      // Nothing is removed, so each case sees the same four messages. A range of 0 to 0 means no
      // range filter.
      const BOOL got = PeekMessage(&m, c.hwnd, c.min, c.max, PM_NOREMOVE);
      EXPECT_EQ(got != FALSE, c.expected != 0) << c.expected;
      if (got) {
        EXPECT_EQ(m.wParam, c.expected);
      }
    }
    MSG m;
    // Taking one out past others that do not match must leave the rest in posting order.
    ASSERT_TRUE(PeekMessage(&m, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    std::vector<WPARAM> rest;
    while (PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE)) rest.push_back(m.wParam);
    EXPECT_EQ(rest, (std::vector<WPARAM>{1, 2, 3}));
  });
}

TEST_F(MessagesTest, QuitComesAfterPostedMessages) {
  OnFreshThread([] {
    // The quit is asked for first but handed out last, once no posted message is left, with its
    // exit code in wParam.
    PostQuitMessage(5);
    PostThreadMessage(GetCurrentThreadId(), kEcho, 7, 0);
    MSG m;
    EXPECT_TRUE(GetMessage(&m, NULL_HWND, 0, 0));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(GetMessage(&m, NULL_HWND, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessage(&m, NULL_HWND, 0, 0, PM_REMOVE));  // taken once
  });
}

TEST_F(MessagesTest, AbandonSendsReleasesWaitingAndLaterSends) {
  OwnerThread owner(HoldStill);
  SenderThread sender(owner.hwnd(), 1);
  WaitUntilIn(sender.threadId(), detail::WaitKind::Send);
  // The owner never pumps here, so only this call can free the sender, and a later send must not
  // block either.
  AbandonSends(owner.threadId());
  EXPECT_EQ(sender.Result(), 0);
  EXPECT_EQ(SendMessage(owner.hwnd(), kEcho, 2, 0), 0);
  EXPECT_EQ(g_seen.calls, 0);
}

TEST_F(MessagesTest, SendToAThreadThatEndsOrHasEndedReturnsZero) {
  const HWND target = [] {
    OwnerThread owner(HoldStill);
    SenderThread sender(owner.hwnd(), 1);
    WaitUntilIn(sender.threadId(), detail::WaitKind::Send);
    owner.OpenGate();  // the owner ends without pumping
    EXPECT_EQ(sender.Result(), 0);
    // The handle is copied out before the owner is destroyed, so the checks below use a window
    // whose thread has ended.
    return owner.hwnd();
  }();
  EXPECT_FALSE(IsWindow(target));
  EXPECT_EQ(SendMessage(target, kEcho, 2, 0), 0);
  EXPECT_EQ(g_seen.calls, 0);
}

// The queue must exist as soon as BeginThread returns: the thread is held on a promise while the
// message is posted, and takes it only afterwards.
TEST_F(MessagesTest, FreshThreadAcceptsThreadMessagesBeforeItRuns) {
  struct Start {
    std::promise<void> go;
    MSG got;
  } start;
  DWORD id = 0;
  ThreadHandle h = BeginThread(
      [](void* arg) -> unsigned {
        auto* s = static_cast<Start*>(arg);
        s->go.get_future().wait();
        GetMessage(&s->got, NULL_HWND, 0, 0);
        return 0;
      },
      &start, &id);
  ASSERT_TRUE(h);
  EXPECT_TRUE(PostThreadMessage(id, WM_APP, 7, 8));  // the procedure has not run yet
  start.go.set_value();
  ASSERT_TRUE(WaitForThread(h, INFINITE));
  EXPECT_EQ(start.got.message, WM_APP);
  EXPECT_EQ(start.got.wParam, 7u);
  EXPECT_EQ(start.got.lParam, 8);
  EXPECT_FALSE(PostThreadMessage(id, WM_APP, 0, 0));  // ended
  EXPECT_FALSE(PostThreadMessage(0, WM_APP, 0, 0));
}

}  // namespace
}  // namespace plat
