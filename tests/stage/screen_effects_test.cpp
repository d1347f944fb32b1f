// Screen effects on the stage's run state: started from a definition through the parameter
// tables, run frame by frame with and without freezing, ended by their handler; the picture of
// the strip and zoom effects on an open display.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/database.h"
#include "dd/dd_blit.h"
#include "dd/dd_device.h"
#include "dd/dd_system_bitmaps.h"
#include "dd/paint_fixture.h"
#include "stage/stage_scene.h"

namespace {

struct Definition {
  int nKind;
  int p[5];
};

// The screen-effect database of one test: entry 0 unused, entry 1 the definition under test.
class ScreenEffectRun {
 public:
  ScreenEffectRun()
      : m_Defs(g_Database.m_ScrEffect),
        m_Rev(g_Database.m_ScrEffectRev),
        m_Normal(g_ScreenEffectParam),
        m_Reversed(g_ScreenEffectParamRev) {}
  ~ScreenEffectRun() {
    g_Players.clear();
    g_Database.m_ScrEffect = m_Defs;
    g_Database.m_ScrEffectRev = m_Rev;
    g_ScreenEffectParam = m_Normal;
    g_ScreenEffectParamRev = m_Reversed;
  }
  ScreenEffectRun(const ScreenEffectRun&) = delete;
  ScreenEffectRun& operator=(const ScreenEffectRun&) = delete;

  void Start(const Definition& def, int nRunMode = 0, int bLoop = 0) {
    cScrEffectInfo info;
    info.m_nKind = def.nKind;
    for (int i = 0; i < 5; ++i) info.m_nParam[i] = def.p[i];
    g_Database.m_ScrEffect.assign(2, cScrEffectInfo{});
    g_Database.m_ScrEffect.At(0).m_nKind = 0;
    g_Database.m_ScrEffect.At(1) = info;
    g_Database.m_ScrEffectRev = g_Database.m_ScrEffect;
    g_Database.BuildScrEffectTables(g_ScreenEffectParam, g_ScreenEffectParamRev);
    scene.m_ScreenEffect.StartScreenEffect(1, nRunMode, bLoop);
  }
  // Frames until the effect ends, at most nMax; the frame count (nMax + 1 when it did not end).
  int RunToEnd(int nMax) {
    for (int n = 1; n <= nMax; ++n) {
      scene.RunScreenEffect(0);
      if (scene.m_ScreenEffect.nId == 0) return n;
    }
    return nMax + 1;
  }

  cStageScene scene;

