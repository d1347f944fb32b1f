// Apart from the other window code: SDL's window-manager header brings in the X11 macros.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/window/game_window_internal.h"
#include "platform/window/window_messages.h"

namespace plat::window {

std::uint64_t GetNativeWindowId() {
  SDL_Window* w = detail::SdlWindow();
  if (w == nullptr) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(w, &info) != SDL_TRUE) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<std::uint64_t>(info.info.x11.window);
#endif
  return 0;
}

}  // namespace plat::window
