/*
 * Checks stage messages: how their text is built, where they are placed, when they end and what
 * they leave on the screen. The first fixture needs no display; it builds messages that have no
 * surface and asks them for their text, their position and the result of Update. The second one
 * runs under the display modes of the shared paint fixture, draws into the back buffer and reads
 * palette numbers back from it. Messages refer to their owner by serial number, so the tests
 * depend on the global character and player lists. Text messages also share the global surface and
 * bitmap lists, which have to be emptied between tests.
 */
#include "objects/message.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "data/progress_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_font.h"
#include "dd/dd_restore.h"
#include "dd/dd_system_bitmaps.h"
#include "dd/paint_fixture.h"
#include "objects/player.h"
#include "stage/stage_scene.h"
#include "stage/stage_surfaces.h"
#include "stage/stage_world.h"

namespace {

// A kind-0 message (no surface, nothing drawn) with the given placing and timing.
cMessage Timer(int nPosMode, int nColumn, int nRow, int nOffsetX, int nOffsetY, int bKeep, int nDisplayMode = 1,
               int nTime = 0, int bWait = 0, int nOwner = 7) {
  // The last argument switches variable substitution and stays 0 here; Substituted passes 1
  // instead. The default owner 7 is the serial of the character that SetUp creates, so modes
  // placed relative to a character find one.
  return cMessage(MESSAGE_TIMER, "", 0, 0, 0, nPosMode, nColumn, nRow, nOffsetX, nOffsetY, bKeep, nDisplayMode, nTime,
                  bWait, nOwner, 0, 0);
}

// A stage scene scrolled to (100.5, 50.25) with one character of serial 7, and the common
// variables saved.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedVars_ = g_LiveProgress.m_Variable;
    // 256 entries make the indexes 1 to 255 usable, the range that a reference may name.
    g_LiveProgress.m_Variable.assign(256, 0);
    // The fractions in the scroll and character positions make the truncation visible: 300.7 -
    // 100.5 = 200.2 gives 200, and 200.2 - 50.25 = 149.95 gives 149, not 150.
    scene_.m_AxisX.m_dPos = 100.5;
    scene_.m_AxisY.m_dPos = 50.25;
    cChara& chara = g_Charas.emplace_back();
    chara.m_nSerial = 7;
    chara.m_dX = 300.7;
    chara.m_dY = 200.2;
    chara.m_nCellW = 32;
    chara.m_nCellH = 48;
    chara.m_nGraphicOffsetX = 4;
    chara.m_nGraphicOffsetY = 6;
  }
  void TearDown() override {
    // The character list is global, so a character left here would still be found by serial 7 in
    // the next test.
    g_Charas.clear();
    g_LiveProgress.m_Variable = savedVars_;
  }
  // The substitution happens in the constructor, so the finished text can be read straight from a
  // temporary message.
  std::string Substituted(const std::string& text) {
    return cMessage(MESSAGE_TIMER, text, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).m_strText;
  }

  cStageScene scene_;
  cArray<int> savedVars_;
};

