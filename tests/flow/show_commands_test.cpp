/*
 * Drives the commands that show things on the stage (messages, effects, pictures, colours,
 * backgrounds, animations) and checks what each leaves behind. Most tests fill the global tables,
 * add a character, hand it one command, step it once, and then read the scene, the surface lists,
 * the sounds, the error reports and the posted close messages. A command that waits enters a modal
 * sub-loop; the fixture records its request in m_ModalRuns and calls m_fnOnModal while the wait is
 * open, so a test can look at or change the scene in the middle of a command. The tables are
 * globals shared by all tests, so the fixtures copy them before a test and put them back after it.
 */
#include "flow/show_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "dd/dd_device.h"
#include "dd/dd_palette.h"
#include "dd/dd_surface.h"
#include "dd/paint_fixture.h"
#include "flow/flow_builders.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "platform/core/messages.h"
#include "stage/stage_surfaces.h"
#include "stage/stage_world.h"

namespace {

using flowtest::Cmd;
using flowtest::Flow;

// Gives each parameterised case its name field as the test suffix. GoogleTest accepts only
// letters, digits and underscores there and needs the names in one suite to be unique, so choose
// the table names accordingly.
template <class T>
std::string CaseName(const ::testing::TestParamInfo<T>& param) {
  return param.param.name;
}

// Flattens a request so that one comparison covers all of it. The expected vectors in the tables
// below depend on this order: {1, 10, 1, 0, 0} means kind 1, delay 10, wait for decide, no frame
// limit, last 0.
std::vector<int> Fields(const MODALREQUEST& r) { return {r.nKind, r.nDelay, r.bWaitDecide, r.nFrames, r.nLast}; }

// A message command: position mode 0, display mode, time in tenths, wait.
Cmd Message(int nDisplay, int nTime, int bWait, const std::string& strText = "Hello") {
  // The display mode, time and wait sit at indices 6, 7 and 8; index 9 asks for variable
  // substitution and stays off here.
  return Cmd(CMD_MESSAGE).params({0, 0, 0, 0, 0, 0, nDisplay, nTime, bWait, 0}).text(strText);
}

// The database tables the commands read, put back after each test.
class ShowCommandTest : public flowtest::FlowTest {
 protected:
  // The base fixture is set up first and torn down last, so the copies are taken and put back
  // while its environment stands. A test that changes another global table has to restore that one
  // itself.
  void SetUp() override {
    FlowTest::SetUp();
    m_SavedEffects = g_Database.m_Effect;
    m_SavedPictures = g_Database.m_Picture;
    m_SavedEffectPatterns = g_EffectPatterns;
    m_SavedAnimePatterns = g_AnimePatterns;
    m_SavedBackgrounds = g_StageData.m_vBackgrounds;
    m_SavedAnimeSets = g_Database.m_AnimeSet;
  }
  void TearDown() override {
    g_Database.m_Effect = m_SavedEffects;
    g_Database.m_Picture = m_SavedPictures;
    g_EffectPatterns = m_SavedEffectPatterns;
    g_AnimePatterns = m_SavedAnimePatterns;
    g_StageData.m_vBackgrounds = m_SavedBackgrounds;
    g_Database.m_AnimeSet = m_SavedAnimeSets;
    FlowTest::TearDown();
  }

  // Effects of the given cell sizes, each with parts of the given times (tenths).
  static void UseEffects(const std::vector<std::vector<int>>& sizesAndTimes) {
    // The position in the list is the effect number, and number 0 is the one that clears the
    // effects, so tests put a filler there and play number 1. An entry {16, 16, 2, 3, 5} is a 16 x
    // 16 effect with three parts. at() throws when an entry lacks its two sizes.
    g_Database.m_Effect.clear();
    for (const std::vector<int>& e : sizesAndTimes) {
      cEffectInfo& info = g_Database.m_Effect.emplace_back();
      info.m_nCellWidth = e.at(0);
      info.m_nCellHeight = e.at(1);
      for (std::size_t i = 2; i < e.size(); ++i) info.m_Parts.emplace_back().m_nTime = e[i];
    }
    // The patterns are derived from the records, so they are built again once every record is
    // filled in.
    g_Database.BuildEffectTables(g_EffectPatterns);
  }

  // One step of a command on a character whose flow has the wait flag bWait.
  void StepOnce(cCharaBase& chara, const Cmd& command, int bWait = 0) {
    // The order matters: GiveCommand puts the flow in place, the wait flag is then set on that
    // flow, and only then does the command run and read it. A flag of 1 stands for a flow whose
    // previous command was a waiting message.
    cCmdRun& state = GiveCommand(chara, command);
    chara.m_Flows.At(0).m_bWait = bWait;
    StepKind(chara, state);
  }

  // nSets animation sets; set k has k + 1 poses, pose i one frame of cell 10 k + i lasting 0.2 s.
  static void UseAnimeSets(int nSets) {
    // Set 2, for example, has three poses with the cells 20, 21 and 22, so a cell number tells
    // which set and pose it came from. The clear() calls drop whatever a new set or pose starts
    // with, which keeps the counts exact.
    g_Database.m_AnimeSet.clear();
    for (int k = 0; k < nSets; ++k) {
      cAnimeSet& set = g_Database.m_AnimeSet.emplace_back();
      set.m_Animes.clear();
      for (int i = 0; i <= k; ++i) {
        cAnime& pose = set.m_Animes.emplace_back();
        pose.m_Frames.clear();
        cAnimeFrame& frame = pose.m_Frames.emplace_back();
        frame.m_nCell = 10 * k + i;
        // Two tenths of a second become a duration of 12 in the built patterns, at 6 frames a
        // tenth.
        frame.m_nTime = 2;
      }
    }
  }
  // The base patterns as frame, duration pairs.
  static std::vector<std::vector<int>> BasePatterns(const cCharaBase& chara) {
    // Each pattern becomes one flat row. A single pose of cell 0 reads {0, 12, -2, 0}: frame 0 for
    // 12 frames, then the closing step with frame -2 and duration 0.
    std::vector<std::vector<int>> out;
    for (const ANIMPATTERN& pattern : chara.m_Anim.m_Patterns) {
      std::vector<int>& steps = out.emplace_back();
      for (const ANIMSTEP& step : pattern) steps.insert(steps.end(), {step.nFrame, step.nDuration});
    }
    return out;
  }

