/*
 * Tells the editor when play starts and ends; both notices go through one sender, and an atomic
 * flag set by the start lets a single end notice follow.
 */
#include "game/editor_link.h"

#include <atomic>
#include <string>
#include "platform/ipc/editor_socket.h"
#include "platform/text/sjis.h"
#include "platform/window/window_messages.h"

namespace {

constexpr const char* kEditorClass = "Quillmoor";
constexpr const char* kEditorCaption = "クイルムーア";

std::atomic<bool> g_bEndNoticeArmed{false};

void SendNotice(int nCode, int nValue) {
  const std::string strPath =
      plat::ipc::EditorSocketPath(kEditorClass, plat::SjisToUtf8Lossy(kEditorCaption));
  plat::ipc::EditorNotice notice;
  notice.nCode = nCode;
  notice.nValue = nValue;
  notice.nWindowId = plat::window::GetNativeWindowId();
  plat::ipc::SendEditorNotice(strPath, notice);
}

}  // namespace

void NotifyEditorStart() {
  g_bEndNoticeArmed = true;
  SendNotice(1, 1);
}

void NotifyEditorEnd(int nResult) {
  // Reads and clears the flag in one step, so of two competing calls just one sends.
  if (!g_bEndNoticeArmed.exchange(false)) return;
  SendNotice(0, nResult);
}
