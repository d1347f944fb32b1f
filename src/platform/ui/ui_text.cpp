/*
 * Finds where characters begin in Shift-JIS text, by byte offset, and converts UTF-8 to Shift-JIS
 * with a question mark for what cannot be converted.
 */
#include <algorithm>
#include "platform/text/sjis.h"
#include "platform/ui/ui_internal.h"

namespace plat::ui::detail {

std::vector<int> SjisCharStarts(const std::string& sjis) {
  std::vector<int> starts;
  const int n = static_cast<int>(sjis.size());
  for (int i = 0; i < n;) {
    starts.push_back(i);
    // A lead byte that ends the string counts as one byte, so i never runs past n.
    const bool pair = IsSjisLeadByte(static_cast<unsigned char>(sjis[static_cast<std::size_t>(i)])) && i + 1 < n;
    i += pair ? 2 : 1;
  }
  starts.push_back(n);
  return starts;
}

int SjisFloorBoundary(const std::string& sjis, int offset) {
  const std::vector<int> starts = SjisCharStarts(sjis);
  offset = std::clamp(offset, 0, static_cast<int>(sjis.size()));
  // The list begins with 0 and offset is at least 0, so an element before it exists. With starts
  // 0, 2, 3 an offset of 1 finds 2 and steps back to 0.
  const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  return *(it - 1);
}

std::string Utf8ToSjisLossy(const std::string& utf8) {
  if (auto whole = Utf8ToSjis(utf8)) return *std::move(whole);
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    len = std::min(len, utf8.size() - i);
    const std::optional<std::string> one = Utf8ToSjis(std::string_view(utf8).substr(i, len));
    out += one ? *one : std::string("?");
    i += len;
  }
  return out;
}

}  // namespace plat::ui::detail
