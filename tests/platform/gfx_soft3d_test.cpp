/*
 * Tests a software Direct3D 9 style device by drawing small quads and comparing the resulting
 * pixels with values worked out by hand. Most drawing tests make a device, bind a render target
 * filled with a marker colour, set blending and texture stage 0, draw, and read the target back
 * through a system-memory copy. Others check the return codes of refused calls, the frames handed
 * to the window, and recovery after a simulated device loss. Adapter switches, faults and
 * presented frames are shared by the whole process, so the fixture resets them, and a test must
 * set its switches before it creates its device.
 */
#include "platform/gfx/soft3d.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/window/front_buffer.h"

namespace plat::d3d {
namespace {

// Fills fresh targets so that untouched pixels can be recognised. Its alpha of 0x5A is neither 0
// nor 0xFF, so a stray write of an opaque or fully transparent pixel differs from it in alpha as
// well. Comparing pixels with it works on 32-bit targets; a 16-bit target stores it reduced.
constexpr std::uint32_t kMarker = 0x5A123456;

// One device per test; switches and faults back to their defaults around it.
class Soft3dTest : public ::testing::Test {
 protected:
  // The resets run before the test as well as after it, so a test does not depend on what ran
  // earlier in the process. Clearing the presented frames also restarts their serial, which the
  // Present tests count from 1.
  void SetUp() override {
    SetAdapterConfig(AdapterConfig{});
    fault::ClearAll();
    window::ClearPresentedFrames();
  }
  void TearDown() override {
    SetAdapterConfig(AdapterConfig{});
    fault::ClearAll();
  }

  // A windowed device is given size 0 x 0 and takes its size from the window, whereas full screen
  // needs an explicit mode. The back buffer is asked to be lockable because one test reads it
  // through LockRect.
  static D3DPRESENT_PARAMETERS Params(D3DFORMAT format, bool windowed = true) {
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferFormat = format;
    pp.Windowed = windowed ? TRUE : FALSE;
    pp.BackBufferWidth = windowed ? 0 : 640;
    pp.BackBufferHeight = windowed ? 0 : 480;
    pp.FullScreen_RefreshRateInHz = windowed ? 0 : 60;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
  }

  // Uses the adapter switches in force at the time of the call, so SetAdapterConfig has to come
  // first. The checks are EXPECT and not ASSERT because ASSERT can't be used in a function that
  // returns a value; the same holds for the other helpers that return something.
  DevicePtr MakeDevice(D3DFORMAT format = D3DFMT_X8R8G8B8) {
    Direct3D9Ptr d3d = Direct3DCreate9(D3D_SDK_VERSION);
    EXPECT_TRUE(d3d);
    D3DPRESENT_PARAMETERS pp = Params(format);
    DevicePtr dev;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, HWND{}, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    return dev;
  }

  // A default-pool texture whose texels are written directly.
  TexturePtr MakeTexture(Device& dev, int w, int h, D3DFORMAT format = D3DFMT_A8R8G8B8, DWORD usage = 0) {
    // One level is requested, so Level0() and GetSurfaceLevel(0) both reach the whole picture.
    TexturePtr t;
    EXPECT_EQ(dev.CreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), 1, usage, format, D3DPOOL_DEFAULT, &t),
              D3D_OK);
    return t;
  }

  // Makes a render-target texture, binds its surface to the device and fills it with kMarker. The
  // binding must come before Clear, since Clear writes to the current target. Calling this again
  // moves drawing to the new surface.
  SurfacePtr MakeTarget(Device& dev, int w, int h, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    TexturePtr t = MakeTexture(dev, w, h, format, D3DUSAGE_RENDERTARGET);
    SurfacePtr s;
    EXPECT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    EXPECT_EQ(dev.SetRenderTarget(0, s), D3D_OK);
    EXPECT_EQ(dev.Clear(0, nullptr, D3DCLEAR_TARGET, kMarker, 1.0f, 0), D3D_OK);
    return s;
  }

  // The render target's pixels through the system-memory copy, as the display library reads them.
  std::vector<std::uint32_t> ReadBack(Device& dev, const SurfacePtr& rt) {
    // The copy must have the target's exact size and format, or GetRenderTargetData refuses it.
    SurfacePtr sys;
    EXPECT_EQ(dev.CreateOffscreenPlainSurface(static_cast<UINT>(rt->Width()), static_cast<UINT>(rt->Height()),
                                              rt->Desc().Format, D3DPOOL_SYSTEMMEM, &sys),
              D3D_OK);
    EXPECT_EQ(dev.GetRenderTargetData(rt, sys), D3D_OK);
    // Pixels are appended row by row, so (x, y) is found at y * width + x. They stay in the stored
    // format: a red A1R5G5B5 pixel without its alpha bit comes back as 0x7C00 and not as ARGB.
    std::vector<std::uint32_t> out;
    for (int y = 0; y < sys->Height(); ++y)
      for (int x = 0; x < sys->Width(); ++x) out.push_back(sys->PixelAt(x, y));
    return out;
  }

