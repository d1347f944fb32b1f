// The fast loops of the software pipeline (rectangles, plain texel copies, constant colours, text
// coverage rows) against the generic one: the same bytes for every format, operation, alpha, mirroring and
// clipping.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/soft3d_raster.h"
#include "platform/gfx/softdd.h"
#include "platform/window/front_buffer.h"

namespace plat::d3d::raster {
namespace {

constexpr int kTexSize = 16, kTargetW = 40, kTargetH = 30;

int BytesOf(D3DFORMAT f) { return f == D3DFMT_R5G6B5 || f == D3DFMT_A1R5G5B5 ? 2 : 4; }

// A texture with opaque, transparent and half-transparent texels of varied colours: mixed texel
// by texel, in runs of four that the four-pixel loops take as one (`kBlocks`), or only
// transparent and opaque texels in an irregular pattern, as a keyed sprite has (`kKeyed`).
enum class Texels { kMixed, kBlocks, kKeyed };
std::vector<std::uint8_t> MakeTexture(D3DFORMAT f, Texels kind) {
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(kTexSize * kTexSize * BytesOf(f)));
  for (int y = 0; y < kTexSize; ++y)
    for (int x = 0; x < kTexSize; ++x) {
      // blocks: transparent, opaque, both, and half-transparent with one transparent texel
      const int k = (x / 4 + y) % 4;
      const std::uint32_t alpha = kind == Texels::kBlocks ? (k == 0   ? 0u
                                                             : k == 1 ? 0xFFu
                                                             : k == 2 ? (x % 4 == 2 ? 0xFFu : 0u)
                                                                      : (x % 4 == 1 ? 0u : 0x40u))
                                  : kind == Texels::kKeyed ? ((x * 5 + y * 3) % 11 < 4 ? 0u : 0xFFu)
                                  : (x + y) % 5 == 0       ? 0u
                                  : (x * y) % 3 == 0       ? 0x80u
                                                           : 0xFFu;
      const std::uint32_t argb = alpha << 24 | static_cast<std::uint32_t>(x * 16) << 16 |
                                 static_cast<std::uint32_t>(y * 16) << 8 | static_cast<std::uint32_t>((x ^ y) * 16);
      StoreArgb(f, bits.data() + (y * kTexSize + x) * BytesOf(f), argb);
    }
  return bits;
}

struct Quad {
  float x0, y0, x1, y1, u0, v0, u1, v1;
};

enum class Path { kWide, kNarrow, kGeneric };
constexpr Path kPaths[] = {Path::kWide, Path::kNarrow, Path::kGeneric};

// The pipeline switched to one path for as long as the object lives.
class ScopedPath {
 public:
  explicit ScopedPath(Path path) {
    SetGenericPipeline(path == Path::kGeneric);
    SetWideLoops(path != Path::kNarrow);
  }
  ~ScopedPath() {
    SetGenericPipeline(false);
    SetWideLoops(true);
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;
};

TEST(PipelinePathsTest, FastLoopsGiveTheGenericBytes) {
  const D3DFORMAT targets[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
  const D3DFORMAT textures[] = {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_UNKNOWN};
  struct Ops {
    DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    D3DCOLOR diffuse, factor;
  };
  const Ops ops[] = {
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFFFFFFF, 0},
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80C08040, 0},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x12345678, 0},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x80102030, 0},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_TFACTOR, 0xFFFFFFFF,
       0xC0405060},
      {D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
       0xFFFFFFFF, 0x50A0B0C0},
      // constant colours: opaque, transparent, and the fades' dark veil
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF80FF01, 0},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x00FFFFFF, 0},
      {D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0x7F000000, 0},
  };
  const Quad quads[] = {
      {2.5f, 3.5f, 18.5f, 19.5f, 0, 0, 1, 1},         // 1:1
      {2.5f, 3.5f, 18.5f, 19.5f, 0, 0, 0.5f, 0.5f},   // the same corners and texel, twice the size
      {-0.5f, -0.5f, 15.5f, 15.5f, 0, 0, 1, 1},       // 1:1 at the origin
      {4.5f, 2.5f, 20.5f, 18.5f, 1, 0, 0, 1},         // mirrored left to right
      {4.5f, 2.5f, 20.5f, 18.5f, 0, 1, 1, 0},         // mirrored top to bottom
      {-6.5f, -4.5f, 25.5f, 27.5f, 0, 0, 1, 1},       // twice the size, cut at the top left
      {30.5f, 20.5f, 46.5f, 36.5f, 0.25f, 0, 1.25f, 1},  // cut at the bottom right, wrapping
      {3.25f, 1.75f, 11.0f, 9.0f, 0, 0, 0.5f, 0.5f},  // off the pixel grid
      {5.5f, 4.5f, 12.5f, 20.5f, 0, 0, 7.0f / 16, 1},  // 1:1, seven wide: a tail after the groups of four
      {0.5f, 6.5f, 3.5f, 9.5f, 0.25f, 0.5f, 0.4375f, 0.6875f},  // 1:1, three wide: only a tail
      {-2.5f, 26.5f, 37.5f, 29.5f, 0, 0, 2.5f, 0.1875f},  // 1:1 and wrapping along a wide strip
      {6.5f, 1.5f, 22.5f, 17.5f, -1.0f, -2.0f, 0.0f, -1.0f},  // 1:1 on negative coordinates
      {1.5f, 2.5f, 33.5f, 10.5f, 0.125f, 0.25f, 2.125f, 0.75f},  // 1:1, wider than the texture
  };
  for (const D3DFORMAT tf : targets)
    for (const D3DFORMAT xf : textures)
    for (const Texels kind : {Texels::kMixed, Texels::kBlocks, Texels::kKeyed}) {
      if (xf == D3DFMT_UNKNOWN && kind != Texels::kMixed) continue;
      const std::vector<std::uint8_t> tex = xf == D3DFMT_UNKNOWN ? std::vector<std::uint8_t>{} : MakeTexture(xf, kind);
      TextureSampler sampler;
      if (xf != D3DFMT_UNKNOWN) sampler = {tex.data(), kTexSize * BytesOf(xf), kTexSize, kTexSize, xf};
      for (const Ops& o : ops)
        for (const bool blend : {false, true})
          for (const Quad& q : quads) {
            SCOPED_TRACE(testing::Message() << "target " << tf << " texture " << xf << " texels " << static_cast<int>(kind) << " op " << o.colorOp << " diffuse "
                                            << std::hex << o.diffuse << std::dec << " blend " << blend << " quad "
                                            << q.x0 << "," << q.y0);
            Pipeline p;
            p.colorOp = o.colorOp, p.colorArg1 = o.colorArg1, p.colorArg2 = o.colorArg2;
            p.alphaOp = o.alphaOp, p.alphaArg1 = o.alphaArg1, p.alphaArg2 = o.alphaArg2;
            p.textureFactor = o.factor;
            p.alphaBlend = blend;
            p.srcBlend = D3DBLEND_SRCALPHA;
            p.destBlend = D3DBLEND_INVSRCALPHA;
            const QuadVertex v[4] = {{q.x0, q.y0, 0, 1, o.diffuse, q.u0, q.v0},
                                     {q.x0, q.y1, 0, 1, o.diffuse, q.u0, q.v1},
                                     {q.x1, q.y0, 0, 1, o.diffuse, q.u1, q.v0},
                                     {q.x1, q.y1, 0, 1, o.diffuse, q.u1, q.v1}};
            // the fast loops at their widest, the fast loops kept to SSE2, the generic pipeline
            std::vector<std::uint8_t> out[3];
            for (const Path path : kPaths) {
              std::vector<std::uint8_t>& bits = out[static_cast<int>(path)];
              bits.assign(static_cast<std::size_t>(kTargetW * kTargetH * BytesOf(tf)), 0);
              for (std::size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<std::uint8_t>(k * 37 + 11);
              const PixelTarget target{bits.data(), kTargetW * BytesOf(tf), kTargetW, kTargetH, tf};
              const ScopedPath scoped(path);
              DrawStrip(target, sampler, p, v, 2, false);
            }
            ASSERT_EQ(out[0], out[2]);
            ASSERT_EQ(out[1], out[2]);
          }
    }
}

