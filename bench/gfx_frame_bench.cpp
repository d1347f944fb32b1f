// A busy game frame drawn by the software Direct3D and DirectDraw stand-ins, against the same
// work done with SDL_BlitSurface and against copying a frame with memcpy. The frame: two layers
// of 32 x 32 colour-keyed blocks over 640 x 480, 300 sprites, 12 lines of text and (Direct3D) a
// full-screen fade quad; Direct3D at 32 and 16 bits. Also the effect blits of the display library
// against DDBlt of the same area. Printed as ratios at the end; nothing is asserted.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_filters.h"
#include "dd/dd_geometric_effects.h"
#include "dd/dd_palette.h"
#include "dd/dd_palette_effects.h"
#include "dd/dd_surface.h"
#include "platform/gfx/soft3d.h"
#include "platform/gfx/softd3dx.h"
#include "platform/gfx/softdd.h"
#include "platform/gfx/softgdi.h"
#include "ratio_reporter.h"

namespace {

namespace d3d = plat::d3d;
namespace dd = plat::dd;

// At 32 texels a cell the 256 x 256 sheet holds 8 x 8 = 64 cells, which is why cell numbers are
// taken modulo 64. One layer is 20 columns by 15 rows, 300 blocks.
constexpr int kWidth = 640, kHeight = 480, kCell = 32, kSheet = 256;
constexpr int kSprites = 300, kTextLines = 12;
constexpr std::uint32_t kKey = 0xFF00FF;
// 41 characters, and sizeof also counts the terminating zero, so code that needs the length uses
// sizeof kLine - 1.
const char kLine[] = "HP 120/120  SP 45/60  SCORE 0001234567 AB";

// Where everything goes: the same for every back-end.
struct Layout {
  // x, y is the top-left corner on the screen and may be negative; sx, sy is the top-left texel of
  // the cell in the sheet. The size is kCell both ways.
  struct Blit {
    int x, y, sx, sy;
  };
  std::vector<Blit> blocks;   // two layers
  std::vector<Blit> sprites;
  Layout() {
    for (int layer = 0; layer < 2; ++layer)
      for (int row = 0; row < kHeight / kCell; ++row)
        for (int col = 0; col < kWidth / kCell; ++col) {
          // Row 2, column 5 of layer 1 gives 14 + 15 + 1 = cell 30, which is column 6, row 3 of
          // the sheet: sx = 192, sy = 96. The second layer lies 16 pixels left and 8 up, so that
          // block goes to (144, 56), and the first column and row of the layer start off screen
          // and exercise clipping.
          const int cell = (row * 7 + col * 3 + layer) % 64;
          blocks.push_back({col * kCell - layer * 16, row * kCell - layer * 8, cell % 8 * kCell, cell / 8 * kCell});
        }
    // A fixed seed and a generator of our own make the sprite list the same in each run and on
    // each platform. The unsigned arithmetic wraps by design, and bits 16 to 30 are the result.
    std::uint32_t seed = 1;
    auto next = [&seed] {
      seed = seed * 214013 + 2531011;
      return static_cast<int>(seed >> 16 & 0x7FFF);
    };
    // The cell is drawn first, then x, then y; a braced list is evaluated left to right, so the
    // order is fixed. The first three numbers are 41, 18467 and 6334, giving sheet position (32,
    // 160) and screen position (18467 % 608, 6334 % 448) = (227, 62). The moduli keep each sprite
    // wholly on the screen.
    for (int i = 0; i < kSprites; ++i) {
      const int cell = next() % 64;
      sprites.push_back({next() % (kWidth - kCell), next() % (kHeight - kCell), cell % 8 * kCell, cell / 8 * kCell});
    }
  }
};
// Built on the first call and shared afterwards, so the back-ends draw from one and the same list.
const Layout& TheLayout() {
  static const Layout layout;
  return layout;
}

// Sheet texel: a pattern with a keyed quarter in every cell.
std::uint32_t SheetXrgb(int x, int y) {
  // The keyed texels form a triangle in the top-left corner of the cell: offsets 10 and 5 add up
  // to 15 and are keyed, 10 and 6 add up to 16 and are not.
  if ((x % kCell) + (y % kCell) < kCell / 2) return kKey;
  return static_cast<std::uint32_t>((x * 5) & 255) << 16 | static_cast<std::uint32_t>((y * 3) & 255) << 8 |
         static_cast<std::uint32_t>((x ^ y) & 255);
}

// ---- Software Direct3D, drawn as the display library draws: one vertex-buffer quad per blit

class Soft3dFrame {
 public:
  // At 32 bits an X8R8G8B8 back buffer and an A8R8G8B8 sheet; at 16 bits R5G6B5 and A1R5G5B5.
  explicit Soft3dFrame(int nBpp = 32) {
    const bool b16 = nBpp == 16;
    d3d::SetAdapterConfig(d3d::AdapterConfig{});
    const d3d::Direct3D9Ptr direct3d = d3d::Direct3DCreate9(d3d::D3D_SDK_VERSION);
    d3d::D3DPRESENT_PARAMETERS pp;
    pp.BackBufferFormat = b16 ? d3d::D3DFMT_R5G6B5 : d3d::D3DFMT_X8R8G8B8;
    pp.Flags = d3d::D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    // Asks Present not to wait for a vertical blank, which would otherwise be timed instead of the
    // work.
    pp.PresentationInterval = d3d::D3DPRESENT_INTERVAL_IMMEDIATE;
    direct3d->CreateDevice(0, d3d::D3DDEVTYPE_HAL, plat::HWND{}, d3d::D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev_);
    dev_->GetBackBuffer(0, 0, d3d::D3DBACKBUFFER_TYPE_MONO, &backBuffer_);
    const d3d::D3DFORMAT sheetFormat = b16 ? d3d::D3DFMT_A1R5G5B5 : d3d::D3DFMT_A8R8G8B8;
    dev_->CreateTexture(kSheet, kSheet, 1, d3d::D3DUSAGE_RENDERTARGET, sheetFormat, d3d::D3DPOOL_DEFAULT, &sheet_);
    for (int y = 0; y < kSheet; ++y)
      for (int x = 0; x < kSheet; ++x) {
        const std::uint32_t c = SheetXrgb(x, y);
        // Texture drawing in Direct3D 9 has no colour key, so the key is turned into alpha here: a
        // keyed texel is stored as 0, and with alpha 0 the blend set up below leaves the
        // destination as it was. At 32 bits the other texels get alpha 255.
        const std::uint32_t texel = b16 ? plat::PackXrgb(plat::kPixelFormatA1R5G5B5, c) : 0xFF000000u | c;
        sheet_->Level0().SetPixel(x, y, c == kKey ? 0 : texel);
      }
    // Each buffer holds a single quad and is refilled for each draw: one for the sheet blits, one
    // for the fade.
    dev_->CreateVertexBuffer(4 * sizeof(d3d::QuadVertex), d3d::D3DUSAGE_WRITEONLY, d3d::kQuadVertexFvf,
                             d3d::D3DPOOL_MANAGED, &sheetVertices_);
    dev_->CreateVertexBuffer(4 * sizeof(d3d::QuadVertex), d3d::D3DUSAGE_WRITEONLY, d3d::kQuadVertexFvf,
                             d3d::D3DPOOL_MANAGED, &screenVertices_);
    d3d::D3DXFONT_DESCA desc;
    desc.Height = 16;
    std::strncpy(desc.FaceName, "IPAGothic", sizeof desc.FaceName);
    d3d::D3DXCreateFontIndirect(dev_.get(), &desc, &font_);
    d3d::D3DXCreateSprite(dev_.get(), &sprite_);
    // Quad lists its corners top-left, bottom-left, top-right, which runs counter-clockwise on the
    // screen; the Direct3D default would cull such a triangle.
    dev_->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
    // Blit and Fade both rely on this blend and do not set it themselves: result = source x alpha
    // + destination x (1 - alpha).
    dev_->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, plat::TRUE);
    dev_->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
    dev_->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
  }