  // Sets the operation and both arguments for colour and for alpha, so nothing is left over from
  // an earlier case. A failing ASSERT leaves this helper but not the test that called it.
  static void SetStage(Device& dev, DWORD colorOp, DWORD c1, DWORD c2, DWORD alphaOp, DWORD a1, DWORD a2) {
    ASSERT_EQ(dev.SetTextureStageState(0, D3DTSS_COLOROP, colorOp), D3D_OK);
    ASSERT_EQ(dev.SetTextureStageState(0, D3DTSS_COLORARG1, c1), D3D_OK);
    ASSERT_EQ(dev.SetTextureStageState(0, D3DTSS_COLORARG2, c2), D3D_OK);
    ASSERT_EQ(dev.SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp), D3D_OK);
    ASSERT_EQ(dev.SetTextureStageState(0, D3DTSS_ALPHAARG1, a1), D3D_OK);
    ASSERT_EQ(dev.SetTextureStageState(0, D3DTSS_ALPHAARG2, a2), D3D_OK);
  }

  // With blending on, a pixel becomes source x alpha + destination x (1 - alpha), and alpha itself
  // is mixed the same way. The factors are set even when blending is off, so the state does not
  // depend on earlier calls.
  static void UseBlending(Device& dev, bool on) {
    ASSERT_EQ(dev.SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE), D3D_OK);
    ASSERT_EQ(dev.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(dev.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
  }

  // The display library's quad: corners at the pixel edges minus 0.5, in strip order TL, BL, TR, BR.
  static void DrawQuad(Device& dev, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                       D3DCOLOR diffuse = 0xFFFFFFFF) {
    // Pixel centres lie on whole coordinates, so moving the edges by half a pixel puts them
    // between centres. With x = 1 and w = 2 the edges are 0.5 and 2.5, which covers exactly pixels
    // 1 and 2.
    const QuadVertex v[4] = {{x - 0.5f, y - 0.5f, 0, 1, diffuse, u0, v0},
                             {x - 0.5f, y + h - 0.5f, 0, 1, diffuse, u0, v1},
                             {x + w - 0.5f, y - 0.5f, 0, 1, diffuse, u1, v0},
                             {x + w - 0.5f, y + h - 0.5f, 0, 1, diffuse, u1, v1}};
    ASSERT_EQ(dev.SetFVF(kQuadVertexFvf), D3D_OK);
    // The helper opens and closes its own scene, so callers must not have one open: a second
    // BeginScene is refused.
    ASSERT_EQ(dev.BeginScene(), D3D_OK);
    ASSERT_EQ(dev.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex)), D3D_OK);
    ASSERT_EQ(dev.EndScene(), D3D_OK);
  }

  // A texture whose texel (x, y) is 0xFF000000 | x << 8 | y, so every texel tells where it came from.
  TexturePtr CoordinateTexture(Device& dev, int w, int h) {
    TexturePtr t = MakeTexture(dev, w, h);
    // x lands in the green byte and y in the blue one. The texels are opaque, so they pass
    // unchanged through a blend and through a multiplication by a white diffuse colour.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) t->Level0().SetPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>(x << 8 | y));
    return t;
  }
  // The expected value for texel (x, y); it must use the same packing as CoordinateTexture.
  static std::uint32_t Coord(int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>(x << 8 | y); }
};

// ---- Texture stage 0

struct StageCase {
  const char* name;
  // The fields stand in the order of SetStage's parameters, and the table rows fill them by
  // position.
  DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  // The ARGB value leaving the stage, which is also what the target stores, as the test draws with
  // blending off.
  std::uint32_t expected;
};

// Add and subtract clamp per channel. Texture - diffuse gives r 0xFF - 0x80 = 0x7F, g 0x80 - 0x80
// = 0 and b 0x00 - 0x80 -> 0. Add gives g 0x80 + 0x80 -> 0xFF. Colour and alpha may use different
// arguments: in the modulate row alpha is multiplied by the factor's alpha, 128 x 64 / 255 ->
// 0x20, while colour uses the diffuse.
TEST_F(Soft3dTest, EveryStageOperationAndArgumentGivesItsResult) {
  // texel (a 0x80, r 0xFF, g 0x80, b 0x00), diffuse (0xFF, 0x80, 0x80, 0x80), factor (0x40, 0x10, 0x20, 0x30);
  // products round to nearest: 128 x 128 / 255 = 64, 255 x 64 + 16 x 191 -> 76.
  const StageCase cases[] = {
      {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, 0x80FF8000},
      {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
       D3DTA_DIFFUSE, 0xFF808080},
      {"select factor", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TEXTURE,
       D3DTA_TFACTOR, 0x40102030},
      {"current is diffuse", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_CURRENT,
       D3DTA_TEXTURE, 0xFF808080},
      {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR,
       0x20804000},
      {"add clamps", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xC0FFFF80},
      {"subtract texture - diffuse", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SUBTRACT, D3DTA_TEXTURE,
       D3DTA_TFACTOR, 0x407F0000},
      {"subtract diffuse - texture", D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SUBTRACT, D3DTA_TFACTOR,
       D3DTA_TEXTURE, 0x00000080},
      {"blend by factor alpha", D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_BLENDFACTORALPHA,
       D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xDF4C3824},
  };
  DevicePtr dev = MakeDevice();
  TexturePtr tex = MakeTexture(*dev, 2, 2);
  // All texels are equal, so the result depends on the stage arithmetic and not on which texel is
  // sampled.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) tex->Level0().SetPixel(x, y, 0x80FF8000);
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new target for each case brings the marker back around and under the quad.
    SurfacePtr rt = MakeTarget(*dev, 4, 4);
    // Blending would use the resulting alpha as a weight and hide the value under test, so it is
    // off.
    UseBlending(*dev, false);
    ASSERT_EQ(dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x40102030), D3D_OK);
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    SetStage(*dev, c.colorOp, c.colorArg1, c.colorArg2, c.alphaOp, c.alphaArg1, c.alphaArg2);
    // The 2 x 2 quad sits in the middle of the 4 x 4 target and leaves a ring one pixel wide that
    // must keep the marker.
    DrawQuad(*dev, 1, 1, 2, 2, 0, 0, 1, 1, 0xFF808080);
    const std::vector<std::uint32_t> px = ReadBack(*dev, rt);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
        EXPECT_EQ(px[static_cast<std::size_t>(y * 4 + x)], inside ? c.expected : kMarker) << x << "," << y;
      }
  }
}

