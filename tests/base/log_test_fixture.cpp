/*
 * Sets up and removes the surroundings of one app test. The folder comes first, because the trace
 * and report paths are built from it; the window and the box recorder follow. The folder is a
 * fixture member, so it is deleted after TearDown has run, when the log paths no longer matter.
 */
#include "log_test_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include "base/logs.h"
#include "base/main_window.h"
#include "platform/core/messages.h"

namespace logtest {

namespace {

plat::LRESULT IgnoreMessages(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM) { return 0; }

}  // namespace

TempFolder::TempFolder() {
  char pattern[] = "/tmp/qm-app-XXXXXX";
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array. On
  // failure the path stays empty, which SetUp checks and the destructor passes over.
  if (::mkdtemp(pattern)) m_strPath = std::filesystem::canonical(pattern).string();
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
}

std::string TempFolder::Program(const std::string& name) const {
  std::string path = Os(name);
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

void TempFolder::WriteFile(const std::string& name, std::string_view content) const {
  std::ofstream(Os(name), std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ReadAll(const std::string& osPath) {
  std::ifstream in(osPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool FileExists(const std::string& osPath) {
  std::error_code ec;
  return std::filesystem::exists(osPath, ec);
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // A final newline adds no empty line: "a\n" gives one entry, as start then equals the size,
    // while "a\n\nb" gives "a", "" and "b".
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void LogFixture::SetUp() {
  ASSERT_FALSE(temp.Path().empty());
  SetDebugLog(0, temp.Program("ZI_Radi.txt").c_str());
  ASSERT_EQ(SetLogFile(temp.Program("Report_Game.txt").c_str()), 1);
  hWnd = plat::CreateWindowHandle(IgnoreMessages);
  ASSERT_TRUE(hWnd);
  g_hWnd = hWnd;
  m_scopedBoxes.emplace(boxes);
}

void LogFixture::TearDown() {
  m_scopedBoxes.reset();
  BoxDisplay().Install(nullptr);
  SetDebugLog(0, "");
  g_hWnd = plat::NULL_HWND;
  if (hWnd) plat::DestroyWindow(hWnd);
}

void LogFixture::TraceOn() const { SetDebugLog(1, temp.Program("ZI_Radi.txt").c_str()); }

int LogFixture::TakePosted(plat::UINT msg) {
  int count = 0;
  plat::MSG m{};
  // Other messages are removed too, so a second call counts just what was posted in between.
  while (plat::PeekMessage(&m, hWnd, 0, 0, plat::PM_REMOVE))
    if (m.message == msg) ++count;
  return count;
}

}  // namespace logtest