  // Counts over the whole trace, so a test that wants only the sounds of its own step calls
  // ClearTrace() just before it.
  int SoundCount(int nEffect) const {
    int n = 0;
    for (const flowtest::SoundAt& s : Trace().sounds) n += s.nEffect == nEffect ? 1 : 0;
    return n;
  }

 private:
  cArray<cEffectInfo> m_SavedEffects;
  cArray<cPictureInfo> m_SavedPictures;
  cArray<ANIMPATTERN> m_SavedEffectPatterns;
  cArray<ANIMPATTERN> m_SavedAnimePatterns;
  cArray<cBackgroundData> m_SavedBackgrounds;
  cArray<cAnimeSet> m_SavedAnimeSets;
};

// ---- The modal request

TEST_F(ShowCommandTest, SetModalRequestFillsEveryField) {
  struct Case {
    int nKind, bWaitDecide, nFrames, bNoDelay;
    std::vector<int> fields;
  };
  // Only kind 1 waiting for decide gets the delay of 10, and bNoDelay takes it away again. The
  // same kind with a frame count, and kind 3 with a decide wait, get 0. A frame count of -1 passes
  // through unchanged.
  const std::vector<Case> cases = {
      {1, 1, 0, 0, {1, 10, 1, 0, 0}},   {1, 1, 0, 1, {1, 0, 1, 0, 0}},  {1, 0, 90, 0, {1, 0, 0, 90, 0}},
      {3, 1, 0, 0, {3, 0, 1, 0, 0}},    {2, 0, 12, 0, {2, 0, 0, 12, 0}}, {0, 0, -1, 0, {0, 0, 0, -1, 0}},
  };
  for (const Case& c : cases) {
    // The sevens make a field that SetModalRequest fails to write show up, including nLast, which
    // is no argument but must come out as 0.
    Scene().m_Modal = MODALREQUEST{7, 7, 7, 7, 7};
    SetModalRequest(c.nKind, c.bWaitDecide, c.nFrames, c.bNoDelay);
    EXPECT_EQ(Fields(Scene().m_Modal), c.fields) << c.nKind << " " << c.bWaitDecide << " " << c.bNoDelay;
  }
}

// ---- メッセージ

struct MessageWaitCase {
  // One row of the table. bWait is the command's own parameter, while bFlowWait is the flag the
  // flow carries from the command before; nOpenSounds counts sound 11.
  const char* name;
  int nDisplay, nTime, bWait, bFlowWait;
  std::vector<int> request;  // empty: no sub-loop
  int nOpenSounds;
};

class MessageWait : public ShowCommandTest, public ::testing::WithParamInterface<MessageWaitCase> {};

// Display mode x wait x the flow's wait flag: the request the sub-loop gets, the opening sound,
// and the message gone after a wait (kept without one).
TEST_P(MessageWait, RequestsTheSubLoop) {
  const MessageWaitCase& c = GetParam();
  cChara& chara = AddChara();
  // Old values that no expected request contains, so a field left over from an earlier request
  // would fail the comparison.
  Scene().m_Modal = MODALREQUEST{9, 9, 9, 9, 9};
  int nInside = -1;
  // The message is removed when the wait ends, so it can be counted only from inside the sub-loop.
  // The start value -1 tells a hook that never ran from an empty list.
  m_fnOnModal = [&](cStageScene& scene) { nInside = static_cast<int>(scene.m_Messages.size()); };
  ClearTrace();
  StepOnce(chara, Message(c.nDisplay, c.nTime, c.bWait), c.bFlowWait);
  // Without a wait the command returns at once and the message stays in the scene; with one, both
  // the message and its surface must be gone by the time the step returns.
  if (c.request.empty()) {
    EXPECT_TRUE(m_ModalRuns.empty());
    EXPECT_EQ(Scene().m_Messages.size(), 1u);
  } else {
    // Fatal, because the next line indexes the first run.
    ASSERT_EQ(m_ModalRuns.size(), 1u);
    EXPECT_EQ(Fields(m_ModalRuns[0]), c.request);
    EXPECT_EQ(nInside, 1);
    EXPECT_TRUE(Scene().m_Messages.empty());
    EXPECT_TRUE(g_MessageSurfaces.empty());
  }
  EXPECT_EQ(SoundCount(11), c.nOpenSounds);
}

// A time of 15 tenths gives 15 x 6 = 90 frames, and INT_MAX x 6 is held at INT_MAX instead of
// wrapping. Display modes 0 and 1 wait for decide, with the delay of 10 and the sound only when
// the flow's flag is 0. The timed mode 2 has neither, whatever the flag says.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageWait,
    ::testing::Values(MessageWaitCase{"key_first", 0, 0, 1, 0, {1, 10, 1, 0, 0}, 1},
                      MessageWaitCase{"key_continued", 0, 0, 1, 1, {1, 0, 1, 0, 0}, 0},
                      MessageWaitCase{"timed_15", 2, 15, 1, 0, {1, 0, 0, 90, 0}, 0},
                      MessageWaitCase{"timed_continued", 2, 15, 1, 1, {1, 0, 0, 90, 0}, 0},
                      MessageWaitCase{"timed_saturated", 2, INT_MAX, 1, 0, {1, 0, 0, INT_MAX, 0}, 0},
                      MessageWaitCase{"until_end_is_a_decide_wait", 1, 0, 1, 0, {1, 10, 1, 0, 0}, 1},
                      MessageWaitCase{"until_end_continued", 1, 0, 1, 1, {1, 0, 1, 0, 0}, 0},
                      MessageWaitCase{"no_wait_key", 0, 0, 0, 0, {}, 0},
                      MessageWaitCase{"no_wait_timed", 2, 15, 0, 0, {}, 0}),
    CaseName<MessageWaitCase>);

