#include "base/logs.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include "platform/core/messages.h"
#include "platform/fs/files.h"

namespace {

constexpr std::size_t kFormatBuffer = 5120;      // FormatString: 5119 bytes and the terminator
constexpr std::size_t kLogFormatBuffer = 1024;  // WriteLogDebug, WriteLogBox: 1023 bytes

// The report: its path, and the lock that keeps each open-append-close whole.
std::mutex g_reportMutex;
std::string g_strLogPath;
std::string g_strLastLine;  // the last line WriteLog, WriteLogDebug or WriteLogBox wrote

// The trace log.
std::mutex g_traceMutex;
std::atomic<int> g_nDebugLog{0};
std::string g_strDebugLogPath;
bool g_bDebugLogWritten = false;

// Formats into `buffer`, cutting at its size less one; an encoding error gives the empty text.
void FormatInto(char* buffer, std::size_t size, const char* format, va_list args) {
  if (std::vsnprintf(buffer, size, format, args) < 0) buffer[0] = '\0';
}

// The report opened at its end; the caller holds g_reportMutex.
plat::UniqueFile OpenReport() {
  if (g_strLogPath.empty()) return nullptr;
  plat::UniqueFile file = plat::OpenFile(g_strLogPath.c_str(), "rt+");
  if (file && std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
  return file;
}

// Closes the file and tells whether everything written reached it.
bool CloseChecked(plat::UniqueFile file) {
  const bool bWriteOk = std::ferror(file.get()) == 0;
  return std::fclose(file.release()) == 0 && bWriteOk;
}

// Appends `text` and, with bLineEnd, "\n" to the report; a line is remembered as the last one.
int AppendToReport(std::string_view text, bool bLineEnd) {
  std::lock_guard lock(g_reportMutex);
  plat::UniqueFile file = OpenReport();
  if (!file) return 0;
  std::fwrite(text.data(), 1, text.size(), file.get());
  if (bLineEnd) {
    std::fputc('\n', file.get());
    g_strLastLine = text;
  }
  return CloseChecked(std::move(file)) ? 1 : 0;
}

// The trace log opened for one line, or null (the line is then lost); the caller holds
// g_traceMutex and has checked the switch. The first attempt of the run truncates.
plat::UniqueFile OpenDebugLog() {
  const bool bFirst = !g_bDebugLogWritten;
  g_bDebugLogWritten = true;
  if (bFirst) return plat::OpenFile(g_strDebugLogPath.c_str(), "wt");
  plat::UniqueFile file = plat::OpenFile(g_strDebugLogPath.c_str(), "rt+");
  if (file && std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
  return file;
}

void VDebugLogF(const char* format, va_list args) {
  if (!IsDebugLogOn()) return;
  std::lock_guard lock(g_traceMutex);
  if (plat::UniqueFile file = OpenDebugLog()) {
    std::vfprintf(file.get(), format, args);
    std::fputc('\n', file.get());
  }
}

}  // namespace

void FormatString(std::string& out, const char* format, ...) {
  char buffer[kFormatBuffer];
  va_list args;
  va_start(args, format);
  FormatInto(buffer, sizeof buffer, format, args);
  va_end(args);
  out = buffer;
}

int SetLogFile(const char* path) {
  if (!path || !*path) return 0;
  std::lock_guard lock(g_reportMutex);
  plat::UniqueFile file = plat::OpenFile(path, "wt");
  if (!file || !CloseChecked(std::move(file))) return 0;
  g_strLogPath = path;
  return 1;
}

int WriteLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list sized;
  va_copy(sized, args);
  const int n = std::vsnprintf(nullptr, 0, format, sized);
  va_end(sized);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return AppendToReport(text, true);
}

std::string LastReportLine() {
  std::lock_guard lock(g_reportMutex);
  return g_strLastLine;
}

void ForgetLastReportLine() {
  std::lock_guard lock(g_reportMutex);
  g_strLastLine.clear();
}

int WriteLogText(std::string_view text) { return AppendToReport(text, false); }

int WriteLogDebug(const char* format, ...) {
  char text[kLogFormatBuffer];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  if (!AppendToReport(text, true)) return 0;
  DebugLog(text);
  return 1;
}

// The box is shown after the report line is closed, so that no lock is held while the box waits
// for the user.
int WriteLogBox(const char* format, ...) {
  char text[kLogFormatBuffer];
  va_list args;
  va_start(args, format);
  FormatInto(text, sizeof text, format, args);
  va_end(args);
  if (!AppendToReport(text, true)) return 0;
  DebugLog(text);
  ErrorBox(text);
  return 1;
}

void SetDebugLog(int enabled, const char* path) {
  std::lock_guard lock(g_traceMutex);
  g_nDebugLog.store(enabled);
  g_strDebugLogPath = path ? path : "";
  g_bDebugLogWritten = false;
}

bool IsDebugLogOn() { return g_nDebugLog.load() != 0; }

void DebugLog(const char* text) {
  if (!IsDebugLogOn()) return;
  std::lock_guard lock(g_traceMutex);
  if (plat::UniqueFile file = OpenDebugLog()) {
    std::fputs(text ? text : "", file.get());
    std::fputc('\n', file.get());
  }
}

void SoundDebugLog(const char* text) { DebugLog(text); }

void DebugLogF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VDebugLogF(format, args);
  va_end(args);
}

void DebugLogFClose(plat::HWND hWnd, const char* format, ...) {
  va_list args;
  va_start(args, format);
  VDebugLogF(format, args);
  va_end(args);
  plat::PostMessage(hWnd, plat::WM_CLOSE, 0, 0);
}
