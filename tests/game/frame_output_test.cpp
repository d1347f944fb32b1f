// The display's part of the frame step: the scene manager's presentation in every DirectDraw mode
// and under Direct3D, lost surfaces and devices, the frame-rate text, and the frame wait.
#include "dd/dd_frame_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "base/frame_timer.h"
#include "base/main_window.h"
#include "base/user_messages.h"
#include "dd/dd_blit.h"
#include "dd/dd_device_fixture.h"
#include "dd/dd_font.h"
#include "dd/dd_restore.h"
#include "dd/paint_fixture.h"
#include "game/scene_manager.h"
#include "platform/core/clock.h"
#include "platform/core/threads.h"

namespace {

using ddtest::DisplayFixture;
using ddtest::Mode;

// The output installed, a scene manager of its own, and the frame rate put back afterwards.
class FrameStep {
 public:
  // Members are built before this body runs, so the slot behind FrameOutput() receives the address
  // of a finished object. The rate is saved first because the tests then write g_nFrameRate
  // directly.
  FrameStep() : m_nSavedRate(g_nFrameRate) { FrameOutput().Install(&output); }
  ~FrameStep() {
    // The scenes go while the output is still installed. The slot is emptied before the members
    // die; otherwise it would keep a pointer to a destroyed output.
    manager.ReleaseScenes();
    FrameOutput().Install(nullptr);
    g_nFrameRate = m_nSavedRate;
  }
  // A copy would have an output of its own that was never installed, and its destructor would
  // still empty the slot under the original.
  FrameStep(const FrameStep&) = delete;
  FrameStep& operator=(const FrameStep&) = delete;

  // Stage play exists (a plain scene stands for it) and runs at nRate frames per second.
  void PlayStage(int nRate) {
    // Any other scene number gets an empty cNewScene, so the stage scene is the only one this
    // factory can create. It has to be set before SwitchScene, which needs it to make the scene.
    manager.SetSceneFactory([](int nScene) {
      cNewScene created;
      if (nScene == SCENE_STAGE) created.pScene = std::make_unique<cScene>();
      return created;
    });
    manager.SwitchScene(SCENE_STAGE);
    g_nFrameRate = nRate;
  }

  // Declared before the manager and so destroyed after it.
  cDDFrameOutput output;
  cSceneManager manager;

 private:
  int m_nSavedRate;
};

// ---- DirectDraw presentation

plat::dd::Surface& DDSurfaceOf(DDSURFACEDATA& sd) { return *sd.lpDDS->lpDDSurface; }

// A raw pixel value that fits the depth.
std::uint32_t Raw(std::uint32_t v, int nBpp) { return nBpp == 32 ? v & 0x00FFFFFFu : v & ((1u << nBpp) - 1u); }

// A colour fill without rectangles covers the whole surface, and the value goes in as raw pixel
// bits. The assertion leaves only this helper when it fails; the calling test runs on.
void FillRaw(DDSURFACEDATA& sd, std::uint32_t v) {
  plat::dd::DDBLTFX fx;
  fx.dwFillColor = v;
  ASSERT_EQ(DDSurfaceOf(sd).Blt(nullptr, nullptr, nullptr, plat::dd::DDBLT_COLORFILL, &fx), plat::dd::DD_OK);
}

// The first four fields are what a case sets up. bFlips is the expected outcome, written by hand
// and not computed, so a change of the flip rule has to be made in the table too.
struct PresentCase {
  Mode mode;
  bool bNoFlip;
  bool bStage;  // the stage-play scene exists
  int nRate;    // g_nFrameRate
  bool bFlips;  // full screen: the chain is flipped (else the back buffer is copied)
};

// The last three rows separate the two conditions for a full-screen copy. A stage at 61 frames per
// second is copied, a stage at 60 is flipped, and 120 without a stage is flipped as well, so
// neither the stage nor the high rate is enough alone.
const PresentCase kPresentCases[] = {
    {{0, 32, 1, "Window32"}, false, false, 60, false},
    {{0, 8, 1, "Window8FastStage"}, false, true, 61, false},
    {{0, 16, 0, "Full16Flip"}, false, false, 60, true},
    {{0, 8, 0, "Full8Flip"}, false, false, 60, true},
    {{0, 32, 0, "Full32NoFlip"}, true, false, 60, false},
    {{0, 32, 0, "Full32FastStage"}, false, true, 61, false},
    {{0, 16, 0, "Full16StageAt60"}, false, true, 60, true},
    {{0, 32, 0, "Full32FastWithoutStage"}, false, false, 120, true},
};

class PresentTest : public DisplayFixture, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(PresentTest, TheBackBufferReachesTheScreenByCopyOrFlip) {
  const PresentCase& c = GetParam();
  ASSERT_TRUE(Open(c.mode));
  FrameStep step;
  step.output.SetNoFlip(c.bNoFlip);
  // PlayStage sets the rate itself, after the scene switch; without a stage only the rate is
  // needed.
  if (c.bStage) step.PlayStage(c.nRate);
  else g_nFrameRate = c.nRate;