// The message is built from the parameters: text window, position, time x 6, the owner by mode,
// no growing window when it continues, the variables substituted on request.
TEST_F(ShowCommandTest, MessageTakesItsParameters) {
  cPlayer& hero = AddPlayer();
  cChara& chara = AddChara();
  // Two different serials, so the owner of a message shows whether it was tied to the commanding
  // character (42), to the player (7) or to nobody (0).
  chara.m_nSerial = 42;
  hero.m_nSerial = 7;
  Scene().m_StageVars.assign(256, 0);
  // With substitution on, "v#3S" becomes "v25" from this variable; with it off, the text must stay
  // as written.
  Scene().m_StageVars[3] = 25;
  struct Case {
    int nPosMode, bSubstitute, bFlowWait;
    int nOwner, bGrow;
    std::string text;
  };
  // Mode 2 takes the serial of the character running the command and mode 5 the player's, while
  // modes 0 and 8 leave the owner 0. The second row also sets the flow's flag, which turns bGrow
  // off.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 1, "v#3S"}, {2, 0, 1, 42, 0, "v#3S"}, {5, 1, 0, 7, 1, "v25"}, {8, 0, 0, 0, 1, "v#3S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nPosMode);
    Scene().m_Messages.clear();
    // The wait parameter is 0, so the message is still in the scene to be examined. The time 12
    // has to arrive as 12 x 6 = 72.
    StepOnce(chara, Cmd(CMD_MESSAGE).params({c.nPosMode, 3, 4, 5, 6, 1, 0, 12, 0, c.bSubstitute}).text("v#3S"),
             c.bFlowWait);
    ASSERT_EQ(Scene().m_Messages.size(), 1u);
    const cMessage& m = Scene().m_Messages.back();
    EXPECT_EQ((std::vector<int>{m.m_nKind, m.m_nPosMode, m.m_nColumn, m.m_nRow, m.m_nOffsetX, m.m_nOffsetY,
                                m.m_bKeepOnScreen, m.m_nDisplayMode, m.m_nTime, m.m_bWait, m.m_nOwnerSerial, m.m_bGrow}),
              (std::vector<int>{MESSAGE_TEXT, c.nPosMode, 3, 4, 5, 6, 1, 0, 72, 0, c.nOwner, c.bGrow}));
    EXPECT_EQ(m.m_strText, c.text);
  }
}

// After its wait a message removes only itself and its own surface: messages from before and from
// inside the wait stay, and a message the loop already removed takes nothing else with it.
TEST_F(ShowCommandTest, MessageWaitRemovesOnlyItsOwnMessage) {
  struct Case {
    const char* name;
    std::function<void(cStageScene&)> fnInside;
    std::vector<std::string> left;
    std::size_t nSurfacesLeft;
  };
  // Building a message also registers a surface for it, which is why this case ends with two
  // surfaces: one for "before" and one for "inside".
  const auto opened = [](cStageScene& s) {
    s.m_Messages.emplace_back(MESSAGE_TEXT, "inside", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  };
  // Plays the part of a loop that ends the waiting message itself. That message is the last in the
  // list at this point. Its surface goes first, because the pointer to it is read from the message
  // that pop_back() destroys.
  const auto endedItself = [](cStageScene& s) {
    cMessage& own = s.m_Messages.back();
    DDRemoveSurface(g_MessageSurfaces, g_MessageBitmaps, own.m_pSurface);
    s.m_Messages.pop_back();
  };
  const std::vector<Case> cases = {
      {"opened inside", opened, {"before", "inside"}, 2},
      {"ended inside", endedItself, {"before"}, 1},
  };
  cChara& chara = AddChara();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the previous case left, so the expected surface counts start from zero.
    Scene().ReleaseShownSurfaces();
    Scene().m_Messages.emplace_back(MESSAGE_TEXT, "before", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_fnOnModal = c.fnInside;
    StepOnce(chara, Message(0, 0, 1, "own"));
    std::vector<std::string> left;
    for (const cMessage& m : Scene().m_Messages) left.push_back(m.m_strText);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(g_MessageSurfaces.size(), c.nSurfacesLeft);
    EXPECT_EQ(g_MessageBitmaps.size(), c.nSurfacesLeft);
    // Equal counts could hide the removal of the wrong surface. Each message left must therefore
    // still point at an element that is in the list, compared by address and not by content.
    for (const cMessage& m : Scene().m_Messages) {
      const bool bListed = std::any_of(g_MessageSurfaces.begin(), g_MessageSurfaces.end(),
                                       [&](const DDSURFACEDATA& sd) { return &sd == m.m_pSurface; });
      EXPECT_TRUE(bListed) << m.m_strText;
    }
  }
  Scene().ReleaseShownSurfaces();
}

// While the stage is closing a message command does nothing at all.
TEST_F(ShowCommandTest, MessageDoesNothingWhileClosing) {
  cChara& chara = AddChara();
  // The closing flag is the only difference from the key_first case above, which with the same
  // parameters opens a message, plays sound 11 and enters the sub-loop.
  Scene().m_bQuit = 1;
  ClearTrace();
  StepOnce(chara, Message(0, 0, 1));
  EXPECT_TRUE(Scene().m_Messages.empty());
  EXPECT_TRUE(m_ModalRuns.empty());
  EXPECT_EQ(SoundCount(11), 0);
  Scene().m_bQuit = 0;
}

// Two key-wait messages in a row: the first opens growing, with sound 11 and the 10-frame delay;
// the second continues it at once and silently. A timed message between them ends the run.
TEST_F(ShowCommandTest, KeyWaitMessagesInARow) {
  struct Case {
    const char* name;
    std::vector<Cmd> cmds;
    std::vector<int> delays, grows;
    int nOpenSounds;
  };
  // In the second case the timed message still continues "A", so it does not grow, and it has no
  // delay because it is timed. "B" then opens anew: delay 10, growing window and a second sound.
  const std::vector<Case> cases = {
      {"two", {Message(0, 0, 1, "A"), Message(0, 0, 1, "B")}, {10, 0}, {1, 0}, 1},
      {"timed between", {Message(0, 0, 1, "A"), Message(2, 1, 1, "T"), Message(0, 0, 1, "B")}, {10, 0, 10},
       {1, 0, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorded runs add up over the cases, so they are cleared to keep each list of delays to
    // its own flow.
    m_ModalRuns.clear();
    cChara& chara = AddChara();
    std::vector<int> grows;
    // bGrow is read while the wait is open, since the message no longer exists afterwards.
    m_fnOnModal = [&](cStageScene& scene) { grows.push_back(scene.m_Messages.back().m_bGrow); };
    // The budget is SubSteps() steps for each command, which is one frame, and two steps to spare.
    RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds(c.cmds), static_cast<int>(c.cmds.size()) * SubSteps() + 2);
    std::vector<int> delays;
    for (const MODALREQUEST& r : m_ModalRuns) delays.push_back(r.nDelay);
    EXPECT_EQ(delays, c.delays);
    EXPECT_EQ(grows, c.grows);
    EXPECT_EQ(SoundCount(11), c.nOpenSounds);
    EXPECT_TRUE(Scene().m_Messages.empty());
  }
}

// An item's list: its first message opens, every later one continues it; the next list starts anew.
TEST_F(ShowCommandTest, ItemMessagesContinueTheFirst) {
  cPlayer& hero = AddPlayer();
  cArray<cCommandData> list;
  for (int i = 0; i < 2; ++i) list.push_back(Message(0, 0, 1).set(1).m_Data);
  // Item lists number their commands differently from flows: kind 4 is the message there. The
  // commands are built as flow messages for their parameters and then renumbered.
  for (cCommandData& command : list) command.m_nKind = 4;
  ClearTrace();
  // Running the same list twice shows that the continuation ends with the list: the delays go 10,
  // 0 and then 10, 0 again, with one opening sound for each run.
  hero.RunItemCommands(list);
  hero.RunItemCommands(list);
  std::vector<int> delays;
  for (const MODALREQUEST& r : m_ModalRuns) delays.push_back(r.nDelay);
  EXPECT_EQ(delays, (std::vector<int>{10, 0, 10, 0}));
  EXPECT_EQ(SoundCount(11), 2);
  EXPECT_EQ(Scene().m_bItemMessage, 1);
}

// The item kinds run the flow command of the same name on the player.
TEST_F(ShowCommandTest, ItemKindsReachTheirCommands) {
  // Each table gets just enough records for the numbers used in the list below, so none of the
  // commands falls into its bad-number path.
  UseEffects({{32, 32, 1}, {16, 16, 1}});
  UseAnimeSets(2);
  g_AnimePatterns.assign(1, ANIMPATTERN{ANIMSTEP{1, 1, 0}});
  g_StageData.m_vBackgrounds.assign(1, cBackgroundData());
  cPlayer& hero = AddPlayer();
  std::vector<std::string> calls;
  // The scene holds a pointer to this local vector, so it is set back to null before the test
  // returns.
  Scene().m_pCallLog = &calls;
  const auto item = [](int nKind, std::vector<int> params) {
    cCommandData command = Cmd(nKind).set(1).params(std::move(params)).m_Data;
    return command;
  };
  // The kinds in order: 10 graphic, 11 base animation set, 12 animation, 13 effect, 17 screen
  // colour, 18 background, 20 music. Every one leaves a mark in a different place, which the
  // checks below look for one by one.
  cArray<cCommandData> list;
  list.push_back(item(10, {2, 6, 1}));
  list.push_back(item(11, {1}));
  list.push_back(item(12, {0}));
  list.push_back(item(13, {1, 0, 0, 0, 0, 0, 100, 0}));
  list.push_back(item(17, {1, 2, 3, 40, 0, 5, 0, 0}));
  list.push_back(item(18, {1, 1}));
  list.push_back(item(20, {4, 0}));
  EXPECT_EQ(hero.RunItemCommands(list), 0);
  EXPECT_EQ((std::vector<int>{hero.m_Data.m_nGraphicKind, hero.m_nGraphicId, hero.m_Data.m_nGraphicPattern}),
            (std::vector<int>{2, 6, 1}));
  EXPECT_EQ(hero.m_Data.m_nAnimeSet, 1);
  // Set 1 has two poses, cells 10 and 11, so two patterns prove that the new set was built and not
  // just its number stored.
  EXPECT_EQ(BasePatterns(hero), (std::vector<std::vector<int>>{{10, 12, -2, 0}, {11, 12, -2, 0}}));
  EXPECT_EQ(hero.m_Overlays.size(), 1u);
  EXPECT_EQ(Scene().m_Effects.size(), 1u);
  EXPECT_EQ(Scene().m_ScreenColor.nStrength, 40);
  EXPECT_EQ(g_StageData.m_vBackgrounds[0].m_bShown, 0);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "music 0 4"), calls.end());
  Scene().m_pCallLog = nullptr;
}

