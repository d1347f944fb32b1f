// Golden pictures: an XRGB picture compared pixel for pixel with tests/golden/SUITE/NAME.png. A
// mismatch writes NAME.actual.png and NAME.diff.png (differing pixels white on black) under
// BUILD/golden-out/SUITE and names the first differing pixel. With QM_UPDATE_GOLDENS set in the
// environment the golden is written instead (and the comparison passes).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct DDSURFACEDATA;

namespace qmtest {

struct XrgbPicture {
  int nWidth = 0;
  int nHeight = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// False with an empty picture when the file cannot be read as a PNG.
bool ReadPng(const std::string& path, XrgbPicture& out);
bool WritePng(const std::string& path, const XrgbPicture& picture);

// The picture of a surface (its top-left w x h) as XRGB, whatever the open mode stores.
XrgbPicture SurfacePicture(DDSURFACEDATA* lpSD, int w, int h);

::testing::AssertionResult MatchesGolden(const std::string& suite, const std::string& name,
                                         const XrgbPicture& actual);

}  // namespace qmtest