  const int nBpp = c.mode.nBpp;
  // The two values must stay different once cut to the depth: 0xC3 and 0x35 at 8 bits, 0xB2C3 and
  // 0x2535 at 16, 0xA1B2C3 and 0x152535 at 32. If they became equal, a flip could not be told from
  // a copy.
  const std::uint32_t nFront = Raw(0x00A1B2C3u, nBpp), nBack = Raw(0x00152535u, nBpp);
  FillRaw(g_PrimarySurface, nFront);
  FillRaw(BackBuffer, nBack);
  // Read after the fills, so that nothing they may have shown counts as this frame's presentation.
  const std::uint64_t nShown = plat::window::PresentedFrameSerial();

  step.manager.PresentFrame();

  const plat::dd::Surface& primary = DDSurfaceOf(g_PrimarySurface);
  const plat::dd::Surface& back = DDSurfaceOf(BackBuffer);
  // Two opposite corners and the centre of 640 x 480. The pixel (639, 479) catches a copy that is
  // one row or column short.
  const std::pair<int, int> kPoints[] = {{0, 0}, {320, 240}, {639, 479}};
  for (const auto& [x, y] : kPoints) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(primary.PixelAt(x, y), nBack) << "the frame is on the screen";
    // The back buffer tells the two ways apart: after a flip it holds the old screen contents,
    // after a copy it still holds the frame.
    EXPECT_EQ(back.PixelAt(x, y), c.bFlips ? nFront : nBack) << (c.bFlips ? "a flip swaps" : "a copy keeps");
  }
  // Only growth is asked for; how far the serial moves in one presentation is left open.
  EXPECT_GT(plat::window::PresentedFrameSerial(), nShown);
}

// The mode's name becomes the end of the test's name, so each row needs its own, made of
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(DirectDraw, PresentTest, ::testing::ValuesIn(kPresentCases),
                         [](const ::testing::TestParamInfo<PresentCase>& param) { return param.param.mode.szName; });

// ---- Direct3D presentation and a lost device

std::atomic<int> g_nRestoreRequests{0};
// Starts at -1, a value that shows no restore has run yet.
std::atomic<int> g_nRestoreResult{-1};

// The main window's part: rebuilds the surfaces on the request, as the game's window does.
plat::LRESULT RestoringWindow(plat::HWND, plat::UINT msg, plat::WPARAM, plat::LPARAM) {
  // Other messages get 0 and leave the counters alone.
  if (msg == UM_RESTORESURFACE) {
    ++g_nRestoreRequests;
    g_nRestoreResult = DDRestoreSurface();
  }
  return 0;
}

// The fallback for "no frame yet" has its top byte set, so it can never equal the 24-bit colours
// the test compares with.
std::uint32_t ShownCentre() {
  const plat::window::Frame frame = plat::window::LastPresentedFrame();
  return frame.pixels.empty() ? 0xDEADBEEFu : frame.At(320, 240);
}

class Direct3DPresentTest : public DisplayFixture, public ::testing::WithParamInterface<Mode> {};

