// Every effect blit in every mode (Direct3D on the quad and on the software path) against its
// golden picture.
#include <gtest/gtest.h>

#include <functional>

#include "dd/dd_filters.h"
#include "dd/dd_geometric_effects.h"
#include "dd/dd_palette_effects.h"
#include "effect_fixture.h"
#include "golden_image.h"

namespace qmtest {
namespace {

// Draws one small sprite through a list of effect calls, each onto a fresh surface, and compares
// the surface read back with a stored picture named after the effect, the mode and, under
// Direct3D, the drawing path. The 24 x 20 sprite placed at (10, 10) ends at (34, 30), which leaves
// room in the 48 x 40 target for pixels an effect moves outwards.
constexpr int kSrcW = 24, kSrcH = 20, kDstW = 48, kDstH = 40;
// Bands of colour with a transparent diagonal and a marked corner, so that turns and mirrors show.
std::uint32_t Sprite(int x, int y) {
  // Tested before the corner mark, so (0, 0) is transparent although it lies inside the marked
  // square.
  if ((x + y) % 9 == 0) return 0;
  if (x < 4 && y < 4) return 250;
  // Gives 1 to 157, so a band is never mistaken for transparent 0, the corner's 250 or the
  // target's fill of 200. For example (10, 6) gives 1 + 1 * 32 + 3 * 4 = 45.
  return static_cast<std::uint32_t>(1 + (y / 4) * 32 + (x / 3) % 8 * 4);
}

using Effect = std::function<void(DDSURFACEDATA* dst, DDSURFACEDATA* src, const BYTE* table)>;

class EffectGoldenTest : public DisplayTest {};

TEST_P(EffectGoldenTest, EachEffectMatchesItsGolden) {
  // Built once, when the first mode runs, and reused by the later ones, so g_Palette must be
  // filled by then and hold the same colours in each mode.
  static const std::vector<BYTE> table = NearestBlendTable();
  // The names are part of the golden names, so renaming an entry also means renaming its pictures.
  const std::pair<const char*, Effect> effects[] = {
      {"color_change", [](auto d, auto s, auto t) { DDBltColorChange(d, 4, 4, kSrcW, kSrcH, s, 0, 0, 1, g_PaletteWork, t, 77, 2); }},
      {"translucent", [](auto d, auto s, auto t) { DDBltTranslucent(d, 4, 4, kSrcW, kSrcH, s, 0, 0, 1, t); }},
      {"burst", [](auto d, auto s, auto) { DDBltBurst(d, 10, 10, kSrcW, kSrcH, s, 0, 0, 3, 1); }},
      {"split", [](auto d, auto s, auto) { DDBltSplit(d, 10, 10, kSrcW, kSrcH, 4, 3, s, 0, 0, 1, 1); }},
      {"wave", [](auto d, auto s, auto) { DDBltWave(d, 10, 10, kSrcW, kSrcH, 1, 4.5, 0, 1, s, 0, 0, 1, 0); }},
      {"rotate_depth", [](auto d, auto s, auto) { DDBltRotateDepth(d, 10, 10, kSrcW, kSrcH, s, 0, 0, s, 0, 0, kSrcW, kSrcH, 1, 5, 0); }},
      {"rotate_0", [](auto d, auto s, auto) { DDBltRotate(d, 24, 20, kSrcW, kSrcH, 12, 10, 0, s, 0, 0, 1); }},
      {"rotate_90", [](auto d, auto s, auto) { DDBltRotate(d, 24, 20, kSrcW, kSrcH, 12, 10, 90, s, 0, 0, 1); }},
      {"rotate_30", [](auto d, auto s, auto) { DDBltRotate(d, 24, 20, kSrcW, kSrcH, 12, 10, 30, s, 0, 0, 1); }},
      {"circle", [](auto d, auto s, auto) { DDBltCircle(d, 24, 20, 12, 10, 9, 1, s, 12, 10, 1); }},
      {"circle_bands", [](auto d, auto s, auto) { DDBltCircle(d, 24, 20, 12, 8, 11, 3, s, 12, 10, 1); }},
      {"lens", [](auto d, auto s, auto) { DDBltLens(d, 24, 20, 8, 6, s, 12, 10, 0); }},
      {"mosaic", [](auto d, auto s, auto) { DDBltMosaic(d, 10, 10, kSrcW, kSrcH, 3, s, 0, 0, 1); }},
      {"blur", [](auto d, auto s, auto) { DDBltBlur(d, 10, 10, kSrcW, kSrcH, 2, 2, s, 0, 0, 1); }},
  };
  for (const int bSoftware : IsD3D() ? std::vector<int>{0, 1} : std::vector<int>{0}) {
    DDSURFACEDATA* src = LoadPicture(bSoftware ? "s1.bmp" : "s0.bmp", kSrcW, kSrcH, Sprite, 1, bSoftware);
    for (const auto& [name, draw] : effects) {
      // A new target for each effect keeps one drawing from showing up in the next golden.
      DDSURFACEDATA* dst = MakeSurface(kDstW, kDstH, 0, 200, bSoftware);
      draw(dst, src, table.data());
      std::string golden = std::string(name) + "_" + GetParam().name;
      // The two paths have separate goldens, so their pictures may differ.
      if (IsD3D()) golden += bSoftware ? "_software" : "_quad";
      EXPECT_TRUE(MatchesGolden("dd", golden, SurfacePicture(dst, kDstW, kDstH)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, EffectGoldenTest, ::testing::ValuesIn(kAllModes), ModeName);

}  // namespace
}  // namespace qmtest
