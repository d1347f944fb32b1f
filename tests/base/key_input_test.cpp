/*
 * Feeds made-up keyboard and joystick states through the input code and checks the words that come
 * out. PollJoystick (fixed layout) or PollJoysticks (configured layout) fills m_wDirection,
 * m_nDirCode and m_wButton, with g_KeyConfig.bEnabled deciding which of the two acts. The
 * histories, the repeat filter and the one-shot filter then work on those words, and the tests of
 * these set the words directly. Key states, joystick snapshots and g_KeyConfig are shared by the
 * whole program, so the fixture clears them before and after a test. The loading of the
 * configuration file is tested on local tables.
 */
#include "base/key_input.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>
#include "platform/input/joystick.h"
#include "platform/input/keyboard.h"
#include "scratch_folder.h"

namespace {

using plat::input::JoystickSnapshot;

// The middle of the axis range 0 to 65535, well inside the band 10001 to 55534 that gives no
// direction.
constexpr plat::DWORD kAxisCentre = 32768;

// A fresh record set up as the game initialisation does, a zero key configuration, no key down and
// no joystick; every test leaves the program-wide state so.
class KeyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    // A held direction passes again after 18 frames and then every 6; the repeat tests below count
    // on these numbers.
    input.SetRepeat(18, 6);
    input.SetDefaultButtonMap();
  }
  void TearDown() override { Reset(); }

  static void Reset() {
    g_KeyConfig = KEYCONFIG{};
    plat::input::ReleaseAllKeys();
    plat::input::ClearJoystickSnapshots();
  }
  // Releases everything first, so the keys listed are the only ones down, whatever an earlier step
  // held.
  static void Hold(std::initializer_list<int> keys) {
    plat::input::ReleaseAllKeys();
    for (int nKey : keys) plat::input::SetKeyDown(nKey, true);
  }
  static void Plug(plat::UINT nId, plat::DWORD dwX, plat::DWORD dwY, plat::DWORD dwButtons = 0) {
    plat::input::SetJoystickSnapshot(nId, JoystickSnapshot{true, dwX, dwY, dwButtons});
  }
  static void Unplug(plat::UINT nId) { plat::input::SetJoystickSnapshot(nId, JoystickSnapshot{}); }

  cKeyInput input;
};

// --- The fixed layout -------------------------------------------------------------------------

TEST_F(KeyInputTest, FixedLayoutKeyboardDirectionsAndButtons) {
  struct Case {
    std::vector<int> keys;
    std::uint16_t wDirection;
    int nCode;
    std::uint16_t wButton;
  };
  // Direction bits are 1 left, 2 right, 4 up and 8 down. This layout keeps both bits of an
  // opposite pair, so left with right gives 3, but the code treats them as cancelled and stays 5.
  // Buttons take bits 0 to 7 in the order Z X C V A S D F, hence Z with F is 0x81. The last row
  // holds keys that are bound to nothing.
  const Case cases[] = {
      {{}, 0, 5, 0},
      {{plat::VK_LEFT, plat::VK_RIGHT}, 3, 5, 0},
      {{plat::VK_UP, plat::VK_LEFT}, 5, 1, 0},
      {{plat::VK_DOWN, plat::VK_RIGHT}, 10, 9, 0},
      {{plat::VK_UP, plat::VK_DOWN}, 12, 5, 0},
      {{'Z', 'F'}, 0, 5, 0x81},
      {{'X', 'C', 'V', 'A', 'S', 'D'}, 0, 5, 0x7E},
      {{plat::VK_LSHIFT, 'Q', plat::VK_SPACE}, 0, 5, 0},
  };
  for (const Case& c : cases) {
    plat::input::ReleaseAllKeys();
    for (int nKey : c.keys) plat::input::SetKeyDown(nKey, true);
    // The third argument selects the devices: 1 the joystick, 2 the keyboard, 3 both. The last one
    // sets how long a failed joystick is left alone.
    EXPECT_EQ(PollJoystick(input, 0, 3, 60), 1);
    EXPECT_EQ(input.m_wDirection, c.wDirection) << c.keys.size();
    EXPECT_EQ(input.m_nDirCode, c.nCode) << c.keys.size();
    EXPECT_EQ(input.m_wButton, c.wButton) << c.keys.size();
  }
}

