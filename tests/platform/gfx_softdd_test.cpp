/*
 * Drives a software DirectDraw through its public calls and compares exact pixel values and error
 * codes. A test usually opens a device in a chosen mode, creates surfaces, draws on them, and
 * reads single pixels back. What reaches the screen is read from the window layer's last presented
 * frame, as 0xRRGGBB at the 8, 16 and 32 bit depths used here. Adapter settings, injected faults
 * and presented frames are process-wide, so the fixture resets them, and a test that changes the
 * adapter does so before it opens its device.
 */
#include "platform/gfx/softdd.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/window/front_buffer.h"

namespace plat::dd {
namespace {

// An arbitrary non-null handle; the tests do nothing with it but pass it to the device and the
// clipper.
constexpr HWND kWindow{7};

class SoftDdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAdapterConfig(AdapterConfig{});
    fault::ClearAll();
    window::ClearPresentedFrames();
  }
  // GoogleTest runs this after a fatal assertion as well, so a fault that a test sets and does not
  // clear itself stays inside that test.
  void TearDown() override {
    SetAdapterConfig(AdapterConfig{});
    fault::ClearAll();
  }

  // Full screen at `bits` (0: a window at the desktop's depth).
  DirectDrawPtr Open(int bits) {
    DirectDrawPtr dd;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function returning
    // void and this one returns the device.
    EXPECT_EQ(DirectDrawCreateEx(&dd), DD_OK);
    if (bits == 0) {
      EXPECT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
    } else {
      // Exclusive mode has to come first: SetDisplayMode answers DDERR_NOEXCLUSIVEMODE at the
      // normal level.
      EXPECT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE), DD_OK);
      EXPECT_EQ(dd->SetDisplayMode(640, 480, static_cast<DWORD>(bits), 60, 0), DD_OK);
    }
    return dd;
  }

  // No pixel format is given, so the surface takes the one of the device's current mode. `system`
  // matters to the fault tests: such a surface keeps its pixels when lost, and can still be
  // created when video memory has run out.
  static SurfacePtr OffScreen(DirectDraw& dd, int w, int h, bool system = false) {
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (system ? DDSCAPS_SYSTEMMEMORY : 0);
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h);
    SurfacePtr s;
    EXPECT_EQ(dd.CreateSurface(&desc, &s), DD_OK);
    return s;
  }

  // `v` is a raw pixel in the surface's own format (a palette index at 8 bits), not an RGB colour.
  // The ASSERT leaves only this helper on failure; the calling test goes on.
  static void Fill(Surface& s, std::uint32_t v) {
    DDBLTFX fx;
    fx.dwFillColor = v;
    ASSERT_EQ(s.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }

  // Row by row from the top, so pixel (x, y) is element y * Width() + x, and expected lists can be
  // written as the picture looks.
  static std::vector<std::uint32_t> Pixels(const Surface& s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) out.push_back(s.PixelAt(x, y));
    return out;
  }

  // Entry i is the grey of level i, so an index can be recognised in a presented frame: 0x40 shows
  // as 0x404040.
  static std::array<PALETTEENTRY, 256> GreyRamp() {
    std::array<PALETTEENTRY, 256> p{};
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      p[static_cast<std::size_t>(i)] = {v, v, v, 1};
    }
    return p;
  }
};

