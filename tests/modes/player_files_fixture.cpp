/*
 * Gives a test a scratch working folder and a main window whose procedure notes each request in
 * static members, since a plain function has no test object to write to. SetUp points g_hWnd at
 * that window and TearDown points it back before destroying it. Dialog requests are answered on
 * the spot, so code that waits for g_bDlgDone can finish without a user.
 */
#include "player_files_fixture.h"

#include <fstream>
#include <iterator>
#include "base/main_window.h"
#include "base/user_messages.h"
#include "platform/core/messages.h"

namespace modestest {

std::vector<int> PlayerFilesTest::s_Sounds;
std::vector<int> PlayerFilesTest::s_Saves;
int PlayerFilesTest::s_nOpens = 0;
int PlayerFilesTest::s_nOpenResult = 0;

namespace {

plat::LRESULT RecordingMain(plat::HWND, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM) {
  // Deriving from the fixture opens its protected statics to this free function; no Access object
  // is ever made.
  struct Access : PlayerFilesTest {
    static void Sound(int n) { s_Sounds.push_back(n); }
    static void Save(int n) { s_Saves.push_back(n); }
    static void Open() { ++s_nOpens; }
    static int OpenResult() { return s_nOpenResult; }
  };
  if (msg == UM_PLAYSE) Access::Sound(static_cast<int>(wParam));
  if (msg == UM_SAVEREPLAY) {
    Access::Save(static_cast<int>(wParam));
    g_bDlgResult = 1;
    g_bDlgDone = 1;
  }
  if (msg == UM_OPENREPLAY) {
    Access::Open();
    g_bDlgResult = Access::OpenResult();
    g_bDlgDone = 1;
  }
  return 0;
}

}  // namespace

void PlayerFilesTest::SetUp() {
  LogFixture::SetUp();
  m_savedPath = std::filesystem::current_path();
  // Relative paths in the tested code now land in the scratch folder.
  std::filesystem::current_path(temp.Path());
  // user_data comes first because create_directory does not make missing parents.
  for (const char* szFolder : {"user_data", "user_data/story", "user_data/challenge", "user_data/free", "user_data/rpl4"})
    std::filesystem::create_directory(temp.Os(szFolder));
  hMain = plat::CreateWindowHandle(RecordingMain);
  ASSERT_TRUE(hMain);
  g_hWnd = hMain;
  // Statics outlive a test, so each one starts them afresh.
  s_Sounds.clear();
  s_Saves.clear();
  s_nOpens = 0;
  s_nOpenResult = 0;
}

void PlayerFilesTest::TearDown() {
  g_hWnd = hWnd;
  if (plat::IsWindow(hMain)) plat::DestroyWindow(hMain);
  std::filesystem::current_path(m_savedPath);
  LogFixture::TearDown();
}

void PlayerFilesTest::Write(const std::string& strRelative, const Bytes& bytes) const {
  std::ofstream out(temp.Os(strRelative), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty.
Bytes PlayerFilesTest::Read(const std::string& strRelative) const {
  std::ifstream in(temp.Os(strRelative), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int PlayerFilesTest::ReportLinesWith(const std::string& strText) const {
  int n = 0;
  for (const std::string& line : ReportLines()) n += line.find(strText) != std::string::npos ? 1 : 0;
  return n;
}

int PlayerFilesTest::TakeMainPosted(plat::UINT msg) {
  int nCount = 0;
  plat::MSG m{};
  // Takes every message, matching or not, so the next call counts only later posts.
  while (plat::PeekMessage(&m, hMain, 0, 0, plat::PM_REMOVE))
    if (m.message == msg) ++nCount;
  return nCount;
}

}  // namespace modestest
