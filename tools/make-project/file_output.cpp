/*
 * Makes folders, swaps finished files into place and assembles byte strings in memory. The
 * builder's wider integers are put together from narrower ones down to U8, so the order of the two
 * halves alone sets the byte order.
 */
#include "file_output.h"

#include <cstdio>
#include <string>
#include "platform/fs/files.h"

bool MakeFolder(const char* szPath) {
  if (plat::PathIsDirectory(szPath)) return true;
  // The second test accepts a folder that something else made after the first.
  return plat::CreateDirectory(szPath) != 0 || plat::PathIsDirectory(szPath);
}

bool WriteProjectFile(const char* szPath, std::span<const std::uint8_t> bytes) {
  const std::string strTemp = std::string(szPath) + ".tmp";
  std::FILE* f = plat::fopen(strTemp.c_str(), "wb");
  if (!f) return false;
  bool bOk = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may fail to reach the disk only at the flush or the close, so both count before
  // the rename.
  if (std::fflush(f) != 0) bOk = false;
  if (std::fclose(f) != 0) bOk = false;
  if (bOk && plat::MoveFileReplace(strTemp.c_str(), szPath)) return true;
  plat::DeleteFile(strTemp.c_str());
  return false;
}

void cByteBuilder::U16LE(unsigned v) {
  U8(v & 0xFF);
  U8((v >> 8) & 0xFF);
}

void cByteBuilder::U32LE(std::uint32_t v) {
  U16LE(v & 0xFFFF);
  U16LE(v >> 16);
}

void cByteBuilder::U16BE(unsigned v) {
  U8((v >> 8) & 0xFF);
  U8(v & 0xFF);
}

void cByteBuilder::U32BE(std::uint32_t v) {
  U16BE(v >> 16);
  U16BE(v & 0xFFFF);
}

void cByteBuilder::Text(std::string_view s) {
  for (char c : s) U8(static_cast<unsigned char>(c));
}

void cByteBuilder::Append(std::span<const std::uint8_t> bytes) { m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end()); }

// Only bytes already appended can be patched: at() throws beyond the end.
void cByteBuilder::PatchU32LE(std::size_t nOffset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) m_Bytes.at(nOffset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
}

void cByteBuilder::PatchU32BE(std::size_t nOffset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) m_Bytes.at(nOffset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
