// Formatting, the environment report "Report_Game.txt", the trace log "ZI_Radi.txt" and the
// message boxes.
//
// A text formatted once is written or shown as it stands: it is never used as a format again.
// Every log line is written by opening the file, appending and closing it within the call; a lock
// keeps the lines of several threads whole and in one piece each.
#pragma once
#include <string>
#include <string_view>
#include "platform/core/win_types.h"

// printf-style formatting; the result (at most 5119 bytes, longer ones are cut) replaces `out`.
void FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The environment report. SetLogFile creates or truncates the file and remembers its path (an
// absolute program path); 1 on success, 0 when it cannot be created (the path is then not kept).
int SetLogFile(const char* path);
// Appends the formatted text and a line end to the report (which must exist); 1 when written, 0
// when the report cannot be opened.
int WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As WriteLog (text cut at 1023 bytes), then the same text to the trace log, only when the report
// could be opened.
int WriteLogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As WriteLogDebug, then the same text in an error box; when the report cannot be opened nothing
// at all happens (no line, no box) and the result is 0.
int WriteLogBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends `text` as it stands, with no line end of its own; 1, or 0 when the report cannot be
// opened. The report sections (machine, display) write through this.
int WriteLogText(std::string_view text);
// The last line WriteLog, WriteLogDebug or WriteLogBox wrote to the report (empty when none was
// written since ForgetLastReportLine).
std::string LastReportLine();
void ForgetLastReportLine();
// The machine description (base/system_report.h).
int WriteSystemReport();

// The trace log: off unless switched on. The first write after SetDebugLog truncates the file,
// later writes append. The path is used as given (relative to the current folder at each write).
void SetDebugLog(int enabled, const char* path);
bool IsDebugLogOn();
void DebugLog(const char* text);
void SoundDebugLog(const char* text);
void DebugLogF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// DebugLogF, then WM_CLOSE (0, 0) posted to hWnd, also while the trace log is off.
void DebugLogFClose(plat::HWND hWnd, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Boxes (base/message_box.h has the box types, results and services). In full screen the box is
// shown through the display's hook and the result is 1 whichever button was pressed (0 when the
// display could not be switched).
int ShowMessageBox(const char* text, const char* caption, unsigned type);
// Caption "エラー", MB_OK.
int ErrorBox(const char* text);
// Formats (text cut at 1023 bytes), then ErrorBox.
int ErrorBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// ErrorBoxF only while the trace log is on; otherwise nothing, result 0.
int DebugErrorBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "メモリが不足しています！", then WM_CLOSE (0, 0) posted to the main window.
void ExitOutOfMemory();