TEST_F(Soft3dTest, WithoutATextureTheTextureArgumentIsOpaqueWhite) {
  DevicePtr dev = MakeDevice();
  SurfacePtr rt = MakeTarget(*dev, 2, 2);
  UseBlending(*dev, false);
  ASSERT_EQ(dev->SetTexture(0, nullptr), D3D_OK);
  // White times the diffuse colour is the diffuse colour: 255 x 0x7F / 255 = 0x7F for alpha, and
  // likewise for the rest. The four channels differ, so a swapped channel would show.
  SetStage(*dev, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  DrawQuad(*dev, 0, 0, 2, 2, 0, 0, 1, 1, 0x7F336699);
  EXPECT_EQ(ReadBack(*dev, rt)[0], 0x7F336699u);
}

TEST_F(Soft3dTest, StageStateStaysUntilChanged) {
  DevicePtr dev = MakeDevice();
  TexturePtr tex = MakeTexture(*dev, 1, 1);
  // The texel's colour differs from the texture factor used below, so a stage that fell back to
  // the texture would be noticed.
  tex->Level0().SetPixel(0, 0, 0xFF204060);
  SurfacePtr rt = MakeTarget(*dev, 2, 1);
  UseBlending(*dev, false);
  ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
  SetStage(*dev, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR);
  ASSERT_EQ(dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF00FF00), D3D_OK);
  DrawQuad(*dev, 0, 0, 1, 1, 0, 0, 1, 1);
  DrawQuad(*dev, 1, 0, 1, 1, 0, 0, 1, 1);  // no state set in between
  EXPECT_EQ(ReadBack(*dev, rt), (std::vector<std::uint32_t>{0xFF00FF00, 0xFF00FF00}));
}

// An unsupported value is reported by the setter itself, so a caller learns of it before drawing.
TEST_F(Soft3dTest, UnsupportedStatesAreRefused) {
  DevicePtr dev = MakeDevice();
  EXPECT_EQ(dev->SetTextureStageState(0, D3DTSS_COLOROP, 5 /* MODULATE2X */), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | 0x10 /* complement */), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetRenderState(D3DRS_SRCBLEND, 3 /* SRCCOLOR */), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetSamplerState(0, D3DSAMP_MAGFILTER, 2 /* LINEAR */), D3DERR_INVALIDCALL);
  // Sampler 1 accepts an addressing mode although a MODULATE on stage 1 is refused above.
  EXPECT_EQ(dev->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP), D3D_OK);
}

// ---- Blending

struct BlendCase {
  const char* name;
  D3DFORMAT target;
  std::uint32_t destination;  // as stored in the target
  std::uint32_t source;       // ARGB leaving stage 0
  bool blend;
  std::uint32_t expected;     // as stored
};

// The weights are alpha / 255 and (255 - alpha) / 255. In the one-bit rows the source alpha still
// weighs with eight bits, and the result's alpha is then cut to its top bit: 255 sets bit 15 and
// gives 0xFFFF, while a source alpha of 0 leaves 0x7C00 as it was.
TEST_F(Soft3dTest, SourceAlphaBlendingMixesAllFourChannels) {
  const BlendCase cases[] = {
      {"alpha 0 leaves the destination", D3DFMT_A8R8G8B8, 0x40008080, 0x00FFFFFF, true, 0x40008080},
      {"alpha 255 replaces it", D3DFMT_A8R8G8B8, 0x40008080, 0xFF102030, true, 0xFF102030},
      // a: 128 x 128 + 64 x 127 -> 0x60; r: 255 x 128 -> 0x80; g: 255 x 127 -> 0x7F; b: 255 x 128 + 128 x 127 -> 0xC0
      {"half alpha mixes alpha too", D3DFMT_A8R8G8B8, 0x4000FF80, 0x80FF00FF, true, 0x60807FC0},
      {"blending off writes the source", D3DFMT_A8R8G8B8, 0x4000FF80, 0x00FF00FF, false, 0x00FF00FF},
      {"one alpha bit: 0 keeps", D3DFMT_A1R5G5B5, 0x7C00, 0x00001F00, true, 0x7C00},
      {"one alpha bit: from alpha >= 128", D3DFMT_A1R5G5B5, 0x0000, 0xFFFFFFFF, true, 0xFFFF},
  };
  DevicePtr dev = MakeDevice();
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    SurfacePtr rt = MakeTarget(*dev, 1, 1, c.target);
    // Written straight into the surface in its stored form, replacing the marker, so no colour
    // conversion by Clear comes into it.
    rt->SetPixel(0, 0, c.destination);
    UseBlending(*dev, c.blend);
    ASSERT_EQ(dev->SetTexture(0, nullptr), D3D_OK);
    // Selecting the diffuse argument makes the vertex colour the exact source of the blend.
    SetStage(*dev, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    DrawQuad(*dev, 0, 0, 1, 1, 0, 0, 1, 1, c.source);
    EXPECT_EQ(ReadBack(*dev, rt)[0], c.expected);
  }
}