// ---- グラフィックの変更, 基本アニメセットの変更, キャラエフェクト, 画面エフェクト, 画面の色, BGM

TEST_F(ShowCommandTest, GraphicChangeTakesByteAndShorts) {
  cChara& chara = AddChara();
  // The kind keeps its low 8 bits, so 0x104 becomes 4, and the number its low 16 bits, so 0x12345
  // becomes 0x2345. The pattern is a signed short and -2 survives.
  StepOnce(chara, Cmd(CMD_GRAPHIC).params({0x104, 0x12345, -2}));
  EXPECT_EQ(chara.m_Data.m_nGraphicKind, 4);
  EXPECT_EQ(chara.m_Data.m_nGraphicNumber, 0x2345);
  EXPECT_EQ(chara.m_nGraphicId, 0x2345);
  EXPECT_EQ(chara.m_Data.m_nGraphicPattern, -2);
}

// The set number is the parameter's low 16 bits, unsigned; the patterns are built anew from step 0
// of the pattern that was playing. A number outside the sets is reported and set 0 plays.
TEST_F(ShowCommandTest, BaseAnimeSetChangeTakesAnUnsigned16BitNumber) {
  UseAnimeSets(3);
  cChara& chara = AddChara();
  // Confirms the start on set 0, with its single pattern, so that the patterns found later must
  // come from the command.
  ASSERT_EQ(BasePatterns(chara), (std::vector<std::vector<int>>{{0, 12, -2, 0}}));
  // Pattern 1 exists in set 2 but not in set 0. After the change the pattern number is kept, while
  // the step and the time go back to 0.
  chara.m_Anim.m_nPattern = 1;
  chara.m_Anim.m_nStep = 1;
  chara.m_Anim.m_nTime = 5;
  // The low 16 bits of 0x10002 are 2, a valid set, so neither a report nor a close message may
  // follow.
  StepOnce(chara, Cmd(CMD_ANIMESET).params({0x10002}));
  EXPECT_EQ(chara.m_Data.m_nAnimeSet, 2);
  EXPECT_EQ(BasePatterns(chara), (std::vector<std::vector<int>>{{20, 12, -2, 0}, {21, 12, -2, 0}, {22, 12, -2, 0}}));
  EXPECT_EQ((std::vector<int>{chara.m_Anim.m_nPattern, chara.m_Anim.m_nStep, chara.m_Anim.m_nTime}),
            (std::vector<int>{1, 0, 0}));
  EXPECT_TRUE(ReportLines().empty());
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 0);

  StepOnce(chara, Cmd(CMD_ANIMESET).params({40000}));
  // 40000 is above the largest signed 16-bit value, hence the cast before comparing. The bad
  // number stays stored in the character although set 0 is what plays.
  EXPECT_EQ(static_cast<unsigned short>(chara.m_Data.m_nAnimeSet), 40000);
  EXPECT_EQ(BasePatterns(chara), (std::vector<std::vector<int>>{{0, 12, -2, 0}}));
  const std::vector<std::string> reports = ReportLines();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("err V["), 0u);
  // The first number in the brackets is the size of the table, here the three sets.
  EXPECT_NE(reports[0].find("] ( 3 , 80 )"), std::string::npos);
  // A number outside the table also posts one close message to the window.
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
}

