/*
 * Implements a small software GDI on plain memory: numbered handles stand for DIB sections, fonts
 * and device contexts, and blits and text are written pixel by pixel. The three handle tables are
 * the shared state; a call looks its context up there, asks it for the view it draws into, and
 * works on that view. Blits read raw pixels, convert them to the destination layout and write them
 * back, while text goes from a font face's mask to the same raw write. A memory context has no
 * picture until a loaded bitmap is selected into it, so that must come before drawing.
 */
#include "platform/gfx/softgdi.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/core/handle_table.h"
#include "platform/gfx/bmp_reader.h"
#include "platform/gfx/font_raster.h"
#include "platform/gfx/softdd.h"

namespace plat {
namespace {

// Stock bitmap and stock font share this number but have no table entry, so code must test for it
// before a lookup. The tables start one higher, which keeps their handles distinct from it.
constexpr std::uint32_t kStockId = 1;
constexpr int kStockFontHeight = 16;

// A DIB section: rows bottom-up in `bits`.
struct DibSection {
  int width = 0;
  int height = 0;
  // Bytes from one stored row to the next; View negates it to walk the rows from the top down.
  int stride = 0;
  PixelFormat format;
  // Makes GetObject report BI_BITFIELDS instead of BI_RGB.
  bool bitFields = false;
  std::vector<RGBQUAD> colorTable;
  std::vector<std::uint8_t> bits;

  // Turns the bottom-up rows into a top-down view by starting at the last stored row with a
  // negative pitch. With height 3 and stride 8, row 0 is at byte 16 and row 2 at byte 0. The view
  // points into `bits`, which must therefore not be resized while a view is in use; the palette is
  // a converted copy.
  PixelView View() {
    PixelView v;
    v.pixels = bits.data() + static_cast<std::ptrdiff_t>(height - 1) * stride;
    v.pitch = -stride;
    v.width = width;
    v.height = height;
    v.format = format;
    v.palette.reserve(colorTable.size());
    for (const RGBQUAD& q : colorTable) v.palette.push_back(MakeXrgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
    return v;
  }
};

struct GdiFont {
  std::shared_ptr<FontFace> face;
};

// Holds shared ownership of the selected bitmap and font, so both stay usable here after their
// handles are deleted. A null pointer together with the stock number means the stock object.
struct DeviceContext {
  enum class Kind { kMemory, kPixels, kWindow };
  Kind kind = Kind::kMemory;
  HBITMAP bitmapHandle{kStockId};
  std::shared_ptr<DibSection> bitmap;  // null: the stock bitmap
  PixelView dibView;                   // of `bitmap`
  PixelView pixels;                    // Kind::kPixels
  HFONT fontHandle{kStockId};
  std::shared_ptr<GdiFont> font;       // null: the stock font
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;

