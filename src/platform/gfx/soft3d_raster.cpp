#include "platform/gfx/soft3d_raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QM_WIDE_LOOPS 1  // AVX2 loops, taken only where the processor has AVX2
#else
#define QM_WIDE_LOOPS 0
#endif

namespace plat::d3d::raster {
namespace {

std::atomic<bool> g_bGenericPipeline{false};
std::atomic<bool> g_bWideLoops{true};

// True when the AVX2 loops may run: allowed, and the processor has them.
bool UseWideLoops() {
#if QM_WIDE_LOOPS
  static const bool bHasAvx2 = __builtin_cpu_supports("avx2") != 0;
  return bHasAvx2 && g_bWideLoops.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

// Vertex positions snap to 1/256 pixel, so edge functions are exact integers.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixel = std::int64_t{1} << kSubpixelBits;
// Vertices farther out are not drawn (keeps the edge products inside 64 bits).
constexpr double kMaxCoordinate = 1 << 20;
// Texel positions that fall exactly on a texel edge (a 2:1 reduction) go to the texel after it.
constexpr double kTexelBias = 1.0 / 65536;

// x / 255 rounded to nearest, exact for 0 <= x <= 255 x 255.
inline int Div255(int x) {
  const int t = x + 128;
  return (t + (t >> 8)) >> 8;
}
inline std::uint32_t Expand5(std::uint32_t v) { return v << 3 | v >> 2; }
inline std::uint32_t Expand6(std::uint32_t v) { return v << 2 | v >> 4; }

inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
inline std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

template <D3DFORMAT F>
inline std::uint32_t Load(const std::uint8_t* p) {
  if constexpr (F == D3DFMT_A8R8G8B8 || F == D3DFMT_X8R8G8B8) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (F == D3DFMT_X8R8G8B8) v |= 0xFF000000u;
    return v;
  } else if constexpr (F == D3DFMT_R5G6B5) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0] | p[1] << 8);
    return 0xFF000000u | Expand5(v >> 11) << 16 | Expand6(v >> 5 & 63) << 8 | Expand5(v & 31);
  } else {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0] | p[1] << 8);
    return ((v & 0x8000) ? 0xFF000000u : 0u) | Expand5(v >> 10 & 31) << 16 |
           Expand5(v >> 5 & 31) << 8 | Expand5(v & 31);
  }
}

