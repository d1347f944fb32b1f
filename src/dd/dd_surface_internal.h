// Helpers shared by the surface files of the display library.
#pragma once
#include "platform/gfx/softgdi.h"

// A BMP file loaded as a DIB section for as long as the object lives.
class DDBitmap {
 public:
  explicit DDBitmap(const char* szFileName);
  ~DDBitmap();
  DDBitmap(const DDBitmap&) = delete;
  DDBitmap& operator=(const DDBitmap&) = delete;

  explicit operator bool() const { return static_cast<bool>(m_hBitmap); }
  plat::HBITMAP Handle() const { return m_hBitmap; }
  const plat::BITMAP& Info() const { return m_dib.dsBm; }
  const plat::DIBSECTION& Dib() const { return m_dib; }

 private:
  plat::HBITMAP m_hBitmap;
  plat::DIBSECTION m_dib;
};

// A texture or its system copy cannot be made at all: the device's texture-error text in an error
// box (when set), then WM_CLOSE to the main window.
void DDFatalTextureFailure();