  // Draws back to front: clear, both block layers, sprites, text, and the fade last so that it
  // darkens all of them. The frame stays in the back buffer; Present is a separate call so that it
  // can be timed alone.
  void Draw() {
    dev_->BeginScene();
    dev_->Clear(0, nullptr, d3d::D3DCLEAR_TARGET, 0xFF203040, 1.0f, 0);
    for (const Layout::Blit& b : TheLayout().blocks) Blit(b);
    for (const Layout::Blit& b : TheLayout().sprites) Blit(b);
    if (font_) {
      // The glyphs of all lines are gathered in one sprite batch. It has to end before Fade, or
      // the text could land on top of the fade quad.
      sprite_->Begin(d3d::D3DXSPRITE_ALPHABLEND | d3d::D3DXSPRITE_SORT_TEXTURE);
      for (int i = 0; i < kTextLines; ++i) {
        // The rectangle is empty and gives just the starting point; DT_NOCLIP lets the text run
        // beyond it. The length -1 means that the string ends at its zero.
        plat::RECT r{8, 8 + i * 20, 8, 8 + i * 20};
        font_->DrawTextA(sprite_.get(), kLine, -1, &r, d3d::DT_NOCLIP, 0xFFFFFFFF);
      }
      sprite_->End();
    }
    Fade(0x80);
    dev_->EndScene();
  }

