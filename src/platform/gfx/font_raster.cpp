#include "platform/gfx/font_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <optional>

#include "platform/text/sjis.h"

namespace plat {
namespace {

constexpr char32_t kUnmappedChar = U'\u30FB';
constexpr int kDefaultCellHeight = 16;
// Requests from this weight up count as bold; 600 on the OpenType scale corresponds to
// FC_WEIGHT_DEMIBOLD, which Open compares the matched face with.
constexpr int kBoldWeight = 600;

// FreeType's library object and a fontconfig configuration of our own; opening and closing faces and
// matching are serialised. Every face keeps the system alive, so that faces held by other static
// objects can still be closed at exit.
struct FontSystem {
  std::mutex mutex;
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  FontSystem() {
    // A failed start leaves a null pointer here, which Open tests before any matching.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    config = FcInitLoadConfigAndFonts();
  }
  ~FontSystem() {
    if (config) FcConfigDestroy(config);
    if (library) FT_Done_FreeType(library);
  }
  FontSystem(const FontSystem&) = delete;
  FontSystem& operator=(const FontSystem&) = delete;
};

std::shared_ptr<FontSystem> System() {
  static const std::shared_ptr<FontSystem> system = std::make_shared<FontSystem>();
  return system;
}

// One character of UTF-8 text (the conversion of one Shift-JIS character).
char32_t FirstCodePoint(std::string_view u) {
  if (u.empty()) return kUnmappedChar;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(u[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return c;
  // A continuation byte (0x80 to 0xBF) cannot start a character, so it gives length 0 and ends as
  // kUnmappedChar.
  int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (len == 0 || u.size() < static_cast<std::size_t>(len)) return kUnmappedChar;
  // The shift leaves just the payload bits of the lead byte. For E3 83 BB, len is 3 and the mask
  // 0x0F, so cp goes 0x3, 0xC3, 0x30FB.
  char32_t cp = c & (0x7F >> len);
  for (int i = 1; i < len; ++i) cp = cp << 6 | (b(static_cast<std::size_t>(i)) & 0x3F);
  return cp;
}

// The Windows faces and their stand-ins. The cell metrics are those of the Windows face (ascent and
// descent in units of `em`), so that a height asked of the stand-in gives the same em size and
// baseline as on Windows; a zero `em` keeps the stand-in's own metrics.
struct FaceAlias {
  std::string_view windowsName;  // Shift-JIS (the sources are compiled to CP932)
  std::string_view family;
  int ascent = 0;
  int descent = 0;
  int em = 0;
};
constexpr FaceAlias kDefaultFace{"", "IPAGothic", 220, 36, 256};
// Ascent plus descent over em sets how a cell height becomes an em size: 256/256 makes them equal,
// while 3072/2048 makes a 24-pixel cell hold a 16-pixel em.
constexpr std::array<FaceAlias, 11> kFaceAliases{{
    {"ＭＳ ゴシック", "IPAGothic", 220, 36, 256},
    {"ＭＳ Ｐゴシック", "IPAPGothic", 220, 36, 256},
    {"ＭＳ 明朝", "IPAMincho", 220, 36, 256},
    {"ＭＳ Ｐ明朝", "IPAPMincho", 220, 36, 256},
    {"MS UI Gothic", "IPAPGothic", 220, 36, 256},
    {"メイリオ", "IPAPGothic", 2171, 901, 2048},
    {"MS Gothic", "IPAGothic", 220, 36, 256},
    {"MS PGothic", "IPAPGothic", 220, 36, 256},
    {"MS Mincho", "IPAMincho", 220, 36, 256},
    {"MS PMincho", "IPAPMincho", 220, 36, 256},
    {"Meiryo", "IPAPGothic", 2171, 901, 2048},
}};

// Ignores the case of ASCII letters only. A Shift-JIS trail byte can have the value of a letter
// (0x83 0x53 ends in 'S'), so folding it would make two different characters equal.
bool SameFaceName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(x) != lower(y)) return false;
    if (IsSjisLeadByte(x) && i + 1 < a.size()) {  // trail bytes compare exactly
      ++i;
      if (a[i] != b[i]) return false;
    }
  }
  return true;
}

struct MatchedFont {
  std::string file;
  int index = 0;
  std::string family;
  int fcWeight = FC_WEIGHT_REGULAR;
  bool embolden = false;  // fontconfig asks for synthetic bold (the family has no bold face)
};

// Returns fontconfig's nearest match, which may belong to another family than the one asked for.
// Open calls it with the system mutex held.
std::optional<MatchedFont> MatchFont(FcConfig* config, const std::string& family, int weight, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return std::nullopt;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Fontconfig has its own weight scale: 400 becomes 80 (regular) and 700 becomes 200 (bold).
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must come before FcFontMatch, which expects a pattern already completed by
  // the configuration's rules and the defaults.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  MatchedFont out;
  // These strings belong to `match`, so they are copied into `out` before the pattern is
  // destroyed.
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
    out.file = reinterpret_cast<const char*>(file);
  if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
    out.family = reinterpret_cast<const char*>(fam);
  FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &out.fcWeight);
  FcBool embolden = FcFalse;
  if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) out.embolden = embolden == FcTrue;
  FcPatternDestroy(match);
  if (out.file.empty()) return std::nullopt;
  return out;
}

