/*
 * Formats one fault line, writes it to both logs, then only queues the close, so the faulting
 * access returns and its caller runs on.
 */
#include "base/checked_array.h"

#include <string>
#include "base/logs.h"
#include "base/main_window.h"
#include "platform/core/messages.h"

void ReportContainerFault(char kind, int nIndex, int nCount, int nSize) {
  std::string text;
  if (kind == 'L')
    FormatString(text, "err L[%d] ( %d , %d )", nIndex, nCount, nSize);
  else
    FormatString(text, "err V[%d] ( %d , %d )", nIndex, nCount, nSize);
  DebugLog(text.c_str());
  WriteLog("%s", text.c_str());
  plat::PostMessage(g_hWnd, plat::WM_CLOSE, 0, 0);
}
