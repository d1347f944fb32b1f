/*
 * Packs an editor notice into a fixed byte layout and sends it as a single datagram to a socket
 * path. EditorSocketPath builds the path, SendEditorNotice encodes the notice and sends it from a
 * fresh socket, and DecodeEditorNotice reverses the encoding for a receiver. No state is kept
 * between calls, so each send stands alone.
 */
#include "platform/ipc/editor_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include "platform/core/runtime_folder.h"

namespace plat::ipc {
namespace {

constexpr long kSendTimeoutUs = 100'000;

// Closes the socket however the send ends.
class Socket {
 public:
  // Close-on-exec keeps the descriptor out of programs started by exec.
  Socket() : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::array<unsigned char, kEditorNoticeSize> EncodeEditorNotice(const EditorNotice& notice) {
  std::array<unsigned char, kEditorNoticeSize> out{};
  // Unsigned copies make the shifts work on plain bits: a code of -2 becomes 0xFFFFFFFE and is
  // written as FE FF FF FF.
  const auto code = static_cast<std::uint32_t>(notice.nCode);
  const auto value = static_cast<std::uint32_t>(notice.nValue);
  for (int i = 0; i < 4; ++i) {
    out[static_cast<std::size_t>(i)] = static_cast<unsigned char>(code >> (8 * i));
    out[static_cast<std::size_t>(4 + i)] = static_cast<unsigned char>(value >> (8 * i));
  }
  for (int i = 0; i < 8; ++i) {
    out[static_cast<std::size_t>(8 + i)] = static_cast<unsigned char>(notice.nWindowId >> (8 * i));
  }
  return out;
}

bool DecodeEditorNotice(const unsigned char* pData, std::size_t nSize, EditorNotice* pNotice) {
  if (pData == nullptr || pNotice == nullptr || nSize != kEditorNoticeSize) return false;
  std::uint32_t code = 0, value = 0;
  std::uint64_t id = 0;
  // Runs from the top byte down, so that the bytes 04 03 02 01 build up to 0x01020304.
  for (int i = 3; i >= 0; --i) {
    code = code << 8 | pData[i];
    value = value << 8 | pData[4 + i];
  }
  for (int i = 7; i >= 0; --i) id = id << 8 | pData[8 + i];
  pNotice->nCode = static_cast<std::int32_t>(code);
  pNotice->nValue = static_cast<std::int32_t>(value);
  pNotice->nWindowId = id;
  return true;
}

std::string EditorSocketPath(const std::string& utf8Class, const std::string& utf8Caption,
                             const std::string& strFolder) {
  return (strFolder.empty() ? RuntimeFolder() : strFolder) + "/quillmoor-" + std::to_string(::getuid()) + "-" +
         EncodeFileNamePart(utf8Class) + "-" + EncodeFileNamePart(utf8Caption) + ".sock";
}

bool SendEditorNotice(const std::string& strSocketPath, const EditorNotice& notice) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for its terminating null, which the copy below includes.
  if (strSocketPath.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, strSocketPath.c_str(), strSocketPath.size() + 1);
  const Socket sock;
  if (sock.Fd() < 0) return false;
  // Without a send timeout a full queue would block the caller until the editor reads.
  timeval timeout{};
  timeout.tv_usec = kSendTimeoutUs;
  ::setsockopt(sock.Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const auto data = EncodeEditorNotice(notice);
  const ssize_t sent = ::sendto(sock.Fd(), data.data(), data.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&addr), static_cast<socklen_t>(sizeof addr));
  return sent == static_cast<ssize_t>(data.size());
}

}  // namespace plat::ipc