TEST_F(KeyInputTest, FixedLayoutJoystickWinsOverTheKeyboardWordByWord) {
  Hold({plat::VK_RIGHT, 'X'});
  Plug(0, 0, kAxisCentre);  // held left, no button
  // The words are replaced, not merged: left on the stick and right on the keyboard give 1, not 3.
  // A joystick word of 0 leaves the keyboard's word in place.
  PollJoystick(input, 0, 3, 60);
  EXPECT_EQ(input.m_wDirection, 1);
  EXPECT_EQ(input.m_nDirCode, 4);
  EXPECT_EQ(input.m_wButton, 2);  // no joystick button: the keyboard's

  Plug(0, kAxisCentre, kAxisCentre, plat::JOY_BUTTON3);
  PollJoystick(input, 0, 3, 60);
  EXPECT_EQ(input.m_wDirection, 2);  // centred: the keyboard's
  EXPECT_EQ(input.m_nDirCode, 6);
  EXPECT_EQ(input.m_wButton, 4);  // the joystick's only
}

TEST_F(KeyInputTest, FixedLayoutJoystickAxesAndButtonMap) {
  struct Case {
    plat::DWORD dwX, dwY;
    std::uint16_t wDirection;
    int nCode;
  };
  // The pairs sit on both sides of the thresholds: 10000 is left or up and 10001 is not, 55535 is
  // right or down and 55534 is not. The codes count row by row from the top, so up-left is 1 and
  // down-right is 9.
  const Case cases[] = {
      {10000, 10000, 5, 1}, {10001, 10000, 4, 2}, {55535, 10000, 6, 3}, {0, 55534, 1, 4},
      {55534, 55534, 0, 5}, {65535, 32768, 2, 6}, {10000, 65535, 9, 7}, {32768, 55535, 8, 8},
      {55535, 55535, 10, 9},
  };
  for (const Case& c : cases) {
    Plug(0, c.dwX, c.dwY);
    PollJoystick(input, 0, 1, 60);
    EXPECT_EQ(input.m_wDirection, c.wDirection) << c.dwX << "," << c.dwY;
    EXPECT_EQ(input.m_nDirCode, c.nCode) << c.dwX << "," << c.dwY;
  }
  // A map entry is a mask in which one matching bit is enough: 0x0200 meets 0x0300 and gives bit
  // 0. Buttons 2 and 8 keep their default entries and add 0x02 and 0x80, which makes 0x83.
  input.m_wJoyButtonMap[0] = 0x0300;  // game button 1 from joystick button 9 or 10
  Plug(0, kAxisCentre, kAxisCentre, 0x0200 | plat::JOY_BUTTON2 | 0x80);
  PollJoystick(input, 0, 1, 60);
  EXPECT_EQ(input.m_wButton, 0x83);
}

TEST_F(KeyInputTest, FixedLayoutDevicesFlags) {
  Hold({plat::VK_DOWN, 'Z'});
  Plug(0, 0, kAxisCentre, plat::JOY_BUTTON2);
  PollJoystick(input, 0, 2, 60);  // the keyboard only
  EXPECT_EQ(input.m_wDirection, 8);
  EXPECT_EQ(input.m_wButton, 1);

  // With the keyboard left out nothing can stand in for the missing joystick, so the values of the
  // poll before must survive.
  Unplug(0);
  PollJoystick(input, 0, 1, 60);  // the joystick only, and it fails: both words stay
  EXPECT_EQ(input.m_wDirection, 8);
  EXPECT_EQ(input.m_nDirCode, 8);
  EXPECT_EQ(input.m_wButton, 1);
}

