// Glyph rasteriser behind the GDI and D3DX font stand-ins: a face chosen by its Windows face name
// (the Japanese system faces map to the IPA fonts, others go through fontconfig), Shift-JIS text
// decoded per character, glyphs from FreeType, monochrome unless asked otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plat {

// What CreateFont and D3DXCreateFontIndirect ask for.
struct FontSpec {
  std::string face;   // Shift-JIS, as the program names it ("ＭＳ ゴシック")
  int height = 0;     // > 0 cell height (ascent + descent), < 0 character (em) height, 0 default
  int width = 0;      // average character width; 0 keeps the face's proportions
  int weight = 400;   // 100..900; 600 and above are bold
  bool italic = false;
};

enum class GlyphMode { kMono, kGray };

// One rendered glyph. Coverage is 0 or 255 in mono mode, 0..255 in gray mode.
struct GlyphBitmap {
  int advance = 0;  // pen advance in pixels
  int left = 0;     // column of the bitmap's left edge relative to the pen
  int top = 0;      // row of the bitmap's top edge relative to the top of the cell (y down)
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width x height, rows top-down
};

// A line of text rendered into one coverage mask. Mask pixel (0, 0) lies at (originX, originY)
// from the text's position (the top-left of the first character's cell); originX can be negative
// when a glyph reaches left of its pen.
struct TextMask {
  int originX = 0;
  int originY = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
  std::uint8_t At(int x, int y) const { return coverage[static_cast<std::size_t>(y) * width + x]; }
};

struct TextSize {
  int cx = 0;
  int cy = 0;
  friend constexpr bool operator==(TextSize, TextSize) = default;
};

// Characters of a Shift-JIS text: a lead byte with a trail byte is one character, any other byte
// one; a byte or pair the code page does not map becomes U+30FB.
std::u32string DecodeSjisChars(std::string_view sjis);

// The fontconfig family that stands in for a Windows face name (Shift-JIS): "IPAGothic" for
// "ＭＳ ゴシック", "IPAPGothic" for "ＭＳ Ｐゴシック", "MS UI Gothic" and "メイリオ", "IPAMincho"
// and "IPAPMincho" for the two Mincho faces (the English names "MS Gothic", "MS PGothic",
// "MS Mincho", "MS PMincho", "Meiryo" alike, ASCII letters in any case), "IPAGothic" for an empty
// name; other names are returned in UTF-8 for fontconfig's best match.
std::string StandInFamily(std::string_view sjisFace);

class FontFace {
 public:
  // nullptr when no font file can be found or opened.
  static std::shared_ptr<FontFace> Open(const FontSpec& spec, GlyphMode mode = GlyphMode::kMono);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const FontSpec& Spec() const { return spec_; }
  const std::string& Family() const { return family_; }   // of the file used (UTF-8)
  const std::string& FilePath() const { return file_; }
  int PixelSize() const { return ppem_; }  // em height in pixels
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int CellHeight() const { return ascent_ + descent_; }

  // The glyph of a character (cached; safe to call from several threads). The reference stays
  // valid for the face's lifetime.
  const GlyphBitmap& Glyph(char32_t c);
  // Width: the sum of the advances; height: the cell height (also for an empty text).
  TextSize MeasureText(std::string_view sjis);
  TextSize MeasureChars(std::u32string_view chars);
  // The text on one line (no line breaks are interpreted).
  TextMask RenderText(std::string_view sjis);
  TextMask RenderChars(std::u32string_view chars);
  // RenderText laid out once: the masks of the last kLaidOutLines lines asked for are kept (a
  // face's size, style and mode never change, so the text is the whole key). Safe from several
  // threads; the mask stays valid while the pointer is held.
  std::shared_ptr<const TextMask> LaidOutText(std::string_view sjis);
  static constexpr std::size_t kLaidOutLines = 32;

 private:
  struct Impl;
  FontFace();
  std::unique_ptr<Impl> impl_;
  FontSpec spec_;
  GlyphMode mode_ = GlyphMode::kMono;
  std::string family_;
  std::string file_;
  int ppem_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
  bool emboldenRows_ = false;
  std::mutex mutex_;
  std::unordered_map<char32_t, GlyphBitmap> glyphs_;
  struct LaidOutLine {
    std::string text;
    std::shared_ptr<const TextMask> mask;
  };
  std::mutex layoutMutex_;
  std::vector<LaidOutLine> laidOut_;  // most recently asked for first
};

}  // namespace plat
