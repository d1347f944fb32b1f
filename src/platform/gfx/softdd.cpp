/*
 * Emulates DirectDraw surfaces in ordinary memory and shows the primary one by converting it to
 * XRGB and submitting it to the window. A DirectDraw object and its surfaces share one Display,
 * which holds the mode and weak references to what was made, so it can count live objects and
 * video memory without owning them. Drawing calls check for loss, then for a busy surface, then
 * the rectangles, and end in Present, which acts only on the primary. The cooperative level must
 * be set before a primary is created, and exclusive mode before a display mode or flip chain.
 * Surfaces take no locks of their own.
 */
#include "platform/gfx/softdd.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/window/front_buffer.h"
#include "platform/window/game_window.h"
#include "platform/window/vertical_blank.h"

namespace plat::dd {

namespace detail {

// What the surfaces of one DirectDraw object share: the mode and the objects made.
struct Display {
  AdapterConfig config;
  // Format of the current mode; every surface takes it when created and keeps it through later
  // mode changes.
  PixelFormat format;
  int width = window::kClientWidth;
  int height = window::kClientHeight;
  bool cooperativeLevelSet = false;
  bool exclusive = false;
  HWND hwnd;
  // Weak, so a new primary can be made once callers have let go of the old one.
  std::weak_ptr<Surface> primary;
  std::vector<std::weak_ptr<Surface>> surfaces;
  std::vector<std::weak_ptr<void>> others;  // palettes and clippers
};

}  // namespace detail

namespace {

std::mutex g_configMu;
AdapterConfig g_config;  // guarded by g_configMu
// A running count of losses, not a flag: each surface remembers the count it last saw and so
// notices a loss by itself, on its next check.
std::atomic<int> g_surfaceLosses{0};
std::atomic<bool> g_outOfVideoMemory{false};

constexpr int kMaxSurfaceSide = 16384;
// 2^28 bytes: a 16384 x 16384 surface just fits at one byte per pixel and is refused at two.
constexpr std::size_t kMaxSurfaceBytes = std::size_t{1} << 28;
constexpr std::uint8_t kLostFill = 0xCD;

// Depths other than 8 and 16 fall through to the 32-bit format.
PixelFormat FormatForDepth(const AdapterConfig& config, int bits) {
  switch (bits) {
    case 8: return kPixelFormatP8;
    case 16: return config.sixteenBitIs555 ? kPixelFormatX1R5G5B5 : kPixelFormatR5G6B5;
    default: return kPixelFormatX8R8G8B8;
  }
}

DDPIXELFORMAT ToDdPixelFormat(const PixelFormat& f) {
  DDPIXELFORMAT out;
  out.dwFlags = DDPF_RGB | (f.IsPaletted() ? DDPF_PALETTEINDEXED8 : 0);
  out.dwRGBBitCount = static_cast<DWORD>(f.bitsPerPixel);
  out.dwRBitMask = f.redMask;
  out.dwGBitMask = f.greenMask;
  out.dwBBitMask = f.blueMask;
  out.dwRGBAlphaBitMask = f.alphaMask;
  return out;
}

// Drops expired entries first, then sums pitch times height, so row padding counts. Back buffers
// are in the list too and are charged separately from their primary; system memory surfaces are
// left out.
std::size_t VideoBytesInUse(detail::Display& d) {
  std::erase_if(d.surfaces, [](const std::weak_ptr<Surface>& w) { return w.expired(); });
  std::size_t used = 0;
  for (const auto& weak : d.surfaces)
    if (const SurfacePtr s = weak.lock(); s && (s->Caps() & DDSCAPS_SYSTEMMEMORY) == 0)
      used += static_cast<std::size_t>(s->Pitch()) * static_cast<std::size_t>(s->Height());
  return used;
}

// Right and bottom are exclusive, so they may equal the width and height. Empty and inverted
// rectangles fail, which lets callers divide by the rectangle's size afterwards.
bool Inside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right && r.top < r.bottom;
}

// Rectangles that do not meet give an inverted result: columns [0, 10) and [20, 30) yield left 20
// and right 10, which IsEmpty then reports as empty.
RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// One destination row from source columns `columns`; pixels inside [keyLow, keyHigh] are left
// out when `keyed`.
template <int B>
void CopyRow(const std::uint8_t* in, const int* columns, std::uint8_t* out, int n, bool keyed, std::uint32_t keyLow,
             std::uint32_t keyHigh) {
  for (int i = 0; i < n; ++i) {
    // Zeroed first, because for B below 4 the copy sets only the low bytes and the key comparison
    // reads all four. The range test treats the pixel as one number, not channel by channel.
    std::uint32_t v = 0;
    std::memcpy(&v, in + columns[i] * B, B);
    if (keyed && v >= keyLow && v <= keyHigh) continue;
    std::memcpy(out + i * B, &v, B);
  }
}

// The 1:1 colour-key copy: n pixels from `in` on, keyed ones left out, without a column table.
template <int B>
void CopyKeyedSpan(const std::uint8_t* in, std::uint8_t* out, int n, std::uint32_t keyLow, std::uint32_t keyHigh) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t v = 0;
    std::memcpy(&v, in + i * B, B);
    if (v >= keyLow && v <= keyHigh) continue;
    std::memcpy(out + i * B, &v, B);
  }
}