template <D3DFORMAT F>
inline void Store(std::uint8_t* p, std::uint32_t c) {
  if constexpr (F == D3DFMT_A8R8G8B8) {
    std::memcpy(p, &c, 4);
  } else if constexpr (F == D3DFMT_X8R8G8B8) {
    const std::uint32_t opaque = c | 0xFF000000u;  // the unused byte reads back as opaque
    std::memcpy(p, &opaque, 4);
  } else {
    std::uint32_t v;
    if constexpr (F == D3DFMT_R5G6B5) {
      v = (c >> 19 & 31) << 11 | (c >> 10 & 63) << 5 | (c >> 3 & 31);
    } else {
      v = (c >> 31) << 15 | (c >> 19 & 31) << 10 | (c >> 11 & 31) << 5 | (c >> 3 & 31);
    }
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
}

constexpr int BytesOf(D3DFORMAT f) { return (f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8) ? 4 : 2; }
template <D3DFORMAT F>
constexpr int kBytes = BytesOf(F);

inline int Channel(std::uint32_t c, int shift) { return static_cast<int>(c >> shift & 255); }
inline std::uint32_t MakeArgb(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 |
         static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

int BlendFactor(DWORD blend, int srcAlpha) {
  switch (blend) {
    case D3DBLEND_ZERO: return 0;
    case D3DBLEND_SRCALPHA: return srcAlpha;
    case D3DBLEND_INVSRCALPHA: return 255 - srcAlpha;
    default: return 255;  // D3DBLEND_ONE
  }
}

// Texture stage 0.
class Combiner {
 public:
  explicit Combiner(const Pipeline& p) : p_(p) {}

  std::uint32_t operator()(std::uint32_t tex, std::uint32_t diffuse) const {
    const std::uint32_t c1 = Arg(p_.colorArg1, tex, diffuse);
    const std::uint32_t c2 = Arg(p_.colorArg2, tex, diffuse);
    const std::uint32_t a1 = Arg(p_.alphaArg1, tex, diffuse);
    const std::uint32_t a2 = Arg(p_.alphaArg2, tex, diffuse);
    const int f = Channel(p_.textureFactor, 24);
    const int r = Op(p_.colorOp, Channel(c1, 16), Channel(c2, 16), f, Channel(diffuse, 16));
    const int g = Op(p_.colorOp, Channel(c1, 8), Channel(c2, 8), f, Channel(diffuse, 8));
    const int b = Op(p_.colorOp, Channel(c1, 0), Channel(c2, 0), f, Channel(diffuse, 0));
    const int a = Op(p_.alphaOp, Channel(a1, 24), Channel(a2, 24), f, Channel(diffuse, 24));
    return MakeArgb(a, r, g, b);
  }

 private:
  std::uint32_t Arg(DWORD arg, std::uint32_t tex, std::uint32_t diffuse) const {
    switch (arg & 0x0F) {
      case D3DTA_TEXTURE: return tex;
      case D3DTA_TFACTOR: return p_.textureFactor;
      default: return diffuse;  // DIFFUSE, and CURRENT at stage 0
    }
  }
  static int Op(DWORD op, int a1, int a2, int f, int current) {
    switch (op) {
      case D3DTOP_SELECTARG1: return a1;
      case D3DTOP_SELECTARG2: return a2;
      case D3DTOP_MODULATE: return Div255(a1 * a2);
      case D3DTOP_ADD: return std::min(a1 + a2, 255);
      case D3DTOP_SUBTRACT: return std::max(a1 - a2, 0);
      case D3DTOP_BLENDFACTORALPHA: return Div255(a1 * f + a2 * (255 - f));
      default: return current;  // DISABLE passes the diffuse colour on
    }
  }
  Pipeline p_;
};

bool UsesArg1(DWORD op) { return op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG2; }
bool UsesArg2(DWORD op) { return op != D3DTOP_DISABLE && op != D3DTOP_SELECTARG1; }
bool IsTextureArg(DWORD arg) { return (arg & 0x0F) == D3DTA_TEXTURE; }

bool UsesTexture(const Pipeline& p) {
  return (UsesArg1(p.colorOp) && IsTextureArg(p.colorArg1)) ||
         (UsesArg2(p.colorOp) && IsTextureArg(p.colorArg2)) ||
         (UsesArg1(p.alphaOp) && IsTextureArg(p.alphaArg1)) ||
         (UsesArg2(p.alphaOp) && IsTextureArg(p.alphaArg2));
}

// The argument's value when it does not depend on the texture.
std::uint32_t FixedArg(const Pipeline& p, DWORD arg, std::uint32_t diffuse) {
  return (arg & 0x0F) == D3DTA_TFACTOR ? p.textureFactor : diffuse;
}

// True when the stage's result is the texel itself for this diffuse colour.
bool PassesTexel(const Pipeline& p, std::uint32_t diffuse) {
  auto passes = [&](DWORD op, DWORD arg1, DWORD arg2, std::uint32_t whiteMask) {
    if (op == D3DTOP_SELECTARG1) return IsTextureArg(arg1);
    if (op == D3DTOP_SELECTARG2) return IsTextureArg(arg2);
    if (op == D3DTOP_MODULATE) {
      if (IsTextureArg(arg1) && !IsTextureArg(arg2))
        return (FixedArg(p, arg2, diffuse) & whiteMask) == whiteMask;
      if (IsTextureArg(arg2) && !IsTextureArg(arg1))
        return (FixedArg(p, arg1, diffuse) & whiteMask) == whiteMask;
    }
    return false;
  };
  return passes(p.colorOp, p.colorArg1, p.colorArg2, 0x00FFFFFFu) &&
         passes(p.alphaOp, p.alphaArg1, p.alphaArg2, 0xFF000000u);
}

std::uint32_t LoadTexel(const TextureSampler& t, int x, int y) {
  const std::uint8_t* p = t.bits + static_cast<std::ptrdiff_t>(y) * t.pitch;
  return t.format == D3DFMT_A1R5G5B5 ? Load<D3DFMT_A1R5G5B5>(p + x * 2)
         : t.format == D3DFMT_R5G6B5 ? Load<D3DFMT_R5G6B5>(p + x * 2)
         : t.format == D3DFMT_X8R8G8B8 ? Load<D3DFMT_X8R8G8B8>(p + x * 4)
                                        : Load<D3DFMT_A8R8G8B8>(p + x * 4);
}

template <D3DFORMAT F>
void Gather(const std::uint8_t* texRow, const int* columns, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) out[i] = Load<F>(texRow + columns[i] * BytesOf(F));
}

void GatherTexels(D3DFORMAT format, const std::uint8_t* texRow, const int* columns, int n, std::uint32_t* out) {
  switch (format) {
    case D3DFMT_A1R5G5B5: Gather<D3DFMT_A1R5G5B5>(texRow, columns, n, out); break;
    case D3DFMT_R5G6B5: Gather<D3DFMT_R5G6B5>(texRow, columns, n, out); break;
    case D3DFMT_X8R8G8B8: Gather<D3DFMT_X8R8G8B8>(texRow, columns, n, out); break;
    default: Gather<D3DFMT_A8R8G8B8>(texRow, columns, n, out); break;
  }
}

int WrapTexel(double coordinate, int size) {
  if (!std::isfinite(coordinate)) return 0;
  const double x = coordinate * size + kTexelBias;
  if (x >= 0 && x < size) return static_cast<int>(x);  // inside: truncation is the floor, no division
  const double t = std::floor(x);
  if (t > 1e15 || t < -1e15) return 0;
  std::int64_t i = static_cast<std::int64_t>(t) % size;
  if (i < 0) i += size;
  return static_cast<int>(i);
}

// WrapTexel(base + (first + i x step) x delta, size) for i below n, into out: one pass without a
// branch while every position falls inside the texture (the integers stay exact in doubles), the
// general function only for a run that leaves it.
void WrapTexelRun(double base, std::int64_t first, std::int64_t step, double delta, int size, int n, int* out) {
  const double from = static_cast<double>(first), by = static_cast<double>(step), limit = size;
  auto position = [&](double i) { return (base + (from + i * by) * delta) * limit + kTexelBias; };
  bool inside = true;
  int i = 0;
#if defined(__SSE2__)
  // Two at a time, the same operations in the same order; a truncation outside the int range
  // gives the indefinite value, which the fallback below replaces.
  const __m128d vBase = _mm_set1_pd(base), vFrom = _mm_set1_pd(from), vBy = _mm_set1_pd(by);
  const __m128d vDelta = _mm_set1_pd(delta), vLimit = _mm_set1_pd(limit), vBias = _mm_set1_pd(kTexelBias);
  const __m128d zero = _mm_setzero_pd();
  __m128d ok = _mm_cmpeq_pd(zero, zero);
  for (; i + 2 <= n; i += 2) {
    const __m128d index = _mm_cvtepi32_pd(_mm_set_epi32(0, 0, i + 1, i));
    const __m128d x = _mm_add_pd(
        _mm_mul_pd(_mm_add_pd(vBase, _mm_mul_pd(_mm_add_pd(vFrom, _mm_mul_pd(index, vBy)), vDelta)), vLimit), vBias);
    ok = _mm_and_pd(ok, _mm_and_pd(_mm_cmpge_pd(x, zero), _mm_cmplt_pd(x, vLimit)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvttpd_epi32(x));
  }
  inside = _mm_movemask_pd(ok) == 3;
#endif
  for (; i < n; ++i) {
    const double x = position(i);
    const bool in = x >= 0 && x < limit;
    inside = inside && in;
    out[i] = in ? static_cast<int>(x) : 0;
  }
  if (inside) return;
  for (i = 0; i < n; ++i) out[i] = WrapTexel(base + (from + static_cast<double>(i) * by) * delta, size);
}

// The last texel runs worked out (columns of a quad's pixels, rows of its lines), by their
// arguments: sprites and blocks drawn again and again from the same cells of a sheet find theirs
// here. WrapTexelRun is a pure function of its arguments, so a run found is the run it would give.
class TexelRunCache {
 public:
  struct Run {
    const int* texels = nullptr;
    bool consecutive = false;  // texels[i] == texels[0] + i for every i
  };

  Run Find(double base, std::int64_t first, std::int64_t step, double delta, int size, int n) {
    const Key key{Bits(base), Bits(delta), first, step, size, n};
    if (n > kLongest) {
      long_.resize(static_cast<std::size_t>(n));
      WrapTexelRun(base, first, step, delta, size, n, long_.data());
      return {long_.data(), Consecutive(long_.data(), n)};
    }
    if (slots_.empty()) slots_.resize(kSlots);
    Slot& slot = slots_[Hash(key) % kSlots];
    if (!slot.used || !(slot.key == key)) {
      WrapTexelRun(base, first, step, delta, size, n, slot.texels);
      slot.key = key;
      slot.used = true;
      slot.consecutive = Consecutive(slot.texels, n);
    }
    return {slot.texels, slot.consecutive};
  }

 private:
  static constexpr int kLongest = 128;
  static constexpr std::size_t kSlots = 64;
  struct Key {
    std::uint64_t base, delta;
    std::int64_t first, step;
    int size, n;
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key{};
    bool used = false;
    bool consecutive = false;
    int texels[kLongest] = {};
  };
  static std::uint64_t Bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  }
  static std::size_t Hash(const Key& k) {
    std::uint64_t h = k.base * 0x9E3779B97F4A7C15u;
    for (const std::uint64_t v : {k.delta, static_cast<std::uint64_t>(k.first), static_cast<std::uint64_t>(k.step),
                                  static_cast<std::uint64_t>(k.size), static_cast<std::uint64_t>(k.n)})
      h = (h ^ v) * 0x100000001B3u + (h >> 29);
    return static_cast<std::size_t>(h >> 32);
  }
  static bool Consecutive(const int* t, int n) {
    bool yes = true;
    for (int i = 0; i < n; ++i) yes = yes && t[i] == t[0] + i;
    return yes;
  }
  std::vector<Slot> slots_;
  std::vector<int> long_;
};

// Blends (or writes) a run of source colours into one row of the target.
template <D3DFORMAT F>
void WriteRun(std::uint8_t* dst, const std::uint32_t* src, int n, const Pipeline& p) {
  constexpr int kB = kBytes<F>;
  if (!p.alphaBlend) {
    for (int i = 0; i < n; ++i) Store<F>(dst + i * kB, src[i]);
    return;
  }
  if (p.srcBlend == D3DBLEND_SRCALPHA && p.destBlend == D3DBLEND_INVSRCALPHA) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t s = src[i];
      const int a = static_cast<int>(s >> 24);
      if (a == 0) continue;  // leaves every channel of the destination, alpha included
      if (a == 255) {
        Store<F>(dst + i * kB, s);
        continue;
      }
      const std::uint32_t d = Load<F>(dst + i * kB);
      const int ia = 255 - a;
      Store<F>(dst + i * kB, MakeArgb(Div255(a * a + Channel(d, 24) * ia),
                                      Div255(Channel(s, 16) * a + Channel(d, 16) * ia),
                                      Div255(Channel(s, 8) * a + Channel(d, 8) * ia),
                                      Div255(Channel(s, 0) * a + Channel(d, 0) * ia)));
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    const std::uint32_t s = src[i];
    const std::uint32_t d = Load<F>(dst + i * kB);
    const int sa = static_cast<int>(s >> 24);
    const int fs = BlendFactor(p.srcBlend, sa);
    const int fd = BlendFactor(p.destBlend, sa);
    auto mix = [&](int shift) { return std::min(255, (Channel(s, shift) * fs + Channel(d, shift) * fd + 127) / 255); };
    Store<F>(dst + i * kB, MakeArgb(mix(24), mix(16), mix(8), mix(0)));
  }
}

