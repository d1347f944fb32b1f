// Shared by the game modes' tests: a scratch folder made current with the user folders in it, the
// report there, recorded boxes, and a main window on the test thread that records the sound and
// file requests it gets and what is posted to it.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "base/log_test_fixture.h"
#include "platform/core/win_types.h"

namespace modestest {

using Bytes = std::vector<unsigned char>;

class PlayerFilesTest : public logtest::LogFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Os(const std::string& strRelative) const { return temp.Os(strRelative); }
  void Write(const std::string& strRelative, const Bytes& bytes) const;
  Bytes Read(const std::string& strRelative) const;
  // Report lines that contain the text.
  int ReportLinesWith(const std::string& strText) const;
  // What was posted to the main window and not taken yet: how many are msg.
  int TakeMainPosted(plat::UINT msg);

  // The sound effects asked for (UM_PLAYSE), the replay saves (UM_SAVEREPLAY wParam) and the opens.
  static std::vector<int> s_Sounds;
  static std::vector<int> s_Saves;
  static int s_nOpens;
  // The answer of an open request (g_bDlgResult).
  static int s_nOpenResult;

  plat::HWND hMain{};

 private:
  std::filesystem::path m_savedPath;
};

}  // namespace modestest
