// CP932 <-> UTF-8 through glibc iconv. Each thread keeps its own descriptors: an iconv_t holds
// conversion state and must not be shared between threads.
#include "platform/text/sjis.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace plat {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`. A strict conversion gives nullopt at the first sequence that cannot be
  // converted; a lossy one writes U+FFFD for it and goes on.
  std::optional<std::string> Convert(std::string_view in, bool lossy) {
    if (!Valid()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // initial state
    std::string out(in.size() * 3 + 8, '\0');
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    std::size_t used = 0;
    while (il > 0) {
      char* op = out.data() + used;
      std::size_t ol = out.size() - used;
      const std::size_t r = iconv(cd_, &ip, &il, &op, &ol);
      used = static_cast<std::size_t>(op - out.data());
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      if (!lossy || (errno != EILSEQ && errno != EINVAL)) return std::nullopt;
      const std::size_t skip = errno == EINVAL ? il : BadSequenceLength(ip, il);
      out.resize(used);
      out += kReplacement;
      used = out.size();
      out.resize(used + il * 3 + 8);
      ip += skip;
      il -= skip;
    }
    out.resize(used);
    return out;
  }

 private:
  // A lead byte with a valid trail byte is one unknown character; anything else is one bad byte.
  static std::size_t BadSequenceLength(const char* p, std::size_t left) {
    const auto c = static_cast<unsigned char>(p[0]);
    if (left >= 2 && IsSjisLeadByte(c) && IsSjisTrailByte(static_cast<unsigned char>(p[1]))) return 2;
    return 1;
  }

  iconv_t cd_;
};

Converter& FromSjis() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

Converter& ToSjis() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

}  // namespace

int CountSjisChars(std::string_view text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') continue;
    if (IsSjisLeadByte(c) && i + 1 < text.size() && IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) ++i;
    ++n;
  }
  return n;
}

std::optional<std::string> SjisToUtf8(std::string_view sjis) { return FromSjis().Convert(sjis, false); }

std::optional<std::string> Utf8ToSjis(std::string_view utf8) { return ToSjis().Convert(utf8, false); }

std::string SjisToUtf8Lossy(std::string_view sjis) {
  if (auto text = FromSjis().Convert(sjis, true)) return *std::move(text);
  // No converter at all: keep ASCII, mark the rest.
  std::string out;
  for (char c : sjis) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += kReplacement;
    }
  }
  return out;
}

}  // namespace plat
