// Case-insensitive lookup of folder entries over cached folder listings. Safe to use from any thread.
#pragma once
#include <optional>
#include <string>

namespace plat::fs_detail {

// The entry of the OS folder `osFolder` named `name` (UTF-8): the exact name when it exists, else
// the one equal to it without regard to ASCII case (the smallest in byte order when several are).
// nullopt when there is none or the folder cannot be read.
std::optional<std::string> FindEntry(const std::string& osFolder, const std::string& name);

// Drops the cached listing of the folder that holds `osPath` (after a change made through this layer).
void ForgetFolderOf(const std::string& osPath);
void ForgetAllFolders();

}  // namespace plat::fs_detail