  // The picture drawn into, or null.
  PixelView* Target() {
    // A window context ends up at null as well, because SelectObject refuses to put a bitmap into
    // it.
    if (kind == Kind::kPixels) return pixels.pixels ? &pixels : nullptr;
    return bitmap ? &dibView : nullptr;
  }
};

// One table for each kind of object; the numbers after the stock objects' are given out.
HandleTable<DibSection, HBITMAP>& Bitmaps() {
  static HandleTable<DibSection, HBITMAP> table(kStockId + 1);
  return table;
}
HandleTable<GdiFont, HFONT>& Fonts() {
  static HandleTable<GdiFont, HFONT> table(kStockId + 1);
  return table;
}
HandleTable<DeviceContext, HDC>& Contexts() {
  static HandleTable<DeviceContext, HDC> table(kStockId + 1);
  return table;
}

// Opened at the first call and kept for the life of the process. If the opening fails, the null
// face is kept too and is not tried again.
std::shared_ptr<GdiFont> StockFont() {
  static const std::shared_ptr<GdiFont> font = [] {
    FontSpec spec;
    spec.height = kStockFontHeight;
    return std::make_shared<GdiFont>(GdiFont{FontFace::Open(spec)});
  }();
  return font;
}

// The raw pointer stays valid as long as the context keeps its font; the stock face is held by a
// static. Null means that no face could be opened, and the text calls then fail.
FontFace* FaceOf(DeviceContext& dc) {
  const std::shared_ptr<GdiFont>& f = dc.font ? dc.font : StockFont();
  return f ? f->face.get() : nullptr;
}

Xrgb XrgbOf(COLORREF c) { return MakeXrgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Smallest sum of squared channel differences; on a tie the lowest index wins, and an empty
// palette gives 0. Grey 100 against black and white gives 30000 and 72075, so black is taken.
std::uint8_t NearestPaletteIndex(const std::vector<Xrgb>& palette, Xrgb c) {
  int best = 0;
  // Negative means no entry has been measured yet, so the first one is accepted whatever its
  // distance.
  std::int64_t bestDistance = -1;
  for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
    const int dr = XrgbRed(palette[i]) - XrgbRed(c);
    const int dg = XrgbGreen(palette[i]) - XrgbGreen(c);
    const int db = XrgbBlue(palette[i]) - XrgbBlue(c);
    const std::int64_t d = std::int64_t{dr} * dr + std::int64_t{dg} * dg + std::int64_t{db} * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return static_cast<std::uint8_t>(best);
}

// Does no bounds check: callers must clip x and y first. The pitch may be negative, hence the
// signed row offset.
std::uint32_t ReadRaw(const PixelView& v, int x, int y) {
  const std::uint8_t* row = v.pixels + static_cast<std::ptrdiff_t>(y) * v.pitch;
  switch (v.format.bitsPerPixel) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4: return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0Fu;
    default: {
      const int n = v.format.BytesPerPixel();
      return LoadPixel(row + static_cast<std::ptrdiff_t>(x) * n, n);
    }
  }
}

// Like ReadRaw it relies on clipped coordinates. Below 8 bits it changes the pixel's own bits and
// keeps its neighbours in the same byte.
void WriteRaw(PixelView& v, int x, int y, std::uint32_t value) {
  std::uint8_t* row = v.pixels + static_cast<std::ptrdiff_t>(y) * v.pitch;
  switch (v.format.bitsPerPixel) {
    case 1: {
      const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      row[x / 8] = static_cast<std::uint8_t>((value & 1) ? (row[x / 8] | bit) : (row[x / 8] & ~bit));
      break;
    }
    case 4: {
      std::uint8_t& b = row[x / 2];
      // Even columns are the high half of the byte: x = 3 with value 10 sets the low half of byte
      // 1 and leaves column 2 alone.
      b = (x % 2 == 0) ? static_cast<std::uint8_t>((b & 0x0F) | (value & 0x0F) << 4)
                       : static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F));
      break;
    }
    default: {
      const int n = v.format.BytesPerPixel();
      StorePixel(row + static_cast<std::ptrdiff_t>(x) * n, n, value);
      break;
    }
  }
}

// An index beyond the colour table reads as black.
Xrgb RawToXrgb(const PixelView& v, std::uint32_t raw) {
  if (v.format.IsPaletted()) return raw < v.palette.size() ? v.palette[raw] : 0;
  return UnpackXrgb(v.format, raw);
}

// A colour as a pixel of the view: truncated fields, or the nearest palette entry. GDI leaves the
// alpha bits of the pixels it writes 0.
std::uint32_t XrgbToRaw(const PixelView& v, Xrgb c) {
  if (v.format.IsPaletted()) return NearestPaletteIndex(v.palette, c);
  return PackXrgb(v.format, c, 0);
}

// Source pixel -> destination pixel, prepared once per blit.
class Converter {
 public:
  // Picks the cheapest conversion that fits both views. Equal layouts, and equal palettes where
  // there are any, copy raw values, which also keeps the alpha bits and the exact index among
  // duplicate colours. The views are held by reference and must outlive the converter.
  Converter(const PixelView& src, const PixelView& dst) : src_(src), dst_(dst) {
    if (src.format == dst.format && (!src.format.IsPaletted() || src.palette == dst.palette)) {
      mode_ = Mode::kRaw;
    } else if (src.format.IsPaletted()) {
      mode_ = Mode::kTable;
      // One table entry for every possible index, 16 for a 4-bit source; `table_` has room for
      // sources of up to 8 bits.
      const std::uint32_t n = 1u << src.format.bitsPerPixel;
      for (std::uint32_t i = 0; i < n; ++i) table_[i] = XrgbToRaw(dst, RawToXrgb(src, i));
    } else {
      mode_ = dst.format.IsPaletted() ? Mode::kNearest : Mode::kDirect;
    }
  }
  std::uint32_t operator()(std::uint32_t raw) {
    switch (mode_) {
      case Mode::kRaw: return raw;
      case Mode::kTable: return table_[raw & 0xFF];
      case Mode::kDirect: return PackXrgb(dst_.format, UnpackXrgb(src_.format, raw), 0);
      case Mode::kNearest: {
        // A palette search can visit 256 entries, so its result is remembered and repeated source
        // values search once per blit.
        auto [it, added] = cache_.try_emplace(raw, 0);
        if (added) it->second = XrgbToRaw(dst_, RawToXrgb(src_, raw));
        return it->second;
      }
    }
    return raw;
  }

