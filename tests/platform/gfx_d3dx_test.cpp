/*
 * Checks the software D3DX helpers by their pixels: BMP files written to a temporary folder are
 * loaded as textures and read back texel by texel, and text is drawn onto a render target filled
 * with a marker colour. Since results on the target are read through a system memory copy, the
 * drawing tests follow one path: prepare the target, draw, copy, compare. The base fixture gives
 * each test a new device and folder, and the font fixture adds a font and a sprite on that device.
 * Adapter settings and injected faults lie outside the device, so they are put back around the
 * tests.
 */
#include "platform/gfx/softd3dx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "fs_temp_folder.h"
#include "gfx_bmp_writer.h"
#include "platform/gfx/font_raster.h"

namespace plat::d3d {
namespace {

// Background of the render targets. It differs from the text colours drawn over it, alpha
// included, so a pixel that still holds it was not touched.
constexpr std::uint32_t kMarker = 0x5A123456;

class D3dxTest : public ::testing::Test {
 protected:
  // The adapter settings and faults are reset before the device is created, so that nothing an
  // earlier test left behind shapes it.
  void SetUp() override {
    SetAdapterConfig(AdapterConfig{});
    fault::ClearAll();
    ASSERT_FALSE(temp.Path().empty());
    Direct3D9Ptr d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, HWND{}, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  }
  // Runs even when a failed ASSERT leaves the test early, so an injected shortage of video memory
  // cannot reach the next test.
  void TearDown() override { fault::ClearAll(); }

  // Writes a BMP into the temporary folder and returns its program path.
  std::string WriteBmp(const std::string& name, const qmtest::BmpSpec& spec) {
    const std::vector<std::uint8_t> bytes = qmtest::BuildBmp(spec);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed out. Binary mode keeps bytes equal to a newline from being translated.
    std::ofstream(temp.Os(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
    return temp.Program(name);
  }

  // 3 x 2, 24 bits: the top row red, key magenta, green; the bottom row blue, white, key.
  std::string KeyedPicture() {
    // Indexed [y][x] with row 0 at the top. It is static so that the lambda below can read it
    // without a capture.
    static const std::uint32_t colours[2][3] = {{0xFF0000, 0xFF00FF, 0x00FF00}, {0x0000FF, 0xFFFFFF, 0xFF00FF}};
    qmtest::BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.bitsPerPixel = 24;
    // Stored bottom row first. Each row is 3 * 3 = 9 bytes padded to 12, so the pixel data takes
    // 24 bytes.
    spec.pixels = qmtest::PackRows(3, 2, 24, false, [](int x, int y) { return colours[y][x]; });
    return WriteBmp("keyed.bmp", spec);
  }

  // Makes a w x h render target, binds it as target 0 and fills it with kMarker. It stays bound,
  // so the text drawn afterwards lands in the returned surface. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  SurfacePtr Target(int w, int h) {
    TexturePtr t;
    EXPECT_EQ(dev->CreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), 1, D3DUSAGE_RENDERTARGET,
                                 D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t),
              D3D_OK);
    SurfacePtr s;
    EXPECT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    EXPECT_EQ(dev->SetRenderTarget(0, s), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, kMarker, 1.0f, 0), D3D_OK);
    return s;
  }

  qmtest::TempFolder temp;
  DevicePtr dev;
};

TEST_F(D3dxTest, TextureFromFileKeysOutTheColourAndKeepsThePictureUnscaled) {
  const std::string file = KeyedPicture();
  TexturePtr tex;
  // A power-of-two device fits 3 x 2 into 4 x 4; the picture stays at the top-left, 1:1.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev.get(), file.c_str(), 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                         D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFFFF00FF, &tex),
            D3D_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 4u);
  EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
  const Surface& s = tex->Level0();
  // A keyed pixel becomes 0 in all four channels, not just in alpha, and so do the texels outside
  // the 3 x 2 picture. The other pixels get alpha 0xFF, although the 24-bit file stores none.
  const std::uint32_t want[4][4] = {{0xFFFF0000, 0, 0xFF00FF00, 0},
                                    {0xFF0000FF, 0xFFFFFFFF, 0, 0},
                                    {0, 0, 0, 0},
                                    {0, 0, 0, 0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.PixelAt(x, y), want[y][x]) << x << "," << y;
}