  void Present() { dev_->Present(nullptr, nullptr, plat::HWND{}, nullptr); }

 private:
  // Writes the four corners into vb and draws them as a strip of two triangles. The buffer must be
  // unlocked before the draw, and its old contents are lost.
  void Quad(const d3d::VertexBufferPtr& vb, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
            d3d::D3DCOLOR colour) {
    void* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    // Direct3D 9 puts pixel centres at whole coordinates. Moving the quad by half a pixel makes
    // each pixel sample the middle of a texel: with x = 32 the edge is at 31.5, so pixel 32 lies
    // half a texel into the cell.
    const d3d::QuadVertex v[4] = {{x - 0.5f, y - 0.5f, 0, 1, colour, u0, v0},
                                  {x - 0.5f, y + h - 0.5f, 0, 1, colour, u0, v1},
                                  {x + w - 0.5f, y - 0.5f, 0, 1, colour, u1, v0},
                                  {x + w - 0.5f, y + h - 0.5f, 0, 1, colour, u1, v1}};
    std::memcpy(data, v, sizeof v);
    vb->Unlock();
    dev_->SetStreamSource(0, vb, 0, sizeof(d3d::QuadVertex));
    dev_->SetFVF(d3d::kQuadVertexFvf);
    dev_->DrawPrimitive(d3d::D3DPT_TRIANGLESTRIP, 0, 2);
  }

  // Sets the whole texture stage for each blit. This is also needed for correctness from the
  // second frame on, because Fade leaves the stage on the diffuse colour with no texture bound.
  // Blocks that start off screen are passed on unclipped.
  void Blit(const Layout::Blit& b) {
    dev_->SetRenderTarget(0, backBuffer_);
    dev_->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
    dev_->SetTextureStageState(0, d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE);
    dev_->SetTextureStageState(0, d3d::D3DTSS_COLORARG2, d3d::D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
    dev_->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE);
    dev_->SetTexture(0, sheet_);
    // Texture coordinates run from 0 to 1 over the sheet: sx = 192 gives u from 192 / 256 = 0.75
    // to 224 / 256 = 0.875. The white vertex colour leaves the texel unchanged under MODULATE.
    constexpr float t = kSheet;
    Quad(sheetVertices_, static_cast<float>(b.x), static_cast<float>(b.y), kCell, kCell, b.sx / t, b.sy / t,
         (b.sx + kCell) / t, (b.sy + kCell) / t, 0xFFFFFFFF);
  }

  // Covers the screen with black at the given opacity, 0 to 255. Colour and alpha both come from
  // the vertices, so no texture is needed. With 0x80 the colour is 0x80000000, and about half of
  // the picture's brightness remains.
  void Fade(int alpha) {
    dev_->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG2);
    dev_->SetTextureStageState(0, d3d::D3DTSS_COLORARG2, d3d::D3DTA_DIFFUSE);
    dev_->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG2);
    dev_->SetTextureStageState(0, d3d::D3DTSS_ALPHAARG2, d3d::D3DTA_DIFFUSE);
    dev_->SetTexture(0, nullptr);
    Quad(screenVertices_, 0, 0, kWidth, kHeight, 0, 0, 1, 1, static_cast<d3d::D3DCOLOR>(alpha) << 24);
  }

  d3d::DevicePtr dev_;
  d3d::SurfacePtr backBuffer_;
  d3d::TexturePtr sheet_;
  d3d::VertexBufferPtr sheetVertices_, screenVertices_;
  d3d::D3DXFontPtr font_;
  d3d::D3DXSpritePtr sprite_;
};

