/*
 * Opens the program's display library without a visible screen and saves what it drew as a
 * picture. OpenInspectDisplay starts the library for a row of the mode table, then sets palette,
 * transparent colour and fonts, in that order; if one of these steps fails it closes everything
 * again. WriteBackBufferPpm locks the back buffer and brings its rows, whatever their pixel
 * format, to one RGB form through ReadRow. The surfaces, fonts and palette are globals shared with
 * the rest of the program, so one display can be open at a time.
 */
#include "inspect_display.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/main_window.h"
#include "data/system_data.h"
#include "dd/dd_device.h"
#include "dd/dd_font.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "dd/dd_system_bitmaps.h"
#include "platform/gfx/pixel_formats.h"
#include "platform/gfx/soft3d_raster.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Name, Direct3D flag, bits per pixel. DisplayModeNames repeats the names by hand and has to
// follow a change here.
const cDisplayMode kModes[] = {
    {"d3d16", 1, 16}, {"d3d32", 1, 32}, {"dd8", 0, 8}, {"dd16", 0, 16}, {"dd32", 0, 32},
};

// Set once DDInit has succeeded; it makes CloseInspectDisplay do nothing when no display is open.
bool g_bOpen = false;

// The project's palette and transparent colour, as the start-up sets them.
bool SetPalette(std::string& strError) {
  // Entry 0 of the system bitmaps supplies the palette, and in some modes the transparent colour
  // too.
  const char* szPalette = g_SystemBitmap[0].szFileName.c_str();
  if (!DDLoadPaletteFromFile(g_Palette, szPalette)) {
    strError = "the palette picture cannot be loaded";
    return false;
  }
  std::memcpy(g_PaletteWork, g_Palette, sizeof g_PaletteWork);
  const cSystemData& sys = g_SystemData;
  // Colour mode 0, or any 16-bit display, takes the transparent colour by way of the palette
  // picture; otherwise the RGB value of the system data is set directly. A 16-bit display in
  // another colour mode gets both, the picture first.
  if (sys.m_nColourMode == 0 || g_DDState.nBpp == 16) {
    if (!DDSetTransmit(szPalette)) {
      strError = "the transparent colour cannot be set";
      return false;
    }
    if (sys.m_nColourMode != 0) DDSetTransmitRgb(sys.m_byTransR, sys.m_byTransG, sys.m_byTransB);
  } else {
    DDSetTransmit(sys.m_byTransR, sys.m_byTransG, sys.m_byTransB);
  }
  return true;
}

bool MakeFonts(std::string& strError) {
  const char* szFace = FontFaceName(g_SystemData.m_nFontFace);
  for (FONTDATA& font : g_FontData) {
    std::strncpy(font.szFace, szFace, sizeof font.szFace - 1);
    // strncpy writes no terminator when the name fills the buffer.
    font.szFace[sizeof font.szFace - 1] = '\0';
  }
  if (!CreateFonts(g_Font, g_FontData, kFontCount) ||
      !CreateNumberSurfaces(g_NumberSurface, g_NumberBitmap, kFontCount, g_Font, g_FontData)) {
    strError = "the fonts cannot be made";
    return false;
  }
  // Changes font 1 after its creation, since CreateFonts is handed the whole g_Font array and must
  // not undo these settings.
  g_Font[1].bGlyph = g_SystemData.m_bGlyphFont;
  if (g_SystemData.m_bProportionalFont) g_Font[1].nFixedWidth = 0;
  return true;
}