TEST_F(ShowCommandTest, EffectRunsAndSettingsReachTheirRecords) {
  // The fixture does not cover these four tables, so the test copies them here and puts them back
  // at its end. An ASSERT added in between would return before that and leave the short tables to
  // later tests.
  const cArray<CHARAEFFECTPARAM> savedChara = g_CharaEffectParam, savedCharaRev = g_CharaEffectParamRev;
  const cArray<SCREENEFFECTPARAM> savedScreen = g_ScreenEffectParam, savedScreenRev = g_ScreenEffectParamRev;
  // Four blank records make the numbers 3 and 2 used below valid.
  g_CharaEffectParam.assign(4, CHARAEFFECTPARAM());
  g_CharaEffectParamRev.assign(4, CHARAEFFECTPARAM());
  g_ScreenEffectParam.assign(4, SCREENEFFECTPARAM());
  g_ScreenEffectParamRev.assign(4, SCREENEFFECTPARAM());
  cChara& chara = AddChara();
  std::vector<std::string> calls;
  Scene().m_pCallLog = &calls;
  // The effect number is cut to 16 bits: 0x10003 runs effect 3, and 0x20002 below runs screen
  // effect 2. The third parameter is the loop flag.
  StepOnce(chara, Cmd(CMD_CHARA_EFFECT).params({0x10003, 1, 1}));
  EXPECT_EQ((std::vector<int>{chara.m_CharaEffect.nId, chara.m_CharaEffect.bLoop}), (std::vector<int>{3, 1}));
  StepOnce(chara, Cmd(CMD_SCREEN_EFFECT).params({0x20002, 0, 1}));
  EXPECT_EQ((std::vector<int>{Scene().m_ScreenEffect.nId, Scene().m_ScreenEffect.bLoop}), (std::vector<int>{2, 1}));
  StepOnce(chara, Cmd(CMD_SCREEN_COLOUR).params({10, 20, 30, 50, 0, 5, 0, 0}));
  const SCREENCOLOR& sc = Scene().m_ScreenColor;
  EXPECT_EQ((std::vector<int>{sc.byRed, sc.byGreen, sc.byBlue, sc.nStrength}), (std::vector<int>{10, 20, 30, 50}));
  StepOnce(chara, Cmd(CMD_BGM).params({6, 1}));
  EXPECT_EQ(g_LiveProgress.m_bBgmLoop, 1);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "music 0 6"), calls.end());
  Scene().m_pCallLog = nullptr;
  g_CharaEffectParam = savedChara;
  g_CharaEffectParamRev = savedCharaRev;
  g_ScreenEffectParam = savedScreen;
  g_ScreenEffectParamRev = savedScreenRev;
}

// ---- アニメの実行

// The overlay goes to the front, keyed by the running flow; without one its key is 0; a number
// outside the table plays animation 0 after the report.
TEST_F(ShowCommandTest, RunAnimeOverlaysAtTheFront) {
  g_AnimePatterns.assign(2, ANIMPATTERN());
  g_AnimePatterns[0].push_back(ANIMSTEP{5, 3, 0});
  g_AnimePatterns[1].push_back(ANIMSTEP{9, 4, 0});
  cChara& chara = AddChara();
  // An overlay that is already there, with a key of its own, so that adding at the front can be
  // told from adding at the back.
  chara.m_Overlays.emplace_back().nFlowKey = 99;
  cCmdRun& state = GiveCommand(chara, Cmd(CMD_ANIME).param(0, 1));
  // The key is set before the step, because the new overlay takes it over when the command runs.
  chara.m_Flows.At(0).m_nKey = 17;
  StepKind(chara, state);
  ASSERT_EQ(chara.m_Overlays.size(), 2u);
  const ANIMEOVERLAY& o = chara.m_Overlays.front();
  EXPECT_EQ((std::vector<int>{o.nFlowKey, o.bPriority, o.nLeadIn, o.nHold, o.bPaused, o.anim.m_nPattern}),
            (std::vector<int>{17, 0, 0, 0, 0, 0}));
  // The overlay carries its own copy of the one animation it plays. Its pattern index is therefore
  // 0 even though number 1 was asked for, and frame 9 shows that the right entry was copied.
  ASSERT_EQ(o.anim.m_Patterns.size(), 1u);
  EXPECT_EQ(o.anim.m_Patterns[0][0].nFrame, 9);

  // No current flow (a direct call, as an item's list without a flow makes it).
  Scene().m_pCurFlow = nullptr;
  // Number 5 lies outside the table of two, so animation 0 plays instead. The 5 expected below is
  // that animation's frame, not the number passed in.
  CmdRunAnime(&chara, Cmd(CMD_ANIME).param(0, 5).data());
  ASSERT_EQ(chara.m_Overlays.size(), 3u);
  EXPECT_EQ(chara.m_Overlays.front().nFlowKey, 0);
  EXPECT_EQ(chara.m_Overlays.front().anim.m_Patterns[0][0].nFrame, 5);
  EXPECT_NE(ReportText().find("err V[5] ( 2 ,"), std::string::npos);
}

// ---- エフェクトの実行

struct EffectSizeCase {
  // nPercent scales the defined nWidth x nHeight; w and h are the sizes expected on the effect in
  // the scene.
  const char* name;
  int nPercent, nWidth, nHeight;
  int w, h;
};