// Text masks: monochrome (0 and 255 only, as the fonts draw), grey levels, and both in one row.
TEST(PipelinePathsTest, CoverageRowsGiveTheGenericBytes) {
  constexpr int kMaskW = 23, kMaskH = 5;
  enum class Mask { kMono, kGrey, kMixed };
  auto maskOf = [](Mask kind) {
    std::vector<std::uint8_t> m(kMaskW * kMaskH);
    for (int y = 0; y < kMaskH; ++y)
      for (int x = 0; x < kMaskW; ++x) {
        const bool on = (x * 7 + y * 3) % 5 < 2 || (x >= 8 && x < 16);  // strokes and a solid run
        std::uint8_t v = on ? 255 : 0;
        if (kind == Mask::kGrey || (kind == Mask::kMixed && x >= 16))
          v = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
        m[static_cast<std::size_t>(y * kMaskW + x)] = v;
      }
    return m;
  };
  const D3DFORMAT targets[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5};
  const D3DCOLOR colours[] = {0xFFFFFFFF, 0xFF20C040, 0x80FF8000, 0x00FFFFFF};
  struct Place {
    int x, y;
  };
  const Place places[] = {{3, 2}, {-5, -2}, {30, 27}, {0, 0}, {-1, 7}};
  for (const D3DFORMAT tf : targets)
    for (const Mask kind : {Mask::kMono, Mask::kGrey, Mask::kMixed})
      for (const D3DCOLOR colour : colours)
        for (const bool blend : {false, true})
          for (const Place& at : places) {
            SCOPED_TRACE(testing::Message() << "target " << tf << " mask " << static_cast<int>(kind) << " colour "
                                            << std::hex << colour << std::dec << " blend " << blend << " at " << at.x
                                            << "," << at.y);
            const std::vector<std::uint8_t> mask = maskOf(kind);
            std::vector<std::uint8_t> out[3];
            for (const Path path : kPaths) {
              std::vector<std::uint8_t>& bits = out[static_cast<int>(path)];
              bits.assign(static_cast<std::size_t>(kTargetW * kTargetH * BytesOf(tf)), 0);
              for (std::size_t k = 0; k < bits.size(); ++k) bits[k] = static_cast<std::uint8_t>(k * 29 + 3);
              const PixelTarget target{bits.data(), kTargetW * BytesOf(tf), kTargetW, kTargetH, tf};
              const ScopedPath scoped(path);
              DrawCoverage(target, mask.data(), kMaskW, kMaskH, kMaskW, at.x, at.y, colour, blend);
            }
            ASSERT_EQ(out[0], out[2]);
            ASSERT_EQ(out[1], out[2]);
          }
}

}  // namespace
}  // namespace plat::d3d::raster

