/*
 * Shows message boxes by one of two routes: over the full-screen display, or through the installed
 * box service. The error helpers format into a fixed buffer and end in ShowMessageBox, which
 * replaces null texts, asks the display first and otherwise calls the current service. That
 * service is an atomic pointer, so it can be exchanged while other threads show boxes; it starts
 * as the toolkit service, which falls back to stderr while GTK is not running.
 */
#include "base/message_box.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include "base/logs.h"
#include "base/main_window.h"
#include "platform/core/messages.h"
#include "platform/text/sjis.h"
#include "platform/ui/message_boxes.h"
#include "platform/ui/toolkit.h"

namespace {

cToolkitBoxService g_ToolkitBoxService;
// Holds no null: SetBoxService turns null into the toolkit service and cScopedBoxService takes a
// reference, so GetBoxService can dereference it unchecked.
std::atomic<cBoxService*> g_pBoxService{&g_ToolkitBoxService};

constexpr std::size_t kBoxFormatBuffer = 1024;  // 1023 bytes of text and the terminating byte

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// The mask drops the bits above the button choice: 0x24 & 0xF is 4, MB_YESNO, which gives IDYES,
// while 0x11 leaves 1 and gives IDOK.
int DefaultBoxAnswer(unsigned type) { return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK; }

int cStderrBoxService::Show(const char* text, const char* caption, unsigned type) {
  const std::string line =
      plat::SjisToUtf8Lossy(OrEmpty(caption)) + ": " + plat::SjisToUtf8Lossy(OrEmpty(text)) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return DefaultBoxAnswer(type);
}

int cToolkitBoxService::Show(const char* text, const char* caption, unsigned type) {
  if (plat::ui::CurrentToolkit() != plat::ui::Toolkit::Gtk) return cStderrBoxService::Show(text, caption, type);
  return plat::MessageBox(plat::HWND{}, text, caption, type);
}

int cRecordingBoxService::Show(const char* text, const char* caption, unsigned type) {
  std::lock_guard lock(m_mutex);
  m_boxes.push_back({OrEmpty(text), OrEmpty(caption), type});
  return m_nAnswer != 0 ? m_nAnswer : DefaultBoxAnswer(type);
}

void cRecordingBoxService::SetAnswer(int nAnswer) {
  std::lock_guard lock(m_mutex);
  m_nAnswer = nAnswer;
}

std::vector<cRecordingBoxService::Box> cRecordingBoxService::Boxes() const {
  std::lock_guard lock(m_mutex);
  return m_boxes;
}

void SetBoxService(cBoxService* pService) {
  g_pBoxService.store(pService ? pService : &g_ToolkitBoxService);
}

cBoxService& GetBoxService() { return *g_pBoxService.load(); }

cScopedBoxService::cScopedBoxService(cBoxService& service)
    : m_pPrevious(g_pBoxService.exchange(&service)) {}

// Nested scopes must end in reverse order of creation, or an outer service would be replaced by
// one whose scope has already ended.
cScopedBoxService::~cScopedBoxService() { g_pBoxService.store(m_pPrevious); }

cInstalled<cBoxDisplay>& BoxDisplay() {
  static cInstalled<cBoxDisplay> display;
  return display;
}

int ShowMessageBox(const char* text, const char* caption, unsigned type) {
  text = OrEmpty(text);
  caption = OrEmpty(caption);
  cBoxDisplay& display = BoxDisplay().Get();
  if (display.IsFullScreen()) {
    if (display.ShowOverDisplay(text, caption, type) == 0) {
      DebugLogF("DDMesBox 失敗! %s, %s", text, caption);
      return 0;
    }
    return 1;  // whichever button was pressed
  }
  return GetBoxService().Show(text, caption, type);
}

int ErrorBox(const char* text) { return ShowMessageBox(text, "エラー", MB_OK); }

namespace {

int VErrorBoxF(const char* format, va_list args) {
  char text[kBoxFormatBuffer];
  // A negative result means that formatting failed, so the box is shown with an empty text instead
  // of undefined buffer contents.
  if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  return ErrorBox(text);
}

}  // namespace

int ErrorBoxF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int nResult = VErrorBoxF(format, args);
  va_end(args);
  return nResult;
}

int DebugErrorBoxF(const char* format, ...) {
  if (!IsDebugLogOn()) return 0;
  va_list args;
  va_start(args, format);
  const int nResult = VErrorBoxF(format, args);
  va_end(args);
  return nResult;
}

void ExitOutOfMemory() {
  ErrorBox("メモリが不足しています！");
  // Posted only after ErrorBox has returned, so the message has been shown before the window is
  // asked to close.
  plat::PostMessage(g_hWnd, plat::WM_CLOSE, 0, 0);
}
