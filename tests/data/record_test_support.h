// Shared by the data tests: a scratch folder made current for one test, whole-file reads and
// writes, the environment report pointed into the folder, and recorded message boxes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "base/message_box.h"
#include "byte_builder.h"
#include "data/record.h"

namespace datatest {

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Os(const std::string& strRelative) const { return m_strPath + "/" + strRelative; }
  void WriteFile(const std::string& strRelative, const Bytes& bytes) const;
  Bytes ReadFile(const std::string& strRelative) const;
  bool Exists(const std::string& strRelative) const;
  // The lines of Report_Game.txt in the folder.
  std::vector<std::string> ReportLines() const;
  std::vector<cRecordingBoxService::Box> Boxes() const { return m_boxes.Boxes(); }

 private:
  std::string m_strPath;
  std::filesystem::path m_savedPath;
  cRecordingBoxService m_boxes;
  std::unique_ptr<cScopedBoxService> m_pScopedBoxes;
};

// Keeps the program-wide read switches as a test found them.
class RecordGlobalsGuard {
 public:
  RecordGlobalsGuard() : m_nFile(g_nFileVersion), m_nData(g_nDataVersion), m_nStrip(g_bStripCR) {}
  ~RecordGlobalsGuard() {
    g_nFileVersion = m_nFile;
    g_nDataVersion = m_nData;
    g_bStripCR = m_nStrip;
  }
  RecordGlobalsGuard(const RecordGlobalsGuard&) = delete;
  RecordGlobalsGuard& operator=(const RecordGlobalsGuard&) = delete;

 private:
  int m_nFile, m_nData, m_nStrip;
};

inline Bytes ToBytes(const std::vector<unsigned char>& v) { return Bytes(v.begin(), v.end()); }

}  // namespace datatest