#if defined(__SSE2__)
// CopyKeyedSpan<2>, eight pixels at a time (keys inside 16 bits); returns the pixels done.
int CopyKeyedSpan16(const std::uint8_t* in, std::uint8_t* out, int n, std::uint32_t keyLow, std::uint32_t keyHigh) {
  // An inverted range keys nothing and is left to the scalar loop. A high key above 0xFFFF would
  // lose its upper bits in a 16-bit lane: 0x10000 would turn into 0 and key the wrong pixels.
  if (keyLow > keyHigh || keyHigh > 0xFFFF) return 0;
  // unsigned 16-bit order through the signed compares: flip the top bit
  const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
  // With the top bit flipped, 0x7FFF becomes -1 and 0x8000 becomes 0, so signed comparison keeps
  // the unsigned order.
  const __m128i low = _mm_set1_epi16(static_cast<short>(keyLow ^ 0x8000));
  const __m128i high = _mm_set1_epi16(static_cast<short>(keyHigh ^ 0x8000));
  int i = 0;
  // Only whole groups of eight are taken, so no read or write goes past n.
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * 2));
    const __m128i f = _mm_xor_si128(v, flip);
    // A lane is keyed when it is neither below low nor above high; inverting the combined test
    // sets all its bits to one.
    const __m128i keyed = _mm_andnot_si128(_mm_or_si128(_mm_cmplt_epi16(f, low), _mm_cmpgt_epi16(f, high)),
                                           _mm_set1_epi16(-1));
    // The mask has two bits per pixel, so 0xFFFF means all eight are keyed and the destination
    // stays as it is.
    const int keyedBits = _mm_movemask_epi8(keyed);
    if (keyedBits == 0xFFFF) continue;
    auto* p = reinterpret_cast<__m128i*>(out + i * 2);
    // With no keyed pixel the group is stored directly, without reading the destination.
    if (keyedBits == 0) {
      _mm_storeu_si128(p, v);
      continue;
    }
    const __m128i d = _mm_loadu_si128(p);
    // Keyed lanes keep the destination's pixel and the others take the source's.
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, v)));
  }
  // For n = 21 this is 16, and the caller finishes the last five pixels.
  return i;
}
#endif

void CopyKeyedSpanAny(int bytes, const std::uint8_t* in, std::uint8_t* out, int n, std::uint32_t keyLow,
                      std::uint32_t keyHigh) {
  switch (bytes) {
    case 1: CopyKeyedSpan<1>(in, out, n, keyLow, keyHigh); break;
    case 2: {
      int done = 0;
#if defined(__SSE2__)
      done = CopyKeyedSpan16(in, out, n, keyLow, keyHigh);
#endif
      // Continues where the vector loop stopped; when that did nothing, done is 0 and the whole
      // span is copied here.
      CopyKeyedSpan<2>(in + done * 2, out + done * 2, n - done, keyLow, keyHigh);
      break;
    }
    case 3: CopyKeyedSpan<3>(in, out, n, keyLow, keyHigh); break;
    default: CopyKeyedSpan<4>(in, out, n, keyLow, keyHigh); break;
  }
}

// Turns off the keyed-span and row-fill shortcuts so that blits use the pixel-by-pixel loops. It
// is read once per blit, so a change applies from the next one.
std::atomic<bool> g_bGenericBlits{false};

// n pixels of `value` from `out` on.
template <int B>
void FillSpan(std::uint8_t* out, int n, std::uint32_t value) {
  for (int i = 0; i < n; ++i) std::memcpy(out + i * B, &value, B);
}

void FillSpanAny(int bytes, std::uint8_t* out, int n, std::uint32_t value) {
  switch (bytes) {
    // One-byte pixels need only the low byte of the value, which memset can repeat.
    case 1: std::memset(out, static_cast<int>(value & 0xFF), static_cast<std::size_t>(n)); break;
    case 2: FillSpan<2>(out, n, value); break;
    case 3: FillSpan<3>(out, n, value); break;
    default: FillSpan<4>(out, n, value); break;
  }
}

