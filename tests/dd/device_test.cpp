// The display device: every mode on both back ends, the fall-back from Direct3D to DirectDraw,
// re-opening, the leak check, presenting with and without the virtual back buffer, lost devices at
// present, boxes over a full-screen display and the display report.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dd/dd_device_fixture.h"
#include "dd/dd_report.h"

namespace {

using ddtest::DisplayFixture;
using ddtest::Mode;
using namespace plat::d3d;

// For tests that open the display themselves. SetUp only prepares the folder, window and adapters,
// and TearDown closes whatever is still open.
class DeviceTest : public DisplayFixture {};

// ---- Modes

struct ModeCase {
  Mode mode;
  // Compared in the Direct3D branch alone, so the DirectDraw rows hold D3DFMT_UNKNOWN.
  D3DFORMAT backBufferFormat;   // Direct3D
  DDPIXELMASKS pixelMasks;      // g_PixelMasks (DirectDraw 8 bits: untouched zero)
  // Windowed modes keep the cursor; full-screen ones bring its display count below zero.
  bool cursorShown;
};

// A channel is (pixel >> shift) & mask, so red in D3D16Full is (pixel >> 10) & 31. The Direct3D
// masks follow the texture format and not the back buffer: D3D16Full has an R5G6B5 back buffer,
// yet its masks are those of A1R5G5B5. DirectDraw at 16 bits has six green bits and no alpha,
// hence green mask 63 and alpha mask 0.
const ModeCase kModes[] = {
    {{1, 32, 0, "D3D32Full"}, D3DFMT_X8R8G8B8, {16, 8, 0, 24, 255, 255, 255, 255}, false},
    {{1, 32, 1, "D3D32Window"}, D3DFMT_X8R8G8B8, {16, 8, 0, 24, 255, 255, 255, 255}, true},
    {{1, 16, 0, "D3D16Full"}, D3DFMT_R5G6B5, {10, 5, 0, 15, 31, 31, 31, 1}, false},
    {{1, 16, 1, "D3D16Window"}, D3DFMT_A1R5G5B5, {10, 5, 0, 15, 31, 31, 31, 1}, true},
    {{0, 8, 0, "DD8Full"}, D3DFMT_UNKNOWN, {}, false},
    {{0, 16, 0, "DD16Full"}, D3DFMT_UNKNOWN, {11, 5, 0, 0, 31, 63, 31, 0}, false},
    {{0, 32, 0, "DD32Full"}, D3DFMT_UNKNOWN, {16, 8, 0, 0, 255, 255, 255, 0}, false},
    {{0, 8, 1, "DD8Window"}, D3DFMT_UNKNOWN, {}, true},
    {{0, 16, 1, "DD16Window"}, D3DFMT_UNKNOWN, {11, 5, 0, 0, 31, 63, 31, 0}, true},
    {{0, 32, 1, "DD32Window"}, D3DFMT_UNKNOWN, {16, 8, 0, 0, 255, 255, 255, 0}, true},
};

bool SameMasks(const DDPIXELMASKS& a, const DDPIXELMASKS& b) {
  // The caller sees a single bool, so a failure says that some field differs but not which one.
  return a.nRShift == b.nRShift && a.nGShift == b.nGShift && a.nBShift == b.nBShift && a.nAShift == b.nAShift &&
         a.nRMask == b.nRMask && a.nGMask == b.nGMask && a.nBMask == b.nBMask && a.nAMask == b.nAMask;
}

class DeviceModeTest : public DisplayFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(DeviceModeTest, OpensTheModeWithItsScreenSurfacesAndClosesCleanly) {
  const ModeCase& c = GetParam();
  // The masks are global and DirectDraw at 8 bits does not write them. Without this reset, values
  // from a mode opened earlier would fail the comparison with zero.
  g_PixelMasks = DDPIXELMASKS{};
  // Fatal on failure, because the checks below follow pointers that exist only in an open display.
  ASSERT_TRUE(Open(c.mode));
  EXPECT_EQ(g_DDState.bInitialised, 1);
  EXPECT_EQ(g_DDState.bEverOpened, 1);
  EXPECT_EQ(g_DDState.nBpp, c.mode.nBpp);
  EXPECT_EQ(g_DDState.bWindow, c.mode.bWindow);
  EXPECT_EQ(DDIsD3D(), c.mode.bD3D != 0);
  EXPECT_TRUE(SameMasks(g_PixelMasks, c.pixelMasks));
  EXPECT_EQ(DDGetCursorCount() >= 0, c.cursorShown);
  EXPECT_EQ(BackBuffer.szSurfaceType, "BackBuffer");
  EXPECT_EQ(BackBuffer.nWidth, 640);
  EXPECT_EQ(BackBuffer.nHeight, 480);
  EXPECT_EQ(DDIsFullScreenBackBuffer(&BackBuffer), c.mode.bWindow ? 0 : 1);