class EffectSize : public ShowCommandTest, public ::testing::WithParamInterface<EffectSizeCase> {};

TEST_P(EffectSize, PercentOfTheDefinitionRoundedHalfAway) {
  const EffectSizeCase& c = GetParam();
  // The effect under test is number 1, behind a filler, because number 0 would clear the effects
  // instead of playing one.
  UseEffects({{32, 32, 1}, {c.nWidth, c.nHeight, 1}});
  cChara& chara = AddChara();
  StepOnce(chara, Cmd(CMD_EFFECT).params({1, 3, 0, 0, 0, 0, c.nPercent, 0}));
  ASSERT_EQ(Scene().m_Effects.size(), 1u);
  EXPECT_EQ(Scene().m_Effects.back().m_nWidth, c.w);
  EXPECT_EQ(Scene().m_Effects.back().m_nHeight, c.h);
}

// Half of 65 is 32.5 and becomes 33; -32.5 becomes -33, away from zero. INT_MAX x 65 does not fit
// in 32 bits, yet the result 1395864370.55 does and rounds to 1395864371, so the product must be
// taken in a wider type. Results that do not fit are held at INT_MAX or INT_MIN.
INSTANTIATE_TEST_SUITE_P(Table, EffectSize,
                         ::testing::Values(EffectSizeCase{"half_of_65x33", 50, 65, 33, 33, 17},
                                           EffectSizeCase{"whole", 100, 65, 33, 65, 33},
                                           EffectSizeCase{"negative_half", -50, 65, 33, -33, -17},
                                           EffectSizeCase{"wide_product", INT_MAX, 65, 33, 1395864371, 708669604},
                                           EffectSizeCase{"saturated", INT_MAX, 200, 300, INT_MAX, INT_MAX},
                                           EffectSizeCase{"saturated_low", INT_MIN, 200, 300, INT_MIN, INT_MIN}),
                         CaseName<EffectSizeCase>);

// Effect 0 clears the effects; a wait runs the sub-loop for 6 x the parts' times and keeps the
// effect; a number outside the table plays effect 0 after one report.
TEST_F(ShowCommandTest, EffectClearWaitAndBadNumber) {
  UseEffects({{32, 32, 1}, {16, 16, 2, 3, 5}});
  cChara& chara = AddChara();
  // The parts last 2 + 3 + 5 = 10 tenths, which gives the 60 frames of the request. Unlike a
  // waiting message, the effect is still in the scene after the wait.
  StepOnce(chara, Cmd(CMD_EFFECT).params({1, 0, 0, 0, 0, 0, 100, 1}));
  ASSERT_EQ(m_ModalRuns.size(), 1u);
  EXPECT_EQ(Fields(m_ModalRuns[0]), (std::vector<int>{2, 0, 0, 60, 0}));
  ASSERT_EQ(Scene().m_Effects.size(), 1u);
  EXPECT_EQ(Scene().m_Effects.back().m_bRunWhileFrozen, 1);

  StepOnce(chara, Cmd(CMD_EFFECT).params({7, 0, 0, 0, 0, 0, 100, 0}));
  ASSERT_EQ(Scene().m_Effects.size(), 2u);
  EXPECT_EQ(Scene().m_Effects.back().m_nEffect, 0);
  // The width of 32 belongs to effect 0, so the fallback takes its size from there and not only
  // its number.
  EXPECT_EQ(Scene().m_Effects.back().m_nWidth, 32);
  const std::string report = ReportText();
  const std::size_t nFirst = report.find("err V[7]");
  ASSERT_NE(nFirst, std::string::npos);
  // Searching on from just behind the first match proves that the report was made once.
  EXPECT_EQ(report.find("err V[7]", nFirst + 1), std::string::npos);
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);

  // The wait parameter is set here too, but clearing has nothing to wait for: the count of modal
  // runs stays at 1 from the first step.
  StepOnce(chara, Cmd(CMD_EFFECT).params({0, 0, 0, 0, 0, 0, 100, 1}));
  EXPECT_TRUE(Scene().m_Effects.empty());
  EXPECT_EQ(m_ModalRuns.size(), 1u);
}

// ---- CalcPlacePos

TEST_F(ShowCommandTest, PlacePositions) {
  cPlayer& hero = AddPlayer();
  cChara& chara = AddChara();
  // The half pixel would be lost if the position were cut to an integer on the way.
  Scene().m_AxisX.m_dPos = 100.5;
  Scene().m_AxisY.m_dPos = 50;
  chara.m_nScreenLeft = 40;
  chara.m_nScreenTop = 60;
  // An odd width, so that half of it is 16 by integer division; 16.5 would move the expected x.
  // The hero has a different position, so the two centres cannot be mixed up.
  chara.m_nCellW = 33;
  chara.m_nCellH = 32;
  hero.m_nScreenLeft = 200;
  hero.m_nScreenTop = 300;
  hero.m_nCellW = 32;
  hero.m_nCellH = 32;
  struct Case {
    int nKind;
    bool bChara;
    double x, y;
  };
  // A thing of 21 x 10 (halves 10 and 5), column 2, row 3, offsets 4 and -6.
  const std::vector<Case> cases = {
      {PLACE_SCREEN_CENTRE, true, 100.5 + 320 - 10 + 4, 50 + 240 - 5 - 6},
      {PLACE_CHARA_CENTRE, true, 40 + 16 + 100.5 - 10 + 4, 60 + 16 + 50 - 5 - 6},
      {PLACE_CHARA_CENTRE, false, 0, 0},
      {PLACE_HERO_CENTRE, true, 200 + 16 + 100.5 - 10 + 4, 300 + 16 + 50 - 5 - 6},
      {PLACE_SCREEN_CELL, true, 100.5 + 64 + 4, 50 + 96 - 6},
      {PLACE_STAGE_CELL, true, (10 + 2) * 32 + 4, (10 + 3) * 32 - 6},
      {5, true, 0, 0},
      {-1, true, 0, 0},
  };
  // The start value -1 shows that both outputs are written even for an unknown kind or a missing
  // character, where the result is 0, 0. The cell kinds do not subtract half the size: column 2 on
  // the screen is 100.5 + 64 + 4, and on the stage (10 + 2) x 32 + 4.
  for (const Case& c : cases) {
    double x = -1;
    double y = -1;
    CalcPlacePos(x, y, 21, 10, c.bChara ? &chara : nullptr, c.nKind, 2, 3, 4, -6);
    EXPECT_EQ(x, c.x) << c.nKind;
    EXPECT_EQ(y, c.y) << c.nKind;
  }
  // Cells far out do not overflow on the way.
  double x = 0;
  double y = 0;
  // 10 + INT_MAX would overflow an int, so the sum has to be made in double, as it is in the
  // expected values.
  CalcPlacePos(x, y, 0, 0, &chara, PLACE_STAGE_CELL, INT_MAX, INT_MIN, 0, 0);
  EXPECT_EQ(x, (10.0 + INT_MAX) * 32);
  EXPECT_EQ(y, (10.0 + INT_MIN) * 32);
}

