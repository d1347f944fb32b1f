/*
 * Implements a Direct3D 9 style device whose surfaces, textures and vertex buffers live in
 * ordinary memory and whose drawing is done by the raster functions. Direct3DCreate9 takes a
 * snapshot of the adapter configuration, CreateDevice validates the request against it, and the
 * setters collect state that the draw calls hand to the rasteriser together with the current
 * render target. Present converts the back buffer to XRGB and submits it to the window. Simulated
 * faults are kept in process-wide atomics, and a device notices a loss when one of its calls
 * compares the global loss count with the count it last saw. After a loss the device draws nothing
 * until Reset succeeds, which requires that no default-pool texture or outside back buffer
 * reference is still held.
 */
#include "platform/gfx/soft3d.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gfx/soft3d_raster.h"
#include "platform/window/front_buffer.h"
#include "platform/window/vertical_blank.h"

namespace plat::d3d {
namespace {

std::mutex g_configMu;
AdapterConfig g_config;  // guarded by g_configMu

// Counts losses instead of holding a flag, so several devices can each notice the same loss in
// their own time.
std::atomic<int> g_lossCount{0};
std::atomic<bool> g_resettable{true};
std::atomic<bool> g_outOfVideoMemory{false};

// Zero needs its own test because 0 & (v - 1) is 0 as well. 64 & 63 is 0 and passes, while 96 & 95
// is 64 and fails.
bool IsPow2(UINT v) { return v != 0 && (v & (v - 1)) == 0; }

bool IsBackBufferFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_A1R5G5B5;
}
bool IsTextureFormat(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5; }

// Limit for each side of a back buffer, and of an offscreen surface too, so a readback surface can
// be made for the largest back buffer.
constexpr UINT kMaxBackBufferSize = 4096;

// Fills in what the platform chooses; D3DERR_INVALIDCALL for what it cannot do.
HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS* p) {
  // The structure is edited in place, so a failure further down can leave some fields already
  // filled in. Reset therefore passes a copy, while CreateDevice passes the caller's own
  // structure.
  if (p == nullptr || !IsBackBufferFormat(p->BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (p->BackBufferCount == 0) p->BackBufferCount = 1;
  if (p->BackBufferCount != 1) return D3DERR_INVALIDCALL;
  if (p->SwapEffect != D3DSWAPEFFECT_DISCARD && p->SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
  if (p->PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
      p->PresentationInterval != D3DPRESENT_INTERVAL_ONE &&
      p->PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE)
    return D3DERR_INVALIDCALL;
  // A windowed device takes a missing width or height from the window's client size and must leave
  // the refresh rate at 0. A full-screen one must name its size and may ask for 0 or 60 Hz.
  if (p->Windowed) {
    if (p->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    if (p->BackBufferWidth == 0) p->BackBufferWidth = window::kClientWidth;
    if (p->BackBufferHeight == 0) p->BackBufferHeight = window::kClientHeight;
  } else {
    if (p->FullScreen_RefreshRateInHz != 0 && p->FullScreen_RefreshRateInHz != 60) return D3DERR_INVALIDCALL;
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  }
  if (p->BackBufferWidth > kMaxBackBufferSize || p->BackBufferHeight > kMaxBackBufferSize) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// Widens before multiplying, so the product is formed in size_t and not in 32-bit UINT. A 256 x
// 256 A8R8G8B8 surface takes 262144 bytes; a format unknown to FormatBytes gives 0.
std::size_t SurfaceBytes(const D3DSURFACE_DESC& d) {
  return static_cast<std::size_t>(d.Width) * d.Height * static_cast<std::size_t>(FormatBytes(d.Format));
}

raster::PixelTarget TargetOf(Surface& s) {
  return {s.Bits(), s.Pitch(), s.Width(), s.Height(), s.Desc().Format};
}

bool SameShape(const Surface& a, const Surface& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Desc().Format == b.Desc().Format;
}

// Copies row by row without any checks: the caller must have made sure that both surfaces share a
// format and that the rectangle fits in each. With r from (8, 4) to (24, 12) and at (0, 0), source
// row 4 goes to row 0, 64 bytes per row at 4 bytes a pixel.
void CopyRect(const Surface& src, const RECT& r, Surface& dst, POINT at) {
  const int bytes = FormatBytes(src.Desc().Format);
  for (int y = r.top; y < r.bottom; ++y)
    std::memcpy(dst.Row(at.y + (y - r.top)) + at.x * bytes, src.Row(y) + r.left * bytes,
                static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(bytes));
}

}  // namespace

int FormatBytes(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5: return 2;
    // Zero doubles as the mark of an unsupported format; CreateOffscreenPlainSurface rejects on
    // it.
    default: return 0;
  }
}

// ---- Surface, Texture, VertexBuffer

Surface::Surface(const D3DSURFACE_DESC& desc, bool lockable)
    : desc_(desc),
      lockable_(lockable),
      pitch_(static_cast<int>(desc.Width) * FormatBytes(desc.Format)),
      bits_(SurfaceBytes(desc)) {}

// Hands out a pointer straight into the surface's memory, so writes take effect at once and
// UnlockRect only clears the flag. One lock may be open at a time, and an empty or out-of-bounds
// rectangle is refused before anything is changed.
HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD /*flags*/) {
  if (locked == nullptr || !lockable_ || locked_) return D3DERR_INVALIDCALL;
  RECT r{0, 0, Width(), Height()};
  if (rect != nullptr) {
    if (rect->left < 0 || rect->top < 0 || rect->right > Width() || rect->bottom > Height() ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return D3DERR_INVALIDCALL;
    r = *rect;
  }
  locked->Pitch = pitch_;
  // The pointer addresses the rectangle's top-left pixel, but the pitch stays that of the whole
  // surface, so callers step between rows with the pitch and not with the rectangle's width.
  locked->pBits = Row(r.top) + r.left * FormatBytes(desc_.Format);
  locked_ = true;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) const {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// Returns the raw pixel in the surface's own format, with no conversion to XRGB. The coordinates
// are not checked and must lie inside the surface.
std::uint32_t Surface::PixelAt(int x, int y) const {
  const std::uint8_t* p = Row(y) + x * FormatBytes(desc_.Format);
  if (FormatBytes(desc_.Format) == 2) return static_cast<std::uint32_t>(p[0] | p[1] << 8);
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Stores a value already packed for the surface's format; 2-byte formats keep the low 16 bits, low
// byte first, matching PixelAt.
void Surface::SetPixel(int x, int y, std::uint32_t value) {
  std::uint8_t* p = Row(y) + x * FormatBytes(desc_.Format);
  if (FormatBytes(desc_.Format) == 2) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
  } else {
    std::memcpy(p, &value, 4);
  }
}

// A default-pool texture can be locked only when created as dynamic; the other pools are always
// lockable.
Texture::Texture(const D3DSURFACE_DESC& levelDesc)
    : level0_(levelDesc, levelDesc.Pool != D3DPOOL_DEFAULT || (levelDesc.Usage & D3DUSAGE_DYNAMIC) != 0) {}

// The returned pointer addresses the level inside the texture but shares the texture's reference
// count. Holding the surface thus keeps the whole texture alive, and it also counts as a live
// default-pool resource in Reset. The texture itself must be owned by a shared_ptr, as
// CreateTexture arranges.
HRESULT Texture::GetSurfaceLevel(UINT level, SurfacePtr* surface) {
  if (level != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = SurfacePtr(shared_from_this(), &level0_);
  return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
  if (level != 0 || desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = level0_.Desc();
  return D3D_OK;
}

VertexBuffer::VertexBuffer(UINT length, DWORD /*usage*/, DWORD fvf, D3DPOOL /*pool*/)
    : bytes_(length), fvf_(fvf) {}

HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD /*flags*/) {
  if (data == nullptr || locked_) return D3DERR_INVALIDCALL;
  // Offset 0 with size 0 means the whole buffer. Size 0 at another offset stays an empty range.
  if (offset == 0 && size == 0) size = Length();
  // The offset is tested first so that the subtraction cannot wrap, and offset + size is never
  // formed because that sum could. In a buffer of 100 bytes, offset 80 with size 30 fails because
  // only 20 bytes remain.
  if (offset > Length() || size > Length() - offset) return D3DERR_INVALIDCALL;
  *data = bytes_.data() + offset;
  locked_ = true;
  return D3D_OK;
}

HRESULT VertexBuffer::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  return D3D_OK;
}

// ---- Adapter, faults

void SetAdapterConfig(const AdapterConfig& config) {
  std::lock_guard lock(g_configMu);
  g_config = config;
}

AdapterConfig GetAdapterConfig() {
  std::lock_guard lock(g_configMu);
  return g_config;
}

namespace fault {
void LoseDevice() { g_lossCount.fetch_add(1); }
void SetResettable(bool yes) { g_resettable.store(yes); }
void SetOutOfVideoMemory(bool yes) { g_outOfVideoMemory.store(yes); }
// The loss count is left alone on purpose of its meaning: devices compare it for inequality, so
// setting it back to 0 would itself look like a new loss. A device that is already lost still
// needs a Reset.
void ClearAll() {
  g_resettable.store(true);
  g_outOfVideoMemory.store(false);
}
}  // namespace fault

// Returns null when the configuration says there is no adapter or the SDK version differs. The
// configuration is read once here, under its lock.
Direct3D9Ptr Direct3DCreate9(UINT sdkVersion) {
  const AdapterConfig config = GetAdapterConfig();
  if (!config.available || sdkVersion != D3D_SDK_VERSION) return nullptr;
  return std::make_shared<Direct3D9>(config);
}

HRESULT Direct3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const {
  if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = D3DCAPS9{};
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->AdapterOrdinal = 0;
  caps->Caps3 = config_.alphaFullScreenFlipOrDiscard ? D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD : 0;
  caps->TextureCaps = (config_.pow2 ? D3DPTEXTURECAPS_POW2 : 0) | (config_.squareOnly ? D3DPTEXTURECAPS_SQUAREONLY : 0);
  caps->MaxTextureWidth = config_.maxTextureWidth;
  caps->MaxTextureHeight = config_.maxTextureHeight;
  return D3D_OK;
}

HRESULT Direct3D9::GetAdapterIdentifier(UINT adapter, DWORD /*flags*/, D3DADAPTER_IDENTIFIER9* id) const {
  if (adapter != D3DADAPTER_DEFAULT || id == nullptr) return D3DERR_INVALIDCALL;
  id->Driver = "soft3d";
  id->Description = "Software renderer";
  id->VendorId = 0;
  id->DeviceId = 0;
  return D3D_OK;
}

HRESULT Direct3D9::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                D3DPRESENT_PARAMETERS* params, DevicePtr* device) {
  if (device == nullptr || adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  const bool hardware = (behaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
  const bool software = (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  // Equal flags mean that both or neither were given; exactly one kind of vertex processing must
  // be chosen.
  if (hardware == software) return D3DERR_INVALIDCALL;
  // The configuration can refuse either kind separately, so a caller that falls back from hardware
  // to software can be exercised down each path.
  if ((hardware && config_.failHardwareVertexProcessing) || (software && config_.failSoftwareVertexProcessing))
    return D3DERR_NOTAVAILABLE;
  if (const HRESULT hr = CheckPresentParameters(params); FAILED(hr)) return hr;
  D3DDEVICE_CREATION_PARAMETERS creation;
  creation.AdapterOrdinal = adapter;
  creation.DeviceType = type;
  creation.hFocusWindow = focusWindow;
  creation.BehaviorFlags = behaviorFlags;
  *device = std::make_shared<Device>(config_, creation, *params);
  return D3D_OK;
}

// ---- Device

struct Device::State {
  raster::Pipeline pipeline;
  DWORD cullMode = D3DCULL_CCW;
  DWORD zEnable = 0;
  DWORD colorVertex = TRUE;
  DWORD diffuseMaterialSource = D3DMCS_COLOR1;
  SurfacePtr renderTarget;
  TexturePtr texture;
  VertexBufferPtr stream;
  UINT streamOffset = 0;
  UINT streamStride = 0;
  DWORD fvf = 0;
};

// The current loss count is taken as already seen, so losses from before the creation do not
// affect the new device. The back buffer must exist before ResetStates, which binds it as the
// render target.
Device::Device(const AdapterConfig& config, const D3DDEVICE_CREATION_PARAMETERS& creation,
               const D3DPRESENT_PARAMETERS& params)
    : config_(config),
      creation_(creation),
      params_(params),
      state_(std::make_unique<State>()),
      lossSeen_(g_lossCount.load()) {
  MakeBackBuffer();
  ResetStates();
}

Device::~Device() = default;

// Turns a change of the global count into this device's own lost_ flag. If the device saw 3 and
// the count is now 5, both losses become one lost state. The flag then stays set until Reset
// succeeds, even when the count does not move again.
void Device::SyncFaults() {
  const int losses = g_lossCount.load();
  if (losses != lossSeen_) {
    lossSeen_ = losses;
    lost_ = true;
  }
}

bool Device::IsLost() {
  SyncFaults();
  return lost_;
}

void Device::MakeBackBuffer() {
  D3DSURFACE_DESC d;
  d.Format = params_.BackBufferFormat;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = params_.BackBufferWidth;
  d.Height = params_.BackBufferHeight;
  backBuffer_ = std::make_shared<Surface>(d, (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
}

// Drops all bindings and render states, then binds the current back buffer; the scene and dialog
// box flags are cleared as well.
void Device::ResetStates() {
  *state_ = State{};
  state_->renderTarget = backBuffer_;
  inScene_ = false;
  dialogBoxMode_ = false;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) const {
  // Asks a temporary Direct3D9 built from the device's configuration, so that both interfaces
  // answer by the same code.
  return Direct3D9(config_).GetDeviceCaps(creation_.AdapterOrdinal, creation_.DeviceType, caps);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) const {
  if (params == nullptr) return D3DERR_INVALIDCALL;
  *params = creation_;
  return D3D_OK;
}

// Adds up the default-pool textures that are still referenced; managed and system-memory textures
// are not counted. Entries whose texture is gone fail to lock and add nothing.
UINT Device::GetAvailableTextureMem() const {
  std::size_t used = 0;
  for (const auto& weak : defaultPool_)
    if (const TexturePtr t = weak.lock()) used += SurfaceBytes(t->Level0().Desc());
  // The comparison keeps the unsigned subtraction from wrapping when the textures use up the whole
  // budget.
  return used >= config_.textureMemory ? 0 : static_cast<UINT>(config_.textureMemory - used);
}

HRESULT Device::CheckTextureSize(UINT width, UINT height) const {
  if (width == 0 || height == 0) return D3DERR_INVALIDCALL;
  if (width > config_.maxTextureWidth || height > config_.maxTextureHeight) return D3DERR_INVALIDCALL;
  if (config_.pow2 && (!IsPow2(width) || !IsPow2(height))) return D3DERR_INVALIDCALL;
  if (config_.squareOnly && width != height) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, TexturePtr* texture) {
  // Zero and one are both accepted as the level count, and either gives a texture with a single
  // level.
  if (texture == nullptr || levels > 1 || !IsTextureFormat(format)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) != 0 && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  if (const HRESULT hr = CheckTextureSize(width, height); FAILED(hr)) return hr;
  D3DSURFACE_DESC d;
  d.Format = format;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = usage;
  d.Pool = pool;
  d.Width = width;
  d.Height = height;
  if (pool == D3DPOOL_DEFAULT) {
    // The size is checked before the texture is made, and one that exactly fills the remaining
    // memory still fits. The simulated shortage affects this pool alone.
    if (g_outOfVideoMemory.load() || SurfaceBytes(d) > GetAvailableTextureMem()) return D3DERR_OUTOFVIDEOMEMORY;
  }
  auto made = std::make_shared<Texture>(d);
  if (pool == D3DPOOL_DEFAULT) {
    // Expired entries are cleared whenever one is added, so the list does not grow with textures
    // long released. Weak references let the caller's release end a texture's life.
    std::erase_if(defaultPool_, [](const std::weak_ptr<Texture>& w) { return w.expired(); });
    defaultPool_.push_back(made);
  }
  *texture = std::move(made);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBufferPtr* vb) {
  // The upper limit is 1 << 24, or 16777216 bytes.
  if (vb == nullptr || length == 0 || length > (1u << 24)) return D3DERR_INVALIDCALL;
  *vb = std::make_shared<VertexBuffer>(length, usage, fvf, pool);
  return D3D_OK;
}

// These surfaces exist only in system memory and are always lockable, which makes them fit as the
// destination of GetRenderTargetData and the source of UpdateSurface.
HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            SurfacePtr* surface) {
  if (surface == nullptr || pool != D3DPOOL_SYSTEMMEM || FormatBytes(format) == 0) return D3DERR_INVALIDCALL;
  if (width == 0 || height == 0 || width > kMaxBackBufferSize || height > kMaxBackBufferSize)
    return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC d;
  d.Format = format;
  d.Type = D3DRTYPE_SURFACE;
  d.Pool = pool;
  d.Width = width;
  d.Height = height;
  *surface = std::make_shared<Surface>(d, true);
  return D3D_OK;
}

// The caller receives a shared reference to the back buffer itself, and must let go of it before
// Reset can succeed.
HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, SurfacePtr* surface) {
  if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = backBuffer_;
  return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, const SurfacePtr& surface) {
  if (index != 0 || !surface || !surface->IsRenderTarget() || surface->Desc().Pool != D3DPOOL_DEFAULT)
    return D3DERR_INVALIDCALL;
  state_->renderTarget = surface;
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, SurfacePtr* surface) {
  if (index != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = state_->renderTarget;
  return D3D_OK;
}

// A null texture unbinds the stage. System-memory textures cannot be drawn from; their contents
// reach a default-pool texture through UpdateSurface.
HRESULT Device::SetTexture(DWORD stage, const TexturePtr& texture) {
  if (stage != 0) return D3DERR_INVALIDCALL;
  if (texture && texture->Level0().Desc().Pool == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  state_->texture = texture;
  return D3D_OK;
}

// Values are checked before they are stored, so a refused call leaves the earlier state in force.
// Blend factors are limited to the four in isBlend, and a state not listed in the switch is an
// error.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE type, DWORD value) {
  raster::Pipeline& p = state_->pipeline;
  auto isBlend = [](DWORD v) {
    return v == D3DBLEND_ZERO || v == D3DBLEND_ONE || v == D3DBLEND_SRCALPHA || v == D3DBLEND_INVSRCALPHA;
  };
  switch (type) {
    case D3DRS_ZENABLE: state_->zEnable = value; return D3D_OK;
    case D3DRS_SRCBLEND:
      if (!isBlend(value)) return D3DERR_INVALIDCALL;
      p.srcBlend = value;
      return D3D_OK;
    case D3DRS_DESTBLEND:
      if (!isBlend(value)) return D3DERR_INVALIDCALL;
      p.destBlend = value;
      return D3D_OK;
    case D3DRS_CULLMODE: state_->cullMode = value; return D3D_OK;
    case D3DRS_ALPHABLENDENABLE: p.alphaBlend = value != 0; return D3D_OK;
    case D3DRS_TEXTUREFACTOR: p.textureFactor = value; return D3D_OK;
    case D3DRS_COLORVERTEX: state_->colorVertex = value; return D3D_OK;
    case D3DRS_DIFFUSEMATERIALSOURCE: state_->diffuseMaterialSource = value; return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage != 0) return D3DERR_INVALIDCALL;
  auto isOp = [](DWORD v) {
    return v == D3DTOP_DISABLE || v == D3DTOP_SELECTARG1 || v == D3DTOP_SELECTARG2 || v == D3DTOP_MODULATE ||
           v == D3DTOP_ADD || v == D3DTOP_SUBTRACT || v == D3DTOP_BLENDFACTORALPHA;
  };
  auto isArg = [](DWORD v) {
    return v == D3DTA_DIFFUSE || v == D3DTA_CURRENT || v == D3DTA_TEXTURE || v == D3DTA_TFACTOR;
  };
  raster::Pipeline& p = state_->pipeline;
  switch (type) {
    case D3DTSS_COLOROP:
    case D3DTSS_ALPHAOP:
      if (!isOp(value)) return D3DERR_INVALIDCALL;
      (type == D3DTSS_COLOROP ? p.colorOp : p.alphaOp) = value;
      return D3D_OK;
    // The nested conditional selects the pipeline field itself as the target of the assignment, so
    // the four argument states share one check.
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
      if (!isArg(value)) return D3DERR_INVALIDCALL;
      (type == D3DTSS_COLORARG1   ? p.colorArg1
       : type == D3DTSS_COLORARG2 ? p.colorArg2
       : type == D3DTSS_ALPHAARG1 ? p.alphaArg1
                                  : p.alphaArg2) = value;
      return D3D_OK;
  }
  return D3DERR_INVALIDCALL;
}

// Nothing is stored: wrapping and point sampling are the only values accepted, so there is no
// choice to remember.
HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler > 15) return D3DERR_INVALIDCALL;
  switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV: return value == D3DTADDRESS_WRAP ? D3D_OK : D3DERR_INVALIDCALL;
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER: return value == D3DTEXF_POINT ? D3D_OK : D3DERR_INVALIDCALL;
  }
  return D3DERR_INVALIDCALL;
}

HRESULT Device::SetFVF(DWORD fvf) {
  state_->fvf = fvf;
  return D3D_OK;
}

// Offset and stride are taken unchecked; DrawPrimitive tests them against the buffer when it
// draws. A null buffer unbinds the stream, and DrawPrimitive then fails.
HRESULT Device::SetStreamSource(UINT stream, const VertexBufferPtr& vb, UINT offset, UINT stride) {
  if (stream != 0) return D3DERR_INVALIDCALL;
  state_->stream = vb;
  state_->streamOffset = offset;
  state_->streamStride = stride;
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT Device::DrawStrip(const QuadVertex* vertices, UINT primitiveCount) {
  SyncFaults();
  // A lost device reports success and draws nothing, so a program learns of the loss from Present
  // or TestCooperativeLevel.
  if (lost_ || primitiveCount == 0) return D3D_OK;
  Surface& target = *state_->renderTarget;
  raster::TextureSampler sampler;
  thread_local std::vector<std::uint8_t> snapshot;  // a texture that is also the render target is read as it was
  if (state_->texture) {
    const Surface& level = state_->texture->Level0();
    sampler = {level.Bits(), level.Pitch(), level.Width(), level.Height(), level.Desc().Format};
    // Comparing addresses is enough because GetSurfaceLevel hands out the texture's own level and
    // not a copy. Without the snapshot, pixels drawn early in the strip would be sampled again by
    // later ones.
    if (&level == &target) {
      snapshot.assign(level.Bits(), level.Bits() + static_cast<std::size_t>(level.Pitch()) * level.Height());
      sampler.bits = snapshot.data();
    }
  }
  raster::DrawStrip(TargetOf(target), sampler, state_->pipeline, vertices, static_cast<int>(primitiveCount),
                    forceTrianglePath_);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  const State& s = *state_;
  if (type != D3DPT_TRIANGLESTRIP || !inScene_ || s.fvf != kQuadVertexFvf || !s.stream ||
      s.streamStride != sizeof(QuadVertex) || s.stream->IsLocked())
    return D3DERR_INVALIDCALL;
  // A strip of n triangles uses n + 2 vertices: starting at vertex 4 with 2 triangles, the buffer
  // must hold 8 vertices after the stream offset. The sum is 64-bit so that large arguments cannot
  // wrap past the check, which also bounds the resize below.
  const std::uint64_t end = s.streamOffset + (std::uint64_t{startVertex} + primitiveCount + 2) * sizeof(QuadVertex);
  if (end > s.stream->Length()) return D3DERR_INVALIDCALL;
  thread_local std::vector<QuadVertex> vertices;  // kept per thread: a quad allocates nothing once grown
  vertices.resize(primitiveCount + 2);
  // The buffer holds plain bytes, so the vertices are copied into real QuadVertex objects before
  // use, which also settles their alignment.
  std::memcpy(vertices.data(), s.stream->Data() + s.streamOffset + std::uint64_t{startVertex} * sizeof(QuadVertex),
              vertices.size() * sizeof(QuadVertex));
  return DrawStrip(vertices.data(), primitiveCount);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  if (type != D3DPT_TRIANGLESTRIP || !inScene_ || state_->fvf != kQuadVertexFvf || vertices == nullptr ||
      stride != sizeof(QuadVertex))
    return D3DERR_INVALIDCALL;
  thread_local std::vector<QuadVertex> copy;  // kept per thread, as in DrawPrimitive
  copy.resize(primitiveCount + 2);
  std::memcpy(copy.data(), vertices, copy.size() * sizeof(QuadVertex));
  state_->stream.reset();  // as on the platform: stream 0 is unset afterwards
  state_->streamOffset = state_->streamStride = 0;
  return DrawStrip(copy.data(), primitiveCount);
}

// The target flag is required, and a count of 0 clears the whole render target. No open scene is
// needed, and a lost device accepts the call without filling anything.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float /*z*/, DWORD /*stencil*/) {
  if ((flags & D3DCLEAR_TARGET) == 0 || (count != 0 && rects == nullptr)) return D3DERR_INVALIDCALL;
  SyncFaults();
  if (lost_) return D3D_OK;
  const raster::PixelTarget t = TargetOf(*state_->renderTarget);
  if (count == 0) {
    raster::Fill(t, 0, 0, t.width, t.height, color);
    return D3D_OK;
  }
  for (DWORD i = 0; i < count; ++i) raster::Fill(t, rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, color);
  return D3D_OK;
}

// Unlike the drawing calls, this reports the loss, because the caller would otherwise take the
// untouched destination for a valid picture.
HRESULT Device::GetRenderTargetData(const SurfacePtr& renderTarget, const SurfacePtr& destination) {
  if (!renderTarget || !destination || !renderTarget->IsRenderTarget() ||
      destination->Desc().Pool != D3DPOOL_SYSTEMMEM || !SameShape(*renderTarget, *destination) ||
      destination->IsLocked())
    return D3DERR_INVALIDCALL;
  SyncFaults();
  if (lost_) return D3DERR_DEVICELOST;
  CopyRect(*renderTarget, RECT{0, 0, renderTarget->Width(), renderTarget->Height()}, *destination, POINT{});
  return D3D_OK;
}

HRESULT Device::UpdateSurface(const SurfacePtr& source, const RECT* sourceRect, const SurfacePtr& destination,
                              const POINT* destPoint) {
  if (!source || !destination || source->Desc().Pool != D3DPOOL_SYSTEMMEM ||
      destination->Desc().Pool != D3DPOOL_DEFAULT || source->Desc().Format != destination->Desc().Format ||
      source->IsLocked())
    return D3DERR_INVALIDCALL;
  const RECT r = sourceRect != nullptr ? *sourceRect : RECT{0, 0, source->Width(), source->Height()};
  const POINT at = destPoint != nullptr ? *destPoint : POINT{};
  if (r.left < 0 || r.top < 0 || r.right > source->Width() || r.bottom > source->Height() || r.left >= r.right ||
      r.top >= r.bottom || at.x < 0 || at.y < 0 || at.x + r.Width() > destination->Width() ||
      at.y + r.Height() > destination->Height())
    return D3DERR_INVALIDCALL;
  // A copy with neither rectangle nor point means the whole surface, so the shapes must match. The
  // bounds test above would let a 64 x 64 source pass for a 128 x 128 destination.
  if (sourceRect == nullptr && destPoint == nullptr && !SameShape(*source, *destination)) return D3DERR_INVALIDCALL;
  SyncFaults();
  if (lost_) return D3D_OK;
  CopyRect(*source, r, *destination, at);
  return D3D_OK;
}

// Shows the back buffer whichever surface is the current render target, and leaves its contents
// unchanged. The call fails inside an open scene, but a loss is reported first.
HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND overrideWindow, const void* dirtyRegion) {
  if (sourceRect != nullptr || destRect != nullptr || overrideWindow || dirtyRegion != nullptr) return D3DERR_INVALIDCALL;
  SyncFaults();
  if (lost_) return D3DERR_DEVICELOST;
  if (inScene_) return D3DERR_INVALIDCALL;
  // The default interval waits for the vertical blank just as interval one does; only the
  // immediate interval skips the wait.
  if (params_.PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE) window::WaitForVerticalBlank();
  const Surface& bb = *backBuffer_;
  const int w = bb.Width(), h = bb.Height();
  frame_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    raster::ConvertRowToXrgb(bb.Desc().Format, bb.Row(y), w,
                             frame_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
  window::SubmitFrame(frame_, w, h);
  return D3D_OK;
}

// Tells the caller what to do about a loss: D3DERR_DEVICENOTRESET means that Reset may be tried
// now, D3DERR_DEVICELOST that it must wait.
HRESULT Device::TestCooperativeLevel() {
  SyncFaults();
  if (!lost_) return D3D_OK;
  return g_resettable.load() ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
}

bool Device::DefaultPoolResourcesAlive() {
  std::erase_if(defaultPool_, [](const std::weak_ptr<Texture>& w) { return w.expired(); });
  // The device's own backBuffer_ accounts for one reference, so anything above 1 is held
  // elsewhere. The render target binding may be such a reference, which is why Reset drops it
  // before calling this.
  return !defaultPool_.empty() || backBuffer_.use_count() > 1;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  SyncFaults();
  if (lost_ && !g_resettable.load()) return D3DERR_DEVICELOST;
  // Validation works on a copy, so the caller's structure receives the filled-in values only if
  // the reset goes through.
  D3DPRESENT_PARAMETERS checked = params != nullptr ? *params : D3DPRESENT_PARAMETERS{};
  if (params == nullptr || FAILED(CheckPresentParameters(&checked))) return D3DERR_INVALIDCALL;
  // The device's own bindings do not hold resources across a reset.
  state_->renderTarget.reset();
  state_->texture.reset();
  state_->stream.reset();
  if (DefaultPoolResourcesAlive()) {
    lost_ = true;  // a failed reset leaves the device waiting for another one
    // The old back buffer is bound again so that the render target is not left null. The texture
    // and stream stay unbound, and the other render states are kept.
    state_->renderTarget = backBuffer_;
    return D3DERR_INVALIDCALL;
  }
  *params = checked;
  params_ = checked;
  // The new back buffer uses the parameters just stored, and ResetStates then binds it, so these
  // steps must keep their order. lost_ is cleared last, once the device is usable again.
  MakeBackBuffer();
  ResetStates();
  lost_ = false;
  return D3D_OK;
}

// Requires a lockable back buffer, and the mode ends with the next successful Reset.
HRESULT Device::SetDialogBoxMode(BOOL enable) {
  if ((params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) == 0) return D3DERR_INVALIDCALL;
  dialogBoxMode_ = enable != 0;
  return D3D_OK;
}

// Draws a coverage mask in one colour straight onto the current render target. It takes its
// blending choice from the argument instead of the pipeline state, and needs no open scene.
void Device::DrawCoverage(const std::uint8_t* coverage, int width, int height, int pitch, int x, int y,
                          D3DCOLOR color, bool alphaBlend) {
  SyncFaults();
  if (lost_) return;
  raster::DrawCoverage(TargetOf(*state_->renderTarget), coverage, width, height, pitch, x, y, color, alphaBlend);
}

}  // namespace plat::d3d
