/*
 * Gives each test a fresh temporary folder as its current directory and puts the process back
 * afterwards. SetUp makes the folder, moves into it, points the log there and installs the
 * recording box service; TearDown takes these back before deleting the folder. The file helpers
 * build absolute paths from m_strPath, so they need SetUp to have run.
 */
#include "record_test_support.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include "base/logs.h"

namespace datatest {

void DataFolderTest::SetUp() {
  char pattern[] = "/tmp/qm-data-XXXXXX";
  // mkdtemp overwrites the X's in place, so pattern must be a writable array.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  m_strPath = std::filesystem::canonical(pattern).string();
  m_savedPath = std::filesystem::current_path();
  std::filesystem::current_path(m_strPath);
  // The log name is relative, so the folder must already be current for ReportLines to find the
  // file.
  ASSERT_EQ(SetLogFile("Report_Game.txt"), 1);
  m_pScopedBoxes = std::make_unique<cScopedBoxService>(m_boxes);
}

void DataFolderTest::TearDown() {
  m_pScopedBoxes.reset();
  std::filesystem::current_path(m_savedPath);
  // Later report lines of this process go nowhere rather than into a removed folder.
  SetLogFile("\\dev\\null");
  // With an error_code, a failed removal does not throw.
  std::error_code ec;
  if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, ec);
}

void DataFolderTest::WriteFile(const std::string& strRelative, const Bytes& bytes) const {
  const std::filesystem::path p = Os(strRelative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes DataFolderTest::ReadFile(const std::string& strRelative) const {
  std::ifstream in(Os(strRelative), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool DataFolderTest::Exists(const std::string& strRelative) const {
  return std::filesystem::exists(Os(strRelative));
}

std::vector<std::string> DataFolderTest::ReportLines() const {
  std::ifstream in(Os("Report_Game.txt"));
  std::vector<std::string> lines;
  for (std::string strLine; std::getline(in, strLine);) lines.push_back(strLine);
  return lines;
}

}  // namespace datatest
