// The Direct3D 9 subset the display library draws with, in software.
//
// One adapter, one device. Textures (A8R8G8B8, A1R5G5B5), render-target textures, off-screen
// surfaces in system memory and a lockable back buffer (X8R8G8B8, R5G6B5, A1R5G5B5). Drawing is
// the fixed-function pipeline of texture stage 0 on pre-transformed vertices (XYZRHW, diffuse,
// one texture coordinate pair) drawn as triangle strips: point sampling, WRAP addressing, the
// colour and alpha operations SELECTARG1, SELECTARG2, MODULATE, ADD, SUBTRACT and BLENDFACTORALPHA
// with the arguments TEXTURE, DIFFUSE (= CURRENT at stage 0) and TFACTOR, and blending with the
// factors ZERO, ONE, SRCALPHA and INVSRCALPHA on all four channels (straight alpha). Depth and
// culling states are stored and have no effect (the program draws with culling off and no depth
// buffer); samplers take only WRAP and POINT, other values and other operations are refused with
// D3DERR_INVALIDCALL. Without a texture the TEXTURE argument is opaque white.
//
// Rasterisation follows the platform's rules: pixel centres at integer coordinates, the top-left
// fill rule, so a quad with corners at x - 0.5 .. x + w - 0.5 covers pixels x .. x + w - 1 and a
// 1:1 quad samples every texel exactly once. Channel arithmetic is on 8-bit values rounded to
// nearest (a x b / 255); 16-bit pixels widen by repeating their bits and narrow by truncation;
// X8R8G8B8 reads as opaque and stores its unused byte as 0xFF.
//
// Present converts the back buffer to XRGB8888 and hands it to the window (platform/window/
// front_buffer.h) without waiting for it to be shown; with a presentation interval other than
// IMMEDIATE it first waits for the next tick of the 60 Hz vertical blank.
//
// Resources are shared pointers: dropping the last pointer releases the resource, as Release does.
// A texture's level surface keeps its texture alive. While the device is lost every drawing call
// succeeds and draws nothing; Present reports D3DERR_DEVICELOST; Reset needs every default-pool
// resource and every back-buffer pointer released first (else D3DERR_INVALIDCALL).
//
// Single-threaded like the platform's default device: one thread draws at a time.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "platform/core/win_types.h"

namespace plat::d3d {

using D3DCOLOR = DWORD;  // 0xAARRGGBB
constexpr D3DCOLOR D3DCOLOR_ARGB(BYTE a, BYTE r, BYTE g, BYTE b) {
  return static_cast<D3DCOLOR>(a) << 24 | static_cast<D3DCOLOR>(r) << 16 |
         static_cast<D3DCOLOR>(g) << 8 | b;
}

inline constexpr UINT D3D_SDK_VERSION = 32;

inline constexpr HRESULT D3D_OK = 0;
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeFailure(0x8876017Cu);
inline constexpr HRESULT D3DERR_DEVICELOST = MakeFailure(0x88760868u);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = MakeFailure(0x88760869u);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = MakeFailure(0x8876086Au);
inline constexpr HRESULT D3DERR_INVALIDCALL = MakeFailure(0x8876086Cu);

enum D3DFORMAT : DWORD {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_R5G6B5 = 23,
  D3DFMT_A1R5G5B5 = 25,
};
// Bytes per pixel of a supported format, 0 for any other.
int FormatBytes(D3DFORMAT f);

enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DRESOURCETYPE : DWORD { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3, D3DRTYPE_VERTEXBUFFER = 6 };
enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1 };
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_COPY = 3 };
enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DPRIMITIVETYPE : DWORD { D3DPT_TRIANGLESTRIP = 5 };

inline constexpr UINT D3DADAPTER_DEFAULT = 0;

inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x001;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x008;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x200;

inline constexpr DWORD D3DFVF_XYZRHW = 0x004;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x040;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD kQuadVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;

inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
inline constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0;
inline constexpr UINT D3DPRESENT_INTERVAL_ONE = 1;
inline constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

inline constexpr DWORD D3DCLEAR_TARGET = 0x1;

inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x02;
inline constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;
inline constexpr DWORD D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD = 0x20;

// Render states.
enum D3DRENDERSTATETYPE : DWORD {
  D3DRS_ZENABLE = 7,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_TEXTUREFACTOR = 60,
  D3DRS_COLORVERTEX = 141,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
};
enum D3DBLEND : DWORD { D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DMATERIALCOLORSOURCE : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1 };

// Texture stage states (stage 0).
enum D3DTEXTURESTAGESTATETYPE : DWORD {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
};
enum D3DTEXTUREOP : DWORD {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_ADD = 7,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_BLENDFACTORALPHA = 14,
};
inline constexpr DWORD D3DTA_DIFFUSE = 0;
inline constexpr DWORD D3DTA_CURRENT = 1;
inline constexpr DWORD D3DTA_TEXTURE = 2;
inline constexpr DWORD D3DTA_TFACTOR = 3;

// Sampler states (samplers 0 and 1 are kept; addressing is WRAP, filtering POINT).
enum D3DSAMPLERSTATETYPE : DWORD {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
};
enum D3DTEXTUREADDRESS : DWORD { D3DTADDRESS_WRAP = 1 };
enum D3DTEXTUREFILTERTYPE : DWORD { D3DTEXF_POINT = 1 };

struct D3DCAPS9 {
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  UINT AdapterOrdinal = 0;
  DWORD Caps3 = 0;
  DWORD TextureCaps = 0;
  DWORD MaxTextureWidth = 0;
  DWORD MaxTextureHeight = 0;
};

struct D3DADAPTER_IDENTIFIER9 {
  std::string Driver;
  std::string Description;
  DWORD VendorId = 0;
  DWORD DeviceId = 0;
};

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth = 0;   // 0 in a window: the window's client size (written back)
  UINT BackBufferHeight = 0;
  D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
  UINT BackBufferCount = 1;   // 0 counts as 1 (written back)
  D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
  HWND hDeviceWindow;
  BOOL Windowed = TRUE;
  DWORD Flags = 0;
  UINT FullScreen_RefreshRateInHz = 0;  // 0 in a window; 0 or 60 in full screen
  UINT PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

struct D3DDEVICE_CREATION_PARAMETERS {
  UINT AdapterOrdinal = 0;
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  HWND hFocusWindow;
  DWORD BehaviorFlags = 0;
};

struct D3DSURFACE_DESC {
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
  DWORD Usage = 0;
  D3DPOOL Pool = D3DPOOL_DEFAULT;
  DWORD MultiSampleType = 0;
  DWORD MultiSampleQuality = 0;
  UINT Width = 0;
  UINT Height = 0;
};

struct D3DLOCKED_RECT {
  int Pitch = 0;
  void* pBits = nullptr;
};

struct D3DRECT {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// The program's one vertex layout: kQuadVertexFvf, 28 bytes.
struct QuadVertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  D3DCOLOR diffuse = 0xFFFFFFFF;
  float u = 0, v = 0;
};
static_assert(sizeof(QuadVertex) == 28);

// ---- Resources

class Device;

// A picture of one format: a texture level, the back buffer or an off-screen plain surface.
class Surface {
 public:
  Surface(const D3DSURFACE_DESC& desc, bool lockable);
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Only lockable surfaces (system memory, the lockable back buffer) can be locked; the whole
  // surface (rect null) or a rectangle inside it. D3DERR_INVALIDCALL otherwise or when locked.
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT UnlockRect();
  HRESULT GetDesc(D3DSURFACE_DESC* desc) const;

