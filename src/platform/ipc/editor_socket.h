// Notices to the game editor over a Unix datagram socket, in place of the window message the
// editor's window receives on the system the game was written for.
//
// The editor listens on "<folder>/quillmoor-<uid>-<class>-<caption>.sock": the folder is
// $XDG_RUNTIME_DIR (else /tmp), uid the user's id, class and caption those of the editor's window in
// UTF-8 with every byte other than ASCII letters, digits, '-' and '_' written as %XX (upper-case
// hex). Each notice is one datagram of 16 bytes, little-endian: int32 code, int32 value, uint64
// window id.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace plat::ipc {

struct EditorNotice {
  std::int32_t nCode = 0;
  std::int32_t nValue = 0;
  std::uint64_t nWindowId = 0;
};

inline constexpr std::size_t kEditorNoticeSize = 16;
std::array<unsigned char, kEditorNoticeSize> EncodeEditorNotice(const EditorNotice& notice);
bool DecodeEditorNotice(const unsigned char* pData, std::size_t nSize, EditorNotice* pNotice);

// strFolder empty: the default folder above.
std::string EditorSocketPath(const std::string& utf8Class, const std::string& utf8Caption,
                             const std::string& strFolder = {});

// Sends one notice, waiting at most 100 ms for room in the editor's queue. False when nobody
// listens there (no socket, or no editor bound to it), the path is too long for a socket, or the
// queue stays full.
bool SendEditorNotice(const std::string& strSocketPath, const EditorNotice& notice);

}  // namespace plat::ipc
