/*
 * Checks how cThread starts, suspends, waits for and ends a thread, and how RunGuarded turns a
 * thrown value into a trace line and a close message. The thread procedures differ in how they
 * react to WM_QUIT, and they note in a ThreadLog whether they returned or were unwound. The
 * fixtures send the debug log to a file in a scratch folder, so the tests can also compare the
 * steps that Exit traced. A ThreadLog must outlive the thread that writes to it, which decides
 * where the tests declare it.
 */
#include "base/thread_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>  // std::chrono's clocks too: <chrono> itself does not build with CP932
#include <vector>
#include "base/checked_array.h"
#include "base/fault_guard.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "scratch_folder.h"

namespace {

using Lines = std::vector<std::string>;
// What Exit traces when the thread ends, by WM_QUIT or by its end flag alike. A thread left
// running adds one line between C and D.
const Lines kExitTrace = {"Exit A", "Exit B", "Exit C", "Exit D", "Exit E"};

// What a test thread did: returned from its procedure, or was unwound by its end flag.
struct ThreadLog {
  // The flags are atomic because the started thread writes them while the test's thread reads
  // them, or the other way round for bRelease.
  std::atomic<bool> bStarted{false};
  std::atomic<bool> bReturned{false};
  std::atomic<bool> bUnwound{false};
  std::atomic<bool> bRelease{false};  // for the thread that never calls into the platform layer
  // The last write of the procedure: once it is set, the thread no longer touches the log.
  std::atomic<bool> bFinished{false};
};

// Marks the log when its scope is left by an exception (the end flag's unwinding).
struct UnwindMark {
  ThreadLog& log;
  ~UnwindMark() {
    // The count is above zero only while an exception is unwinding this thread's stack, so a
    // normal return leaves bUnwound false.
    if (std::uncaught_exceptions() > 0) log.bUnwound = true;
  }
};

// Ends on the first WM_QUIT.
unsigned ObedientProc(void* pLog) {
  auto& log = *static_cast<ThreadLog*>(pLog);
  // Made before bStarted is set, so a test that has seen the start can rely on an unwinding being
  // noted.
  UnwindMark mark{log};
  log.bStarted = true;
  plat::MSG msg;
  // GetMessage returns 0 for WM_QUIT, which ends the loop; other messages are taken and dropped.
  while (plat::GetMessage(&msg, plat::NULL_HWND, 0, 0)) {
  }
  log.bReturned = true;
  return 0;
}

// Polls its messages every millisecond and ends on WM_QUIT.
unsigned PollingProc(void* pLog) {
  auto& log = *static_cast<ThreadLog*>(pLog);
  UnwindMark mark{log};
  log.bStarted = true;
  for (;;) {
    plat::MSG msg;
    while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
      if (msg.message == plat::WM_QUIT) {
        log.bReturned = true;
        return 0;
      }
    }
    plat::Sleep(1);
  }
}

// Ignores WM_QUIT.
unsigned LoopingProc(void* pLog) {
  auto& log = *static_cast<ThreadLog*>(pLog);
  UnwindMark mark{log};
  log.bStarted = true;
  for (;;) {
    plat::MSG msg;
    while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
    }
    // WM_QUIT was removed above without being looked at, so only the end flag can stop this loop,
    // by an exception thrown out of a platform call.
    plat::Sleep(1);
  }
}

// Never calls into the platform layer until released.
unsigned DeafProc(void* pLog) {
  auto& log = *static_cast<ThreadLog*>(pLog);
  // The loop makes no platform call, so the end flag has no place to throw from.
  log.bStarted = true;
  while (!log.bRelease) std::this_thread::yield();
  log.bReturned = true;
  log.bFinished = true;
  return 0;
}

plat::LRESULT CountingWndProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM);
std::atomic<int> g_nWndProcCalls{0};
plat::LRESULT CountingWndProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) {
  // Counts deliveries, so a test can tell whether a sent message ever reached the window.
  ++g_nWndProcCalls;
  return 0;
}

// Sends to a window of the test's thread, which does not pump while it waits in Exit.
plat::HWND g_hBlockingTarget;
unsigned SendingProc(void* pLog) {
  auto& log = *static_cast<ThreadLog*>(pLog);
  UnwindMark mark{log};
  log.bStarted = true;
  plat::SendMessage(g_hBlockingTarget, plat::WM_USER, 0, 0);
  log.bReturned = true;
  return 0;
}

class ThreadObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.Path().empty());
    // Traces into a file of this test's own folder, so no lines of another test are mixed in.
    SetDebugLog(1, scratch.Program("trace.txt").c_str());
  }
  // Moves the log away from trace.txt while the folder still exists; scratch is destroyed after
  // TearDown.
  void TearDown() override { SetDebugLog(0, scratch.Program("off.txt").c_str()); }

  // A missing file also gives no lines, so an empty result means that nothing was traced.
  Lines Trace() const { return scratch.ReadLines("trace.txt"); }

  apptest::ScratchFolder scratch;
};

TEST_F(ThreadObject, IdleObjectDoesNothing) {
  cThread thread;
  EXPECT_FALSE(thread.HasThread());
  // Without a thread, Suspend and Resume report success, and Exit returns before its first trace
  // line.
  EXPECT_TRUE(thread.Suspend());
  EXPECT_TRUE(thread.Resume());
  thread.Exit();
  thread.WaitClose();
  EXPECT_TRUE(Trace().empty());
}

TEST_F(ThreadObject, ExitEndsAnObedientThreadWithoutTerminating) {
  ThreadLog log;
  cThread thread;
  ASSERT_EQ(thread.Start(ObedientProc, &log), 1);
  EXPECT_NE(thread.m_nThreadId.load(), 0u);
  EXPECT_TRUE(thread.HasThread());
  // Nothing waits for bStarted here, so the quit must also reach a thread that has not yet come to
  // its message loop.
  thread.Exit();
  EXPECT_FALSE(thread.HasThread());
  EXPECT_TRUE(log.bReturned);
  EXPECT_FALSE(log.bUnwound);
  EXPECT_EQ(Trace(), kExitTrace);
}

TEST_F(ThreadObject, ExitResumesASuspendedThread) {
  ThreadLog log;
  cThread thread;
  ASSERT_EQ(thread.Start(PollingProc, &log), 1);
  while (!log.bStarted) std::this_thread::yield();
  // The wait above makes sure that the procedure is already running when it is suspended.
  EXPECT_TRUE(thread.Suspend());
  thread.Exit();
  // A suspended thread could not take WM_QUIT, so a normal return shows that Exit resumed it
  // first.
  EXPECT_TRUE(log.bReturned);
  EXPECT_FALSE(log.bUnwound);
}

TEST_F(ThreadObject, ExitEndsALoopingThreadFromThe200thRound) {
  ThreadLog log;
  cThread thread;
  ASSERT_EQ(thread.Start(LoopingProc, &log), 1);
  // Taken after Start, so only the time spent in Exit is measured.
  const auto start = std::chrono::steady_clock::now();
  thread.Exit();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(thread.HasThread());
  EXPECT_TRUE(log.bUnwound);
  EXPECT_FALSE(log.bReturned);
  // 199 rounds of at least 1 ms pass before the end flag is set.
  EXPECT_GE(elapsed, std::chrono::milliseconds(199));
  EXPECT_EQ(Trace(), kExitTrace);
}

TEST_F(ThreadObject, ExitEndsAThreadBlockedInSendMessage) {
  // The window belongs to the test's thread, and a message sent from another thread is handled
  // only when this one pumps.
  g_hBlockingTarget = plat::CreateWindowHandle(CountingWndProc);
  ASSERT_TRUE(g_hBlockingTarget);
  g_nWndProcCalls = 0;
  ThreadLog log;
  cThread thread;
  ASSERT_EQ(thread.Start(SendingProc, &log), 1);
  while (!log.bStarted) std::this_thread::yield();
  thread.Exit();
  EXPECT_FALSE(thread.HasThread());
  EXPECT_TRUE(log.bUnwound);
  EXPECT_FALSE(log.bReturned);
  // Zero calls show that the send was broken off by the end flag and not answered.
  EXPECT_EQ(g_nWndProcCalls.load(), 0);
  plat::DestroyWindow(g_hBlockingTarget);
}

TEST_F(ThreadObject, ExitGivesUpOnAThreadThatNeverCallsTheLayer) {
  static ThreadLog log;  // the thread outlives the object that started it
  {
    // The inner scope destroys the cThread while its thread is still running.
    cThread thread;
    ASSERT_EQ(thread.Start(DeafProc, &log), 1);
    thread.Exit();
    EXPECT_FALSE(thread.HasThread());
  }
  const Lines trace = Trace();
  // The five usual lines and the one about giving up.
  ASSERT_EQ(trace.size(), 6u);
  EXPECT_EQ(trace[3], "Exit: the thread does not end; it is left running");
  EXPECT_EQ(trace[4], "Exit D");
  EXPECT_FALSE(log.bReturned);
  // Lets the thread end and waits for its last write, so it does not run on into later tests.
  log.bRelease = true;
  while (!log.bFinished) std::this_thread::yield();
}