TEST_F(D3dxTest, SixteenBitTexturesTruncateAndKeyBeforeConverting) {
  // 8 bits with a colour table: entry 1 is the key, entry 2 converts to the same 16-bit value as
  // the key would but is a different colour, so it stays opaque.
  qmtest::BmpSpec spec;
  spec.width = 3;
  spec.height = 1;
  spec.bitsPerPixel = 8;
  // Entry 2 also shows truncation: its green 0x07 gives 0x07 >> 3 = 0, where rounding to 5 bits
  // would give 1.
  spec.table = {{0x00, 0x00, 0x80, 0}, {0xF8, 0x00, 0xF8, 0}, {0xFF, 0x07, 0xFF, 0}};  // blue, green, red
  spec.pixels = qmtest::PackRows(3, 1, 8, false, [](int x, int) { return static_cast<std::uint32_t>(x); });
  const std::string file = WriteBmp("table.bmp", spec);
  TexturePtr tex;
  // A width and height of 0 take the picture's own size, here 3 x 1.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev.get(), file.c_str(), 0, 0, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_DEFAULT,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFFF800F8, &tex),
            D3D_OK);
  const Surface& s = tex->Level0();
  ASSERT_EQ(s.Width(), 3);
  // Bit 15 is the alpha bit, and red sits in bits 10 to 14: 0x80 >> 3 = 16.
  EXPECT_EQ(s.PixelAt(0, 0), 0x8000u | 16u << 10);  // red 0x80
  EXPECT_EQ(s.PixelAt(1, 0), 0u);
  EXPECT_EQ(s.PixelAt(2, 0), 0x8000u | 31u << 10 | 0u << 5 | 31u);
}

TEST_F(D3dxTest, TextureFromFileReportsItsFailures) {
  TexturePtr tex;
  const std::string missing = temp.Program("missing.bmp");
  EXPECT_EQ(D3DXCreateTextureFromFileExA(dev.get(), missing.c_str(), 0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &tex),
            D3DXERR_INVALIDDATA);
  // Starts with the right signature, but its 13 characters are fewer than the 14 bytes of a BMP
  // file header.
  temp.MakeFile("bad.bmp", "BM not really");
  const std::string bad = temp.Program("bad.bmp");
  EXPECT_EQ(D3DXCreateTextureFromFileExA(dev.get(), bad.c_str(), 0, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &tex),
            D3DXERR_INVALIDDATA);
  const std::string file = KeyedPicture();
  // Stays set to the end of the test, so the system memory load further down succeeds while video
  // memory is still reported as full.
  fault::SetOutOfVideoMemory(true);
  EXPECT_EQ(D3DXCreateTextureFromFileExA(dev.get(), file.c_str(), 0, 0, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                         D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &tex),
            D3DERR_OUTOFVIDEOMEMORY);
  // The fallback of the display library: a dynamic texture in system memory.
  ASSERT_EQ(D3DXCreateTextureFromFileExA(dev.get(), file.c_str(), 0, 0, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8,
                                         D3DPOOL_SYSTEMMEM, D3DX_DEFAULT, D3DX_DEFAULT, 0xFFFF00FF, &tex),
            D3D_OK);
  // Both key pixels, (1, 0) and (2, 1), are cleared on this path too, and the white one between
  // them stays opaque.
  EXPECT_EQ(tex->Level0().PixelAt(1, 0), 0u);
  EXPECT_EQ(tex->Level0().PixelAt(2, 1), 0u);
  EXPECT_EQ(tex->Level0().PixelAt(1, 1), 0xFFFFFFFFu);
}