  if (c.mode.bD3D) {
    ASSERT_TRUE(g_lpD3D && lpDevice && g_lpDeviceData);
    // Just one back end may be alive: here the DirectDraw object has to be missing, in the other
    // branch the Direct3D device data.
    EXPECT_FALSE(g_lpDD);
    const DDDEVICEDATA& dev = *g_lpDeviceData;
    EXPECT_EQ(dev.BackBufferFormat, c.backBufferFormat);
    EXPECT_EQ(dev.TextureFormat, c.mode.nBpp == 32 ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5);
    EXPECT_EQ(dev.d3dpp.Windowed, c.mode.bWindow);
    // Direct3D 9 wants a refresh rate of 0 for a windowed device; full screen gets the 60 that
    // Open passes.
    EXPECT_EQ(dev.d3dpp.FullScreen_RefreshRateInHz, c.mode.bWindow ? 0u : 60u);
    EXPECT_EQ(dev.nAlphaOp, D3DTOP_SELECTARG1);
    EXPECT_EQ(dev.nColorOp, D3DTOP_MODULATE);
    ASSERT_TRUE(BackBuffer.lpDT && BackBuffer.lpDT->lpSurface && BackBuffer.lpDT->lpVertexBuffer);
    // Serials are handed out in creation order: the back buffer takes 0, the virtual back buffer
    // 1, and the counter then stands at 2.
    EXPECT_EQ(BackBuffer.lpDT->nSerial, 0);
    EXPECT_EQ(BackBuffer.lpDT->lpVertexBuffer->Length(), 112u);
    EXPECT_EQ(BackBuffer.lpDT->lpSurface->Desc().Format, c.backBufferFormat);
    ASSERT_TRUE(VirBackBuffer.lpDT && VirBackBuffer.lpDT->lpTexture);
    EXPECT_EQ(VirBackBuffer.szSurfaceType, "VirBackBuffer");
    EXPECT_EQ(VirBackBuffer.lpDT->nSerial, 1);
    EXPECT_EQ(dev.nSurfaceSerial, 2);
    // SetUp puts the adapter back at its defaults, so hardware vertex processing succeeds and
    // software is not tried.
    EXPECT_TRUE(ReportHas("Device HAL-HARD"));
    const char* szFormat = c.backBufferFormat == D3DFMT_X8R8G8B8 ? "X8R8G8B8"
                           : c.backBufferFormat == D3DFMT_R5G6B5 ? "R5G6B5"
                                                                  : "A1R5G5B5";
    EXPECT_TRUE(ReportHas(szFormat));
  } else {
    ASSERT_TRUE(g_lpDD && g_lpDDrawData && g_lpDDPalette);
    EXPECT_FALSE(g_lpDeviceData);
    ASSERT_TRUE(g_PrimarySurface.lpDDS && g_PrimarySurface.lpDDS->lpDDSurface);
    ASSERT_TRUE(BackBuffer.lpDDS && BackBuffer.lpDDS->lpDDSurface);
    ASSERT_TRUE(g_DDWorkSurface.lpDDS && g_DDWorkSurface.lpDDS->lpDDSurface);
    EXPECT_EQ(g_DDWorkSurface.nMemory, 1);
    // Holds for windows too, because Open first sets the desktop of the DirectDraw adapter to the
    // depth of the mode.
    EXPECT_EQ(BackBuffer.lpDDS->lpDDSurface->Format().bitsPerPixel, c.mode.nBpp);
    plat::dd::PalettePtr attached;
    // The palette object exists at every depth, but it is attached to the primary surface only at
    // 8 bits.
    const bool bPaletted = SUCCEEDED(g_PrimarySurface.lpDDS->lpDDSurface->GetPalette(&attached));
    EXPECT_EQ(bPaletted, c.mode.nBpp == 8);
    if (c.mode.bWindow) {
      EXPECT_TRUE(g_lpDDClipper);
      EXPECT_EQ(g_rcWindow.Get(), (plat::RECT{0, 0, 640, 480}));
      // In a window a low entry such as 5 holds its own index in red and carries flag 2, unlike
      // entry 100, which is the same in a window and full screen.
      EXPECT_EQ(g_lpDDPalette->Entries()[5], (plat::PALETTEENTRY{5, 0, 0, 2}));
      EXPECT_EQ(g_lpDDPalette->Entries()[100], (plat::PALETTEENTRY{100, 100, 0, 1}));
    } else {
      EXPECT_EQ(g_lpDDPalette->Entries()[0], (plat::PALETTEENTRY{0, 0, 255, 1}));
      EXPECT_EQ(g_lpDDPalette->Entries()[100], (plat::PALETTEENTRY{100, 100, 0, 1}));
    }
  }

