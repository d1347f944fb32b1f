/*
 * Checks a named single-instance lock kept as files in a folder: a second holder of the same name
 * is told that one exists, until the first releases it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "platform/core/single_instance.h"

namespace plat {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp puts the folder's real name into it.
    char tmpl[] = "/tmp/qm-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ / "locks";
    fs::create_directory(dir_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_, dir_;
};

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilRelease) {
  InstanceLock first("ゲーム", dir_);
  EXPECT_FALSE(first.AlreadyExists());
  {
    InstanceLock second("ゲーム", dir_);
    EXPECT_TRUE(second.AlreadyExists());
    InstanceLock other("ほか", dir_);
    EXPECT_FALSE(other.AlreadyExists());
  }
  first.Release();
  InstanceLock third("ゲーム", dir_);
  EXPECT_FALSE(third.AlreadyExists());
}

TEST_F(InstanceLockTest, NamesStayInsideTheFolder) {
  const std::string names[] = {"../escape", "a/b", "/", ".", ""};
  for (const std::string& name : names) {
    InstanceLock lock(name, dir_);
    EXPECT_FALSE(lock.AlreadyExists()) << name;
  }
  // The locks are gone by now but their files remain, one for each of the five names, the empty
  // one included.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 5);  // different names, different files
  // The lock folder is still the sole entry in its parent, so "../escape" did not get out.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

// A lock file that cannot be made is reported on stderr and does not count as another instance, so
// the program could still start.
TEST_F(InstanceLockTest, MissingFolderDoesNotClaimAnotherInstance) {
  testing::internal::CaptureStderr();
  InstanceLock lock("ゲーム", (dir_ / "missing").string());
  EXPECT_FALSE(lock.AlreadyExists());
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace plat