// ---- Software DirectDraw at 16 bits: BltFast with the source colour key, text through GetDC

class SoftDdFrame {
 public:
  // The order matters: exclusive full-screen access comes before the mode change, and the mode
  // before the surfaces, which take their pixel format from it.
  SoftDdFrame() {
    dd::SetAdapterConfig(dd::AdapterConfig{});
    dd::DirectDrawCreateEx(&dd_);
    dd_->SetCooperativeLevel(plat::HWND{1}, dd::DDSCL_FULLSCREEN | dd::DDSCL_EXCLUSIVE);
    dd_->SetDisplayMode(kWidth, kHeight, 16, 60, 0);
    back_ = Make(kWidth, kHeight);
    sheet_ = Make(kSheet, kSheet);
    const plat::PixelFormat& f = sheet_->Format();
    for (int y = 0; y < kSheet; ++y)
      for (int x = 0; x < kSheet; ++x) sheet_->SetPixel(x, y, plat::PackXrgb(f, SheetXrgb(x, y)));
    // The key is packed with the sheet's own format, exactly as the texels were, so that the
    // comparison in the blit matches. Low and high ends are equal: one colour, not a range.
    const dd::DDCOLORKEY key{plat::PackXrgb(f, kKey), plat::PackXrgb(f, kKey)};
    sheet_->SetColorKey(dd::DDCKEY_SRCBLT, &key);
    font_ = plat::CreateFontA(16, 0, 0, 0, plat::FW_NORMAL, 0, 0, 0, plat::SHIFTJIS_CHARSET, 0, 0, 0, 0, "IPAGothic");
  }
  ~SoftDdFrame() { plat::DeleteObject(font_); }

  void Draw() {
    dd::DDBLTFX fx;
    // A raw pixel value in the surface's 16-bit format, not an XRGB colour.
    fx.dwFillColor = 0x2104;
    back_->Blt(nullptr, nullptr, nullptr, dd::DDBLT_COLORFILL | dd::DDBLT_WAIT, &fx);
    for (const Layout::Blit& b : TheLayout().blocks) Blit(b);
    for (const Layout::Blit& b : TheLayout().sprites) Blit(b);
    plat::HDC dc;
    // Text is drawn only if the surface hands out a device context. The old font is selected again
    // before the context is released, so font_ is in no context when the destructor deletes it.
    if (back_->GetDC(&dc) == dd::DD_OK) {
      const plat::HFONT old = plat::SelectObject(dc, font_);
      plat::SetBkMode(dc, plat::TRANSPARENT);
      plat::SetTextColor(dc, plat::RGB(255, 255, 255));
      for (int i = 0; i < kTextLines; ++i)
        plat::TextOutA(dc, 8, 8 + i * 20, kLine, static_cast<int>(sizeof kLine - 1));
      plat::SelectObject(dc, old);
      back_->ReleaseDC(dc);
    }
  }

 private:
  // Describes only kind and size. With no pixel format given, the surface takes that of the
  // display mode, so this must run after SetDisplayMode.
  dd::SurfacePtr Make(int w, int h) {
    dd::DDSURFACEDESC2 desc;
    desc.dwFlags = dd::DDSD_CAPS | dd::DDSD_WIDTH | dd::DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = dd::DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = static_cast<plat::DWORD>(w);
    desc.dwHeight = static_cast<plat::DWORD>(h);
    dd::SurfacePtr s;
    dd_->CreateSurface(&desc, &s);
    return s;
  }
  // As the display library's DDBlt: clipped to the destination first, then BltFast.
  void Blit(const Layout::Blit& b) {
    plat::RECT src{b.sx, b.sy, b.sx + kCell, b.sy + kCell};
    int x = b.x, y = b.y;
    // BltFast does not clip, so the part off the left or top is cut from the source and the
    // destination moves to 0. A block at x = -16 with sx = 192 becomes source 208 to 224 drawn at
    // x = 0.
    if (x < 0) src.left -= x, x = 0;
    if (y < 0) src.top -= y, y = 0;
    // Has to follow the left and top cuts, since it uses the adjusted src.left and x. A rectangle
    // entirely off screen is not handled; the layout contains none.
    src.right = std::min(src.right, src.left + (kWidth - x));
    src.bottom = std::min(src.bottom, src.top + (kHeight - y));
    back_->BltFast(x, y, sheet_, &src, dd::DDBLTFAST_SRCCOLORKEY | dd::DDBLTFAST_WAIT);
  }

