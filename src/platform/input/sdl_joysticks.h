// The joystick snapshots fed from SDL's joystick API. All three calls belong to the thread that
// owns SDL (the window's thread); joyGetPosEx then answers on any thread from the snapshots.
//
// Joysticks take the lowest free id (0..15) when they appear and keep it until they are unplugged;
// SDL's axes 0 and 1 become X and Y (-32768..32767 shifted to 0..65535), its buttons 0..31 the
// button bits. Joystick events are switched off: the calls read the devices themselves, so the
// window's event queue never fills with them.
#pragma once

namespace plat::input {

// Starts SDL's joystick subsystem and takes the joysticks attached now; false when SDL refuses
// (joyGetPosEx then reports every id as unplugged).
bool OpenJoysticks();
// Once per round of the window's event loop: plugs and unplugs, then the state of every joystick.
// Nothing before OpenJoysticks.
void UpdateJoysticks();
// Releases the joysticks, clears the snapshots and stops the subsystem.
void CloseJoysticks();

}  // namespace plat::input