void CopyRowAny(int bytes, const std::uint8_t* in, const int* columns, std::uint8_t* out, int n, bool keyed,
                std::uint32_t keyLow, std::uint32_t keyHigh) {
  switch (bytes) {
    case 1: CopyRow<1>(in, columns, out, n, keyed, keyLow, keyHigh); break;
    case 2: CopyRow<2>(in, columns, out, n, keyed, keyLow, keyHigh); break;
    case 3: CopyRow<3>(in, columns, out, n, keyed, keyLow, keyHigh); break;
    default: CopyRow<4>(in, columns, out, n, keyed, keyLow, keyHigh); break;
  }
}

}  // namespace

void SetGenericBlits(bool yes) { g_bGenericBlits.store(yes); }

// DirectDrawCreateEx takes a copy of the configuration, so a change affects only objects created
// afterwards.
void SetAdapterConfig(const AdapterConfig& config) {
  std::lock_guard lock(g_configMu);
  g_config = config;
}

AdapterConfig GetAdapterConfig() {
  std::lock_guard lock(g_configMu);
  return g_config;
}

namespace fault {
void LoseSurfaces() { g_surfaceLosses.fetch_add(1); }
void SetOutOfVideoMemory(bool yes) { g_outOfVideoMemory.store(yes); }
// The loss count is left alone: surfaces compare it for inequality, so setting it back would
// itself look like a new loss.
void ClearAll() { g_outOfVideoMemory.store(false); }
}  // namespace fault

// ---- Palette, Clipper

Palette::Palette(DWORD caps, const PALETTEENTRY* entries) : caps_(caps) {
  // A non-null pointer must lead to 256 entries.
  if (entries != nullptr) std::copy(entries, entries + 256, entries_.begin());
}