TEST_F(Soft3dTest, BackBufferFormatsStoreByTruncationAndReadOpaque) {
  struct Case {
    D3DFORMAT format;
    std::uint32_t expected;
  } const cases[] = {
      {D3DFMT_X8R8G8B8, 0xFF8C8282},  // 0x80 blended over 0x98 / 0x84 / 0x84 with the opaque destination
      {D3DFMT_R5G6B5, 0x8C10},
      {D3DFMT_A1R5G5B5, 0xC610},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    DevicePtr dev = MakeDevice(c.format);
    SurfacePtr bb;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF988484, 1.0f, 0), D3D_OK);
    UseBlending(*dev, true);
    SetStage(*dev, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Traced for R5G6B5, red: 0x98 is stored as 19 and read as 0x9C, (128 x 128 + 156 x 127) / 255
    // -> 142, and 142 >> 3 = 17. Green: 0x84 reads as 0x86, giving 131 >> 2 = 32. Blue: 130 >> 3 =
    // 16. Packed, 17 << 11 | 32 << 5 | 16 = 0x8C10. A1R5G5B5 gets the same red and blue, a green
    // of 16, and its alpha bit from 191.
    DrawQuad(*dev, 0, 0, 1, 1, 0, 0, 1, 1, 0x80808080);
    // The destination is read widened (0x98 -> 19 -> 0x9C), the result stored truncated.
    D3DLOCKED_RECT lr;
    // This lock depends on the lockable flag set in Params; the surface is unlocked again before
    // the value is checked.
    ASSERT_EQ(bb->LockRect(&lr, nullptr, 0), D3D_OK);
    const std::uint32_t got = bb->PixelAt(0, 0);
    ASSERT_EQ(bb->UnlockRect(), D3D_OK);
    EXPECT_EQ(got, c.expected);
  }
}

// ---- Quads: coverage and sampling

struct QuadCase {
  const char* name;
  // The last flag sends the quad through the triangle path instead of the rectangle one; both must
  // give the same pixels.
  bool mirrorX, mirrorY, triangles;
};

TEST_F(Soft3dTest, OneToOneQuadsCopyEveryTexelOnceAndMirrorWithNegativeSizes) {
  const QuadCase cases[] = {
      {"plain", false, false, false},          {"plain, triangles", false, false, true},
      {"mirrored x", true, false, false},      {"mirrored x, triangles", true, false, true},
      {"mirrored y", false, true, false},      {"mirrored both, triangles", true, true, true},
  };
  // A 5 x 4 part of the texture at (1, 2) goes to (3, 2) in a 12 x 10 target. Width and height
  // differ, as do the x offsets, and there is a margin on all sides, so swapped axes or an edge
  // off by one would change a compared pixel.
  const int tw = 8, th = 8, sx = 1, sy = 2, w = 5, h = 4, x = 3, y = 2;
  for (const QuadCase& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePtr dev = MakeDevice();
    dev->SetForceTrianglePath(c.triangles);
    TexturePtr tex = CoordinateTexture(*dev, tw, th);
    SurfacePtr rt = MakeTarget(*dev, 12, 10);
    UseBlending(*dev, true);
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    SetStage(*dev, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // The display library's stretch blit: a negative source size starts at the far edge.
    const int su = c.mirrorX ? sx + w : sx, sw = c.mirrorX ? -w : w;
    const int sv = c.mirrorY ? sy + h : sy, sh = c.mirrorY ? -h : h;
    // Mirrored in x, su is 6 and sw is -5, so u runs from 6/8 down to 1/8. The first pixel centre
    // falls at texel coordinate 6 - 0.5 = 5.5, which is texel 5, the last of the part and the
    // value expected below for j = 0.
    DrawQuad(*dev, x, y, w, h, static_cast<float>(su) / tw, static_cast<float>(sv) / th,
             static_cast<float>(su + sw) / tw, static_cast<float>(sv + sh) / th);
    const std::vector<std::uint32_t> px = ReadBack(*dev, rt);
    for (int py = 0; py < 10; ++py)
      for (int pxx = 0; pxx < 12; ++pxx) {
        // Position inside the quad; outside 0 .. w - 1 and 0 .. h - 1 the marker is expected.
        const int j = pxx - x, i = py - y;
        std::uint32_t want = kMarker;
        if (j >= 0 && j < w && i >= 0 && i < h)
          want = Coord(c.mirrorX ? sx + w - 1 - j : sx + j, c.mirrorY ? sy + h - 1 - i : sy + i);
        EXPECT_EQ(px[static_cast<std::size_t>(py * 12 + pxx)], want) << pxx << "," << py;
      }
  }
}

TEST_F(Soft3dTest, StretchedQuadsSampleTexelCentresAndWrap) {
  for (bool triangles : {false, true}) {
    SCOPED_TRACE(triangles ? "triangles" : "rectangle");
    DevicePtr dev = MakeDevice();
    dev->SetForceTrianglePath(triangles);
    TexturePtr tex = CoordinateTexture(*dev, 4, 4);
    SurfacePtr rt = MakeTarget(*dev, 16, 4);
    UseBlending(*dev, true);
    ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
    SetStage(*dev, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    // Two texels across 4 pixels (each twice), then u from 0 to 2 across 8 pixels (the texture twice).
    DrawQuad(*dev, 0, 0, 4, 1, 0.25f, 0, 0.75f, 0.25f);
    // No addressing mode is set here, so this also relies on wrapping being what a new device
    // does.
    DrawQuad(*dev, 4, 1, 8, 1, 0, 0, 2, 0.25f);
    const std::vector<std::uint32_t> px = ReadBack(*dev, rt);
    // In texels u runs from 1 to 3 over four pixels. The centres sample 1.25, 1.75, 2.25 and 2.75,
    // which fall in texels 1, 1, 2 and 2.
    const std::uint32_t row0[4] = {Coord(1, 0), Coord(1, 0), Coord(2, 0), Coord(2, 0)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[static_cast<std::size_t>(i)], row0[i]) << i;
    // Row 1 starts at index 16 and the quad at x = 4. Each pixel advances one texel, so the
    // centres hit 0.5 to 7.5, and texels 4 to 7 wrap to 0 to 3.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(px[static_cast<std::size_t>(16 + 4 + i)], Coord(i % 4, 0)) << i;
    // The pixels just left and right of the second quad, x = 3 and x = 12, must be untouched.
    EXPECT_EQ(px[16 + 3], kMarker);
    EXPECT_EQ(px[16 + 12], kMarker);
  }
}

// The rotated quad of the display library's rotation blit: corners turned about the pivot.
std::vector<QuadVertex> RotatedQuad(int cx, int cy, int w, int h, int angle, int tw, int th) {
  // The angle is in degrees. Because y grows downwards, a positive angle turns the picture
  // clockwise on screen.
  const float a = static_cast<float>(angle * 0.017453292519943278);
  const float s = std::sin(a), c = std::cos(a);
  // The pivot is the size halved and rounded down, so an odd size is not symmetric: a width of 5
  // reaches from -2 to 3.
  const int ox = w >> 1, oy = h >> 1;
  // The same half-pixel shift as in DrawQuad; at angle 0 and with whole sizes the edges lie
  // between pixel centres.
  const float bx = static_cast<float>(cx) - 0.5f, by = static_cast<float>(cy) - 0.5f;
  const float corners[4][2] = {{static_cast<float>(-ox), static_cast<float>(-oy)},
                               {static_cast<float>(-ox), static_cast<float>(h - oy)},
                               {static_cast<float>(w - ox), static_cast<float>(-oy)},
                               {static_cast<float>(w - ox), static_cast<float>(h - oy)}};
  // Texture coordinates follow the same strip order as the corners and cover the w x h part at the
  // texture's origin.
  const float uv[4][2] = {{0, 0}, {0, static_cast<float>(h) / th}, {static_cast<float>(w) / tw, 0},
                          {static_cast<float>(w) / tw, static_cast<float>(h) / th}};
  std::vector<QuadVertex> v(4);
  for (int k = 0; k < 4; ++k) {
    const float px = corners[k][0], py = corners[k][1];
    v[static_cast<std::size_t>(k)] = {bx + (px * c - py * s), by + (px * s + py * c), 0, 1, 0xFFFFFFFF, uv[k][0], uv[k][1]};
  }
  return v;
}

TEST_F(Soft3dTest, RotatedQuadTurnsThePictureClockwise) {
  DevicePtr dev = MakeDevice();
  TexturePtr tex = CoordinateTexture(*dev, 4, 2);
  SurfacePtr rt = MakeTarget(*dev, 16, 16);
  UseBlending(*dev, true);
  ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
  SetStage(*dev, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // At 90 degrees a corner (px, py) goes to (-py, px). The top left (-2, -1) becomes (1, -2), or
  // (8.5, 5.5) on the target, and the bottom right (2, 1) ends at (6.5, 9.5). That covers x 7 to 8
  // and y 6 to 9, with u running downwards.
  const std::vector<QuadVertex> v = RotatedQuad(8, 8, 4, 2, 90, 4, 2);
  ASSERT_EQ(dev->SetFVF(kQuadVertexFvf), D3D_OK);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(QuadVertex)), D3D_OK);
  ASSERT_EQ(dev->EndScene(), D3D_OK);
  const std::vector<std::uint32_t> px = ReadBack(*dev, rt);
  // 4 x 2 becomes 2 x 4 at (7, 6): the top texel row ends up in the right column.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      std::uint32_t want = kMarker;
      if (x == 8 && y >= 6 && y < 10) want = Coord(y - 6, 0);
      if (x == 7 && y >= 6 && y < 10) want = Coord(y - 6, 1);
      EXPECT_EQ(px[static_cast<std::size_t>(y * 16 + x)], want) << x << "," << y;
    }
}

