/*
 * Checks how threads of the platform layer start, wait, suspend, end and lose their handle. Most
 * tests start a thread that blocks, spin in WaitUntilIn until the layer reports the expected wait,
 * then act on the thread from outside, so the outcome does not hang on timing. Threads report back
 * through objects on the test's stack, which have to outlive their last use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include "platform/core/messages.h"
#include "platform/core/thread_context.h"
#include "platform/core/threads.h"

namespace plat {
namespace {

using detail::WaitKind;

// Spins with no time limit: a thread that does not reach the given wait makes the test hang rather
// than fail.
void WaitUntilIn(DWORD threadId, WaitKind kind) {
  while (detail::CurrentWait(threadId) != kind) std::this_thread::yield();
}

LRESULT CountingProc(HWND, UINT, WPARAM, LPARAM) { return 1; }

// A window whose owner never pumps, so sends to it wait.
class DeafWindow {
 public:
  // Members are initialised in the order they are declared: both promises exist before owner_
  // starts its lambda, and hwnd_ comes last because get() blocks until that thread has made the
  // window.
  DeafWindow()
      : owner_([this] {
          ready_.set_value(CreateWindowHandle(CountingProc));
          gate_.get_future().wait();
        }),
        hwnd_(ready_.get_future().get()) {}
  ~DeafWindow() {
    // The gate has to open before the join, as the owner thread does not return until then.
    gate_.set_value();
    owner_.join();
  }
  DeafWindow(const DeafWindow&) = delete;
  DeafWindow& operator=(const DeafWindow&) = delete;
  HWND hwnd() const { return hwnd_; }

 private:
  std::promise<HWND> ready_;
  std::promise<void> gate_;
  std::thread owner_;
  HWND hwnd_;
};

// Shared by a blocked thread and the test; `after` is set only when the blocking call returned.
struct Blocked {
  HWND deaf;
  std::atomic<bool> after{false};
};

// The store is reached only if Sleep returns, so a test that ends the thread in its sleep may pass
// a null arg.
unsigned BlockInSleep(void* arg) {
  Sleep(INFINITE);
  static_cast<Blocked*>(arg)->after = true;
  return 0;
}
// The result of GetMessage is ignored, so WM_QUIT also lets the thread go on to the store.
unsigned BlockInGetMessage(void* arg) {
  MSG m;
  GetMessage(&m, NULL_HWND, 0, 0);
  static_cast<Blocked*>(arg)->after = true;
  return 0;
}
unsigned BlockInWaitMessage(void* arg) {
  WaitMessage();
  static_cast<Blocked*>(arg)->after = true;
  return 0;
}
unsigned BlockInSendMessage(void* arg) {
  auto* b = static_cast<Blocked*>(arg);
  SendMessage(b->deaf, WM_APP, 0, 0);
  b->after = true;
  return 0;
}

TEST(ThreadsTest, TerminateEndsAThreadBlockedInAnyWait) {
  struct Case {
    const char* name;
    THREAD_START_ROUTINE proc;
    WaitKind kind;
  };
  const Case cases[] = {
      {"Sleep", BlockInSleep, WaitKind::Sleep},
      {"GetMessage", BlockInGetMessage, WaitKind::Message},
      {"WaitMessage", BlockInWaitMessage, WaitKind::Message},
      {"SendMessage", BlockInSendMessage, WaitKind::Send},
  };
  DeafWindow deaf;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Blocked blocked;
    blocked.deaf = deaf.hwnd();
    DWORD id = 0;
    ThreadHandle h = BeginThread(c.proc, &blocked, &id);
    ASSERT_TRUE(h);
    WaitUntilIn(id, c.kind);
    EXPECT_TRUE(IsThreadRunning(h));
    EXPECT_TRUE(TerminateThread(h, 0));
    // The thread holds the address of blocked, which lives for one round of the loop, so it must
    // have ended before the round does. This also settles the value of after.
    EXPECT_TRUE(WaitForThread(h, INFINITE));
    EXPECT_FALSE(IsThreadRunning(h));
    EXPECT_FALSE(blocked.after);
  }
}

TEST(ThreadsTest, SuspendedThreadHoldsUntilFullyResumed) {
  struct Worker {
    std::atomic<int> handled{0};
  } worker;
  DWORD id = 0;
  ThreadHandle h = BeginThread(
      [](void* arg) -> unsigned {
        MSG m;
        GetMessage(&m, NULL_HWND, 0, 0);
        static_cast<Worker*>(arg)->handled = 1;
        return 0;
      },
      &worker, &id);
  WaitUntilIn(id, WaitKind::Message);
  // Each call returns the count before it: two suspends give 0 and 1 and leave 2, then two resumes
  // give 2 and 1 and leave 0, which lets the thread run on.
  EXPECT_EQ(SuspendThread(h), 0u);
  EXPECT_EQ(SuspendThread(h), 1u);
  ASSERT_TRUE(PostThreadMessage(id, WM_APP, 0, 0));
  WaitUntilIn(id, WaitKind::Suspended);  // woken by the post, it stops before taking it
  EXPECT_EQ(ResumeThread(h), 2u);
  EXPECT_EQ(detail::CurrentWait(id), WaitKind::Suspended);
  EXPECT_EQ(worker.handled, 0);
  EXPECT_EQ(ResumeThread(h), 1u);
  ASSERT_TRUE(WaitForThread(h, INFINITE));
  EXPECT_EQ(worker.handled, 1);
  EXPECT_EQ(SuspendThread(h), static_cast<DWORD>(-1));  // ended
  EXPECT_EQ(ResumeThread(h), static_cast<DWORD>(-1));
}

TEST(ThreadsTest, SuspendedThreadCanBeToldToEnd) {
  DWORD id = 0;
  ThreadHandle h = BeginThread(BlockInSleep, nullptr, &id);
  WaitUntilIn(id, WaitKind::Sleep);
  EXPECT_EQ(ResumeThread(h), 0u);  // not suspended: nothing changes
  SuspendThread(h);
  TerminateThread(h, 0);
  EXPECT_TRUE(WaitForThread(h, INFINITE));
}

TEST(ThreadsTest, EndFlagIsSeenByAThreadThatPolls) {
  DWORD id = 0;
  ThreadHandle h = BeginThread(
      [](void*) -> unsigned {
        while (!ThreadEndRequested()) std::this_thread::yield();
        return 0;
      },
      nullptr, &id);
  EXPECT_FALSE(WaitForThread(h, 0));
  TerminateThread(h, 0);
  EXPECT_TRUE(WaitForThread(h, INFINITE));
}

TEST(ThreadsTest, ExceptionsEndOnlyTheirThread) {
  struct Case {
    THREAD_START_ROUTINE proc;
    const char* expected;
  };
  // A std::exception is reported with its what() text, another type as unknown, and ThreadEnded
  // with no output.
  const Case cases[] = {
      {[](void*) -> unsigned { throw std::runtime_error("boom"); }, "thread ended by exception: boom\n"},
      {[](void*) -> unsigned { throw 7; }, "thread ended by exception: unknown\n"},
      {[](void*) -> unsigned { throw ThreadEnded{}; }, ""},
  };
  for (const Case& c : cases) {
    // Capture starts before the thread does and is read after it ended, so its output falls wholly
    // inside.
    testing::internal::CaptureStderr();
    ThreadHandle h = BeginThread(c.proc, nullptr, nullptr);
    EXPECT_TRUE(WaitForThread(h, INFINITE));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
  }
}

TEST(ThreadsTest, EmptyHandleFailsEveryCall) {
  const ThreadHandle h;
  EXPECT_FALSE(h);
  EXPECT_FALSE(IsThreadRunning(h));
  // Waiting is the one call here that succeeds on an empty handle: with no thread there is nothing
  // to wait for, even with INFINITE.
  EXPECT_TRUE(WaitForThread(h, INFINITE));
  EXPECT_EQ(SuspendThread(h), static_cast<DWORD>(-1));
  EXPECT_EQ(ResumeThread(h), static_cast<DWORD>(-1));
  EXPECT_FALSE(TerminateThread(h, 0));
  EXPECT_FALSE(BeginThread(nullptr, nullptr, nullptr));
}

TEST(ThreadsTest, ClosingARunningThreadDetachesIt) {
  struct Run {
    std::promise<void> ended;
  } run;
  DWORD id = 0;
  ThreadHandle h = BeginThread(
      [](void* arg) -> unsigned {
        MSG m;
        GetMessage(&m, NULL_HWND, 0, 0);
        static_cast<Run*>(arg)->ended.set_value();
        return 0;
      },
      &run, &id);
  // After Close the handle can no longer be waited on, so the future tells when the thread has got
  // its message.
  auto ended = run.ended.get_future();
  h.Close();
  EXPECT_FALSE(h);
  EXPECT_TRUE(PostThreadMessage(id, WM_QUIT, 0, 0));  // it still runs and takes messages
  ended.wait();
}

TEST(ThreadsTest, TwoThreadsMayQueryAndCloseOneHandle) {
  Blocked blocked;
  DWORD id = 0;
  ThreadHandle h = BeginThread(BlockInGetMessage, &blocked, &id);
  std::atomic<bool> posted{false};
  const auto closer = [&] {
    while (IsThreadRunning(h)) {
      // exchange returns the old value, so only the first closer to get here posts; the other goes
      // on polling.
      if (!posted.exchange(true)) PostThreadMessage(id, WM_QUIT, 0, 0);
      std::this_thread::yield();
    }
    h.Close();
  };
  std::thread a(closer), b(closer);
  a.join();
  b.join();
  EXPECT_FALSE(h);
  EXPECT_TRUE(blocked.after);
}

TEST(ThreadsTest, MovedHandleOwnsTheThread) {
  DWORD id = 0;
  ThreadHandle a = BeginThread(BlockInSleep, nullptr, &id);
  ThreadHandle b;
  b = std::move(a);
  // False because a is empty after the move, not because the thread ended, as b shows.
  EXPECT_FALSE(IsThreadRunning(a));
  ASSERT_TRUE(IsThreadRunning(b));
  TerminateThread(b, 0);
  EXPECT_TRUE(WaitForThread(b, INFINITE));
}

}  // namespace
}  // namespace plat