  DDUnInit();
  // Closing has to drop the global pointers of both back ends, whichever one was open.
  EXPECT_FALSE(g_lpD3D || lpDevice || g_lpDeviceData || g_lpDD || g_lpDDrawData || g_lpDDPalette);
  EXPECT_FALSE(BackBuffer.lpDT || BackBuffer.lpDDS || VirBackBuffer.lpDT || g_PrimarySurface.lpDDS);
  EXPECT_TRUE(boxes.Boxes().empty()) << "no leak reported";
  // Since the flag outlives the close, it cannot tell whether a display is open now; the device
  // pointers can.
  EXPECT_EQ(g_DDState.bInitialised, 1) << "never cleared";
}

// The mode names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(AllModes, DeviceModeTest, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<ModeCase>& param) { return param.param.mode.szName; });

TEST_F(DeviceTest, Direct3DRefusesDepthsOtherThan16And32AfterMakingItsObject) {
  for (const int nBpp : {8, 24}) {
    EXPECT_FALSE(Open({1, nBpp, 0})) << nBpp;
    // A failed open leaves this object behind, so the caller has to run DDUnInit before trying
    // anything else.
    EXPECT_TRUE(g_lpD3D) << "the caller's fall-back releases it";
    EXPECT_FALSE(lpDevice);
    DDUnInit();
    EXPECT_FALSE(g_lpD3D || g_lpDeviceData);
  }
}

// ---- Fall-back to DirectDraw

struct FallbackCase {
  const char* szName;
  AdapterConfig adapter;
  const char* szReportLine;  // the line the failed Direct3D set-up wrote (report log), or null
  const char* szTraceLine;   // the line written to the trace log alone, or null
};

// Direct3D is missing altogether, so the set-up fails before there is a device to create.
AdapterConfig Unavailable() {
  AdapterConfig c;
  c.available = false;
  return c;
}
// Both kinds have to fail, since a failure of the hardware kind alone ends in a working software
// device.
AdapterConfig NoVertexProcessing() {
  AdapterConfig c;
  c.failHardwareVertexProcessing = true;
  c.failSoftwareVertexProcessing = true;
  return c;
}

class FallbackTest : public DisplayFixture, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTest, AFailedDirect3DStartGoesOnWithDirectDrawInTheSameMode) {
  const FallbackCase& c = GetParam();
  // Has to come after SetUp, which restores the defaults, and before the first Open, which meets
  // the failure.
  SetAdapterConfig(c.adapter);
  for (const int nBpp : {16, 32}) {
    SCOPED_TRACE(nBpp);
    // Tried once without the fall-back, so that the lines of the failure can be checked by
    // themselves. What it leaves behind is released by the DDUnInit inside OpenWithFallback.
    EXPECT_FALSE(Open({1, nBpp, 0}));
    if (c.szReportLine) {
      EXPECT_TRUE(ReportHas(c.szReportLine));
    }
    if (c.szTraceLine) {
      EXPECT_TRUE(TraceHas(c.szTraceLine));
      EXPECT_EQ(ReportText().find(c.szTraceLine), std::string::npos) << "the trace log alone";
    }
    // The common start of both device lines, so this rules out HAL-HARD and HAL-SOFT together.
    EXPECT_EQ(ReportText().find("Device HAL"), std::string::npos);
    ASSERT_TRUE(OpenWithFallback({1, nBpp, 0}));
    EXPECT_FALSE(DDIsD3D());
    EXPECT_TRUE(g_lpDD);
    EXPECT_FALSE(g_lpD3D) << "the failed Direct3D objects were released";
    EXPECT_EQ(BackBuffer.lpDDS->lpDDSurface->Format().bitsPerPixel, nBpp);
    DDUnInit();
  }
  // Neither the failed start nor the later closes may put up a box.
  EXPECT_TRUE(boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    InjectedFailures, FallbackTest,
    ::testing::Values(FallbackCase{"NoDirect3D", Unavailable(), "ビデオカードがDirectX9をサポートしていません！", nullptr},
                      FallbackCase{"NoDevice", NoVertexProcessing(), nullptr, "CreateDevice Err"}),
    [](const ::testing::TestParamInfo<FallbackCase>& param) { return param.param.szName; });

TEST_F(DeviceTest, SoftwareVertexProcessingIsTriedWhenHardwareFails) {
  AdapterConfig c;
  c.failHardwareVertexProcessing = true;
  SetAdapterConfig(c);
  // Opening must succeed, because only the hardware attempt is made to fail.
  ASSERT_TRUE(Open({1, 32, 1}));
  EXPECT_TRUE(ReportHas("Device HAL-SOFT"));
  EXPECT_FALSE(ReportHas("Device HAL-HARD"));
}

TEST_F(DeviceTest, ASecondDirectDrawInitReleasesTheOldObjectsFirst) {
  for (const int bWindow : {0, 1}) {
    SCOPED_TRACE(bWindow);
    ASSERT_TRUE(Open({0, 32, bWindow}));
    // Weak pointers watch the objects without owning them; a shared pointer held here would keep
    // them alive and expired() would stay false.
    const std::weak_ptr<plat::dd::DirectDraw> first = g_lpDD;
    const std::weak_ptr<plat::dd::Surface> firstBack = BackBuffer.lpDDS->lpDDSurface;
    // Opened again with no DDUnInit in between, so the release has to happen inside the second
    // start.
    ASSERT_TRUE(Open({0, 32, bWindow}));
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(firstBack.expired());
    EXPECT_NE(g_lpDD.get(), nullptr);
    EXPECT_TRUE(boxes.Boxes().empty()) << "everything of the first was released before";
    DDUnInit();
  }
}

TEST_F(DeviceTest, UnInitReportsDirectDrawObjectsLeftAliveAndGoesOn) {
  ASSERT_TRUE(Open({0, 32, 1}));
  // Not one of the screen surfaces, so DDUnInit does not release it, and the leak check finds it.
  DDSURFACEDATA kept;
  ASSERT_TRUE(DDCreateSurface(&kept, 32, 32, 0, 0, 0, 0, 0));
  DDUnInit();
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].strText, "解放漏れがあります");
  EXPECT_EQ(shown[0].strCaption, "DirectDraw");
  // The leak is reported, but the global pointer is cleared all the same.
  EXPECT_FALSE(g_lpDD);
  // The record belongs to the test, which still has to release it after the display has closed.
  DDReleaseSurface(&kept);
}

