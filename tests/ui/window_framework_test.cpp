/*
 * Checks window geometry, placement, mouse sampling, message names, message handling and the
 * release of drawing buffers by calling the classes directly and reading their members afterwards.
 * Message tests pass a handle to ProcessMessage themselves, so no message loop is involved. Some
 * state outlives a single object: the key states, the pressed latch, the text buffer for unnamed
 * messages and g_hWnd; tests that change keys or g_hWnd put them back. Trace tests switch the
 * trace on before the calls whose output they read.
 */
#include "ui/window_framework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "platform/core/messages.h"
#include "platform/gfx/softgdi.h"
#include "platform/input/keyboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui_types.h"

namespace {

constexpr plat::DWORD kMainStyle = plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX;

// The view is what a window is asked for; the bars it has of its own come on top of it.
TEST(WindowGeometryTest, TheViewKeepsTheAskedSizeWhateverBarsTheWindowHas) {
  const int nBar = plat::GetSystemMetrics(plat::SM_CXVSCROLL);
  struct Case {
    int nToolbarRows, nStatusBar, nScrollBars;
    plat::RECT rcView;  // for a 300 x 200 client
    int nExtraW, nExtraH;
  };
  // A toolbar row takes 28 pixels and shifts the view down, a status bar takes 20 more. In the
  // last case the client is 200 + 28 + 20 + nBar high, while the view, from 28 to 228, still has
  // its 200.
  const Case cases[] = {
      {0, 0, 0, {0, 0, 300, 200}, 0, 0},
      {2, 0, 0, {0, 56, 300, 256}, 0, 56},
      {0, 1, 0, {0, 0, 300, 200}, 0, 20},
      {0, 2, 0, {0, 0, 300, 220}, 0, 20},  // mode 2 is counted in the size but leaves the view alone
      {0, 0, 3, {0, 0, 300, 200}, nBar, nBar},
      {1, 1, 1, {0, 28, 300, 228}, 0, 28 + 20 + nBar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nToolbarRows << " rows, status " << c.nStatusBar << ", bars "
                                    << c.nScrollBars);
    cWindow w;
    w.SetGeometry(300, 200, 100, 50, 400, 300, kMainStyle, 0, c.nToolbarRows, c.nStatusBar, c.nScrollBars);
    EXPECT_EQ(w.m_rcView, c.rcView);
    EXPECT_EQ(w.m_rcClient, (plat::RECT{0, 0, 300 + c.nExtraW, 200 + c.nExtraH}));
    EXPECT_EQ(w.m_rcInitClient, w.m_rcClient);
    plat::MINMAXINFO info{};
    w.OnGetMinMaxInfo(&info);
    const int nFrameW = w.m_nFrameLeft + w.m_nFrameRight;
    const int nFrameH = w.m_nFrameTop + w.m_nFrameBottom;
    // The limits are given for the view as well: a minimum of 100 x 50 grows by the same bars, and
    // by the frame, before it limits the window.
    EXPECT_EQ(info.ptMinTrackSize, (plat::POINT{100 + c.nExtraW + nFrameW, 50 + c.nExtraH + nFrameH}));
    EXPECT_EQ(info.ptMaxTrackSize, (plat::POINT{400 + c.nExtraW + nFrameW, 300 + c.nExtraH + nFrameH}));
  }
}

// The window manager's frame lies outside the window: the outer size is the client area.
TEST(WindowGeometryTest, TheMainWindowsOuterSizeIsItsClientArea) {
  cWindow w;
  w.SetGeometry(640, 480, 100, 100, 640, 480, kMainStyle, 1, 0, 0, 0);
  EXPECT_EQ(w.m_nFrameLeft + w.m_nFrameRight + w.m_nFrameTop + w.m_nFrameBottom, 0);
  EXPECT_EQ(w.m_rcOuter, (plat::RECT{0, 0, 640, 480}));
  EXPECT_EQ(w.m_rcView, (plat::RECT{0, 0, 640, 480}));
  plat::MINMAXINFO info{};
  w.OnGetMinMaxInfo(&info);
  EXPECT_EQ(info.ptMinTrackSize, (plat::POINT{100, 100}));
  EXPECT_EQ(info.ptMaxTrackSize, (plat::POINT{640, 480}));
}

// Placement of a window that has no system window: the clamped position is still recorded.
TEST(WindowGeometryTest, PlaceKeepsTheRequestedPositionInsideTheWorkArea) {
  plat::RECT area;
  ASSERT_TRUE(plat::SystemParametersInfo(plat::SPI_GETWORKAREA, 0, &area, 0));
  struct Case {
    int nReqX, nReqY;
    int nX, nY;  // expected; -1 for "as before"
  };
  const int w = 200, h = 100;
  // A missing coordinate cancels the whole move, so both stay as they were. A request of -1 is a
  // real position and is clamped to 0, which also means kNoPosition has to be some other value.
  const Case cases[] = {
      {cWindow::kNoPosition, 30, -1, -1},
      {40, cWindow::kNoPosition, -1, -1},
      {-50, 30, 0, 30},
      {40, -1, 40, 0},
      {area.right - w - 1, area.bottom - h - 1, area.right - w - 1, area.bottom - h - 1},
      {area.right - w, 10, area.right - w, 10},  // the right edge on the work area's edge
      {area.right - w + 7, area.bottom, area.right - w, area.bottom - h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "requested " << c.nReqX << ", " << c.nReqY);
    cWindow win;
    // Place clamps with the window's size, so the geometry has to be set first; style 0 adds no
    // frame and the outer size stays 200 x 100.
    win.SetGeometry(w, h, w, h, w, h, 0, 0, 0, 0, 0);
    win.m_nX = 77;
    win.m_nY = 88;
    win.m_nReqX = c.nReqX;
    win.m_nReqY = c.nReqY;
    win.Place();
    EXPECT_EQ(win.m_nX, c.nX < 0 ? 77 : c.nX);
    EXPECT_EQ(win.m_nY, c.nY < 0 ? 88 : c.nY);
  }
}

class MouseStateTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::input::ReleaseAllKeys(); }
  void TearDown() override { plat::input::ReleaseAllKeys(); }
};

