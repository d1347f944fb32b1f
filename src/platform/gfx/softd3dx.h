// The D3DX 9 subset of the display library: textures (empty, or from a BMP file with a colour
// key), and text drawn with a font inside a sprite batch onto the device's render target.
#pragma once
#include <memory>
#include <string>
#include "platform/gfx/soft3d.h"

namespace plat {
class FontFace;
}

namespace plat::d3d {

inline constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
inline constexpr DWORD D3DX_FILTER_NONE = 1;
inline constexpr HRESULT D3DXERR_INVALIDDATA = MakeFailure(0x88760B59u);

// device->CreateTexture (mipLevels 0 or 1) with the size adjusted to the device's caps: rounded
// up to powers of two and made square when the device needs that, then cut to the largest size
// it takes.
HRESULT D3DXCreateTexture(Device* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, TexturePtr* texture);

// A texture of width x height (0 or D3DX_DEFAULT: the picture's size; adjusted as by
// D3DXCreateTexture) holding the BMP picture at
// its top-left, unscaled: texels beyond the picture are 0 and a picture larger than the texture is
// cut. Every pixel whose colour, read as 0xFF000000 | RGB, equals `colorKey` becomes texel 0
// (transparent black); colorKey 0 keys nothing. The picture is never filtered, whatever `filter`
// and `mipFilter` say. `file` is a program path (Shift-JIS, backslashes). D3DXERR_INVALIDDATA
// when the file cannot be read as a BMP; the texture creation's result when that fails
// (D3DERR_OUTOFVIDEOMEMORY included).
HRESULT D3DXCreateTextureFromFileExA(Device* device, const char* file, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                     DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                     TexturePtr* texture);

inline constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x10;
inline constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x20;

// A sprite batch: text drawn through it between Begin and End is blended when Begin asked for
// D3DXSPRITE_ALPHABLEND. Drawing happens at once, so End only closes the batch.
class D3DXSprite {
 public:
  explicit D3DXSprite(Device* device) : device_(device) {}
  HRESULT Begin(DWORD flags);  // D3DERR_INVALIDCALL inside a batch
  HRESULT End();               // D3DERR_INVALIDCALL outside a batch
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();
  bool InBatch() const { return inBatch_; }
  DWORD Flags() const { return flags_; }
  Device* GetDevice() const { return device_; }

 private:
  Device* device_;
  bool inBatch_ = false;
  DWORD flags_ = 0;
};
using D3DXSpritePtr = std::shared_ptr<D3DXSprite>;

HRESULT D3DXCreateSprite(Device* device, D3DXSpritePtr* sprite);

struct D3DXFONT_DESCA {
  int Height = 0;  // > 0 cell height, < 0 character height
  UINT Width = 0;
  UINT Weight = 400;
  UINT MipLevels = 0;
  BOOL Italic = FALSE;
  BYTE CharSet = 0;
  BYTE OutputPrecision = 0;
  BYTE Quality = 0;
  BYTE PitchAndFamily = 0;
  char FaceName[32] = {};  // Shift-JIS, NUL-terminated unless all 32 bytes are used
};

inline constexpr DWORD DT_TOP = 0x000;
inline constexpr DWORD DT_LEFT = 0x000;
inline constexpr DWORD DT_NOCLIP = 0x100;
inline constexpr DWORD DT_CALCRECT = 0x400;

// Text in one colour with monochrome glyphs (platform/gfx/font_raster.h).
class D3DXFont {
 public:
  D3DXFont(Device* device, std::shared_ptr<FontFace> face);
  ~D3DXFont();
  D3DXFont(const D3DXFont&) = delete;
  D3DXFont& operator=(const D3DXFont&) = delete;

  // `count` bytes of Shift-JIS text (-1: up to the NUL), each line (split at "\n") one cell
  // height below the one before, the first cell's top-left at the rectangle's top-left.
  // DT_CALCRECT: sets the rectangle's right and bottom to the text's extent and draws nothing.
  // Without DT_NOCLIP the text is cut at the rectangle. Through a sprite the text is drawn only
  // inside its batch (0 otherwise), blended as the batch says; without a sprite it is blended.
  // Returns the height of the text (0 for no text or on failure).
  int DrawTextA(D3DXSprite* sprite, const char* text, int count, RECT* rect, DWORD format, D3DCOLOR color);
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();
  FontFace& Face() { return *face_; }

 private:
  Device* device_;
  std::shared_ptr<FontFace> face_;
};
using D3DXFontPtr = std::shared_ptr<D3DXFont>;

// D3DERR_NOTAVAILABLE when no font file can be found for the face.
HRESULT D3DXCreateFontIndirect(Device* device, const D3DXFONT_DESCA* desc, D3DXFontPtr* font);

}  // namespace plat::d3d
