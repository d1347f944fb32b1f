/*
 * Checks with two tables of cases how DecideScreenMode settles colour depth and vertical sync. The
 * function writes its choices back into the ini it is given and returns the window flag and an
 * error text, so each case builds a fresh ini and then looks at both.
 */
#include "game/screen_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected when a window's depth is 16 or 32 but differs from the desktop's. Other invalid depths
// give kMode.
const std::string kWindowDepth =
    "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！";
const std::string kMode = "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！";

struct ModeCase {
  int nWindowMode;
  int nDirect3D;
  int nBpp;
  int nColourMode;  // 0: an 8-bit palette project
  int nDesktop;
  // The depth left in the ini afterwards, checked for invalid modes too: a refused 24 stays 24.
  int nChosenBpp;
  std::string strError;  // empty: valid
};

TEST(ScreenMode, DepthAndValidityFollowTheWindowTheBackEndTheProjectAndTheDesktop) {
  // Matching the desktop isn't enough for a window: 24 on 24 and 8 on 8 are still refused.
  const std::vector<ModeCase> cases = {
      // A window takes the desktop's depth for 0 and needs it to match.
      {1, 1, 0, 1, 32, 32, ""},
      {1, 0, 0, 0, 16, 16, ""},
      {1, 1, 0, 1, 24, 24, kMode},
      {1, 0, 0, 0, 8, 8, kMode},
      {1, 1, 16, 1, 32, 16, kWindowDepth},
      {1, 0, 32, 0, 16, 32, kWindowDepth},
      {1, 0, 8, 0, 8, 8, kMode},
      {1, 1, 32, 1, 32, 32, ""},
      // Full screen under Direct3D: 32 for 0; 16 and 32 whatever the desktop; never 8.
      {0, 1, 0, 0, 16, 32, ""},
      {0, 1, 16, 1, 32, 16, ""},
      {0, 1, 8, 0, 32, 8, kMode},
      {0, 1, 24, 1, 32, 24, kMode},
      // Full screen under DirectDraw: 8 for a palette project, 32 otherwise; 8 only for a palette project.
      {0, 0, 0, 0, 32, 8, ""},
      {0, 0, 0, 1, 32, 32, ""},
      {0, 0, 0, 2, 16, 32, ""},
      {0, 0, 8, 1, 32, 8, kMode},
      {0, 0, 8, 0, 32, 8, ""},
      {0, 0, 16, 0, 8, 16, ""},
  };
  for (const ModeCase& c : cases) {
    SystemIni ini;
    ini.m_nWindowMode = c.nWindowMode;
    ini.m_nDirect3D = c.nDirect3D;
    ini.m_nBpp = c.nBpp;
    const ScreenModeResult result = DecideScreenMode(ini, c.nColourMode, c.nDesktop, true);
    const std::string strCase = "window " + std::to_string(c.nWindowMode) + " d3d " + std::to_string(c.nDirect3D) +
                                " bpp " + std::to_string(c.nBpp) + " colour " + std::to_string(c.nColourMode) +
                                " desktop " + std::to_string(c.nDesktop);
    EXPECT_EQ(result.bWindowed, c.nWindowMode != 0) << strCase;
    EXPECT_EQ(ini.m_nBpp, c.nChosenBpp) << strCase;
    // A null szError means the mode is valid. It is turned into an empty string first, since a
    // std::string can't be built from null.
    EXPECT_EQ(result.szError ? std::string(result.szError) : std::string(), c.strError) << strCase;
  }
}

struct SyncCase {
  int nWindowMode;
  int nDirect3D;
  int nVSync;
  bool bOs6;
  int nChosen;
};

TEST(ScreenMode, VerticalSyncOfTwoIsDecidedByBackEndWindowAndSystemVersion) {
  // A 2 asks for a decision, while 0 and 1 are kept except for DirectDraw in a window. In full
  // screen DirectDraw, 2 becomes 0 with bOs6 and 1 without it.
  const std::vector<SyncCase> cases = {
      {1, 1, 2, true, 1},  {0, 1, 2, false, 1}, {0, 1, 0, true, 0},  {1, 1, 1, true, 1},
      {1, 0, 1, true, 0},  {1, 0, 2, false, 0},  // DirectDraw in a window never waits
      {0, 0, 2, false, 1}, {0, 0, 2, true, 0},  {0, 0, 1, true, 1}, {0, 0, 0, false, 0},
  };
  for (const SyncCase& c : cases) {
    SystemIni ini;
    ini.m_nWindowMode = c.nWindowMode;
    ini.m_nDirect3D = c.nDirect3D;
    ini.m_nVSync = c.nVSync;
    // A depth of 32 on a desktop of 32 is valid in all these cases, so only the sync setting
    // varies.
    ini.m_nBpp = 32;
    DecideScreenMode(ini, 1, 32, c.bOs6);
    EXPECT_EQ(ini.m_nVSync, c.nChosen) << c.nWindowMode << c.nDirect3D << c.nVSync << c.bOs6;
  }
}

}  // namespace
