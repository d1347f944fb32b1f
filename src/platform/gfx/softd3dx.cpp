/*
 * Creates textures at sizes the device accepts, fills them from BMP pictures with an optional
 * colour key, and draws lines of text as coverage masks. Loading a picture goes through the same
 * creation function as an empty texture, so the copy is cut to whatever size the device's caps
 * allowed. A font lays out each line, clips its mask and hands it to its own device at once. A
 * sprite adds only the batch state and the blend flag, so Begin must come before text is drawn
 * through it.
 */
#include "platform/gfx/softd3dx.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/gfx/bmp_reader.h"
#include "platform/gfx/font_raster.h"
#include "platform/gfx/pixel_formats.h"

namespace plat::d3d {

namespace {

// The bound on p ends the loop at 2^31; without it a larger v would shift p to 0 and never finish.
// 0 and 1 give 1, 100 gives 128 and 256 stays 256.
UINT NextPow2(UINT v) {
  UINT p = 1;
  while (p < v && p < (1u << 31)) p <<= 1;
  return p;
}

}  // namespace

HRESULT D3DXCreateTexture(Device* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, TexturePtr* texture) {
  if (device == nullptr || texture == nullptr || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  // Sizes the device cannot take are adjusted to ones it can.
  D3DCAPS9 caps;
  device->GetDeviceCaps(&caps);
  if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0) {
    width = NextPow2(width);
    height = NextPow2(height);
  }
  if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) width = height = std::max(width, height);
  width = std::min<UINT>(width, caps.MaxTextureWidth);
  height = std::min<UINT>(height, caps.MaxTextureHeight);
  // Squared again because the two limits may differ: with both caps set, 600 x 300 grows to 1024 x
  // 512 and then 1024 x 1024; limits of 1024 x 512 cut that to 1024 x 512, and this step leaves
  // 512 x 512.
  if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0) width = height = std::min(width, height);
  return device->CreateTexture(width, height, mipLevels == 0 ? 1 : mipLevels, usage, format, pool, texture);
}

HRESULT D3DXCreateTextureFromFileExA(Device* device, const char* file, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     DWORD /*filter*/, DWORD /*mipFilter*/, D3DCOLOR colorKey,
                                     TexturePtr* texture) {
  if (device == nullptr || file == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_A1R5G5B5) return D3DERR_INVALIDCALL;
  const std::optional<BmpImage> image = ReadBmpFile(file);
  if (!image) return D3DXERR_INVALIDDATA;
  if (width == 0 || width == D3DX_DEFAULT) width = static_cast<UINT>(image->width);
  if (height == 0 || height == D3DX_DEFAULT) height = static_cast<UINT>(image->height);
  // The caller's pointer is assigned only after the copy, so a failed load leaves it as it was.
  TexturePtr made;
  if (const HRESULT hr = D3DXCreateTexture(device, width, height, mipLevels, usage, format, pool, &made); FAILED(hr))
    return hr;
  Surface& level = made->Level0();  // created zeroed: texels beyond the picture stay 0
  const std::vector<Xrgb> colours = image->ToXrgb();
  const int w = std::min(image->width, level.Width());
  const int h = std::min(image->height, level.Height());
  for (int y = 0; y < h; ++y) {
    // Rows in the colour array are the full picture width apart, even when only the first w pixels
    // of each are used.
    const Xrgb* src = colours.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t argb = 0xFF000000u | src[x];
      std::uint32_t texel = 0;
      // The alpha byte takes part in the comparison and is 0xFF here: key 0xFFFF00FF removes
      // magenta, while 0x00FF00FF matches no pixel.
      if (colorKey == 0 || argb != colorKey)
        texel = format == D3DFMT_A8R8G8B8 ? argb : PackXrgb(kPixelFormatA1R5G5B5, src[x], 255);
      level.SetPixel(x, y, texel);
    }
  }
  *texture = std::move(made);
  return D3D_OK;
}

// ---- Sprite

HRESULT D3DXSprite::Begin(DWORD flags) {
  if (inBatch_) return D3DERR_INVALIDCALL;
  inBatch_ = true;
  flags_ = flags;
  return D3D_OK;
}

HRESULT D3DXSprite::End() {
  if (!inBatch_) return D3DERR_INVALIDCALL;
  inBatch_ = false;
  return D3D_OK;
}

