// The game window as a window of the core: its messages, its key table and its geometry, with a
// real SDL window (under Xvfb).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include "platform/core/messages.h"
#include "platform/input/keyboard.h"
#include "platform/ui/ui_types.h"
#include "platform/window/game_window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_messages.h"
#include "ui/window_framework.h"

// SDL keeps its session-bus connection's allocations to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Registering, creating and unregistering must all use the same class name.
constexpr const char* kClass = "QuillmoorTest";
constexpr plat::DWORD kStyle = plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX;

std::vector<plat::MSG> g_Received;  // the test thread's own window

// Only records. As it returns 0 for WM_CLOSE without destroying anything, the window stays after
// its close box is used; 0 for WM_CREATE lets the creation go on.
plat::LRESULT RecordingProc(plat::HWND hWnd, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  g_Received.push_back(plat::MSG{hWnd, msg, wParam, lParam, 0});
  return 0;
}

// Whether msg (with wParam) was received after the message `after` (with its wParam); focus
// changes can also come from other windows on the same display, so the tests look for their own
// in the order they queued them.
bool Has(plat::UINT msg, plat::WPARAM wParam, plat::UINT after = 0, plat::WPARAM afterParam = 0) {
  // Without an `after` message the whole record is searched.
  bool bAfter = after == 0;
  for (const plat::MSG& m : g_Received) {
    // The match is tested before bAfter is set, so a message never counts as its own successor.
    if (bAfter && m.message == msg && m.wParam == wParam) return true;
    if (m.message == after && m.wParam == afterParam) bAfter = true;
  }
  return false;
}

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's software renderer: the GL driver's libraries leave allocations the leak checker cannot name.
    ::setenv("SDL_RENDER_DRIVER", "software", 0);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // Cleared before the window is created, because the creation itself sends messages that a test
    // checks from index 0.
    g_Received.clear();
    plat::input::ReleaseAllKeys();
    ASSERT_TRUE(plat::window::RegisterGameWindowClass(kClass, RecordingProc));
    hWnd = plat::window::CreateGameWindowHandle(kClass, "Quillmoor window test", kStyle, 100, 100, 640, 480);
    ASSERT_TRUE(hWnd);
  }
  void TearDown() override {
    // The window must be gone before its class is unregistered. What is left in the queue is then
    // removed without being dispatched, so that it cannot reach the next test's record.
    plat::window::DestroyGameWindow();
    plat::window::UnregisterGameWindowClass(kClass);
    plat::MSG msg;
    while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) {
    }
    plat::input::ReleaseAllKeys();
  }

  // Rounds of the window's loop until pred holds (the test's timeout stops a hang).
  void PumpUntil(const std::function<bool()>& pred) {
    // The window's events are turned into messages first, and the messages are then dispatched to
    // RecordingProc. The condition is tested before waiting: if the last event has already been
    // handled, waiting first could block with nothing left to come.
    for (;;) {
      plat::window::PumpGameWindow();
      plat::MSG msg;
      while (plat::PeekMessage(&msg, plat::NULL_HWND, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&msg);
      if (pred()) return;
      plat::window::WaitMessageOrWindowEvent();
    }
  }

  plat::HWND hWnd;
};