HRESULT Palette::SetEntries(DWORD /*flags*/, DWORD start, DWORD count, const PALETTEENTRY* entries) {
  // The count is compared with the room left because start + count could wrap: start 250 allows at
  // most 6. Testing start first keeps 256 - start from wrapping; start 256 with count 0 passes and
  // copies nothing.
  if (entries == nullptr || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  std::copy(entries, entries + count, entries_.begin() + start);
  return DD_OK;
}

HRESULT Palette::GetEntries(DWORD /*flags*/, DWORD start, DWORD count, PALETTEENTRY* entries) const {
  if (entries == nullptr || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
  std::copy(entries_.begin() + start, entries_.begin() + start + count, entries);
  return DD_OK;
}

HRESULT Clipper::SetHWnd(DWORD /*flags*/, HWND hwnd) {
  hwnd_ = hwnd;
  return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* hwnd) const {
  if (hwnd == nullptr) return DDERR_INVALIDPARAMS;
  *hwnd = hwnd_;
  return DD_OK;
}

// ---- Surface

Surface::Surface(std::shared_ptr<detail::Display> display, DWORD caps, int width, int height,
                 const PixelFormat& format)
    : display_(std::move(display)),
      caps_(caps),
      width_(width),
      height_(height),
      format_(format),
      bytes_(format.BytesPerPixel()),
      pitch_((width * format.BytesPerPixel() + 3) / 4 * 4),
      bits_(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(height)),
      lossSeen_(g_surfaceLosses.load()) {}

// A DC still open points into bits_, so it is deleted before the pixels go away.
Surface::~Surface() {
  if (dc_) DeleteDC(dc_);
}

// Loss is noticed here, when a surface is next used. Several losses since the last check count as
// one, and lost_ then stays set until Restore.
bool Surface::CheckLost() {
  const int losses = g_surfaceLosses.load();
  if (losses != lossSeen_) {
    lossSeen_ = losses;
    lost_ = true;
    // The old pixels of a video memory surface are overwritten, so its contents must be drawn
    // again after Restore.
    if (InVideoMemory()) std::fill(bits_.begin(), bits_.end(), kLostFill);
  }
  return lost_;
}

// The surface's own palette wins; otherwise the primary's is borrowed. The pointer belongs to that
// palette, so use it at once and do not store it, as GetDC does.
const PALETTEENTRY* Surface::ColourTable() const {
  if (palette_) return palette_->Entries().data();
  if (const SurfacePtr primary = display_->primary.lock(); primary && primary.get() != this && primary->palette_)
    return primary->palette_->Entries().data();
  return nullptr;
}

void Surface::Present() {
  // Returning early here lets every drawing call end with Present without asking what kind of
  // surface it is.
  if (!IsPrimary()) return;
  frame_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  // Zeroed, so an 8-bit primary with no palette attached shows black.
  std::array<std::uint32_t, 256> lookup{};
  if (format_.IsPaletted() && palette_) {
    const auto& e = palette_->Entries();
    for (std::size_t i = 0; i < 256; ++i) lookup[i] = MakeXrgb(e[i].peRed, e[i].peGreen, e[i].peBlue);
  }
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = Row(y);
    std::uint32_t* out = frame_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    if (format_.IsPaletted()) {
      for (int x = 0; x < width_; ++x) out[x] = lookup[row[x]];
    } else if (bytes_ == 4) {
      // Four-byte pixels already have the XRGB layout; only the unused top byte is cleared.
      for (int x = 0; x < width_; ++x) out[x] = LoadPixel(row + x * 4, 4) & 0x00FFFFFFu;
    } else {
      for (int x = 0; x < width_; ++x) out[x] = UnpackXrgb(format_, LoadPixel(row + x * bytes_, bytes_));
    }
  }
  window::SubmitFrame(frame_, width_, height_);
}

// The caller must have checked the rectangles: srcRect inside src, destRect not empty, and drawn
// inside both destRect and this surface. keyed may be true only when src has a colour key, because
// the key is read without a test.
HRESULT Surface::CopyFrom(const Surface& src, const RECT& srcRect, const RECT& destRect, const RECT& drawn,
                          bool keyed) {
  // Pixels are copied as they are, never converted, so a surface made before a change of colour
  // depth cannot be mixed with one made after it.
  if (src.bytes_ != bytes_ || src.format_ != format_) return DDERR_INVALIDPIXELFORMAT;
  // A blit within one surface reads the pixels as they were before it.
  std::vector<std::uint8_t> snapshot;
  const std::uint8_t* srcBits = src.bits_.data();
  if (&src == this) {
    // The whole surface is copied, which also keeps source and destination from overlapping in the
    // memcpy below.
    snapshot = bits_;
    srcBits = snapshot.data();
  }
  const int sw = srcRect.Width(), sh = srcRect.Height();
  const int dw = destRect.Width(), dh = destRect.Height();
  const DWORD keyLow = keyed ? src.srcKey_->dwColorSpaceLowValue : 0;
  const DWORD keyHigh = keyed ? src.srcKey_->dwColorSpaceHighValue : 0;
  thread_local std::vector<int> columns;  // kept per thread: a blit allocates nothing once grown
  columns.resize(static_cast<std::size_t>(drawn.Width()));
  // Each column is measured from destRect, not from drawn, so a clipped stretch keeps its scale.
  // Stretching 2 pixels to 4 reads source offsets 0, 0, 1, 1. The 64-bit product keeps large sizes
  // from overflowing.
  for (int x = drawn.left; x < drawn.right; ++x)
    columns[static_cast<std::size_t>(x - drawn.left)] =
        srcRect.left + static_cast<int>(static_cast<std::int64_t>(x - destRect.left) * sw / dw);
  // Only the width matters here: rows are picked one at a time below, so a blit stretched in
  // height alone can still copy whole spans.
  const bool unscaled = sw == dw;
  const bool keyedSpan = keyed && unscaled && !g_bGenericBlits.load(std::memory_order_relaxed);
  for (int y = drawn.top; y < drawn.bottom; ++y) {
    // Rows are chosen the same way as columns: 4 source rows drawn into 2 read rows 0 and 2.
    const int sy = srcRect.top + static_cast<int>(static_cast<std::int64_t>(y - destRect.top) * sh / dh);
    const std::uint8_t* in = srcBits + static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.pitch_);
    std::uint8_t* out = Row(y);
    if (!keyed && unscaled) {
      // At equal widths the columns are consecutive, so columns[0] is enough to find the start. It
      // already includes the pixels clipped off on the left.
      std::memcpy(out + drawn.left * bytes_, in + columns[0] * bytes_,
                  static_cast<std::size_t>(drawn.Width()) * static_cast<std::size_t>(bytes_));
      continue;
    }
    if (keyedSpan) {
      CopyKeyedSpanAny(bytes_, in + columns[0] * bytes_, out + drawn.left * bytes_, drawn.Width(), keyLow, keyHigh);
      continue;
    }
    CopyRowAny(bytes_, in, columns.data(), out + drawn.left * bytes_, drawn.Width(), keyed, keyLow, keyHigh);
  }
  return DD_OK;
}

HRESULT Surface::BltFast(int x, int y, const SurfacePtr& src, const RECT* srcRect, DWORD flags) {
  if (!src || (flags & ~(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT)) != 0) return DDERR_INVALIDPARAMS;
  if (CheckLost() || src->CheckLost()) return DDERR_SURFACELOST;
  if (Busy() || src->Busy()) return DDERR_SURFACEBUSY;
  if (clipper_) return DDERR_BLTFASTCANTCLIP;
  const RECT s = srcRect != nullptr ? *srcRect : RECT{0, 0, src->width_, src->height_};
  if (!Inside(s, src->width_, src->height_)) return DDERR_INVALIDRECT;
  const RECT d{x, y, x + s.Width(), y + s.Height()};
  if (!Inside(d, width_, height_)) return DDERR_INVALIDRECT;
  // Asking for a key on a source that has none gives a plain copy, not an error.
  const bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0 && src->srcKey_.has_value();
  // Passing d twice means nothing is clipped, and with equal sizes nothing is scaled.
  const HRESULT hr = CopyFrom(*src, s, d, d, keyed);
  if (SUCCEEDED(hr)) Present();
  return hr;
}