 private:
  enum class Mode { kRaw, kTable, kDirect, kNearest };
  const PixelView& src_;
  const PixelView& dst_;
  Mode mode_ = Mode::kRaw;
  std::array<std::uint32_t, 256> table_{};
  std::unordered_map<std::uint32_t, std::uint32_t> cache_;
};

// A copy of the rows of a view (for blits within one picture).
struct ViewCopy {
  std::vector<std::uint8_t> bytes;
  PixelView view;
  explicit ViewCopy(const PixelView& v) : view(v) {
    // Rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes.
    const int rowBytes = (v.width * v.format.bitsPerPixel + 7) / 8;
    bytes.resize(static_cast<std::size_t>(rowBytes) * v.height);
    for (int y = 0; y < v.height; ++y)
      std::copy_n(v.pixels + static_cast<std::ptrdiff_t>(y) * v.pitch, rowBytes,
                  bytes.data() + static_cast<std::size_t>(y) * rowBytes);
    // The member view was copied from the original for its format and palette; here it is turned
    // to the private rows, now top-down with no gaps.
    view.pixels = bytes.data();
    view.pitch = rowBytes;
  }
};

int Sign(int v) { return v < 0 ? -1 : 1; }
// Widened before the negation, so the smallest int has a valid result too.
std::int64_t Abs(int v) { return v < 0 ? -std::int64_t{v} : v; }

// Steps k in [0, count) whose position start + k * sign lies in [0, size).
std::pair<std::int64_t, std::int64_t> StepsInside(std::int64_t start, int sign, std::int64_t count,
                                                  std::int64_t size) {
  // Solves for the step range instead of testing every step. Start -3, forwards, 10 steps, size 5
  // gives 3 to 8, which are positions 0 to 4. Start 6, backwards, gives 2 to 7, positions 4 down
  // to 0. Without overlap first is not below last, and the caller's loop does not run.
  std::int64_t first = sign > 0 ? -start : start - size + 1;
  std::int64_t last = sign > 0 ? size - start : start + 1;  // one past
  return {std::max<std::int64_t>(first, 0), std::min(last, count)};
}

// Destination pixels x, x + s, ... (|cx| of them, s the sign of cx) take the source pixels sampled
// at their centres from sx, sx + t, ... (|scx| of them); pixels whose source lies outside the
// source picture are left alone.
void StretchPixels(PixelView& dst, int x, int y, int cx, int cy, const PixelView& srcIn, int sx, int sy,
                   int scx, int scy) {
  std::optional<ViewCopy> copy;
  // Within one picture, pixels already written would otherwise be read again as source. Two
  // contexts holding the same bitmap have equal pointers here, so they are covered as well.
  if (srcIn.pixels == dst.pixels) copy.emplace(srcIn);
  const PixelView& src = copy ? copy->view : srcIn;
  Converter convert(src, dst);
  const std::int64_t dw = Abs(cx), dh = Abs(cy), sw = Abs(scx), sh = Abs(scy);
  // Clipping limits the steps but does not renumber them, so a partly hidden picture keeps the
  // same scale and sampling as a fully visible one.
  const auto [j0, j1] = StepsInside(y, Sign(cy), dh, dst.height);
  const auto [i0, i1] = StepsInside(x, Sign(cx), dw, dst.width);
  for (std::int64_t j = j0; j < j1; ++j) {
    const std::int64_t ty = y + j * Sign(cy);
    // The half-step offset samples at the pixel's centre: 4 source rows onto 2 give rows 1 and 3,
    // and equal sizes give j itself. The sign is applied after the division, so a mirrored source
    // takes the same steps backwards from sy. `dh` must not be 0, which StretchBlt ensures.
    const std::int64_t fy = sy + (2 * j + 1) * sh / (2 * dh) * Sign(scy);
    if (fy < 0 || fy >= src.height) continue;
    for (std::int64_t i = i0; i < i1; ++i) {
      const std::int64_t tx = x + i * Sign(cx);
      const std::int64_t fx = sx + (2 * i + 1) * sw / (2 * dw) * Sign(scx);
      if (fx < 0 || fx >= src.width) continue;
      WriteRaw(dst, static_cast<int>(tx), static_cast<int>(ty),
               convert(ReadRaw(src, static_cast<int>(fx), static_cast<int>(fy))));
    }
  }
}

HDC AddContext(std::shared_ptr<DeviceContext> dc) { return Contexts().Add(std::move(dc)); }

}  // namespace

