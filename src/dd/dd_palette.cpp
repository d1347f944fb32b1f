/*
 * Reads palettes out of picture files, turns palette numbers into pixel values, and stores the
 * transparent colour where each back end looks for it. The file form of DDSetTransmit takes the
 * top-left pixel; under Direct3D it passes the colour on to DDSetTransmitRgb at 16 bits and to the
 * three-byte overload at 32 bits. The results go to g_dwTransparent and to the record of the back
 * end in use, so a display must be open before the colour is set. PalNumToRGB answers from
 * g_Palette and the current depth, so its values change when either does.
 */
#include "dd/dd_palette.h"

#include <optional>

#include "base/logs.h"
#include "dd/dd_surface.h"
#include "platform/gfx/bmp_reader.h"
#include "platform/gfx/softgdi.h"

plat::PALETTEENTRY g_Palette[kPaletteSize];
plat::PALETTEENTRY g_PaletteWork[kPaletteSize];

namespace {

// Entries 0-9 and 246-255 are the colours a 256-colour display reserves.
BYTE PaletteFlags(int i) { return (i < 10 || i >= 246) ? 2 : 1; }

// A picture loaded for reading only (no colour key, system memory), released on every way out.
class TemporarySurface {
 public:
  // The result code is kept instead of acted on, so callers must ask Loaded() before they use
  // Get().
  explicit TemporarySurface(const char* szFileName)
      : code_(DDCreateSurfaceFromFile(&surface_, szFileName, 0, g_DDState.nBpp, 1, 0, 0, 0, 0, 0, 0)) {}
  ~TemporarySurface() { DDReleaseSurface(&surface_); }
  TemporarySurface(const TemporarySurface&) = delete;
  TemporarySurface& operator=(const TemporarySurface&) = delete;

  bool Loaded() const { return code_ == 0; }
  DDSURFACEDATA* Get() { return &surface_; }

 private:
  // Must stay declared before code_: members are initialised in this order, and the initialiser of
  // code_ loads the picture into surface_.
  DDSURFACEDATA surface_;
  int code_ = 0;
};

// Colour-table entry 0 of an 8-bit picture; none for a picture of another depth.
std::optional<plat::RGBQUAD> EightBitEntryZero(const char* szFileName) {
  // Reads the file itself, because a surface made for the current mode no longer carries the
  // colour table.
  const std::optional<plat::BmpImage> image = plat::ReadBmpFile(szFileName);
  if (!image || image->bitsPerPixel != 8 || image->colorTable.empty()) return std::nullopt;
  return image->colorTable[0];
}

// Takes red, green, blue but stores them in reverse: (1, 2, 3) becomes {3, 2, 1}.
void StoreBgr(BYTE (&bytes)[3], BYTE r, BYTE g, BYTE b) {
  bytes[0] = b;
  bytes[1] = g;
  bytes[2] = r;
}

// The 16-bit transparent bytes of the device record in use.
BYTE (&Transparent16Bytes())[3] {
  // Dereferences the record without a test, so the caller must first know that it exists, as
  // DDSetTransmitRgb does.
  return DDIsD3D() ? g_lpDeviceData->bTransparent16 : g_lpDDrawData->bTransparent16;
}

}  // namespace

bool DDLoadPaletteFromFile(plat::PALETTEENTRY* lpPalette, const char* szFileName) {
  const plat::HBITMAP hBitmap =
      plat::LoadImageA(szFileName, plat::IMAGE_BITMAP, 0, 0, plat::LR_LOADFROMFILE | plat::LR_CREATEDIBSECTION);
  if (!hBitmap) return false;
  // Starts as zeros, so entries the picture does not define come out black.
  plat::RGBQUAD table[kPaletteSize] = {};
  const plat::HDC hdc = plat::CreateCompatibleDC(plat::HDC{});
  // The colour table is read through the device context, so the bitmap has to be selected into it
  // first. The old bitmap goes back before the deletes, because GDI does not delete a bitmap that
  // is still selected.
  const plat::HBITMAP hOld = plat::SelectObject(hdc, hBitmap);
  plat::GetDIBColorTable(hdc, 0, kPaletteSize, table);
  plat::SelectObject(hdc, hOld);
  plat::DeleteDC(hdc);
  plat::DeleteObject(hBitmap);

  for (int i = 0; i < kPaletteSize; ++i)
    lpPalette[i] = plat::PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, PaletteFlags(i)};

  const int nBpp = g_DDState.nBpp;
  if (!DDIsD3D() && nBpp == 8 && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 0, kPaletteSize, lpPalette);
  if (nBpp == 16 || nBpp == 24 || nBpp == 32) {
    // The colours as this mode shows them: the palette picture's 16 x 16 block from row 8.
    TemporarySurface picture(szFileName);
    // Overwrites the table colours stored above. If the picture cannot be loaded as a surface,
    // those colours stay and the result is still true.
    if (picture.Loaded()) DDGetPaletteFromSurface(lpPalette, picture.Get());
  }
  return true;
}

