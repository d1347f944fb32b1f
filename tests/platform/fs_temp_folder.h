// Temporary folders for the file-system tests, and UTF-8 literals next to the Shift-JIS ones.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace qmtest {

// u8"..." stays UTF-8 whatever the execution character set.
inline std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/qm-fs-XXXXXX";
    if (::mkdtemp(pattern)) path_ = std::filesystem::canonical(pattern).string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Os(const std::string& relative) const { return path_ + "/" + relative; }
  // The program path of the folder: its OS path written with backslashes (ASCII only, from mkdtemp).
  std::string Program(const std::string& relative = "") const {
    std::string p = path_;
    for (char& c : p) {
      if (c == '/') c = '\\';
    }
    return relative.empty() ? p : p + "\\" + relative;
  }
  void MakeFolder(const std::string& relative) const { std::filesystem::create_directories(Os(relative)); }
  void MakeFile(const std::string& relative, const std::string& content = "") const {
    std::ofstream(Os(relative), std::ios::binary) << content;
  }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& osPath) {
  std::ifstream in(osPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Changes into the temporary folder for one test and back afterwards.
class InTempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.Path().empty());
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  TempFolder temp;

 private:
  std::filesystem::path saved_;
};

}  // namespace qmtest