TEST_F(MessageTest, SetTextReplacesVariableReferences) {
  g_LiveProgress.m_Variable.At(1) = 7;
  // INT_MIN has no positive counterpart in an int, so a conversion that simply negates the value
  // before printing its digits would fail on it.
  g_LiveProgress.m_Variable.At(4) = INT_MIN;
  g_LiveProgress.m_Variable.At(6) = -7;
  g_LiveProgress.m_Variable.At(12) = 1234;
  scene_.m_StageVars.At(2) = 5;
  scene_.m_StageVars.At(3) = 0;
  scene_.m_StageVars.At(254) = 99;
  struct Case {
    const char* text;
    const char* result;
  };
  // The number after the underscore is a minimum count of digits, without the sign: -7 with 3
  // gives "-  7", four characters. INT_MIN has ten digits, so even a minimum of 9 adds no padding.
  // In the last row 0x23 is the code of '#', yet the pair is kept and the reference after it is
  // still found. Its result is split into two literals because a hex escape would otherwise take
  // in the 7 that follows.
  const Case cases[] = {
      {"#C1_3", "  7"},
      {"#C1_3Z", "007"},
      {"#S2_P.", "+5"},
      {"#c1_3z", "007"},
      {"#C1_53", "  7"},  // the last digit given counts
      {"#C6_3", "-  7"},  // the sign goes before the padding
      {"#C6_3Z", "-007"},
      {"#S3", "0"},
      {"#S3_4", "   0"},
      {"#S3_P", "+0"},
      {"#C12_2", "1234"},  // a minimum below the digits' count
      {"#C4", "-2147483648"},
      {"#C4_Z", "-2147483648"},
      {"#C4_P", "-2147483648"},
      {"#C4_9PZ", "-2147483648"},
      {"a#C1b", "a7b"},
      {"#C1..", "7."},  // only the first full stop belongs to the reference
      {"#C1/#S2!", "7/5!"},
      {"1C#", "1C#"},
      {"#1C", "7"},  // digits and the table in any order
      {"#S254", "99"},
      {"#12", "#12"},  // no table: stays
      {"#12.", "#12."},
      {"#C0", "#C0"},  // outside 1-255: stays
      {"#C256_3", "#C256_3"},
      {"##C1", "#7"},
      {"あ#C1い", "あ7い"},
      {"\x83\x23#C1",
       "\x83\x23"
       "7"},  // a byte pair that is no Shift-JIS character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Substituted(c.text), c.result);
  }
  // Without substitution the text stays as given.
  EXPECT_EQ(Timer(0, 0, 0, 0, 0, 0).m_strText, "");
  EXPECT_EQ(cMessage(MESSAGE_TIMER, "#C1", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0).m_strText, "#C1");
}