  dd::DirectDrawPtr dd_;
  dd::SurfacePtr back_, sheet_;
  plat::HFONT font_;
};

// ---- The peers: SDL_BlitSurface doing the same blits, and memcpy of one frame

class SdlFrame {
 public:
  // Sheet, glyph and target share one pixel format, so the blits need no conversion between
  // formats.
  explicit SdlFrame(Uint32 format) {
    target_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 0, format);
    sheet_ = SDL_CreateRGBSurfaceWithFormat(0, kSheet, kSheet, 0, format);
    for (int y = 0; y < kSheet; ++y)
      for (int x = 0; x < kSheet; ++x) {
        const std::uint32_t c = SheetXrgb(x, y);
        Put(sheet_, x, y, SDL_MapRGB(sheet_->format, c >> 16 & 255, c >> 8 & 255, c & 255));
      }
    // Mapped through the same format as the texels, so the keyed ones match exactly.
    SDL_SetColorKey(sheet_, SDL_TRUE, SDL_MapRGB(sheet_->format, 255, 0, 255));
    SDL_SetSurfaceRLE(sheet_, 1);  // the fast way SDL offers for colour-keyed sprites
    // Text: one keyed 8 x 16 cell blit per character, as many as the text has.
    glyphs_ = SDL_CreateRGBSurfaceWithFormat(0, 8, 16, 0, format);
    // The cell is solid white and contains no keyed pixel, so each glyph blit writes its full 128
    // pixels.
    SDL_FillRect(glyphs_, nullptr, SDL_MapRGB(glyphs_->format, 255, 255, 255));
    SDL_SetColorKey(glyphs_, SDL_TRUE, SDL_MapRGB(glyphs_->format, 255, 0, 255));
    // Only the 32-bit frame gets a fade, black at alpha 0x80 as in Soft3dFrame::Draw. Otherwise
    // fade_ stays null and Draw leaves it out.
    if (format == SDL_PIXELFORMAT_ARGB8888) {
      fade_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 0, SDL_PIXELFORMAT_ARGB8888);
      SDL_FillRect(fade_, nullptr, 0x80000000u);
      SDL_SetSurfaceBlendMode(fade_, SDL_BLENDMODE_BLEND);
    }
  }
  ~SdlFrame() {
    SDL_FreeSurface(target_);
    SDL_FreeSurface(sheet_);
    SDL_FreeSurface(glyphs_);
    if (fade_ != nullptr) SDL_FreeSurface(fade_);
  }

  void Draw() {
    SDL_FillRect(target_, nullptr, SDL_MapRGB(target_->format, 0x20, 0x30, 0x40));
    auto blit = [&](const Layout::Blit& b) {
      // SDL clips the blit itself, so negative positions need no care here. It also writes the
      // clipped rectangle back into dst, which is why dst is made anew for each blit.
      SDL_Rect src{b.sx, b.sy, kCell, kCell}, dst{b.x, b.y, kCell, kCell};
      SDL_BlitSurface(sheet_, &src, target_, &dst);
    };
    for (const Layout::Blit& b : TheLayout().blocks) blit(b);
    for (const Layout::Blit& b : TheLayout().sprites) blit(b);
    // 12 lines of 41 characters make 492 small blits a frame.
    for (int i = 0; i < kTextLines; ++i)
      for (int c = 0; c < static_cast<int>(sizeof kLine - 1); ++c) {
        SDL_Rect dst{8 + c * 8, 8 + i * 20, 8, 16};
        SDL_BlitSurface(glyphs_, nullptr, target_, &dst);
      }
    if (fade_ != nullptr) SDL_BlitSurface(fade_, nullptr, target_, nullptr);
  }

 private:
  // Stores the first BytesPerPixel bytes of v, which are the low ones on a little-endian machine.
  // Rows are found by pitch because they may be padded. Call it before RLE is switched on: an RLE
  // surface has to be locked before its pixels are touched.
  static void Put(SDL_Surface* s, int x, int y, Uint32 v) {
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    std::memcpy(row + x * s->format->BytesPerPixel, &v, s->format->BytesPerPixel);
  }
  SDL_Surface* target_ = nullptr;
  SDL_Surface* sheet_ = nullptr;
  SDL_Surface* glyphs_ = nullptr;
  SDL_Surface* fade_ = nullptr;
};