// The loss is followed in two stages. Present alone reports it with 0 and asks for nothing, which
// the later count of one request confirms; the manager's PresentFrame then turns it into one
// request to the main window, answered before the call returns.
TEST_P(Direct3DPresentTest, PresentsAndALostDeviceIsRebuiltThroughTheMainWindow) {
  ASSERT_TRUE(Open(GetParam()));
  const plat::HWND hRestoring = plat::CreateWindowHandle(&RestoringWindow);
  // The restore request goes to the window in g_hWnd, so the fixture's window is replaced for the
  // length of the test.
  g_hWnd = hRestoring;
  // These globals outlive a test and are shared by both modes, so each run starts them afresh.
  g_nRestoreRequests = 0;
  g_nRestoreResult = -1;
  {
    // The inner scope uninstalls the output before the window it sends to is taken away.
    FrameStep step;
    EXPECT_TRUE(step.output.IsDirect3D());
    // The fill colour carries an alpha byte, the presented pixel does not: 0xFF102030 is read back
    // as 0x102030.
    DDFillRectD3D(&BackBuffer, 0, 0, 640, 480, 0xFF102030);
    step.manager.PresentFrame();
    EXPECT_EQ(ShownCentre(), 0x102030u);
    EXPECT_EQ(g_nRestoreRequests, 0);

    plat::d3d::fault::LoseDevice();
    EXPECT_EQ(step.output.Present(), 0);
    EXPECT_FALSE(step.output.IsPrimaryLost()) << "DirectDraw's question only";

    step.manager.PresentFrame();
    EXPECT_EQ(g_nRestoreRequests, 1);
    EXPECT_EQ(g_nRestoreResult, 1);
    // A second colour, drawn only after the rebuild, so that the first frame still standing on the
    // screen cannot satisfy the check. The request count staying at 1 shows the rebuilt device was
    // not lost again.
    DDFillRectD3D(&BackBuffer, 0, 0, 640, 480, 0xFF405060);
    step.manager.PresentFrame();
    EXPECT_EQ(g_nRestoreRequests, 1);
    EXPECT_EQ(ShownCentre(), 0x405060u);
  }
  // The fixture's handle goes back before the temporary window is destroyed, so g_hWnd never names
  // a dead window.
  g_hWnd = hWnd;
  plat::DestroyWindow(hRestoring);
}

INSTANTIATE_TEST_SUITE_P(Direct3D, Direct3DPresentTest,
                         ::testing::Values(Mode{1, 32, 1, "Window32"}, Mode{1, 32, 0, "Full32"}),
                         [](const ::testing::TestParamInfo<Mode>& param) { return param.param.szName; });

// ---- The display state read at each call

class FrameOutputStateTest : public DisplayFixture {};

// The first half runs before any display is open and expects neutral answers: nothing lost,
// restores succeed, nothing shown. The second half opens two displays in turn under the same
// output object, which must answer for the current one without being told of the change.
TEST_F(FrameOutputStateTest, FollowsTheDisplayAndDoesNothingWhileItIsClosed) {
  cDDFrameOutput& output = DDFrameOutput();
  EXPECT_EQ(&output, &DDFrameOutput());
  EXPECT_FALSE(output.IsDirect3D());
  EXPECT_FALSE(output.IsPrimaryLost());
  EXPECT_TRUE(output.Restore());
  EXPECT_TRUE(output.RestoreSurfaceLists());
  // 1 means the presentation went well. A 0 here would read as a lost device.
  EXPECT_EQ(output.Present(), 1);
  output.WaitForVerticalBlank();
  output.BltToWindow();
  output.BltToPrimary();
  output.Flip();
  output.DrawFpsText("FPS60( 0)");
  output.DrawFpsText(nullptr);
  EXPECT_EQ(plat::window::PresentedFrameSerial(), 0u);

  ASSERT_TRUE(Open({1, 32, 0}));
  EXPECT_TRUE(output.IsDirect3D());
  EXPECT_FALSE(output.IsWindowed());
  // The first display has to be closed before the next opens. The pair differs in both back end
  // and window mode, so an answer remembered from the first would show.
  DDUnInit();
  ASSERT_TRUE(Open({0, 32, 1}));
  EXPECT_FALSE(output.IsDirect3D());
  EXPECT_TRUE(output.IsWindowed());
  EXPECT_FALSE(output.IsNoFlip());
  output.SetNoFlip(true);
  EXPECT_TRUE(output.IsNoFlip());
  // The output is one shared object, so the setting is taken back.
  output.SetNoFlip(false);
}