TEST_F(DeviceTest, ReportInitErrorNamesTheDirectDrawSetUpCodes) {
  const struct {
    int nCode;
    const char* szName;
  } kCodes[] = {{1, "CREATEEX_ERR"},   {2, "SETCOOPLEVEL_ERR"}, {3, "SETDISPLAYMODE_ERR"},
                {4, "CREATESURFACE_ERR"}, {5, "GETATTACHEDSURFACE_ERR"}, {6, "CREATEPALETTE_ERR"},
                {7, "SETPALETTE_ERR"}, {10, "CLIPPER_ERR"}, {11, "SETHWND_ERR"},
                {12, "SETCLIPPER_ERR"}};
  for (const auto& c : kCodes) {
    // Each of these codes makes the function return false and write the name to the trace log.
    EXPECT_FALSE(DDReportInitError(c.nCode)) << c.nCode;
    EXPECT_TRUE(TraceHas(c.szName)) << c.szName;
  }
  EXPECT_TRUE(DDReportInitError(0));
  // Code 8 has no error name and passes as success, just as 0 does.
  EXPECT_TRUE(DDReportInitError(8));
}

TEST_F(DeviceTest, DirectDrawFullScreenRefusesADepthTheScreenCannotShow) {
  EXPECT_FALSE(Open({0, 24, 0}));
  // The failure reaches both logs: a readable line in the report and the name of set-up code 3 in
  // the trace.
  EXPECT_TRUE(ReportHas("SetDisplayMode Err"));
  EXPECT_TRUE(TraceHas("SETDISPLAYMODE_ERR"));
}