 private:
  cArray<cScrEffectInfo> m_Defs, m_Rev;
  cArray<SCREENEFFECTPARAM> m_Normal, m_Reversed;
};

// Every kind once: frozen frames keep the state, and how many unfrozen frames end it.
struct EndRow {
  const char* szName;
  Definition def;
  int nFrames;  // frames to the end; 0: never within 2000
};

TEST(ScreenEffects, FrozenFramesKeepTheStateAndTheRunEndsOnTime) {
  const std::vector<EndRow> rows = {
      {"none", {0, {10, 0, 0, 0, 0}}, 0},
      {"move", {1, {10, 0, 0, 640, 0}}, 67},
      {"shake x", {2, {10, 4, 4, 0, 0}}, 67},
      {"shake y", {3, {10, 4, 4, 0, 0}}, 67},
      {"strips x", {4, {10, 0, 640, 15, 0}}, 61},
      {"strips y", {5, {10, 0, 480, 20, 0}}, 61},
      {"wave x", {6, {10, 0, 640, 4, 8}}, 61},
      {"wave y", {7, {10, 0, 480, 4, 10}}, 61},
      {"blink", {8, {10, 10, 0, 0, 0}}, 67},
      {"rotate", {9, {10, 0, 1440, 0, 0}}, 61},
      {"circle", {10, {10, 640, 0, 8, 0}}, 61},
      {"zoom", {11, {10, 640, 1280, 0, 0}}, 61},
      {"lens", {12, {10, 1500, 5, 0, 0}}, 60},
      {"mosaic", {13, {10, 1, 60, 0, 0}}, 62},
  };
  for (const EndRow& row : rows) {
    SCOPED_TRACE(row.szName);
    ScreenEffectRun run;
    run.Start(row.def);
    run.scene.RunScreenEffect(0);
    run.scene.RunScreenEffect(0);
    const cScreenEffectRun before = run.scene.m_ScreenEffect;
    for (int i = 0; i < 5; ++i) run.scene.RunScreenEffect(1);
    const cScreenEffectRun& after = run.scene.m_ScreenEffect;
    EXPECT_EQ(after.nId, 1);
    EXPECT_EQ(after.dCurrent, before.dCurrent);
    EXPECT_EQ(after.dValue2, before.dValue2);
    EXPECT_EQ(after.nExtra1, before.nExtra1);
    EXPECT_EQ(after.nExtra2, before.nExtra2);
    EXPECT_EQ(after.nCounter, before.nCounter);
    const int nEnd = run.RunToEnd(2000);
    if (row.nFrames == 0) {
      EXPECT_EQ(nEnd, 2001);
    } else {
      EXPECT_EQ(nEnd + 2, row.nFrames);
    }
  }
}

TEST(ScreenEffects, ShakeSwingsByItsStepAndTurnsAtTheAmplitude) {
  ScreenEffectRun run;
  run.Start({2, {10, 4, 4, 0, 0}});
  const double d = 4.0 * 4 * 4 / 60;
  std::vector<double> values;
  for (int i = 0; i < 12; ++i) {
    run.scene.RunScreenEffect(0);
    values.push_back(run.scene.m_ScreenEffect.dValue2);
  }
  EXPECT_DOUBLE_EQ(values[0], d);
  EXPECT_DOUBLE_EQ(values[2], 3 * d);
  EXPECT_EQ(values[3], 4);  // 4.27 held at the amplitude, the direction turned
  EXPECT_DOUBLE_EQ(values[4], 4 - d);
  EXPECT_DOUBLE_EQ(values[10], 4 - 7 * d);
  EXPECT_EQ(values[11], -4);
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra1, 0);
}

TEST(ScreenEffects, MoveScalesBothAxesBeforeDividingByTheRunTime) {
  ScreenEffectRun run;
  run.Start({1, {30, 0, 0, 640, 480}});
  run.scene.m_ScreenEffect.dCurrent = 15;
  run.scene.RunScreenEffect(0);
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra1, 320);  // 21 x 15 = 315 when 640 / 30 is taken first
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra2, 240);
  run.scene.m_ScreenEffect.dCurrent = 30;
  run.scene.RunScreenEffect(0);
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra1, 640);
}

TEST(ScreenEffects, ReversedMoveRunsFromTheEndPoint) {
  ScreenEffectRun run;
  run.Start({1, {10, 0, 0, 640, 100}}, 1);
  run.scene.RunScreenEffect(0);
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra1, 640);
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra2, 100);
  run.scene.m_ScreenEffect.dCurrent = 5;
  run.scene.RunScreenEffect(0);
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra1, 320);
  EXPECT_EQ(run.scene.m_ScreenEffect.nExtra2, 50);
}

TEST(ScreenEffects, BlinkHidesFirstAndFlipsAfterTheInterval) {
  ScreenEffectRun run;
  run.Start({8, {10, 3, 0, 0, 0}});
  std::vector<int> hidden;
  for (int i = 0; i < 11; ++i) {
    hidden.push_back(run.scene.m_ScreenEffect.nExtra2 == 0 ? 1 : 0);
    run.scene.RunScreenEffect(0);
  }
  EXPECT_EQ(hidden, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0}));
}

TEST(ScreenEffects, WavePhaseCountsFramesAndWrapsAt360) {
  ScreenEffectRun run;
  run.Start({6, {9999, 0, 640, 4, 8}});
  for (int i = 0; i < 359; ++i) run.scene.RunScreenEffect(0);
  EXPECT_EQ(run.scene.m_ScreenEffect.nCounter, 359);
  run.scene.RunScreenEffect(1);
  EXPECT_EQ(run.scene.m_ScreenEffect.nCounter, 359);
  run.scene.RunScreenEffect(0);
  EXPECT_EQ(run.scene.m_ScreenEffect.nCounter, 0);
}