// With pow2 each side goes up to a power of two, 100 x 60 to 128 x 64. With squareOnly as well,
// both sides take the larger one, 128. The maximum limits the result: 1000 would need 1024 but
// gets 256.
TEST_F(D3dxTest, CreateTextureFitsTheSizeToTheCaps) {
  struct Case {
    bool pow2, square;
    DWORD max;
    UINT w, h, wantW, wantH;
  } const cases[] = {
      {false, false, 4096, 100, 60, 100, 60},  {true, false, 4096, 100, 60, 128, 64},
      {true, true, 4096, 100, 60, 128, 128},   {true, false, 256, 1000, 60, 256, 64},
      {false, false, 4096, 64, 64, 64, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.pow2 ? " pow2" : "") << (c.square ? " square" : ""));
    AdapterConfig config;
    config.pow2 = c.pow2;
    config.squareOnly = c.square;
    config.maxTextureWidth = config.maxTextureHeight = c.max;
    // Set before the Direct3D object and the device are made, so each case needs new ones; the
    // fixture's device was created under the default settings.
    SetAdapterConfig(config);
    Direct3D9Ptr d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    DevicePtr fitted;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, HWND{}, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &fitted), D3D_OK);
    TexturePtr tex;
    ASSERT_EQ(D3DXCreateTexture(fitted.get(), c.w, c.h, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                &tex),
              D3D_OK);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, c.wantW);
    EXPECT_EQ(desc.Height, c.wantH);
  }
  SetAdapterConfig(AdapterConfig{});
}

// ---- Fonts

class D3dxFontTest : public D3dxTest {
 protected:
  // The base SetUp comes first because the font and the sprite are created on its device.
  void SetUp() override {
    D3dxTest::SetUp();
    D3DXFONT_DESCA desc;
    desc.Height = 16;
    desc.Weight = 400;
    desc.CharSet = 128;
    std::strncpy(desc.FaceName, "ＭＳ ゴシック", sizeof desc.FaceName);
    ASSERT_EQ(D3DXCreateFontIndirect(dev.get(), &desc, &font), D3D_OK);
    ASSERT_EQ(D3DXCreateSprite(dev.get(), &sprite), D3D_OK);
  }
  D3DXFontPtr font;
  D3DXSpritePtr sprite;
};

TEST_F(D3dxFontTest, DrawTextPutsTheGlyphMaskInTheTextColour) {
  SurfacePtr rt = Target(64, 40);
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE), D3D_OK);
  // The rectangle is empty and only gives the top-left corner; DT_NOCLIP lets the text extend
  // beyond it.
  RECT r{5, 3, 5, 3};
  const int height = font->DrawTextA(sprite.get(), "Ab\nC", -1, &r, DT_NOCLIP, 0xFF2040C0);
  ASSERT_EQ(sprite->End(), D3D_OK);
  // The return value is the height of both lines together, not the bottom coordinate.
  EXPECT_EQ(height, 2 * font->Face().CellHeight());

  // Every pixel is the text colour exactly where a line's mask is set, else untouched.
  std::vector<std::uint32_t> want(64 * 40, kMarker);
  const char* lines[] = {"Ab", "C"};
  for (int k = 0; k < 2; ++k) {
    const TextMask m = font->Face().RenderText(lines[k]);
    for (int y = 0; y < m.height; ++y)
      for (int x = 0; x < m.width; ++x) {
        // A mask holds only the box around the ink, so its origin is added to the pen position.
        // The second line starts one cell height lower.
        const int px = 5 + m.originX + x, py = 3 + k * font->Face().CellHeight() + m.originY + y;
        // The bounds test also keeps the index into want valid.
        if (m.At(x, y) != 0 && px >= 0 && px < 64 && py >= 0 && py < 40)
          want[static_cast<std::size_t>(py * 64 + px)] = 0xFF2040C0;
      }
  }
  SurfacePtr sys;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(64, 40, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys), D3D_OK);
  // The copy needs a system memory surface of the same size and format as the target.
  ASSERT_EQ(dev->GetRenderTargetData(rt, sys), D3D_OK);
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      EXPECT_EQ(sys->PixelAt(x, y), want[static_cast<std::size_t>(y * 64 + x)]) << x << "," << y;
      inked += sys->PixelAt(x, y) == 0xFF2040C0u;
    }
  // Without ink the comparison above would pass for an empty mask and an untouched target.
  EXPECT_GT(inked, 20);
}

