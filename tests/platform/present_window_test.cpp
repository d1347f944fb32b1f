/*
 * Checks that a picture handed to the platform layer arrives in the game window with its pixels
 * unchanged. Frames come from a direct submit, a Direct3D present and a DirectDraw blit to the
 * primary surface, and the tests read them back from the window itself. The fixture makes a new
 * window for each test, and its polling helper pumps until a frame with the wanted serial is on
 * screen. Serials count up across both drawing interfaces, so a test must know how many frames it
 * has sent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/gfx/soft3d.h"
#include "platform/gfx/softdd.h"
#include "platform/window/front_buffer.h"
#include "platform/window/game_window.h"

// SDL keeps its session-bus connection's allocations to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace plat::window {
namespace {

// A picture where neighbouring pixels differ in every channel, so any shift or scaling shows.
std::vector<std::uint32_t> Pattern(int seed) {
  // With seed 0 the pixel at (639, 479) has red 4473 & 255 = 0x79, green 2395 & 255 = 0x5B and
  // blue 928 & 255 = 0xA0, so 0x795BA0. The seed shifts only red.
  std::vector<std::uint32_t> px(static_cast<std::size_t>(kClientWidth) * kClientHeight);
  for (int y = 0; y < kClientHeight; ++y)
    for (int x = 0; x < kClientWidth; ++x)
      px[static_cast<std::size_t>(y * kClientWidth + x)] =
          static_cast<std::uint32_t>((x * 7 + seed) & 255) << 16 | static_cast<std::uint32_t>((y * 5) & 255) << 8 |
          static_cast<std::uint32_t>((x ^ y) & 255);
  return px;
}

class PresentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's software renderer over the X11 framebuffer: the GL driver would load and unload
    // libraries whose allocations the leak checker can no longer name.
    ::setenv("SDL_RENDER_DRIVER", "software", 0);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    // The tests wait for serial 1 or 2, so the count has to start over before each of them.
    ClearPresentedFrames();
    ASSERT_TRUE(CreateGameWindow("Quillmoor present test", false));
    ShowGameWindow();
  }
  void TearDown() override { DestroyGameWindow(); }

  // Pumps until the window has shown frame `serial`.
  std::optional<Frame> ShownFrame(std::uint64_t serial) {
    // 200 rounds with 5 ms of sleep give a frame about a second to appear. The serial must match
    // exactly: a newer frame on screen does not count, and the loop then ends in nullopt.
    for (int i = 0; i < 200; ++i) {
      PumpAndPresent({});
      std::optional<Frame> f = ReadWindowPixels();
      if (f && f->serial == serial) return f;
      ::usleep(5000);
    }
    return std::nullopt;
  }
};

TEST_F(PresentWindowTest, APresentedFrameIsShownPixelForPixel) {
  std::vector<std::uint32_t> frame = Pattern(0);
  // The copy is taken before the submit, so the comparison does not depend on what SubmitFrame
  // leaves in the vector.
  const std::vector<std::uint32_t> sent = frame;
  SubmitFrame(frame, kClientWidth, kClientHeight);
  const std::optional<Frame> shown = ShownFrame(1);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->width, kClientWidth);
  ASSERT_EQ(shown->height, kClientHeight);
  int wrong = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) wrong += shown->pixels[i] != sent[i];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(shown->At(639, 479), sent.back());
}

TEST_F(PresentWindowTest, TheNewestFrameReplacesOneNotShownYet) {
  std::vector<std::uint32_t> first = Pattern(1);
  SubmitFrame(first, kClientWidth, kClientHeight);
  std::vector<std::uint32_t> second = Pattern(2);
  const std::vector<std::uint32_t> sent = second;
  // No pump runs between the two submits, so the first frame is still waiting when the second
  // comes.
  SubmitFrame(second, kClientWidth, kClientHeight);
  const std::optional<Frame> shown = ShownFrame(2);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->pixels, sent);
}

TEST_F(PresentWindowTest, DeviceAndPrimarySurfacePresentationReachTheWindow) {
  // Direct3D: a cleared back buffer with one red pixel.
  const d3d::Direct3D9Ptr direct3d = d3d::Direct3DCreate9(d3d::D3D_SDK_VERSION);
  d3d::D3DPRESENT_PARAMETERS pp;
  pp.BackBufferFormat = d3d::D3DFMT_R5G6B5;
  pp.PresentationInterval = d3d::D3DPRESENT_INTERVAL_DEFAULT;  // waits for the vertical blank
  d3d::DevicePtr dev;
  ASSERT_EQ(direct3d->CreateDevice(0, d3d::D3DDEVTYPE_HAL, HWND{}, d3d::D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
            d3d::D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), d3d::D3D_OK);
  // Right and bottom are exclusive: 11 - 10 by 21 - 20 is the single pixel (10, 20).
  const d3d::D3DRECT dot{10, 20, 11, 21};
  ASSERT_EQ(dev->Clear(1, &dot, d3d::D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), d3d::D3D_OK);
  ASSERT_EQ(dev->Present(nullptr, nullptr, HWND{}, nullptr), d3d::D3D_OK);
  std::optional<Frame> shown = ShownFrame(1);
  ASSERT_TRUE(shown);
  // Full blue and full red are exact in 5 bits, so the 16-bit back buffer loses nothing here. The
  // alpha byte is absent from what is read back.
  EXPECT_EQ(shown->At(0, 0), 0x0000FFu);
  EXPECT_EQ(shown->At(10, 20), 0xFF0000u);

  // DirectDraw in a window: the back buffer copied onto the primary surface.
  dd::DirectDrawPtr ddraw;
  ASSERT_EQ(dd::DirectDrawCreateEx(&ddraw), dd::DD_OK);
  ASSERT_EQ(ddraw->SetCooperativeLevel(HWND{1}, dd::DDSCL_NORMAL), dd::DD_OK);
  dd::DDSURFACEDESC2 desc;
  desc.dwFlags = dd::DDSD_CAPS;
  desc.ddsCaps.dwCaps = dd::DDSCAPS_PRIMARYSURFACE;
  dd::SurfacePtr primary;
  ASSERT_EQ(ddraw->CreateSurface(&desc, &primary), dd::DD_OK);
  dd::ClipperPtr clipper;
  ASSERT_EQ(ddraw->CreateClipper(0, &clipper), dd::DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), dd::DD_OK);
  desc.dwFlags = dd::DDSD_CAPS | dd::DDSD_WIDTH | dd::DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = dd::DDSCAPS_OFFSCREENPLAIN;
  desc.dwWidth = kClientWidth;
  desc.dwHeight = kClientHeight;
  dd::SurfacePtr back;
  ASSERT_EQ(ddraw->CreateSurface(&desc, &back), dd::DD_OK);
  dd::DDBLTFX fx;
  fx.dwFillColor = 0x00336699;
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, dd::DDBLT_COLORFILL, &fx), dd::DD_OK);
  int ox = 0, oy = 0;
  GetClientOrigin(&ox, &oy);
  // The primary surface is addressed in screen coordinates, so the rectangle starts at the client
  // origin. With an origin of (100, 50) and a 640 by 480 client area it would be (100, 50) to
  // (740, 530).
  const RECT client{ox, oy, ox + kClientWidth, oy + kClientHeight};
  ASSERT_EQ(primary->Blt(&client, back, nullptr, dd::DDBLT_WAIT, nullptr), dd::DD_OK);
  // The Direct3D frame was number 1, so this blit is number 2.
  shown = ShownFrame(2);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->At(0, 0), 0x336699u);
  EXPECT_EQ(shown->At(639, 479), 0x336699u);
}

}  // namespace
}  // namespace plat::window