// Definitions the editor never writes: no division by zero, no unchecked table entry.
TEST(ScreenEffects, BadDefinitionsEndOrRunDefined) {
  {
    SCOPED_TRACE("a kind beyond the table ends as a finished run");
    for (const int nKind : {14, 255, -1}) {
      ScreenEffectRun run;
      run.Start({1, {10, 0, 0, 640, 0}});
      g_Database.m_ScrEffect.At(1).m_nKind = nKind;
      run.scene.RunScreenEffect(0);
      EXPECT_EQ(run.scene.m_ScreenEffect.nId, 0) << nKind;
    }
  }
  {
    SCOPED_TRACE("a move of run time 0 divides by 1");
    ScreenEffectRun run;
    run.Start({1, {0, 0, 0, 640, 480}});
    run.scene.m_ScreenEffect.dCurrent = 0.5;
    run.scene.RunScreenEffect(0);
    EXPECT_EQ(run.scene.m_ScreenEffect.nExtra1, 320);
    EXPECT_EQ(run.scene.m_ScreenEffect.nExtra2, 240);
  }
  {
    SCOPED_TRACE("a shake of run time 0 divides by 1");
    ScreenEffectRun run;
    run.Start({2, {0, 100, 1, 0, 0}});
    run.scene.RunScreenEffect(0);
    EXPECT_DOUBLE_EQ(run.scene.m_ScreenEffect.dValue2, 400.0 / 6);
  }
  {
    SCOPED_TRACE("strips of count 0 and -3 draw as one strip");
    for (const int nStrips : {0, -3}) {
      ScreenEffectRun run;
      run.Start({4, {10, 0, 640, nStrips, 0}});
      run.scene.RunScreenEffect(0);
      EXPECT_EQ(run.scene.m_ScreenEffect.nId, 1);
    }
  }
}

// The stage's draw runs the effect: pause and sub-loop draws hold it, play draws advance it.
TEST(ScreenEffects, TheStageDrawAdvancesTheEffectOnlyInPlay) {
  ScreenEffectRun run;
  run.Start({6, {10, 0, 640, 4, 8}});
  for (int i = 0; i < 3; ++i) run.scene.Draw(0, 1, 0, 1);
  EXPECT_EQ(run.scene.m_ScreenEffect.nCounter, 0);
  EXPECT_EQ(run.scene.m_ScreenEffect.dCurrent, 0);
  run.scene.Draw(1, 0, 1, 1);
  run.scene.Draw(1, 0, 1, 1);
  EXPECT_EQ(run.scene.m_ScreenEffect.nCounter, 2);
  EXPECT_GT(run.scene.m_ScreenEffect.dCurrent, 0);
  while (run.scene.m_ScreenEffect.nId != 0 && run.scene.m_ScreenEffect.nCounter < 100) run.scene.Draw(1, 0, 1, 1);
  EXPECT_EQ(run.scene.m_ScreenEffect.nId, 0);
}

// ---- Pictures

// The back buffer in bands of 16 x 120 pixels, palette numbers 17..96: below 128, so that the
// 16-bit textures, which widen a 5-bit green by repeating its top bit, keep them exactly.
int BandColour(int x, int y) { return 17 + (x / 16) % 20 + 20 * (y / 120); }

class ScreenEffectPicture : public qmtest::DisplayTest {
 protected:
  void SetUp() override {
    qmtest::DisplayTest::SetUp();
    ASSERT_TRUE(DDCreateSurface(&g_SystemSurface[67], 640, 480, 1, 0, 0, 0, 0));
    ASSERT_TRUE(DDCreateSurface(&g_SystemSurface[68], 640, 480, 1, 1, 0, IsD3D() ? 1 : 0, 0));
    g_SystemSurface[68].lpPartner = IsD3D() ? &g_SystemSurface[67] : nullptr;
    DDSetVirtualBackBuffer(1);  // as the stage's draw does while an effect runs
    for (int y = 0; y < 480; y += 120)
      for (int x = 0; x < 640; x += 16) DDFillRect(&BackBuffer, x, y, 16, 120, static_cast<DWORD>(BandColour(x, y)));
  }
  // The effect's picture, on the screen.
  void Show() { DDSetVirtualBackBuffer(0); }
  void TearDown() override {
    DDReleaseSurface(&g_SystemSurface[67]);
    DDReleaseSurface(&g_SystemSurface[68]);
    g_SystemSurface[68].lpPartner = nullptr;
    qmtest::DisplayTest::TearDown();
  }
};

