/*
 * Checks the Win32-style calls GetAsyncKeyState and joyGetPosEx against the state the platform
 * layer feeds them. Keys enter a shared table through SetKeyDown; joysticks enter as one snapshot
 * per id, set directly or taken from SDL by UpdateJoysticks. Both stores outlive a test, so the
 * fixtures clear them before and after. The SDL test drives a virtual joystick, and changes made
 * to it are read only after the next UpdateJoysticks.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include "platform/input/joystick.h"
#include "platform/input/keyboard.h"
#include "platform/input/sdl_joysticks.h"
#include "platform/input/sdl_keymap.h"

namespace plat {
namespace {

// The pressed state is the top bit of a signed 16-bit result, so a held key reads as negative.
bool Down(int nVirtualKey) { return GetAsyncKeyState(nVirtualKey) < 0; }

class KeyTableTest : public ::testing::Test {
 protected:
  void SetUp() override { input::ReleaseAllKeys(); }
  void TearDown() override { input::ReleaseAllKeys(); }
};

TEST_F(KeyTableTest, KeysAreDownBetweenTheirEvents) {
  EXPECT_EQ(GetAsyncKeyState('Z'), 0);
  input::SetKeyDown('Z', true);
  input::SetKeyDown('Z', true);  // a repeated key-down changes nothing
  // The cast makes every bit comparable: only the top one is set, and the low bit, which Windows
  // uses for a press since the last call, stays 0.
  EXPECT_EQ(static_cast<std::uint16_t>(GetAsyncKeyState('Z')), 0x8000);
  EXPECT_FALSE(Down('X'));
  input::SetKeyDown('Z', false);
  EXPECT_FALSE(Down('Z'));
}

TEST_F(KeyTableTest, CodesOutsideTheTableAreNeverDown) {
  // Just below the range, the unused code 0, one past the end, and a value that would turn into 0
  // if cut to 16 bits.
  for (int nCode : {-1, 0, 256, 0x10000}) {
    input::SetKeyDown(nCode, true);
    EXPECT_FALSE(Down(nCode)) << nCode;
  }
  // The sweep catches a refused code that landed in another entry, such as 256 wrapping to 0 or -1
  // to 255.
  for (int nCode = 0; nCode < kVirtualKeyCount; ++nCode) EXPECT_FALSE(Down(nCode)) << nCode;
}

TEST_F(KeyTableTest, ModifiersWithoutASideFollowEitherSide) {
  struct Case {
    int nNeutral, nLeft, nRight;
  };
  const Case cases[] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {VK_MENU, VK_LMENU, VK_RMENU}};
  for (const Case& c : cases) {
    for (int nSide : {c.nLeft, c.nRight}) {
      input::SetKeyDown(nSide, true);
      EXPECT_TRUE(Down(c.nNeutral)) << nSide;
      // Exactly one side is down, so a press sets the neutral code without leaking to the opposite
      // key.
      EXPECT_NE(Down(c.nLeft), Down(c.nRight)) << nSide;
      input::SetKeyDown(nSide, false);
      EXPECT_FALSE(Down(c.nNeutral)) << nSide;
    }
  }
}

TEST_F(KeyTableTest, ReleaseAllKeys) {
  // int{'A'} gives the braced list a single element type, without which the loop would not
  // compile.
  for (int nKey : {VK_LEFT, VK_LBUTTON, int{'A'}, VK_F1 + 11}) input::SetKeyDown(nKey, true);
  input::ReleaseAllKeys();
  for (int nKey : {VK_LEFT, VK_LBUTTON, int{'A'}, VK_F1 + 11}) EXPECT_FALSE(Down(nKey)) << nKey;
}

// The window's thread writes while the game thread reads (ThreadSanitizer checks the access).
TEST_F(KeyTableTest, WrittenOnOneThreadReadOnAnother) {
  std::atomic<bool> bDone{false};
  std::thread writer([&bDone] {
    // The last pass has i = 1999, which is odd, so the space key ends up released.
    for (int i = 0; i < 2000; ++i) input::SetKeyDown(VK_SPACE, i % 2 == 0);
    input::SetKeyDown(VK_RETURN, true);
    // Set after the last key write, so the reading loop keeps running alongside all of the writes.
    bDone = true;
  });
  while (!bDone) (void)GetAsyncKeyState(VK_SPACE);
  writer.join();
  EXPECT_TRUE(Down(VK_RETURN));
  EXPECT_FALSE(Down(VK_SPACE));
}

TEST(SdlKeyMap, KeysAndButtons) {
  // SDL reports a key twice: `key` is what the layout prints on it, `scancode` is its position on
  // the keyboard. The table shows which of the two decides.
  struct Case {
    SDL_Keycode key;
    SDL_Scancode scancode;
    int nVirtualKey;
  };
  const Case cases[] = {
      {SDLK_a, SDL_SCANCODE_Q, 'A'},  // letters follow the layout
      {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      {0x0444, SDL_SCANCODE_A, 'A'},  // a non-Latin layout: the key's position
      {SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},  // digits by position
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
      {SDLK_F12, SDL_SCANCODE_F12, VK_F1 + 11},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_LSHIFT},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_RCONTROL},
      {SDLK_RALT, SDL_SCANCODE_RALT, VK_RMENU},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
      {SDLK_MUTE, SDL_SCANCODE_MUTE, 0},
  };
  // Whatever has no virtual key gives 0, as does the X1 mouse button below; the key table never
  // reports that code as down.
  for (const Case& c : cases) EXPECT_EQ(input::VirtualKeyFromSdl(c.key, c.scancode), c.nVirtualKey) << c.scancode;
  EXPECT_EQ(input::VirtualKeyFromSdlMouseButton(SDL_BUTTON_LEFT), VK_LBUTTON);
  EXPECT_EQ(input::VirtualKeyFromSdlMouseButton(SDL_BUTTON_RIGHT), VK_RBUTTON);
  EXPECT_EQ(input::VirtualKeyFromSdlMouseButton(SDL_BUTTON_X1), 0);
}

// --- joyGetPosEx over the snapshots --------------------------------------------------------------

class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override { input::ClearJoystickSnapshots(); }
  void TearDown() override { input::ClearJoystickSnapshots(); }

  // The output fields start as 0xDEAD, so a test can tell a field the call left alone from one it
  // wrote.
  static JOYINFOEX Request(DWORD dwFlags) {
    JOYINFOEX info;
    info.dwFlags = dwFlags;
    info.dwXpos = info.dwYpos = info.dwButtons = 0xDEAD;
    return info;
  }
};

TEST_F(JoystickTest, ReportsWhatTheFlagsAskFor) {
  input::SetJoystickSnapshot(3, input::JoystickSnapshot{true, 0, 65535, JOY_BUTTON1 | JOY_BUTTON4});
  JOYINFOEX all = Request(JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS);
  ASSERT_EQ(joyGetPosEx(3, &all), JOYERR_NOERROR);
  EXPECT_EQ(all.dwXpos, 0u);
  EXPECT_EQ(all.dwYpos, 65535u);
  EXPECT_EQ(all.dwButtons, 9u);
  // The number of buttons held, not the highest one: buttons 1 and 4 give the mask 1 | 8 = 9 and
  // the count 2.
  EXPECT_EQ(all.dwButtonNumber, 2u);

  JOYINFOEX onlyX = Request(JOY_RETURNX);
  ASSERT_EQ(joyGetPosEx(3, &onlyX), JOYERR_NOERROR);
  EXPECT_EQ(onlyX.dwXpos, 0u);
  EXPECT_EQ(onlyX.dwYpos, 0xDEADu);
  EXPECT_EQ(onlyX.dwButtons, 0xDEADu);
}

TEST_F(JoystickTest, FailsAsTheSystemCallDoes) {
  input::SetJoystickSnapshot(0, input::JoystickSnapshot{true, 1, 2, 3});
  input::SetJoystickSnapshot(16, input::JoystickSnapshot{true, 1, 2, 3});  // no such id: ignored
  JOYINFOEX info = Request(JOY_RETURNX);
  // Ids up to 15 are valid but may have no joystick, which is reported as unplugged; 16 is not an
  // id at all, so it is a parameter error.
  EXPECT_EQ(joyGetPosEx(1, &info), JOYERR_UNPLUGGED);
  EXPECT_EQ(joyGetPosEx(15, &info), JOYERR_UNPLUGGED);
  EXPECT_EQ(joyGetPosEx(16, &info), JOYERR_PARMS);
  EXPECT_EQ(joyGetPosEx(0, nullptr), JOYERR_PARMS);
  // The structure's size is checked too: joystick 0 is present, so only the size can cause this
  // failure.
  info.dwSize = 40;
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_PARMS);
  info.dwSize = sizeof(JOYINFOEX);
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_NOERROR);
  // A default snapshot counts as not connected, so storing one unplugs the joystick.
  input::SetJoystickSnapshot(0, input::JoystickSnapshot{});
  EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_UNPLUGGED);
}

// SDL's joystick API with a virtual joystick. A real joystick of the machine may hold a lower id,
// so the test finds its device by the state it set.
class SdlJoystickTest : public JoystickTest {
 protected:
  // A failed ASSERT here skips the test body but not TearDown, which therefore checks how far the
  // set-up got.
  void SetUp() override {
    JoystickTest::SetUp();
    ASSERT_TRUE(input::OpenJoysticks()) << SDL_GetError();
    // Two axes, twelve buttons and no hats. SDL's joysticks have to be open before a virtual one
    // can be attached.
    m_nDevice = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 12, 0);
    ASSERT_GE(m_nDevice, 0) << SDL_GetError();
    m_pJoystick = SDL_JoystickOpen(m_nDevice);
    ASSERT_NE(m_pJoystick, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the handle is closed before its device goes, and SDL's joysticks
    // are closed last.
    if (m_pJoystick) SDL_JoystickClose(m_pJoystick);
    if (m_nDevice >= 0) SDL_JoystickDetachVirtual(m_nDevice);
    input::CloseJoysticks();
    JoystickTest::TearDown();
  }

  // The id whose X and Y are these, if any.
  static std::optional<UINT> FindId(DWORD dwX, DWORD dwY) {
    for (UINT nId = 0; nId < kMaxJoysticks; ++nId) {
      JOYINFOEX info = Request(JOY_RETURNX | JOY_RETURNY);
      if (joyGetPosEx(nId, &info) == JOYERR_NOERROR && info.dwXpos == dwX && info.dwYpos == dwY) return nId;
    }
    return std::nullopt;
  }

  // -1 and null mean nothing is attached or open, so TearDown leaves them alone.
  int m_nDevice = -1;
  SDL_Joystick* m_pJoystick = nullptr;
};

TEST_F(SdlJoystickTest, AxesButtonsAndUnplugging) {
  SDL_JoystickSetVirtualAxis(m_pJoystick, 0, -32768);
  SDL_JoystickSetVirtualAxis(m_pJoystick, 1, 1234);
  SDL_JoystickSetVirtualButton(m_pJoystick, 0, SDL_PRESSED);
  SDL_JoystickSetVirtualButton(m_pJoystick, 11, SDL_PRESSED);
  input::UpdateJoysticks();
  // SDL's signed axis range is shifted by 32768 to start at 0: -32768 becomes 0 and 1234 becomes
  // 34002, a pair that a real joystick is unlikely to show.
  const std::optional<UINT> nId = FindId(0, 1234 + 32768);
  ASSERT_TRUE(nId.has_value());
  JOYINFOEX info = Request(JOY_RETURNBUTTONS);
  ASSERT_EQ(joyGetPosEx(*nId, &info), JOYERR_NOERROR);
  // SDL numbers buttons from 0, so button 11 is bit 11, 0x800.
  EXPECT_EQ(info.dwButtons, JOY_BUTTON1 | 0x800u);

  SDL_JoystickSetVirtualAxis(m_pJoystick, 0, 32767);
  SDL_JoystickSetVirtualButton(m_pJoystick, 0, SDL_RELEASED);
  input::UpdateJoysticks();
  info = Request(JOY_RETURNX | JOY_RETURNBUTTONS);
  // The id found earlier is used again, so a device has to keep its id from one update to the
  // next.
  ASSERT_EQ(joyGetPosEx(*nId, &info), JOYERR_NOERROR);
  EXPECT_EQ(info.dwXpos, 65535u);
  EXPECT_EQ(info.dwButtons, 0x800u);

  SDL_JoystickClose(m_pJoystick);
  // Cleared, like the device index below, so that TearDown does not close or detach a second time.
  m_pJoystick = nullptr;
  ASSERT_EQ(SDL_JoystickDetachVirtual(m_nDevice), 0) << SDL_GetError();
  m_nDevice = -1;
  input::UpdateJoysticks();
  EXPECT_EQ(joyGetPosEx(*nId, &info), JOYERR_UNPLUGGED);
}

}  // namespace
}  // namespace plat