// Closes a batch left open, so the next Begin succeeds without an End.
HRESULT D3DXSprite::OnLostDevice() {
  inBatch_ = false;
  return D3D_OK;
}

HRESULT D3DXSprite::OnResetDevice() { return D3D_OK; }

HRESULT D3DXCreateSprite(Device* device, D3DXSpritePtr* sprite) {
  if (device == nullptr || sprite == nullptr) return D3DERR_INVALIDCALL;
  *sprite = std::make_shared<D3DXSprite>(device);
  return D3D_OK;
}

// ---- Font

D3DXFont::D3DXFont(Device* device, std::shared_ptr<FontFace> face) : device_(device), face_(std::move(face)) {}
D3DXFont::~D3DXFont() = default;

int D3DXFont::DrawTextA(D3DXSprite* sprite, const char* text, int count, RECT* rect, DWORD format,
                        D3DCOLOR color) {
  if (text == nullptr || rect == nullptr) return 0;
  const std::string_view all(text, count < 0 ? std::strlen(text) : static_cast<std::size_t>(count));
  if (all.empty()) return 0;
  std::vector<std::string_view> lines;
  // A trailing newline adds an empty last line that counts towards the height: "a\n" becomes "a"
  // and "", two cells high.
  for (std::size_t start = 0;;) {
    const std::size_t end = all.find('\n', start);
    lines.push_back(all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const int lineHeight = face_->CellHeight();
  const int height = lineHeight * static_cast<int>(lines.size());
  // Measuring comes before the sprite check, so it also works outside a batch.
  if ((format & DT_CALCRECT) != 0) {
    int width = 0;
    for (const std::string_view line : lines) width = std::max(width, face_->MeasureText(line).cx);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return height;
  }
  bool blend = true;
  if (sprite != nullptr) {
    if (!sprite->InBatch()) return 0;
    blend = (sprite->Flags() & D3DXSPRITE_ALPHABLEND) != 0;
  }
  const bool clip = (format & DT_NOCLIP) == 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    // Holding the shared pointer keeps the coverage bytes alive until the draw call below returns.
    const std::shared_ptr<const TextMask> laidOut = face_->LaidOutText(lines[k]);
    const TextMask& mask = *laidOut;
    int x = rect->left + mask.originX;
    int y = rect->top + static_cast<int>(k) * lineHeight + mask.originY;
    int x0 = 0, y0 = 0, x1 = mask.width, y1 = mask.height;  // the part of the mask drawn
    // Bounds are in mask coordinates: with rect->left 10 and x 7, x0 becomes 3 and drawing starts
    // at column 10.
    if (clip) {
      x0 = std::max(x0, rect->left - x);
      y0 = std::max(y0, rect->top - y);
      x1 = std::min(x1, rect->right - x);
      y1 = std::min(y1, rect->bottom - y);
    }
    if (x0 >= x1 || y0 >= y1) continue;
    // The pointer moves to the first visible byte, but the pitch stays the full mask width so that
    // the following rows line up.
    device_->DrawCoverage(mask.coverage.data() + static_cast<std::size_t>(y0) * mask.width + x0, x1 - x0,
                          y1 - y0, mask.width, x + x0, y + y0, color, blend);
  }
  return height;
}

HRESULT D3DXFont::OnLostDevice() { return D3D_OK; }
HRESULT D3DXFont::OnResetDevice() { return D3D_OK; }

HRESULT D3DXCreateFontIndirect(Device* device, const D3DXFONT_DESCA* desc, D3DXFontPtr* font) {
  if (device == nullptr || desc == nullptr || font == nullptr) return D3DERR_INVALIDCALL;
  FontSpec spec;
  // A name that uses the whole array has no NUL, so the length search stops at its size.
  spec.face.assign(desc->FaceName, strnlen(desc->FaceName, sizeof desc->FaceName));
  spec.height = desc->Height;
  spec.width = static_cast<int>(desc->Width);
  spec.weight = static_cast<int>(desc->Weight);
  spec.italic = desc->Italic != 0;
  std::shared_ptr<FontFace> face = FontFace::Open(spec, GlyphMode::kMono);
  if (!face) return D3DERR_NOTAVAILABLE;
  *font = std::make_shared<D3DXFont>(device, std::move(face));
  return D3D_OK;
}

}  // namespace plat::d3d