int DDSetTransmit(const char* szFileName) {
  TemporarySurface picture(szFileName);
  if (!picture.Loaded()) {
    if (DDIsD3D()) DebugLogF("%s 作成失敗！", szFileName);
    return 0;
  }
  DDSURFACELOCK lock(picture.Get());
  if (!lock.IsLocked()) {
    DebugLog("Lock 失敗！");
    return 0;
  }
  const BYTE* first = lock.Row(0);
  const int nBpp = g_DDState.nBpp;
  if (nBpp == 16) {
    // The raw 16-bit pixel is kept as it is, so later comparisons with surface pixels need no
    // conversion.
    g_dwTransparent = plat::LoadPixel(first, 2);
    // Direct3D keys the images by the colour of an 8-bit picture's entry 0.
    if (DDIsD3D()) {
      lock.Close();
      // A picture of another depth has no entry to offer; the stored bytes and the key then keep
      // their earlier values and the result is still 1.
      if (const std::optional<plat::RGBQUAD> c = EightBitEntryZero(szFileName)) {
        DDSetTransmitRgb(c->rgbRed, c->rgbGreen, c->rgbBlue);
      }
    }
  } else if (!DDIsD3D()) {
    if (nBpp == 8) {
      g_dwTransparent = first[0];
    } else if (nBpp == 32) {
      g_dwTransparent = plat::LoadPixel(first, 4);
      // A 32-bit pixel lies in memory as blue, green, red, so red is byte 2.
      StoreBgr(g_lpDDrawData->bTransparent32, first[2], first[1], first[0]);
    }
  } else if (nBpp == 32) {
    // Copied out before the lock is closed, since first points into the locked pixels.
    const BYTE r = first[2], g = first[1], b = first[0];
    lock.Close();
    DDSetTransmit(r, g, b);
  }
  return 1;
}

void DDSetTransmitRgb(BYTE cbRed, BYTE cbGreen, BYTE cbBlue) {
  if (DDIsD3D() ? !g_lpDeviceData : !g_lpDDrawData) return;
  StoreBgr(Transparent16Bytes(), cbRed, cbGreen, cbBlue);
  // Under Direct3D at 16 bits the clear colour is the loader's key, so the two never disagree.
  if (DDIsD3D() && g_DDState.nBpp == 16) {
    const plat::Xrgb c = plat::MakeXrgb(cbRed, cbGreen, cbBlue);
    g_lpDeviceData->wKeyColor16 = static_cast<WORD>(plat::PackXrgb(plat::kPixelFormatA1R5G5B5, c));
  }
}