// ---- 背景の変更

TEST_F(ShowCommandTest, BackgroundShownHiddenToggled) {
  struct Case {
    int nNumber, nMode;
    std::vector<int> shown;  // of the two layers, both shown before
  };
  // Layers are numbered from 1. Mode 1 hides and mode 2 toggles, while mode 0 leaves a shown layer
  // shown. The numbers 0, 3 and -1 fall outside the two layers and mode 3 is unknown; these change
  // nothing.
  const std::vector<Case> cases = {
      {1, 1, {0, 1}}, {2, 1, {1, 0}}, {2, 2, {1, 0}}, {1, 0, {1, 1}},
      {0, 1, {1, 1}}, {3, 1, {1, 1}}, {-1, 1, {1, 1}}, {1, 3, {1, 1}},
  };
  cChara& chara = AddChara();
  for (const Case& c : cases) {
    // New layers for every case, shown by default, so a layer hidden in one case does not carry
    // over to the next.
    g_StageData.m_vBackgrounds.assign(2, cBackgroundData());
    StepOnce(chara, Cmd(CMD_BACKGROUND).params({c.nNumber, c.nMode}));
    EXPECT_EQ((std::vector<int>{g_StageData.m_vBackgrounds[0].m_bShown, g_StageData.m_vBackgrounds[1].m_bShown}),
              c.shown)
        << c.nNumber << " " << c.nMode;
  }
  // A toggle turns a hidden layer back on.
  g_StageData.m_vBackgrounds[0].m_bShown = 0;
  StepOnce(chara, Cmd(CMD_BACKGROUND).params({1, 2}));
  EXPECT_EQ(g_StageData.m_vBackgrounds[0].m_bShown, 1);
}

// ---- Every step

// The commands act on each step of their own time: a sound, an effect, a message each step.
TEST_F(ShowCommandTest, ActsOnEveryStepOfItsTime) {
  UseEffects({{32, 32, 1}, {16, 16, 1}});
  cChara& chara = AddChara();
  // A time of 5 tenths is 30 frames, and each frame has SubSteps() steps.
  const int nSteps = 30 * SubSteps();
  // The five steps to spare let a command that runs past its time show up as a count that is too
  // high.
  EXPECT_EQ(RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({flowtest::Probe(7, 5)}), nSteps + 5).Count(7), nSteps);
  RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({Cmd(CMD_EFFECT).params({1, 0, 0, 0, 0, 0, 100, 0}).time(5)}),
          nSteps + 5);
  EXPECT_EQ(static_cast<int>(Scene().m_Effects.size()), nSteps);
  Scene().ReleaseShownSurfaces();
  // A message without a wait, so one is added on every step and none is removed: 1 tenth is 6
  // frames, giving 6 x SubSteps() messages.
  RunFlow(chara, Flow(FLOW_TRIGGER_NONE).cmds({Message(2, 1, 0).time(1)}), 6 * SubSteps() + 5);
  EXPECT_EQ(static_cast<int>(Scene().m_Messages.size()), 6 * SubSteps());
  Scene().ReleaseShownSurfaces();
}

// ---- ピクチャーの表示

// A picture file that does not load: one box, one close, no sub-loop, nothing left in the lists.
TEST_F(ShowCommandTest, FailedPictureBoxesAndClosesOnce) {
  // Two records, because picture number 0 clears the pictures and the broken file must sit at
  // number 1.
  g_Database.m_Picture.assign(2, cPictureInfo());
  g_Database.m_Picture[1].m_strFile = "pict\\missing.bmp";
  cChara& chara = AddChara();
  // The last parameter asks for a wait, so the test also shows that a failed load returns before
  // the sub-loop.
  StepOnce(chara, Cmd(CMD_PICTURE).params({1, 0, 0, 0, 0, 0, 0, 100, 0, 0, 1}));
  const std::vector<cRecordingBoxService::Box> shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].strText, "pict\\missing.bmp 読み込み失敗！");
  EXPECT_EQ(TakePosted(plat::WM_CLOSE), 1);
  EXPECT_TRUE(m_ModalRuns.empty());
  EXPECT_TRUE(Scene().m_Pictures.empty());
  EXPECT_TRUE(g_PictureSurfaces.empty());
  EXPECT_TRUE(g_PictureBitmaps.empty());
}

// An empty picture table reports the number and shows nothing.
TEST_F(ShowCommandTest, PictureWithoutTableReports) {
  g_Database.m_Picture.clear();
  cChara& chara = AddChara();
  StepOnce(chara, Cmd(CMD_PICTURE).params({3, 0, 0, 0, 0, 0, 0, 100, 0, 0, 1}));
  // The 0 is the size of the table. With no record to fall back on, the command must stop after
  // the report, even with the wait parameter set.
  EXPECT_NE(ReportText().find("err V[3] ( 0 ,"), std::string::npos);
  EXPECT_TRUE(g_PictureSurfaces.empty());
  EXPECT_TRUE(m_ModalRuns.empty());
}