TEST_F(DeviceTest, WindowedDirect3DWithVSyncSetsTheDisplayTo60Hz) {
  // Only the vsync switch differs between the two runs. Without it no rate is set and frames are
  // presented at once; with it the rate becomes 60 and the interval the default one.
  ASSERT_TRUE(Open({1, 32, 1}, 0));
  EXPECT_EQ(DDGetDisplayFrequency(), 0);
  EXPECT_EQ(g_lpDeviceData->d3dpp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  DDUnInit();
  ASSERT_TRUE(Open({1, 32, 1}, 1));
  EXPECT_EQ(DDGetDisplayFrequency(), 60);
  EXPECT_EQ(g_lpDeviceData->d3dpp.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
}

// ---- Scenes, render targets, presenting

// Clears a screen record's surface to an XRGB colour through the device.
void ClearTo(DDSURFACEDATA* lpSD, D3DCOLOR color) {
  // Clear works on the current render target, so the target is set first, and it stays set
  // afterwards. A failed assertion leaves only this helper; the calling test runs on, marked as
  // failed.
  ASSERT_EQ(DDSetRenderTarget(lpSD), 1);
  ASSERT_TRUE(SUCCEEDED(lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0)));
}

std::uint32_t PresentedCentre() {
  const plat::window::Frame frame = plat::window::LastPresentedFrame();
  // (320, 240) is the middle of the 640 x 480 picture. The value for a missing frame has its top
  // byte set, so it cannot equal an expected 0x00RRGGBB colour.
  return frame.pixels.empty() ? 0xDEADBEEFu : frame.At(320, 240);
}

TEST_F(DeviceTest, ScenesAndRenderTargetsNeedADevice) {
  // With no device, scene and target calls report failure, while DDPresent returns 1: having
  // nothing to show is not an error.
  EXPECT_EQ(DDBeginScene(), 0);
  EXPECT_EQ(DDSetRenderTarget(&BackBuffer), 0);
  EXPECT_EQ(DDPresent(), 1);
  ASSERT_TRUE(Open({1, 32, 1}));
  EXPECT_EQ(DDBeginScene(), 1);
  EXPECT_EQ(g_lpDeviceData->bInScene, 1);
  EXPECT_EQ(DDBeginScene(), 1) << "already open";
  DDEndScene();
  EXPECT_EQ(g_lpDeviceData->bInScene, 0);
  DDSURFACEDATA none;
  // An empty record has no surface to draw on, so it is refused even with the device open.
  EXPECT_EQ(DDSetRenderTarget(&none), 0);
  EXPECT_EQ(DDSetRenderTarget(&VirBackBuffer), 1);
}

TEST_F(DeviceTest, PresentShowsTheBackBufferOrTheVirtualBackBufferWhileItIsOn) {
  ASSERT_TRUE(Open({1, 32, 1}));
  // Each surface gets its own colour, so the presented frame tells which of them was shown.
  ClearTo(&BackBuffer, 0xFF102030);
  ClearTo(&VirBackBuffer, 0xFF405060);
  EXPECT_EQ(DDPresent(), 1);
  EXPECT_EQ(PresentedCentre(), 0x102030u);

  DDSetVirtualBackBuffer(0);  // off already: nothing is flushed
  EXPECT_EQ(DDPresent(), 1);
  EXPECT_EQ(PresentedCentre(), 0x102030u);

  DDSetVirtualBackBuffer(1);
  // The default target stays the real back buffer; the swap is made by DDRedirectBackBuffer, which
  // changes the caller's pointer and returns 1 when it did.
  EXPECT_EQ(g_lpDeviceData->lpDefaultTarget, &BackBuffer);
  DDSURFACEDATA* lpTarget = &BackBuffer;
  EXPECT_EQ(DDRedirectBackBuffer(&lpTarget), 1);
  EXPECT_EQ(lpTarget, &VirBackBuffer);
  EXPECT_EQ(DDPresent(), 1);
  EXPECT_EQ(PresentedCentre(), 0x405060u) << "the virtual back buffer is flushed onto the back buffer";

  // A colour not presented before, so the last frame can only get it from the flush made when the
  // switch goes off.
  ClearTo(&VirBackBuffer, 0xFF708090);
  DDSetVirtualBackBuffer(0);  // turning it off flushes it once more
  EXPECT_EQ(g_lpDeviceData->bFlushing, 0);
  lpTarget = &BackBuffer;
  EXPECT_EQ(DDRedirectBackBuffer(&lpTarget), 0);
  EXPECT_EQ(lpTarget, &BackBuffer);
  EXPECT_EQ(DDPresent(), 1);
  EXPECT_EQ(PresentedCentre(), 0x708090u);
}

TEST_F(DeviceTest, PresentUnderDirectDrawIsTheFrameStepsOwn) {
  ASSERT_TRUE(Open({0, 32, 1}));
  // The serial counts presented frames. DDPresent returns 1 here yet must leave it alone, because
  // it shows nothing under DirectDraw.
  const std::uint64_t nBefore = plat::window::PresentedFrameSerial();
  EXPECT_EQ(DDPresent(), 1);
  EXPECT_EQ(plat::window::PresentedFrameSerial(), nBefore);
  DDSURFACEDATA* lpTarget = &BackBuffer;
  EXPECT_EQ(DDRedirectBackBuffer(&lpTarget), 0);
}

TEST_F(DeviceTest, ALostDeviceAtPresentGivesZeroAndMinimisesOnlyAFullScreen) {
  for (const int bWindow : {0, 1}) {
    SCOPED_TRACE(bWindow);
    // Clears the last show command, so the minimising of the full-screen pass is not taken for one
    // in the windowed pass.
    DDResetWindowLink();
    ASSERT_TRUE(Open({1, 16, bWindow}));
    fault::LoseDevice();
    EXPECT_EQ(DDPresent(), 0);
    EXPECT_EQ(DDGetLastShowCommand(), bWindow ? 0 : SW_SHOWMINNOACTIVE);
    DDUnInit();
  }
}

// ---- Boxes over the display

// Notes the cursor's display count when a box is shown.
class CursorNotingBoxes : public cBoxService {
 public:
  // The count is read while the box is up, the only moment the cursor change can be seen. Whatever
  // buttons are asked for, the answer is IDOK, which is why the MB_YESNO box below gives 1 as
  // well.
  int Show(const char* text, const char*, unsigned) override {
    texts.push_back(text);
    counts.push_back(DDGetCursorCount());
    return IDOK;
  }
  std::vector<std::string> texts;
  std::vector<int> counts;
};

TEST_F(DeviceTest, MesBoxShowsTheCursorOverAFullScreenAndHidesItAgain) {
  // One full-screen mode for each back end, as both have to bring the cursor back.
  for (const Mode& mode : {Mode{1, 32, 0}, Mode{0, 8, 0}}) {
    SCOPED_TRACE(mode.bD3D);
    DDResetWindowLink();
    ASSERT_TRUE(Open(mode));
    CursorNotingBoxes noting;
    // Takes the place of the recording service of the fixture until the end of the pass. The
    // service is declared before it and so outlives it.
    cScopedBoxService scoped(noting);
    BoxDisplay().Install(&DDBoxDisplay());  // as the game does
    // The cursor must be hidden beforehand, or a count of 0 or more inside the box would prove
    // nothing.
    ASSERT_LT(DDGetCursorCount(), 0);
    EXPECT_EQ(DDMesBox("text", "caption", MB_OK), 1);
    // The error boxes of the program go the same way while the display runs full screen.
    EXPECT_EQ(ShowMessageBox("second", "caption", MB_YESNO), 1);
    // Fatal, because the next lines index both counts and need two boxes to have been shown.
    ASSERT_EQ(noting.texts, (std::vector<std::string>{"text", "second"}));
    EXPECT_GE(noting.counts[0], 0);
    EXPECT_GE(noting.counts[1], 0);
    EXPECT_LT(DDGetCursorCount(), 0);
    DDUnInit();
  }
}

TEST_F(DeviceTest, MesBoxInAWindowShowsTheBoxDirectly) {
  ASSERT_TRUE(Open({1, 32, 1}));
  const int nCursor = DDGetCursorCount();
  EXPECT_EQ(DDMesBox("text", "caption", MB_OK), 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].strCaption, "caption");
  EXPECT_EQ(DDGetCursorCount(), nCursor);
  // In a window there is nothing to switch, so both directions simply succeed.
  EXPECT_EQ(DDSetGdiMode(1), 1);
  EXPECT_EQ(DDSetGdiMode(0), 1);
}

