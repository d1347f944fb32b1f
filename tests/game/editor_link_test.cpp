/*
 * Tests the notices the player sends to an editor over a Unix datagram socket. A test editor binds
 * the socket path, NotifyEditorStart and NotifyEditorEnd send to it, and the waiting datagrams are
 * decoded and compared as code and value pairs. The path depends on XDG_RUNTIME_DIR, so the
 * fixture points that at a scratch folder before anything is sent. Whether an end is still due is
 * kept between calls, which makes the order of start and end matter across tests too.
 */
#include "game/editor_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "base/log_test_fixture.h"
#include "base/scratch_folder.h"
#include "platform/ipc/editor_socket.h"

namespace {

using Notice = std::pair<int, int>;  // code, value

// The editor's side: a datagram socket bound where the player sends its notices.
class cTestEditor {
 public:
  explicit cTestEditor(const std::string& strPath) : m_fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte less than the field, so the zero from the initializer still ends the path.
    std::strncpy(addr.sun_path, strPath.c_str(), sizeof addr.sun_path - 1);
    // A constructor cannot return a failure, so the result is kept for the test to assert through
    // IsBound.
    m_bBound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~cTestEditor() {
    // Closes the socket but leaves its file in the folder; the test without an editor relies on
    // that.
    if (m_fd >= 0) ::close(m_fd);
  }
  cTestEditor(const cTestEditor&) = delete;
  cTestEditor& operator=(const cTestEditor&) = delete;
  bool IsBound() const { return m_bBound; }

  // Every notice waiting now.
  std::vector<plat::ipc::EditorNotice> Take() const {
    std::vector<plat::ipc::EditorNotice> notices;
    // Larger than the 16 bytes of a notice, so an overlong datagram is seen as a wrong size and
    // not cut to a valid one.
    unsigned char buffer[64];
    for (;;) {
      // Each call takes one whole datagram. With MSG_DONTWAIT an empty queue returns -1 at once,
      // which ends the loop.
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0) break;
      plat::ipc::EditorNotice notice;
      EXPECT_TRUE(plat::ipc::DecodeEditorNotice(buffer, static_cast<std::size_t>(n), &notice)) << n << " bytes";
      notices.push_back(notice);
    }
    return notices;
  }
  std::vector<Notice> TakeCodes() const {
    std::vector<Notice> codes;
    for (const auto& notice : Take()) codes.emplace_back(notice.nCode, notice.nValue);
    return codes;
  }

 private:
  int m_fd;
  bool m_bBound = false;
};

// The runtime folder is a scratch folder for the test.
class EditorLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.Path().empty());
    if (const char* szOld = std::getenv("XDG_RUNTIME_DIR")) m_strOldRuntime = szOld;
    ::setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);
    NotifyEditorEnd(0);  // no end notice left armed by an earlier test
  }
  void TearDown() override {
    if (m_strOldRuntime) {
      ::setenv("XDG_RUNTIME_DIR", m_strOldRuntime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  std::string EditorPath() const {
    return plat::ipc::EditorSocketPath("Quillmoor", logtest::Utf8(u8"クイルムーア"));
  }

  apptest::ScratchFolder scratch;

 private:
  // Empty when the variable was not set, so TearDown can unset it instead of leaving an empty
  // value.
  std::optional<std::string> m_strOldRuntime;
};

TEST_F(EditorLinkTest, TheSocketIsNamedAfterTheEditorsClassAndCaptionInTheRuntimeFolder) {
  const std::string strUid = std::to_string(::getuid());
  // Bytes of the UTF-8 caption outside plain ASCII are percent-encoded one by one: the first
  // character becomes %E3%82%AF.
  EXPECT_EQ(EditorPath(), scratch.Path() + "/quillmoor-" + strUid +
                              "-Quillmoor-%E3%82%AF%E3%82%A4%E3%83%AB%E3%83%A0%E3%83%BC%E3%82%A2.sock");
  // Separators and dots stay inside the one file name.
  EXPECT_EQ(plat::ipc::EditorSocketPath("a/b", "../c d", "/run/x"),
            "/run/x/quillmoor-" + strUid + "-a%2Fb-%2E%2E%2Fc%20d.sock");
}

TEST_F(EditorLinkTest, ANoticeIsSixteenLittleEndianBytes) {
  const plat::ipc::EditorNotice notice{-2, 0x01020304, 0x1122334455667788ull};
  const auto bytes = plat::ipc::EncodeEditorNotice(notice);
  // Code, value and window id in that order, lowest byte first: -2 becomes FE FF FF FF.
  const std::array<unsigned char, 16> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,
                                                  0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(bytes, expected);
  plat::ipc::EditorNotice back;
  ASSERT_TRUE(plat::ipc::DecodeEditorNotice(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.nCode, -2);
  EXPECT_EQ(back.nValue, 0x01020304);
  EXPECT_EQ(back.nWindowId, 0x1122334455667788ull);
  EXPECT_FALSE(plat::ipc::DecodeEditorNotice(bytes.data(), 15, &back));
}

TEST_F(EditorLinkTest, TheEditorHearsTheStartAndOneEnd) {
  const cTestEditor editor(EditorPath());
  ASSERT_TRUE(editor.IsBound());
  NotifyEditorStart();
  NotifyEditorEnd(0);
  NotifyEditorEnd(1);  // a second end is not sent
  // A start arrives as code 1 with value 1, an end as code 0 with the value passed in.
  EXPECT_EQ(editor.TakeCodes(), (std::vector<Notice>{{1, 1}, {0, 0}}));
  // A new start arms the end notice again.
  NotifyEditorStart();
  NotifyEditorEnd(1);
  EXPECT_EQ(editor.TakeCodes(), (std::vector<Notice>{{1, 1}, {0, 1}}));
}

TEST_F(EditorLinkTest, WithoutAnEditorNothingIsSentAndNothingWaits) {
  NotifyEditorStart();
  NotifyEditorEnd(1);
  EXPECT_FALSE(plat::ipc::SendEditorNotice(EditorPath(), {}));
  // A socket file that nobody listens on any more.
  { const cTestEditor gone(EditorPath()); }
  // The file still exists but its socket is closed, so sending must fail without waiting.
  EXPECT_FALSE(plat::ipc::SendEditorNotice(EditorPath(), {}));
  EXPECT_FALSE(plat::ipc::SendEditorNotice(std::string(200, 'x'), {}));  // too long for a socket
}

}  // namespace
