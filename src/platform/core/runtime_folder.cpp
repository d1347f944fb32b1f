/*
 * Chooses the folder for run-time files and escapes arbitrary bytes for use in a file name.
 */
#include "platform/core/runtime_folder.h"

#include <sys/stat.h>

#include <cstdlib>

namespace plat {

std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st{};
  if (runtime && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
  return "/tmp";
}

std::string EncodeFileNamePart(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : name) {
    // Where char is signed, a byte above 0x7F would otherwise give a negative kHex index.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_') {
      out += ch;
    } else {
      out += '%';
      // For '.' (0x2E) the result is "%2E".
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace plat
