// Shared by the app tests: a temporary folder, the report and the trace log pointed into it, a
// main window handle on the test thread, and recorded message boxes.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "base/message_box.h"
#include "platform/core/win_types.h"

namespace logtest {

// u8"..." stays UTF-8 whatever the execution character set.
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_strPath; }
  std::string Os(const std::string& name) const { return m_strPath + "/" + name; }
  // The program path (backslashes) of a file in the folder.
  std::string Program(const std::string& name) const;
  void WriteFile(const std::string& name, std::string_view content) const;

 private:
  std::string m_strPath;
};

std::string ReadAll(const std::string& osPath);
bool FileExists(const std::string& osPath);
// The lines of a text, without their "\n"; a last line without one counts too.
std::vector<std::string> SplitLines(const std::string& text);

class LogFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string ReportText() const { return ReadAll(temp.Os("Report_Game.txt")); }
  std::vector<std::string> ReportLines() const { return SplitLines(ReportText()); }
  std::string TraceText() const { return ReadAll(temp.Os("ZI_Radi.txt")); }
  bool TraceExists() const { return FileExists(temp.Os("ZI_Radi.txt")); }
  void TraceOn() const;
  // Takes every message queued for the window; the number of them equal to `msg`.
  int TakePosted(plat::UINT msg);

  TempFolder temp;
  cRecordingBoxService boxes;
  plat::HWND hWnd{};

 private:
  std::optional<cScopedBoxService> m_scopedBoxes;
};

}  // namespace logtest