TEST_F(KeyInputTest, EachReaderDoesNothingInTheOtherLayout) {
  Hold({plat::VK_LEFT});
  // A value outside the four direction bits, so a reader that wrote anything at all, even 0, would
  // be noticed.
  input.m_wDirection = 0x40;
  g_KeyConfig.bEnabled = 1;
  EXPECT_EQ(PollJoystick(input, 0, 3, 60), 0);
  EXPECT_EQ(input.m_wDirection, 0x40);
  g_KeyConfig.bEnabled = 0;
  EXPECT_EQ(PollJoysticks(input, 1, 60), 0);
  EXPECT_EQ(input.m_wDirection, 0x40);
}

TEST_F(KeyInputTest, FailedJoystickIsPolledAgainAfterTwiceTheRetryFrames) {
  PollJoystick(input, 0, 3, 60);  // frame 0: no joystick
  Plug(0, 0, kAxisCentre);        // plugged in at once, held left
  // A failure with 60 as the retry argument skips the joystick for 2 * 60 = 120 calls; the call
  // after this loop is the first to look at it again and finds the stick held left.
  for (int nFrame = 1; nFrame <= 120; ++nFrame) {
    PollJoystick(input, 0, 3, 60);
    ASSERT_EQ(input.m_wDirection, 0) << nFrame;  // the keyboard serves meanwhile
  }
  PollJoystick(input, 0, 3, 60);
  EXPECT_EQ(input.m_wDirection, 1);
  EXPECT_EQ(input.m_bJoyPresent[0], 1);
}

// --- The configured layout ----------------------------------------------------------------------

// The key configuration with every entry on the keyboard at the defaults, switched on.
class KeyConfigLayoutTest : public KeyInputTest {
 protected:
  void SetUp() override {
    KeyInputTest::SetUp();
    // The order matters: the base SetUp zeroes the configuration, and SetDefaultKeyConfig leaves
    // bEnabled at 0, so the switch has to be set last.
    SetDefaultKeyConfig(g_KeyConfig);
    g_KeyConfig.bEnabled = 1;
  }
  // Entries 0 to 3 are left, right, up and down, and entries from 4 on are buttons 1 and up.
  // Device 8 means the keyboard; other numbers from 0 to 15 name a joystick.
  static void SetEntry(int k, int nDevice, std::uint16_t wCode) {
    g_KeyConfig.Entries[static_cast<std::size_t>(k)] = KEYCONFIGENTRY{nDevice, wCode, 0};
  }
};

TEST_F(KeyConfigLayoutTest, OppositeDirectionsGiveOnlyTheFirst) {
  struct Case {
    std::vector<int> keys;
    std::uint16_t wDirection;
    int nCode;
  };
  // Left beats right and up beats down, so the words are 1 and 4 where the fixed layout gives 3
  // and 12. Directions on different axes still combine: 2 + 8 = 10.
  const Case cases[] = {
      {{plat::VK_LEFT, plat::VK_RIGHT}, 1, 4},
      {{plat::VK_UP, plat::VK_DOWN}, 4, 2},
      {{plat::VK_RIGHT, plat::VK_DOWN}, 10, 9},
      {{}, 0, 5},
  };
  for (const Case& c : cases) {
    plat::input::ReleaseAllKeys();
    for (int nKey : c.keys) plat::input::SetKeyDown(nKey, true);
    EXPECT_EQ(PollJoysticks(input, 1, 60), 1);
    EXPECT_EQ(input.m_wDirection, c.wDirection) << c.keys.size();
    EXPECT_EQ(input.m_nDirCode, c.nCode) << c.keys.size();
  }
}

TEST_F(KeyConfigLayoutTest, JoystickEntriesAxesForDirectionsButtonBitsForButtons) {
  g_KeyConfig.nJoysticks = 2;
  SetEntry(0, 1, kJoyAxisLeft);
  SetEntry(2, 1, plat::JOY_BUTTON4);  // up from a joystick button
  SetEntry(4, 1, plat::JOY_BUTTON1);
  SetEntry(5, 1, kJoyAxisLeft);  // a button entry: only the button bits count, not the axis held
  SetEntry(6, 0, plat::JOY_BUTTON1);
  // Joystick 0 is held right, but the right entry is still on the keyboard, so it adds nothing.
  // Left and up come from joystick 1, giving 1 + 4 = 5, and buttons 1 and 3 come from one joystick
  // each, giving 0b101.
  Plug(0, 65535, kAxisCentre, plat::JOY_BUTTON1);
  Plug(1, 0, kAxisCentre, plat::JOY_BUTTON1 | plat::JOY_BUTTON4);
  PollJoysticks(input, 1, 60);
  EXPECT_EQ(input.m_wDirection, 5);
  EXPECT_EQ(input.m_nDirCode, 1);
  EXPECT_EQ(input.m_wButton, 0b101);
}