TEST_F(Soft3dTest, TrianglesOfAStripNeverBlendAPixelTwice) {
  // A half-transparent quad through the triangle path: every covered pixel is blended exactly
  // once, so all of them end up equal, and the covered area is the quad's. The diagonal of a
  // square quad runs through pixel centres.
  struct Case {
    int w, h, angle;
  } const cases[] = {{16, 16, 0}, {16, 16, 90}, {20, 12, 0}, {20, 12, 17}, {20, 12, 45}, {20, 12, 133}, {16, 16, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.angle);
    DevicePtr dev = MakeDevice();
    dev->SetForceTrianglePath(true);
    SurfacePtr rt = MakeTarget(*dev, 48, 48);
    // Opaque black replaces the marker so that the blended value is easy to work out and uncovered
    // pixels can be skipped by comparison.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    UseBlending(*dev, true);
    ASSERT_EQ(dev->SetTexture(0, nullptr), D3D_OK);
    SetStage(*dev, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
    std::vector<QuadVertex> v = RotatedQuad(24, 24, c.w, c.h, c.angle, 32, 32);
    // RotatedQuad gives opaque white vertices; half alpha is what makes a second blend visible.
    for (QuadVertex& q : v) q.diffuse = 0x80FFFFFF;
    ASSERT_EQ(dev->SetFVF(kQuadVertexFvf), D3D_OK);
    ASSERT_EQ(dev->BeginScene(), D3D_OK);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v.data(), sizeof(QuadVertex)), D3D_OK);
    ASSERT_EQ(dev->EndScene(), D3D_OK);
    int covered = 0;
    // A pixel drawn by both triangles would be blended again over 0x80, (255 x 128 + 128 x 127) /
    // 255 -> 0xC0, and fail the comparison.
    for (std::uint32_t p : ReadBack(*dev, rt)) {
      if (p == 0xFF000000u) continue;
      EXPECT_EQ(p, 0xBF808080u);  // 255 x 128 / 255 over black; alpha 128 x 128 + 255 x 127 -> 191
      ++covered;
    }
    // At multiples of 90 degrees the edges run between pixel centres and the count is exact. At
    // other angles they cut across the pixel grid, so the count may differ from the area by up to
    // w + h, which for 20 x 12 means 240 give or take 32.
    if (c.angle % 90 == 0) EXPECT_EQ(covered, c.w * c.h);
    else EXPECT_NEAR(covered, c.w * c.h, c.w + c.h);
  }
}

