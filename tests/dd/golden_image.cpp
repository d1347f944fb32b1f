/*
 * Turns display surfaces into XRGB pictures and checks them against PNG files on disk. A test
 * takes a picture with SurfacePicture and hands it to MatchesGolden, which loads the expected one
 * through ReadPng and stores results through WritePng. PNG data is 8-bit RGB both ways, so a
 * picture read back has a zero top byte in its pixels. The comparison uses whole 32-bit values, so
 * a pixel with a nonzero top byte can't match.
 */
#include "golden_image.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "dd/dd_blit.h"
#include "paint_fixture.h"

namespace qmtest {

namespace {

// QM_FIXTURES must not end in a slash: parent_path() of "a/b/" is "a/b", which would put the
// goldens inside the fixtures folder.
std::filesystem::path GoldenFolder() { return std::filesystem::path(QM_FIXTURES).parent_path() / "golden"; }
std::filesystem::path OutputFolder() { return std::filesystem::path(QM_BINARY_DIR) / "golden-out"; }

}  // namespace

bool ReadPng(const std::string& path, XrgbPicture& out) {
  out = XrgbPicture{};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  // Has to be set before PNG_IMAGE_SIZE, which derives the buffer size from it; libpng converts
  // other stored formats to these three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return false;
  }
  out.nWidth = static_cast<int>(image.width);
  out.nHeight = static_cast<int>(image.height);
  out.pixels.resize(static_cast<std::size_t>(out.nWidth) * static_cast<std::size_t>(out.nHeight));
  for (std::size_t k = 0; k < out.pixels.size(); ++k)
    out.pixels[k] = static_cast<std::uint32_t>(bytes[3 * k] << 16 | bytes[3 * k + 1] << 8 | bytes[3 * k + 2]);
  return true;
}

bool WritePng(const std::string& path, const XrgbPicture& picture) {
  std::vector<png_byte> bytes;
  for (const std::uint32_t p : picture.pixels) {
    bytes.push_back(static_cast<png_byte>(p >> 16));
    bytes.push_back(static_cast<png_byte>(p >> 8));
    bytes.push_back(static_cast<png_byte>(p));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.nWidth);
  image.height = static_cast<png_uint_32>(picture.nHeight);
  image.format = PNG_FORMAT_RGB;
  // A folder that cannot be created is not reported here; the write below then fails and returns
  // false.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  // A row stride of 0 means tightly packed rows, so the picture must hold nWidth x nHeight pixels.
  return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

::testing::AssertionResult MatchesGolden(const std::string& suite, const std::string& name,
                                         const XrgbPicture& actual) {
  const std::string golden = (GoldenFolder() / suite / (name + ".png")).string();
  // Only the variable's presence counts: QM_UPDATE_GOLDENS=0 also writes.
  if (std::getenv("QM_UPDATE_GOLDENS") != nullptr) {
    if (!WritePng(golden, actual)) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  XrgbPicture want;
  if (!ReadPng(golden, want))
    return ::testing::AssertionFailure() << "no golden " << golden << " (QM_UPDATE_GOLDENS=1 writes it)";
  std::ostringstream why;
  // Sizes come first because the pixel loop uses one index for both pictures.
  if (want.nWidth != actual.nWidth || want.nHeight != actual.nHeight) {
    why << "size " << actual.nWidth << "x" << actual.nHeight << ", golden " << want.nWidth << "x" << want.nHeight;
  } else {
    XrgbPicture diff{actual.nWidth, actual.nHeight, std::vector<std::uint32_t>(actual.pixels.size(), 0)};
    // The pixel count is no valid index, so it marks that no difference has been found yet.
    std::size_t first = actual.pixels.size(), count = 0;
    for (std::size_t k = 0; k < actual.pixels.size(); ++k)
      if (actual.pixels[k] != want.pixels[k]) {
        diff.pixels[k] = 0xFFFFFF;
        if (first == actual.pixels.size()) first = k;
        ++count;
      }
    if (count == 0) return ::testing::AssertionSuccess();
    const std::filesystem::path out = OutputFolder() / suite;
    WritePng((out / (name + ".diff.png")).string(), diff);
    // With a width of 40, index 85 is reported as (5,2).
    why << count << " pixels differ, the first at (" << first % static_cast<std::size_t>(actual.nWidth) << ","
        << first / static_cast<std::size_t>(actual.nWidth) << "): 0x" << std::hex << actual.pixels[first]
        << ", golden 0x" << want.pixels[first] << std::dec << "; written to " << out.string();
  }
  WritePng((OutputFolder() / suite / (name + ".actual.png")).string(), actual);
  return ::testing::AssertionFailure() << name << ": " << why.str();
}

XrgbPicture SurfacePicture(DDSURFACEDATA* lpSD, int w, int h) {
  XrgbPicture out{w, h, {}};
  const PixelReader reader(lpSD);
  const bool bD3D = DDIsD3D();
  const plat::PixelFormat format = bD3D ? D3DPixelFormat(lpSD->lpDT->lpSurface->Desc().Format) : plat::PixelFormat{};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t raw = reader.Raw(x, y);
      std::uint32_t rgb = raw & 0xFFFFFFu;
      if (bD3D) {
        rgb = plat::UnpackXrgb(format, raw);
      } else if (g_DDState.nBpp == 8) {
        // The colour comes from g_Palette as it stands at the time of the call.
        const plat::PALETTEENTRY& e = g_Palette[raw & 0xFF];
        rgb = plat::MakeXrgb(e.peRed, e.peGreen, e.peBlue);
      } else if (g_DDState.nBpp == 16) {
        const DDPIXELMASKS& m = g_PixelMasks;
        // The mask is applied after the shift, so it is also the field's largest value: with a
        // mask of 31, 31 gives 255 and 16 gives 131.
        auto wide = [&](int shift, int mask) { return static_cast<std::uint8_t>(((raw >> shift) & mask) * 255 / mask); };
        rgb = plat::MakeXrgb(wide(m.nRShift, m.nRMask), wide(m.nGShift, m.nGMask), wide(m.nBShift, m.nBMask));
      }
      out.pixels.push_back(rgb);
    }
  return out;
}

}  // namespace qmtest