// As in the other frame benchmarks, the set-up stays outside the loop and only Draw is timed.
void BM_Soft3dFrame(benchmark::State& state) {
  Soft3dFrame frame;
  for (auto _ : state) frame.Draw();
}
void BM_Soft3dFrame16(benchmark::State& state) {
  Soft3dFrame frame(16);
  for (auto _ : state) frame.Draw();
}
void BM_SdlBlitFrame32(benchmark::State& state) {
  SdlFrame frame(SDL_PIXELFORMAT_ARGB8888);
  for (auto _ : state) frame.Draw();
}
void BM_SoftDdFrame16(benchmark::State& state) {
  SoftDdFrame frame;
  for (auto _ : state) frame.Draw();
}
void BM_SdlBlitFrame16(benchmark::State& state) {
  SdlFrame frame(SDL_PIXELFORMAT_RGB565);
  for (auto _ : state) frame.Draw();
}
// One frame is drawn beforehand, then the same back buffer is presented again and again.
void BM_Soft3dPresent(benchmark::State& state) {
  Soft3dFrame frame;
  frame.Draw();
  for (auto _ : state) frame.Present();
}
void BM_MemcpyFrame(benchmark::State& state) {
  // 640 x 480 pixels of 4 bytes are 1,228,800 bytes. Both buffers are written here, so their
  // memory is already in place when timing starts.
  std::vector<std::uint32_t> a(kWidth * kHeight, 1), b(kWidth * kHeight);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof a[0]);
    // Without these two calls the compiler could drop the copy, as nothing reads b.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// The same number of bytes as the busy Direct3D frame reads and writes (every block and sprite