#if defined(__SSE2__)
// Four pixels of 8-bit channels blended as Div255(s + d * ia) per channel, with `s` the source's
// share per channel (16-bit lanes) and `ia` the destination's weight: the scalar arithmetic, exact
// in unsigned 16-bit lanes since every sum stays at most 255 x 255 + 255.
inline __m128i BlendShares(__m128i d, __m128i sLo, __m128i sHi, __m128i iaLo, __m128i iaHi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  __m128i lo = _mm_add_epi16(_mm_add_epi16(sLo, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), iaLo)), half);
  __m128i hi = _mm_add_epi16(_mm_add_epi16(sHi, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), iaHi)), half);
  // (t + (t >> 8)) >> 8 equals (t * 257) >> 16 for every 16-bit t
  const __m128i by257 = _mm_set1_epi16(257);
  lo = _mm_mulhi_epu16(lo, by257);
  hi = _mm_mulhi_epu16(hi, by257);
  return _mm_packus_epi16(lo, hi);
}

// BlendConstant for the 32-bit targets, four pixels at a time; returns the pixels done.
template <D3DFORMAT F>
int BlendConstantRow32(std::uint8_t* dst, int n, std::uint32_t s) {
  const int a = static_cast<int>(s >> 24), ia = 255 - a;
  const __m128i opaque = _mm_set1_epi32(F == D3DFMT_X8R8G8B8 ? static_cast<int>(0xFF000000u) : 0);
  const __m128i share = _mm_set_epi16(static_cast<short>(a * a), static_cast<short>(Channel(s, 16) * a),
                                      static_cast<short>(Channel(s, 8) * a), static_cast<short>(Channel(s, 0) * a),
                                      static_cast<short>(a * a), static_cast<short>(Channel(s, 16) * a),
                                      static_cast<short>(Channel(s, 8) * a), static_cast<short>(Channel(s, 0) * a));
  const __m128i weight = _mm_set1_epi16(static_cast<short>(ia));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    auto* p = reinterpret_cast<__m128i*>(dst + i * 4);
    const __m128i d = _mm_loadu_si128(p);
    _mm_storeu_si128(p, _mm_or_si128(BlendShares(d, share, share, weight, weight), opaque));
  }
  return i;
}

// 1:1 A8R8G8B8 texels over a 32-bit target (SRCALPHA, INVSRCALPHA), four at a time: transparent
// groups are skipped, opaque ones copied, groups of both merged with the destination, the rest
// blended with the destination kept under alpha 0.
template <D3DFORMAT F>
inline void BlendTexels4(std::uint8_t* dst, __m128i s) {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i opaque = F == D3DFMT_X8R8G8B8 ? alphaMask : _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  const __m128i sa = _mm_and_si128(s, alphaMask);
  const __m128i empty = _mm_cmpeq_epi32(sa, zero);
  if (_mm_movemask_epi8(empty) == 0xFFFF) return;
  auto* p = reinterpret_cast<__m128i*>(dst);
  const __m128i solid = _mm_cmpeq_epi32(sa, alphaMask);
  if (_mm_movemask_epi8(solid) == 0xFFFF) {
    _mm_storeu_si128(p, _mm_or_si128(s, opaque));
    return;
  }
  const __m128i d = _mm_loadu_si128(p);
  if (_mm_movemask_epi8(_mm_or_si128(empty, solid)) == 0xFFFF) {  // only transparent and opaque texels
    _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, _mm_or_si128(s, opaque))));
    return;
  }
  __m128i a = _mm_srli_epi32(s, 24);
  a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
  a = _mm_or_si128(a, _mm_slli_epi32(a, 16));  // alpha in every channel
  const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
  const __m128i sLo = _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), aLo);
  const __m128i sHi = _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), aHi);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i out =
      _mm_or_si128(BlendShares(d, sLo, sHi, _mm_sub_epi16(full, aLo), _mm_sub_epi16(full, aHi)), opaque);
  _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, out)));
}

// The row, eight texels at a time: groups of only transparent and opaque texels (keyed sprites)
// take the destination or the texel lane by lane without a branch on the pattern; groups with a
// partial alpha go through BlendTexels4. Returns the pixels done.
template <D3DFORMAT F>
int BlendTexelsRow32(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i opaque = F == D3DFMT_X8R8G8B8 ? alphaMask : _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  auto select = [&](std::uint8_t* to, __m128i s, __m128i empty) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_or_si128(_mm_and_si128(empty, d), _mm_andnot_si128(empty, _mm_or_si128(s, opaque))));
  };
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4 + 16));
    const __m128i sa0 = _mm_and_si128(s0, alphaMask), sa1 = _mm_and_si128(s1, alphaMask);
    const __m128i e0 = _mm_cmpeq_epi32(sa0, zero), e1 = _mm_cmpeq_epi32(sa1, zero);
    const __m128i binary = _mm_and_si128(_mm_or_si128(e0, _mm_cmpeq_epi32(sa0, alphaMask)),
                                         _mm_or_si128(e1, _mm_cmpeq_epi32(sa1, alphaMask)));
    if (_mm_movemask_epi8(binary) != 0xFFFF) {
      BlendTexels4<F>(dst + i * 4, s0);
      BlendTexels4<F>(dst + i * 4 + 16, s1);
      continue;
    }
    select(dst + i * 4, s0, e0);
    select(dst + i * 4 + 16, s1, e1);
  }
  for (; i + 4 <= n; i += 4) BlendTexels4<F>(dst + i * 4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4)));
  return i;
}

#if QM_WIDE_LOOPS
// BlendConstantRow32 eight pixels to a register (the unpacking and packing stay inside each
// 128-bit half, so the pixels keep their order); returns the pixels done.
template <D3DFORMAT F>
__attribute__((target("avx2"))) int BlendConstantRow32Wide(std::uint8_t* dst, int n, std::uint32_t s) {
  const int a = static_cast<int>(s >> 24), ia = 255 - a;
  // The source's share with the rounding half added: every sum stays below 65536.
  auto share = [&](int c) { return static_cast<std::uint64_t>(c * a + 128); };
  const __m256i shares = _mm256_set1_epi64x(static_cast<long long>(
      share(Channel(s, 0)) | share(Channel(s, 8)) << 16 | share(Channel(s, 16)) << 32 | share(a) << 48));
  const __m256i opaque = _mm256_set1_epi32(F == D3DFMT_X8R8G8B8 ? static_cast<int>(0xFF000000u) : 0);
  const __m256i weight = _mm256_set1_epi16(static_cast<short>(ia));
  const __m256i by257 = _mm256_set1_epi16(257);
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* p = reinterpret_cast<__m256i*>(dst + i * 4);
    const __m256i d = _mm256_loadu_si256(p);
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), weight), shares);
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), weight), shares);
    const __m256i out = _mm256_packus_epi16(_mm256_mulhi_epu16(lo, by257), _mm256_mulhi_epu16(hi, by257));
    _mm256_storeu_si256(p, _mm256_or_si256(out, opaque));
  }
  return i;
}
#endif
#endif