// The 640 by 480 belong to the client area, whose rectangle starts at 0, 0. WS_VISIBLE is not part
// of the style until the window has been shown.
TEST_F(GameWindowTest, CreationAsksForTheTrackingSizesThenCreatesAt640x480) {
  ASSERT_GE(g_Received.size(), 2u);
  EXPECT_EQ(g_Received[0].message, plat::WM_GETMINMAXINFO);
  EXPECT_EQ(g_Received[1].message, plat::WM_CREATE);
  plat::RECT rc;
  ASSERT_TRUE(plat::window::GetGameClientRect(&rc));
  EXPECT_EQ(rc, (plat::RECT{0, 0, 640, 480}));
  int w = 0, h = 0;
  plat::window::GetClientSize(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_TRUE(plat::window::IsGameWindowHandle(hWnd));
  EXPECT_EQ(plat::window::GetGameWindowStyle(), kStyle);  // not shown yet
  plat::window::ShowGameWindow();
  EXPECT_EQ(plat::window::GetGameWindowStyle(), kStyle | plat::WS_VISIBLE);
}

TEST_F(GameWindowTest, KeysBecomeMessagesAndFeedTheKeyTable) {
  plat::window::ShowGameWindow();
  ASSERT_TRUE(plat::window::QueueKeyEvent('A', true));
  PumpUntil([] { return Has(plat::WM_KEYDOWN, 'A'); });
  // The top bit of the 16-bit result means that the key is down, which makes the value negative.
  EXPECT_LT(plat::GetAsyncKeyState('A'), 0);
  ASSERT_TRUE(plat::window::QueueKeyEvent('A', false));
  PumpUntil([] { return Has(plat::WM_KEYUP, 'A'); });
  EXPECT_GE(plat::GetAsyncKeyState('A'), 0);
  ASSERT_TRUE(plat::window::QueueKeyEvent(plat::VK_ESCAPE, true));
  PumpUntil([] { return Has(plat::WM_KEYDOWN, plat::VK_ESCAPE); });
}

TEST_F(GameWindowTest, LosingTheFocusReleasesEveryKeyAndDeactivates) {
  plat::window::ShowGameWindow();
  ASSERT_TRUE(plat::window::QueueKeyEvent('Z', true));
  // No key-up is queued for Z, so only the loss of focus can release it.
  ASSERT_TRUE(plat::window::QueueFocusEvent(false));
  PumpUntil([] { return Has(plat::WM_ACTIVATEAPP, 0, plat::WM_KEYDOWN, 'Z'); });
  EXPECT_GE(plat::GetAsyncKeyState('Z'), 0);
  // The press of Y serves as a marker: the activation looked for must come after it, which rules
  // out an earlier one caused by another window.
  ASSERT_TRUE(plat::window::QueueKeyEvent('Y', true));
  ASSERT_TRUE(plat::window::QueueFocusEvent(true));
  PumpUntil([] { return Has(plat::WM_ACTIVATEAPP, 1, plat::WM_KEYDOWN, 'Y'); });
}

// The close box only sends WM_CLOSE; whether the window goes is left to the procedure, and this
// one keeps it.
TEST_F(GameWindowTest, TheCloseBoxAsksTheProcedure) {
  ASSERT_TRUE(plat::window::QueueCloseEvent());
  PumpUntil([] { return Has(plat::WM_CLOSE, 0); });
  EXPECT_TRUE(plat::window::HasGameWindow());
}

TEST_F(GameWindowTest, ADisabledWindowGetsNoInputMessages) {
  plat::window::ShowGameWindow();
  cWindow w;
  w.m_hWnd = hWnd;
  w.m_dwStyle = kStyle | plat::WS_VISIBLE;
  cWindowGroup group;
  // The group holds a pointer to w, and EnableAll changes both the style kept in w and the real
  // window.
  group.m_Windows.push_back(&w);
  group.EnableAll(false);
  EXPECT_NE(w.m_dwStyle & plat::WS_DISABLED, 0u);
  ASSERT_TRUE(plat::window::QueueKeyEvent('Q', true));
  // WM_CLOSE still reaches a disabled window. Once it has arrived, the key in front of it has been
  // handled too, so the missing WM_KEYDOWN is a real result and not just a late one.
  ASSERT_TRUE(plat::window::QueueCloseEvent());  // behind the key
  PumpUntil([] { return Has(plat::WM_CLOSE, 0); });
  EXPECT_FALSE(Has(plat::WM_KEYDOWN, 'Q'));
  EXPECT_LT(plat::GetAsyncKeyState('Q'), 0);  // the key table still follows
  group.EnableAll(true);
  EXPECT_EQ(w.m_dwStyle & plat::WS_DISABLED, 0u);
  // Q was never released and is still down in the key table, yet a new press gives a message
  // again.
  ASSERT_TRUE(plat::window::QueueKeyEvent('Q', true));
  PumpUntil([] { return Has(plat::WM_KEYDOWN, 'Q'); });
}

TEST_F(GameWindowTest, TheWindowIsCentredOnTheDesktopAndPlacedInsideTheWorkArea) {
  cWindow w;
  w.m_hWnd = hWnd;
  w.SetGeometry(640, 480, 100, 100, 640, 480, kStyle, 0, 0, 0, 0);
  plat::RECT desktop, area, rc;
  ASSERT_TRUE(plat::window::GetDesktopRect(&desktop));
  ASSERT_TRUE(plat::window::GetWorkArea(&area));
  w.CenterOnDesktop();
  ASSERT_TRUE(plat::window::GetGameWindowRect(&rc));
  // 740 is the right edge, 100 + 640, and 580 the bottom edge, 100 + 480. On a desktop 1280 wide
  // this gives (100 + 1280 - 740) / 2 = 320, with 320 left free on either side.
  EXPECT_EQ(rc.left, (100 + desktop.right - 740) / 2);
  EXPECT_EQ(rc.top, (100 + desktop.bottom - 580) / 2);
  EXPECT_EQ(rc.Width(), 640);
  EXPECT_EQ(w.m_nX, rc.left);
  EXPECT_EQ(w.m_nY, rc.top);

  // One request lies off the left edge and the other starts just below the work area. Place moves
  // the window by no more than needed: x becomes 0, and y goes up by the window's height of 480.
  w.m_nReqX = -50;
  w.m_nReqY = area.bottom;
  w.Place();
  ASSERT_TRUE(plat::window::GetGameWindowRect(&rc));
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, area.bottom - 480);
}

// WM_DESTROY has to be the last message recorded. Afterwards the handle is no longer valid and key
// events are refused; TearDown then calls DestroyGameWindow a second time, with no window left.
TEST_F(GameWindowTest, DestroyingTheWindowTellsItsProcedureFirst) {
  plat::window::DestroyGameWindow();
  ASSERT_FALSE(g_Received.empty());
  EXPECT_EQ(g_Received.back().message, plat::WM_DESTROY);
  EXPECT_FALSE(plat::IsWindow(hWnd));
  EXPECT_FALSE(plat::window::GetGameWindowHandle());
  EXPECT_FALSE(plat::window::QueueKeyEvent('A', true));
}

}  // namespace