HRESULT Surface::Blt(const RECT* destRect, const SurfacePtr& src, const RECT* srcRect, DWORD flags,
                     const DDBLTFX* fx) {
  if ((flags & ~(DDBLT_COLORFILL | DDBLT_KEYSRC | DDBLT_WAIT)) != 0) return DDERR_INVALIDPARAMS;
  const bool fill = (flags & DDBLT_COLORFILL) != 0;
  // A fill needs the effects structure for its colour and ignores src; a copy needs src and
  // ignores fx.
  if (fill ? fx == nullptr : !src) return DDERR_INVALIDPARAMS;
  if (CheckLost() || (!fill && src->CheckLost())) return DDERR_SURFACELOST;
  if (Busy() || (!fill && src->Busy())) return DDERR_SURFACEBUSY;

  RECT d = destRect != nullptr ? *destRect : RECT{0, 0, width_, height_};
  RECT drawn = d;
  // With a clipper, a given rectangle is in screen coordinates and is moved by the window's client
  // origin: left 120 with the client area at 100 becomes 20. A null rectangle means the whole
  // surface and is not moved.
  if (clipper_ && destRect != nullptr) {
    int ox = 0, oy = 0;
    window::GetClientOrigin(&ox, &oy);
    d = RECT{d.left - ox, d.top - oy, d.right - ox, d.bottom - oy};
    if (IsEmpty(d)) return DDERR_INVALIDRECT;
    // d stays uncut because CopyFrom needs the full rectangle to work out the scale.
    drawn = Intersect(d, RECT{0, 0, width_, height_});
    // A rectangle wholly outside the surface counts as success, with nothing drawn or presented.
    if (IsEmpty(drawn)) return DD_OK;
  } else if (!Inside(d, width_, height_)) {
    return DDERR_INVALIDRECT;
  }

  if (fill) {
    // Keeps only bits that belong to colour channels: in the 555 format a fill of 0xFFFF is stored
    // as 0x7FFF.
    const std::uint32_t mask = format_.IsPaletted() ? 0xFFu : (format_.redMask | format_.greenMask | format_.blueMask);
    const std::uint32_t value = fx->dwFillColor & mask;
    if (g_bGenericBlits.load(std::memory_order_relaxed)) {
      for (int y = drawn.top; y < drawn.bottom; ++y) {
        std::uint8_t* row = Row(y);
        for (int x = drawn.left; x < drawn.right; ++x) StorePixel(row + x * bytes_, bytes_, value);
      }
    } else {
      FillRows(drawn, value);
    }
    Present();
    return DD_OK;
  }
  const RECT s = srcRect != nullptr ? *srcRect : RECT{0, 0, src->width_, src->height_};
  if (!Inside(s, src->width_, src->height_)) return DDERR_INVALIDRECT;
  const bool keyed = (flags & DDBLT_KEYSRC) != 0 && src->srcKey_.has_value();
  const HRESULT hr = CopyFrom(*src, s, d, drawn, keyed);
  if (SUCCEEDED(hr)) Present();
  return hr;
}

// Builds the top row once and copies it to the rest. r must not be empty, because the top row is
// written without a test.
void Surface::FillRows(const RECT& r, std::uint32_t value) {
  std::uint8_t* first = Row(r.top) + r.left * bytes_;
  FillSpanAny(bytes_, first, r.Width(), value);
  const std::size_t span = static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(bytes_);
  for (int y = r.top + 1; y < r.bottom; ++y) std::memcpy(Row(y) + r.left * bytes_, first, span);
}

HRESULT Surface::Flip(const SurfacePtr& targetOverride, DWORD /*flags*/) {
  if (targetOverride || !IsPrimary() || backBuffers_.empty()) return DDERR_NOTFLIPPABLE;
  if (CheckLost()) return DDERR_SURFACELOST;
  // Every buffer is checked before anything moves, so a refused flip leaves the whole chain
  // unchanged.
  for (const SurfacePtr& b : backBuffers_)
    if (b->CheckLost()) return DDERR_SURFACELOST;
  if (Busy()) return DDERR_SURFACEBUSY;
  for (const SurfacePtr& b : backBuffers_)
    if (b->Busy()) return DDERR_SURFACEBUSY;
  window::WaitForVerticalBlank();
  // The front takes the first back buffer's pixels, each back buffer the next one's, the last
  // back buffer the old front's.
  for (const SurfacePtr& b : backBuffers_) bits_.swap(b->bits_);
  Present();
  return DD_OK;
}