// Keeps order and count; the flags byte of an entry is dropped.
std::vector<Xrgb> PaletteFromEntries(std::span<const PALETTEENTRY> entries) {
  std::vector<Xrgb> out;
  out.reserve(entries.size());
  for (const PALETTEENTRY& e : entries) out.push_back(MakeXrgb(e.peRed, e.peGreen, e.peBlue));
  return out;
}

HBITMAP LoadImageA(const char* name, UINT type, int cx, int cy, UINT fuLoad) {
  // Loads from a file at the picture's own size; resources, other image types and requested sizes
  // give a null handle.
  if (!name || type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || cx != 0 || cy != 0)
    return HBITMAP{};
  std::optional<BmpImage> image = ReadBmpFile(name);
  if (!image) return HBITMAP{};
  auto dib = std::make_shared<DibSection>();
  dib->width = image->width;
  dib->height = image->height;
  dib->stride = image->stride;
  dib->format = image->format;
  // Decided by the resulting layout, not by the file's header: direct-colour pixels in one of
  // these three layouts are reported as BI_RGB, R5G6B5 for example as BI_BITFIELDS.
  dib->bitFields = !image->IsPaletted() && image->format != kPixelFormatX1R5G5B5 &&
                   image->format != kPixelFormatR8G8B8 && image->format != kPixelFormatX8R8G8B8;
  dib->colorTable = std::move(image->colorTable);
  dib->bits = std::move(image->bits);
  // View depends on this order. With 5 rows, 0 swaps with 4 and 1 with 3, and the middle row
  // stays.
  for (int top = 0, bottom = dib->height - 1; top < bottom; ++top, --bottom)  // rows bottom-up
    std::swap_ranges(dib->bits.begin() + static_cast<std::ptrdiff_t>(top) * dib->stride,
                     dib->bits.begin() + static_cast<std::ptrdiff_t>(top + 1) * dib->stride,
                     dib->bits.begin() + static_cast<std::ptrdiff_t>(bottom) * dib->stride);
  return Bitmaps().Add(std::move(dib));
}

namespace {
// Returns true for the stock bitmap too, but leaves `dibOut` untouched, so a caller that needs a
// DIB section must check that pointer as well.
bool FillBitmap(HBITMAP h, BITMAP& bm, std::shared_ptr<DibSection>* dibOut) {
  if (h.id == kStockId) {
    bm = BITMAP{0, 1, 1, 2, 1, 1, nullptr};
    return true;
  }
  std::shared_ptr<DibSection> dib = Bitmaps().Find(h);
  if (!dib) return false;
  bm.bmType = 0;
  bm.bmWidth = dib->width;
  bm.bmHeight = dib->height;
  bm.bmWidthBytes = dib->stride;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(dib->format.bitsPerPixel);
  // Points at the bitmap's own pixels, bottom row first, and is valid only while the bitmap lives.
  bm.bmBits = dib->bits.data();
  if (dibOut) *dibOut = std::move(dib);
  return true;
}
}  // namespace

int GetObject(HBITMAP h, int cbBuffer, BITMAP* out) {
  if (!out || cbBuffer < static_cast<int>(sizeof(BITMAP))) return 0;
  return FillBitmap(h, *out, nullptr) ? static_cast<int>(sizeof(BITMAP)) : 0;
}

int GetObject(HBITMAP h, int cbBuffer, DIBSECTION* out) {
  if (!out || cbBuffer < static_cast<int>(sizeof(DIBSECTION))) return 0;
  std::shared_ptr<DibSection> dib;
  // Filled locally, so the caller's structure is unchanged when the call fails.
  DIBSECTION ds;
  if (!FillBitmap(h, ds.dsBm, &dib) || !dib) return 0;  // the stock bitmap is no DIB section
  ds.dsBmih.biWidth = dib->width;
  ds.dsBmih.biHeight = dib->height;
  ds.dsBmih.biBitCount = static_cast<WORD>(dib->format.bitsPerPixel);
  ds.dsBmih.biCompression = dib->bitFields ? BI_BITFIELDS : BI_RGB;
  ds.dsBmih.biSizeImage = static_cast<DWORD>(dib->bits.size());
  ds.dsBmih.biClrUsed = static_cast<DWORD>(dib->colorTable.size());
  if (!dib->format.IsPaletted()) {
    ds.dsBitfields[0] = dib->format.redMask;
    ds.dsBitfields[1] = dib->format.greenMask;
    ds.dsBitfields[2] = dib->format.blueMask;
  }
  *out = ds;
  return static_cast<int>(sizeof(DIBSECTION));
}