// A repaint by the main thread shows the back buffer only between frames: while the game thread
// holds the frame (drawing it), the repaint leaves the window to that frame's presentation.
TEST_F(FrameOutputStateTest, ARepaintWaitsForNoFrameAndSkipsOneBeingDrawn) {
  ASSERT_TRUE(Open({0, 32, 1}));
  cDDFrameOutput& output = DDFrameOutput();
  // Brings the serial back to 0, the value the checks below compare with.
  plat::window::ClearPresentedFrames();
  // The two flags fix the order: the repaint starts only once the other thread has the frame, and
  // that thread lets go only after the repaint has returned.
  std::atomic<bool> bHeld{false};
  std::atomic<bool> bRelease{false};
  std::thread game([&] {
    const std::unique_lock frame = output.HoldFrame();
    bHeld = true;
    while (!bRelease) std::this_thread::yield();
  });
  while (!bHeld) std::this_thread::yield();
  // The lock is still held here and bRelease is not yet set, so a repaint that waited for the
  // frame would hang the test.
  output.RepaintWindow();
  EXPECT_EQ(plat::window::PresentedFrameSerial(), 0u);
  bRelease = true;
  // The lock ends with the thread's function, so after the join the frame is certainly free.
  game.join();
  output.RepaintWindow();
  EXPECT_GT(plat::window::PresentedFrameSerial(), 0u);
}

// ---- Lost DirectDraw surfaces

using qmtest::DisplayTest;
using qmtest::DisplayMode;
using qmtest::PalNumAt;
using qmtest::PalNums;

// These five palette numbers all differ, so every pixel read back can be assigned to text, frame,
// box, background or marker.
constexpr int kText = 241;   // font 1's colour
constexpr int kFrame = 240;  // its frame colour
constexpr int kBox = 90;
constexpr int kFill = 200;
constexpr int kMarker = 33;

// Font 1 as the game makes it (with a box picture of one colour), destroyed before the display.
class FontOnDisplayTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function. Without this check the font
    // would be created on a display that never opened.
    if (HasFatalFailure()) return;
    DDSURFACEDATA* lpBox = LoadPicture("Window.bmp", 200, 40, [](int, int) { return std::uint32_t{kBox}; }, 0);
    const FONTDATA& d = g_FontData[1];
    g_Font[1].Create(d.szFace, d.nWidth, d.nHeight, d.nFixedWidth, d.nLineHeight, d.nPalNum, lpBox, d.nFrameThick,
                     static_cast<DWORD>(d.dwFramePalNum), nullptr);
  }
  void TearDown() override {
    // The digit strips go first, then the font they were drawn with, then the display that both
    // depend on.
    for (DDSURFACEDATA& sd : g_NumberSurface) DDReleaseSurface(&sd);
    g_Font[1].Destroy();
    DisplayTest::TearDown();
  }
};