void DDSetTransmit(BYTE cbRed, BYTE cbGreen, BYTE cbBlue) {
  const int nBpp = g_DDState.nBpp;
  const DDPIXELMASKS& m = g_PixelMasks;
  if (DDIsD3D()) {
    DDDEVICEDATA& dev = *g_lpDeviceData;
    StoreBgr(dev.bTransparent32, cbRed, cbGreen, cbBlue);
    // At 32 bits the key is the opaque colour while the transparent texel is 0; red 255, green 0,
    // blue 255 gives the key 0xFFFF00FF. The 16-bit fields are cleared so that no key from another
    // depth lingers.
    if (nBpp == 32) {
      dev.dwTransparentTexel = 0;
      dev.dwKeyColor = 0xFF000000u | static_cast<DWORD>(cbRed) << 16 | static_cast<DWORD>(cbGreen) << 8 | cbBlue;
      dev.wTransparentTexel16 = 0;
      dev.wKeyColor16 = 0;
      g_dwTransparent = 0;
    } else if (nBpp == 16) {
      dev.dwTransparentTexel = 0;
      dev.dwKeyColor = 0;
      dev.wTransparentTexel16 = 0;
      const DWORD key = static_cast<DWORD>(cbBlue & m.nBMask) << m.nBShift |
                        static_cast<DWORD>(cbGreen & m.nGMask) << m.nGShift |
                        static_cast<DWORD>(cbRed & m.nRMask) << m.nRShift | static_cast<DWORD>(m.nAMask & 1)
                                                                                << m.nAShift;
      dev.wKeyColor16 = static_cast<WORD>(key);
      g_dwTransparent = key;
    }
    return;
  }
  if (nBpp == 32) {
    g_dwTransparent = static_cast<DWORD>(cbRed) << 16 | static_cast<DWORD>(cbGreen) << 8 | cbBlue;
    StoreBgr(g_lpDDrawData->bTransparent32, cbRed, cbGreen, cbBlue);
  } else if (nBpp == 16) {
    // Scales 0..255 to the field range, rounding down: with a mask of 31, red 128 becomes 15. The
    // message below scales it back and shows 123. A mask of 0 would divide by zero there, hence
    // the tests.
    const int r = cbRed * m.nRMask / 255, g = cbGreen * m.nGMask / 255, b = cbBlue * m.nBMask / 255;
    g_dwTransparent = static_cast<DWORD>(r) << m.nRShift | static_cast<DWORD>(g) << m.nGShift |
                      static_cast<DWORD>(b) << m.nBShift;
    DebugLog("※16bit色で　DDSetTransmit(BYTE cbRed,BYTE cbGreen,BYTE cbBlue)　は未対応！");
    DebugErrorBoxF("Tr %d RGB32(%d,%d,%d) -> RGB16(%d,%d,%d)", static_cast<int>(g_dwTransparent), cbRed, cbGreen,
                   cbBlue, m.nRMask != 0 ? r * 255 / m.nRMask : 0, m.nGMask != 0 ? g * 255 / m.nGMask : 0,
                   m.nBMask != 0 ? b * 255 / m.nBMask : 0);
  }
}

DWORD PalNumToRGB(DWORD dwPalNum) {
  if (dwPalNum > 255) {
    DebugLogF("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = %d", static_cast<int>(dwPalNum));
    return 0;
  }
  // Reads the loaded palette, not g_PaletteWork, so changes made to the working copy do not show
  // in the result.
  const plat::PALETTEENTRY& e = g_Palette[dwPalNum];
  const DWORD rgb = static_cast<DWORD>(e.peRed) << 16 | static_cast<DWORD>(e.peGreen) << 8 | e.peBlue;
  const int nBpp = g_DDState.nBpp;
  if (DDIsD3D()) {
    if (nBpp != 16 && nBpp != 32) return 0;
    // Number 0 stands for transparency under Direct3D, so it gives the transparent texel; other
    // numbers give an opaque 32-bit colour, even in 16-bit modes.
    return dwPalNum == 0 ? g_lpDeviceData->dwTransparentTexel : (0xFF000000u | rgb);
  }
  switch (nBpp) {
    case 8: return dwPalNum;
    case 16: return DDPaletteEntryToPixel16(e);
    case 24:
    case 32: return rgb;
    default: return 0;
  }
}

DWORD DDPaletteEntryToPixel16(const plat::PALETTEENTRY& entry) {
  const DDPIXELMASKS& m = g_PixelMasks;
  // Fields are masked and shifted without scaling. In a 5-6-5 layout the entry {31, 0, 0} gives
  // 0xF800.
  return static_cast<DWORD>(entry.peBlue & m.nBMask) << m.nBShift |
         static_cast<DWORD>(entry.peGreen & m.nGMask) << m.nGShift |
         static_cast<DWORD>(entry.peRed & m.nRMask) << m.nRShift;
}
