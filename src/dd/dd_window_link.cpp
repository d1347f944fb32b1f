/*
 * Keeps the cursor count, the last show command and the applied refresh rate in atomics, so
 * threads can change and read them without a lock; no real window is touched.
 */
#include "dd/dd_window_link.h"

#include <atomic>

#include "platform/window/vertical_blank.h"

namespace {

// The box thread and the game thread both change the cursor count.
std::atomic<int> g_nCursorCount{0};
std::atomic<int> g_nLastShowCommand{0};
std::atomic<int> g_nDisplayFrequency{0};

}  // namespace

int DDShowCursor(bool bShow) { return bShow ? ++g_nCursorCount : --g_nCursorCount; }

int DDGetCursorCount() { return g_nCursorCount.load(); }

// Steps at least once, even when already hidden: count 2 takes three steps to -1, and count -1
// ends at -2.
void DDHideCursorFully() {
  while (DDShowCursor(false) >= 0) {
  }
}

void DDShowCursorFully() {
  while (DDShowCursor(true) < 0) {
  }
}

void DDShowGameWindow(int nCmdShow) { g_nLastShowCommand.store(nCmdShow); }

int DDGetLastShowCommand() { return g_nLastShowCommand.load(); }

int DDChangeDisplayFrequency(int nHz, bool bTestOnly) {
  if (nHz != plat::window::kRefreshRate) return DISP_CHANGE_BADMODE;
  if (!bTestOnly) g_nDisplayFrequency.store(nHz);
  return DISP_CHANGE_SUCCESSFUL;
}

int DDGetDisplayFrequency() { return g_nDisplayFrequency.load(); }

void DDResetWindowLink() {
  g_nCursorCount.store(0);
  g_nLastShowCommand.store(0);
  g_nDisplayFrequency.store(0);
}