#if defined(__SSE2__)
// BlendConstant for the 16-bit targets, eight pixels at a time: each field widened as Load widens
// it, blended as Div255(share + field x ia) (exact in unsigned 16-bit lanes, as in BlendShares)
// and narrowed as Store narrows it; the alpha bit is one of the two results `alphaBits` holds.
// Returns the pixels done.
template <D3DFORMAT F>
int BlendConstantRow16(std::uint8_t* dst, int n, std::uint32_t s, const std::uint16_t (&alphaBits)[2]) {
  constexpr bool k565 = F == D3DFMT_R5G6B5;
  const int a = static_cast<int>(s >> 24), ia = 255 - a;
  const __m128i weight = _mm_set1_epi16(static_cast<short>(ia));
  const __m128i by257 = _mm_set1_epi16(257);
  auto share = [&](int c) { return _mm_set1_epi16(static_cast<short>(c * a + 128)); };
  const __m128i shareR = share(Channel(s, 16)), shareG = share(Channel(s, 8)), shareB = share(Channel(s, 0));
  const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
  const __m128i alpha0 = _mm_set1_epi16(static_cast<short>(alphaBits[0]));
  const __m128i alpha1 = _mm_set1_epi16(static_cast<short>(alphaBits[1]));
  auto expand5 = [](__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2)); };
  auto blend = [&](__m128i c, __m128i sh) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(c, weight), sh), by257);
  };
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    auto* p = reinterpret_cast<__m128i*>(dst + i * 2);
    const __m128i v = _mm_loadu_si128(p);
    __m128i out;
    if constexpr (k565) {
      const __m128i g6 = _mm_and_si128(_mm_srli_epi16(v, 5), six);
      const __m128i r = blend(expand5(_mm_srli_epi16(v, 11)), shareR);
      const __m128i g = blend(_mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4)), shareG);
      const __m128i b = blend(expand5(_mm_and_si128(v, five)), shareB);
      out = _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11), _mm_slli_epi16(_mm_srli_epi16(g, 2), 5));
      out = _mm_or_si128(out, _mm_srli_epi16(b, 3));
    } else {
      const __m128i r = blend(expand5(_mm_and_si128(_mm_srli_epi16(v, 10), five)), shareR);
      const __m128i g = blend(expand5(_mm_and_si128(_mm_srli_epi16(v, 5), five)), shareG);
      const __m128i b = blend(expand5(_mm_and_si128(v, five)), shareB);
      const __m128i set = _mm_srai_epi16(v, 15);
      const __m128i alpha = _mm_or_si128(_mm_and_si128(set, alpha1), _mm_andnot_si128(set, alpha0));
      out = _mm_or_si128(_mm_or_si128(alpha, _mm_slli_epi16(_mm_srli_epi16(r, 3), 10)),
                         _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(g, 3), 5), _mm_srli_epi16(b, 3)));
    }
    _mm_storeu_si128(p, out);
  }
  return i;
}
#endif

// One colour over a rectangle with the usual alpha blending (the fades): WriteRun's arithmetic
// with the source's share worked out once.
template <D3DFORMAT F>
void BlendConstant(const PixelTarget& t, int x0, int x1, int y0, int y1, std::uint32_t s) {
  constexpr int kB = kBytes<F>;
  const int a = static_cast<int>(s >> 24);
  if (a == 0) return;
  const int ia = 255 - a;
  const int sa = a * a, sr = Channel(s, 16) * a, sg = Channel(s, 8) * a, sb = Channel(s, 0) * a;
  if constexpr (kB == 2) {
    // Each field of the result depends on the same field of the pixel alone: one table per field,
    // built from the pixel arithmetic below (a pixel without an alpha field reads as opaque).
    constexpr bool k565 = F == D3DFMT_R5G6B5;
    constexpr int kRedShift = k565 ? 11 : 10, kGreenBits = k565 ? 6 : 5;
    std::uint16_t red[32], green[64], blue[32], alpha[2];
    for (std::uint32_t v = 0; v < 32; ++v) {
      const int c = static_cast<int>(Expand5(v));
      red[v] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(Div255(sr + c * ia)) >> 3 << kRedShift);
      blue[v] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(Div255(sb + c * ia)) >> 3);
    }
    for (std::uint32_t v = 0; v < (1u << kGreenBits); ++v) {
      const int g = static_cast<int>(k565 ? Expand6(v) : Expand5(v));
      green[v] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(Div255(sg + g * ia)) >> (8 - kGreenBits) << 5);
    }
    for (int bit = 0; bit < 2; ++bit)
      alpha[bit] = static_cast<std::uint16_t>(k565 ? 0 : (Div255(sa + (bit ? 255 : 0) * ia) >> 7) << 15);
    for (int y = y0; y < y1; ++y) {
      std::uint8_t* dst = t.bits + static_cast<std::ptrdiff_t>(y) * t.pitch + x0 * kB;
      int i = 0;
#if defined(__SSE2__)
      i = BlendConstantRow16<F>(dst, x1 - x0, s, alpha);
#endif
      for (; i < x1 - x0; ++i) {
        const unsigned v = static_cast<unsigned>(dst[i * 2] | dst[i * 2 + 1] << 8);
        const unsigned out = k565 ? red[v >> 11] | green[v >> 5 & 63] | blue[v & 31]
                                  : alpha[v >> 15] | red[v >> 10 & 31] | green[v >> 5 & 31] | blue[v & 31];
        dst[i * 2] = static_cast<std::uint8_t>(out);
        dst[i * 2 + 1] = static_cast<std::uint8_t>(out >> 8);
      }
    }
    return;
  }
  [[maybe_unused]] const bool wide = UseWideLoops();
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* dst = t.bits + static_cast<std::ptrdiff_t>(y) * t.pitch + x0 * kB;
    int i = 0;
#if defined(__SSE2__)
    if constexpr (kB == 4) {
#if QM_WIDE_LOOPS
      if (wide) i = BlendConstantRow32Wide<F>(dst, x1 - x0, s);
#endif
      i += BlendConstantRow32<F>(dst + i * 4, x1 - x0 - i, s);
    }
#endif
    for (; i < x1 - x0; ++i) {
      if (a == 255) {
        Store<F>(dst + i * kB, s);
        continue;
      }
      const std::uint32_t d = Load<F>(dst + i * kB);
      Store<F>(dst + i * kB, MakeArgb(Div255(sa + Channel(d, 24) * ia), Div255(sr + Channel(d, 16) * ia),
                                      Div255(sg + Channel(d, 8) * ia), Div255(sb + Channel(d, 0) * ia)));
    }
  }
}

// False when the format has no constant-blend loop.
bool BlendConstantAny(const PixelTarget& t, int x0, int x1, int y0, int y1, std::uint32_t s) {
  switch (t.format) {
    case D3DFMT_A8R8G8B8: BlendConstant<D3DFMT_A8R8G8B8>(t, x0, x1, y0, y1, s); return true;
    case D3DFMT_X8R8G8B8: BlendConstant<D3DFMT_X8R8G8B8>(t, x0, x1, y0, y1, s); return true;
    case D3DFMT_R5G6B5: BlendConstant<D3DFMT_R5G6B5>(t, x0, x1, y0, y1, s); return true;
    case D3DFMT_A1R5G5B5: BlendConstant<D3DFMT_A1R5G5B5>(t, x0, x1, y0, y1, s); return true;
    default: return false;
  }
}

