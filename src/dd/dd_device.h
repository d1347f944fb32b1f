// The display device: opening and closing Direct3D 9 or DirectDraw 7 in a mode, the screen
// surfaces, the end of the Direct3D frame, scenes, render targets, the virtual back buffer, and
// message boxes over a full-screen display.
#pragma once
#include "base/message_box.h"
#include "dd/dd_types.h"

// Opens the display. Direct3D (bD3D) or DirectDraw, nBpp 8/16/32 (Direct3D 16/32), windowed or full
// screen; false with the failing step's message in the logs.
bool DDInit(int bD3D, plat::HWND hWnd, int nWidth, int nHeight, int nBpp, int bVSync, int bWindow,
            int nBackBuffers, int nRefreshRate, int bUseRefreshRate, DDSURFACEDATA* lpSurfaces,
            SYSBITMAPDATA* lpBitmaps, int nSurfaces);
// Releases everything DDInit made, and the system surfaces; accepts a display never opened.
void DDUnInit();
void DDRelease();

// The set-up steps of DDInit.
bool DDInitDirect3D();
int DDInitFullScreen(plat::HWND hWnd, int nWidth, int nHeight, int nBpp, int nBackBuffers);
int DDInitWindow(plat::HWND hWnd);
// The name of a DirectDraw set-up code to the trace log and false; true for success (0) and codes
// without a name.
bool DDReportInitError(int nCode);
void DDSetDefaultRenderState();

// Direct3D: ends the frame and presents BackBuffer (VirBackBuffer flushed onto it first when on);
// 0 when the device is lost, else 1. Always 1 under DirectDraw.
int DDPresent();
int DDBeginScene();
void DDEndScene();
// 1 when lpSD (a render-target back end) became the render target.
int DDSetRenderTarget(DDSURFACEDATA* lpSD);

// Virtual back buffer (Direct3D only; nothing without a device record).
void DDSetVirtualBackBuffer(int bOn);
// *lppSD BackBuffer -> VirBackBuffer while the virtual back buffer is on; 1 when replaced.
int DDRedirectBackBuffer(DDSURFACEDATA** lppSD);
void DDFlushVirtualBackBuffer(DDSURFACEDATA* lpDst, DDSURFACEDATA* lpSrc);

// Full screen: bShow 1 makes GDI output (boxes, dialogs) visible, 0 hides it again; windowed
// nothing. 0 when the device refuses.
int DDSetGdiMode(int bShow);
// A message box over the display (owned by the game window); 1 when shown, 0 (with the trace line
// "DDMesBox 失敗! ...") when the display could not be switched.
int DDMesBox(const char* szText, const char* szCaption, unsigned nType);

// The message boxes' display, installed by the game (base/message_box.h): from a full-screen DDInit
// to DDUnInit a box is shown over the display, switched to GDI output around it.
class cDDBoxDisplay : public cBoxDisplay {
 public:
  bool IsFullScreen() override;
  int ShowOverDisplay(const char* szText, const char* szCaption, unsigned nType) override;
};
cDDBoxDisplay& DDBoxDisplay();

// 1 when lpSD is BackBuffer and the display runs full screen.
int DDIsFullScreenBackBuffer(const DDSURFACEDATA* lpSD);