TEST_F(SoftDdTest, ModesGiveTheirPixelLayouts) {
  // The expected format of one mode. A paletted mode has no colour fields, so its three masks are
  // zero.
  struct Case {
    int bits;
    bool is555;
    DWORD r, g, b;
    DWORD flags;
  } const cases[] = {
      {8, false, 0, 0, 0, DDPF_RGB | DDPF_PALETTEINDEXED8},
      {16, false, 0xF800, 0x07E0, 0x001F, DDPF_RGB},
      {16, true, 0x7C00, 0x03E0, 0x001F, DDPF_RGB},
      {32, false, 0xFF0000, 0x00FF00, 0x0000FF, DDPF_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << (c.is555 ? " 555" : ""));
    AdapterConfig config;
    config.sixteenBitIs555 = c.is555;
    SetAdapterConfig(config);
    DirectDrawPtr dd = Open(c.bits);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    desc.dwBackBufferCount = 1;
    SurfacePtr primary;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary), DD_OK);
    DDPIXELFORMAT pf;
    ASSERT_EQ(primary->GetPixelFormat(&pf), DD_OK);
    EXPECT_EQ(pf.dwRGBBitCount, static_cast<DWORD>(c.bits));
    EXPECT_EQ(pf.dwRBitMask, c.r);
    EXPECT_EQ(pf.dwGBitMask, c.g);
    EXPECT_EQ(pf.dwBBitMask, c.b);
    EXPECT_EQ(pf.dwFlags, c.flags);
    SurfacePtr s = OffScreen(*dd, 3, 2);
    DDSURFACEDESC2 locked;
    ASSERT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 3 bytes at 8 bits and 6 at 16, so
    // the pitch must be at least 4 and 8. Code that walks locked memory has to step by lPitch, not
    // by the width.
    EXPECT_GE(locked.lPitch, 3 * c.bits / 8);
    EXPECT_EQ(locked.lPitch % 4, 0);
    EXPECT_EQ(locked.dwWidth, 3u);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  }
}