// read and written once, the fade quad over the whole screen): memcpy reads and writes each byte.
void BM_MemcpyTouched(benchmark::State& state) {
  const Layout& layout = TheLayout();
  const std::size_t blits = layout.blocks.size() + layout.sprites.size();
  // 600 blocks and 300 sprites of 32 x 32 x 4 bytes, read and written, are 7,372,800 bytes; the
  // fade adds 2,457,600. A memcpy of n bytes touches 2n, so the buffers get half of the 9,830,400.
  // Text is not counted.
  const std::size_t touched = blits * kCell * kCell * 4 * 2 + std::size_t{kWidth} * kHeight * 4 * 2;
  std::vector<std::uint8_t> a(touched / 2, 1), b(touched / 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// ---- Effect blits of the display library, each against DDBlt of the same area

// The display opened in a mode with a patterned sprite and a destination of the effect's size.
class EffectDisplay {
 public:
  // Opens the display and makes two surfaces of nSize x nSize, or 640 x 480 when nSize is the
  // screen width. Ok() is true only if the display and both surfaces were created, and must be
  // checked before drawing.
  EffectDisplay(int bD3D, int nBpp, int nSize) : size_(nSize) {
    ok_ = DDInit(bD3D, plat::HWND{7}, kWidth, kHeight, nBpp, 0, 0, 1, 60, 0, nullptr, nullptr, 0);
    if (!ok_) return;
    const int h = nSize == kWidth ? kHeight : nSize;
    ok_ = DDCreateSurface(&src_, nSize, h, 1, 0, 0, 0, 0) && DDCreateSurface(&dst_, nSize, h, 0, 0, 0, 0, 0);
    if (!ok_) return;
    // The lock lasts until the constructor returns, so it is gone before the first effect runs.
    // One pixel in seven, along diagonals, is 0; the others have their top byte set.
    DDSURFACELOCK lock(&src_);
    for (int y = 0; lock.IsLocked() && y < h; ++y)
      for (int x = 0; x < nSize; ++x)
        plat::StorePixel(lock.Row(y) + x * lock.nBytesPerPixel, lock.nBytesPerPixel,
                         (x + y) % 7 == 0 ? 0u : 0xFF000000u | static_cast<std::uint32_t>(x * 0x10305 + y * 0x30201));
  }
  // Surfaces go before the display they belong to. This also runs after a failed opening.
  ~EffectDisplay() {
    DDReleaseSurface(&src_);
    DDReleaseSurface(&dst_);
    DDUnInit();
  }
  // A copy would release the surfaces and close the display a second time.
  EffectDisplay(const EffectDisplay&) = delete;
  EffectDisplay& operator=(const EffectDisplay&) = delete;
  bool Ok() const { return ok_; }
  int Width() const { return size_; }
  // Must follow the same rule as h in the constructor, or the effects would be given an area that
  // differs from the surfaces.
  int Height() const { return size_ == kWidth ? kHeight : size_; }
  DDSURFACEDATA src_, dst_;

 private:
  int size_;
  bool ok_ = false;
};

using EffectFn = void (*)(EffectDisplay&);
// The name becomes part of the benchmark's name and is matched against kScreenEffects. The lambdas
// in the table capture nothing, so they convert to plain function pointers.
struct EffectCase {
  const char* name;
  EffectFn draw;
};

// Handed to the ColorChange and Translucent effects. It starts as zeros, and no code here fills
// it.
BYTE g_BenchTable[kBlendTableSize];

// Areas are derived from Width() and Height(), so an entry works at both sizes. Burst is inset by
// 8 on each side: 112 x 112 at size 128. The entry named Blt has to stay, as it is the peer of all
// the others in main.
const EffectCase kEffects[] = {
    {"Blt", [](EffectDisplay& e) { DDBlt(&e.dst_, 0, 0, e.Width(), e.Height(), &e.src_, 0, 0, 1); }},
    {"ColorChange", [](EffectDisplay& e) {
       DDBltColorChange(&e.dst_, 0, 0, e.Width(), e.Height(), &e.src_, 0, 0, 1, g_PaletteWork, g_BenchTable, 31, 2);
     }},
    {"Translucent", [](EffectDisplay& e) { DDBltTranslucent(&e.dst_, 0, 0, e.Width(), e.Height(), &e.src_, 0, 0, 1, g_BenchTable); }},
    {"Burst", [](EffectDisplay& e) { DDBltBurst(&e.dst_, 8, 8, e.Width() - 16, e.Height() - 16, &e.src_, 0, 0, 4, 1); }},
    {"Split", [](EffectDisplay& e) { DDBltSplit(&e.dst_, 0, 0, e.Width(), e.Height(), 4, 3, &e.src_, 0, 0, 1, 1); }},
    {"Wave", [](EffectDisplay& e) { DDBltWave(&e.dst_, 0, 0, e.Width(), e.Height(), 2, 6.0, 30, 1, &e.src_, 0, 0, 1, 0); }},
    {"RotateDepth", [](EffectDisplay& e) {
       DDBltRotateDepth(&e.dst_, 0, 0, e.Width(), e.Height(), &e.src_, 0, 0, &e.src_, 0, 0, e.Width(), e.Height(), 1, 9, 0);
     }},
    {"Rotate", [](EffectDisplay& e) {
       DDBltRotate(&e.dst_, e.Width() / 2, e.Height() / 2, e.Width(), e.Height(), e.Width() / 2, e.Height() / 2, 30,
                   &e.src_, 0, 0, 1);
     }},
    {"Circle", [](EffectDisplay& e) {
       DDBltCircle(&e.dst_, e.Width() / 2, e.Height() / 2, e.Width() / 2, e.Height() / 2, e.Height() / 2, 1, &e.src_,
                   e.Width() / 2, e.Height() / 2, 1);
     }},
    {"Lens", [](EffectDisplay& e) {
       DDBltLens(&e.dst_, e.Width() / 2, e.Height() / 2, e.Height() / 2 - 1, 20, &e.src_, e.Width() / 2, e.Height() / 2, 1);
     }},
    {"Mosaic", [](EffectDisplay& e) { DDBltMosaic(&e.dst_, 0, 0, e.Width(), e.Height(), 6, &e.src_, 0, 0, 1); }},
    {"Blur", [](EffectDisplay& e) { DDBltBlur(&e.dst_, 0, 0, e.Width(), e.Height(), 2, 2, &e.src_, 0, 0, 1); }},
};
// The effects the screen effects run over the whole 640 x 480 screen.
const char* const kScreenEffects[] = {"Blt", "Split", "Wave", "Rotate", "Circle", "Mosaic"};

// The name goes into the benchmark's name; the other two are passed to DDInit.
struct EffectMode {
  const char* name;
  int bD3D, nBpp;
};
const EffectMode kEffectModes[] = {{"D3D32", 1, 32}, {"DD16", 0, 16}};

// Builds for example BM_Effect_D3D32_128_Wave. Registration and the ratios in main both use it, so
// the names cannot drift apart.
std::string EffectBenchName(const EffectMode& m, const char* effect, int nSize) {
  return "BM_Effect_" + std::string(m.name) + "_" + std::to_string(nSize) + "_" + effect;
}

// Registers 12 effects at size 128 and the 6 of kScreenEffects at 640, in two modes: 36
// benchmarks. Must be called before the benchmarks are run.
void RegisterEffectBenchmarks() {
  for (const EffectMode& m : kEffectModes)
    for (const int nSize : {128, kWidth})
      for (const EffectCase& c : kEffects) {
        // At screen size, an effect whose name is not in kScreenEffects is passed over.
        if (nSize == kWidth && std::find_if(std::begin(kScreenEffects), std::end(kScreenEffects), [&](const char* n) {
                                 return std::strcmp(n, c.name) == 0;
                               }) == std::end(kScreenEffects))
          continue;
        // The lambda runs long after these loops have ended, so it captures by value; a reference
        // to nSize would dangle.
        benchmark::RegisterBenchmark(EffectBenchName(m, c.name, nSize).c_str(), [m, c, nSize](benchmark::State& state) {
          EffectDisplay display(m.bD3D, m.nBpp, nSize);
          // A run skipped with an error is not recorded by RatioReporter, so its ratio is simply
          // not printed.
          if (!display.Ok()) {
            state.SkipWithError("the display did not open");
            return;
          }
          for (auto _ : state) c.draw(display);
        })->Unit(benchmark::kMicrosecond);
      }
}

// No arguments are added, so each benchmark is reported under its bare function name, which is
// what the PrintRatio calls look up. The unit affects only the table, since the reporter keeps
// nanoseconds.
BENCHMARK(BM_Soft3dFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlBlitFrame32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Soft3dFrame16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftDdFrame16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlBlitFrame16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Soft3dPresent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyTouched)->Unit(benchmark::kMicrosecond);


// Prints nothing when either benchmark has no recorded time, for example because a filter left it
// out, or when the peer's time is not above zero. Times of 300 and 200 print 1.50.
void PrintRatio(const RatioReporter& r, const char* what, const char* peer) {
  const auto a = r.times.find(what), b = r.times.find(peer);
  if (a == r.times.end() || b == r.times.end() || b->second <= 0) return;
  std::printf("%-30s / %-30s = %8.2f\n", what, peer, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // After the flags are parsed and before the run, which sees only what is registered by then.
  RegisterEffectBenchmarks();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (time / peer time; below 1 is faster than the peer):\n");
  PrintRatio(reporter, "BM_Soft3dFrame", "BM_SdlBlitFrame32");
  PrintRatio(reporter, "BM_Soft3dFrame", "BM_MemcpyFrame");
  PrintRatio(reporter, "BM_Soft3dFrame16", "BM_SdlBlitFrame16");
  PrintRatio(reporter, "BM_SoftDdFrame16", "BM_SdlBlitFrame16");
  PrintRatio(reporter, "BM_SoftDdFrame16", "BM_MemcpyFrame");
  PrintRatio(reporter, "BM_Soft3dPresent", "BM_MemcpyFrame");
  PrintRatio(reporter, "BM_Soft3dFrame", "BM_MemcpyTouched");
  // Goes through all combinations, including the screen-size ones that were never registered;
  // PrintRatio finds no time for those and stays silent. Each effect is compared with Blt of the
  // same mode and size.
  for (const EffectMode& m : kEffectModes)
    for (const int nSize : {128, kWidth})
      for (const EffectCase& c : kEffects)
        if (std::strcmp(c.name, "Blt") != 0)
          PrintRatio(reporter, EffectBenchName(m, c.name, nSize).c_str(), EffectBenchName(m, "Blt", nSize).c_str());
  benchmark::Shutdown();
  return 0;
}