HRESULT Surface::Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD /*flags*/, void* /*event*/) {
  if (desc == nullptr) return DDERR_INVALIDPARAMS;
  if (CheckLost()) return DDERR_SURFACELOST;
  if (Busy()) return DDERR_SURFACEBUSY;
  RECT r{0, 0, width_, height_};
  if (rect != nullptr) {
    if (!Inside(*rect, width_, height_)) return DDERR_INVALIDRECT;
    r = *rect;
  }
  // This overwrites the entire descriptor, so the pointer and its flag have to be set afterwards.
  if (const HRESULT hr = GetSurfaceDesc(desc); FAILED(hr)) return hr;
  desc->dwFlags |= DDSD_LPSURFACE;
  // Points at the rectangle's first pixel; the next row is lPitch bytes on, not the rectangle's
  // width.
  desc->lpSurface = Row(r.top) + r.left * bytes_;
  locked_ = true;
  return DD_OK;
}

HRESULT Surface::Unlock(const RECT* /*rect*/) {
  if (!locked_) return DDERR_NOTLOCKED;
  locked_ = false;
  // Pixels written straight into a locked primary reach the screen only here.
  Present();
  return DD_OK;
}

HRESULT Surface::GetDC(HDC* hdc) {
  if (hdc == nullptr) return DDERR_INVALIDPARAMS;
  if (CheckLost()) return DDERR_SURFACELOST;
  if (Busy()) return DDERR_SURFACEBUSY;
  PixelView view;
  // The DC draws directly into the surface's own bytes, so nothing has to be copied back on
  // release.
  view.pixels = bits_.data();
  view.pitch = pitch_;
  view.width = width_;
  view.height = height_;
  view.format = format_;
  // The colours are converted now, so a later palette change does not reach a DC already open.
  // With no palette found, all 256 entries are 0.
  if (format_.IsPaletted()) {
    if (const PALETTEENTRY* table = ColourTable()) view.palette = PaletteFromEntries(std::span(table, 256));
    else view.palette.assign(256, 0);
  }
  const HDC made = CreatePixelDC(view);
  if (!made) return DDERR_CANTCREATEDC;
  dc_ = made;
  *hdc = made;
  return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC hdc) {
  // Only the handle given out by GetDC is accepted, and only once.
  if (!dc_ || hdc != dc_) return DDERR_INVALIDPARAMS;
  DeleteDC(dc_);
  dc_ = HDC{};
  Present();
  return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, const DDCOLORKEY* key) {
  if (flags != DDCKEY_SRCBLT) return DDERR_INVALIDPARAMS;
  // A null key removes the current one, after which keyed blits from this surface copy every
  // pixel.
  if (key == nullptr) srcKey_.reset();
  else srcKey_ = *key;
  return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, DDCOLORKEY* key) const {
  if (flags != DDCKEY_SRCBLT || key == nullptr) return DDERR_INVALIDPARAMS;
  if (!srcKey_) return DDERR_NOTFOUND;
  *key = *srcKey_;
  return DD_OK;
}

HRESULT Surface::SetPalette(const PalettePtr& palette) {
  // Null detaches the palette and is accepted in any format.
  if (palette && !format_.IsPaletted()) return DDERR_INVALIDPIXELFORMAT;
  palette_ = palette;
  return DD_OK;
}

HRESULT Surface::GetPalette(PalettePtr* palette) const {
  if (palette == nullptr) return DDERR_INVALIDPARAMS;
  if (!palette_) return DDERR_NOTFOUND;
  *palette = palette_;
  return DD_OK;
}

HRESULT Surface::SetClipper(const ClipperPtr& clipper) {
  clipper_ = clipper;
  return DD_OK;
}

HRESULT Surface::GetAttachedSurface(const DDSCAPS2* caps, SurfacePtr* surface) {
  if (caps == nullptr || surface == nullptr) return DDERR_INVALIDPARAMS;
  // Only the first back buffer can be reached this way.
  if ((caps->dwCaps & DDSCAPS_BACKBUFFER) == 0 || backBuffers_.empty()) return DDERR_NOTFOUND;
  *surface = backBuffers_.front();
  return DD_OK;
}

HRESULT Surface::IsLost() { return CheckLost() ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
  // Takes in any loss not yet noticed. Without this call, the next use would see the changed count
  // and report the surface lost again straight after restoring.
  CheckLost();
  lost_ = false;
  for (const SurfacePtr& b : backBuffers_) b->Restore();  // a flip chain is restored whole
  return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format) const {
  if (format == nullptr) return DDERR_INVALIDPARAMS;
  *format = ToDdPixelFormat(format_);
  return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* desc) const {
  if (desc == nullptr) return DDERR_INVALIDPARAMS;
  *desc = DDSURFACEDESC2{};
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(width_);
  desc->dwHeight = static_cast<DWORD>(height_);
  // Row bytes rounded up to a multiple of 4: five 16-bit pixels take 10 bytes and give a pitch of
  // 12.
  desc->lPitch = pitch_;
  desc->dwBackBufferCount = static_cast<DWORD>(backBuffers_.size());
  desc->ddpfPixelFormat = ToDdPixelFormat(format_);
  desc->ddsCaps.dwCaps = caps_;
  return DD_OK;
}

