#include "platform/ui/toolkit.h"

#include <atomic>
#include <mutex>
#include <vector>
#include "platform/core/messages.h"
#include "platform/ui/box_service.h"
#include "platform/ui/ui_internal.h"
#include "platform/window/game_window.h"
#include "platform/window/window_events.h"

namespace plat::ui {
namespace {

std::atomic<bool> g_bInitialised{false};
std::atomic<Toolkit> g_toolkit{Toolkit::Scripted};
std::atomic<DWORD> g_nDialogThread{0};

std::mutex g_responderMutex;
Responder g_responder;

}  // namespace

Toolkit InitDialogToolkit(bool bUseDisplay) {
  if (g_bInitialised.load()) return g_toolkit.load();
  g_nDialogThread.store(GetCurrentThreadId());
  if (bUseDisplay && detail::GtkInit()) g_toolkit.store(Toolkit::Gtk);
  detail::StartBoxService();
  g_bInitialised.store(true);
  return g_toolkit.load();
}

bool AdoptDialogThread() {
  if (!g_bInitialised.load() || g_toolkit.load() != Toolkit::Scripted) return false;
  g_nDialogThread.store(GetCurrentThreadId());
  return true;
}

Toolkit CurrentToolkit() { return g_toolkit.load(); }

bool IsDialogThread() { return !g_bInitialised.load() || GetCurrentThreadId() == g_nDialogThread.load(); }


POINT ScriptedCursorPos() { return detail::ScriptedCursor(); }

void SetResponder(Responder responder) {
  std::lock_guard lock(g_responderMutex);
  g_responder = std::move(responder);
}

ScopedResponder::ScopedResponder(Responder responder) {
  std::lock_guard lock(g_responderMutex);
  previous_ = std::exchange(g_responder, std::move(responder));
}

ScopedResponder::~ScopedResponder() {
  std::lock_guard lock(g_responderMutex);
  g_responder = std::move(previous_);
}

namespace detail {

Responder CurrentResponder() {
  std::lock_guard lock(g_responderMutex);
  return g_responder;
}

namespace {

// The closes kept while a box is up; only the dialog thread touches them.
int g_nCloseHolds = 0;
std::vector<MSG> g_heldCloses;

}  // namespace

HoldCloses::HoldCloses() { ++g_nCloseHolds; }

HoldCloses::~HoldCloses() {
  if (--g_nCloseHolds > 0) return;
  std::vector<MSG> held;
  held.swap(g_heldCloses);
  for (const MSG& msg : held) PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

bool PumpThreadMessages() {
  MSG msg;
  while (PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_CLOSE && g_nCloseHolds > 0) {
      g_heldCloses.push_back(msg);
      continue;
    }
    if (msg.message == WM_QUIT) {
      // Every modal loop ends; the quit goes on to the loop outside them.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    DispatchMessage(&msg);
  }
  return true;
}

// Every turn of a modal loop (dialogs, boxes, file dialogs), after the dialog thread's messages:
// the game window's own pump, so that it keeps drawing.
void RunModalPump() {
  if (window::HasGameWindow()) window::PumpGameWindow();
}

}  // namespace detail
}  // namespace plat::ui
