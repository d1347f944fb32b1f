/*
 * Checks effects and pictures first for size, place and lifetime without a surface, then for the
 * pixels they leave on a back buffer in each display mode. A fixture member swaps the global
 * effect database for four small entries, and the stage scene supplies the scroll position that
 * drawing subtracts. Draw both paints and advances time, so the number of calls made so far
 * decides which cell shows and when 1 is returned as the end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <deque>

#include "data/database.h"
#include "dd/dd_blit.h"
#include "dd/paint_fixture.h"
#include "objects/effect.h"
#include "objects/game_object.h"
#include "objects/picture_param.h"
#include "platform/core/crt_random.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"

namespace {

// Effect 1: 32 x 32, two cells of a tenth each; effect 2: 40 x 24, scalable, one cell; effect 3:
// no parts. The database and the effect patterns are put back afterwards.
class EffectDatabase {
 public:
  // The two saving members below are initialised before this body runs, so they hold the old
  // tables by the time the database is overwritten.
  EffectDatabase() {
    g_Database.m_Effect.assign(4, cEffectInfo());
    cEffectInfo& one = g_Database.m_Effect.At(1);
    one.m_Parts.assign(2, cEffectPart());
    one.m_Parts.At(1).m_nCell = 1;
    cEffectInfo& two = g_Database.m_Effect.At(2);
    two.m_nCellWidth = 40;
    two.m_nCellHeight = 24;
    two.m_bScaled = 1;
    two.m_Parts.assign(1, cEffectPart());
    // Comes last, since the patterns are built from the entries set above.
    g_Database.BuildEffectTables(g_EffectPatterns);
  }
  ~EffectDatabase() {
    g_Database.m_Effect = saved_;
    g_EffectPatterns = savedPatterns_;
  }
  EffectDatabase(const EffectDatabase&) = delete;
  EffectDatabase& operator=(const EffectDatabase&) = delete;

 private:
  cArray<cEffectInfo> saved_ = g_Database.m_Effect;
  cArray<ANIMPATTERN> savedPatterns_ = g_EffectPatterns;
};

class EffectTest : public ::testing::Test {
 protected:
  // Declared before scene_, so it is built first and destroyed last: the scene lives entirely
  // within the test database.
  EffectDatabase db_;
  cStageScene scene_;
};

// The boxes have inclusive edges and overlap in x 50..99 and y 20..59, so the centre is 50 + 50 /
// 2 = 75 and 20 + 40 / 2 = 40. Half the size comes off: 75 - 16 = 59 and 40 - 16 = 24 for effect
// 1, 75 - 40 = 35 and 40 - 24 = 16 for effect 2 at scale 2. Scales below 1 count as 1.
TEST_F(EffectTest, HitEffectCentresOnTheBoxesOverlapWithJitter) {
  const DRECT a{0, 0, 99, 99};
  const DRECT b{50, 20, 149, 59};
  const DRECT far{200, 300, 209, 309};
  struct Case {
    int nEffect;
    DRECT boxB;
    int nScale;
    int nEffectUsed, w, h, bStretched;
    double x, y;  // before the jitter
    int nJitterScale;
  };
  const Case cases[] = {
      {1, b, 1, 1, 32, 32, 0, 59, 24, 1},      {1, far, 1, 1, 32, 32, 0, -16, -16, 1},  // no overlap: centred on (0, 0)
      {1, b, 3, 1, 32, 32, 0, 59, 24, 1},                                               // not scalable: scale 1
      {2, b, 2, 2, 80, 48, 1, 35, 16, 2},      {2, b, 1, 2, 40, 24, 0, 55, 28, 1},
      {2, b, 0, 2, 40, 24, 0, 55, 28, 1},      {2, b, -3, 2, 40, 24, 0, 55, 28, 1},
      {2, far, 3, 2, 120, 72, 1, -60, -36, 3}, {9, b, 1, 0, 32, 32, 0, 59, 24, 1},  // beyond the database: entry 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.nEffect << " scale " << c.nScale);
    plat::srand(77);
    const cEffect e(c.nEffect, a, c.boxB, c.nScale);
    // The same seed replays the constructor's random numbers, x before y. At jitter scale 2, rand
    // % 17 - 8 gives -8 to 8.
    plat::srand(77);
    const int s = c.nJitterScale;
    const int jx = plat::rand() % (8 * s + 1) - 4 * s;
    const int jy = plat::rand() % (8 * s + 1) - 4 * s;
    EXPECT_EQ(e.m_nEffect, c.nEffectUsed);
    EXPECT_EQ(e.m_nWidth, c.w);
    EXPECT_EQ(e.m_nHeight, c.h);
    EXPECT_EQ(e.m_bStretched, c.bStretched);
    EXPECT_EQ(e.m_dX, c.x + jx);
    EXPECT_EQ(e.m_dY, c.y + jy);
    EXPECT_EQ(e.m_bRunWhileFrozen, 0);
  }
  // Through the stage's service.
  scene_.AddHitEffect(2, a, b, 2);
  ASSERT_EQ(scene_.m_Effects.size(), 1u);
  EXPECT_EQ(scene_.m_Effects.back().m_nWidth, 80);
}

// A cell lasts 6 calls, so two cells end on call 12 and one on call 6. A freeze holds an effect in
// its first cell unless bRunWhileFrozen is set; one without parts ends on its first call, frozen
// or not.
TEST_F(EffectTest, EffectRunsItsCellsOnceUnlessHeldByAFreeze) {
  struct Case {
    int nEffect, bRunWhileFrozen, bFreeze;
    int nEndCall;  // 0: still running after 100 calls
  };
  const Case cases[] = {
      {1, 0, 0, 12}, {1, 1, 1, 12}, {1, 0, 1, 0}, {2, 1, 0, 6}, {3, 0, 0, 1}, {3, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nEffect << c.bRunWhileFrozen << c.bFreeze);
    cEffect e(c.nEffect, 0, 0, 32, 32, c.bRunWhileFrozen);
    int nEnd = 0;
    for (int n = 1; n <= 100 && nEnd == 0; ++n) {
      if (e.Draw(nullptr, c.bFreeze) == 1) nEnd = n;
      if (n == 7 && c.nEffect == 1) {
        EXPECT_EQ(e.m_Anime.GetFrame(), c.bFreeze && !c.bRunWhileFrozen ? 0 : 1);
      }
    }
    EXPECT_EQ(nEnd, c.nEndCall);
  }
  EXPECT_EQ(cEffect(1, 0, 0, 32, 32, 0).m_bStretched, 0);
  EXPECT_EQ(cEffect(1, 0, 0, 48, 32, 0).m_bStretched, 1);
  // The height 10 differs from the cell's 24, yet with a matching width the effect does not count
  // as stretched.
  EXPECT_EQ(cEffect(2, 0, 0, 40, 10, 0).m_bStretched, 0);
}

// A time of 3 shows the picture for three calls and ends it on the fourth. INT_MIN ends it on the
// first call, where counting down before the test would overflow. Modes 0 and 1 stay although
// their time is 0.
TEST(PictureParam, TimedPicturesCountDownUnlessFrozenWithoutWait) {
  struct Case {
    int nDisplayMode, bWait, bFreeze, nTime;
    int nEndCall;  // 0: still shown after 10 calls
  };
  const Case cases[] = {
      {2, 0, 1, 3, 0}, {2, 1, 1, 3, 4}, {2, 0, 0, 3, 4}, {2, 0, 0, INT_MIN, 1}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nDisplayMode << c.bWait << c.bFreeze << " " << c.nTime);
    cPictureParam p(1, 0, 0, 10, 10, 0, 100, c.nDisplayMode, c.nTime, c.bWait);
    int nEnd = 0;
    for (int n = 1; n <= 10 && nEnd == 0; ++n)
      if (p.Draw(nullptr, nullptr, c.bFreeze) == 1) nEnd = n;
    EXPECT_EQ(nEnd, c.nEndCall);
  }
  EXPECT_EQ(cPictureParam(1, 0, 0, 10, 10, 1, 100, 0, 0, 0).m_bStretched, 0);
  EXPECT_EQ(cPictureParam(1, 0, 0, 10, 10, 1, 50, 0, 0, 0).m_bStretched, 1);
}

// ---- On a display

using qmtest::PalNumAt;

constexpr int kFill = 200;
constexpr int kCellA = 70;
constexpr int kCellB = 71;
constexpr int kPicture = 72;

class EffectDrawTest : public qmtest::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here.
    if (HasFatalFailure()) return;
    // Effect 1's picture: cell 0 of colour A, cell 1 of colour B.
    const std::string path = WriteFile("effect.bmp", qmtest::IndexedBmp(64, 32, [](int x, int) {
                                         return static_cast<std::uint32_t>(x < 32 ? kCellA : kCellB);
                                       }));
    DDSURFACEDATA& sd = g_EffectSurfaces.emplace_back();
    ASSERT_EQ(DDCreateSurfaceFromFile(&sd, path.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
    // The halves make it matter whether the difference is truncated or each term by itself.
    scene_.m_AxisX.m_dPos = 10.5;
    scene_.m_AxisY.m_dPos = 20.5;
    DDFill(&BackBuffer, kFill);
  }
  // Also runs after a SetUp that stopped early. The surfaces are released before the base class
  // takes down its display.
  void TearDown() override {
    DDReleaseSurfaceVector(g_EffectSurfaces);
    g_EffectSurfaces.clear();
    DisplayTest::TearDown();
  }

  EffectDatabase db_;
  cStageScene scene_;
};

TEST_P(EffectDrawTest, EffectDrawsItsCurrentCellAtItsScreenPosition) {
  cEffect e(1, 110.9, 70.3, 32, 32, 0);
  EXPECT_EQ(e.Draw(&BackBuffer, 0), 0);
  // trunc(110.9 - 10.5), trunc(70.3 - 20.5)
  EXPECT_EQ(PalNumAt(&BackBuffer, 100, 49), kCellA);
  EXPECT_EQ(PalNumAt(&BackBuffer, 131, 80), kCellA);
  EXPECT_EQ(PalNumAt(&BackBuffer, 132, 49), kFill);
  EXPECT_EQ(PalNumAt(&BackBuffer, 100, 48), kFill);
  // With the first draw this makes seven, and the seventh is the first to show cell 1.
  for (int n = 0; n < 6; ++n) e.Draw(&BackBuffer, 0);
  EXPECT_EQ(PalNumAt(&BackBuffer, 100, 49), kCellB);
  // Stretched to twice its size.
  cEffect big(1, 310.5, 220.5, 64, 64, 0);
  big.Draw(&BackBuffer, 0);
  EXPECT_EQ(PalNumAt(&BackBuffer, 300, 200), kCellA);
  // Still colour A at the far corner: the single cell is stretched, not the whole picture, whose
  // right half is colour B.
  EXPECT_EQ(PalNumAt(&BackBuffer, 363, 263), kCellA);
  EXPECT_EQ(PalNumAt(&BackBuffer, 364, 263), kFill);
  // An effect without a picture draws nothing.
  DDFill(&BackBuffer, kFill);
  cEffect none(2, 110.9, 70.3, 40, 24, 0);
  EXPECT_EQ(none.Draw(&BackBuffer, 0), 0);
  EXPECT_EQ(PalNumAt(&BackBuffer, 100, 49), kFill);
}

TEST_P(EffectDrawTest, PictureDrawsAtItsTruncatedPositionWithItsKey) {
  // A 20 x 10 picture with a transparent top-left pixel.
  DDSURFACEDATA* pic = LoadPicture(
      "picture.bmp", 20, 10, [](int x, int y) { return x == 0 && y == 0 ? 0u : static_cast<std::uint32_t>(kPicture); });
  // trunc(110.4) - trunc(10.5), trunc(70.2) - trunc(20.5): (100, 50), not (99, 49).
  cPictureParam p(1, 110.4, 70.2, 20, 10, 0, 100, 1, 0, 0);
  EXPECT_EQ(p.Draw(&BackBuffer, pic, 0), 0);
  EXPECT_EQ(PalNumAt(&BackBuffer, 100, 50), kFill);
  EXPECT_EQ(PalNumAt(&BackBuffer, 101, 50), kPicture);
  EXPECT_EQ(PalNumAt(&BackBuffer, 119, 59), kPicture);
  EXPECT_EQ(PalNumAt(&BackBuffer, 120, 59), kFill);
  EXPECT_EQ(PalNumAt(&BackBuffer, 99, 55), kFill);
  // At 200 percent the whole picture is stretched.
  cPictureParam big(1, 310.4, 220.2, 40, 20, 1, 200, 1, 0, 0);
  EXPECT_EQ(big.Draw(&BackBuffer, pic, 1), 0);
  EXPECT_EQ(PalNumAt(&BackBuffer, 300, 200), kFill);
  // The transparent pixel grows to 2 x 2, covering 300..301, so this one is opaque.
  EXPECT_EQ(PalNumAt(&BackBuffer, 302, 202), kPicture);
  EXPECT_EQ(PalNumAt(&BackBuffer, 339, 219), kPicture);
  EXPECT_EQ(PalNumAt(&BackBuffer, 340, 219), kFill);
}

INSTANTIATE_TEST_SUITE_P(Modes, EffectDrawTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

}  // namespace
