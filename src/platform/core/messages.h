// Windows and per-thread message queues.
//
// Every thread that uses these calls has a queue; threads started by BeginThread get theirs before
// their procedure runs, other threads (the main thread) on their first call. A window belongs to
// the thread that created it: messages posted or sent to it are handled by that thread's loop.
#pragma once
#include "platform/core/win_types.h"

namespace plat {

// Creates a window handle served by `proc` and owned by the calling thread (no message is sent).
// Null for a null `proc`. The windows of a thread become invalid when it ends.
HWND CreateWindowHandle(WNDPROC proc);
// Sends WM_DESTROY to the window's procedure (a direct call on the owner thread, a SendMessage from
// any other), then invalidates the handle and drops every message still queued for it. FALSE for a
// window that does not exist or is being destroyed.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
DWORD GetWindowThreadId(HWND hWnd);

// Thread-safe from any thread. Fails (FALSE) for a null or destroyed window or a full queue
// (each queue holds at most kMaxQueuedMessages).
inline constexpr int kMaxQueuedMessages = 10000;
BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// FALSE when the thread has no queue (not started yet, or ended).
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// From the owner thread: a direct call of the procedure. From another thread: queued for the owner,
// which handles it in its next PeekMessage/GetMessage/WaitMessage (or while it waits in a send of
// its own); the sender blocks until then and gets the procedure's result. Returns 0 at once for a
// null or destroyed window, and returns 0 when sends are abandoned (AbandonSends) or the owner
// thread ends before handling it. A sender told to end stops waiting (ThreadEnded) and its message
// is then skipped.
LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Shut-down: every send from another thread that waits for `threadId`, and every later one to a
// window of `threadId`, returns 0 (the thread's sends to its own windows stay direct calls).
// Permanent for that thread.
void AbandonSends(DWORD threadId);

// Handle sent messages first, then take the next posted message (in post order) that matches the
// filter: hWnd null = any window and thread messages; min = max = 0 = any number. The WM_QUIT of
// PostQuitMessage comes when no posted message matches, whatever the filter.
BOOL PeekMessage(MSG* msg, HWND hWnd, UINT msgMin, UINT msgMax, UINT removeFlags);
// Blocks until a posted message arrives, handling sends meanwhile; FALSE for WM_QUIT, -1 when hWnd
// names no window.
BOOL GetMessage(MSG* msg, HWND hWnd, UINT msgMin, UINT msgMax);
// Blocks until something is queued (posted or sent) for the calling thread; handles the sends.
BOOL WaitMessage();
// Character messages come from the window's text input, so there is nothing to translate: FALSE.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// The default handling of a message that a window procedure leaves alone. None of the messages
// this platform delivers has a default action: the result is 0.
LRESULT DefWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

DWORD GetCurrentThreadId();

}  // namespace plat