// Synthetic bold: each row smeared one pixel to the right; every advance grows by one.
GlyphBitmap Emboldened(const GlyphBitmap& g) {
  GlyphBitmap b = g;
  b.advance = g.advance + 1;
  // A blank has no rows to smear, but its advance has already grown, so spaces keep step with the
  // bold letters.
  if (g.width == 0) return b;
  b.width = g.width + 1;
  b.coverage.assign(static_cast<std::size_t>(b.width) * b.height, 0);
  for (int y = 0; y < g.height; ++y) {
    const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
    std::uint8_t* dst = b.coverage.data() + static_cast<std::size_t>(y) * b.width;
    // Takes the larger of a pixel and its left neighbour, so coverage cannot overflow: a row of
    // 10, 200 becomes 10, 200, 200.
    for (int x = 0; x < b.width; ++x)
      dst[x] = std::max(x < g.width ? src[x] : std::uint8_t{0}, x > 0 ? src[x - 1] : std::uint8_t{0});
  }
  return b;
}

// Rounds to nearest, halves upwards, for a non-negative `num` and positive `den`: 7 / 2 gives (14
// + 2) / 4 = 4. A zero `den` gives 0, which the ppem clamps in Open raise to 1.
int RoundDiv(std::int64_t num, std::int64_t den) {
  return den == 0 ? 0 : static_cast<int>((2 * num + den) / (2 * den));
}

// An empty name means the default face. Null means the name has no alias, so the caller uses the
// name itself and the font's own metrics.
const FaceAlias* FindAlias(std::string_view sjisFace) {
  if (sjisFace.empty()) return &kDefaultFace;
  for (const FaceAlias& a : kFaceAliases)
    if (SameFaceName(sjisFace, a.windowsName)) return &a;
  return nullptr;
}

}  // namespace

std::u32string DecodeSjisChars(std::string_view sjis) {
  std::u32string out;
  out.reserve(sjis.size());
  for (std::size_t i = 0; i < sjis.size();) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    // A lead byte without a valid trail byte is converted alone, and the byte after it is then
    // read as a character of its own.
    std::size_t n = 1;
    if (IsSjisLeadByte(c) && i + 1 < sjis.size() && IsSjisTrailByte(static_cast<unsigned char>(sjis[i + 1])))
      n = 2;
    const std::optional<std::string> u = SjisToUtf8(sjis.substr(i, n));
    out.push_back(u ? FirstCodePoint(*u) : kUnmappedChar);
    i += n;
  }
  return out;
}

std::string StandInFamily(std::string_view sjisFace) {
  if (const FaceAlias* a = FindAlias(sjisFace)) return std::string(a->family);
  return SjisToUtf8Lossy(sjisFace);
}

struct FontFace::Impl {
  std::shared_ptr<FontSystem> system = System();
  FT_Face face = nullptr;
  // The destructor body runs before the `system` member is released, so the library still exists
  // when the face is closed.
  ~Impl() {
    if (face) {
      std::lock_guard lock(system->mutex);
      FT_Done_Face(face);
    }
  }
};