class LostSurfacesTest : public FontOnDisplayTest {
 protected:
  void SetUp() override {
    FontOnDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    // Digit strip 1 in video memory, drawn with font 1; strip 0 in system memory (marked not to be
    // redrawn) holding a marker its font would wipe.
    SYSBITMAPDATA strip;
    strip.bColorKey = 1;
    ASSERT_EQ(CreateNumberSurfaces(&g_NumberSurface[1], &strip, 1, &g_Font[1], &g_FontData[1]), 1);
    ASSERT_TRUE(DDCreateSurface(&g_NumberSurface[0], 100, 10, 1, 1, 0, 0, 0));
    DDFill(&g_NumberSurface[0], kMarker);
    // The digits as first drawn are the reference for the comparison after the restore.
    digits_ = PalNums(&g_NumberSurface[1], 0, 0, 160, 16);
    // Guards that reference: with an empty strip, before and after would match even if nothing
    // were redrawn.
    ASSERT_NE(std::count(digits_.begin(), digits_.end(), kText), 0);

    // The pixel values run from 1 to 50 and depend on the position: (0, 0) gives 1, (23, 11) gives
    // 1 + 80 % 50 = 31. A shifted or partly reloaded picture therefore differs from the original.
    picturePath_ = WriteFile("Picture.bmp", qmtest::IndexedBmp(24, 12, [](int x, int y) {
                               return static_cast<std::uint32_t>(1 + (x * 3 + y) % 50);
                             }));
    // Loading from a file reports success with 0, whereas DDCreateSurface below reports it with a
    // true value.
    ASSERT_EQ(DDCreateSurfaceFromFile(&pictures_.emplace_back(), picturePath_.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0),
              0);
    picture_ = PalNums(&pictures_.front(), 0, 0, 24, 12);
    ASSERT_TRUE(DDCreateSurface(&work_.emplace_back(), 8, 8, 0, 1, 0, 0, 0));
    DDFill(&work_.front(), kMarker);
    // Both collections are handed to the output so that the restore also reaches surfaces that
    // belong to this fixture.
    step_.output.AddSurfaceCollection(pictures_);
    step_.output.AddSurfaceCollection(work_);
  }
  void TearDown() override {
    // The surfaces are released while the display is still open; the base TearDown closes it.
    DDReleaseSurfaceVector(pictures_);
    DDReleaseSurfaceList(work_);
    FontOnDisplayTest::TearDown();
  }

  // Built with the fixture, before SetUp opens the display. That works because the output reads
  // the display's state at each call.
  FrameStep step_;
  std::string picturePath_;
  std::vector<int> digits_, picture_;
  DDSurfaceVector pictures_;  // a picture from its file, in video memory
  DDSurfaceList work_;        // a work surface in system memory
};

TEST_P(LostSurfacesTest, ComeBackWithTheirPicturesAndDigits) {
  EXPECT_FALSE(step_.output.IsPrimaryLost());
  EXPECT_EQ(step_.manager.RestoreLostSurfaces(), 1) << "nothing lost";

  plat::dd::fault::LoseSurfaces();
  EXPECT_TRUE(step_.output.IsPrimaryLost());
  EXPECT_EQ(step_.manager.RestoreLostSurfaces(), 1);
  EXPECT_FALSE(step_.output.IsPrimaryLost());
  // IsPrimaryLost asks about the primary surface only, so the back buffer is checked by itself.
  EXPECT_EQ(BackBuffer.lpDDS->lpDDSurface->IsLost(), plat::dd::DD_OK);

  EXPECT_EQ(PalNums(&g_NumberSurface[1], 0, 0, 160, 16), digits_) << "the digits are drawn again";
  EXPECT_EQ(PalNums(&pictures_.front(), 0, 0, 24, 12), picture_) << "the picture is reloaded from its file";
  EXPECT_EQ(PalNumAt(&work_.front(), 3, 3), kMarker) << "system memory keeps its pixels";
  EXPECT_EQ(PalNumAt(&g_NumberSurface[0], 50, 5), kMarker) << "a marked strip is not redrawn";
}

TEST_P(LostSurfacesTest, AReloadThatFailsEndsTheGame) {
  // The file goes before the surfaces are lost, leaving the reload nothing to read.
  std::filesystem::remove(temp_.Os("Picture.bmp"));
  plat::dd::fault::LoseSurfaces();
  g_nFrameRate = 0;  // no frame wait
  EXPECT_EQ(step_.manager.Step(), 0);
  // The digit strip comes after the picture collections in the restore, so it is still lost when
  // the picture's reload fails.
  EXPECT_EQ(g_NumberSurface[1].lpDDS->lpDDSurface->IsLost(), plat::dd::DDERR_SURFACELOST)
      << "the restore stopped at the failure";
}

INSTANTIATE_TEST_SUITE_P(DirectDraw, LostSurfacesTest, ::testing::Values(qmtest::kDD8, qmtest::kDD16, qmtest::kDD32),
                         qmtest::ModeName);

// ---- The frame-rate text

class FpsTextTest : public FontOnDisplayTest {};