TEST_F(ThreadObject, WaitCloseAndExitRacingCloseOnce) {
  // The outcome depends on timing, so the race is run 20 times.
  for (int i = 0; i < 20; ++i) {
    ThreadLog log;
    cThread thread;
    ASSERT_EQ(thread.Start(ObedientProc, &log), 1);
    std::thread waiter([&] { thread.WaitClose(); });
    thread.Exit();
    // Joined before the thread object and the log go out of scope, since the waiter still uses the
    // object.
    waiter.join();
    EXPECT_FALSE(thread.HasThread());
    EXPECT_TRUE(log.bReturned);
  }
}

TEST_F(ThreadObject, WaitCloseReturnsWhenTheThreadHasEnded) {
  ThreadLog log;
  cThread thread;
  ASSERT_EQ(thread.Start(ObedientProc, &log), 1);
  while (plat::PostThreadMessage(thread.m_nThreadId, plat::WM_APP, 0, 0) == 0) plat::Sleep(0);
  // The loop above posts until a post succeeds, which shows that the thread can take messages. A
  // WM_QUIT posted too early would be lost and WaitClose would not return.
  plat::PostThreadMessage(thread.m_nThreadId, plat::WM_QUIT, 0, 0);
  thread.WaitClose();
  EXPECT_FALSE(thread.HasThread());
  EXPECT_TRUE(log.bReturned);
  EXPECT_TRUE(Trace().empty());
}

// ---- the fault guard ----

class FaultGuard : public ThreadObject {
 protected:
  void SetUp() override {
    ThreadObject::SetUp();
    m_hWindow = plat::CreateWindowHandle(CountingWndProc);
    ASSERT_TRUE(m_hWindow);
    // The window that gets the WM_CLOSE. It belongs to the test's thread, so TakeClose can read
    // its queue.
    g_hWnd = m_hWindow;
  }
  void TearDown() override {
    // Cleared before the window goes, so the global does not keep a dead handle.
    g_hWnd = plat::NULL_HWND;
    plat::DestroyWindow(m_hWindow);
    ThreadObject::TearDown();
  }
  // Takes the messages posted to the window; true when one was WM_CLOSE.
  bool TakeClose() {
    bool bClose = false;
    plat::MSG msg;
    while (plat::PeekMessage(&msg, m_hWindow, 0, 0, plat::PM_REMOVE)) bClose |= msg.message == plat::WM_CLOSE;
    return bClose;
  }

  plat::HWND m_hWindow;
};

unsigned ThrowingProc(void*) { throw "boom"; }

TEST_F(FaultGuard, ATextThrownInAThreadClosesTheProgram) {
  cThread thread;
  ASSERT_EQ(thread.Start(ThrowingProc, nullptr), 1);
  // The fault is handled on the other thread, so the queue and the trace are read only after that
  // thread has ended.
  thread.WaitClose();
  EXPECT_TRUE(TakeClose());
  EXPECT_EQ(Trace(), Lines{"thread: boom"});
}

TEST_F(FaultGuard, EveryFaultIsTracedAndCloses) {
  struct Case {
    const char* szName;
    void (*body)();
    const char* szTrace;
  };
  // The part before the colon is the name given to RunGuarded; the rest depends on the thrown
  // type. A value that is neither a text nor a std::exception, such as the 7, has no text to show.
  const Case cases[] = {
      {"text", [] { throw "a text"; }, "scene: a text"},
      {"string", [] { throw std::string("a string"); }, "scene: a string"},
      {"empty checked array",
       [] {
         cArray<int> empty;
         empty.At(0);
       },
       "scene: invalid vector<T> subscript"},
      {"std::exception", [] { throw std::runtime_error("bad"); }, "scene: bad"},
      {"anything else", [] { throw 7; }, "scene: unknown exception"},
  };
  for (const auto& c : cases) {
    SetDebugLog(1, scratch.Program("trace.txt").c_str());  // starts the file afresh
    EXPECT_FALSE(RunGuarded("scene", c.body)) << c.szName;
    EXPECT_TRUE(TakeClose()) << c.szName;
    const Lines trace = Trace();
    ASSERT_FALSE(trace.empty()) << c.szName;
    EXPECT_EQ(trace.back(), c.szTrace) << c.szName;
  }
}

TEST_F(FaultGuard, TheEndOfAThreadPassesThrough) {
  // The exception that ends a thread must not be caught as a fault: the thread would run on after
  // Exit's end flag, and the program would be told to close.
  EXPECT_THROW(RunGuarded("scene", [] { throw plat::ThreadEnded{}; }), plat::ThreadEnded);
  EXPECT_TRUE(RunGuarded("scene", [] {}));
  EXPECT_FALSE(TakeClose());
  EXPECT_TRUE(Trace().empty());
}

}  // namespace