TEST_F(MessageTest, PlacesByPositionMode) {
  struct Case {
    int nMode;
    int x, y;
  };
  // Character at (300.7, 200.2) seen from (100.5, 50.25): left 200, top 149; a 40 x 20 message
  // with offsets (3, -5) at column 2, row 3.
  const Case cases[] = {
      {0, 303, 225}, {1, 195, 118}, {2, 195, 187}, {3, 195, 152}, {4, 195, 118},   {5, 195, 187},
      {6, 195, 152}, {7, 67, 91},   {8, 286, 360}, {9, 303, 225}, {100, 303, 225}, {-1, 303, 225},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nMode);
    cMessage m = Timer(c.nMode, 2, 3, 3, -5, 0);
    // A timer has no surface to take its size from, so the test sets the size that the centring
    // works with.
    m.m_nWidth = 40;
    m.m_nHeight = 20;
    int x = 0, y = 0;
    ASSERT_TRUE(m.Place(x, y));
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(MessageTest, KeepOnScreenClampsIntoTheScreen) {
  struct Case {
    int x, y;    // unclamped (mode 7 offsets)
    int cx, cy;  // kept on screen, 40 x 20
  };
  // The allowed range is 0 to 600 in x (640 - 40) and 20 to 460 in y (480 - 20), so y does not
  // start at 0: 19 becomes 20. The rows with 598 / 458 and 599 / 459 lie on either side of the
  // upper bounds.
  const Case cases[] = {
      {630, 10, 600, 20},   {-5, 30, 0, 30},    {598, 458, 598, 458},
      {599, 459, 600, 460}, {100, 19, 100, 20}, {INT_MAX, INT_MIN, 600, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Column and row are 0 in mode 7, which makes the offsets the position itself. INT_MAX and
    // INT_MIN can therefore pass through without an overflow.
    cMessage m = Timer(7, 0, 0, c.x, c.y, 1);
    m.m_nWidth = 40;
    m.m_nHeight = 20;
    int x = 0, y = 0;
    ASSERT_TRUE(m.Place(x, y));
    EXPECT_EQ(x, c.cx);
    EXPECT_EQ(y, c.cy);
    // The same message is placed again without the flag, which shows that Place works from the
    // offsets anew and does not store the clamped position.
    m.m_bKeepOnScreen = 0;
    ASSERT_TRUE(m.Place(x, y));
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST_F(MessageTest, TimedMessagesCountDownUnlessFrozenWithoutWait) {
  struct Case {
    int nDisplayMode, bWait, bFreeze, nTime;
    int nEndCall;  // 0: still shown after 10 calls
  };
  // The time is tested before it is counted down: with 3, the calls 1 to 3 still return 0 and call
  // 4 ends the message. A time of 0 or less therefore ends on call 1, and INT_MIN is not
  // decremented first. A freeze stops the count unless bWait is set, and display modes 0 and 1 do
  // not run out at all.
  const Case cases[] = {
      {2, 0, 1, 3, 0},  {2, 1, 1, 3, 4},       {2, 0, 0, 3, 4}, {2, 1, 0, 0, 1},
      {2, 0, 0, -5, 1}, {2, 0, 0, INT_MIN, 1}, {1, 0, 0, 3, 0}, {0, 1, 0, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nDisplayMode << c.bWait << c.bFreeze << " " << c.nTime);
    cMessage m = Timer(0, 0, 0, 0, 0, 0, c.nDisplayMode, c.nTime, c.bWait);
    int nEnd = 0;
    for (int n = 1; n <= 10 && nEnd == 0; ++n)
      if (m.Update(nullptr, c.bFreeze) == 1) nEnd = n;
    EXPECT_EQ(nEnd, c.nEndCall);
  }
}

TEST_F(MessageTest, MessagesOfAGoneCharacterEnd) {
  for (int nKind : {MESSAGE_TIMER, MESSAGE_POPUP, MESSAGE_ICON}) {
    for (int nMode = 1; nMode <= 6; ++nMode) {
      SCOPED_TRACE(testing::Message() << "kind " << nKind << " mode " << nMode);
      // Owner 8 does not exist, as SetUp creates serial 7 alone. The time of 30 is far from over,
      // so an end on the first call can come from the missing owner alone; it also comes before
      // any drawing, since the target is null even for the popup and the icon.
      cMessage m(nKind, "", 0, 0, 0, nMode, 0, 0, 0, 0, 0, 2, 30, 0, 8, 0, 0);
      int x = 0, y = 0;
      EXPECT_FALSE(m.Place(x, y));
      EXPECT_EQ(m.Update(nullptr, 0), 1);
    }
  }
  // Placing on the screen needs no character.
  cMessage m(MESSAGE_TIMER, "", 0, 0, 0, 7, 0, 0, 0, 0, 0, 2, 30, 0, 8, 0, 0);
  EXPECT_EQ(m.Update(nullptr, 0), 0);
}

TEST_F(MessageTest, GrowingBoxOnlyForKeyWaits) {
  struct Case {
    int nDisplayMode, bNoGrow, bGrow;
  };
  // The box grows just for display mode 0, and there the bNoGrow argument can still turn it off.
  for (const Case& c : {Case{0, 0, 1}, Case{0, 1, 0}, Case{1, 0, 0}, Case{2, 0, 0}}) {
    cMessage m(MESSAGE_TIMER, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, c.nDisplayMode, 0, 0, 0, c.bNoGrow, 0);
    EXPECT_EQ(m.m_bGrow, c.bGrow) << c.nDisplayMode << c.bNoGrow;
    EXPECT_EQ(m.m_dGrowCount, 0);
  }
  EXPECT_EQ(cMessage(MESSAGE_POPUP, "", 1, 2, 3, 4, 0, 0, 0, 0, 0, 2, 30, 0, 0, 0, 0).m_nWidth, 16);
  EXPECT_EQ(cMessage(MESSAGE_ICON, "", 0, 0, 0, 4, 0, 0, 0, 0, 0, 2, 30, 0, 0, 0, 0).m_nHeight, 16);
}

TEST_F(MessageTest, NumberPopupRisesAboveThePlayerUntilItsTimeOrThePlayerIsGone) {
  // The popup gets the player's serial as its owner. The scene is not passed to AddNumberPopup,
  // yet the message arrives in the list of scene_.
  cPlayer& player = g_Players.emplace_back();
  player.m_nSerial = 3;
  player.AddNumberPopup(2, 5, 1);
  ASSERT_EQ(scene_.m_Messages.size(), 1u);
  cMessage& m = scene_.m_Messages.back();
  EXPECT_EQ(m.m_nKind, MESSAGE_POPUP);
  EXPECT_EQ(m.m_strText, "");
  EXPECT_EQ(m.m_nGraphicKind, 2);
  EXPECT_EQ(m.m_nGraphicNo, 5);
  EXPECT_EQ(m.m_nGraphicRow, 1);
  EXPECT_EQ(m.m_nPosMode, MESSAGE_POS_HERO_ABOVE);
  EXPECT_EQ(m.m_nDisplayMode, MESSAGE_TIMED);
  EXPECT_EQ(m.m_nTime, 30);
  EXPECT_EQ(m.m_nOwnerSerial, 3);
  EXPECT_EQ(m.m_bWait, 0);
  EXPECT_EQ(m.m_bGrow, 0);
  EXPECT_EQ(m.m_pSurface, nullptr);
  int x = 0, y = 0;
  EXPECT_TRUE(m.Place(x, y));
  // Removing the player ends the popup at once, although none of its 30 frames has been counted.
  // It also leaves the global list empty, which TearDown does not do for players.
  g_Players.clear();
  EXPECT_EQ(m.Update(nullptr, 0), 1);
}

// ---- On a display

using qmtest::DisplayTest;
using qmtest::PixelReader;

// Palette numbers that differ from one another, so that a pixel read back tells background, text,
// frame, box and icon apart.
constexpr int kFill = 200;
constexpr int kText = 241;
constexpr int kFrame = 240;
constexpr int kBoxColour = 90;
constexpr int kMarker = 60;

// Font 1 (a 16-pixel grid) with its box picture, the icon sheet with its marker at (0, 48), and
// a stage scene.
class MessageDrawTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A fatal assertion in the base SetUp leaves just that function, so this one has to stop by
    // itself before it uses a display that was not created.
    if (HasFatalFailure()) return;
    DDSURFACEDATA* box = LoadPicture(
        "box.bmp", 64, 48, [](int, int) { return static_cast<std::uint32_t>(kBoxColour); }, 0);
    DDSURFACEDATA* glyphs = LoadPicture("glyph.bmp", 32, 16, [](int, int) { return 77u; });
    g_Font[1].Create(g_FontData[1].szFace, 0, 16, 16, 16, kText, box, 1, kFrame, glyphs);
    const std::string sheet = WriteFile("Accessory.bmp", qmtest::IndexedBmp(64, 64, [](int x, int y) {
                                          return x < 16 && y >= 48 ? static_cast<std::uint32_t>(kMarker) : 0u;
                                        }));
    ASSERT_EQ(DDCreateSurfaceFromFile(&g_SystemSurface[49], sheet.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
    DDFill(&BackBuffer, kFill);
  }
  void TearDown() override {
    // The messages go first because they point into the two global lists cleared below. The base
    // TearDown comes last, after the surfaces and the font made on its display are released.
    messages_.clear();
    DDReleaseSurfaceList(g_MessageSurfaces);
    g_MessageSurfaces.clear();
    g_MessageBitmaps.clear();
    DDReleaseSurface(&g_SystemSurface[49]);
    g_Font[1].Destroy();
    DisplayTest::TearDown();
  }
  cMessage& AddText(const std::string& text, int nDisplayMode, int nTime = 0) {
    // A std::list keeps its elements in place, so the returned reference stays valid when further
    // messages are added.
    return messages_.emplace_back(MESSAGE_TEXT, text, 0, 0, 0, 0, 0, 0, 0, 0, 0, nDisplayMode, nTime, 0, 0, 0, 0);
  }
  // Counting the pixels of one colour in a rectangle lets a test check that text is there without
  // fixing the shape of the glyphs.
  static int Count(DDSURFACEDATA* lpSD, int x0, int y0, int w, int h, int nColour) {
    int n = 0;
    for (int v : PixelReader(lpSD).PalNums(x0, y0, w, h)) n += v == nColour ? 1 : 0;
    return n;
  }

  cStageScene scene_;
  std::list<cMessage> messages_;
};

TEST_P(MessageDrawTest, TextWindowIsItsFramedTextCopiedToTheScreen) {
  cMessage& m = AddText("AB", 2, 2);
  // 2 characters of 16 x 16, plus 2 each way; centred on the screen.
  EXPECT_EQ(m.m_nWidth, 34);
  EXPECT_EQ(m.m_nHeight, 18);
  ASSERT_EQ(g_MessageSurfaces.size(), 1u);
  EXPECT_EQ(m.m_pSurface, &g_MessageSurfaces.back());
  EXPECT_EQ(m.m_pSurfaceEntry, &g_MessageBitmaps.back());
  EXPECT_EQ(m.Update(&BackBuffer, 0), 0);
  // Half of 34 x 18 away from the centre gives the top left corner (303, 231). The frame takes the
  // outermost pixel on each side, so the text area starts one pixel further in and is 32 x 16.
  const int x = 320 - 17, y = 240 - 9;
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, x, y), kFrame);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, x + 33, y + 17), kFrame);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, x - 1, y), kFill);
  EXPECT_GT(Count(&BackBuffer, x + 1, y + 1, 32, 16, kText), 10);
  EXPECT_EQ(Count(&BackBuffer, 0, 0, 640, y, kText), 0);
  // Its time over, it ends and gives its surface back.
  EXPECT_EQ(m.Update(&BackBuffer, 0), 0);
  EXPECT_EQ(m.Update(&BackBuffer, 0), 1);
  EXPECT_TRUE(g_MessageSurfaces.empty());
  EXPECT_TRUE(g_MessageBitmaps.empty());
  EXPECT_EQ(m.m_pSurface, nullptr);
}