void WriteRunAny(const PixelTarget& t, int x, int y, const std::uint32_t* src, int n, const Pipeline& p) {
  std::uint8_t* row = t.bits + static_cast<std::ptrdiff_t>(y) * t.pitch;
  switch (t.format) {
    case D3DFMT_A8R8G8B8: WriteRun<D3DFMT_A8R8G8B8>(row + x * 4, src, n, p); break;
    case D3DFMT_X8R8G8B8: WriteRun<D3DFMT_X8R8G8B8>(row + x * 4, src, n, p); break;
    case D3DFMT_R5G6B5: WriteRun<D3DFMT_R5G6B5>(row + x * 2, src, n, p); break;
    case D3DFMT_A1R5G5B5: WriteRun<D3DFMT_A1R5G5B5>(row + x * 2, src, n, p); break;
    default: break;
  }
}

// A8R8G8B8 texels written unblended into a 32-bit target.
template <D3DFORMAT F>
void CopyTexelsOpaque32(std::uint8_t* dst, const std::uint8_t* src, int n) {
  if constexpr (F == D3DFMT_A8R8G8B8) {
    std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
  } else {
    for (int i = 0; i < n; ++i) {
      std::uint32_t v;
      std::memcpy(&v, src + i * 4, 4);
      v |= 0xFF000000u;
      std::memcpy(dst + i * 4, &v, 4);
    }
  }
}

// A 1:1 run of A8R8G8B8 texels that leave stage 0 unchanged, written or blended (SRCALPHA,
// INVSRCALPHA) straight from the texture row into a 32-bit target.
using TexelRunFn = void (*)(std::uint8_t* dst, const std::uint8_t* src, int n);

#if defined(__SSE2__)
// The pixels past the groups of four, as WriteRun blends them.
template <D3DFORMAT F>
inline void BlendTexelTail32(std::uint8_t* dst, const std::uint8_t* src, int n) {
  Pipeline p;
  p.alphaBlend = true;
  p.srcBlend = D3DBLEND_SRCALPHA;
  p.destBlend = D3DBLEND_INVSRCALPHA;
  std::uint32_t tail[4];
  std::memcpy(tail, src, static_cast<std::size_t>(n) * 4);
  WriteRun<F>(dst, tail, n, p);
}

#if QM_WIDE_LOOPS
// Texels of a row from `from` on that the eight-wide loop leaves: groups of four, then the rest.
// Kept out of line, so that the wide loop keeps its constants in registers.
template <D3DFORMAT F>
[[gnu::noinline]] void BlendTexelsNarrow(std::uint8_t* to, const std::uint8_t* from, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4)
    BlendTexels4<F>(to + i * 4, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * 4)));
  if (i < n) BlendTexelTail32<F>(to + i * 4, from + i * 4, n - i);
}

// The rows of a quad as TexelRows<BlendTexelRun32> draws them, eight texels to a register: groups
// of only transparent and opaque texels take the destination or the texel lane by lane, others go
// through BlendTexels4.
template <D3DFORMAT F>
__attribute__((target("avx2"))) void BlendTexelRowsWide(std::uint8_t* dst, std::ptrdiff_t dstPitch,
                                                        const std::uint8_t* src, std::ptrdiff_t srcPitch,
                                                        const int* lines, int rows, int n) {
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i opaque = F == D3DFMT_X8R8G8B8 ? alphaMask : _mm256_setzero_si256();
  const __m256i zero = _mm256_setzero_si256();
  for (int r = 0; r < rows; ++r) {
    std::uint8_t* to = dst + r * dstPitch;
    const std::uint8_t* from = src + lines[r] * srcPitch;
    int i = 0;
    for (; i + 16 <= n; i += 16) {  // two registers, one test
      const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i * 4));
      const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i * 4 + 32));
      const __m256i sa0 = _mm256_and_si256(s0, alphaMask), sa1 = _mm256_and_si256(s1, alphaMask);
      const __m256i e0 = _mm256_cmpeq_epi32(sa0, zero), e1 = _mm256_cmpeq_epi32(sa1, zero);
      const __m256i binary = _mm256_and_si256(_mm256_or_si256(e0, _mm256_cmpeq_epi32(sa0, alphaMask)),
                                              _mm256_or_si256(e1, _mm256_cmpeq_epi32(sa1, alphaMask)));
      if (_mm256_movemask_epi8(binary) != -1) {
        BlendTexelsNarrow<F>(to + i * 4, from + i * 4, 16);
        continue;
      }
      auto* p = reinterpret_cast<__m256i*>(to + i * 4);
      _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_or_si256(s0, opaque), _mm256_loadu_si256(p), e0));
      _mm256_storeu_si256(p + 1, _mm256_blendv_epi8(_mm256_or_si256(s1, opaque), _mm256_loadu_si256(p + 1), e1));
    }
    for (; i + 8 <= n; i += 8) {
      const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i * 4));
      const __m256i sa = _mm256_and_si256(s, alphaMask);
      const __m256i empty = _mm256_cmpeq_epi32(sa, zero);
      if (_mm256_movemask_epi8(_mm256_or_si256(empty, _mm256_cmpeq_epi32(sa, alphaMask))) != -1) {
        BlendTexelsNarrow<F>(to + i * 4, from + i * 4, 8);
        continue;
      }
      auto* p = reinterpret_cast<__m256i*>(to + i * 4);
      _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_or_si256(s, opaque), _mm256_loadu_si256(p), empty));
    }
    if (i < n) BlendTexelsNarrow<F>(to + i * 4, from + i * 4, n - i);
  }
}
#endif

template <D3DFORMAT F>
void BlendTexelRun32(std::uint8_t* dst, const std::uint8_t* src, int n) {
  const int done = BlendTexelsRow32<F>(dst, src, n);
  if (done < n) BlendTexelTail32<F>(dst + done * 4, src + done * 4, n - done);
}
#endif

// A1R5G5B5 texel as R5G6B5: what Store<R5G6B5>(Load<A1R5G5B5>) gives, the green field widened
// by repeating its top bit.
inline std::uint16_t Texel1555To565(std::uint16_t v) {
  const unsigned g5 = v >> 5 & 31;
  return static_cast<std::uint16_t>((v & 0x7C00u) << 1 | (g5 << 1 | g5 >> 4) << 5 | (v & 31u));
}

// 1:1 A1R5G5B5 texels into a 16-bit target: written all (`keyed` false) or, blended, only where
// the alpha bit is set (their alpha is 0 or 255, so blending takes the texel or keeps the pixel).
template <D3DFORMAT F, bool keyed>
void TexelRun1555(std::uint8_t* dst, const std::uint8_t* src, int n) {
  int i = 0;
  if constexpr (F == D3DFMT_A1R5G5B5 && !keyed) {
    std::memcpy(dst, src, static_cast<std::size_t>(n) * 2);
    return;
  }
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 2));
    __m128i out = s;
    if constexpr (F == D3DFMT_R5G6B5) {
      const __m128i g5 = _mm_and_si128(_mm_srli_epi16(s, 5), _mm_set1_epi16(31));
      const __m128i g6 = _mm_or_si128(_mm_slli_epi16(g5, 1), _mm_srli_epi16(g5, 4));
      const __m128i red = _mm_slli_epi16(_mm_and_si128(s, _mm_set1_epi16(0x7C00)), 1);
      out = _mm_or_si128(_mm_or_si128(red, _mm_slli_epi16(g6, 5)), _mm_and_si128(s, _mm_set1_epi16(31)));
    }
    auto* p = reinterpret_cast<__m128i*>(dst + i * 2);
    if constexpr (keyed) {
      const __m128i set = _mm_srai_epi16(s, 15);
      out = _mm_or_si128(_mm_and_si128(set, out), _mm_andnot_si128(set, _mm_loadu_si128(p)));
    }
    _mm_storeu_si128(p, out);
  }