TEST_F(Soft3dTest, EdgesThroughPixelCentresFollowTheTopLeftRule) {
  // Corners on whole numbers put pixel centres on all four edges: the left and top ones are in,
  // the right and bottom ones out, on both paths.
  for (bool triangles : {false, true}) {
    SCOPED_TRACE(triangles ? "triangles" : "rectangle");
    DevicePtr dev = MakeDevice();
    dev->SetForceTrianglePath(triangles);
    SurfacePtr rt = MakeTarget(*dev, 6, 6);
    UseBlending(*dev, false);
    // Stage 0 stays as the new device has it. The expected colour holds whether alpha comes from
    // the missing texture, which counts as white, or from the vertex, since both are 0xFF.
    ASSERT_EQ(dev->SetTexture(0, nullptr), D3D_OK);
    DrawQuad(*dev, 1.5f, 1.5f, 3, 2, 0, 0, 1, 1, 0xFF00FF00);  // corners (1, 1) .. (4, 3)
    const std::vector<std::uint32_t> px = ReadBack(*dev, rt);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(px[static_cast<std::size_t>(y * 6 + x)], (x >= 1 && x < 4 && y >= 1 && y < 3) ? 0xFF00FF00 : kMarker)
            << x << "," << y;
  }
}

TEST_F(Soft3dTest, QuadsAreClippedToTheTarget) {
  DevicePtr dev = MakeDevice();
  TexturePtr tex = CoordinateTexture(*dev, 8, 8);
  SurfacePtr rt = MakeTarget(*dev, 4, 4);
  UseBlending(*dev, true);
  ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
  SetStage(*dev, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // The quad starts left of and above the target. Clipping must advance the texture position by
  // the same amount, so pixel (0, 0) shows texel (2, 3) and pixel (3, 3) shows texel (5, 6).
  DrawQuad(*dev, -2, -3, 8, 8, 0, 0, 1, 1);
  const std::vector<std::uint32_t> px = ReadBack(*dev, rt);
  EXPECT_EQ(px[0], Coord(2, 3));
  EXPECT_EQ(px[15], Coord(5, 6));
}

TEST_F(Soft3dTest, SixteenBitTexturesKeyByTheirAlphaBit) {
  DevicePtr dev = MakeDevice();
  TexturePtr tex = MakeTexture(*dev, 2, 1, D3DFMT_A1R5G5B5);
  tex->Level0().SetPixel(0, 0, 0x0000);  // the transparent texel
  // The set alpha bit widens to 0xFF, so this texel replaces the marker; the other one has alpha 0
  // and leaves it as it was.
  tex->Level0().SetPixel(1, 0, 0x8000 | 31 << 10 | 16 << 5 | 1);
  SurfacePtr rt = MakeTarget(*dev, 2, 1);
  UseBlending(*dev, true);
  ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
  SetStage(*dev, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  DrawQuad(*dev, 0, 0, 2, 1, 0, 0, 1, 1);
  // Fields widen by repeating their bits: 16 -> 0x84, 1 -> 0x08.
  EXPECT_EQ(ReadBack(*dev, rt), (std::vector<std::uint32_t>{kMarker, 0xFFFF8408}));
}

// ---- Clear, read-back, update

TEST_F(Soft3dTest, ClearWritesColourAndAlphaInsideTheRectangles) {
  DevicePtr dev = MakeDevice();
  SurfacePtr rt = MakeTarget(*dev, 4, 2);
  // Right and bottom are exclusive, so the first rectangle is the single pixel (1, 0). The second
  // reaches beyond the 4 x 2 target and is cut to (3, 1), which gives indices 1 and 7 below.
  const D3DRECT rects[] = {{1, 0, 2, 1}, {3, 1, 9, 9}};
  ASSERT_EQ(dev->Clear(2, rects, D3DCLEAR_TARGET, 0x00123456, 1.0f, 0), D3D_OK);
  EXPECT_EQ(ReadBack(*dev, rt), (std::vector<std::uint32_t>{kMarker, 0x00123456, kMarker, kMarker, kMarker,
                                                            kMarker, kMarker, 0x00123456}));
  SurfacePtr rt16 = MakeTarget(*dev, 1, 1, D3DFMT_A1R5G5B5);
  // Alpha 0x80 is just enough to set the one alpha bit, and red 0xFF becomes 31: 0x8000 | 31 << 10
  // = 0xFC00.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80FF0000, 1.0f, 0), D3D_OK);
  EXPECT_EQ(ReadBack(*dev, rt16)[0], 0xFC00u);
}

TEST_F(Soft3dTest, RenderTargetsAreReadAndUpdatedThroughSystemMemory) {
  DevicePtr dev = MakeDevice();
  SurfacePtr rt = MakeTarget(*dev, 3, 2);
  D3DLOCKED_RECT lr;
  EXPECT_EQ(rt->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // video memory is not lockable

  SurfacePtr sys;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(3, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys), D3D_OK);
  ASSERT_EQ(dev->GetRenderTargetData(rt, sys), D3D_OK);
  ASSERT_EQ(sys->LockRect(&lr, nullptr, 0), D3D_OK);
  // Three pixels of four bytes with no padding, which is why index 4 below is 1 * 3 + 1, the pixel
  // (1, 1).
  EXPECT_EQ(lr.Pitch, 12);
  static_cast<std::uint32_t*>(lr.pBits)[4] = 0x11223344;  // (1, 1)
  EXPECT_EQ(dev->UpdateSurface(sys, nullptr, rt, nullptr), D3DERR_INVALIDCALL);  // still locked
  ASSERT_EQ(sys->UnlockRect(), D3D_OK);
  ASSERT_EQ(dev->UpdateSurface(sys, nullptr, rt, nullptr), D3D_OK);
  EXPECT_EQ(ReadBack(*dev, rt)[4], 0x11223344u);

  SurfacePtr wrong;
  // One column narrower than the target: neither direction of the copy scales or crops, so both
  // are refused.
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(2, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &wrong), D3D_OK);
  EXPECT_EQ(dev->GetRenderTargetData(rt, wrong), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->UpdateSurface(wrong, nullptr, rt, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Soft3dTest, SystemMemoryTexturesAreLockedButNeverDrawn) {
  DevicePtr dev = MakeDevice();
  TexturePtr tex;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &tex), D3D_OK);
  SurfacePtr level;
  ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(level->LockRect(&lr, nullptr, 0), D3D_OK);
  ASSERT_EQ(level->UnlockRect(), D3D_OK);
  // Memory of this pool can be locked, but it can't be bound as a texture or as a render target.
  // Asking for the render-target usage in this pool already fails at creation.
  EXPECT_EQ(dev->SetTexture(0, tex), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->SetRenderTarget(0, level), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &tex),
            D3DERR_INVALIDCALL);
}