TEST_F(KeyConfigLayoutTest, EntriesThatNeverCount) {
  g_KeyConfig.nEntries = 6;  // buttons 1 and 2 only
  // Left is held, but its entry moves to a joystick below, so the key no longer counts. C belongs
  // to entry 6, the first one past the entry count of 6, so only Z and X remain.
  Hold({plat::VK_LEFT, 'Z', 'X', 'C'});
  SetEntry(0, 1, kJoyAxisLeft);  // joystick 1, beyond the joystick count 1
  SetEntry(1, -1, kJoyAxisRight);
  Plug(1, 0, kAxisCentre);
  Plug(0, 65535, kAxisCentre);  // would be right for a joystick 0 entry
  PollJoysticks(input, 1, 60);
  EXPECT_EQ(input.m_wDirection, 0);
  EXPECT_EQ(input.m_wButton, 0b11);
}

TEST_F(KeyConfigLayoutTest, UnpluggedJoystickEntriesAreUp) {
  SetEntry(4, 0, plat::JOY_BUTTON1);
  SetEntry(0, 0, kJoyAxisLeft);
  Unplug(0);
  PollJoysticks(input, 1, 60);
  EXPECT_EQ(input.m_wDirection, 0);
  EXPECT_EQ(input.m_wButton, 0);
}

// Each id keeps its own present flag and retry count: a missing joystick 0 does not stop
// joystick 1 from being read every frame.
TEST_F(KeyConfigLayoutTest, MissingJoystickDoesNotHoldUpTheOthers) {
  g_KeyConfig.nJoysticks = 2;
  SetEntry(0, 1, kJoyAxisLeft);
  SetEntry(4, 0, plat::JOY_BUTTON1);
  Plug(1, 0, kAxisCentre);
  // The five frames lie well within the retry wait of joystick 0, so a wait shared by the ids
  // would leave the direction at 0 here.
  for (int nFrame = 0; nFrame < 5; ++nFrame) {
    PollJoysticks(input, 1, 60);
    EXPECT_EQ(input.m_wDirection, 1) << nFrame;
  }
  EXPECT_EQ(input.m_bJoyPresent[0], 0);
  EXPECT_EQ(input.m_bJoyPresent[1], 1);
}

TEST_F(KeyConfigLayoutTest, JoystickCountIsClampedToSixteenIds) {
  // LoadKeyConfig takes this count from the file unchecked, so the reader itself has to bound it:
  // INT_MAX is treated as 16, that is ids 0 to 15.
  g_KeyConfig.nJoysticks = INT_MAX;
  SetEntry(0, 15, kJoyAxisLeft);
  SetEntry(1, 16, kJoyAxisRight);
  SetEntry(2, 15, kJoyAxisUp);
  Plug(15, 0, 0);
  PollJoysticks(input, 1, 60);
  EXPECT_EQ(input.m_wDirection, 5);

  SetEntry(0, 8, 0);  // left: a keyboard key that is never down
  // The last valid joystick is held right, so an entry for device 16 that was bent to id 15 would
  // show up as 2.
  Plug(15, 65535, kAxisCentre);
  PollJoysticks(input, 1, 60);
  EXPECT_EQ(input.m_wDirection, 0);  // device 16 names no joystick
}

TEST_F(KeyConfigLayoutTest, NoPlayerReadsNothing) {
  Hold({plat::VK_LEFT});
  input.m_wDirection = 0x40;
  // The result 1 says that this layout is in force, not that something was read; with no player
  // the words are left as they were.
  EXPECT_EQ(PollJoysticks(input, 0, 60), 1);
  EXPECT_EQ(input.m_wDirection, 0x40);
}