FontFace::FontFace() : impl_(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

// Returns null when the font system did not start, nothing matches, or the file cannot be opened
// or sized. A positive spec.height is a cell height, a negative one an em height, and zero takes
// the default cell.
std::shared_ptr<FontFace> FontFace::Open(const FontSpec& spec, GlyphMode mode) {
  std::shared_ptr<FontFace> font(new FontFace());
  FontSystem& sys = *font->impl_->system;
  font->spec_ = spec;
  font->mode_ = mode;
  {
    // This lock ends with its block, before `font` can be destroyed; ~Impl locks the same
    // non-recursive mutex to close a face.
    std::lock_guard lock(sys.mutex);
    if (!sys.library || !sys.config) return nullptr;
    const std::optional<MatchedFont> m = MatchFont(sys.config, StandInFamily(spec.face), spec.weight, spec.italic);
    if (!m) return nullptr;
    if (FT_New_Face(sys.library, m->file.c_str(), m->index, &font->impl_->face) != 0) {
      font->impl_->face = nullptr;
      return nullptr;
    }
    font->file_ = m->file;
    font->family_ = m->family;
    // Rows are smeared only if bold was asked for and the match is not bold itself, or fontconfig
    // requests it.
    font->emboldenRows_ = spec.weight >= kBoldWeight && (m->embolden || m->fcWeight < FC_WEIGHT_DEMIBOLD);
  }
  FT_Face face = font->impl_->face;
  const int upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  // Metrics are settled in rising priority: the face's ascender and descender (negative below the
  // baseline, hence the sign change), the OS/2 Windows values if present, then the alias table.
  int winAscent = face->ascender;
  int winDescent = -face->descender;
  int avgWidth = upem / 2;
  if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      winAscent = os2->usWinAscent;
      winDescent = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) avgWidth = os2->xAvgCharWidth;
  }
  if (const FaceAlias* a = FindAlias(spec.face); a && a->em > 0) {
    winAscent = a->ascent * upem / a->em;
    winDescent = a->descent * upem / a->em;
    avgWidth = upem / 2;  // half-width characters are the average of the Japanese faces
  }
  // Without a usable height the em is split 7 to 1, which also keeps the divisor below from being
  // zero.
  if (winAscent + winDescent <= 0) {
    winAscent = upem * 7 / 8;
    winDescent = upem - winAscent;
  }
  const int cell = spec.height > 0 ? spec.height : spec.height == 0 ? kDefaultCellHeight : 0;
  // With 2048 units per em and metrics 2171 + 901, a cell of 24 gives 24 * 2048 / 3072 = 16; a
  // height of -20 gives 20 directly.
  int ppem = cell > 0 ? RoundDiv(std::int64_t{cell} * upem, winAscent + winDescent) : -spec.height;
  ppem = std::clamp(ppem, 1, 2048);
  int xppem = ppem;
  // The width asked for is that of an average character: 8 with an average of half an em gives a
  // horizontal size of 16. Otherwise both directions share one scale.
  if (spec.width > 0) xppem = std::clamp(RoundDiv(std::int64_t{spec.width} * upem, avgWidth), 1, 2048);
  {
    std::lock_guard lock(font->mutex_);
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(ppem)) != 0) return nullptr;
    if (spec.italic) {
      // 0x366A / 0x10000 is about 0.21, the sideways shift per unit of height. The transform stays
      // on the face and applies to each later glyph load.
      FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
      FT_Set_Transform(face, &shear, nullptr);
    }
  }
  font->ppem_ = ppem;
  font->ascent_ = RoundDiv(std::int64_t{winAscent} * ppem, upem);
  font->descent_ = RoundDiv(std::int64_t{winDescent} * ppem, upem);
  // Rounding both parts can miss the total: a cell of 32 with 220/36/256 gives 27.5 and 4.5,
  // rounded to 28 and 5. Taking the descent as the remainder makes it 4.
  if (cell > 0) {  // the cell height asked for is the cell height
    font->ascent_ = std::min(font->ascent_, cell);
    font->descent_ = cell - font->ascent_;
  }
  return font;
}

