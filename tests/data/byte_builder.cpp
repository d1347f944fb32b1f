/*
 * Appends values to one growing byte vector, lowest byte first whatever the host's byte order. The
 * append calls return the builder, so a whole record can be written as one chain, and the calls
 * that take a list write its size as the count and then pass the values to the plain ones.
 */
#include "byte_builder.h"

#include <cstring>

ByteBuilder& ByteBuilder::I8(int v) {
  m_Bytes.push_back(static_cast<std::uint8_t>(v));
  return *this;
}

ByteBuilder& ByteBuilder::I16(int v) {
  // Unsigned before the shift: -2 comes out as FE FF.
  const auto u = static_cast<std::uint16_t>(v);
  m_Bytes.push_back(static_cast<std::uint8_t>(u));
  m_Bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  return *this;
}

ByteBuilder& ByteBuilder::I32(std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) m_Bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return *this;
}

ByteBuilder& ByteBuilder::I64(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) m_Bytes.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  return *this;
}

ByteBuilder& ByteBuilder::F64(double v) {
  // Copies the bit pattern; a cast would convert the value.
  std::uint64_t u;
  std::memcpy(&u, &v, 8);
  return I64(static_cast<std::int64_t>(u));
}

ByteBuilder& ByteBuilder::I32s(std::initializer_list<std::int64_t> values) {
  for (std::int64_t v : values) I32(v);
  return *this;
}

ByteBuilder& ByteBuilder::Text(std::string_view s) {
  // "ab" becomes length 3, 'a', 'b', 0; an empty text is the length 1 alone.
  I32(static_cast<std::int64_t>(s.size()) + 1);
  if (!s.empty()) {
    m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
    m_Bytes.push_back(0);
  }
  return *this;
}

ByteBuilder& ByteBuilder::Raw(const Bytes& b) {
  m_Bytes.insert(m_Bytes.end(), b.begin(), b.end());
  return *this;
}

ByteBuilder& ByteBuilder::Fields(std::initializer_list<std::int64_t> values) {
  I32(static_cast<std::int64_t>(values.size()));
  return I32s(values);
}

ByteBuilder& ByteBuilder::Texts(std::initializer_list<std::string_view> texts) {
  I32(static_cast<std::int64_t>(texts.size()));
  for (std::string_view t : texts) Text(t);
  return *this;
}

Bytes RecordFile(int nVersion, const Bytes& body) {
  ByteBuilder b;
  b.I32(nVersion).Raw(body);
  return b.Data();
}