TEST_P(MessageDrawTest, KeyWaitWindowGrowsForNineFramesFirst) {
  cMessage& m = AddText("ABCD", 0);
  // Four characters give 4 x 16 + 2 = 66 pixels of width, so the finished window starts at 320 -
  // 33 = 287.
  const int x = 320 - 33, y = 240 - 9;
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    DDFill(&BackBuffer, kFill);
    // Update is called with the freeze set, so this also shows that a freeze does not hold up the
    // growing.
    EXPECT_EQ(m.Update(&BackBuffer, 1), 0);
    EXPECT_EQ(Count(&BackBuffer, x, y, 66, 18, kText), 0);
    EXPECT_GT(Count(&BackBuffer, x, y, 66, 18, kBoxColour), 0);
    // The box is s x the window's size around its centre.
    const int w = static_cast<int>(n * 0.1 * 66);
    EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 320 - w / 2 - 3, 240), kFill);
  }
  EXPECT_EQ(m.Update(&BackBuffer, 1), 0);
  EXPECT_GT(Count(&BackBuffer, x, y, 66, 18, kText), 20);
}

TEST_P(MessageDrawTest, ProportionalFontMeasuresNothingUnderDirect3D) {
  // Without a fixed width the text has to be measured. Under Direct3D the measured size is 0 x 0,
  // so just the 2 pixels of the frame remain; otherwise the height is 16 + 2. The width must be
  // set to 0 before the message is made, since the size is taken in the constructor.
  g_Font[1].nFixedWidth = 0;
  cMessage& m = AddText("ABCD", 1);
  if (IsD3D()) {
    EXPECT_EQ(m.m_nWidth, 2);
    EXPECT_EQ(m.m_nHeight, 2);
    EXPECT_EQ(m.Update(&BackBuffer, 0), 0);
    EXPECT_EQ(Count(&BackBuffer, 300, 220, 40, 40, kText), 0);
  } else {
    EXPECT_GT(m.m_nWidth, 2 + 4);
    EXPECT_EQ(m.m_nHeight, 2 + 16);
  }
}

