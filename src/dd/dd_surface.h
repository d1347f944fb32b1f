// Surfaces: empty and from BMP files (with cell-mirrored copies), their back ends, the Direct3D
// surface list, DirectDraw reloads, loading the system surfaces, collections, pixel access, and
// releasing.
#pragma once
#include "dd/dd_types.h"

// Codes of DDCreateSurfaceFromFile (besides a failing Direct3D call's own error value).
inline constexpr int DDSURF_OK = 0;
inline constexpr int DDSURF_MIRROR_ERR = 1;
inline constexpr int DDSURF_CREATESURFACE_ERR = 4;
inline constexpr int DDSURF_LOADIMAGE_ERR = 8;
inline constexpr int DDSURF_SETCOLORKEY_ERR = 9;

// A back-end record of the path in use, when the surface has none.
void DDAllocBackEnd(DDSURFACEDATA* lpSD);

bool DDCreateSurface(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bColorKey, int nMemory,
                     int bSysMemTexture, int bNoBackEnd, int bReload);
// 0 success, 4 surface failure, 8 image failure, 1 mirror failure, or the error value of the
// failing Direct3D call.
int DDCreateSurfaceFromFile(DDSURFACEDATA* lpSD, const char* szFileName, int bColorKey, int nBpp,
                            int nMemory, int bSysMemTexture, int bNoBackEnd, int bIndexCopy,
                            int nMirrorWidth, int nMirrorHeight, int bReload);
// True for success (0) only; every other code is a failure, and the named ones (4
// "CREATESURFACE_ERR", 8 "LOADIMAGE_ERR", 9 "SETCOLORKEY_ERR") are written to the trace log.
bool DDReportSurfaceError(int nCode);

// Creates the listed rows of g_SystemBitmap into lpSurfaces (released first). A non-optional row
// that fails shows "%s の読み込みに失敗！" (files) or the out-of-memory box ("E") and gives false.
bool DDLoadSurfaces(DDSURFACEDATA* lpSurfaces, const int* lpIndices, int nCount);

// Appends an empty surface and its creation record, and creates it.
bool DDCreateSurfaceInVector(DDSurfaceVector& surfaces, SysBitmapVector& bitmaps, int nWidth, int nHeight,
                             int bColorKey, int nMemory, int bSysMemTexture, int bNoBackEnd);
bool DDCreateSurfaceInList(DDSurfaceList& surfaces, SysBitmapList& bitmaps, int nWidth, int nHeight,
                           int bColorKey, int nMemory, int bSysMemTexture, int bNoBackEnd);
// 1 when lpSD was in the list (released and erased with its record), else 0.
int DDRemoveSurface(DDSurfaceList& surfaces, SysBitmapList& bitmaps, DDSURFACEDATA* lpSD);

// DirectDraw: the pixels of a BMP into the existing surface (mirrored in cells when asked).
bool DDReloadSurface(DDSURFACEDATA* lpSD, const char* szFileName, int nBpp, int bIndexCopy,
                     int nMirrorWidth, int nMirrorHeight);
bool DDReloadSurfaceFromFile(DDSURFACEDATA* lpSD, int nBpp);
// Direct3D: lpDst = lpSrc mirrored left to right in whole cells of nMirrorWidth.
bool DDCreateMirror(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc, int nMirrorWidth, int nMirrorHeight);

void DDReleaseSurface(DDSURFACEDATA* lpSD);
void DDReleaseSurfaceVector(DDSurfaceVector& surfaces);
void DDReleaseSurfaceList(DDSurfaceList& surfaces);

// Direct3D: *lppSD replaced by its partner when it has one.
void DDGetPartner(DDSURFACEDATA** lppSD);

// DirectDraw: *pbTooLarge = the image exceeds nMaxWidth x nMaxHeight; 0 when it cannot be loaded.
// Direct3D: 1, the flag untouched.
int DDIsBitmapTooLarge(int* pbTooLarge, const char* szFileName, int nMaxWidth, int nMaxHeight);

// ---- Pixel access

// DirectDraw: locks the whole surface; *lppBits = its memory. Direct3D: not supported (true,
// nothing locked).
bool DDLock(DDSURFACEDATA* lpSD, plat::dd::DDSURFACEDESC2* lpDesc, void** lppBits, int nBpp);
void DDUnlock(DDSURFACEDATA* lpSD);

// The guard every pixel routine uses. Direct3D: a render target other than BackBuffer is read back
// into its system copy, which is locked, and uploaded again on close; other surfaces lock their
// level surface. DirectDraw: DDLock. lpBits is null when the lock failed.
class DDSURFACELOCK {
 public:
  explicit DDSURFACELOCK(DDSURFACEDATA* lpSurface);
  ~DDSURFACELOCK();
  DDSURFACELOCK(const DDSURFACELOCK&) = delete;
  DDSURFACELOCK& operator=(const DDSURFACELOCK&) = delete;

  bool IsLocked() const { return lpBits != nullptr; }
  // Row y of the locked pixels (rows nPitchBytes apart).
  BYTE* Row(int y) const { return static_cast<BYTE*>(lpBits) + static_cast<std::ptrdiff_t>(y) * nPitchBytes; }
  // Unlocks now (the destructor does it otherwise).
  void Close();

  DDSURFACEDATA* lpSD = nullptr;
  void* lpBits = nullptr;
  int nPitch = 0;          // pixels per row
  int nPitchBytes = 0;
  int nBytesPerPixel = 0;  // 1, 2, 3 or 4

 private:
  int m_nKind = 0;  // what Close unlocks: 0 nothing, 1 level surface, 2 system copy, 3 DirectDraw
};

// The 256 colours of a palette picture: pixel (c, 8 + r) gives entry r x 16 + c. Entries stay as
// they were when the lock fails or the depth is not 16 or 32.
void DDGetPaletteFromSurface(plat::PALETTEENTRY* lpPalette, DDSURFACEDATA* lpSD);