TEST_F(SoftDdTest, ColourFillsKeepTheUnusedBitsZero) {
  DirectDrawPtr dd = Open(32);
  SurfacePtr s = OffScreen(*dd, 2, 2);
  // At 32 bits the top byte belongs to no colour field, so 0xAB is dropped; at 8 bits below, 0x1F7
  // keeps its low byte, 0xF7.
  Fill(*s, 0xAB123456);
  EXPECT_EQ(s->PixelAt(1, 1), 0x00123456u);
  // The device pointer is a temporary that ends with this statement, so the surface has to stay
  // usable after its creator's pointer is gone.
  SurfacePtr s8 = OffScreen(*Open(8), 2, 1);
  Fill(*s8, 0x1F7);
  EXPECT_EQ(s8->PixelAt(0, 0), 0xF7u);
  // Right and bottom are exclusive: this covers pixel (1, 0) alone, and pixel (0, 0) keeps the
  // earlier fill.
  const RECT r{1, 0, 2, 1};
  DDBLTFX fx;
  fx.dwFillColor = 3;
  ASSERT_EQ(s8->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  EXPECT_EQ(Pixels(*s8), (std::vector<std::uint32_t>{0xF7, 3}));
}

// ---- Blits

struct KeyCase {
  int bits;
  std::uint32_t key, other, background;
};

TEST_F(SoftDdTest, BltFastLeavesOutTheSourceColourKeyOnlyWhenAsked) {
  const KeyCase cases[] = {{8, 5, 9, 1}, {16, 0xF81F, 0x07E0, 0x001F}, {32, 0x00FF00FF, 0x00123456, 0x00000010}};
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.bits);
    DirectDrawPtr dd = Open(c.bits);
    SurfacePtr src = OffScreen(*dd, 2, 2);
    src->SetPixel(0, 0, c.key);
    src->SetPixel(1, 0, c.other);
    src->SetPixel(0, 1, c.other);
    src->SetPixel(1, 1, c.key);
    // Low and high ends of the key are equal, so exactly one value is transparent.
    const DDCOLORKEY key{c.key, c.key};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    SurfacePtr dst = OffScreen(*dd, 3, 2);
    Fill(*dst, c.background);
    // The 2 by 2 source lands on columns 1 and 2. Its key pixels at (0, 0) and (1, 1) leave
    // background at (1, 0) and (2, 1), and column 0 is not reached.
    ASSERT_EQ(dst->BltFast(1, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Pixels(*dst), (std::vector<std::uint32_t>{c.background, c.background, c.other, c.background, c.other,
                                                        c.background}));
    // The key stays set on the source, yet without the flag its pixels are copied like the others.
    // Column 2 is outside this blit and keeps what the first one left there.
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(Pixels(*dst), (std::vector<std::uint32_t>{c.key, c.other, c.other, c.other, c.key, c.background}));
    // Source pixel (1, 1) holds the key, and here it is enlarged over the whole 3 by 2
    // destination.
    const RECT one{1, 1, 2, 2};
    ASSERT_EQ(dst->Blt(nullptr, src, &one, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);  // stretched key: nothing
    EXPECT_EQ(dst->PixelAt(2, 0), c.other);
  }
}

TEST_F(SoftDdTest, RectanglesOutsideEitherSurfaceAreRefused) {
  DirectDrawPtr dd = Open(16);
  SurfacePtr src = OffScreen(*dd, 4, 4);
  SurfacePtr dst = OffScreen(*dd, 8, 8);
  Fill(*src, 0x1234);
  Fill(*dst, 0x0001);
  struct Case {
    const char* name;
    int x, y;
    RECT src;
  } const fastCases[] = {
      {"source past its right edge", 0, 0, {2, 0, 5, 2}},
      {"negative source left", 0, 0, {-1, 0, 2, 2}},
      {"empty source", 0, 0, {2, 2, 2, 3}},
      {"inverted source", 0, 0, {3, 0, 1, 2}},
      {"destination past the right edge", 6, 0, {0, 0, 4, 4}},
      {"destination above the top", 0, -1, {0, 0, 2, 2}},
      {"destination past the bottom", 0, 5, {0, 0, 4, 4}},
  };
  // A bad rectangle is refused whole, not trimmed to the part that fits, and both blit calls must
  // agree on it.
  for (const Case& c : fastCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dst->BltFast(c.x, c.y, src, &c.src, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    // The same size as the source rectangle, so no stretching is involved. An inverted source
    // gives an inverted destination: {3, 0, 1, 2} has width -2 and yields {0, 0, -2, 2}.
    const RECT d{c.x, c.y, c.x + c.src.Width(), c.y + c.src.Height()};
    EXPECT_EQ(dst->Blt(&d, src, &c.src, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  }
  // A colour fill has no source, so here the destination alone causes the refusal.
  const RECT outside{-2, 0, 2, 2};
  DDBLTFX fx;
  EXPECT_EQ(dst->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  for (std::uint32_t p : Pixels(*dst)) ASSERT_EQ(p, 0x0001u);  // nothing was drawn
  // 4 + 4 = 8 equals the destination's size, and the source rectangle is the whole source.
  const RECT exact{0, 0, 4, 4};
  EXPECT_EQ(dst->BltFast(4, 4, src, &exact, DDBLTFAST_WAIT), DD_OK);  // touching the edges is inside
}

TEST_F(SoftDdTest, BltStretchesToTheNearestPixel) {
  DirectDrawPtr dd = Open(8);
  SurfacePtr src = OffScreen(*dd, 4, 2);
  // Each value names its position: row 0 holds 1 to 4, row 1 holds 11 to 14.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src->SetPixel(x, y, static_cast<std::uint32_t>(10 * y + x + 1));
  SurfacePtr dst = OffScreen(*dd, 8, 4);
  const RECT twice{0, 0, 8, 4};
  // A null source rectangle means the whole source. Destination column x reads source column x * 4
  // / 8 rounded down, so column 5 reads column 2, which holds 3.
  ASSERT_EQ(dst->Blt(&twice, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(*dst), (std::vector<std::uint32_t>{1, 1, 2, 2, 3, 3, 4, 4, 1, 1, 2, 2, 3, 3, 4, 4,
                                                      11, 11, 12, 12, 13, 13, 14, 14, 11, 11, 12, 12, 13, 13, 14, 14}));
  // 4 columns into 3: column j reads 4 j / 3.
  const RECT narrow{0, 0, 3, 1};
  // With the fraction dropped, column 1 reads 4 / 3 = 1 and column 2 reads 8 / 3 = 2, so the last
  // source column is never used.
  const RECT top{0, 0, 4, 1};
  ASSERT_EQ(dst->Blt(&narrow, src, &top, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(dst->PixelAt(0, 0), 1u);
  EXPECT_EQ(dst->PixelAt(1, 0), 2u);
  EXPECT_EQ(dst->PixelAt(2, 0), 3u);
  EXPECT_EQ(dst->PixelAt(3, 0), 2u);  // untouched
}

TEST_F(SoftDdTest, BlitsWithinOneSurfaceReadThePixelsAsTheyWere) {
  DirectDrawPtr dd = Open(32);
  SurfacePtr s = OffScreen(*dd, 4, 1);
  for (int x = 0; x < 4; ++x) s->SetPixel(x, 0, static_cast<std::uint32_t>(x + 1));
  // Source columns 0 to 2 overlap their destination, columns 1 to 3. Copying in place from left to
  // right would read pixels already overwritten and give 1, 1, 1, 1.
  const RECT first3{0, 0, 3, 1};
  ASSERT_EQ(s->BltFast(1, 0, s, &first3, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixels(*s), (std::vector<std::uint32_t>{1, 1, 2, 3}));
}

// ---- Presentation

TEST_F(SoftDdTest, EightBitFlipsShowThroughThePaletteAsItIsAtPresentation) {
  DirectDrawPtr dd = Open(8);
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  SurfacePtr primary;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary), DD_OK);
  // The back buffer was made together with the primary and is fetched from it, not created on its
  // own.
  SurfacePtr back;
  const DDSCAPS2 caps{DDSCAPS_BACKBUFFER};
  ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
  auto ramp = GreyRamp();
  PalettePtr palette;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, ramp.data(), &palette), DD_OK);
  ASSERT_EQ(primary->SetPalette(palette), DD_OK);

  Fill(*back, 0x40);
  // A different index in the last pixel shows that the frame covers the full 640 by 480.
  back->SetPixel(639, 479, 0x10);
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  window::Frame f = window::LastPresentedFrame();
  ASSERT_EQ(f.width, 640);
  EXPECT_EQ(f.At(0, 0), 0x404040u);
  EXPECT_EQ(f.At(639, 479), 0x101010u);
  // A flip exchanges the pixels behind the two surface objects, so `back` remains the surface to
  // draw on and now holds the former front, still zero.
  EXPECT_EQ(back->PixelAt(0, 0), 0u);  // the old front is now behind

  const PALETTEENTRY red{255, 0, 0, 1};
  ASSERT_EQ(palette->SetEntries(0, 0x40, 1, &red), DD_OK);
  EXPECT_EQ(window::LastPresentedFrame().At(0, 0), 0x404040u);  // not before the next presentation
  // The first flip shows this 0x10 picture and the second brings back the 0x40 one. Its pixels
  // were drawn before the palette changed, yet they come out red, because indices become colours
  // at presentation.
  Fill(*back, 0x10);
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // the 0x40 picture again
  EXPECT_EQ(window::LastPresentedFrame().At(0, 0), 0xFF0000u);
}

TEST_F(SoftDdTest, WindowedPresentationCopiesThroughTheClipper) {
  for (int depth : {16, 32}) {
    SCOPED_TRACE(depth);
    // Without this, the second depth could pass on the green frame left by the first.
    window::ClearPresentedFrames();
    AdapterConfig config;
    config.desktopBitsPerPixel = depth;
    SetAdapterConfig(config);
    DirectDrawPtr dd = Open(0);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    SurfacePtr primary;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary), DD_OK);
    // No size was asked for: a windowed primary spans the desktop.
    EXPECT_EQ(primary->Width(), 640);
    ClipperPtr clipper;
    ASSERT_EQ(dd->CreateClipper(0, &clipper), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, kWindow), DD_OK);
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    // This primary was created without back buffers, so pictures reach the screen by Blt instead.
    EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);

    SurfacePtr back = OffScreen(*dd, 640, 480);
    // Full green in each depth's own format; both must be presented as 0x00FF00.
    const std::uint32_t green = depth == 16 ? 0x07E0u : 0x00FF00u;
    Fill(*back, green);
    const RECT client{0, 0, 640, 480};  // the client rectangle on the screen (origin 0, 0 headless)
    ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    ASSERT_EQ(primary->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(window::LastPresentedFrame().At(320, 240), 0x00FF00u);
    // Through a clipper a rectangle reaching off the client area is cut, not refused.
    const RECT offside{600, 400, 700, 500};
    const RECT part{0, 0, 100, 100};
    // Black can be told from the green already on screen. Of the 100 by 100 destination only x 600
    // to 639 and y 400 to 479 are inside the window, so (639, 479) turns black while (599, 399),
    // just outside the rectangle, stays green.
    Fill(*back, 0);
    EXPECT_EQ(primary->Blt(&offside, back, &part, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(window::LastPresentedFrame().At(639, 479), 0u);
    EXPECT_EQ(window::LastPresentedFrame().At(599, 399), 0x00FF00u);
    // BltFast cannot clip, so it refuses a destination with a clipper even when the rectangle
    // fits.
    EXPECT_EQ(primary->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
  }
}

TEST_F(SoftDdTest, SixteenBitPresentationWidensTheFields) {
  for (bool is555 : {false, true}) {
    SCOPED_TRACE(is555 ? "555" : "565");
    AdapterConfig config;
    config.sixteenBitIs555 = is555;
    SetAdapterConfig(config);
    DirectDrawPtr dd = Open(16);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    SurfacePtr primary;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary), DD_OK);
    // Red 16, green 32 (565) or 16 (555), blue 1.
    Fill(*primary, is555 ? (16u << 10 | 16u << 5 | 1u) : (16u << 11 | 32u << 5 | 1u));
    // The fill presents the frame without a flip. The expected values agree with repeating a
    // field's top bits below it: 5-bit 16 gives 16 << 3 | 16 >> 2 = 0x84, 6-bit 32 gives 32 << 2 |
    // 32 >> 4 = 0x82, and blue 1 gives 8.
    EXPECT_EQ(window::LastPresentedFrame().At(0, 0), is555 ? 0x848408u : 0x848208u);
  }
}

// ---- Device contexts

TEST_F(SoftDdTest, GetDcDrawsIntoTheSurfaceWithItsPalette) {
  DirectDrawPtr dd = Open(8);
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  SurfacePtr primary;
  ASSERT_EQ(dd->CreateSurface(&desc, &primary), DD_OK);
  auto ramp = GreyRamp();
  PalettePtr palette;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, ramp.data(), &palette), DD_OK);
  // Only the primary is given the palette; the off-screen surfaces below are drawn without one
  // being set on them.
  ASSERT_EQ(primary->SetPalette(palette), DD_OK);

  SurfacePtr work = OffScreen(*dd, 4, 4);
  SurfacePtr src = OffScreen(*dd, 4, 4);
  Fill(*src, 200);
  HDC dc;
  ASSERT_EQ(work->GetDC(&dc), DD_OK);
  // A surface is busy while its DC is out, so other drawing on it has to wait for ReleaseDC.
  EXPECT_EQ(work->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
  // Copy a grey picture through GDI: a paletted source converts to the nearest entry of the ramp.
  HDC srcDc;
  ASSERT_EQ(src->GetDC(&srcDc), DD_OK);
  EXPECT_TRUE(BitBlt(dc, 1, 1, 2, 2, srcDc, 0, 0, SRCCOPY));
  ASSERT_EQ(src->ReleaseDC(srcDc), DD_OK);
  ASSERT_EQ(work->ReleaseDC(dc), DD_OK);
  // Index 200 is grey 200, whose nearest ramp entry is again 200. Pixel (0, 0) lies outside the
  // copied square and keeps its initial zero.
  EXPECT_EQ(work->PixelAt(1, 1), 200u);
  EXPECT_EQ(work->PixelAt(0, 0), 0u);
  // The DC was already given back, so a second release is an error.
  EXPECT_EQ(work->ReleaseDC(dc), DDERR_INVALIDPARAMS);
}

TEST_F(SoftDdTest, TextThroughADcKeepsByteThreeZero) {
  DirectDrawPtr dd = Open(32);
  SurfacePtr work = OffScreen(*dd, 64, 32);
  HDC dc;
  ASSERT_EQ(work->GetDC(&dc), DD_OK);
  const HFONT font = CreateFontA(16, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "ＭＳ ゴシック");
  ASSERT_TRUE(font);
  const HFONT old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 128, 0));
  EXPECT_TRUE(TextOutA(dc, 0, 0, "AB", 2));
  // The font has to leave the DC before DeleteObject, since GDI does not delete a selected object.
  SelectObject(dc, old);
  ASSERT_EQ(work->ReleaseDC(dc), DD_OK);
  DeleteObject(font);
  int text = 0;
  for (std::uint32_t p : Pixels(*work)) {
    if (p == 0) continue;
    // A COLORREF holds red in its low byte but the pixel holds it in bits 16 to 23, so RGB(255,
    // 128, 0) must arrive as 0x00FF8000. Exact equality also rules out blended edge pixels.
    EXPECT_EQ(p, 0x00FF8000u);
    ++text;
  }
  // Without this count the loop would also pass on a blank surface.
  EXPECT_GT(text, 10);
}