TEST_P(MessageDrawTest, TextsAreDrawnAgainIntoTheirSurfaces) {
  cMessage& m = AddText("AB", 1);
  AddText("CD", 1);
  // Wiping the surfaces first makes sure that the text found later comes from the redraw and not
  // from the constructor.
  for (DDSURFACEDATA& sd : g_MessageSurfaces) DDFill(&sd, kFill);
  EXPECT_EQ(Count(m.m_pSurface, 0, 0, 34, 18, kText), 0);
  RedrawMessageTexts(messages_);
  for (DDSURFACEDATA& sd : g_MessageSurfaces) {
    EXPECT_GT(Count(&sd, 1, 1, 32, 16, kText), 10);
    EXPECT_EQ(qmtest::PalNumAt(&sd, 0, 0), kFrame);
  }
}

TEST_P(MessageDrawTest, ATextSurfaceThatLostItsContentIsDrawnAgainBeforeTheCopy) {
  cMessage& m = AddText("AB", 1);
  // The surface is filled and marked as lost through whichever of its two objects exists in this
  // mode. If the copy came before the redraw, the screen would show the fill colour instead of
  // text and frame.
  DDFill(m.m_pSurface, kFill);
  if (m.m_pSurface->lpDT) m.m_pSurface->lpDT->bContentLost = 1;
  if (m.m_pSurface->lpDDS) m.m_pSurface->lpDDS->bContentLost = 1;
  EXPECT_EQ(m.Update(&BackBuffer, 0), 0);
  EXPECT_FALSE(DDIsContentLost(m.m_pSurface));
  EXPECT_GT(Count(&BackBuffer, 320 - 16, 240 - 8, 32, 16, kText), 10);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 320 - 17, 240 - 9), kFrame);
}