  // Direct pixel access for the software stand-ins (rasteriser, D3DX loaders, tests).
  const D3DSURFACE_DESC& Desc() const { return desc_; }
  int Width() const { return static_cast<int>(desc_.Width); }
  int Height() const { return static_cast<int>(desc_.Height); }
  int Pitch() const { return pitch_; }
  std::uint8_t* Bits() { return bits_.data(); }
  const std::uint8_t* Bits() const { return bits_.data(); }
  std::uint8_t* Row(int y) { return bits_.data() + static_cast<std::size_t>(y) * pitch_; }
  const std::uint8_t* Row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * pitch_; }
  // The pixel at (x, y) as stored (16-bit formats in the low word).
  std::uint32_t PixelAt(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t value);
  bool IsLocked() const { return locked_; }
  bool IsRenderTarget() const { return (desc_.Usage & D3DUSAGE_RENDERTARGET) != 0; }

 private:
  D3DSURFACE_DESC desc_;
  bool lockable_ = false;
  bool locked_ = false;
  int pitch_ = 0;
  std::vector<std::uint8_t> bits_;
};
using SurfacePtr = std::shared_ptr<Surface>;

// A texture of one level.
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  explicit Texture(const D3DSURFACE_DESC& levelDesc);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Level 0 only; the surface pointer keeps the texture alive.
  HRESULT GetSurfaceLevel(UINT level, SurfacePtr* surface);
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
  Surface& Level0() { return level0_; }
  const Surface& Level0() const { return level0_; }

 private:
  Surface level0_;
};
using TexturePtr = std::shared_ptr<Texture>;

class VertexBuffer {
 public:
  VertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  VertexBuffer(const VertexBuffer&) = delete;
  VertexBuffer& operator=(const VertexBuffer&) = delete;

  // offset and size 0 lock the whole buffer. D3DERR_INVALIDCALL beyond the end or when locked.
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
  UINT Length() const { return static_cast<UINT>(bytes_.size()); }
  DWORD Fvf() const { return fvf_; }
  const std::uint8_t* Data() const { return bytes_.data(); }
  bool IsLocked() const { return locked_; }

 private:
  std::vector<std::uint8_t> bytes_;
  DWORD fvf_ = 0;
  bool locked_ = false;
};
using VertexBufferPtr = std::shared_ptr<VertexBuffer>;

// ---- The adapter: switches for tests and for machines that need them

struct AdapterConfig {
  bool available = true;  // false: Direct3DCreate9 returns null
  bool pow2 = false;      // textures must have power-of-two sizes
  bool squareOnly = false;
  DWORD maxTextureWidth = 4096;
  DWORD maxTextureHeight = 4096;
  bool alphaFullScreenFlipOrDiscard = true;  // Caps3 flag
  bool failHardwareVertexProcessing = false;
  bool failSoftwareVertexProcessing = false;
  UINT textureMemory = 256u << 20;  // bytes reported by GetAvailableTextureMem
  // Textures beyond these sizes are refused with D3DERR_INVALIDCALL (the caps say what fits).
};
void SetAdapterConfig(const AdapterConfig& config);  // before Direct3DCreate9
AdapterConfig GetAdapterConfig();

// Fault switches, process-wide, safe from any thread.
namespace fault {
void LoseDevice();               // the device is lost from its next call on
void SetResettable(bool yes);    // a lost device may be reset (default yes)
void SetOutOfVideoMemory(bool yes);  // default-pool textures fail with D3DERR_OUTOFVIDEOMEMORY
void ClearAll();                 // back to the defaults (a device already lost stays lost)
}  // namespace fault

class Direct3D9;
using Direct3D9Ptr = std::shared_ptr<Direct3D9>;
using DevicePtr = std::shared_ptr<Device>;

// Null when the adapter is not available or the version is not D3D_SDK_VERSION.
Direct3D9Ptr Direct3DCreate9(UINT sdkVersion);