namespace plat::dd {
namespace {

SurfacePtr OffScreen(DirectDraw& dd, int w, int h) {
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  desc.dwWidth = static_cast<DWORD>(w);
  desc.dwHeight = static_cast<DWORD>(h);
  SurfacePtr s;
  EXPECT_EQ(dd.CreateSurface(&desc, &s), DD_OK);
  return s;
}

// Writes value(x, y) into every pixel (masked to the pixel's size).
void Paint(Surface& s, std::uint32_t (*value)(int, int)) {
  DDSURFACEDESC2 desc;
  ASSERT_EQ(s.Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount + 7) / 8;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      StorePixel(static_cast<std::uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes, value(x, y));
  s.Unlock(nullptr);
}

TEST(PipelinePathsTest, KeyedOneToOneBlitsAndFillsGiveTheGenericBytes) {
  SetAdapterConfig(AdapterConfig{});
  fault::ClearAll();
  for (const int bits : {8, 16, 32}) {
    SCOPED_TRACE(bits);
    DirectDrawPtr dd;
    ASSERT_EQ(DirectDrawCreateEx(&dd), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(HWND{7}, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, static_cast<DWORD>(bits), 60, 0), DD_OK);
    const SurfacePtr src = OffScreen(*dd, 20, 12);
    Paint(*src, [](int x, int y) {
      return (x + y) % 4 == 0 ? 5u : static_cast<std::uint32_t>(x * 13 + y * 7 + 9) * 0x9E37u;
    });
    enum class Kind { kBltFast, kBlt, kFill };
    struct Case {
      Kind kind;
      RECT dst, src;
      DWORD flags;
    };
    const Case cases[] = {
        {Kind::kBltFast, {2, 3, 22, 15}, {0, 0, 20, 12}, DDBLTFAST_SRCCOLORKEY},
        {Kind::kBltFast, {0, 0, 7, 5}, {13, 7, 20, 12}, DDBLTFAST_SRCCOLORKEY},
        {Kind::kBltFast, {1, 1, 21, 13}, {0, 0, 20, 12}, 0},
        {Kind::kBlt, {3, 2, 23, 14}, {0, 0, 20, 12}, DDBLT_KEYSRC},
        {Kind::kBlt, {3, 2, 23, 26}, {0, 0, 20, 12}, DDBLT_KEYSRC},  // twice as high, as wide
        {Kind::kBlt, {0, 0, 10, 6}, {0, 0, 20, 12}, DDBLT_KEYSRC},   // halved
        {Kind::kFill, {0, 0, 24, 30}, {}, 0},                         // the whole surface
        {Kind::kFill, {5, 7, 6, 19}, {}, 0},                          // one column
        {Kind::kFill, {3, 29, 21, 30}, {}, 0},                        // the last row
    };
    // one key, and ranges across the middle of the 16-bit values and of the bytes
    const DDCOLORKEY keys[] = {{5, 5}, {0x7000, 0x9FFF}, {0x20, 0xC0}};
    for (const DDCOLORKEY& key : keys)
    for (const Case& c : cases) {
      ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
      std::vector<std::uint32_t> out[2];
      for (const bool generic : {false, true}) {
        const SurfacePtr dst = OffScreen(*dd, 24, 30);
        Paint(*dst, [](int x, int y) { return static_cast<std::uint32_t>(x * 3 + y * 11 + 1); });
        SetGenericBlits(generic);
        if (c.kind == Kind::kBltFast) {
          EXPECT_EQ(dst->BltFast(c.dst.left, c.dst.top, src, &c.src, c.flags | DDBLTFAST_WAIT), DD_OK);
        } else if (c.kind == Kind::kBlt) {
          EXPECT_EQ(dst->Blt(&c.dst, src, &c.src, c.flags | DDBLT_WAIT, nullptr), DD_OK);
        } else {
          DDBLTFX fx;
          fx.dwFillColor = 0xA5C3E1F7u;  // bits beyond the pixel are dropped
          EXPECT_EQ(dst->Blt(&c.dst, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
        }
        SetGenericBlits(false);
        for (int y = 0; y < dst->Height(); ++y)
          for (int x = 0; x < dst->Width(); ++x) out[generic ? 1 : 0].push_back(dst->PixelAt(x, y));
      }
      EXPECT_EQ(out[0], out[1]) << c.dst.left << "," << c.dst.top << " key " << key.dwColorSpaceLowValue;
    }
  }
  window::ClearPresentedFrames();
}

}  // namespace
}  // namespace plat::dd