#endif
  for (; i < n; ++i) {
    const auto v = static_cast<std::uint16_t>(src[i * 2] | src[i * 2 + 1] << 8);
    if (keyed && (v & 0x8000) == 0) continue;
    const std::uint16_t out = F == D3DFMT_R5G6B5 ? Texel1555To565(v) : v;
    dst[i * 2] = static_cast<std::uint8_t>(out);
    dst[i * 2 + 1] = static_cast<std::uint8_t>(out >> 8);
  }
}

// A run loop over the rows of a quad: row r of the target from texel row lines[r] (`src` is the
// first texel of row 0 of the texture; rows are `srcPitch` apart).
using TexelRowsFn = void (*)(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src,
                             std::ptrdiff_t srcPitch, const int* lines, int rows, int n);

template <TexelRunFn Run>
void TexelRows(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
               const int* lines, int rows, int n) {
  for (int r = 0; r < rows; ++r) Run(dst + r * dstPitch, src + lines[r] * srcPitch, n);
}

// The run loop for the target, texture and blend, or null when there is none.
TexelRowsFn ChooseTexelRows(D3DFORMAT target, D3DFORMAT texture, const Pipeline& p) {
  const bool usualBlend = p.srcBlend == D3DBLEND_SRCALPHA && p.destBlend == D3DBLEND_INVSRCALPHA;
  if (texture == D3DFMT_A1R5G5B5) {
    if (p.alphaBlend && !usualBlend) return nullptr;
    if (target == D3DFMT_A1R5G5B5)
      return p.alphaBlend ? TexelRows<TexelRun1555<D3DFMT_A1R5G5B5, true>>
                          : TexelRows<TexelRun1555<D3DFMT_A1R5G5B5, false>>;
    if (target == D3DFMT_R5G6B5)
      return p.alphaBlend ? TexelRows<TexelRun1555<D3DFMT_R5G6B5, true>>
                          : TexelRows<TexelRun1555<D3DFMT_R5G6B5, false>>;
    return nullptr;
  }
  if (texture != D3DFMT_A8R8G8B8) return nullptr;
  if (target != D3DFMT_A8R8G8B8 && target != D3DFMT_X8R8G8B8) return nullptr;
  const bool x8 = target == D3DFMT_X8R8G8B8;
  if (!p.alphaBlend)
    return x8 ? TexelRows<CopyTexelsOpaque32<D3DFMT_X8R8G8B8>> : TexelRows<CopyTexelsOpaque32<D3DFMT_A8R8G8B8>>;
#if defined(__SSE2__)
  if (usualBlend) {
#if QM_WIDE_LOOPS
    if (UseWideLoops()) return x8 ? BlendTexelRowsWide<D3DFMT_X8R8G8B8> : BlendTexelRowsWide<D3DFMT_A8R8G8B8>;
#endif
    return x8 ? TexelRows<BlendTexelRun32<D3DFMT_X8R8G8B8>> : TexelRows<BlendTexelRun32<D3DFMT_A8R8G8B8>>;
  }
#endif
  return nullptr;
}

// How the colour leaving stage 0 is found.
enum class SourceKind { kConstant, kTexel, kCombined };

struct Shading {
  SourceKind kind = SourceKind::kCombined;
  std::uint32_t constant = 0;
};

Shading ClassifyShading(const TextureSampler& tex, const Pipeline& p, bool constantDiffuse,
                        std::uint32_t diffuse) {
  const bool texturePresent = tex.bits != nullptr && tex.width > 0 && tex.height > 0;
  if (g_bGenericPipeline.load(std::memory_order_relaxed)) return {SourceKind::kCombined, 0};
  if (constantDiffuse && (!texturePresent || !UsesTexture(p)))
    return {SourceKind::kConstant, Combiner(p)(0xFFFFFFFFu, diffuse)};
  if (texturePresent && constantDiffuse && PassesTexel(p, diffuse)) return {SourceKind::kTexel, 0};
  return {SourceKind::kCombined, 0};
}

struct SnappedVertex {
  std::int64_t x = 0, y = 0;
  double u = 0, v = 0, rhw = 1;
  std::uint32_t color = 0;
};

// std::llround for |v| < 2^52 without the library call: the truncation is exact there, and so is
// the fraction it leaves; halves go away from zero.
inline std::int64_t RoundHalfAway(double v) {
  const auto i = static_cast<std::int64_t>(v);
  const double f = v - static_cast<double>(i);
  return i + (f >= 0.5 ? 1 : 0) - (f <= -0.5 ? 1 : 0);
}

bool Snap(const QuadVertex& in, SnappedVertex* out) {
  if (!(std::fabs(in.x) < kMaxCoordinate) || !(std::fabs(in.y) < kMaxCoordinate)) return false;
  out->x = RoundHalfAway(static_cast<double>(in.x) * kSubpixel);
  out->y = RoundHalfAway(static_cast<double>(in.y) * kSubpixel);
  out->u = in.u;
  out->v = in.v;
  out->rhw = in.rhw;
  out->color = in.diffuse;
  return true;
}

// An axis-aligned quad drawn as a strip (top-left, bottom-left, top-right, bottom-right, in any
// mirrored order) whose texture coordinates follow the axes: each covered pixel is found
// directly; the result equals the two triangles under the top-left rule.
bool IsAxisAlignedQuad(const SnappedVertex* v) {
  return v[0].x == v[1].x && v[2].x == v[3].x && v[0].y == v[2].y && v[1].y == v[3].y &&
         v[0].x != v[2].x && v[0].y != v[1].y && v[0].u == v[1].u && v[2].u == v[3].u &&
         v[0].v == v[2].v && v[1].v == v[3].v && v[0].color == v[1].color &&
         v[0].color == v[2].color && v[0].color == v[3].color && v[0].rhw == v[1].rhw &&
         v[0].rhw == v[2].rhw && v[0].rhw == v[3].rhw;
}

