// The stage's draw order as far as it changes the stage: characters whose death has been shown
// leave the lists (not in the sub-loops, not outside their draw layer, not behind the pause
// screen), the end of the player's death sequence picks the run's next step, and surfaces that
// came back empty from a lost display are drawn again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "data/system_data.h"
#include "dd/dd_blit.h"
#include "dd/dd_font.h"
#include "dd/dd_restore.h"
#include "dd/dd_surface.h"
#include "dd/dd_system_bitmaps.h"
#include "dd/paint_fixture.h"
#include "stage/generated_stage.h"
#include "stage/headless_driver.h"
#include "stage/scene_test_support.h"
#include "stage/stage_draw_fixture.h"
#include "stage/stage_fixture.h"
#include "stage/state_hash.h"

namespace {

using stagetest::StageFixture;

// A match needs the whole log entry, so serial 1 is not mistaken for 12: the entry must read
// exactly "erase 1 0".
bool Erased(const std::vector<std::string>& log, int nSerial) {
  return std::find(log.begin(), log.end(), "erase " + std::to_string(nSerial) + " 0") != log.end();
}

// A computer character without a death effect has shown its death at once.
cChara& AddDyingChara(StageFixture& stage, int nZOrder) {
  // The character is dying from the start, so the first draw that reaches it outside a sub-loop
  // may remove it.
  cChara& chara = stage.AddChara(700, 500, 16, 16);
  // The layer is narrowed to a signed char, which still holds the -1 of the negative-layer row.
  chara.m_Data.m_nZOrder = static_cast<signed char>(nZOrder);
  chara.m_bDying = 1;
  return chara;
}

// nZOrder is the character's layer; bErased is expected both in the log and in the size of
// g_Charas.
struct LayerRow {
  const char* szName;
  int bLayered;
  int nZOrder;
  bool bErased;
};

// Each row gets a stage of its own with one dying character. With layers on, 0 and 7 are reached
// by the draw while 8 and -1 are not; with layers off, even 12 is drawn.
TEST(StageDraw, ADeadCharacterIsRemovedOnlyWhereItIsDrawn) {
  const std::vector<LayerRow> rows = {
      {"one pass, any layer", 0, 12, true},
      {"layer 0", 1, 0, true},
      {"layer 7", 1, 7, true},
      {"layer 8 is never drawn", 1, 8, false},
      {"a negative layer is never drawn", 1, -1, false},
  };
  // The flag is a global that outlives the row's stage, so it is put back after the loop. The
  // checks in the loop are EXPECT and not ASSERT, so a failing row still gets to that line.
  const int bSavedLayered = g_StageData.m_bDrawByLayer;
  for (const LayerRow& row : rows) {
    SCOPED_TRACE(row.szName);
    StageFixture stage;
    g_StageData.m_bDrawByLayer = row.bLayered;
    const cChara& chara = AddDyingChara(stage, row.nZOrder);
    // The serial is copied first because Draw may remove the character, and `chara` must not be
    // read after that.
    const int nSerial = chara.m_nSerial;
    // As the other tests here pass them, the first argument is play, the second freeze and the
    // last the caption switch.
    stage.m_Scene.Draw(1, 0, 1, 1);
    EXPECT_EQ(Erased(stage.m_Log, nSerial), row.bErased);
    EXPECT_EQ(g_Charas.size(), row.bErased ? 0u : 1u);
  }
  g_StageData.m_bDrawByLayer = bSavedLayered;
}

TEST(StageDraw, SubLoopDrawsKeepTheDeadUntilTheNextDrawOutside) {
  StageFixture stage;
  const int nSerial = AddDyingChara(stage, 3).m_nSerial;
  // This flag keeps the character, not the freeze: the same Draw(0, 1, 0, 1) without it does erase
  // one, as the row "paused without the switch" below expects.
  stage.m_Scene.m_bKeepDeadCharas = 1;
  stage.m_Scene.Draw(0, 1, 0, 1);
  stage.m_Scene.Draw(0, 1, 0, 1);
  EXPECT_FALSE(Erased(stage.m_Log, nSerial));
  EXPECT_EQ(g_Charas.size(), 1u);
  stage.m_Scene.m_bKeepDeadCharas = 0;
  stage.m_Scene.Draw(1, 0, 1, 1);
  EXPECT_TRUE(Erased(stage.m_Log, nSerial));
  EXPECT_TRUE(g_Charas.empty());
}

// bHideSwitch goes into m_bPauseFrontLayer. bObjectsDrawn is read off the erase log, since a dying
// character leaves only when its layer is drawn.
struct PauseRow {
  const char* szName;
  int bPlay;
  int nState;
  int bHideSwitch;
  bool bObjectsDrawn;
};

// Hiding takes three things at once: no play, STAGE_PAUSE and the switch. Each of the other rows
// changes exactly one of them against the first, and the objects are drawn again.
TEST(StageDraw, ThePauseScreenCanHideEverythingButTheBackgrounds) {
  const std::vector<PauseRow> rows = {
      {"paused with the switch", 0, STAGE_PAUSE, 1, false},
      {"paused without the switch", 0, STAGE_PAUSE, 0, true},
      {"a banner with the switch", 0, STAGE_START, 1, true},
      {"play with the switch", 1, STAGE_PAUSE, 1, true},
  };
  const int bSavedSwitch = g_SystemData.m_bPauseFrontLayer;
  for (const PauseRow& row : rows) {
    SCOPED_TRACE(row.szName);
    StageFixture stage;
    g_SystemData.m_bPauseFrontLayer = row.bHideSwitch;
    // The state is set by hand, so no pause has to be entered through the scene's own steps.
    stage.m_Scene.m_nState = row.nState;
    const int nSerial = AddDyingChara(stage, 3).m_nSerial;
    stage.m_Scene.Draw(row.bPlay, 1, 0, 1);
    EXPECT_EQ(Erased(stage.m_Log, nSerial), row.bObjectsDrawn);
  }
  g_SystemData.m_bPauseFrontLayer = bSavedSwitch;
}

// nTime is the count left. With bWait set, the message also counts down in a frozen draw; without
// it, just in play.
cMessage TimedMessage(int nTime, int bWait) {
  cMessage message;
  message.m_nKind = MESSAGE_TIMER;
  message.m_nDisplayMode = MESSAGE_TIMED;
  message.m_nTime = nTime;
  message.m_bWait = bWait;
  return message;
}

// A message goes when a draw finds its time at 0, otherwise the time drops by one. The frozen draw
// removes the third (0, waiting) and takes the fourth from 1 to 0. The play draw then removes the
// first and the fourth and takes the second from 3 to 2, which leaves {2}.
TEST(StageDraw, EndedMessagesLeaveTheListInOrder) {
  StageFixture stage;
  std::list<cMessage>& messages = stage.m_Scene.m_Messages;
  messages = {TimedMessage(0, 0), TimedMessage(3, 0), TimedMessage(0, 1), TimedMessage(1, 1)};
  stage.m_Scene.Draw(0, 1, 0, 1);  // frozen: only the waiting ones count
  // This must be an ASSERT, as front() on an empty list is undefined.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages.front().m_nTime, 0);
  stage.m_Scene.Draw(1, 0, 1, 1);
  std::vector<int> left;
  for (const cMessage& message : messages) left.push_back(message.m_nTime);
  EXPECT_EQ(left, (std::vector<int>{2}));
}

// Frames 0 and 1 of one step each, looping.
const int kTwoFrames[] = {0, 1, 0, 1, 1, 0, ANIM_LOOP, 0, 0};
// Both arrays have static storage, so the patterns outlive every character that is handed the
// table.
const int* const kTwoFrameTable[] = {kTwoFrames, nullptr};

struct AnimRow {
  const char* szName;
  int bOnScreen;
  int bActive;
  int bTransparent;
  int bFreeze;
  bool bAdvanced;
};

// The animation runs on when the draw is not frozen and the character is on screen or active.
// Being transparent changes nothing, and a freeze stops all of the cases.
TEST(StageDraw, WhoseAnimationRunsOnInTheDraw) {
  const std::vector<AnimRow> rows = {
      {"on screen", 1, 1, 0, 0, true},
      {"transparent on screen", 1, 1, 1, 0, true},
      {"off screen and active", 0, 1, 0, 0, true},
      {"off screen and inactive", 0, 0, 0, 0, false},
      {"on screen, frozen", 1, 1, 0, 1, false},
      {"transparent, frozen", 1, 1, 1, 1, false},
      {"off screen and active, frozen", 0, 1, 0, 1, false},
  };
  for (const AnimRow& row : rows) {
    SCOPED_TRACE(row.szName);
    StageFixture stage;
    cChara& chara = stage.AddChara(700, 500, 16, 16);
    chara.m_Anim.SetPatterns(kTwoFrameTable);
    chara.m_bOnScreen = row.bOnScreen;
    chara.m_bActive = row.bActive;
    chara.m_Data.m_bTransparent = static_cast<char>(row.bTransparent);
    stage.m_Scene.Draw(!row.bFreeze, row.bFreeze, 0, 1);
    // Either counter may show the advance: with frames of one step, the step can move on while the
    // time is back at 0.
    EXPECT_EQ(chara.m_Anim.m_nStep != 0 || chara.m_Anim.m_nTime != 0, row.bAdvanced);
  }
}

// ---- The end of the player's death

struct MissRow {
  // nLives is the count before the death and nLivesAfter the one after the sequence, so a replay
  // keeps 2 while free play goes from 2 to 1.
  const char* szName;
  int nTitleChoice;
  int nPlayMode;
  int bContinuePrompt;
  int nLives;
  int nState;      // after the death sequence
  int nLivesAfter;
  bool bRestarted;  // the stage was set up again
};

// Nothing is added to SceneTest; the class gives these tests a suite name of their own.
class PlayerDeathTest : public stagetest::SceneTest {};

// One scene serves all the rows. Each sets up a stage, marks the player as dying and draws until
// the state leaves STAGE_PLAY. With 0 lives the run ends and the count stays at 0 instead of going
// negative.
TEST_F(PlayerDeathTest, TheEndOfTheDeathSequencePicksTheNextStep) {
  const std::vector<MissRow> rows = {
      {"a replay restarts without a life", kTitleChoiceReplay, PLAYMODE_REPLAY, 1, 2, STAGE_START, 2, true},
      {"free play uses a life", 3, PLAYMODE_FREE, 1, 2, STAGE_START, 1, true},
      {"the last life ends the run", 3, PLAYMODE_FREE, 0, 0, STAGE_GAME_OVER, 0, false},
      {"story offers the continue menu", 0, PLAYMODE_STORY, 1, 2, STAGE_CONTINUE, 1, false},
      {"story without the menu restarts", 0, PLAYMODE_STORY, 0, 2, STAGE_START, 1, true},
  };
  for (const MissRow& row : rows) {
    SCOPED_TRACE(row.szName);
    stagetest::UseStage(stagetest::SmallStage());
    g_nTitleChoice = row.nTitleChoice;
    g_nPlayMode = row.nPlayMode;
    g_SystemData.m_bContinuePrompt = row.bContinuePrompt;
    g_LiveProgress.m_nLives = row.nLives;
    scene.SetStage(0, 1);
    // The set-up itself must not use a life, or the count checked at the end would not show what
    // the death cost.
    ASSERT_EQ(g_LiveProgress.m_nLives, row.nLives);
    scene.m_nState = STAGE_PLAY;
    // A step other than 0, so that the 0 expected with the continue menu has to come from the
    // change of state.
    scene.m_nStep = 3;
    ASSERT_NE(Player0(), nullptr);
    Player0()->m_bDying = 1;
    int nFrames = 0;
    // Drawing the player is what moves the death sequence on. The limit of 300 turns a sequence
    // that never ends into a failed state check instead of a hang.
    while (scene.m_nState == STAGE_PLAY && nFrames < 300) {
      scene.DrawPlayer(0);
      ++nFrames;
    }
    EXPECT_EQ(scene.m_nState, row.nState);
    EXPECT_EQ(g_LiveProgress.m_nLives, row.nLivesAfter);
    ASSERT_NE(Player0(), nullptr);
    EXPECT_EQ(Player0()->m_bDying == 0, row.bRestarted);  // a new set-up places a new player
    if (row.nState == STAGE_CONTINUE) {
      EXPECT_EQ(scene.m_nStep, 0);
    }
    // The next row sets its stage in the same scene, so this row's world is emptied first.
    scene.ClearWorld();
  }
}

// ---- Lost display content

class LostContentTest : public qmtest::DisplayTest {
 protected:
  // The surfaces are released while the display is still open; the base class ends its part last.
  void TearDown() override {
    for (const int n : {63, 64}) DDReleaseSurface(&g_SystemSurface[n]);
    qmtest::DisplayTest::TearDown();
  }
};

// The grid lies on surfaces 63 and 64. Each is lost in turn, and one frozen draw has to leave both
// with valid content.
TEST_P(LostContentTest, TheShotGridIsRedrawnWhenEitherHalfCameBackEmpty) {
  for (const int nLost : {63, 64}) {
    SCOPED_TRACE(nLost);
    // Both halves are made anew for each round, so nothing from the round before counts.
    for (const int n : {63, 64}) {
      DDReleaseSurface(&g_SystemSurface[n]);
      ASSERT_TRUE(DDCreateSurface(&g_SystemSurface[n], 256, 960, 1, 1, 0, 0, 0));
    }
    // In the Direct3D modes the loss is a flag on the surface's texture data; the other modes mark
    // it through the call below.
    if (IsD3D()) {
      g_SystemSurface[nLost].lpDT->bContentLost = 1;
    } else {
      DDMarkRestoredEmptySurface(&g_SystemSurface[nLost]);
    }
    StageFixture stage;
    stage.m_Scene.Draw(0, 1, 0, 1);
    EXPECT_FALSE(DDIsContentLost(&g_SystemSurface[63]));
    EXPECT_FALSE(DDIsContentLost(&g_SystemSurface[64]));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, LostContentTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

}  // namespace

namespace {

// ---- The caption line

constexpr int kCaptionText = 241;

// The scene's caption is checked against the same text drawn by hand: read the bottom rows, fill
// the buffer, draw the expected string and compare.
class CaptionTest : public qmtest::DisplayTest {
 protected:
  void SetUp() override {
    qmtest::DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    g_Font[1].Create(g_FontData[1].szFace, 0, 16, 16, 16, kCaptionText, nullptr, 0, 0, nullptr);
    // 28 entries make 0 to 27 valid; 27 is filled in by the ranking hint test.
    g_SystemData.m_Words.assign(28, "");
    g_SystemData.m_Words.At(25) = "EDITOR";
    g_SystemData.m_Words.At(26) = "START FILE";
  }
  void TearDown() override {
    g_Font[1].Destroy();
    qmtest::DisplayTest::TearDown();
  }
  // The bottom rows of the back buffer.
  static std::vector<int> Bottom() { return qmtest::PixelReader(&BackBuffer).PalNums(0, 450, 640, 30); }

  // As a member it exists before SetUp changes the words and is destroyed after TearDown.
  stagetest::SavedGlobals saved;
};

struct CaptionRow {
  const char* szName;
  int bStartFile;
  bool bFromEditor;
  int bCaption;
  const char* szText;  // null: no caption
};

// The first row sets both flags, so it also shows that a start file wins over the editor.
TEST_P(CaptionTest, TheCaptionNamesHowTheRunWasStarted) {
  const std::vector<CaptionRow> rows = {
      {"a start file", 1, true, 1, "START FILE"},
      {"an editor start", 0, true, 1, "EDITOR"},
      {"a plain run", 0, false, 1, nullptr},
      {"the caption switched off", 1, true, 0, nullptr},
  };
  for (const CaptionRow& row : rows) {
    SCOPED_TRACE(row.szName);
    g_bStartFilePlay = row.bStartFile;
    g_bFromEditor = row.bFromEditor;
    StageFixture stage;
    stage.m_Scene.Draw(0, 1, 0, row.bCaption);
    const std::vector<int> drawn = Bottom();
    // Colour 16 is what the draw leaves where nothing is shown, so a row without a caption must
    // match this bare fill.
    DDFill(&BackBuffer, 16);
    if (row.szText) {
      const int nChars = static_cast<int>(std::string(row.szText).size());
      // Characters are 16 wide and centred on 320: "EDITOR" starts at 320 - 48 = 272, "START FILE"
      // at 320 - 80 = 240.
      g_Font[1].DrawString(&BackBuffer, 320 - nChars * 16 / 2, 456, row.szText, 0);
    }
    EXPECT_EQ(drawn, Bottom());
    // Guards against two equally blank strips, which would pass the comparison above.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), kCaptionText) > 0, row.szText != nullptr);
  }
}

// System text 27 is centred by its characters, a double-byte pair counting as one.
TEST_P(CaptionTest, TheRankingHintIsCentredByCharacters) {
  const std::string strHint = "F3で登録";  // 5 characters in 8 bytes
  g_bStartFilePlay = 0;
  g_bFromEditor = false;
  g_SystemData.m_Words.At(27) = strHint;
  StageFixture stage;
  // The caption is off, so the hint is the one text in the bottom rows.
  stage.m_Scene.Draw(0, 1, 0, 0);
  stage.m_Scene.DrawRankingHint();
  const std::vector<int> drawn = Bottom();
  DDFill(&BackBuffer, 16);
  // Five characters start at 320 - 40 = 280; counting the 8 bytes would give 256.
  g_Font[1].DrawString(&BackBuffer, 320 - 5 * 16 / 2, 456, strHint.c_str(), 0);
  EXPECT_EQ(drawn, Bottom());
  EXPECT_GT(std::count(drawn.begin(), drawn.end(), kCaptionText), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, CaptionTest, ::testing::Values(qmtest::kD3D32, qmtest::kDD8), qmtest::ModeName);

}  // namespace

namespace {

// ---- The picture: scenery and objects in their layers

// Green 0: the 16-bit textures widen a 5-bit green by repeating its top bit.
constexpr int kCharaColour = 30;

class DrawOrderTest : public stagetest::StageDrawTest {
 protected:
  void SetUp() override {
    stagetest::StageDrawTest::SetUp();
    if (HasFatalFailure()) return;
    // Block n shows palette number 10 + n; every character cell is colour 30.
    LoadSystem(2, 64, 480, [](int x, int y) { return static_cast<std::uint32_t>(10 + 15 * (x / 32) + y / 32); });
    // Both sheets are one flat colour, so the result does not depend on which cell the character
    // shows.
    for (const int n : {4, 5}) LoadSystem(n, 640, 480, [](int, int) { return static_cast<std::uint32_t>(kCharaColour); });
    // The base SetUp has already saved the layers and its TearDown puts them back. Without any,
    // uncovered pixels keep colour 16.
    g_StageData.m_vBackgrounds.clear();
    // The view at the map's first cell after the margin: map cell (11, 11) is on screen at (32, 32).
    Scene().m_AxisX.m_dPos = 320;
    // Cells are 32 pixels, so cell 11 starts at 352 and 352 - 320 gives 32.
    Scene().m_AxisY.m_dPos = 320;
  }
};

// The character covers the right half of the back block and the left half of the front block, so
// four samples along y = 40 show the whole order: 40 back block alone, 56 character over it, 72
// front block over the character, 88 front block alone.
TEST_P(DrawOrderTest, BackBlocksThenObjectsThenFrontBlocks) {
  stage_->Cell(11, 11).m_nGraphicNumber = 3;  // behind, screen 32..63
  // Block 17 is in the second column, third row of the sheet: 10 + 15 + 2 = 27. Block 3 gives 10 +
  // 3 = 13, so neither can be taken for the character's 30.
  stage_->Cell(12, 11).m_nGraphicNumber = 17;  // in front, screen 64..95
  stage_->Cell(12, 11).m_nFront = 1;
  cChara& chara = stage_->AddChara(320 + 48, 320 + 32, 32, 32);  // screen 48..79
  chara.m_Data.m_nGraphicKind = 1;
  // The flags are set by hand because no game step runs before the draw.
  chara.m_bOnScreen = 1;
  chara.m_bActive = 1;
  for (const int bFreeze : {0, 1}) {
    SCOPED_TRACE(bFreeze);
    Scene().Draw(!bFreeze, bFreeze, 0, 0);
    const qmtest::PixelReader px(&BackBuffer);
    EXPECT_EQ(px.PalNum(40, 40), 13);             // the back block
    EXPECT_EQ(px.PalNum(56, 40), kCharaColour);  // the character over it
    EXPECT_EQ(px.PalNum(72, 40), 27);             // the front block over the character
    EXPECT_EQ(px.PalNum(88, 40), 27);
    EXPECT_EQ(px.PalNum(300, 300), 16);  // no background shown: colour 16
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawOrderTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

}  // namespace

namespace {

// ---- Frozen draws of a running stage

// Pause and sub-loop draws between play frames leave the stage as it was: a frozen draw moves,
// counts and removes nothing (a death already shown was removed by the play frame's own draw).
TEST(StageDraw, FrozenDrawsBetweenPlayFramesKeepTheStageState) {
  stagetest::SavedGlobals saved;
  stagetest::UseDefaultDatabase();
  g_LiveProgress = cProgressData{};
  cHeadlessDriver driver(1000);
  driver.UseStage(stagetest::MakeGeneratedStage({}));
  driver.SetScript(std::vector<cInputWords>(90, cInputWords{2, 1}));
  driver.Start(eDriverMode::EditorTest);
  // The counts are totals on one running driver, so they must rise: 20 frames, then 25 more, then
  // 45 more. The later rounds thus also play on from a stage that has already had frozen draws.
  for (const int nFrames : {20, 45, 90}) {
    SCOPED_TRACE(nFrames);
    ASSERT_TRUE(driver.StepUntil([nFrames](const cHeadlessDriver& d) { return d.PlayFrames() == nFrames; }, 500));
    cStageScene& scene = driver.Scene();
    const cStateRecord before = RecordStageState(scene);
    // Five draws in a row, with the state recorded before the first, so a change that builds up
    // shows as well.
    for (int i = 0; i < 5; ++i) scene.Draw(0, 1, 0, 1);
    EXPECT_EQ(FirstDifferentField(before, RecordStageState(scene)), "");
  }
}

}  // namespace

namespace {

// ---- A message text lost with the display's video memory

class LostMessageTest : public qmtest::DisplayTest {
 protected:
  void SetUp() override {
    qmtest::DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    // The pictures are flat 90 and 77, so a pixel of colour 241 in the window can come from the
    // text alone.
    DDSURFACEDATA* box = LoadPicture("box.bmp", 64, 48, [](int, int) { return 90u; }, 0);
    DDSURFACEDATA* glyphs = LoadPicture("glyph.bmp", 32, 16, [](int, int) { return 77u; });
    g_Font[1].Create(g_FontData[1].szFace, 0, 16, 16, 16, kCaptionText, box, 1, 240, glyphs);
  }
  void TearDown() override {
    g_Font[1].Destroy();
    qmtest::DisplayTest::TearDown();
  }
  // The middle of the screen, where a centred window of two characters lies.
  static std::vector<int> Middle() { return qmtest::PixelReader(&BackBuffer).PalNums(280, 220, 80, 40); }
};

// The first frame is the reference; after the loss, the same draw has to give the same pixels and
// clear the lost mark.
TEST_P(LostMessageTest, TheNextFrameShowsTheTextAgain) {
  StageFixture stage;
  cMessage& message = stage.m_Scene.m_Messages.emplace_back(MESSAGE_TEXT, "AB", 0, 0, 0, MESSAGE_POS_CENTRE, 0, 0, 0,
                                                            0, 0, MESSAGE_UNTIL_END, 0, 0, 0, 1, 0);
  // The surface must exist before any draw, since the steps below write through this pointer.
  ASSERT_NE(message.m_pSurface, nullptr);
  stage.m_Scene.Draw(1, 0, 1, 0);
  const std::vector<int> undisturbed = Middle();
  // Without text in the reference frame, two empty windows would count as a match.
  EXPECT_GT(std::count(undisturbed.begin(), undisturbed.end(), kCaptionText), 0);
  if (IsD3D()) {
    // Setting the flag changes no pixel, so the text is wiped too; otherwise the next frame would
    // look right without being redrawn.
    DDFill(message.m_pSurface, 0);
    message.m_pSurface->lpDT->bContentLost = 1;
  } else {
    DDMarkRestoredEmptySurface(message.m_pSurface);
  }
  stage.m_Scene.Draw(1, 0, 1, 0);
  EXPECT_EQ(Middle(), undisturbed);
  EXPECT_FALSE(DDIsContentLost(message.m_pSurface));
  // `message` refers into this list and is not to be used from here on. The list is emptied before
  // the message surfaces are cleared, while font and display are still there.
  stage.m_Scene.m_Messages.clear();
  stage.m_Scene.ClearMessageSurfaces();
}

INSTANTIATE_TEST_SUITE_P(Modes, LostMessageTest, ::testing::ValuesIn(qmtest::kAllModes), qmtest::ModeName);

}  // namespace