TEST_F(Soft3dTest, DrawingNeedsAScene) {
  DevicePtr dev = MakeDevice();
  const QuadVertex v[4] = {};
  // The vertex format is set first, so it can't be the reason for the refusal that follows.
  ASSERT_EQ(dev->SetFVF(kQuadVertexFvf), D3D_OK);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(QuadVertex)), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
  // Scenes do not nest, and a frame can't be presented while one is open; EndScene has to come
  // first.
  EXPECT_EQ(dev->Present(nullptr, nullptr, HWND{}, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(dev->EndScene(), D3D_OK);
  EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(Soft3dTest, VertexBuffersDrawThroughTheStreamSource) {
  DevicePtr dev = MakeDevice();
  TexturePtr tex = CoordinateTexture(*dev, 2, 2);
  SurfacePtr rt = MakeTarget(*dev, 2, 2);
  VertexBufferPtr vb;
  // 112 bytes hold exactly four vertices of 28 bytes: four position floats, a four-byte colour and
  // two texture coordinates.
  ASSERT_EQ(dev->CreateVertexBuffer(112, D3DUSAGE_WRITEONLY, kQuadVertexFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  void* data = nullptr;
  // The buffer stays locked on purpose until after the first draw call, which must be refused for
  // that reason.
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  const QuadVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                           {-0.5f, 1.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                           {1.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                           {1.5f, 1.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
  std::memcpy(data, v, sizeof v);
  ASSERT_EQ(dev->SetStreamSource(0, vb, 0, sizeof(QuadVertex)), D3D_OK);
  ASSERT_EQ(dev->SetFVF(kQuadVertexFvf), D3D_OK);
  ASSERT_EQ(dev->SetTexture(0, tex), D3D_OK);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);  // locked
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  // Two strip triangles need four vertices. Starting at 1 they would be 1 to 4, but the buffer
  // ends with vertex 3.
  EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);  // past the end
  ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
  ASSERT_EQ(dev->EndScene(), D3D_OK);
  EXPECT_EQ(ReadBack(*dev, rt), (std::vector<std::uint32_t>{Coord(0, 0), Coord(1, 0), Coord(0, 1), Coord(1, 1)}));
}

// ---- Device creation and caps

TEST_F(Soft3dTest, CapsSwitchesDecideWhichTexturesCanBeMade) {
  AdapterConfig config;
  config.pow2 = true;
  config.squareOnly = true;
  config.maxTextureWidth = 256;
  config.maxTextureHeight = 256;
  // The switches must be in place before the interface and the device are created, since both the
  // reported caps and the texture checks depend on them.
  SetAdapterConfig(config);
  Direct3D9Ptr d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.TextureCaps, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY);
  EXPECT_EQ(caps.MaxTextureWidth, 256u);
  DevicePtr dev = MakeDevice();
  TexturePtr t;
  // 100 x 60 is no power of two, 128 x 64 is not square, and 512 x 512 exceeds the limit of 256;
  // 128 x 128 meets all three rules and is made.
  EXPECT_EQ(dev->CreateTexture(100, 60, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateTexture(128, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateTexture(512, 512, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(dev->CreateTexture(128, 128, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
}

TEST_F(Soft3dTest, DeviceCreationFillsInTheWindowSizeAndHonoursTheSwitches) {
  AdapterConfig config;
  config.failHardwareVertexProcessing = true;
  SetAdapterConfig(config);
  Direct3D9Ptr d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = Params(D3DFMT_A1R5G5B5);
  pp.BackBufferCount = 0;
  DevicePtr dev;
  // With the switch on, hardware vertex processing is reported as not available, and the same
  // parameters then succeed with software processing.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, HWND{}, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev),
            D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, HWND{}, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  // CreateDevice writes back into the parameters: the zero size becomes that of the window, and a
  // back buffer count of 0 becomes 1.
  EXPECT_EQ(pp.BackBufferWidth, 640u);
  EXPECT_EQ(pp.BackBufferHeight, 480u);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  D3DPRESENT_PARAMETERS bad = Params(D3DFMT_A8R8G8B8);  // not a back-buffer format
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, HWND{}, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &bad, &dev),
            D3DERR_INVALIDCALL);
  // Both a version number other than D3D_SDK_VERSION and an unavailable adapter give an empty
  // pointer and no error code.
  EXPECT_FALSE(Direct3DCreate9(31));
  config.available = false;
  SetAdapterConfig(config);
  EXPECT_FALSE(Direct3DCreate9(D3D_SDK_VERSION));
}

// ---- Present

TEST_F(Soft3dTest, PresentHandsTheBackBufferOverAsXrgb) {
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5}) {
    SCOPED_TRACE(format);
    // Restarts the serial, so the first frame of each format is number 1.
    window::ClearPresentedFrames();
    DevicePtr dev = MakeDevice(format);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00808080, 1.0f, 0), D3D_OK);
    // The single last pixel of the frame. It would land elsewhere if the copy were flipped or used
    // a wrong row length.
    const D3DRECT corner{639, 479, 640, 480};
    ASSERT_EQ(dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, HWND{}, nullptr), D3D_OK);
    const window::Frame f = window::LastPresentedFrame();
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_EQ(f.serial, 1u);
    // 16-bit fields widen by repeating their bits: 0x80 -> 16 -> 0x84 (6 bits: 32 -> 0x82).
    const std::uint32_t grey = format == D3DFMT_X8R8G8B8 ? 0x808080u : format == D3DFMT_R5G6B5 ? 0x848284u : 0x848484u;
    // The frame holds plain XRGB with a zero top byte, whichever alpha the Clear colour carried.
    EXPECT_EQ(f.At(0, 0), grey);
    EXPECT_EQ(f.At(639, 479), 0xFF0000u);
  }
}

TEST_F(Soft3dTest, PresentingNeverWaitsForTheWindow) {
  // Frames pile up without a reader; the newest replaces the rest, and a reader on another
  // thread sees complete frames only.
  DevicePtr dev = MakeDevice();
  std::atomic<bool> done{false};
  // Each frame is filled with one colour, so a frame put together from two would contain a pixel
  // unlike its first. An ASSERT that fails here returns from the lambda, and the thread can still
  // be joined.
  std::thread reader([&] {
    window::Frame f;
    while (!done.load()) {
      if (window::TakeNewFrame(&f)) {
        const std::uint32_t first = f.pixels.front();
        for (std::uint32_t p : f.pixels) ASSERT_EQ(p, first);
      }
    }
  });
  for (int i = 0; i < 20; ++i) {
    // Gives 20 different colours; the largest byte is 19 x 3 = 57, so no byte carries into the
    // next.
    const D3DCOLOR c = static_cast<D3DCOLOR>(i * 0x010203);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0), D3D_OK);
    ASSERT_EQ(dev->Present(nullptr, nullptr, HWND{}, nullptr), D3D_OK);
  }
  // The reader loops until it sees this flag, so it must be set before the join.
  done.store(true);
  reader.join();
  // The serial counts presented frames whether or not the reader took them.
  EXPECT_EQ(window::PresentedFrameSerial(), 20u);
  EXPECT_EQ(window::LastPresentedFrame().At(5, 5), static_cast<std::uint32_t>(19 * 0x010203));
}

// ---- Faults

TEST_F(Soft3dTest, LostDeviceDrawsNothingUntilItIsReset) {
  DevicePtr dev = MakeDevice();
  SurfacePtr bb;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
  TexturePtr tex = MakeTexture(*dev, 4, 4, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET);

  // Set before the loss so that the device first reports that it is lost and can't be reset yet.
  // Allowing the reset later turns the answer into D3DERR_DEVICENOTRESET.
  fault::SetResettable(false);
  fault::LoseDevice();
  // Drawing on a lost device still reports success but has no effect; the loss shows in Present
  // and TestCooperativeLevel.
  EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  EXPECT_EQ(bb->PixelAt(0, 0), 0xFF0000FFu);  // nothing drawn
  EXPECT_EQ(dev->Present(nullptr, nullptr, HWND{}, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp = dev->PresentParameters();
  EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);

  fault::SetResettable(true);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);  // the texture and the back buffer are still held
  // Reset needs all of these references gone. Dropping the texture alone is not enough while bb
  // still holds the back buffer, so the next call fails too.
  tex.reset();
  EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
  bb.reset();
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(dev->Present(nullptr, nullptr, HWND{}, nullptr), D3D_OK);
  // The old reference had to be dropped for the reset, so the back buffer is fetched anew.
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  EXPECT_EQ(bb->PixelAt(0, 0), 0xFF00FF00u);
}

TEST_F(Soft3dTest, ResetRestoresTheDefaultStates) {
  DevicePtr dev = MakeDevice();
  UseBlending(*dev, true);
  SetStage(*dev, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR);
  D3DPRESENT_PARAMETERS pp = dev->PresentParameters();
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  // Defaults: colour MODULATE of a missing texture (white) and the diffuse colour, alpha the
  // texture's (opaque), no blending.
  SurfacePtr bb;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
  // White times the diffuse colour leaves 0x406080, and the vertex alpha 0x20 does not reach the
  // pixel. If the stage set above had survived, the texture factor would be drawn instead.
  DrawQuad(*dev, 0, 0, 1, 1, 0, 0, 1, 1, 0x20406080);
  EXPECT_EQ(bb->PixelAt(0, 0), 0xFF406080u);
}

TEST_F(Soft3dTest, OutOfVideoMemoryRefusesOnlyDefaultPoolTextures) {
  DevicePtr dev = MakeDevice();
  fault::SetOutOfVideoMemory(true);
  TexturePtr t;
  EXPECT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &t), D3D_OK);
  fault::SetOutOfVideoMemory(false);
  AdapterConfig small;
  // Room for exactly one 64 x 64 texture of four bytes per texel, 16384 bytes. The back buffer
  // does not count, as the whole amount is still free after the device is made.
  small.textureMemory = 64 * 64 * 4;
  SetAdapterConfig(small);
  DevicePtr dev2 = MakeDevice();
  TexturePtr a, b;
  EXPECT_EQ(dev2->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &a), D3D_OK);
  EXPECT_EQ(dev2->GetAvailableTextureMem(), 0u);
  // With nothing left, even a 1 x 1 texture is refused.
  EXPECT_EQ(dev2->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &b), D3DERR_OUTOFVIDEOMEMORY);
  // Releasing the last reference gives the memory back at once, without a Reset.
  a.reset();
  EXPECT_EQ(dev2->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &b), D3D_OK);
}

}  // namespace
}  // namespace plat::d3d
