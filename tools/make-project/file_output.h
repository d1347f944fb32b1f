// Writing the project's files: folders, whole files replaced atomically, and a little byte builder.
// Paths are program paths (Shift-JIS, backslashes), relative to the project folder.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// Creates the folder unless it exists; false when it neither exists nor can be made.
bool MakeFolder(const char* szPath);
// Writes the bytes to a temporary file beside the target and renames it over the target; false
// (the old file kept) when any step fails.
bool WriteProjectFile(const char* szPath, std::span<const std::uint8_t> bytes);

// Appends integers in either byte order, and texts.
class cByteBuilder {
 public:
  void U8(unsigned v) { m_Bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16LE(unsigned v);
  void U32LE(std::uint32_t v);
  void U16BE(unsigned v);
  void U32BE(std::uint32_t v);
  void Text(std::string_view s);
  void Append(std::span<const std::uint8_t> bytes);
  // Overwrites four bytes at nOffset, little- or big-endian.
  void PatchU32LE(std::size_t nOffset, std::uint32_t v);
  void PatchU32BE(std::size_t nOffset, std::uint32_t v);

  std::size_t Size() const { return m_Bytes.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

 private:
  std::vector<std::uint8_t> m_Bytes;
};
