/*
 * Turns joystick and keyboard state into a direction word, a button word and a direction code per
 * player record, then derives histories and menu filters from them. g_KeyConfig.bEnabled picks the
 * reader: PollJoystick works while it is 0, PollJoysticks otherwise, and the one not chosen
 * returns 0 without touching the record. RecordHistory and RecordKeyHistories store the words as
 * run lengths. UpdateRepeat and UpdateButtons clear bits in those same words, so the order of
 * calls decides whether the histories hold raw or filtered input.
 */
#include "base/key_input.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include "platform/fs/files.h"
#include "platform/input/keyboard.h"

cArray<cKeyInput> g_KeyInput(1);
KEYCONFIG g_KeyConfig;

namespace {

constexpr std::uint16_t kDirLeft = 1;
constexpr std::uint16_t kDirRight = 2;
constexpr std::uint16_t kDirUp = 4;
constexpr std::uint16_t kDirDown = 8;
constexpr std::uint16_t kDirX = kDirLeft | kDirRight;
constexpr std::uint16_t kDirY = kDirUp | kDirDown;

// Positions 10001 to 55534 count as centred.
constexpr int kAxisLow = 10000;   // at or below: left / up
constexpr int kAxisHigh = 55535;  // at or above: right / down

// What the nineteen key histories record: the value and how it is matched (0 exact, 1 any bit).
struct KeyHistoryRule {
  std::uint16_t wValue;
  int nMode;
};
// Mode 0 keeps rows 1 to 8 apart: word 5 (left and up) presses row 5 but neither row 1 nor row 3.
// Row 9 tests all four bits in mode 1, so it is pressed as well.
constexpr KeyHistoryRule kDirHistoryRules[kDirHistoryCount] = {
    {0, 0}, {1, 0}, {2, 0}, {4, 0}, {8, 0}, {5, 0}, {9, 0}, {6, 0}, {10, 0}, {15, 1},
};

// Stops at INT_MAX because signed overflow is undefined, and GetHistoryWord subtracts these
// lengths.
void IncrementRun(int& nFrames) {
  if (nFrames != INT_MAX) ++nFrames;
}

cArray<cArray<KEYHISTORY>> EmptyHistories(int nCount) {
  return cArray<cArray<KEYHISTORY>>(static_cast<std::size_t>(nCount), cArray<KEYHISTORY>(kKeyHistorySize));
}

// The top bit of the 16-bit result means the key is held now, which makes the signed value
// negative.
bool IsKeyDown(int nVirtualKey) { return plat::GetAsyncKeyState(nVirtualKey) < 0; }

// Polls joystick nJoyId into joy unless it failed lately. A failure makes the id wait 2 x nRetry
// frames; each id keeps its own state.
bool PollJoystickId(cKeyInput& input, int nJoyId, int nRetry, plat::JOYINFOEX& joy) {
  if (nJoyId < 0 || nJoyId >= static_cast<int>(plat::kMaxJoysticks)) return false;
  int& bPresent = input.m_bJoyPresent[static_cast<std::size_t>(nJoyId)];
  int& nWait = input.m_nJoyRetry[static_cast<std::size_t>(nJoyId)];
  // With nRetry 3 a failure sets nWait to 6: the next six calls count it down and return false,
  // and the seventh polls again. A new record starts with a wait of 0, so its first call polls at
  // once.
  if (bPresent != 1 && nWait > 0) {
    --nWait;
    return false;
  }
  joy = plat::JOYINFOEX{};
  joy.dwFlags = plat::JOY_RETURNX | plat::JOY_RETURNY | plat::JOY_RETURNBUTTONS;
  if (plat::joyGetPosEx(static_cast<plat::UINT>(nJoyId), &joy) == plat::JOYERR_NOERROR) {
    bPresent = 1;
    return true;
  }
  bPresent = 0;
  nWait = 2 * nRetry;
  return false;
}

// The fixed layout's keyboard direction: arrows add their bit and code step.
void ReadKeyboardDirection(cKeyInput& input) {
  struct ArrowKey {
    int nVirtualKey;
    std::uint16_t wBit;
    int nStep;
  };
  static constexpr ArrowKey kArrows[] = {
      {plat::VK_LEFT, kDirLeft, -1}, {plat::VK_RIGHT, kDirRight, 1}, {plat::VK_UP, kDirUp, -3}, {plat::VK_DOWN, kDirDown, 3}};
  // Opposite arrows do not exclude each other here: left and right together give word 3 and code 5
  // - 1 + 1 = 5.
  input.m_wDirection = 0;
  input.m_nDirCode = 5;
  for (const ArrowKey& key : kArrows) {
    if (!IsKeyDown(key.nVirtualKey)) continue;
    input.m_wDirection |= key.wBit;
    input.m_nDirCode += key.nStep;
  }
}

void ReadKeyboardButtons(cKeyInput& input) {
  static constexpr int kButtonKeys[8] = {'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
  input.m_wButton = 0;
  for (int i = 0; i < 8; ++i) {
    if (IsKeyDown(kButtonKeys[i])) input.m_wButton |= static_cast<std::uint16_t>(1u << i);
  }
}

// The horizontal axis assigns the word and code and the vertical one adjusts them, so this order
// matters: left gives code 4, and up then makes it 4 - 3 = 1.
void ReadJoystickDirection(cKeyInput& input, const plat::JOYINFOEX& joy) {
  input.m_wDirection = 0;
  input.m_nDirCode = 5;
  if (joy.dwXpos <= kAxisLow) {
    input.m_wDirection = kDirLeft;
    input.m_nDirCode = 4;
  } else if (joy.dwXpos >= kAxisHigh) {
    input.m_wDirection = kDirRight;
    input.m_nDirCode = 6;
  }
  if (joy.dwYpos <= kAxisLow) {
    input.m_wDirection |= kDirUp;
    input.m_nDirCode -= 3;
  } else if (joy.dwYpos >= kAxisHigh) {
    input.m_wDirection |= kDirDown;
    input.m_nDirCode += 3;
  }
}

void ReadJoystickButtons(cKeyInput& input, const plat::JOYINFOEX& joy) {
  input.m_wButton = 0;
  for (std::size_t i = 0; i < input.m_wJoyButtonMap.size(); ++i) {
    // A map entry is a mask: any one of its joystick buttons presses game button i, and an entry
    // of 0 is never pressed.
    if (joy.dwButtons & input.m_wJoyButtonMap[i]) input.m_wButton |= static_cast<std::uint16_t>(1u << i);
  }
}

// The joysticks of the key configuration polled this frame.
struct PolledJoysticks {
  std::array<plat::JOYINFOEX, plat::kMaxJoysticks> State{};
  std::array<bool, plat::kMaxJoysticks> bPolled{};
  int nCount = 0;  // ids 0 to nCount - 1 are configured
};

bool IsEntryDown(const KEYCONFIGENTRY& entry, const PolledJoysticks& joys, bool bTestAxes) {
  // The keyboard's device number 8 is tested before the joystick range, so it means the keyboard
  // even when more than eight joysticks are configured.
  if (entry.nDevice == kKeyDeviceKeyboard) return IsKeyDown(entry.wCode);
  if (entry.nDevice < 0 || entry.nDevice >= joys.nCount) return false;
  const auto nId = static_cast<std::size_t>(entry.nDevice);
  if (!joys.bPolled[nId]) return false;
  const plat::JOYINFOEX& joy = joys.State[nId];
  // Axis codes share their bits with joystick buttons. For a direction entry, code 256 matches
  // either the left axis or button bit 8; button entries pass bTestAxes false and match the button
  // bit alone.
  return (bTestAxes && TestJoystickAxis(joy, entry.wCode)) || (joy.dwButtons & entry.wCode) != 0;
}

// The file's little-endian bytes of the table and back.
void PutInt(unsigned char* p, std::uint32_t nValue, int nBytes) {
  // Shifting instead of copying memory keeps the file's byte order the same on every host.
  for (int i = 0; i < nBytes; ++i) p[i] = static_cast<unsigned char>(nValue >> (8 * i));
}

std::uint32_t GetInt(const unsigned char* p, int nBytes) {
  std::uint32_t nValue = 0;
  for (int i = 0; i < nBytes; ++i) nValue |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return nValue;
}

// Twelve entries of 8 bytes fill offsets 0 to 95; the three counts follow at 96, 100 and 104 and
// end at byte 108. DecodeKeyConfig must mirror any change here.
void EncodeKeyConfig(const KEYCONFIG& config, unsigned char* pBytes) {
  for (int k = 0; k < kKeyConfigEntries; ++k) {
    const KEYCONFIGENTRY& entry = config.Entries[static_cast<std::size_t>(k)];
    PutInt(pBytes + 8 * k, static_cast<std::uint32_t>(entry.nDevice), 4);
    PutInt(pBytes + 8 * k + 4, entry.wCode, 2);
    PutInt(pBytes + 8 * k + 6, entry.wUnused, 2);
  }
  PutInt(pBytes + 96, static_cast<std::uint32_t>(config.nEntries), 4);
  PutInt(pBytes + 100, static_cast<std::uint32_t>(config.nJoysticks), 4);
  PutInt(pBytes + 104, static_cast<std::uint32_t>(config.bEnabled), 4);
}

// Values are taken as the file holds them, without range checks; PollJoysticks clamps nJoysticks
// and bounds its loop over nEntries.
void DecodeKeyConfig(const unsigned char* pBytes, KEYCONFIG& config) {
  for (int k = 0; k < kKeyConfigEntries; ++k) {
    KEYCONFIGENTRY& entry = config.Entries[static_cast<std::size_t>(k)];
    entry.nDevice = static_cast<int>(GetInt(pBytes + 8 * k, 4));
    entry.wCode = static_cast<std::uint16_t>(GetInt(pBytes + 8 * k + 4, 2));
    entry.wUnused = static_cast<std::uint16_t>(GetInt(pBytes + 8 * k + 6, 2));
  }
  config.nEntries = static_cast<int>(GetInt(pBytes + 96, 4));
  config.nJoysticks = static_cast<int>(GetInt(pBytes + 100, 4));
  config.bEnabled = static_cast<int>(GetInt(pBytes + 104, 4));
}

}  // namespace

// Both tables start at full size because UpdateKeyHistory needs an existing newest run to compare
// with.
cKeyInput::cKeyInput()
    : m_DirHistory(EmptyHistories(kDirHistoryCount)), m_ButtonHistory(EmptyHistories(kButtonHistoryCount)) {}

void cKeyInput::SetRepeat(unsigned nDelay, unsigned nInterval) {
  m_nRepeatDelay = nDelay;
  m_nRepeatInterval = nInterval;
}

void cKeyInput::SetDefaultButtonMap() {
  for (std::size_t i = 0; i < m_wJoyButtonMap.size(); ++i) m_wJoyButtonMap[i] = static_cast<std::uint16_t>(1u << i);
}

void cKeyInput::ClearDirection() {
  m_wDirection = 0;
  m_nDirCode = 5;
}

void cKeyInput::ClearButtons() { m_wButton = 0; }

void cKeyInput::ClearHistory() {
  // After this a first recorded word of 0 extends the zero run at position 0, while any other word
  // starts a run at position 1.
  m_WordHistory = {};
  m_nHistoryPos = {};
}

void cKeyInput::RecordHistory() {
  const std::uint16_t wWords[2] = {m_wDirection, m_wButton};
  for (std::size_t n = 0; n < 2; ++n) {
    auto& ring = m_WordHistory[n];
    int& nPos = m_nHistoryPos[n];
    WORDHISTORY& newest = ring[static_cast<std::size_t>(nPos)];
    if (newest.wWord == wWords[n]) {
      IncrementRun(newest.nFrames);
      continue;
    }
    // Moving on wraps from 31 to 0, so once the ring is full the new run overwrites the oldest.
    nPos = (nPos + 1) % kHistoryRingSize;
    ring[static_cast<std::size_t>(nPos)] = WORDHISTORY{wWords[n], 1};
  }
}

std::uint16_t cKeyInput::GetHistoryWord(int nRing, int nFramesAgo) const {
  const auto& ring = m_WordHistory[nRing == 0 ? 0 : 1];
  int nPos = m_nHistoryPos[nRing == 0 ? 0 : 1];
  // Counts this frame too, in a wider type so that adding 1 cannot overflow. With a newest run of
  // 3 frames and 10 before it, 3 frames ago gives 4; the newest run takes 3 of them, and the
  // remaining 1 falls in the older run.
  long long nRemaining = static_cast<long long>(nFramesAgo) + 1;
  for (int i = 0; i < kHistoryRingSize; ++i) {
    const WORDHISTORY& run = ring[static_cast<std::size_t>(nPos)];
    if (nRemaining <= run.nFrames) break;
    nRemaining -= run.nFrames;
    nPos = (nPos + kHistoryRingSize - 1) % kHistoryRingSize;
  }
  return ring[static_cast<std::size_t>(nPos)].wWord;
}

void cKeyInput::ResetKeyHistories() {
  m_DirHistory = EmptyHistories(kDirHistoryCount);
  m_ButtonHistory = EmptyHistories(kButtonHistoryCount);
}

void cKeyInput::RecordKeyHistories() {
  for (int i = 0; i < kDirHistoryCount; ++i) {
    UpdateKeyHistory(m_DirHistory.At(i), m_wDirection, kDirHistoryRules[i].wValue, kDirHistoryRules[i].nMode);
  }
  UpdateKeyHistory(m_ButtonHistory.At(0), m_wButton, 0, 0);
  for (int i = 1; i < kButtonHistoryCount; ++i) {
    // Unlike the single directions, each button is tested by its own bit, so buttons held together
    // are all recorded as pressed.
    UpdateKeyHistory(m_ButtonHistory.At(i), m_wButton, static_cast<std::uint16_t>(1u << (i - 1)), 1);
  }
}

void cKeyInput::UpdateKeyHistory(cArray<KEYHISTORY>& history, std::uint16_t wWord, std::uint16_t wValue, int nMode) {
  const int bPressed = (nMode == 1 ? (wWord & wValue) != 0 : wWord == wValue) ? 1 : 0;
  KEYHISTORY& newest = history.At(0);
  if (newest.bPressed == bPressed) {
    IncrementRun(newest.nFrames);
    return;
  }
  // Dropping the oldest run before inserting keeps the length fixed and avoids growing the vector.
  // The insertion shifts the elements, so newest must not be used for the old run afterwards.
  history.pop_back();
  history.insert(history.begin(), KEYHISTORY{bPressed, 1});
}

void cKeyInput::UpdateRepeat() {
  // The unfiltered word is saved before the filter clears bits. Comparing with a filtered word
  // would make a held direction look newly pressed on the next call.
  m_wDirTrail = static_cast<std::uint16_t>((m_wDirTrail << 4) | (m_wDirection & 0xF));
  const unsigned wPrevious = (m_wDirTrail >> 4) & 0xF;
  // An interval of 0 (SetRepeat not called) repeats on every frame after the delay.
  const unsigned nInterval = std::max(m_nRepeatInterval, 1u);
  // With delay 18 and interval 5, the first call sets the count to 0 and passes; counts 1 to 19
  // are blocked, then 20, 25 and 30 pass, since the count must reach the delay and also be a
  // multiple of the interval. A change on one axis restarts that axis alone. The direction code is
  // left unfiltered.
  const auto filter = [&](std::uint16_t wAxis, unsigned& nCount) {
    if ((m_wDirection & wAxis) != (wPrevious & wAxis)) {
      nCount = 0;
      return;
    }
    ++nCount;
    if (!(nCount >= m_nRepeatDelay && nCount % nInterval == 0)) m_wDirection &= static_cast<std::uint16_t>(~wAxis);
  };
  filter(kDirX, m_nRepeatCountX);
  filter(kDirY, m_nRepeatCountY);
}

// With mask 0, the words 1, 1, 3, 0, 2 come out as 1, 0, 0, 0, 2: the second button is swallowed
// in the third call because the first has not been released. Buttons outside the mask pass
// unchanged. The record has a single latch, shared by calls with different masks.
void cKeyInput::UpdateButtons(int nMask) {
  const unsigned wWatched = nMask == 0 ? 0xFFu : static_cast<unsigned>(nMask) & 0xFFu;
  const unsigned wRead = m_wButton;
  for (unsigned i = 0; i < 8; ++i) {
    const unsigned wBit = 1u << i;
    if (!(wWatched & wBit) || !(wRead & wBit)) continue;
    if (m_bButtonLatch == 1) {
      m_wButton &= static_cast<std::uint16_t>(~wBit);
    } else if (m_bButtonLatch == 0) {
      m_bButtonLatch = 1;
      // Returning here leaves the whole word as read, so watched buttons pressed in the same frame
      // all pass together.
      return;
    }
  }
  if (wRead & wWatched) {
    m_wButton &= static_cast<std::uint16_t>(~wWatched);
  } else {
    m_bButtonLatch = 0;
  }
}

// Word 6 (right and up) gives 5 + 1 - 3 = 3; word 3 (left and right) gives 4.
int DirectionToNumpad(unsigned wDirection) {
  int nCode = 5;
  if (wDirection & kDirLeft) {
    nCode -= 1;
  } else if (wDirection & kDirRight) {
    nCode += 1;
  }
  if (wDirection & kDirUp) {
    nCode -= 3;
  } else if (wDirection & kDirDown) {
    nCode += 3;
  }
  return nCode;
}

int LoadKeyConfig(const char* szPath, KEYCONFIG& config) {
  plat::UniqueFile file = plat::OpenFile(szPath, "rb");
  if (!file) return 0;
  unsigned char bytes[kKeyConfigFileSize];
  // Filling the buffer with the current table first is what lets a short file keep the rest: a
  // 96-byte file replaces the twelve entries and leaves the three counts alone.
  EncodeKeyConfig(config, bytes);
  std::fread(bytes, 1, sizeof(bytes), file.get());
  DecodeKeyConfig(bytes, config);
  return 1;
}

void SetDefaultKeyConfig(KEYCONFIG& config) {
  static constexpr std::uint16_t kCodes[kKeyConfigEntries] = {
      plat::VK_LEFT, plat::VK_RIGHT, plat::VK_UP, plat::VK_DOWN, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
  for (int k = 0; k < kKeyConfigEntries; ++k) {
    config.Entries[static_cast<std::size_t>(k)] = KEYCONFIGENTRY{kKeyDeviceKeyboard, kCodes[k], 0};
  }
  config.nEntries = kKeyConfigEntries;
  config.nJoysticks = 1;
  // With the switch at 0 PollJoystick reads its fixed layout; this table takes effect once
  // bEnabled is nonzero.
  config.bEnabled = 0;
}

bool TestJoystickAxis(const plat::JOYINFOEX& joy, unsigned wCode) {
  // The code is compared as a whole, so a combination such as 256 + 512 names no axis.
  switch (wCode) {
    case kJoyAxisLeft: return joy.dwXpos <= kAxisLow;
    case kJoyAxisRight: return joy.dwXpos >= kAxisHigh;
    case kJoyAxisUp: return joy.dwYpos <= kAxisLow;
    case kJoyAxisDown: return joy.dwYpos >= kAxisHigh;
    default: return false;
  }
}

int PollJoystick(cKeyInput& input, int nJoyId, int nFlags, int nRetry) {
  if (g_KeyConfig.bEnabled != 0) return 0;
  plat::JOYINFOEX joy;
  bool bJoyDirection = false;
  bool bJoyButtons = false;
  // The poll stands before the flag test so that the retry wait also counts down in frames that do
  // not use the joystick.
  if (PollJoystickId(input, nJoyId, nRetry, joy) && (nFlags & 1)) {
    ReadJoystickDirection(input, joy);
    ReadJoystickButtons(input, joy);
    bJoyDirection = input.m_nDirCode != 5;
    bJoyButtons = input.m_wButton != 0;
  }
  // Direction and buttons fall back separately, so a stick direction can combine with keyboard
  // buttons. Without bit 1, a failed poll leaves the previous words in place.
  if (nFlags & 2) {
    if (!bJoyDirection) ReadKeyboardDirection(input);
    if (!bJoyButtons) ReadKeyboardButtons(input);
  }
  return 1;
}

int PollJoysticks(cKeyInput& input, int nPlayers, int nRetry) {
  if (g_KeyConfig.bEnabled == 0) return 0;
  PolledJoysticks joys;
  // The count may come from the file and indexes fixed arrays, hence the clamp at both ends.
  joys.nCount = std::clamp(g_KeyConfig.nJoysticks, 0, static_cast<int>(plat::kMaxJoysticks));
  // Each joystick is polled once before the entries are read, however many entries name it;
  // otherwise its retry wait would count down several times a frame.
  for (int nId = 0; nId < joys.nCount; ++nId) {
    const auto i = static_cast<std::size_t>(nId);
    joys.bPolled[i] = PollJoystickId(input, nId, nRetry, joys.State[i]);
  }
  if (nPlayers < 1) return 1;
  const auto& entries = g_KeyConfig.Entries;
  input.m_wDirection = 0;
  input.m_wButton = 0;
  input.m_nDirCode = 5;
  if (IsEntryDown(entries[0], joys, true)) {
    input.m_wDirection |= kDirLeft;
    input.m_nDirCode -= 1;
  } else if (IsEntryDown(entries[1], joys, true)) {
    input.m_wDirection |= kDirRight;
    input.m_nDirCode += 1;
  }
  if (IsEntryDown(entries[2], joys, true)) {
    input.m_wDirection |= kDirUp;
    input.m_nDirCode -= 3;
  } else if (IsEntryDown(entries[3], joys, true)) {
    input.m_wDirection |= kDirDown;
    input.m_nDirCode += 3;
  }
  // The table size limits the loop even if nEntries is larger, so j ends at 7 at most. With
  // nEntries 6 only buttons 1 and 2 are read.
  for (int j = 0; j + 4 < g_KeyConfig.nEntries && j + 4 < kKeyConfigEntries; ++j) {
    if (IsEntryDown(entries[static_cast<std::size_t>(j + 4)], joys, false)) {
      input.m_wButton |= static_cast<std::uint16_t>(1u << j);
    }
  }
  return 1;
}
