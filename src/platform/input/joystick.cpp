/*
 * Holds the latest state of each joystick id in one mutex-guarded table; joyGetPosEx checks the
 * request, copies the id's entry out and fills the caller's structure from that copy.
 */
#include "platform/input/joystick.h"

#include <array>
#include <bit>
#include <mutex>

namespace plat::input {
namespace {

// The window's thread writes, the game thread reads: a lock keeps each snapshot whole.
std::mutex g_SnapshotMutex;
std::array<JoystickSnapshot, kMaxJoysticks> g_Snapshots{};

}  // namespace

void SetJoystickSnapshot(UINT uJoyID, const JoystickSnapshot& snapshot) {
  if (uJoyID >= kMaxJoysticks) return;
  std::lock_guard lock(g_SnapshotMutex);
  g_Snapshots[uJoyID] = snapshot;
}

JoystickSnapshot GetJoystickSnapshot(UINT uJoyID) {
  // The default snapshot is detached, so a bad id reads like an unplugged joystick.
  if (uJoyID >= kMaxJoysticks) return {};
  std::lock_guard lock(g_SnapshotMutex);
  return g_Snapshots[uJoyID];
}

void ClearJoystickSnapshots() {
  std::lock_guard lock(g_SnapshotMutex);
  g_Snapshots.fill(JoystickSnapshot{});
}

}  // namespace plat::input

namespace plat {

MMRESULT joyGetPosEx(UINT uJoyID, JOYINFOEX* pji) {
  if (uJoyID >= kMaxJoysticks || pji == nullptr || pji->dwSize != sizeof(JOYINFOEX)) return JOYERR_PARMS;
  const input::JoystickSnapshot snapshot = input::GetJoystickSnapshot(uJoyID);
  // Returns before the first write, leaving pji untouched.
  if (!snapshot.bAttached) return JOYERR_UNPLUGGED;
  if (pji->dwFlags & JOY_RETURNX) pji->dwXpos = snapshot.dwXpos;
  if (pji->dwFlags & JOY_RETURNY) pji->dwYpos = snapshot.dwYpos;
  if (pji->dwFlags & JOY_RETURNBUTTONS) {
    pji->dwButtons = snapshot.dwButtons;
    // Buttons 1 and 3 held give dwButtons 0x5 and a count of 2.
    pji->dwButtonNumber = static_cast<DWORD>(std::popcount(snapshot.dwButtons));
  }
  return JOYERR_NOERROR;
}

}  // namespace plat