TEST_P(FpsTextTest, SitsInABoxFittedToTheTextAt495And463) {
  // A known background, so that any pixel the text routine leaves alone can be recognised.
  DDFill(&BackBuffer, kFill);
  DDFrameOutput().DrawFpsText("FPS60( 0)");
  // Nine cells of 16 x 16 from (495, 463), framed by one pixel just outside.
  const qmtest::PixelReader px(&BackBuffer);
  int nText = 0, nOther = 0;
  for (int y = 463; y < 479; ++y) {
    for (int x = 495; x < 639; ++x) {
      const int n = px.PalNum(x, y);
      if (n == kText) ++nText;
      else if (n != kBox) ++nOther;
    }
  }
  // Only a lower bound, since the number of lit pixels depends on the font's shapes.
  EXPECT_GT(nText, 100);
  EXPECT_EQ(nOther, 0) << "inside the box: box and text only";
  auto textIn = [&](int x0) {
    int n = 0;
    for (int v : px.PalNums(x0, 463, 16, 16)) n += v == kText;
    return n;
  };
  EXPECT_GT(textIn(495), 5) << "'F' in the first cell";
  EXPECT_GT(textIn(495 + 8 * 16), 5) << "')' in the last cell";
  // "FPS60(" fills cells 0 to 5, so the space is cell 6, starting at x = 591. A wrong cell width
  // would push part of a neighbour into it.
  EXPECT_EQ(textIn(495 + 6 * 16), 0) << "the space";
  // Nine cells end at 495 + 144 = 639 and the row ends at 463 + 16 = 479, so the frame's right and
  // bottom lines lie on the last column and row of the screen. That is why the untouched
  // background is checked only on the left and at the top.
  for (int y = 462; y < 480; ++y) {
    EXPECT_EQ(px.PalNum(494, y), kFrame) << y;
    EXPECT_EQ(px.PalNum(639, y), kFrame) << y;
    EXPECT_EQ(px.PalNum(493, y), kFill) << y;
  }
  for (int x = 494; x < 640; ++x) {
    EXPECT_EQ(px.PalNum(x, 462), kFrame) << x;
    EXPECT_EQ(px.PalNum(x, 479), kFrame) << x;
    EXPECT_EQ(px.PalNum(x, 461), kFill) << x;
  }
}

INSTANTIATE_TEST_SUITE_P(AllModes, FpsTextTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

// ---- The frame wait

std::atomic<bool> g_bWaiting{false};
// Set only if the second wait returns by itself, which the test must never see.
std::atomic<bool> g_bPassed{false};

unsigned WaitTwoFrames(void*) {
  WaitFrame();  // the first frame is due at once
  g_bWaiting = true;
  WaitFrame();  // the clock stands still: due never
  g_bPassed = true;
  return 0;
}

TEST(FrameWaitTest, AThreadToldToEndLeavesTheBusyWait) {
  const int nSavedRate = g_nFrameRate;
  // The clock stands at 5000 and nothing advances it, so the second frame never falls due and the
  // thread stays in the busy wait.
  plat::FakeClock clock(5000);
  // Forgets frame times of earlier tests; a leftover could make the first WaitFrame block as well.
  ResetFrameTimers();
  g_nFrameRate = 60;
  FrameOutput().Install(&DDFrameOutput());
  g_bWaiting = false;
  g_bPassed = false;
  plat::DWORD nId = 0;
  plat::ThreadHandle thread = plat::BeginThread(&WaitTwoFrames, nullptr, &nId);
  ASSERT_TRUE(thread);
  while (!g_bWaiting) plat::Sleep(1);
  EXPECT_TRUE(plat::IsThreadRunning(thread));
  plat::TerminateThread(thread, 0);
  // The ten seconds only limit how long a failure takes; a wait that notices the request ends
  // sooner.
  EXPECT_TRUE(plat::WaitForThread(thread, 10000)) << "the wait is a point where the thread can end";
  EXPECT_FALSE(g_bPassed);
  thread.Close();
  FrameOutput().Install(nullptr);
  g_nFrameRate = nSavedRate;
  // Frame times taken from the fake clock must not reach later tests.
  ResetFrameTimers();
}

}  // namespace
