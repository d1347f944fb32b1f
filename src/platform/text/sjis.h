// The Shift-JIS code page (CP932): byte classes and conversion to and from UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// 0x81..0x9F and 0xE0..0xFC.
constexpr bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// 0x40..0x7E and 0x80..0xFC.
constexpr bool IsSjisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Characters of a text: a lead byte followed by a trail byte is one, a line feed none, any other
// byte one.
int CountSjisChars(std::string_view text);

// nullopt when the text holds a sequence the other side cannot represent.
std::optional<std::string> SjisToUtf8(std::string_view sjis);
std::optional<std::string> Utf8ToSjis(std::string_view utf8);
// For display only (titles, boxes, logs on stderr): unconvertible bytes become U+FFFD.
std::string SjisToUtf8Lossy(std::string_view sjis);

}  // namespace plat
