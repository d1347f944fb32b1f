// SDL's keys and mouse buttons as Windows virtual-key codes, for the window's event translation.
#pragma once
#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <SDL_stdinc.h>

namespace plat::input {

// Letters follow the keyboard layout (the key code, as Windows does), with the physical key as
// the fall-back for layouts without Latin letters; every other key is taken by its position (the
// scan code): digits of the top row, keypad, arrows, function keys, modifiers with their side.
// 0 for a key without a virtual-key code.
int VirtualKeyFromSdl(SDL_Keycode key, SDL_Scancode scancode);

// SDL_BUTTON_LEFT, _RIGHT and _MIDDLE; 0 for other buttons.
int VirtualKeyFromSdlMouseButton(Uint8 button);

}  // namespace plat::input