TEST_F(DeviceTest, MesBoxWithoutADisplayToSwitchShowsNothing) {
  ASSERT_TRUE(Open({0, 32, 0}));
  // The display state still says full screen after the close, so DDMesBox tries to switch, fails
  // and returns 0 without a box.
  DDUnInit();  // full screen, but no device left to switch
  EXPECT_EQ(DDMesBox("text 100%", "caption", MB_OK), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The percent sign must come through unchanged, so the text may not be used as a format string.
  EXPECT_TRUE(TraceHas("DDMesBox 失敗! text 100%, caption"));
}

// ---- Display report

TEST_F(DeviceTest, DisplayReportUnderDirectDrawHasVideoMemoryAndRefreshRate) {
  // Full screen matters here: for a DirectDraw window, Open replaces the adapter settings with its
  // own, and this memory size would be lost.
  plat::dd::AdapterConfig config;
  config.videoMemory = 32u << 20;
  plat::dd::SetAdapterConfig(config);
  ASSERT_TRUE(Open({0, 8, 0}));
  ASSERT_EQ(WriteDisplayReport(), 1);
  const std::string report = ReportText();
  // 32 << 20 bytes print as 32.000MB. The free amount is left out of the comparison and only its
  // label is checked.
  EXPECT_NE(report.find("Mode : Fullscreen\nBpp : 8\nVRAM Total : 32.000MB\nVRAM Free : "), std::string::npos);
  EXPECT_TRUE(ReportHas("RR : 60"));
  // Texture memory and the DDI version belong to the Direct3D report.
  EXPECT_EQ(report.find("TextureMem"), std::string::npos);
  EXPECT_EQ(report.find("DDI :"), std::string::npos);
}

TEST_F(DeviceTest, DisplayReportUnderDirect3DDescribesTheAdapter) {
  AdapterConfig config;
  // Only this texture limit is switched on, so the POW2 line has to appear below and the
  // SQUAREONLY line must not.
  config.pow2 = true;
  config.textureMemory = 128u << 20;
  SetAdapterConfig(config);
  ASSERT_TRUE(Open({1, 16, 1}));
  ASSERT_EQ(WriteDisplayReport(), 1);
  const std::string report = ReportText();
  // The texture memory figure is left open; the configured 128 << 20 bytes are checked in the VRAM
  // line, with one decimal.
  EXPECT_NE(report.find("Mode : Window\nBpp : 16\nTextureMem : "), std::string::npos);
  for (const char* szLine : {"---デバイス0", "Destination : Software renderer", "VRAM : 128.0 MB",
                             "Driver : soft3d 0.00.0000.0000", "DDI : 9", "TextureMaxSize : (4096,4096)",
                             "TextureMaxBlend : (1,1)", "D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD",
                             "D3DPTEXTURECAPS_POW2"})
    EXPECT_TRUE(ReportHas(szLine)) << szLine;
  EXPECT_EQ(report.find("D3DPTEXTURECAPS_SQUAREONLY"), std::string::npos);
  EXPECT_EQ(report.find("VRAM Total"), std::string::npos);
  EXPECT_EQ(GetDdiVersion(), 9);
}

// Depends on a display state that was never opened. DDUnInit leaves its flag set, so it is the
// reset of g_DDState in TearDown that keeps earlier tests from showing through.
TEST_F(DeviceTest, DisplayReportIsEmptyBeforeTheDisplayOpens) { EXPECT_EQ(FormatDisplayReport(), ""); }

}  // namespace
