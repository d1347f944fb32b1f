// Builds record-file bytes for tests: little-endian integers, doubles and texts as records store
// them, so that a fixture of an older format version is a few lines.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class ByteBuilder {
 public:
  ByteBuilder& I8(int v);
  ByteBuilder& I16(int v);
  ByteBuilder& I32(std::int64_t v);  // the low 32 bits, so 0xFFFFFFFF and -1 both work
  ByteBuilder& I64(std::int64_t v);
  ByteBuilder& F64(double v);
  ByteBuilder& I32s(std::initializer_list<std::int64_t> values);
  // A text: int32 length + 1, then (when not empty) the bytes and a NUL.
  ByteBuilder& Text(std::string_view s);
  ByteBuilder& Raw(const Bytes& b);

  // A record part whose fields are all int32: the field count, the values.
  ByteBuilder& Fields(std::initializer_list<std::int64_t> values);
  // The text part of a record: the text count, the texts.
  ByteBuilder& Texts(std::initializer_list<std::string_view> texts);

  const Bytes& Data() const { return m_Bytes; }
  operator const Bytes&() const { return m_Bytes; }
  std::size_t Size() const { return m_Bytes.size(); }

 private:
  Bytes m_Bytes;
};

// A record file: the version word, then the body.
Bytes RecordFile(int nVersion, const Bytes& body);