void DrawAxisAlignedQuad(const PixelTarget& t, const TextureSampler& tex, const Pipeline& p,
                         const SnappedVertex* v, std::vector<std::uint32_t>& row, TexelRunCache& columnRuns,
                         TexelRunCache& lineRuns) {
  const std::int64_t left = std::min(v[0].x, v[2].x), right = std::max(v[0].x, v[2].x);
  const std::int64_t top = std::min(v[0].y, v[1].y), bottom = std::max(v[0].y, v[1].y);
  const int x0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(left, kSubpixel), 0));
  const int x1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(right, kSubpixel), t.width));
  const int y0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(top, kSubpixel), 0));
  const int y1 = static_cast<int>(std::min<std::int64_t>(CeilDiv(bottom, kSubpixel), t.height));
  if (x0 >= x1 || y0 >= y1) return;
  const int n = x1 - x0;
  row.resize(static_cast<std::size_t>(n));

  const Shading shading = ClassifyShading(tex, p, true, v[0].color);
  if (shading.kind == SourceKind::kConstant) {
    if (p.alphaBlend && p.srcBlend == D3DBLEND_SRCALPHA && p.destBlend == D3DBLEND_INVSRCALPHA &&
        BlendConstantAny(t, x0, x1, y0, y1, shading.constant))
      return;
    std::fill(row.begin(), row.end(), shading.constant);
    for (int y = y0; y < y1; ++y) WriteRunAny(t, x0, y, row.data(), n, p);
    return;
  }
  // Texel column of every pixel, texel row of every line.
  const double du = (v[2].u - v[0].u) / static_cast<double>(v[2].x - v[0].x);
  const TexelRunCache::Run across = columnRuns.Find(v[0].u, x0 * kSubpixel - v[0].x, kSubpixel, du, tex.width, n);
  const int* columns = across.texels;
  const bool consecutive = across.consecutive;  // a 1:1 run of texels that does not wrap
  const double dv = (v[1].v - v[0].v) / static_cast<double>(v[1].y - v[0].y);
  const int* lines = lineRuns.Find(v[0].v, y0 * kSubpixel - v[0].y, kSubpixel, dv, tex.height, y1 - y0).texels;
  const Combiner combine(p);
  const std::uint32_t diffuse = v[0].color;
  if (const TexelRowsFn texelRows =
          shading.kind == SourceKind::kTexel && consecutive ? ChooseTexelRows(t.format, tex.format, p) : nullptr) {
    texelRows(t.bits + static_cast<std::ptrdiff_t>(y0) * t.pitch + x0 * BytesOf(t.format), t.pitch,
              tex.bits + columns[0] * BytesOf(tex.format), tex.pitch, lines, y1 - y0, n);
    return;
  }
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* texRow = tex.bits + static_cast<std::ptrdiff_t>(lines[y - y0]) * tex.pitch;
    if (tex.format == D3DFMT_A8R8G8B8 && consecutive) {
      std::memcpy(row.data(), texRow + columns[0] * 4, static_cast<std::size_t>(n) * 4);
    } else {
      GatherTexels(tex.format, texRow, columns, n, row.data());
    }
    if (shading.kind == SourceKind::kCombined)
      for (std::uint32_t& c : row) c = combine(c, diffuse);
    WriteRunAny(t, x0, y, row.data(), n, p);
  }
}

bool IsTopLeft(const SnappedVertex& a, const SnappedVertex& b) {
  const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
  return (dy == 0 && dx > 0) || dy < 0;
}

void DrawTriangle(const PixelTarget& t, const TextureSampler& tex, const Pipeline& p, SnappedVertex a,
                  SnappedVertex b, SnappedVertex c, std::vector<std::uint32_t>& row) {
  std::int64_t area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (area == 0) return;
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  const SnappedVertex* vs[3] = {&a, &b, &c};
  // Edge k lies opposite vertex k.
  const SnappedVertex* from[3] = {&b, &c, &a};
  const SnappedVertex* to[3] = {&c, &a, &b};
  std::int64_t bias[3];
  for (int k = 0; k < 3; ++k) bias[k] = IsTopLeft(*from[k], *to[k]) ? 0 : -1;

  const std::int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
  const std::int64_t minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
  const int x0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(minX, kSubpixel), 0));
  const int x1 = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxX, kSubpixel), t.width - 1));
  const int y0 = static_cast<int>(std::max<std::int64_t>(CeilDiv(minY, kSubpixel), 0));
  const int y1 = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxY, kSubpixel), t.height - 1));
  if (x0 > x1 || y0 > y1) return;

  const bool constantDiffuse = a.color == b.color && a.color == c.color;
  const Shading shading = ClassifyShading(tex, p, constantDiffuse, a.color);
  const Combiner combine(p);
  const bool texturePresent = tex.bits != nullptr && tex.width > 0 && tex.height > 0;
  row.resize(static_cast<std::size_t>(x1 - x0 + 1));

  auto edge = [&](int k, std::int64_t px, std::int64_t py) {
    return (to[k]->x - from[k]->x) * (py - from[k]->y) - (to[k]->y - from[k]->y) * (px - from[k]->x);
  };
  const double invArea = 1.0 / static_cast<double>(area);
  for (int y = y0; y <= y1; ++y) {
    const std::int64_t py = static_cast<std::int64_t>(y) * kSubpixel;
    int first = -1, last = -2;
    for (int x = x0; x <= x1; ++x) {
      const std::int64_t px = static_cast<std::int64_t>(x) * kSubpixel;
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) inside = edge(k, px, py) + bias[k] >= 0;
      if (inside) {
        if (first < 0) first = x;
        last = x;
      } else if (first >= 0) {
        break;  // a triangle's pixels on one line are contiguous
      }
    }
    if (first < 0) continue;
    for (int x = first; x <= last; ++x) {
      const std::int64_t px = static_cast<std::int64_t>(x) * kSubpixel;
      double w[3];
      for (int k = 0; k < 3; ++k) w[k] = static_cast<double>(edge(k, px, py)) * invArea;
      std::uint32_t out;
      if (shading.kind == SourceKind::kConstant) {
        out = shading.constant;
      } else {
        std::uint32_t diffuse = a.color;
        if (!constantDiffuse) {
          int ch[4];
          for (int s = 0; s < 4; ++s) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += w[k] * Channel(vs[k]->color, s * 8);
            ch[s] = std::clamp(static_cast<int>(std::floor(sum + 0.5)), 0, 255);
          }
          diffuse = MakeArgb(ch[3], ch[2], ch[1], ch[0]);
        }
        std::uint32_t texel = 0xFFFFFFFFu;
        if (texturePresent) {
          double q = 0, su = 0, sv = 0;
          for (int k = 0; k < 3; ++k) {
            q += w[k] * vs[k]->rhw;
            su += w[k] * vs[k]->u * vs[k]->rhw;
            sv += w[k] * vs[k]->v * vs[k]->rhw;
          }
          const double u = q != 0 ? su / q : 0, v = q != 0 ? sv / q : 0;
          texel = LoadTexel(tex, WrapTexel(u, tex.width), WrapTexel(v, tex.height));
        }
        out = shading.kind == SourceKind::kTexel ? texel : combine(texel, diffuse);
      }
      row[static_cast<std::size_t>(x - first)] = out;
    }
    WriteRunAny(t, first, y, row.data(), last - first + 1, p);
  }
}

// The start of a coverage row where full coverage stores `stored` (the colour as the target
// holds it) and no coverage keeps the pixel: lanes selected without a branch on the glyph's shape,
// up to the first group with a partial coverage. Returns the pixels done.
template <D3DFORMAT F>
int SelectCoverage(std::uint8_t* dst, const std::uint8_t* mask, int n, std::uint32_t stored) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(-1);
  if constexpr (kBytes<F> == 4) {
    const __m128i value = _mm_set1_epi32(static_cast<int>(stored));
    for (; i + 4 <= n; i += 4) {
      std::uint32_t m4;
      std::memcpy(&m4, mask + i, 4);
      if (m4 == 0) continue;
      __m128i m = _mm_cvtsi32_si128(static_cast<int>(m4));
      if ((_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(m, zero), _mm_cmpeq_epi8(m, full))) & 0xF) != 0xF) break;
      m = _mm_unpacklo_epi8(m, m);
      m = _mm_unpacklo_epi16(m, m);  // each mask byte across its pixel
      auto* p = reinterpret_cast<__m128i*>(dst + i * 4);
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(m, value), _mm_andnot_si128(m, _mm_loadu_si128(p))));
    }
  } else {
    const __m128i value = _mm_set1_epi16(static_cast<short>(stored));
    for (; i + 8 <= n; i += 8) {
      std::uint64_t m8;
      std::memcpy(&m8, mask + i, 8);
      if (m8 == 0) continue;
      __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i));
      if ((_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(m, zero), _mm_cmpeq_epi8(m, full))) & 0xFF) != 0xFF) break;
      m = _mm_unpacklo_epi8(m, m);
      auto* p = reinterpret_cast<__m128i*>(dst + i * 2);
      _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(m, value), _mm_andnot_si128(m, _mm_loadu_si128(p))));
    }
  }
#else
  (void)dst, (void)mask, (void)n, (void)stored;
#endif
  return i;
}

