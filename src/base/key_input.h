// The players' input: one cKeyInput record per player, filled once per frame from a joystick and
// the keyboard in the fixed layout or through the key configuration "user_data\KeyConfig.dat".
//
// Direction word: 1 left, 2 right, 4 up, 8 down. Button word: bit i is game button i + 1.
// Direction code: 5 + dx + 3 dy (1 up-left, 2 up, 3 up-right, 4 left, 5 none, ... 9 down-right).
#pragma once
#include <array>
#include <cstdint>
#include "base/checked_array.h"
#include "platform/input/joystick.h"

// One run of a word in a ring.
struct WORDHISTORY {
  std::uint16_t wWord = 0;
  int nFrames = 0;  // at most 2147483647
};

// One run of one key's state.
struct KEYHISTORY {
  int bPressed = 0;
  int nFrames = 0;  // at most 2147483647
};

inline constexpr int kHistoryRingSize = 32;
inline constexpr int kKeyHistorySize = 32;
// Direction histories: 0 none (word 0), 1 left, 2 right, 3 up, 4 down alone, 5 up-left (5),
// 6 down-left (9), 7 up-right (6), 8 down-right (10), 9 any direction. Button histories: 0 none,
// 1..8 button 1..8.
inline constexpr int kDirHistoryCount = 10;
inline constexpr int kButtonHistoryCount = 9;

class cKeyInput {
 public:
  cKeyInput();

  void SetRepeat(unsigned nDelay, unsigned nInterval);
  // Game button i is pressed by the joystick buttons 1 << i.
  void SetDefaultButtonMap();
  void ClearDirection();  // word 0, code 5
  void ClearButtons();
  void ClearHistory();   // both rings zeroed, positions 0
  void RecordHistory();  // this frame's two words into the rings
  // The word of ring nRing (0 direction, 1 buttons) nFramesAgo frames ago (0 = this frame).
  std::uint16_t GetHistoryWord(int nRing, int nFramesAgo) const;
  void ResetKeyHistories();   // every history 32 runs {0, 0}
  void RecordKeyHistories();  // this frame's state of the nineteen keys
  // One key: pressed is (wWord & wValue) != 0 in mode 1, wWord == wValue in mode 0.
  static void UpdateKeyHistory(cArray<KEYHISTORY>& history, std::uint16_t wWord, std::uint16_t wValue, int nMode);
  // Menu auto-repeat: a held direction passes on its first call, then only once it has been held
  // for the delay and at every interval after; horizontal and vertical are counted apart.
  void UpdateRepeat();
  // Menu one-shot buttons (nMask 0 = all eight): a press passes on its first frame only, and no
  // watched button passes again until all of them have been released.
  void UpdateButtons(int nMask);

  std::uint16_t m_wDirection = 0;
  std::uint16_t m_wButton = 0;
  // The direction words of the last four UpdateRepeat calls, before filtering, newest in the low
  // four bits.
  std::uint16_t m_wDirTrail = 0;
  std::array<std::array<WORDHISTORY, kHistoryRingSize>, 2> m_WordHistory{};  // 0 direction, 1 buttons
  std::array<int, 2> m_nHistoryPos{};  // the newest run of each ring
  cArray<cArray<KEYHISTORY>> m_DirHistory;     // newest run first
  cArray<cArray<KEYHISTORY>> m_ButtonHistory;  // newest run first
  int m_nDirCode = 0;
  unsigned m_nRepeatCountX = 0;
  unsigned m_nRepeatCountY = 0;
  unsigned m_nRepeatDelay = 0;
  unsigned m_nRepeatInterval = 0;
  int m_bButtonLatch = 0;
  std::array<std::uint16_t, 8> m_wJoyButtonMap{};  // joystick buttons that press game button i
  // Per joystick id: the last poll succeeded; frames to wait before a failed one is polled again.
  std::array<int, plat::kMaxJoysticks> m_bJoyPresent{};
  std::array<int, plat::kMaxJoysticks> m_nJoyRetry{};
};

// The input table: entry 0 is the first player.
extern cArray<cKeyInput> g_KeyInput;

// The direction code of a direction word, left before right and up before down.
int DirectionToNumpad(unsigned wDirection);

// Key configuration: 12 entries (0 left, 1 right, 2 up, 3 down, 4..11 buttons 1 to 8).
inline constexpr int kKeyDeviceKeyboard = 8;  // any other device: a joystick id
inline constexpr int kKeyConfigEntries = 12;
inline constexpr int kKeyConfigFileSize = 108;
// Joystick axis codes of an entry.
inline constexpr std::uint16_t kJoyAxisLeft = 256;
inline constexpr std::uint16_t kJoyAxisRight = 512;
inline constexpr std::uint16_t kJoyAxisUp = 1024;
inline constexpr std::uint16_t kJoyAxisDown = 2048;

struct KEYCONFIGENTRY {
  int nDevice = 0;
  std::uint16_t wCode = 0;  // a virtual-key code, a joystick axis code or joystick button bits
  std::uint16_t wUnused = 0;
};

// In memory the 108 bytes of the file.
struct KEYCONFIG {
  std::array<KEYCONFIGENTRY, kKeyConfigEntries> Entries{};
  int nEntries = 0;    // entries in use
  int nJoysticks = 0;  // joysticks polled, ids 0 to nJoysticks - 1 (at most 16 are)
  int bEnabled = 0;    // 0: the fixed layout is read; otherwise this table
};
static_assert(sizeof(KEYCONFIG) == kKeyConfigFileSize);

// Zero until the game initialisation loads the file or the defaults.
extern KEYCONFIG g_KeyConfig;

// Reads up to 108 bytes of the file (little-endian) over the start of the table; what a short
// file does not reach keeps its value. 0 when the file cannot be opened.
int LoadKeyConfig(const char* szPath, KEYCONFIG& config);
// The arrow keys and Z X C V A S D F on the keyboard, 12 entries, 1 joystick, switch off.
void SetDefaultKeyConfig(KEYCONFIG& config);

// Whether the axis code (kJoyAxis...) is held in the joystick state.
bool TestJoystickAxis(const plat::JOYINFOEX& joy, unsigned wCode);

// The fixed layout (the joystick nJoyId, the arrow keys and Z X C V A S D F; nFlags bit 0 the
// joystick, bit 1 the keyboard); a joystick direction or button word wins over the keyboard's.
// 0 when g_KeyConfig's switch is on (nothing done). A failed joystick waits 2 x nRetry frames.
int PollJoystick(cKeyInput& input, int nJoyId, int nFlags, int nRetry);
// Through g_KeyConfig; 0 when its switch is off (nothing done). The table holds one player's
// entries, so players after the first are not read.
int PollJoysticks(cKeyInput& input, int nPlayers, int nRetry);
