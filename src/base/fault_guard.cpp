/*
 * Writes the trace line, if tracing is on, before queueing the close message.
 */
#include "base/fault_guard.h"

#include "base/logs.h"
#include "base/main_window.h"
#include "platform/core/messages.h"

void ReportFault(const char* szWhere, const char* szText) {
  DebugLogF("%s: %s", szWhere, szText);
  plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0);
}