// One row of a coverage mask: each covered pixel written as WriteRun writes a run of one.
template <D3DFORMAT F>
void CoverageRow(std::uint8_t* dst, const std::uint8_t* mask, int n, std::uint32_t color, const Pipeline& p) {
  const int alpha = Channel(color, 24);
  int i = 0;
  // Full coverage of an opaque colour, or of any colour written unblended, stores the colour itself.
  if (!g_bGenericPipeline.load(std::memory_order_relaxed) && (!p.alphaBlend || alpha == 255)) {
    std::uint8_t stored[4] = {};
    Store<F>(stored, color);
    std::uint32_t value = 0;
    std::memcpy(&value, stored, kBytes<F>);
    i = SelectCoverage<F>(dst, mask, n, value);
  }
  for (; i < n; ++i) {
    if (mask[i] == 0) continue;
    const std::uint32_t s = (color & 0x00FFFFFFu) | static_cast<std::uint32_t>(Div255(alpha * mask[i])) << 24;
    WriteRun<F>(dst + i * kBytes<F>, &s, 1, p);
  }
}

}  // namespace

std::uint32_t LoadArgb(D3DFORMAT format, const std::uint8_t* p) {
  switch (format) {
    case D3DFMT_A8R8G8B8: return Load<D3DFMT_A8R8G8B8>(p);
    case D3DFMT_X8R8G8B8: return Load<D3DFMT_X8R8G8B8>(p);
    case D3DFMT_R5G6B5: return Load<D3DFMT_R5G6B5>(p);
    case D3DFMT_A1R5G5B5: return Load<D3DFMT_A1R5G5B5>(p);
    default: return 0;
  }
}

void StoreArgb(D3DFORMAT format, std::uint8_t* p, std::uint32_t argb) {
  switch (format) {
    case D3DFMT_A8R8G8B8: Store<D3DFMT_A8R8G8B8>(p, argb); break;
    case D3DFMT_X8R8G8B8: Store<D3DFMT_X8R8G8B8>(p, argb); break;
    case D3DFMT_R5G6B5: Store<D3DFMT_R5G6B5>(p, argb); break;
    case D3DFMT_A1R5G5B5: Store<D3DFMT_A1R5G5B5>(p, argb); break;
    default: break;
  }
}

template <D3DFORMAT F>
void ConvertRow(const std::uint8_t* src, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) out[i] = Load<F>(src + i * kBytes<F>) & 0x00FFFFFFu;
}

void ConvertRowToXrgb(D3DFORMAT format, const std::uint8_t* src, int n, std::uint32_t* out) {
  switch (format) {
    case D3DFMT_A8R8G8B8: ConvertRow<D3DFMT_A8R8G8B8>(src, n, out); break;
    case D3DFMT_X8R8G8B8: ConvertRow<D3DFMT_X8R8G8B8>(src, n, out); break;
    case D3DFMT_R5G6B5: ConvertRow<D3DFMT_R5G6B5>(src, n, out); break;
    case D3DFMT_A1R5G5B5: ConvertRow<D3DFMT_A1R5G5B5>(src, n, out); break;
    default: std::fill(out, out + n, 0u); break;
  }
}

void DrawStrip(const PixelTarget& target, const TextureSampler& texture, const Pipeline& pipeline,
               const QuadVertex* vertices, int primitives, bool forceTriangles) {
  if (target.bits == nullptr || primitives <= 0) return;
  const int count = primitives + 2;
  // Scratch kept per thread: a quad allocates nothing once the buffers have grown.
  struct Scratch {
    std::vector<SnappedVertex> snapped;
    std::vector<char> valid;
    std::vector<std::uint32_t> row;
    TexelRunCache columnRuns;
    TexelRunCache lineRuns;
  };
  thread_local Scratch scratch;
  std::vector<SnappedVertex>& snapped = scratch.snapped;
  std::vector<char>& valid = scratch.valid;
  std::vector<std::uint32_t>& row = scratch.row;
  snapped.resize(static_cast<std::size_t>(count));
  valid.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) valid[static_cast<std::size_t>(i)] = Snap(vertices[i], &snapped[static_cast<std::size_t>(i)]);
  if (g_bGenericPipeline.load(std::memory_order_relaxed)) forceTriangles = true;
  if (!forceTriangles && primitives == 2 && valid[0] && valid[1] && valid[2] && valid[3] &&
      IsAxisAlignedQuad(snapped.data())) {
    DrawAxisAlignedQuad(target, texture, pipeline, snapped.data(), row, scratch.columnRuns, scratch.lineRuns);
    return;
  }
  for (int i = 0; i < primitives; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!valid[k] || !valid[k + 1] || !valid[k + 2]) continue;
    DrawTriangle(target, texture, pipeline, snapped[k], snapped[k + 1], snapped[k + 2], row);
  }
}

void SetGenericPipeline(bool yes) { g_bGenericPipeline.store(yes); }
void SetWideLoops(bool yes) { g_bWideLoops.store(yes); }

void Fill(const PixelTarget& target, int x1, int y1, int x2, int y2, std::uint32_t argb) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, target.width);
  y2 = std::min(y2, target.height);
  if (x1 >= x2 || y1 >= y2 || target.bits == nullptr) return;
  const int bytes = FormatBytes(target.format);
  if (bytes == 0) return;
  std::uint8_t pixel[4];
  StoreArgb(target.format, pixel, argb);
  std::uint8_t* first = target.bits + static_cast<std::ptrdiff_t>(y1) * target.pitch + x1 * bytes;
  if (bytes == 4) {
    for (int x = 0; x < x2 - x1; ++x) std::memcpy(first + x * 4, pixel, 4);
  } else {
    for (int x = 0; x < x2 - x1; ++x) std::memcpy(first + x * 2, pixel, 2);
  }
  const std::size_t span = static_cast<std::size_t>(x2 - x1) * static_cast<std::size_t>(bytes);
  for (int y = y1 + 1; y < y2; ++y)
    std::memcpy(target.bits + static_cast<std::ptrdiff_t>(y) * target.pitch + x1 * bytes, first, span);
}

void DrawCoverage(const PixelTarget& target, const std::uint8_t* coverage, int width, int height,
                  int pitch, int x, int y, std::uint32_t color, bool alphaBlend) {
  if (target.bits == nullptr || coverage == nullptr) return;
  Pipeline p;
  p.alphaBlend = alphaBlend;
  p.srcBlend = D3DBLEND_SRCALPHA;
  p.destBlend = D3DBLEND_INVSRCALPHA;
  const int cx0 = std::max(0, -x), cx1 = std::min(width, target.width - x);
  if (cx0 >= cx1) return;
  for (int j = std::max(0, -y); j < height && y + j < target.height; ++j) {
    const std::uint8_t* mask = coverage + static_cast<std::ptrdiff_t>(j) * pitch + cx0;
    std::uint8_t* row = target.bits + static_cast<std::ptrdiff_t>(y + j) * target.pitch;
    const int at = x + cx0, n = cx1 - cx0;
    switch (target.format) {
      case D3DFMT_A8R8G8B8: CoverageRow<D3DFMT_A8R8G8B8>(row + at * 4, mask, n, color, p); break;
      case D3DFMT_X8R8G8B8: CoverageRow<D3DFMT_X8R8G8B8>(row + at * 4, mask, n, color, p); break;
      case D3DFMT_R5G6B5: CoverageRow<D3DFMT_R5G6B5>(row + at * 2, mask, n, color, p); break;
      case D3DFMT_A1R5G5B5: CoverageRow<D3DFMT_A1R5G5B5>(row + at * 2, mask, n, color, p); break;
      default: break;
    }
  }
}

}  // namespace plat::d3d::raster
