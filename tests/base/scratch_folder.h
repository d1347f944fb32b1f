// A temporary folder under /tmp for one test, made current while the test runs.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace apptest {

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/qm-app-XXXXXX";
    if (::mkdtemp(pattern)) m_strPath = std::filesystem::canonical(pattern).string();
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return m_strPath; }
  std::string Os(const std::string& strRelative) const { return m_strPath + "/" + strRelative; }
  // The program path (backslashes; the mkdtemp name is ASCII).
  std::string Program(const std::string& strRelative = "") const {
    std::string strPath = m_strPath;
    for (char& c : strPath) {
      if (c == '/') c = '\\';
    }
    return strRelative.empty() ? strPath : strPath + "\\" + strRelative;
  }
  void MakeFolder(const std::string& strRelative) const { std::filesystem::create_directories(Os(strRelative)); }
  void MakeFile(const std::string& strRelative) const { std::ofstream(Os(strRelative), std::ios::binary) << "x"; }
  bool IsFolder(const std::string& strRelative) const { return std::filesystem::is_directory(Os(strRelative)); }

  // The lines of a text file; none when it does not exist.
  std::vector<std::string> ReadLines(const std::string& strRelative) const {
    std::ifstream in(Os(strRelative));
    std::vector<std::string> lines;
    for (std::string strLine; std::getline(in, strLine);) lines.push_back(strLine);
    return lines;
  }

 private:
  std::string m_strPath;
};

// A test that runs inside its own scratch folder.
class InScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.Path().empty());
    m_savedPath = std::filesystem::current_path();
    std::filesystem::current_path(scratch.Path());
  }
  void TearDown() override { std::filesystem::current_path(m_savedPath); }

  ScratchFolder scratch;

 private:
  std::filesystem::path m_savedPath;
};

}  // namespace apptest