BOOL DeleteObject(HBITMAP h) {
  if (h.id == kStockId) return TRUE;
  // A context that has the bitmap selected keeps its own share and can go on drawing with it.
  return Bitmaps().Take(h) ? TRUE : FALSE;
}

HDC CreateCompatibleDC(HDC) { return AddContext(std::make_shared<DeviceContext>()); }

// The view and its palette are copied but the pixels are borrowed: their memory must outlive the
// context, and later palette changes do not reach it. Depths that the raw read and write do not
// handle are refused here.
HDC CreatePixelDC(const PixelView& view) {
  const int bits = view.format.bitsPerPixel;
  const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (!knownDepth || !view.pixels || view.width <= 0 || view.height <= 0) return HDC{};
  auto dc = std::make_shared<DeviceContext>();
  dc->kind = DeviceContext::Kind::kPixels;
  dc->pixels = view;
  return AddContext(std::move(dc));
}

// A window context has no pixels: its depth can be asked and text measured, but blits to or from
// it fail.
HDC GetDC(HWND) {
  auto dc = std::make_shared<DeviceContext>();
  dc->kind = DeviceContext::Kind::kWindow;
  return AddContext(std::move(dc));
}

int ReleaseDC(HWND, HDC hdc) { return Contexts().Take(hdc) ? 1 : 0; }

BOOL DeleteDC(HDC hdc) { return Contexts().Take(hdc) ? TRUE : FALSE; }

HBITMAP SelectObject(HDC hdc, HBITMAP h) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc || dc->kind != DeviceContext::Kind::kMemory) return HBITMAP{};
  std::shared_ptr<DibSection> dib;
  // The new bitmap is looked up before anything changes, so an unknown handle leaves the old
  // selection in place.
  if (h.id != kStockId) {
    dib = Bitmaps().Find(h);
    if (!dib) return HBITMAP{};
  }
  const HBITMAP previous = dc->bitmapHandle;
  dc->bitmapHandle = h;
  dc->bitmap = std::move(dib);
  // Rebuilt with every selection, because the view holds a pointer into the selected bitmap's
  // pixels.
  dc->dibView = dc->bitmap ? dc->bitmap->View() : PixelView{};
  return previous;
}

HFONT SelectObject(HDC hdc, HFONT h) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc) return HFONT{};
  std::shared_ptr<GdiFont> font;
  // Allowed for every kind of context, unlike bitmaps, since a font needs no picture.
  if (h.id != kStockId) {
    font = Fonts().Find(h);
    if (!font) return HFONT{};
  }
  const HFONT previous = dc->fontHandle;
  dc->fontHandle = h;
  dc->font = std::move(font);
  return previous;
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc || !dc->bitmap || !colors) return 0;
  const std::vector<RGBQUAD>& table = dc->bitmap->colorTable;
  if (start >= table.size()) return 0;
  // Cannot wrap below zero after the check above: start 250 and count 10 in a table of 256 give 6.
  const UINT n = std::min<UINT>(count, static_cast<UINT>(table.size()) - start);
  std::copy_n(table.begin() + start, n, colors);
  return n;
}

int GetDeviceCaps(HDC hdc, int index) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc) return 0;
  switch (index) {
    case BITSPIXEL:
      // A window shows the desktop's mode.
      if (dc->kind == DeviceContext::Kind::kWindow) return dd::GetAdapterConfig().desktopBitsPerPixel;
      if (PixelView* v = dc->Target()) return v->format.bitsPerPixel;
      return 1;  // the stock bitmap of a memory context
    case PLANES: return 1;
    default: return 0;
  }
}

BOOL StretchBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int sx, int sy, int scx, int scy,
                DWORD rop) {
  if (rop != SRCCOPY) return FALSE;
  std::shared_ptr<DeviceContext> d = Contexts().Find(dst);
  std::shared_ptr<DeviceContext> s = Contexts().Find(src);
  if (!d || !s) return FALSE;
  PixelView* dv = d->Target();
  PixelView* sv = s->Target();
  // Fails for a window and for a memory context that still has its stock bitmap.
  if (!dv || !sv) return FALSE;
  // An empty rectangle succeeds without drawing; returning here also keeps the sampling from
  // dividing by zero.
  if (cx == 0 || cy == 0 || scx == 0 || scy == 0) return TRUE;
  StretchPixels(*dv, x, y, cx, cy, *sv, sx, sy, scx, scy);
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  // Negative sizes would mirror the picture in StretchBlt, so they are refused here.
  if (cx < 0 || cy < 0) return FALSE;
  return StretchBlt(dst, x, y, cx, cy, src, x1, y1, cx, cy, rop);
}

HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD,
                  DWORD, DWORD, DWORD, const char* face) {
  FontSpec spec;
  spec.face = face ? face : "";
  // The sign is passed on unchanged, while the width loses its sign.
  spec.height = height;
  spec.width = width < 0 ? -width : width;
  spec.weight = weight == FW_DONTCARE ? FW_NORMAL : weight;
  spec.italic = italic != 0;
  std::shared_ptr<FontFace> ff = FontFace::Open(spec, GlyphMode::kMono);
  if (!ff) return HFONT{};
  return Fonts().Add(std::make_shared<GdiFont>(GdiFont{std::move(ff)}));
}

BOOL DeleteObject(HFONT h) {
  if (h.id == kStockId) return TRUE;
  return Fonts().Take(h) ? TRUE : FALSE;
}

int SetBkMode(HDC hdc, int mode) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  // 0 is neither of the two modes, so it can mark failure where success returns the previous mode.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc) return CLR_INVALID;
  // Dropping the top byte also means that a stored colour can't be mistaken for CLR_INVALID when
  // it is returned later.
  return std::exchange(dc->textColor, color & 0x00FFFFFFu);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->bkColor, color & 0x00FFFFFFu);
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int c) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc || c < 0 || (c > 0 && !text)) return FALSE;
  FontFace* face = FaceOf(*dc);
  if (!face) return FALSE;
  PixelView* v = dc->Target();
  // Text on a window counts as drawn although nothing is written; a memory context without a
  // bitmap fails.
  if (!v) return dc->kind == DeviceContext::Kind::kWindow ? TRUE : FALSE;
  // `c` counts bytes, not characters, and the text needs no terminating zero. Null is accepted
  // with a count of 0.
  const std::string_view sjis(text ? text : "", static_cast<std::size_t>(c));
  // Clips pixel by pixel, with 64-bit positions so that a start near the int limits does not wrap.
  const auto plot = [&](std::int64_t px, std::int64_t py, std::uint32_t raw) {
    if (px >= 0 && py >= 0 && px < v->width && py < v->height)
      WriteRaw(*v, static_cast<int>(px), static_cast<int>(py), raw);
  };
  // The background box has to come before the ink, which it would otherwise cover. It spans the
  // measured size from x, y, while the mask is placed by its own origin and may not coincide with
  // it.
  if (dc->bkMode == OPAQUE) {
    const TextSize size = face->MeasureText(sjis);
    const std::uint32_t bk = XrgbToRaw(*v, XrgbOf(dc->bkColor));
    for (int j = 0; j < size.cy; ++j)
      for (int i = 0; i < size.cx; ++i) plot(std::int64_t{x} + i, std::int64_t{y} + j, bk);
  }
  // The shared pointer keeps the mask alive until the loops below are done.
  const std::shared_ptr<const TextMask> laidOut = face->LaidOutText(sjis);
  const TextMask& mask = *laidOut;
  // Converted once for the target; on a paletted picture it is the nearest entry. Mask values from
  // 128 up get this full colour and lower ones leave the pixel as it is, so edges are not blended.
  const std::uint32_t ink = XrgbToRaw(*v, XrgbOf(dc->textColor));
  for (int j = 0; j < mask.height; ++j)
    for (int i = 0; i < mask.width; ++i)
      if (mask.At(i, j) >= 128)
        plot(std::int64_t{x} + mask.originX + i, std::int64_t{y} + mask.originY + j, ink);
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int c, SIZE* size) {
  std::shared_ptr<DeviceContext> dc = Contexts().Find(hdc);
  if (!dc || !size || c < 0 || (c > 0 && !text)) return FALSE;
  FontFace* face = FaceOf(*dc);
  if (!face) return FALSE;
  // The same measurement that sizes the opaque box in TextOutA, so a caller can reserve exactly
  // that area. No picture has to be selected.
  const TextSize s = face->MeasureText(std::string_view(text ? text : "", static_cast<std::size_t>(c)));
  size->cx = s.cx;
  size->cy = s.cy;
  return TRUE;
}

}  // namespace plat