TEST_P(MessageDrawTest, IconRisesAPixelEveryFourFrames) {
  // Mode 7 with column and row 0 puts the icon at (100, 100), where it covers the pixels 100 to
  // 115 both ways.
  cMessage m(MESSAGE_ICON, "", 0, 0, 0, 7, 0, 0, 100, 100, 0, 2, 30, 0, 0, 0, 0);
  EXPECT_EQ(m.Update(&BackBuffer, 0), 0);  // time 29: not risen yet
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 100, 100), kMarker);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 115, 115), kMarker);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 100, 99), kFill);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(m.Update(&BackBuffer, 1), 0);  // frozen: no count
  for (int n = 0; n < 3; ++n) EXPECT_EQ(m.Update(&BackBuffer, 0), 0);
  // Without this fill the bottom row of the earlier icon would remain at y = 115 and hide that the
  // icon has moved up to 99 to 114.
  DDFill(&BackBuffer, kFill);
  EXPECT_EQ(m.Update(&BackBuffer, 0), 0);  // time 25
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 100, 99), kMarker);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 100, 115), kFill);
}

TEST_P(MessageDrawTest, NumberPopupDrawsItsCellAboveThePlayer) {
  const std::string sheet = WriteFile("MiniItem.bmp", qmtest::IndexedBmp(64, 64, [](int x, int y) {
                                        return x < 16 && y >= 16 && y < 32 ? static_cast<std::uint32_t>(kMarker) : 0u;
                                      }));
  // This sheet is not part of the fixture, so the test loads it and releases it at its end.
  ASSERT_EQ(DDCreateSurfaceFromFile(&g_SystemSurface[42], sheet.c_str(), 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
  cPlayer& player = g_Players.emplace_back();
  player.m_nSerial = 3;
  player.m_dX = 300;
  player.m_dY = 200;
  player.m_nCellW = player.m_nCellH = 32;
  player.AddNumberPopup(2, 1, 0);  // item cell 1 of the mini sheet: (0, 16)
  ASSERT_EQ(scene_.m_Messages.size(), 1u);
  EXPECT_EQ(scene_.m_Messages.back().Update(&BackBuffer, 0), 0);
  // Centred over the player's cell, its bottom on the cell's top.
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 308, 184), kMarker);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 323, 199), kMarker);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 307, 184), kFill);
  EXPECT_EQ(qmtest::PalNumAt(&BackBuffer, 308, 200), kFill);
  g_Players.clear();
  DDReleaseSurface(&g_SystemSurface[42]);
}

// Runs the drawing tests once for each mode in kAllModes; a test whose result depends on the mode
// asks IsD3D.
INSTANTIATE_TEST_SUITE_P(Modes, MessageDrawTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

}  // namespace
