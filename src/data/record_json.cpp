/*
 * Turns the callbacks of a record walk into indented JSON text that grows in one string. Each
 * value first goes through Key and Separate, which write the comma, line break and indentation due
 * in the enclosing object or array. The stack of first-flags and the indent depth carry that state
 * between calls, so every opening call needs its closing call in nested order. A member's name is
 * held back until the record that follows opens its brace.
 */
#include "data/record_json.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/text/sjis.h"

namespace {

// JSON has no notation for NaN or infinity, so both become null. Seventeen significant digits are
// enough to read the same double back: 0.1 gives 0.10000000000000001.
std::string FormatDouble(double d) {
  if (!std::isfinite(d)) return "null";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

// One element of a field as a JSON number.
std::string ElementText(const RECORDFIELD& f, int i) {
  const auto* p = static_cast<const unsigned char*>(f.lpData) + static_cast<std::size_t>(i) * f.cbSize;
  // Everything but Signed prints as unsigned: the byte 0xFF gives -1 for a Signed field and 255
  // otherwise.
  const bool bSigned = f.type == eFieldType::Signed;
  switch (f.cbSize) {
    case 1: {
      std::int8_t s;
      std::memcpy(&s, p, 1);
      return std::to_string(bSigned ? static_cast<long long>(s) : static_cast<long long>(*p));
    }
    case 2: {
      std::int16_t s;
      std::uint16_t u;
      std::memcpy(&s, p, 2);
      std::memcpy(&u, p, 2);
      return std::to_string(bSigned ? static_cast<long long>(s) : static_cast<long long>(u));
    }
    case 4: {
      if (f.type == eFieldType::Float) {
        float x;
        std::memcpy(&x, p, 4);
        // The float is widened first, so its 17 digits show the stored value: 0.1f gives
        // 0.10000000149011612.
        return FormatDouble(x);
      }
      std::int32_t s;
      std::uint32_t u;
      std::memcpy(&s, p, 4);
      std::memcpy(&u, p, 4);
      return std::to_string(bSigned ? static_cast<long long>(s) : static_cast<long long>(u));
    }
    case 8: {
      if (f.type == eFieldType::Float) {
        double x;
        std::memcpy(&x, p, 8);
        return FormatDouble(x);
      }
      std::int64_t s;
      std::uint64_t u;
      std::memcpy(&s, p, 8);
      std::memcpy(&u, p, 8);
      // The unsigned value keeps its own type here, because one above the long long range would
      // turn negative in the cast the smaller sizes use.
      return bSigned ? std::to_string(s) : std::to_string(u);
    }
    default:
      return "null";
  }
}

}  // namespace

void cJsonRecordWriter::NewLine() {
  m_strOut += '\n';
  m_strOut.append(static_cast<std::size_t>(m_nIndent) * 2, ' ');
}

// Outside any object or array the stack is empty and nothing is written, so the text starts
// directly with its value.
void cJsonRecordWriter::Separate() {
  if (!m_First.empty()) {
    if (!m_First.back()) m_strOut += ',';
    m_First.back() = false;
    NewLine();
  }
}

void cJsonRecordWriter::Key(const char* szName) {
  Separate();
  if (szName) {
    Quoted(szName);
    m_strOut += ": ";
  }
}

// Conversion comes before escaping because the second byte of a Shift-JIS character can be 0x5C,
// the backslash. In UTF-8 the bytes of a multibyte character are all 0x80 or above, so escaping
// byte by byte cannot split one.
void cJsonRecordWriter::Quoted(const std::string& sjis) {
  const std::string utf8 = plat::SjisToUtf8Lossy(sjis);
  m_strOut += '"';
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': m_strOut += "\\\""; break;
      case '\\': m_strOut += "\\\\"; break;
      case '\n': m_strOut += "\\n"; break;
      case '\r': m_strOut += "\\r"; break;
      case '\t': m_strOut += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          m_strOut += buf;
        } else {
          m_strOut += static_cast<char>(c);
        }
    }
  }
  m_strOut += '"';
}

// The key goes out before the push, since its comma depends on the enclosing level's flag and not
// on the new one.
void cJsonRecordWriter::BeginRecord() {
  if (m_bHasPendingKey) {
    m_bHasPendingKey = false;
    Key(m_strPendingKey.c_str());
  } else {
    Key(nullptr);
  }
  m_strOut += '{';
  m_First.push_back(true);
  ++m_nIndent;
}

void cJsonRecordWriter::EndRecord() {
  // The flag is read before the pop discards it. The indent drops before NewLine so that the
  // bracket lines up with its opening line; an empty record stays "{}".
  const bool bEmpty = m_First.back();
  m_First.pop_back();
  --m_nIndent;
  if (!bEmpty) NewLine();
  m_strOut += '}';
}

void cJsonRecordWriter::BeginArray() {
  Key(nullptr);
  m_strOut += '[';
  m_First.push_back(true);
  ++m_nIndent;
}

void cJsonRecordWriter::EndArray() {
  const bool bEmpty = m_First.back();
  m_First.pop_back();
  --m_nIndent;
  if (!bEmpty) NewLine();
  m_strOut += ']';
}

void cJsonRecordWriter::Field(const RECORDFIELD& f) {
  Key(f.szName);
  // A single element is a bare number, even if the member was declared as an array of one; any
  // other count gives a bracketed list on one line.
  if (f.nCount == 1) {
    m_strOut += ElementText(f, 0);
    return;
  }
  m_strOut += '[';
  for (int i = 0; i < f.nCount; ++i) {
    if (i) m_strOut += ", ";
    m_strOut += ElementText(f, i);
  }
  m_strOut += ']';
}

void cJsonRecordWriter::Text(const char* szName, const std::string& s) {
  Key(szName);
  Quoted(s);
}

void cJsonRecordWriter::BeginTable(const char* szName) {
  Key(szName);
  m_strOut += '[';
  m_First.push_back(true);
  ++m_nIndent;
}

// BeginTable pushes the same state as BeginArray, so the same closing serves both.
void cJsonRecordWriter::EndTable() { EndArray(); }

void cJsonRecordWriter::BeginMember(const char* szName) {
  m_strPendingKey = szName ? szName : "";
  m_bHasPendingKey = true;
}

void cJsonRecordWriter::IntValues(const char* szName, const int* p, std::size_t n) {
  Key(szName);
  m_strOut += '[';
  for (std::size_t i = 0; i < n; ++i) {
    if (i) m_strOut += ", ";
    m_strOut += std::to_string(p[i]);
  }
  m_strOut += ']';
}

void cJsonRecordWriter::ByteValues(const char* szName, const unsigned char* p, std::size_t n, bool bSigned) {
  Key(szName);
  m_strOut += '[';
  for (std::size_t i = 0; i < n; ++i) {
    if (i) m_strOut += ", ";
    m_strOut += std::to_string(bSigned ? static_cast<int>(static_cast<signed char>(p[i])) : static_cast<int>(p[i]));
  }
  m_strOut += ']';
}

void cJsonRecordWriter::TextValues(const char* szName, const std::string* p, std::size_t n) {
  Key(szName);
  m_strOut += '[';
  for (std::size_t i = 0; i < n; ++i) {
    if (i) m_strOut += ", ";
    Quoted(p[i]);
  }
  m_strOut += ']';
}

void cJsonRecordWriter::Number(const char* szName, long long n) {
  Key(szName);
  m_strOut += std::to_string(n);
}

std::string RecordToJson(cRecord& rec) {
  cJsonRecordWriter w;
  rec.Describe(w);
  return w.Text();
}
