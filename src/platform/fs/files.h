// The Windows file system over Linux.
//
// Paths inside the program are Shift-JIS with backslashes, relative to the current folder or
// absolute ("\home\me\game", the Linux root written with backslashes; a drive path "C:\..." names
// nothing here). At the OS call they become UTF-8 with '/': only 0x5C bytes that are not the trail
// byte of a double-byte character separate (a '/' also does, as in the Windows file calls);
// "." and ".." are resolved as text, and each component is matched against the folder's entries
// without regard to ASCII case (the folder listings are cached and re-read when a folder's
// modification time changes, or when this layer creates, renames or deletes in it). A path that
// cannot be converted fails like a missing file.
#pragma once
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/core/win_types.h"

namespace plat {

// The OS path of a program path, with existing components matched without regard to case;
// nullopt when the path is empty, has a drive letter or cannot be represented in UTF-8.
std::optional<std::string> ToOsPath(std::string_view path);
// The program path (Shift-JIS, backslashes) of an OS path; nullopt when not representable: a
// character outside the code page, a backslash in a name, or one that would not convert back to itself.
std::optional<std::string> FromOsPath(std::string_view osPath);

// fopen on a program path. A "t" in the mode is accepted and has no effect: files are read and
// written as given, with Linux line ends.
std::FILE* fopen(const char* path, const char* mode);
struct FileCloser {
  void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;
UniqueFile OpenFile(const char* path, const char* mode);
// Closes the file now (it is empty afterwards): true when everything written reached it, that is
// no write failed and the close succeeded; true for an empty one.
bool CloseFile(UniqueFile& file);
// Flushes what was written and waits until it is on the device (fsync); false when either fails.
bool SyncFile(UniqueFile& file);

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

DWORD GetFileAttributes(const char* path);
BOOL CreateDirectory(const char* path);  // FALSE when it exists already or cannot be made
BOOL DeleteFile(const char* path);
// rename(2): replaces an existing target atomically.
BOOL MoveFileReplace(const char* from, const char* to);

// Buffers of `size` bytes; results as the Windows calls give them (length written, or the size
// needed when the buffer is too small, 0 on failure).
DWORD GetCurrentDirectory(DWORD size, char* buffer);
BOOL SetCurrentDirectory(const char* path);
DWORD GetFullPathName(const char* path, DWORD size, char* buffer);

bool PathIsRelative(const char* path);
bool PathIsDirectory(const char* path);
// Relative path from `from` (a folder when fromAttr has FILE_ATTRIBUTE_DIRECTORY, else a file) to
// `to`, into a MAX_PATH buffer; FALSE when none exists or it does not fit.
BOOL PathRelativePathTo(char* out, const char* from, DWORD fromAttr, const char* to, DWORD toAttr);

// Copies the folder `from` with everything in it to `to` (created); false when anything failed.
bool CopyFolder(const char* from, const char* to);
// Deletes the folder with everything in it; false when it is not a folder or anything failed.
bool DeleteFolder(const char* path);

}  // namespace plat