// RenderChars keeps pointers to several results at once, so glyphs_ must not move or drop entries
// when another is added. The lock covers loading and copying because a face has a single glyph
// slot, overwritten by the next load.
const GlyphBitmap& FontFace::Glyph(char32_t c) {
  std::lock_guard lock(mutex_);
  if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
  GlyphBitmap g;
  FT_Face face = impl_->face;
  const bool mono = mode_ == GlyphMode::kMono;
  // A character the font lacks gives index 0, the font's missing-glyph shape, which is drawn like
  // any other.
  const FT_UInt index = FT_Get_Char_Index(face, c);
  const FT_Int32 flags = FT_LOAD_DEFAULT | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
  if (FT_Load_Glyph(face, index, flags) == 0 &&
      FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    // Advances are in 1/64 pixel; adding 32 rounds to nearest, so 544 (8.5 pixels) becomes 9.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    // FreeType measures up from the baseline, while `top` counts down from the top of the cell:
    // ascent 14 and bitmap_top 12 give 2.
    g.top = ascent_ - slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
      const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < g.width; ++x) {
        std::uint8_t v = 0;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Eight pixels per byte, leftmost in the highest bit: x = 10 is bit 5 of byte 1.
          v = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
          v = bm.num_grays > 1 ? static_cast<std::uint8_t>(row[x] * 255 / (bm.num_grays - 1)) : row[x];
        }
        g.coverage[static_cast<std::size_t>(y) * g.width + x] = v;
      }
    }
  }
  // The advance survives, so a space still moves the pen. This must precede the emboldening, which
  // recognises blanks by their zero width.
  if (std::none_of(g.coverage.begin(), g.coverage.end(), [](std::uint8_t v) { return v != 0; })) {
    g.width = g.height = 0;  // blanks have no bitmap
    g.coverage.clear();
  }
  if (emboldenRows_) g = Emboldened(g);
  return glyphs_.emplace(c, std::move(g)).first->second;
}

// Adds up advances, not inked pixels, so the result can differ from the width of the rendered
// mask.
TextSize FontFace::MeasureChars(std::u32string_view chars) {
  TextSize size{0, CellHeight()};
  for (char32_t c : chars) size.cx += Glyph(c).advance;
  return size;
}

TextSize FontFace::MeasureText(std::string_view sjis) { return MeasureChars(DecodeSjisChars(sjis)); }

// The first pass places the glyphs and finds their bounding box, the second copies them into a
// mask of just that size. The origin is relative to the pen start and the cell top, and can be
// negative when a glyph reaches left of or above them.
TextMask FontFace::RenderChars(std::u32string_view chars) {
  struct Placed {
    const GlyphBitmap* glyph;
    int x;
  };
  std::vector<Placed> placed;
  placed.reserve(chars.size());
  int pen = 0;
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool any = false;
  for (char32_t c : chars) {
    const GlyphBitmap& g = Glyph(c);
    if (g.width > 0 && g.height > 0) {
      const int x0 = pen + g.left;
      // The first inked glyph sets the bounds, so the point (0, 0) is not forced into the box.
      // Spans 1 to 7 and 8 to 15 give originX 1 and width 14.
      if (!any) {
        minX = x0, minY = g.top, maxX = x0 + g.width, maxY = g.top + g.height;
        any = true;
      } else {
        minX = std::min(minX, x0), minY = std::min(minY, g.top);
        maxX = std::max(maxX, x0 + g.width), maxY = std::max(maxY, g.top + g.height);
      }
      placed.push_back({&g, x0});
    }
    pen += g.advance;
  }
  TextMask mask;
  if (!any) return mask;
  mask.originX = minX;
  mask.originY = minY;
  mask.width = maxX - minX;
  mask.height = maxY - minY;
  mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  for (const Placed& p : placed) {
    const GlyphBitmap& g = *p.glyph;
    for (int y = 0; y < g.height; ++y) {
      std::uint8_t* dst = mask.coverage.data() + static_cast<std::size_t>(g.top - minY + y) * mask.width +
                          (p.x - minX);
      const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
      // Neighbouring boxes can overlap; the maximum keeps an empty border from erasing ink already
      // there.
      for (int x = 0; x < g.width; ++x) dst[x] = std::max(dst[x], src[x]);
    }
  }
  return mask;
}

TextMask FontFace::RenderText(std::string_view sjis) { return RenderChars(DecodeSjisChars(sjis)); }

// Keeps the lines most recently used first, compared by their Shift-JIS bytes. The returned
// pointer shares ownership, so a mask outlives its removal from the list.
std::shared_ptr<const TextMask> FontFace::LaidOutText(std::string_view sjis) {
  std::lock_guard lock(layoutMutex_);
  const auto hit = std::find_if(laidOut_.begin(), laidOut_.end(), [&](const LaidOutLine& l) { return l.text == sjis; });
  if (hit != laidOut_.end()) {
    // Moves the hit to the front and keeps the order of the rest: A B C with a hit on C becomes C
    // A B.
    std::rotate(laidOut_.begin(), hit, hit + 1);
    return laidOut_.front().mask;
  }
  if (laidOut_.size() >= kLaidOutLines) laidOut_.pop_back();
  laidOut_.insert(laidOut_.begin(), LaidOutLine{std::string(sjis), std::make_shared<const TextMask>(RenderText(sjis))});
  return laidOut_.front().mask;
}

}  // namespace plat
