// Joysticks by id 0..15, as the multimedia joystick call reports them: axes 0..65535 (centre
// 32768), one bit per button. The call reads a snapshot that the window's thread keeps up to date
// (platform/input/sdl_joysticks.h), so any thread may ask.
#pragma once
#include <cstdint>
#include "platform/core/win_types.h"

namespace plat {

using MMRESULT = UINT;
inline constexpr MMRESULT JOYERR_NOERROR = 0;
inline constexpr MMRESULT JOYERR_PARMS = 165;      // bad id, null or wrongly sized structure
inline constexpr MMRESULT JOYERR_UNPLUGGED = 167;  // no joystick with that id

inline constexpr UINT kMaxJoysticks = 16;

inline constexpr DWORD JOY_RETURNX = 0x00000001;
inline constexpr DWORD JOY_RETURNY = 0x00000002;
inline constexpr DWORD JOY_RETURNBUTTONS = 0x00000080;

inline constexpr DWORD JOY_BUTTON1 = 0x0001;
inline constexpr DWORD JOY_BUTTON2 = 0x0002;
inline constexpr DWORD JOY_BUTTON3 = 0x0004;
inline constexpr DWORD JOY_BUTTON4 = 0x0008;

struct JOYINFOEX {
  DWORD dwSize = sizeof(JOYINFOEX);
  DWORD dwFlags = 0;
  DWORD dwXpos = 0;
  DWORD dwYpos = 0;
  DWORD dwZpos = 0;
  DWORD dwRpos = 0;
  DWORD dwUpos = 0;
  DWORD dwVpos = 0;
  DWORD dwButtons = 0;
  DWORD dwButtonNumber = 0;  // how many buttons are down
  DWORD dwPOV = 0;
  DWORD dwReserved1 = 0;
  DWORD dwReserved2 = 0;
};
static_assert(sizeof(JOYINFOEX) == 52);

// Fills what dwFlags asks for (the X axis, the Y axis, the buttons); other members are left as
// they are. JOYERR_UNPLUGGED when no joystick has the id, JOYERR_PARMS for an id above 15, a null
// pji or a dwSize other than 52.
MMRESULT joyGetPosEx(UINT uJoyID, JOYINFOEX* pji);

}  // namespace plat

namespace plat::input {

// One joystick as joyGetPosEx reports it.
struct JoystickSnapshot {
  bool bAttached = false;
  DWORD dwXpos = 32768;
  DWORD dwYpos = 32768;
  DWORD dwButtons = 0;  // bit i: button i + 1
};

// Replaces the snapshot of an id (ignored above 15). Any thread.
void SetJoystickSnapshot(UINT uJoyID, const JoystickSnapshot& snapshot);
JoystickSnapshot GetJoystickSnapshot(UINT uJoyID);
// Every id detached.
void ClearJoystickSnapshots();

}  // namespace plat::input