TEST_F(D3dxFontTest, CalcRectMeasuresWithoutDrawing) {
  SurfacePtr rt = Target(8, 8);
  RECT r{10, 20, 0, 0};
  // The bytes 82 A0 are one double-byte Shift-JIS character, so the first line is two full-width
  // characters and the wider of the two lines.
  const int height = font->DrawTextA(nullptr, "\x82\xa0\x82\xa0\nx", -1, &r, DT_CALCRECT, 0xFFFFFFFF);
  EXPECT_EQ(height, 2 * font->Face().CellHeight());
  // The rectangle keeps its top-left corner, and right and bottom are computed from the text,
  // whatever they held before.
  EXPECT_EQ(r.bottom, 20 + height);
  EXPECT_EQ(r.right - r.left, font->Face().MeasureText("\x82\xa0\x82\xa0").cx);
  SurfacePtr sys;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys), D3D_OK);
  ASSERT_EQ(dev->GetRenderTargetData(rt, sys), D3D_OK);
  EXPECT_EQ(sys->PixelAt(0, 0), kMarker);
}

TEST_F(D3dxFontTest, TextIsCutAtTheRectangleUnlessNoClip) {
  for (bool noClip : {false, true}) {
    SCOPED_TRACE(noClip ? "no clip" : "clipped");
    // A new target for each pass, so ink from the clipped pass cannot be counted in the other.
    SurfacePtr rt = Target(40, 20);
    RECT r{0, 0, 4, 20};  // narrower than "W"
    font->DrawTextA(nullptr, "WWW", -1, &r, noClip ? DT_NOCLIP : DT_LEFT, 0xFFFFFFFF);
    SurfacePtr sys;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(40, 20, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys), D3D_OK);
    ASSERT_EQ(dev->GetRenderTargetData(rt, sys), D3D_OK);
    int beyond = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 4; x < 40; ++x) beyond += sys->PixelAt(x, y) != kMarker;
    // The gtest macros guard against a dangling else, so the else belongs to this if.
    if (noClip) EXPECT_GT(beyond, 0);
    else EXPECT_EQ(beyond, 0);
  }
}

TEST_F(D3dxFontTest, SpritesDrawOnlyInsideTheirBatch) {
  SurfacePtr rt = Target(16, 16);
  RECT r{0, 0, 16, 16};
  // Outside Begin and End nothing is drawn, and the returned height is 0.
  EXPECT_EQ(font->DrawTextA(sprite.get(), "A", -1, &r, DT_NOCLIP, 0xFFFFFFFF), 0);
  EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
  // The refused second Begin leaves the first batch open: the draw and the End after it still
  // succeed.
  EXPECT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL);
  EXPECT_GT(font->DrawTextA(sprite.get(), "A", -1, &r, DT_NOCLIP, 0xFFFFFFFF), 0);
  ASSERT_EQ(sprite->End(), D3D_OK);
  // Font and sprite both let go of the device before either is reset.
  ASSERT_EQ(font->OnLostDevice(), D3D_OK);
  ASSERT_EQ(sprite->OnLostDevice(), D3D_OK);
  ASSERT_EQ(font->OnResetDevice(), D3D_OK);
  ASSERT_EQ(sprite->OnResetDevice(), D3D_OK);
}

TEST_F(D3dxFontTest, HalfTransparentTextBlendsWithTheTarget) {
  SurfacePtr rt = Target(32, 20);
  // Opaque black replaces the marker so that the blended value is easy to work out.
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  RECT r{0, 0, 32, 20};
  font->DrawTextA(nullptr, "H", -1, &r, DT_NOCLIP, 0x80FFFFFF);
  SurfacePtr sys;
  ASSERT_EQ(dev->CreateOffscreenPlainSurface(32, 20, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sys), D3D_OK);
  ASSERT_EQ(dev->GetRenderTargetData(rt, sys), D3D_OK);
  int inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::uint32_t p = sys->PixelAt(x, y);
      if (p == 0xFF000000u) continue;
      // With source alpha 128, colour is 255 * 128 / 255 = 128 (0x80). Alpha is blended by the
      // same factors: 128 * 128 / 255 + 255 * 127 / 255 = 191 (0xBF). One value fits all inked
      // pixels because the glyph has no partly covered ones.
      EXPECT_EQ(p, 0xBF808080u);
      ++inked;
    }
  EXPECT_GT(inked, 5);
}

}  // namespace
}  // namespace plat::d3d
