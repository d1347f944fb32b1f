// The pixel pipeline behind the software Direct3D device: triangle strips of pre-transformed
// vertices through texture stage 0 and the blender into a render target, Clear, and coverage masks
// for text. Internal to the gfx module.
#pragma once
#include <cstdint>
#include "platform/gfx/soft3d.h"

namespace plat::d3d::raster {

struct PixelTarget {
  std::uint8_t* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

// A texture level to sample; bits null means no texture (reads as opaque white).
struct TextureSampler {
  const std::uint8_t* bits = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
};

struct Pipeline {
  DWORD colorOp = D3DTOP_MODULATE;
  DWORD colorArg1 = D3DTA_TEXTURE;
  DWORD colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_SELECTARG1;
  DWORD alphaArg1 = D3DTA_TEXTURE;
  DWORD alphaArg2 = D3DTA_CURRENT;
  D3DCOLOR textureFactor = 0xFFFFFFFF;
  bool alphaBlend = false;
  DWORD srcBlend = D3DBLEND_ONE;
  DWORD destBlend = D3DBLEND_ZERO;
};

// A pixel of a format as 0xAARRGGBB (formats without alpha read as opaque) and back (channels
// truncated to their fields; one alpha bit is set from alpha >= 128).
std::uint32_t LoadArgb(D3DFORMAT format, const std::uint8_t* p);
void StoreArgb(D3DFORMAT format, std::uint8_t* p, std::uint32_t argb);

// `n` pixels of a format as XRGB8888 (0x00RRGGBB).
void ConvertRowToXrgb(D3DFORMAT format, const std::uint8_t* src, int n, std::uint32_t* out);

// Draws `primitives` triangles of a strip. Axis-aligned quads take a rectangle path that gives the
// same pixels as the triangle path; `forceTriangles` skips it.
void DrawStrip(const PixelTarget& target, const TextureSampler& texture, const Pipeline& pipeline,
               const QuadVertex* vertices, int primitives, bool forceTriangles);

// True makes every draw take the generic pipeline: triangles, the full combiner, texel by texel.
// The fast loops (rectangles, plain and SSE2 texel copies and blends, constant colours, coverage
// rows) must give the same bytes; tests compare the two. Process-wide; false by default.
void SetGenericPipeline(bool yes);

// False keeps the fast loops to SSE2 where the processor also has AVX2 (the AVX2 loops are taken
// only after a run-time check); tests compare both widths with the generic pipeline.
// Process-wide; true by default.
void SetWideLoops(bool yes);

// Writes `argb` into the rectangle [x1, x2) x [y1, y2), clipped to the target.
void Fill(const PixelTarget& target, int x1, int y1, int x2, int y2, std::uint32_t argb);

// `color` with its alpha scaled by the mask's coverage, blended (SRCALPHA, INVSRCALPHA) or written.
void DrawCoverage(const PixelTarget& target, const std::uint8_t* coverage, int width, int height,
                  int pitch, int x, int y, std::uint32_t color, bool alphaBlend);

}  // namespace plat::d3d::raster