// --- The key configuration file ---------------------------------------------------------------

// The 108-byte image of a table, little-endian.
std::string KeyConfigBytes(const KEYCONFIG& config) {
  std::string bytes;
  // Shifting out the low byte first makes the image independent of the byte order of the machine
  // and of padding in the structs.
  const auto put = [&bytes](std::uint32_t nValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i) bytes.push_back(static_cast<char>(nValue >> (8 * i)));
  };
  // An entry takes 4 + 2 + 2 = 8 bytes, so twelve of them fill 96, and the three ints at the end
  // bring the image to 108.
  for (const KEYCONFIGENTRY& entry : config.Entries) {
    put(static_cast<std::uint32_t>(entry.nDevice), 4);
    put(entry.wCode, 2);
    put(entry.wUnused, 2);
  }
  put(static_cast<std::uint32_t>(config.nEntries), 4);
  put(static_cast<std::uint32_t>(config.nJoysticks), 4);
  put(static_cast<std::uint32_t>(config.bEnabled), 4);
  return bytes;
}

bool SameConfig(const KEYCONFIG& a, const KEYCONFIG& b) { return KeyConfigBytes(a) == KeyConfigBytes(b); }

class KeyConfigFileTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) const {
    // Binary mode keeps bytes that look like line ends unchanged. The temporary stream is closed
    // at the end of the statement, so the data is in the file before the caller loads it.
    std::ofstream(scratch.Os("KeyConfig.dat"), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return scratch.Program("KeyConfig.dat");
  }
  apptest::ScratchFolder scratch;
};

