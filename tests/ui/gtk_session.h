// Window tests: GTK up once per test program, with the built-in input method (so a composition
// can be typed as Ctrl+Shift+U and a code), settings kept in memory, and the user folders GTK may
// write under a temporary folder that is removed at exit.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "ui/dialog_boxes.h"

namespace apptest {

inline bool StartGtkSession() {
  static const bool up = [] {
    static std::string folder;
    char pattern[] = "/tmp/qm-gtk-XXXXXX";
    if (::mkdtemp(pattern)) folder = pattern;
    ::setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GTK_A11Y", "none", 1);
    if (!folder.empty()) {
      ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
      });
    }
    return InitDialogs(true);
  }();
  return up;
}

// Skips without a display; fails when one is there and GTK does not come up.
#define QM_REQUIRE_GTK()                                                  \
  do {                                                                    \
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))       \
      GTEST_SKIP() << "no display";                                       \
    ASSERT_TRUE(::apptest::StartGtkSession()) << "GTK did not start";     \
  } while (0)

}  // namespace apptest
