// Where per-user run-time files (locks, sockets) live, and file names made from arbitrary names.
#pragma once
#include <string>

namespace plat {

// $XDG_RUNTIME_DIR when it names a folder, else /tmp.
std::string RuntimeFolder();
// Letters, digits, '-' and '_' stay; every other byte becomes "%XX", so the result is one file
// name inside its folder and different names stay different.
std::string EncodeFileNamePart(const std::string& name);

}  // namespace plat
