/*
 * Publishes polled SDL joystick state as snapshots under fixed ids. The thread that owns SDL calls
 * OpenJoysticks, then UpdateJoysticks repeatedly, then CloseJoysticks. An update refreshes SDL,
 * empties the slots of detached devices, fills free slots with new ones and stores a snapshot for
 * each open slot. The slot index is the id, so ReleaseSlot clears slot and snapshot together.
 */
#include "platform/input/sdl_joysticks.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include "platform/input/joystick.h"

namespace plat::input {
namespace {

struct JoystickSlot {
  SDL_Joystick* pJoystick = nullptr;
  SDL_JoystickID nInstance = -1;
};

// Only the thread that owns SDL touches these.
bool g_bOpen = false;
std::array<JoystickSlot, kMaxJoysticks> g_Slots{};

DWORD AxisPosition(SDL_Joystick* pJoystick, int nAxis) {
  // A missing axis reads as centred, the same 32768 that a raw 0 gives below.
  if (nAxis >= SDL_JoystickNumAxes(pJoystick)) return 32768;
  return static_cast<DWORD>(static_cast<int>(SDL_JoystickGetAxis(pJoystick, nAxis)) + 32768);
}

DWORD ButtonBits(SDL_Joystick* pJoystick) {
  // Shifting a DWORD by 32 or more would be undefined. A negative count, SDL's error result, gives
  // no bits.
  const int nButtons = std::min(SDL_JoystickNumButtons(pJoystick), 32);
  DWORD dwBits = 0;
  for (int i = 0; i < nButtons; ++i) {
    if (SDL_JoystickGetButton(pJoystick, i)) dwBits |= DWORD{1} << i;
  }
  return dwBits;
}

void ReleaseSlot(UINT nId) {
  JoystickSlot& slot = g_Slots[nId];
  if (slot.pJoystick) SDL_JoystickClose(slot.pJoystick);
  slot = JoystickSlot{};
  SetJoystickSnapshot(nId, JoystickSnapshot{});
}

bool HasInstance(SDL_JoystickID nInstance) {
  return std::any_of(g_Slots.begin(), g_Slots.end(),
                     [nInstance](const JoystickSlot& slot) { return slot.pJoystick && slot.nInstance == nInstance; });
}

void ReleaseUnplugged() {
  for (UINT nId = 0; nId < kMaxJoysticks; ++nId) {
    if (g_Slots[nId].pJoystick && !SDL_JoystickGetAttached(g_Slots[nId].pJoystick)) ReleaseSlot(nId);
  }
}

void TakeNewDevices() {
  const int nDevices = SDL_NumJoysticks();
  for (int nDevice = 0; nDevice < nDevices; ++nDevice) {
    const SDL_JoystickID nInstance = SDL_JoystickGetDeviceInstanceID(nDevice);
    // The instance id stays with a device while it is plugged in, whereas its index can shift.
    // Without this test an open joystick would take a second slot.
    if (nInstance < 0 || HasInstance(nInstance)) continue;
    auto free = std::find_if(g_Slots.begin(), g_Slots.end(), [](const JoystickSlot& slot) { return !slot.pJoystick; });
    if (free == g_Slots.end()) return;
    SDL_Joystick* pJoystick = SDL_JoystickOpen(nDevice);
    if (!pJoystick) continue;  // tried again on the next round
    *free = JoystickSlot{pJoystick, SDL_JoystickInstanceID(pJoystick)};
  }
}

void StoreSnapshots() {
  for (UINT nId = 0; nId < kMaxJoysticks; ++nId) {
    SDL_Joystick* pJoystick = g_Slots[nId].pJoystick;
    if (!pJoystick) continue;
    SetJoystickSnapshot(nId, JoystickSnapshot{true, AxisPosition(pJoystick, 0), AxisPosition(pJoystick, 1),
                                              ButtonBits(pJoystick)});
  }
}

}  // namespace

bool OpenJoysticks() {
  if (g_bOpen) return true;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
  SDL_JoystickEventState(SDL_IGNORE);
  // Set before the first update, which does nothing while the flag is false.
  g_bOpen = true;
  UpdateJoysticks();
  return true;
}

void UpdateJoysticks() {
  if (!g_bOpen) return;
  SDL_JoystickUpdate();  // also notices devices plugged in or out
  // Releasing first lets a new device take a slot freed in the same round.
  ReleaseUnplugged();
  TakeNewDevices();
  StoreSnapshots();
}

void CloseJoysticks() {
  if (!g_bOpen) return;
  // The devices are closed while the subsystem still runs.
  for (UINT nId = 0; nId < kMaxJoysticks; ++nId) ReleaseSlot(nId);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // the last user of SDL frees what it keeps
  g_bOpen = false;
}

}  // namespace plat::input