TEST_F(MouseStateTest, AHeldButtonIsPressedOnceAndReleasedOnce) {
  cMouseState mouse;
  plat::input::SetKeyDown(plat::VK_LBUTTON, true);
  std::vector<int> pressed, released, held;
  for (int i = 0; i < 3; ++i) {
    mouse.Update(7);
    pressed.push_back(mouse.m_bLeftPressed);
    released.push_back(mouse.m_bLeftReleased);
    held.push_back(mouse.m_bLeft);
  }
  plat::input::SetKeyDown(plat::VK_LBUTTON, false);
  for (int i = 0; i < 2; ++i) {
    mouse.Update(7);
    pressed.push_back(mouse.m_bLeftPressed);
    released.push_back(mouse.m_bLeftReleased);
    held.push_back(mouse.m_bLeft);
  }
  // Held follows the key at every sample, while the two edges each last for a single Update: the
  // press shows in sample 1 of 5 and the release in sample 4.
  EXPECT_EQ(held, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(pressed, (std::vector<int>{1, 0, 0, 0, 0}));
  EXPECT_EQ(released, (std::vector<int>{0, 0, 0, 1, 0}));
  EXPECT_EQ(mouse.m_bRightPressed + mouse.m_bRightReleased + mouse.m_bRight, 0);
}

TEST_F(MouseStateTest, ThePressedLatchIsSharedByAllWindows) {
  cMouseState first, second;
  plat::input::SetKeyDown(plat::VK_RBUTTON, true);
  first.Update(7);
  second.Update(7);
  EXPECT_EQ(first.m_bRightPressed, 1);
  EXPECT_EQ(second.m_bRightPressed, 0);  // the same press, seen by another window
  EXPECT_EQ(second.m_bRight, 1);
}

TEST_F(MouseStateTest, AMaskWithoutTheHeldBitLeavesTheHeldStates) {
  cMouseState mouse;
  plat::input::SetKeyDown(plat::VK_LBUTTON, true);
  // 6 is 7 without the lowest bit, the one for held states. Without it no press is reported
  // either, though the button is down.
  mouse.Update(6);
  EXPECT_EQ(mouse.m_bLeft, 0);
  EXPECT_EQ(mouse.m_bLeftPressed, 0);
}

TEST(MessageNameTest, NamesAreTheFirstOfTheTableAndMissesTheirNumber) {
  // 0x0100 and 0x0200 are also WM_KEYDOWN and WM_MOUSEMOVE, but the earlier table entry wins.
  // Numbers without an entry come back as decimal text.
  const std::pair<plat::UINT, std::string> cases[] = {
      {0x0000, "WM_NULL"},           {0x0010, "WM_CLOSE"},       {0x0100, "WM_KEYFIRST"},
      {0x010F, "WM_IME_COMPOSITION"}, {0x0200, "WM_MOUSEFIRST"}, {0x0201, "WM_LBUTTONDOWN"},
      {0x038F, "WM_PENWINLAST"},     {0x0400, "WM_USER"},        {0x8000, "WM_APP"},
      {99999, "99999"},              {0x0004, "4"},
  };
  for (const auto& [nMessage, strName] : cases) EXPECT_EQ(GetMessageName(nMessage), strName) << nMessage;
  // The pointer keeps its text only until the next miss overwrites the buffer, so a caller that
  // wants to keep the name has to copy it.
  const char* szMiss = GetMessageName(12345);
  EXPECT_STREQ(szMiss, "12345");
  GetMessageName(54321);
  EXPECT_STREQ(szMiss, "54321");  // one buffer for every miss
}

// A window whose command handler sends a command to itself.
class cReentrantWindow : public cWindow {
 public:
  void OnCommand(plat::WPARAM wParam, plat::LPARAM lParam) override {
    ++m_nCommands;
    // m_hWnd is already set at this point because ProcessMessage stores the handle it was given.
    // The call would recurse without end if a nested command were not dropped.
    m_nNestedResult = ProcessMessage(m_hWnd, plat::WM_COMMAND, wParam, lParam);
  }
  int m_nCommands = 0;
  // Starts at -1 so that the 0 of a dropped command differs from no call at all.
  int m_nNestedResult = -1;
};

class WindowMessageTest : public logtest::LogFixture {};

TEST_F(WindowMessageTest, ACommandSentFromInsideOnCommandIsDropped) {
  cReentrantWindow w;
  EXPECT_EQ(w.ProcessMessage(hWnd, plat::WM_COMMAND, 1, 0), 1);
  EXPECT_EQ(w.m_nCommands, 1);
  EXPECT_EQ(w.m_nNestedResult, 0);
  EXPECT_EQ(w.m_bInCommand, 0);
  EXPECT_EQ(w.ProcessMessage(hWnd, plat::WM_COMMAND, 1, 0), 1);  // the next one is handled again
  EXPECT_EQ(w.m_nCommands, 2);
}

TEST_F(WindowMessageTest, DestroyForgetsTheWindowAndUnknownMessagesAreNotHandled) {
  cWindow w;
  EXPECT_EQ(w.ProcessMessage(hWnd, plat::WM_USER + 9, 0, 0), 0);
  EXPECT_EQ(w.m_hWnd, hWnd);
  EXPECT_EQ(w.ProcessMessage(hWnd, plat::WM_DESTROY, 0, 0), 1);
  EXPECT_FALSE(w.m_hWnd);
  plat::RECT rc{1, 2, 3, 4};
  EXPECT_FALSE(w.GetClientArea(rc));
  EXPECT_EQ(rc, (plat::RECT{1, 2, 3, 4}));
}

plat::LRESULT NoProc(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }

// The module instance is the main window's; without a main window there is none.
TEST_F(WindowMessageTest, InitTakesTheModuleInstanceFromTheMainWindow) {
  const plat::HWND hSaved = g_hWnd.load();
  const plat::HWND hMain = plat::CreateWindowHandle(NoProc);
  g_hWnd = hMain;
  cWindow w;
  // Only the low 16 bits of the id are kept: 0x10066 becomes 0x66.
  w.Init(0x10066, plat::HWND{}, nullptr);
  EXPECT_TRUE(w.m_hInstance);
  EXPECT_EQ(w.m_hInstance, plat::GetModuleHandle(nullptr));
  EXPECT_EQ(w.m_nResourceId, 0x66);
  // g_hWnd still holds the handle of the destroyed window, and that counts as having no main
  // window.
  plat::DestroyWindow(hMain);
  cWindow orphan;
  orphan.Init(0x66, plat::HWND{}, nullptr);
  EXPECT_FALSE(orphan.m_hInstance);
  g_hWnd = hSaved;
}

TEST_F(WindowMessageTest, TheTraceNamesEveryMessageButWmGetText) {
  TraceOn();
  cWindow w;
  w.m_bTrace = 1;
  w.m_strName = "main";
  // Both parameters are printed whole and as high and low halves: 0x00020001 is 131073, or 2 and
  // 1.
  w.ProcessMessage(hWnd, plat::WM_COMMAND, 0x00020001, -1);
  w.ProcessMessage(hWnd, 0x000D, 0, 0);  // WM_GETTEXT
  w.ProcessMessage(hWnd, 0x0401, 7, 0x00030004);
  std::vector<std::string> traced;
  for (const std::string& line : logtest::SplitLines(TraceText())) {
    if (line.rfind("main | ", 0) == 0) traced.push_back(line);
  }
  EXPECT_EQ(traced, (std::vector<std::string>{"main | msg:WM_COMMAND | wp:131073(2,1) | lp:-1(65535,65535)",
                                               "main | msg:1025 | wp:7(0,7) | lp:196612(3,4)"}));
}

// Without a display the cursor cannot be read: the sampling goes on from (0, 0).
TEST_F(WindowMessageTest, ACursorOutsideTheViewLeavesTheMouseState) {
  TraceOn();
  cWindow w;
  w.SetGeometry(100, 100, 100, 100, 100, 100, 0, 0, 1, 0, 0);  // the view starts below a toolbar
  w.m_Mouse.m_nX = 5;
  w.m_Mouse.m_nY = 6;
  // The cursor at 0, 0 lies 28 pixels above the view, so 0 as first argument rejects it and keeps
  // 5, 6; with 1 the position is taken all the same, as 0, -28.
  EXPECT_EQ(w.SampleMouse(0, 7), 0);
  EXPECT_EQ(w.m_Mouse.m_nX, 5);
  EXPECT_EQ(w.m_Mouse.m_nY, 6);
  EXPECT_EQ(w.SampleMouse(1, 7), 1);
  EXPECT_EQ(w.m_Mouse.m_nX, 0);
  EXPECT_EQ(w.m_Mouse.m_nY, -cWindow::kToolbarRowHeight);
  EXPECT_NE(TraceText().find("GetCursorPos失敗！"), std::string::npos);
}

TEST(GdiBufferTest, DestroyReleasesWhatIsThereAndAcceptsAnEmptyBuffer) {
  cGdiBuffer empty;
  empty.Destroy();
  empty.Destroy();

  cGdiBuffer buffer;
  buffer.m_hDC2 = plat::CreateCompatibleDC(plat::HDC{});
  ASSERT_TRUE(buffer.m_hDC2);
  buffer.m_bInUse2 = 1;
  // Destroy clears the member, so the handle is kept here to show by a second DeleteDC that the
  // context itself is gone.
  const plat::HDC hDC = buffer.m_hDC2;
  buffer.Destroy();
  EXPECT_FALSE(buffer.m_hDC2);
  EXPECT_EQ(buffer.m_bInUse2, 0);
  EXPECT_EQ(plat::DeleteDC(hDC), plat::FALSE);  // deleted already
}

}  // namespace