// Pictures on an open display (DirectDraw, 32 bits).
class ShowPictureTest : public ShowCommandTest {
 protected:
  void SetUp() override {
    ShowCommandTest::SetUp();
    // The palettes and the transparent colour are copied before the display opens, so that
    // TearDown brings back the values from before DDInit.
    std::copy(std::begin(g_Palette), std::end(g_Palette), m_SavedPalette);
    std::copy(std::begin(g_PaletteWork), std::end(g_PaletteWork), m_SavedPaletteWork);
    m_dwSavedTransparent = g_dwTransparent;
    plat::dd::SetAdapterConfig(plat::dd::AdapterConfig{});
    // GoogleTest calls TearDown even when a fatal check ends SetUp. m_bOpen is set only after this
    // line, so a display that did not open is not closed.
    ASSERT_TRUE(DDInit(0, plat::HWND{7}, 640, 480, 32, 0, 0, 1, 60, 0, nullptr, nullptr, 0));
    m_bOpen = true;
    // A 64 x 48 picture with every pixel at palette index 5; the sizes and positions expected
    // below come from these dimensions.
    const std::vector<std::uint8_t> bmp = qmtest::IndexedBmp(64, 48, [](int, int) { return 5u; });
    temp.WriteFile("pic.bmp", std::string(bmp.begin(), bmp.end()));
    g_Database.m_Picture.assign(3, cPictureInfo());
    g_Database.m_Picture[1].m_strFile = temp.Program("pic.bmp");
    g_Database.m_Picture[2].m_strFile = temp.Program("pic.bmp");
  }
  void TearDown() override {
    // The surfaces belong to the open display, so they are released before DDUnInit() closes it.
    Scene().ReleaseShownSurfaces();
    if (m_bOpen) DDUnInit();
    std::copy(std::begin(m_SavedPalette), std::end(m_SavedPalette), g_Palette);
    std::copy(std::begin(m_SavedPaletteWork), std::end(m_SavedPaletteWork), g_PaletteWork);
    g_dwTransparent = m_dwSavedTransparent;
    ShowCommandTest::TearDown();
  }

 private:
  bool m_bOpen = false;
  plat::PALETTEENTRY m_SavedPalette[kPaletteSize];
  plat::PALETTEENTRY m_SavedPaletteWork[kPaletteSize];
  DWORD m_dwSavedTransparent = 0;
};

// 100 percent at position kind 0 is centred on the screen; the parameters reach the picture.
TEST_F(ShowPictureTest, PictureAtFullSizeIsCentred) {
  Scene().m_AxisX.m_dPos = 320;
  Scene().m_AxisY.m_dPos = 64;
  cChara& chara = AddChara();
  StepOnce(chara, Cmd(CMD_PICTURE).params({1, 0, 0, 0, 0, 0, 1, 100, 2, 3, 0}));
  ASSERT_EQ(Scene().m_Pictures.size(), 1u);
  const cPictureParam& p = Scene().m_Pictures.back();
  // Scroll position 320, plus half the 640-pixel screen, minus half the picture's width of 64. The
  // y value is built the same way from 64, 240 and 24.
  EXPECT_EQ(p.m_dX, 320 + 320 - 32);
  EXPECT_EQ(p.m_dY, 64 + 240 - 24);
  // A time of 3 tenths arrives as 18 frames. At 100 percent the picture keeps its size and is not
  // marked as stretched.
  EXPECT_EQ((std::vector<int>{p.m_nPicture, p.m_nWidth, p.m_nHeight, p.m_bStretched, p.m_nLayer, p.m_nDisplayMode,
                              p.m_nTime, p.m_bWait}),
            (std::vector<int>{1, 64, 48, 0, 1, 2, 18, 0}));
  ASSERT_EQ(g_PictureSurfaces.size(), 1u);
  EXPECT_EQ(g_PictureSurfaces.back().nWidth, 64);
  ASSERT_EQ(g_PictureBitmaps.size(), 1u);
  EXPECT_EQ(g_PictureBitmaps.back().szFileName, temp.Program("pic.bmp"));
  EXPECT_EQ(g_PictureBitmaps.back().bColorKey, 1);
  EXPECT_TRUE(m_ModalRuns.empty());

  // Half of 64 x 48 is 32 x 24, and any drawing at this size needs the stretched flag. The new
  // picture goes behind the first one in the list.
  StepOnce(chara, Cmd(CMD_PICTURE).params({2, 0, 0, 0, 0, 0, 0, 50, 0, 0, 0}));
  ASSERT_EQ(Scene().m_Pictures.size(), 2u);
  EXPECT_EQ((std::vector<int>{Scene().m_Pictures.back().m_nWidth, Scene().m_Pictures.back().m_nHeight,
                              Scene().m_Pictures.back().m_bStretched}),
            (std::vector<int>{32, 24, 1}));

  // Picture number 0 removes every picture together with its surface and bitmap record, and needs
  // no other parameter.
  StepOnce(chara, Cmd(CMD_PICTURE).params({0}));
  EXPECT_TRUE(Scene().m_Pictures.empty());
  EXPECT_TRUE(g_PictureSurfaces.empty());
  EXPECT_TRUE(g_PictureBitmaps.empty());
}

// A waiting picture: decide for display modes 0 and 1, timed for 2; afterwards its own picture and
// surface go, and one shown inside the wait stays with its surface.
TEST_F(ShowPictureTest, WaitingPictureRemovesItsOwn) {
  struct Case {
    int nDisplay;
    std::vector<int> request;
  };
  // Display modes 0 and 1 wait for decide without a delay; mode 2 waits 5 tenths, which is 30
  // frames.
  const std::vector<Case> cases = {{0, {3, 0, 1, 0, 0}}, {1, {3, 0, 1, 0, 0}}, {2, {3, 0, 0, 30, 0}}};
  cChara& chara = AddChara();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nDisplay);
    Scene().ReleaseShownSurfaces();
    m_ModalRuns.clear();
    // The inner picture has its wait off, so showing it from the hook does not open another
    // sub-loop.
    const Cmd inside = Cmd(CMD_PICTURE).params({2, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0});
    // The inner picture is added after the waiting one. When the wait ends, the command must
    // therefore find its own picture and not simply drop the last; picture 2 being the one left
    // proves it.
    m_fnOnModal = [&](cStageScene&) { CmdShowPicture(&chara, inside.data()); };
    StepOnce(chara, Cmd(CMD_PICTURE).params({1, 0, 0, 0, 0, 0, 0, 100, c.nDisplay, 5, 1}));
    ASSERT_EQ(m_ModalRuns.size(), 1u);
    EXPECT_EQ(Fields(m_ModalRuns[0]), c.request);
    ASSERT_EQ(Scene().m_Pictures.size(), 1u);
    EXPECT_EQ(Scene().m_Pictures.back().m_nPicture, 2);
    EXPECT_EQ(g_PictureSurfaces.size(), 1u);
    EXPECT_EQ(g_PictureBitmaps.size(), 1u);
  }
}

}  // namespace