TEST_F(KeyConfigFileTest, DefaultTable) {
  KEYCONFIG config;
  SetDefaultKeyConfig(config);
  // The order is left, right, up, down, which is not the numeric order of the key codes, followed
  // by buttons 1 to 8.
  const std::uint16_t kCodes[] = {0x25, 0x27, 0x26, 0x28, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
  for (int k = 0; k < kKeyConfigEntries; ++k) {
    EXPECT_EQ(config.Entries[static_cast<std::size_t>(k)].nDevice, 8) << k;
    EXPECT_EQ(config.Entries[static_cast<std::size_t>(k)].wCode, kCodes[k]) << k;
  }
  EXPECT_EQ(config.nEntries, 12);
  EXPECT_EQ(config.nJoysticks, 1);
  EXPECT_EQ(config.bEnabled, 0);
}

TEST_F(KeyConfigFileTest, ReadsTheWholeFileAndNoMore) {
  KEYCONFIG expected;
  // The entries all differ, so a field read from the wrong offset shows. The odd values after the
  // loop, -2 and 0x01020304, must arrive unchanged, since loading does not check ranges.
  for (int k = 0; k < kKeyConfigEntries; ++k) {
    expected.Entries[static_cast<std::size_t>(k)] =
        KEYCONFIGENTRY{k % 3 == 0 ? 8 : k, static_cast<std::uint16_t>(0x1234 + k), static_cast<std::uint16_t>(k)};
  }
  expected.nEntries = 9;
  expected.nJoysticks = -2;
  expected.bEnabled = 0x01020304;
  KEYCONFIG config;
  ASSERT_EQ(LoadKeyConfig(Write(KeyConfigBytes(expected) + std::string(40, '\x7F')).c_str(), config), 1);
  EXPECT_TRUE(SameConfig(config, expected));
}

TEST_F(KeyConfigFileTest, ShortFileFillsOnlyTheStart) {
  KEYCONFIG source;
  SetDefaultKeyConfig(source);
  source.Entries[0] = KEYCONFIGENTRY{0, kJoyAxisLeft, 0};
  source.Entries[1] = KEYCONFIGENTRY{0x00050003, 0x41, 0};
  source.bEnabled = 1;
  // The two bytes left for entry 1 are 03 00, the low half of 0x00050003. Laid over a zero field
  // they give device 3, and the 5 is not reached.
  const std::string bytes = KeyConfigBytes(source).substr(0, 10);  // entry 0, half of entry 1's device

  KEYCONFIG config;  // zero, as at start-up
  ASSERT_EQ(LoadKeyConfig(Write(bytes).c_str(), config), 1);
  KEYCONFIG expected;
  expected.Entries[0] = source.Entries[0];
  expected.Entries[1].nDevice = 3;
  EXPECT_TRUE(SameConfig(config, expected));
  EXPECT_EQ(config.bEnabled, 0);  // so the fixed layout is read

  SetDefaultKeyConfig(config);  // what the file does not reach keeps its value
  // An empty file counts as read and returns 1, whereas a missing one returns 0; in both cases the
  // defaults set beforehand stay.
  ASSERT_EQ(LoadKeyConfig(Write("").c_str(), config), 1);
  KEYCONFIG defaults;
  SetDefaultKeyConfig(defaults);
  EXPECT_TRUE(SameConfig(config, defaults));
}

TEST_F(KeyConfigFileTest, MissingFileLeavesTheTable) {
  KEYCONFIG config;
  SetDefaultKeyConfig(config);
  EXPECT_EQ(LoadKeyConfig(scratch.Program("KeyConfig.dat").c_str(), config), 0);
  KEYCONFIG defaults;
  SetDefaultKeyConfig(defaults);
  EXPECT_TRUE(SameConfig(config, defaults));
}

// --- Direction code, histories, repeat and one-shot ----------------------------------------------

TEST(DirectionToNumpad, LeftBeforeRightUpBeforeDown) {
  // Indexed by the direction word. Of an opposite pair the first one wins: 3 gives 4 as left alone
  // does, and 15 gives 1 as up-left does. The fixed layout differs here, as its code for 3 and 12
  // is 5.
  const int kCodes[16] = {5, 4, 6, 4, 2, 1, 3, 1, 8, 7, 9, 7, 2, 1, 3, 1};
  for (unsigned w = 0; w < 16; ++w) EXPECT_EQ(DirectionToNumpad(w), kCodes[w]) << w;
}

TEST_F(KeyInputTest, HistoryWordsOfEarlierFrames) {
  // Runs of direction words (value, frames), 40 runs: the ring keeps the newest 32.
  std::vector<std::uint16_t> frames;
  // Odd runs are 0 and even ones at least 1, so neighbours differ and cannot merge into one run.
  // The lengths go 1, 2, 3, 4 and start again.
  for (int nRun = 0; nRun < 40; ++nRun) {
    for (int i = 0; i < 1 + nRun % 4; ++i) frames.push_back(static_cast<std::uint16_t>(nRun % 2 ? 0 : 1 + nRun % 15));
  }
  for (std::uint16_t w : frames) {
    input.m_wDirection = w;
    // Changes on the same frames as the direction but with other values, so a mix-up of the two
    // histories would show.
    input.m_wButton = static_cast<std::uint16_t>(w ^ 0xFF);
    input.RecordHistory();
  }
  // The newest 32 runs cover the frames of runs 8..39.
  int nCovered = 0;
  // Thirty-two runs are eight groups of 1 + 2 + 3 + 4 frames, 80 in all. The oldest frame asked
  // for, k = 79, is then index 20 of 100, the first frame of run 8.
  for (int nRun = 8; nRun < 40; ++nRun) nCovered += 1 + nRun % 4;
  for (int k = 0; k < nCovered; ++k) {
    const std::uint16_t w = frames[frames.size() - 1 - static_cast<std::size_t>(k)];
    ASSERT_EQ(input.GetHistoryWord(0, k), w) << k;
    ASSERT_EQ(input.GetHistoryWord(1, k), static_cast<std::uint16_t>(w ^ 0xFF)) << k;
  }
}

TEST_F(KeyInputTest, FreshPressIsNotInThePreviousFrame) {
  input.m_wButton = 0;
  input.RecordHistory();
  input.m_wButton = 1;
  input.RecordHistory();
  // Index 0 is the frame just recorded and index 1 the one before; a button is freshly pressed
  // when its bit is in the first and not in the second.
  EXPECT_EQ(input.GetHistoryWord(1, 0), 1);
  EXPECT_EQ(input.GetHistoryWord(1, 1) & 1, 0);
}

TEST_F(KeyInputTest, RunLengthsStopAtTheLargestInt) {
  // Both planted runs match what an idle input records, so the three calls lengthen them instead
  // of starting new ones. The first call reaches INT_MAX and the others must stop there, since one
  // more would overflow a signed int.
  input.m_WordHistory[0][0] = WORDHISTORY{0, INT_MAX - 1};
  input.m_DirHistory.At(0).At(0) = KEYHISTORY{1, INT_MAX - 1};
  for (int i = 0; i < 3; ++i) {
    input.RecordHistory();
    input.RecordKeyHistories();
  }
  EXPECT_EQ(input.m_WordHistory[0][0].nFrames, INT_MAX);
  EXPECT_EQ(input.m_nHistoryPos[0], 0);
  EXPECT_EQ(input.m_DirHistory.At(0).At(0).nFrames, INT_MAX);
}

TEST_F(KeyInputTest, KeyHistoriesRecordRunsNewestFirst) {
  const std::uint16_t kDirections[] = {1, 1, 1, 5, 5};  // left three frames, then up-left two
  for (std::uint16_t w : kDirections) {
    input.m_wDirection = w;
    // Buttons 2 and 8 go down together, then button 8 is released while button 2 stays held, which
    // splits the run of one and not of the other.
    input.m_wButton = static_cast<std::uint16_t>(w == 1 ? 0x82 : 0x02);
    input.RecordKeyHistories();
  }
  const auto run = [](const cArray<KEYHISTORY>& h, int i) { return std::pair(h.At(i).bPressed, h.At(i).nFrames); };
  // The row for left means left alone, so adding up ends its run after three frames, while the row
  // for any direction runs on through all five.
  EXPECT_EQ(run(input.m_DirHistory.At(1), 0), std::pair(0, 2));  // left alone
  EXPECT_EQ(run(input.m_DirHistory.At(1), 1), std::pair(1, 3));
  EXPECT_EQ(run(input.m_DirHistory.At(1), 2), std::pair(0, 0));  // the initial run
  EXPECT_EQ(run(input.m_DirHistory.At(5), 0), std::pair(1, 2));  // up-left
  EXPECT_EQ(run(input.m_DirHistory.At(9), 0), std::pair(1, 5));  // any direction
  EXPECT_EQ(run(input.m_DirHistory.At(0), 0), std::pair(0, 5));  // no direction
  EXPECT_EQ(run(input.m_ButtonHistory.At(2), 0), std::pair(1, 5));  // button 2
  EXPECT_EQ(run(input.m_ButtonHistory.At(8), 0), std::pair(0, 2));  // button 8
  EXPECT_EQ(run(input.m_ButtonHistory.At(8), 1), std::pair(1, 3));
  EXPECT_EQ(run(input.m_ButtonHistory.At(0), 0), std::pair(0, 5));  // no button
  for (const auto& h : input.m_DirHistory) EXPECT_EQ(h.size(), 32u);
}

TEST_F(KeyInputTest, ResetKeyHistoriesGivesThirtyTwoEmptyRuns) {
  // Leaves recorded runs behind in the tables, so that the zeros found afterwards are the work of
  // the reset.
  for (int i = 0; i < 50; ++i) {
    input.m_wDirection = static_cast<std::uint16_t>(i % 16);
    input.m_wButton = static_cast<std::uint16_t>(i * 37);
    input.RecordKeyHistories();
  }
  input.ResetKeyHistories();
  ASSERT_EQ(input.m_DirHistory.size(), 10u);
  ASSERT_EQ(input.m_ButtonHistory.size(), 9u);
  for (const auto* table : {&input.m_DirHistory, &input.m_ButtonHistory}) {
    for (const auto& h : *table) {
      ASSERT_EQ(h.size(), 32u);
      for (const KEYHISTORY& r : h) EXPECT_TRUE(r.bPressed == 0 && r.nFrames == 0);
    }
  }
}

// Runs the repeat filter over a sequence of held directions; the frames on which each passed.
std::vector<std::uint16_t> Repeat(cKeyInput& input, const std::vector<std::uint16_t>& held) {
  std::vector<std::uint16_t> passed;
  for (std::uint16_t w : held) {
    // The held word has to be set again before every call, because UpdateRepeat overwrites
    // m_wDirection with the bits it lets through.
    input.m_wDirection = w;
    input.UpdateRepeat();
    passed.push_back(input.m_wDirection);
  }
  return passed;
}

std::vector<int> FramesWith(const std::vector<std::uint16_t>& words, std::uint16_t wBit) {
  std::vector<int> frames;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] & wBit) frames.push_back(static_cast<int>(i));
  }
  return frames;
}