class Direct3D9 {
 public:
  explicit Direct3D9(const AdapterConfig& config) : config_(config) {}
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* id) const;
  // Fills in the chosen sizes and count of `params`. D3DERR_NOTAVAILABLE when the vertex
  // processing asked for is switched off, D3DERR_INVALIDCALL for an unsupported format, size or
  // refresh rate.
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, DevicePtr* device);

 private:
  AdapterConfig config_;
};

// ---- The device

class Device {
 public:
  Device(const AdapterConfig& config, const D3DDEVICE_CREATION_PARAMETERS& creation,
         const D3DPRESENT_PARAMETERS& params);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  HRESULT GetDeviceCaps(D3DCAPS9* caps) const;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) const;
  UINT GetAvailableTextureMem() const;

  // levels must be 0 or 1. Default pool: render targets and plain textures, drawn from but not
  // lockable; system memory: lockable, never drawn from (SetTexture refuses them).
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, TexturePtr* texture);
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBufferPtr* vb);
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      SurfacePtr* surface);
  HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, SurfacePtr* surface);

  HRESULT SetRenderTarget(DWORD index, const SurfacePtr& surface);
  HRESULT GetRenderTarget(DWORD index, SurfacePtr* surface);
  HRESULT SetTexture(DWORD stage, const TexturePtr& texture);
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
  HRESULT SetFVF(DWORD fvf);
  HRESULT SetStreamSource(UINT stream, const VertexBufferPtr& vb, UINT offset, UINT stride);

  HRESULT BeginScene();
  HRESULT EndScene();
  // Triangle strips of kQuadVertexFvf vertices, inside a scene.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
  // count 0 and rects null: the whole render target. Only D3DCLEAR_TARGET.
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

  // Render target (default pool) into a system-memory surface of the same size and format.
  HRESULT GetRenderTargetData(const SurfacePtr& renderTarget, const SurfacePtr& destination);
  // System-memory surface onto a default-pool surface of the same size and format; rects null.
  HRESULT UpdateSurface(const SurfacePtr& source, const RECT* sourceRect, const SurfacePtr& destination,
                        const POINT* destPoint);

  // All arguments null (the whole back buffer to the device window).
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND overrideWindow, const void* dirtyRegion);
  HRESULT TestCooperativeLevel();
  HRESULT Reset(D3DPRESENT_PARAMETERS* params);
  HRESULT SetDialogBoxMode(BOOL enable);

  // For the D3DX font: blends a coverage mask (0..255 per pixel) of `color` onto the render
  // target with its top-left at (x, y), clipped; alpha blending as the sprite asks. Nothing while
  // the device is lost.
  void DrawCoverage(const std::uint8_t* coverage, int width, int height, int pitch, int x, int y,
                    D3DCOLOR color, bool alphaBlend);
  // For tests: draw every strip through the general triangle path.
  void SetForceTrianglePath(bool on) { forceTrianglePath_ = on; }
  bool IsLost();
  const D3DPRESENT_PARAMETERS& PresentParameters() const { return params_; }

 private:
  struct State;
  HRESULT CheckTextureSize(UINT width, UINT height) const;
  HRESULT DrawStrip(const QuadVertex* vertices, UINT primitiveCount);
  void MakeBackBuffer();
  void ResetStates();
  bool DefaultPoolResourcesAlive();
  void SyncFaults();

  AdapterConfig config_;
  D3DDEVICE_CREATION_PARAMETERS creation_;
  D3DPRESENT_PARAMETERS params_;
  std::unique_ptr<State> state_;
  SurfacePtr backBuffer_;
  std::vector<std::weak_ptr<Texture>> defaultPool_;
  std::vector<std::uint32_t> frame_;  // XRGB8888 conversion of the back buffer, handed off
  bool lost_ = false;
  int lossSeen_ = 0;
  bool inScene_ = false;
  bool dialogBoxMode_ = false;
  bool forceTrianglePath_ = false;
};

}  // namespace plat::d3d