// One row of the locked back buffer as 0x00RRGGBB.
void ReadRow(const DDSURFACELOCK& lock, int y, std::uint32_t* out) {
  const BYTE* pRow = lock.Row(y);
  if (DDIsD3D()) {
    DDSURFACEDATA* lpSD = &BackBuffer;
    plat::d3d::raster::ConvertRowToXrgb(lpSD->lpDT->lpSurface->Desc().Format, pRow, kWidth, out);
    return;
  }
  // An 8-bit pixel is an index, so the colours come from the display's palette; with no palette
  // the entries stay zero and the row comes out black.
  if (lock.nBytesPerPixel == 1) {
    plat::PALETTEENTRY entries[256] = {};
    if (g_lpDDPalette) g_lpDDPalette->GetEntries(0, 0, 256, entries);
    for (int x = 0; x < kWidth; ++x) {
      const plat::PALETTEENTRY& e = entries[pRow[x]];
      out[x] = plat::MakeXrgb(e.peRed, e.peGreen, e.peBlue);
    }
    return;
  }
  const plat::PixelFormat& format = BackBuffer.lpDDS->lpDDSurface->Format();
  for (int x = 0; x < kWidth; ++x) {
    const std::uint32_t pixel = plat::LoadPixel(pRow + static_cast<std::ptrdiff_t>(x) * lock.nBytesPerPixel,
                                                lock.nBytesPerPixel);
    out[x] = plat::UnpackXrgb(format, pixel);
  }
}

}  // namespace

const cDisplayMode* FindDisplayMode(const std::string& strName) {
  for (const cDisplayMode& mode : kModes) {
    if (strName == mode.szName) return &mode;
  }
  return nullptr;
}

const char* DisplayModeNames() { return "d3d16, d3d32, dd8, dd16, dd32"; }

bool OpenInspectDisplay(const cDisplayMode& mode, std::string& strError) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  // The dummy video driver is requested before this call because SDL reads the variable when it
  // starts; a value already in the environment is kept.
  if (!DDInit(mode.bD3D, g_hWnd.load(), kWidth, kHeight, mode.nBpp, 0, 0, 1, 60, 0, g_SystemSurface,
              g_SystemBitmap, kSystemBitmapCount)) {
    // g_bOpen is still false here, so CloseInspectDisplay would skip the clean-up of a
    // half-finished start.
    DDUnInit();
    strError = std::string("the display cannot be opened in mode ") + mode.szName;
    return false;
  }
  g_bOpen = true;
  if (DDIsD3D()) SetSystemSurfacePartners();
  if (!SetPalette(strError) || !MakeFonts(strError)) {
    CloseInspectDisplay();
    return false;
  }
  static const int kDebugBitmap[] = {1};
  DDLoadSurfaces(g_SystemSurface, kDebugBitmap, 1);
  return true;
}

void CloseInspectDisplay() {
  if (!g_bOpen) return;
  // Fonts and digit surfaces go first, while the display library that they belong to is still up.
  for (Font& font : g_Font) font.Destroy();
  for (DDSURFACEDATA& digits : g_NumberSurface) DDReleaseSurface(&digits);
  DDUnInit();
  g_bOpen = false;
}

bool WriteBackBufferPpm(const std::string& strPath, std::string& strError) {
  DDSURFACELOCK lock(&BackBuffer);
  // ReadRow reads kWidth pixels from each of kHeight rows without checks of its own, so a smaller
  // buffer is refused here.
  if (!lock.IsLocked() || BackBuffer.nWidth < kWidth || BackBuffer.nHeight < kHeight) {
    strError = "the back buffer cannot be read";
    return false;
  }
  std::vector<std::uint32_t> row(kWidth);
  std::string bytes = "P6\n640 480\n255\n";
  // 15 bytes of header and 921600 of pixels.
  bytes.reserve(bytes.size() + static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y) {
    ReadRow(lock, y, row.data());
    for (const std::uint32_t c : row) {
      bytes.push_back(static_cast<char>(plat::XrgbRed(c)));
      bytes.push_back(static_cast<char>(plat::XrgbGreen(c)));
      bytes.push_back(static_cast<char>(plat::XrgbBlue(c)));
    }
  }
  // Releases the back buffer before the slower file work; the pixels are already copied.
  lock.Close();
  std::ofstream out(strPath, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, so an error in writing out the last buffered bytes is caught as well.
  if (!out) {
    strError = strPath + ": cannot be written";
    return false;
  }
  return true;
}
