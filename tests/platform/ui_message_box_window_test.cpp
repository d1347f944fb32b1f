// Message boxes on GTK: a box asked for on another thread is shown by the dialog thread.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "platform/input/keyboard.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/toolkit.h"

namespace plat {
namespace {

using ui::DialogDriver;
using ui::ScopedResponder;

class MessageBoxWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_EQ(ui::InitDialogToolkit(true), ui::Toolkit::Gtk);
  }
};

struct Asked {
  std::atomic<int> answer{-1};
};

unsigned AskFromGameThread(void* p) {
  static_cast<Asked*>(p)->answer = MessageBox(HWND{}, "続けますか？", "確認", MB_YESNO);
  return 0;
}

TEST_F(MessageBoxWindowTest, BoxFromAnotherThreadAppearsAndReturnsItsButton) {
  bool bOnDialogThread = false;
  std::string text;
  std::string caption;
  const ScopedResponder responder([&](DialogDriver& d) {
    bOnDialogThread = ui::IsDialogThread();
    text = d.BoxText();  // as GTK shows it, converted back
    caption = d.Caption();
    d.Click(IDNO);
  });
  Asked asked;
  DWORD id = 0;
  ThreadHandle game = BeginThread(AskFromGameThread, &asked, &id);
  ASSERT_TRUE(game);
  // The main thread's pump serves the request.
  for (int i = 0; i < 30000 && asked.answer == -1; ++i) {
    MSG msg;
    while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    Sleep(1);
  }
  EXPECT_TRUE(WaitForThread(game, INFINITE));
  EXPECT_EQ(asked.answer, IDNO);
  EXPECT_TRUE(bOnDialogThread);
  EXPECT_EQ(text, "続けますか？");
  EXPECT_EQ(caption, "確認");
}

std::atomic<int> g_nCloses{0};
LRESULT CountCloses(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) ++g_nCloses;
  return 0;
}

// A close posted while a box is up waits for the box; it is not lost. The box is left open here
// and ends by the quit that a helper thread posts later.
TEST_F(MessageBoxWindowTest, ACloseWaitsUntilTheBoxEnds) {
  const HWND hWnd = CreateWindowHandle(CountCloses);
  g_nCloses = 0;
  const DWORD nDialogThread = GetCurrentThreadId();
  std::atomic<bool> bShown{false};
  const ScopedResponder responder([&](DialogDriver&) {
    PostMessage(hWnd, WM_CLOSE, 0, 0);
    bShown = true;
  });
  std::thread quitter([&] {
    for (int i = 0; i < 30000 && !bShown; ++i) Sleep(1);
    Sleep(300);  // the box's loop turns many times meanwhile
    PostThreadMessage(nDialogThread, WM_QUIT, 0, 0);
  });
  MessageBox(HWND{}, "壊れています", "エラー", MB_OK);
  quitter.join();
  EXPECT_TRUE(bShown);
  EXPECT_EQ(g_nCloses.load(), 0) << "the close was handled while the box was up";
  MSG msg;
  bool bQuit = false;
  while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      bQuit = true;
      continue;
    }
    DispatchMessage(&msg);
  }
  EXPECT_TRUE(bQuit);
  EXPECT_EQ(g_nCloses.load(), 1) << "the close comes after the box";
  DestroyWindow(hWnd);
}

TEST_F(MessageBoxWindowTest, ButtonsKeysAndCloseBoxGiveTheirAnswers) {
  struct Case {
    UINT type;
    std::function<void(DialogDriver&)> act;
    int answer;
  };
  const Case cases[] = {
      {MB_OK, [](DialogDriver& d) { d.Key(VK_RETURN); }, IDOK},
      {MB_OKCANCEL, [](DialogDriver& d) { d.Click(IDCANCEL); }, IDCANCEL},
      {MB_OKCANCEL, [](DialogDriver& d) { d.Close(); }, IDCANCEL},
      {MB_YESNO, [](DialogDriver& d) {
         d.Close();  // a Yes/No box has no close box: it stays
         d.Click(IDYES);
       }, IDYES},
  };
  for (const Case& c : cases) {
    const ScopedResponder responder(c.act);
    EXPECT_EQ(MessageBox(HWND{}, "text", "caption", c.type), c.answer) << c.type;
  }
}

}  // namespace
}  // namespace plat