// ---- DirectDraw

HRESULT DirectDrawCreateEx(DirectDrawPtr* dd) {
  if (dd == nullptr) return DDERR_INVALIDPARAMS;
  *dd = std::make_shared<DirectDraw>(GetAdapterConfig());
  return DD_OK;
}

unsigned Release(DirectDrawPtr& dd) {
  // Counted before the reference is dropped. Surfaces hold the Display themselves, so those still
  // alive stay usable afterwards.
  const unsigned alive = dd ? dd->LiveObjects() : 0;
  dd.reset();
  return alive;
}

DirectDraw::DirectDraw(const AdapterConfig& config)
    : config_(config), display_(std::make_shared<detail::Display>()) {
  display_->config = config;
  display_->format = FormatForDepth(config, config.desktopBitsPerPixel);
}

DirectDraw::~DirectDraw() = default;

// Each back buffer counts as an object of its own, so a primary with two of them adds three.
unsigned DirectDraw::LiveObjects() const {
  unsigned n = 0;
  for (const auto& w : display_->surfaces) n += w.expired() ? 0 : 1;
  for (const auto& w : display_->others) n += w.expired() ? 0 : 1;
  return n;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  const DWORD known = DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NORMAL | DDSCL_EXCLUSIVE;
  if ((flags & ~known) != 0) return DDERR_INVALIDPARAMS;
  const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
  const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
  const bool normal = (flags & DDSCL_NORMAL) != 0;
  // Two combinations pass: full screen with exclusive and a window, or normal alone.
  // DDSCL_ALLOWREBOOT may be added to either and changes nothing.
  if (fullScreen != exclusive || normal == exclusive || (exclusive && !hwnd)) return DDERR_INVALIDPARAMS;
  // Must run before the flag is overwritten below, since it depends on the old level.
  if (display_->exclusive && !exclusive) RestoreDisplayMode();
  display_->cooperativeLevelSet = true;
  display_->exclusive = exclusive;
  display_->hwnd = hwnd;
  return DD_OK;
}

// Changes only the shared mode. Existing surfaces keep their size and format, and the next ones
// created take the new format.
HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate, DWORD flags) {
  if (!display_->exclusive) return DDERR_NOEXCLUSIVEMODE;
  if (flags != 0 || width < 320 || height < 200 || width > 4096 || height > 4096) return DDERR_INVALIDMODE;
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32) return DDERR_INVALIDMODE;
  // A rate of 0 leaves the choice to the display; otherwise it must be the one rate offered.
  if (refreshRate != 0 && refreshRate != static_cast<DWORD>(window::kRefreshRate)) return DDERR_INVALIDMODE;
  display_->format = FormatForDepth(config_, static_cast<int>(bitsPerPixel));
  display_->width = static_cast<int>(width);
  display_->height = static_cast<int>(height);
  return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
  display_->format = FormatForDepth(config_, config_.desktopBitsPerPixel);
  display_->width = window::kClientWidth;
  display_->height = window::kClientHeight;
  return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC2* desc) const {
  if (desc == nullptr) return DDERR_INVALIDPARAMS;
  *desc = DDSURFACEDESC2{};
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc->dwWidth = static_cast<DWORD>(display_->width);
  desc->dwHeight = static_cast<DWORD>(display_->height);
  desc->ddpfPixelFormat = ToDdPixelFormat(display_->format);
  return DD_OK;
}

