/*
 * Owns one SDL window with its renderer and a texture holding the current frame, and draws that
 * frame scaled to the window. A round in PumpAndPresent drains SDL's events and shows them to the
 * caller's handler; PresentNewFrame then takes a newer frame from the front buffer, uploads it and
 * draws. When needsRedraw is set without a new frame, the old one is drawn again from the texture.
 * Window and renderer belong to the main thread; position and size are mirrored in atomics for
 * other threads.
 */
#include "platform/window/game_window.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include "platform/window/game_window_internal.h"

namespace plat::window {
namespace {

struct WindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// Main thread only.
struct GameWindow {
  // Members are destroyed in reverse order: texture, renderer, window. Keep this order, as SDL
  // frees a renderer's textures with the renderer, and a later SDL_DestroyTexture would get a dead
  // pointer.
  std::unique_ptr<SDL_Window, WindowDeleter> window;
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
  std::unique_ptr<SDL_Texture, TextureDeleter> texture;
  int textureWidth = 0;
  int textureHeight = 0;
  Frame shown;
  bool needsRedraw = true;
};

std::unique_ptr<GameWindow> g_window;
std::atomic<int> g_originX{0};
std::atomic<int> g_originY{0};
std::atomic<int> g_clientWidth{0};
std::atomic<int> g_clientHeight{0};

void UpdateOrigin() {
  int x = 0, y = 0;
  SDL_GetWindowPosition(g_window->window.get(), &x, &y);
  g_originX.store(x);
  g_originY.store(y);
  int w = 0, h = 0;
  SDL_GetWindowSize(g_window->window.get(), &w, &h);
  g_clientWidth.store(w);
  g_clientHeight.store(h);
}

bool UploadShownFrame() {
  GameWindow& w = *g_window;
  const Frame& f = w.shown;
  if (f.pixels.empty()) return true;
  // The texture is made again only when the frame size changes or an earlier attempt left none.
  if (!w.texture || w.textureWidth != f.width || w.textureHeight != f.height) {
    w.texture.reset(SDL_CreateTexture(w.renderer.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                      f.width, f.height));
    if (!w.texture) {
      std::fprintf(stderr, "SDL_CreateTexture failed: %s\n", SDL_GetError());
      return false;
    }
    w.textureWidth = f.width;
    w.textureHeight = f.height;
    SDL_RenderSetLogicalSize(w.renderer.get(), f.width, f.height);
  }
  // The pitch is in bytes: 640 pixels of 4 bytes make 2560.
  return SDL_UpdateTexture(w.texture.get(), nullptr, f.pixels.data(), f.width * 4) == 0;
}

void RenderShownFrame() {
  GameWindow& w = *g_window;
  SDL_SetRenderDrawColor(w.renderer.get(), 0, 0, 0, 255);
  SDL_RenderClear(w.renderer.get());
  if (w.texture && !w.shown.pixels.empty()) SDL_RenderCopy(w.renderer.get(), w.texture.get(), nullptr, nullptr);
}

}  // namespace

bool CreateGameWindow(const std::string& utf8Title, bool fullScreen) {
  if (g_window) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video could not start: %s\n", SDL_GetError());
    return false;
  }
  // SDL reads this hint when a texture is created, so it must be set before the first upload.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Closing the window is a request to the program (WM_CLOSE), not the end of SDL's event loop.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  auto w = std::make_unique<GameWindow>();
  const Uint32 flags = static_cast<Uint32>(SDL_WINDOW_HIDDEN) | (fullScreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
  w->window.reset(SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kClientWidth,
                                   kClientHeight, flags));
  if (!w->window) {
    std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  w->renderer.reset(SDL_CreateRenderer(w->window.get(), -1, 0));
  // Flags of 0 let SDL pick a driver; the software renderer is the fallback when that fails.
  if (!w->renderer) w->renderer.reset(SDL_CreateRenderer(w->window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!w->renderer) {
    std::fprintf(stderr, "SDL_CreateRenderer failed: %s\n", SDL_GetError());
    w.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_RenderSetLogicalSize(w->renderer.get(), kClientWidth, kClientHeight);
  // Published only when complete; UpdateOrigin reads g_window, so it comes after.
  g_window = std::move(w);
  UpdateOrigin();
  return true;
}

bool HasGameWindow() { return g_window != nullptr; }

void ShowGameWindow() {
  if (!g_window) return;
  SDL_Window* w = g_window->window.get();
  // Read before SDL_ShowWindow, which sets the flag. A window shown again after HideGameWindow is
  // therefore raised and focused too.
  const bool wasShown = (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0;
  SDL_ShowWindow(w);
  if (!wasShown) {
    // A newly shown window is the active one, as on the system the game was written for; without
    // a window manager only the explicit input focus gives it the keyboard.
    SDL_RaiseWindow(w);
    SDL_SetWindowInputFocus(w);
  }
  g_window->needsRedraw = true;
  UpdateOrigin();
}

void HideGameWindow() {
  if (g_window) SDL_HideWindow(g_window->window.get());
}

void SetGameWindowTitle(const std::string& utf8Title) {
  if (g_window) SDL_SetWindowTitle(g_window->window.get(), utf8Title.c_str());
}

std::string GetGameWindowTitle() { return g_window ? SDL_GetWindowTitle(g_window->window.get()) : std::string(); }

void DestroyGameWindow() {
  if (!g_window) return;
  // The handle and the input are closed while the SDL window still exists; the atomics are zeroed
  // once it is gone.
  detail::DestroyAttachedHandle();
  detail::CloseWindowInput();
  g_window.reset();
  g_originX.store(0);
  g_originY.store(0);
  g_clientWidth.store(0);
  g_clientHeight.store(0);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // SDL_Quit is called only when no subsystem is left, so one in use elsewhere keeps running.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also closes SDL's session-bus link
}

void PumpAndPresent(const EventHandler& handler) {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (g_window && e.type == SDL_WINDOWEVENT) {
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          e.window.event == SDL_WINDOWEVENT_SHOWN)
        g_window->needsRedraw = true;
      // Done before the handler runs, so GetClientOrigin and GetClientSize already give the new
      // values when it gets the event.
      if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateOrigin();
    }
    if (handler) handler(e);
  }
  PresentNewFrame();
}

bool PresentNewFrame() {
  if (!g_window) return false;
  GameWindow& w = *g_window;
  const bool fresh = TakeNewFrame(&w.shown);
  // Without a new frame a pending redraw still goes on, using the texture uploaded earlier.
  if (!fresh && !w.needsRedraw) return false;
  if (fresh && !UploadShownFrame()) return false;
  RenderShownFrame();
  SDL_RenderPresent(w.renderer.get());
  w.needsRedraw = false;
  return true;
}

std::optional<Frame> ReadWindowPixels() {
  if (!g_window) return std::nullopt;
  GameWindow& w = *g_window;
  if (TakeNewFrame(&w.shown)) UploadShownFrame();
  // Drawn anew because the back buffer's content is undefined after a present; the pixels are read
  // before the next one.
  RenderShownFrame();
  int width = 0, height = 0;
  // The result has the renderer's output size, so in full screen it is as large as the desktop and
  // includes any black bars.
  if (SDL_GetRendererOutputSize(w.renderer.get(), &width, &height) != 0 || width <= 0 || height <= 0)
    return std::nullopt;
  Frame out;
  out.width = width;
  out.height = height;
  out.serial = w.shown.serial;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  SDL_Rect all{0, 0, width, height};
  SDL_RenderSetLogicalSize(w.renderer.get(), 0, 0);  // read in output pixels
  const int rc = SDL_RenderReadPixels(w.renderer.get(), &all, SDL_PIXELFORMAT_RGB888, out.pixels.data(), width * 4);
  // Back to the frame's own size, or later frames would be stretched over the whole output without
  // black bars.
  SDL_RenderSetLogicalSize(w.renderer.get(), w.textureWidth > 0 ? w.textureWidth : kClientWidth,
                           w.textureHeight > 0 ? w.textureHeight : kClientHeight);
  // TakeNewFrame may have consumed the newest frame above, and PresentNewFrame would no longer see
  // it as new, so it is shown here.
  SDL_RenderPresent(w.renderer.get());
  if (rc != 0) return std::nullopt;
  // The top byte of this pixel format is unused and may hold anything; Frame wants it 0.
  for (std::uint32_t& p : out.pixels) p &= 0x00FFFFFFu;
  return out;
}

void GetClientOrigin(int* x, int* y) {
  if (x != nullptr) *x = g_originX.load();
  if (y != nullptr) *y = g_originY.load();
}

void GetClientSize(int* width, int* height) {
  if (width != nullptr) *width = g_clientWidth.load();
  if (height != nullptr) *height = g_clientHeight.load();
}

namespace detail {

SDL_Window* SdlWindow() { return g_window ? g_window->window.get() : nullptr; }

void RefreshGeometry() {
  if (g_window) UpdateOrigin();
}

void RequestRedraw() {
  if (g_window) g_window->needsRedraw = true;
}

}  // namespace detail

}  // namespace plat::window