TEST_F(KeyInputTest, RepeatPassesAHeldDirectionOnFrames0_18_24_30) {
  const auto passed = Repeat(input, std::vector<std::uint16_t>(31, 2));
  EXPECT_EQ(FramesWith(passed, 2), (std::vector<int>{0, 18, 24, 30}));
}

TEST_F(KeyInputTest, RepeatCountsEachAxisApartAndPassesAChangeAtOnce) {
  std::vector<std::uint16_t> held(10, 1);     // left from frame 0
  held.insert(held.end(), 12, 1 | 4);          // up joins on frame 10
  held.insert(held.end(), 3, 2 | 4);           // right instead of left on frame 22
  // Left passes on frame 0 and again on 18. Up starts its own count on frame 10 and would be due
  // again on 28, after the 25 frames are over. Right replaces left on frame 22 and passes at once,
  // without making up pass again.
  const auto passed = Repeat(input, held);
  EXPECT_EQ(FramesWith(passed, 1), (std::vector<int>{0, 18}));
  EXPECT_EQ(FramesWith(passed, 4), (std::vector<int>{10}));
  EXPECT_EQ(FramesWith(passed, 2), (std::vector<int>{22}));
  // One hex digit for a call, newest lowest: frame 21 held left and up, 5, and frames 22 to 24
  // held right and up, 6.
  EXPECT_EQ(input.m_wDirTrail, 0x5666);  // the last four calls, unfiltered
}