// ---- Faults and objects

TEST_F(SoftDdTest, LostSurfacesFailUntilRestoredAndVideoMemoryLosesItsPixels) {
  DirectDrawPtr dd = Open(16);
  SurfacePtr video = OffScreen(*dd, 2, 2);
  SurfacePtr system = OffScreen(*dd, 2, 2, true);
  Fill(*video, 0x1111);
  Fill(*system, 0x2222);
  fault::LoseSurfaces();
  EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(system->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(video->BltFast(0, 0, system, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  DDSURFACEDESC2 desc;
  EXPECT_EQ(video->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  HDC dc;
  EXPECT_EQ(system->GetDC(&dc), DDERR_SURFACELOST);
  // Restore works on one surface at a time, so each lost surface needs its own call.
  ASSERT_EQ(video->Restore(), DD_OK);
  ASSERT_EQ(system->Restore(), DD_OK);
  EXPECT_EQ(video->IsLost(), DD_OK);
  // Restoring brings back the video surface but not its picture, which has to be drawn again.
  EXPECT_EQ(video->PixelAt(0, 0), 0xCDCDu);
  EXPECT_EQ(system->PixelAt(0, 0), 0x2222u);
  EXPECT_EQ(video->BltFast(0, 0, system, nullptr, DDBLTFAST_WAIT), DD_OK);
}

TEST_F(SoftDdTest, OutOfVideoMemoryLeavesSystemMemory) {
  DirectDrawPtr dd = Open(32);
  fault::SetOutOfVideoMemory(true);
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  desc.dwWidth = desc.dwHeight = 16;
  SurfacePtr s;
  EXPECT_EQ(dd->CreateSurface(&desc, &s), DDERR_OUTOFVIDEOMEMORY);
  // Only the memory flag changes, so the failure above was due to video memory and not to the rest
  // of the description.
  desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
  EXPECT_EQ(dd->CreateSurface(&desc, &s), DD_OK);
  EXPECT_NE(s->Caps() & DDSCAPS_SYSTEMMEMORY, 0u);
}

TEST_F(SoftDdTest, ReleaseCountsTheObjectsStillAlive) {
  DirectDrawPtr dd = Open(8);
  SurfacePtr s = OffScreen(*dd, 2, 2);
  auto ramp = GreyRamp();
  PalettePtr palette;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, ramp.data(), &palette), DD_OK);
  DirectDrawPtr same = dd;
  // Gives 2 while the surface and the palette live; after both are dropped, the last release below
  // gives 0 and leaves `dd` empty.
  EXPECT_EQ(Release(same), 2u);
  s.reset();
  palette.reset();
  EXPECT_EQ(Release(dd), 0u);
  EXPECT_FALSE(dd);
}

TEST_F(SoftDdTest, ModesAndSurfacesNeedTheRightCooperativeLevel) {
  // Created directly and not through Open, which would already set a cooperative level.
  DirectDrawPtr dd;
  ASSERT_EQ(DirectDrawCreateEx(&dd), DD_OK);
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  SurfacePtr primary;
  EXPECT_EQ(dd->CreateSurface(&desc, &primary), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 60, 0), DDERR_NOEXCLUSIVEMODE);
  // The description now asks for a flip chain, which the normal level refuses; the plain primary
  // above was refused only for want of any level.
  desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  EXPECT_EQ(dd->CreateSurface(&desc, &primary), DDERR_NOEXCLUSIVEMODE);
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 24, 60, 0), DDERR_INVALIDMODE);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 75, 0), DDERR_INVALIDMODE);
  // A refresh rate of 0 leaves the choice to the device, which reports 60 Hz below.
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  // Success here also shows that the refused attempts above left no primary behind, as a device
  // allows one at a time.
  ASSERT_EQ(dd->CreateSurface(&desc, &primary), DD_OK);
  SurfacePtr second;
  EXPECT_EQ(dd->CreateSurface(&desc, &second), DDERR_PRIMARYSURFACEALREADYEXISTS);
  DWORD hz = 0;
  ASSERT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
  EXPECT_EQ(hz, 60u);
}

}  // namespace
}  // namespace plat::dd