// A primary takes its size from the mode, while an offscreen surface takes it from desc. Both use
// the mode's pixel format; any format in desc is not read.
HRESULT DirectDraw::CreateSurface(DDSURFACEDESC2* desc, SurfacePtr* surface) {
  if (desc == nullptr || surface == nullptr || (desc->dwFlags & DDSD_CAPS) == 0) return DDERR_INVALIDPARAMS;
  detail::Display& d = *display_;
  const DWORD caps = desc->ddsCaps.dwCaps;
  // The comparison keeps the unsigned subtraction from wrapping to a huge amount of free memory.
  const std::size_t freeVideo = config_.videoMemory > VideoBytesInUse(d) ? config_.videoMemory - VideoBytesInUse(d) : 0;
  auto fits = [&](int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
               static_cast<std::size_t>(d.format.BytesPerPixel()) <= freeVideo;
  };

  if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
    if (!d.cooperativeLevelSet) return DDERR_NOCOOPERATIVELEVELSET;
    if (!d.primary.expired()) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    const bool chain = (caps & DDSCAPS_FLIP) != 0;
    DWORD backBuffers = 0;
    if (chain) {
      if (!d.exclusive) return DDERR_NOEXCLUSIVEMODE;
      if ((caps & DDSCAPS_COMPLEX) == 0 || (desc->dwFlags & DDSD_BACKBUFFERCOUNT) == 0) return DDERR_INVALIDPARAMS;
      backBuffers = desc->dwBackBufferCount;
      if (backBuffers < 1 || backBuffers > 3) return DDERR_INVALIDPARAMS;
    }
    // The chain is measured as one tall surface: 640 x 480 at 16 bits with one back buffer needs
    // 640 x 960 x 2 = 1228800 bytes.
    if (!fits(d.width, d.height * static_cast<int>(backBuffers + 1))) return DDERR_OUTOFVIDEOMEMORY;
    const DWORD chainCaps = chain ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0;
    auto primary = std::make_shared<Surface>(
        display_, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY | chainCaps | (chain ? DDSCAPS_FRONTBUFFER : 0),
        d.width, d.height, d.format);
    for (DWORD i = 0; i < backBuffers; ++i) {
      auto back = std::make_shared<Surface>(display_, DDSCAPS_BACKBUFFER | DDSCAPS_VIDEOMEMORY | chainCaps,
                                            d.width, d.height, d.format);
      // The list only watches the back buffer; the primary's own vector is what keeps it alive.
      d.surfaces.push_back(back);
      primary->backBuffers_.push_back(std::move(back));
    }
    d.surfaces.push_back(primary);
    d.primary = primary;
    *surface = std::move(primary);
    return DD_OK;
  }

  if ((caps & DDSCAPS_OFFSCREENPLAIN) == 0) return DDERR_INVALIDPARAMS;
  if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  // Checked while still unsigned, because a huge size could turn negative when cast to int.
  if (desc->dwWidth == 0 || desc->dwHeight == 0 || desc->dwWidth > kMaxSurfaceSide ||
      desc->dwHeight > kMaxSurfaceSide)
    return DDERR_INVALIDPARAMS;
  const int w = static_cast<int>(desc->dwWidth), h = static_cast<int>(desc->dwHeight);
  if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(d.format.BytesPerPixel()) >
      kMaxSurfaceBytes)
    return DDERR_INVALIDPARAMS;
  const bool system = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
  // System memory surfaces skip both tests, as they use none of the video memory.
  if (!system && (g_outOfVideoMemory.load() || !fits(w, h))) return DDERR_OUTOFVIDEOMEMORY;
  auto made = std::make_shared<Surface>(
      display_, DDSCAPS_OFFSCREENPLAIN | (system ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY), w, h, d.format);
  d.surfaces.push_back(made);
  *surface = std::move(made);
  return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, const PALETTEENTRY* entries, PalettePtr* palette) {
  // entries must hold 256 colours, since the palette copies that many.
  if (palette == nullptr || entries == nullptr || (flags & DDPCAPS_8BIT) == 0) return DDERR_INVALIDPARAMS;
  auto made = std::make_shared<Palette>(flags, entries);
  // Clearing expired entries at each creation keeps the list from growing without end.
  std::erase_if(display_->others, [](const std::weak_ptr<void>& w) { return w.expired(); });
  display_->others.push_back(made);
  *palette = std::move(made);
  return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD flags, ClipperPtr* clipper) {
  if (clipper == nullptr || flags != 0) return DDERR_INVALIDPARAMS;
  auto made = std::make_shared<Clipper>();
  std::erase_if(display_->others, [](const std::weak_ptr<void>& w) { return w.expired(); });
  display_->others.push_back(made);
  *clipper = std::move(made);
  return DD_OK;
}

HRESULT DirectDraw::WaitForVerticalBlank(DWORD flags, void* /*event*/) {
  if (flags != DDWAITVB_BLOCKBEGIN) return DDERR_INVALIDPARAMS;
  window::WaitForVerticalBlank();
  return DD_OK;
}

HRESULT DirectDraw::GetMonitorFrequency(DWORD* hz) const {
  if (hz == nullptr) return DDERR_INVALIDPARAMS;
  *hz = static_cast<DWORD>(window::kRefreshRate);
  return DD_OK;
}

// The requested caps make no difference. Either result may be left null, but not both, and free
// memory stops at 0 when more is in use than configured.
HRESULT DirectDraw::GetAvailableVidMem(const DDSCAPS2* /*caps*/, DWORD* total, DWORD* free) const {
  if (total == nullptr && free == nullptr) return DDERR_INVALIDPARAMS;
  const std::size_t used = VideoBytesInUse(*display_);
  if (total != nullptr) *total = config_.videoMemory;
  if (free != nullptr) *free = used >= config_.videoMemory ? 0 : static_cast<DWORD>(config_.videoMemory - used);
  return DD_OK;
}

HRESULT DirectDraw::FlipToGDISurface() { return display_->exclusive ? DD_OK : DDERR_NOEXCLUSIVEMODE; }

}  // namespace plat::dd