// Runs the one-shot filter over a sequence of held button words.
std::vector<std::uint16_t> OneShot(cKeyInput& input, const std::vector<std::uint16_t>& held, int nMask) {
  std::vector<std::uint16_t> passed;
  for (std::uint16_t w : held) {
    input.m_wButton = w;
    input.UpdateButtons(nMask);
    passed.push_back(input.m_wButton);
  }
  return passed;
}

TEST_F(KeyInputTest, OneShotButtons) {
  struct Case {
    const char* szName;
    int nMask;
    std::vector<std::uint16_t> held, passed;
  };
  // A press passes only if no watched button was down on the frame before, so in the second case
  // button 2 is swallowed even after button 1 is let go. Mask 0 watches all buttons. Mask 3
  // watches buttons 1 and 2, so in the last case button 3 passes while held and does not block the
  // press of button 2.
  const Case cases[] = {
      {"held ten frames", 0, std::vector<std::uint16_t>(10, 1), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"second while the first is held", 0, {1, 1, 3, 3, 2, 2}, {1, 0, 0, 0, 0, 0}},
      {"pressed together", 0, {5, 5, 0, 4}, {5, 0, 0, 4}},
      {"released in between", 0, {2, 0, 2, 0, 0x80}, {2, 0, 2, 0, 0x80}},
      {"unwatched pass as read", 3, {4 | 1, 4 | 1, 4, 4 | 2}, {4 | 1, 4, 4, 4 | 2}},
  };
  for (const Case& c : cases) {
    // The filter remembers the buttons of the last call. With a shared record, button 1 held at
    // the end of the first case would swallow the press that opens the second.
    cKeyInput fresh;
    EXPECT_EQ(OneShot(fresh, c.held, c.nMask), c.passed) << c.szName;
  }
}

}  // namespace