TEST_P(ScreenEffectPicture, SevenStripsAreSixtyNineRowsEach) {
  ScreenEffectRun run;
  run.Start({4, {10, 32, 32, 7, 0}});
  run.scene.RunScreenEffect(1);
  Show();
  qmtest::PixelReader px(&BackBuffer);
  // Rows of one strip move 32 pixels one way, the next strip's the other way.
  const int nLeft = BandColour(320 - 32, 0);
  const int nRight = BandColour(320 + 32, 0);
  ASSERT_NE(nLeft, nRight);
  const int nTop = px.PalNum(320, 0);
  const int nNext = nTop == nLeft ? nRight : nLeft;
  EXPECT_TRUE(nTop == nLeft || nTop == nRight) << nTop;
  EXPECT_EQ(px.PalNum(320, 68), nTop);
  EXPECT_EQ(px.PalNum(320, 69), nNext);
  EXPECT_EQ(px.PalNum(320, 119), nNext);
}

TEST_P(ScreenEffectPicture, ZoomNearTheLeftEdgeKeepsItsSourceOnScreen) {
  ScreenEffectRun run;
  cPlayer& player = g_Players.emplace_back();
  player.m_nScreenLeft = 0;
  player.m_nScreenTop = 224;
  player.m_nCellW = player.m_nCellH = 32;  // centre (16, 240)
  run.Start({11, {10, 1280, 1280, 0, 0}});
  run.scene.RunScreenEffect(1);
  Show();
  qmtest::PixelReader px(&BackBuffer);
  // Twice as large: the source 0..319 x 120..359 fills the screen.
  EXPECT_EQ(px.PalNum(0, 0), BandColour(0, 120));
  EXPECT_EQ(px.PalNum(8, 300), BandColour(4, 270));
  EXPECT_EQ(px.PalNum(636, 476), BandColour(318, 358));
}

// The moving effects shift the whole picture and clear what they uncover to colour 16.
struct ShiftRow {
  const char* szName;
  Definition def;
  int dx, dy;  // where the picture is drawn this frame
};

TEST_P(ScreenEffectPicture, MoveAndShakeShiftThePicture) {
  const std::vector<ShiftRow> rows = {
      {"move", {1, {10, 100, 50, 0, 0}}, 100, 50},
      {"move left and up", {1, {10, -40, -130, 0, 0}}, -40, -130},
      {"shake x", {2, {10, 4, 4, 0, 0}}, 20, 0},
      {"shake y", {3, {10, 4, 4, 0, 0}}, 0, 20},
  };
  ScreenEffectRun run;  // one scene: its end releases the stage's work surfaces
  for (const ShiftRow& row : rows) {
    SCOPED_TRACE(row.szName);
    DDSetVirtualBackBuffer(1);
    for (int y = 0; y < 480; y += 120)
      for (int x = 0; x < 640; x += 16) DDFillRect(&BackBuffer, x, y, 16, 120, static_cast<DWORD>(BandColour(x, y)));
    run.Start(row.def);
    run.scene.m_ScreenEffect.dValue2 = 20;
    run.scene.RunScreenEffect(1);
    Show();
    const qmtest::PixelReader px(&BackBuffer);
    for (const int x : {5, 150, 330, 630}) {
      for (const int y : {5, 200, 470}) {
        const int sx = x - row.dx;
        const int sy = y - row.dy;
        const bool bInside = sx >= 0 && sx < 640 && sy >= 0 && sy < 480;
        EXPECT_EQ(px.PalNum(x, y), bInside ? BandColour(sx, sy) : 16) << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ScreenEffectPicture, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

}  // namespace
