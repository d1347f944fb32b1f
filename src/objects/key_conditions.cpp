/*
 * Decides whether a flow's key conditions are met by walking the press histories of all keys
 * backwards from the present. MatchKeySequence keeps one history point per key, tests the last
 * condition at the present and moves all points back together before it tests the one before.
 * CheckKeyConditions runs that match for a flow and turns it into a single trigger per press,
 * unless the flow asks for the plain level.
 */
#include "objects/key_conditions.h"

#include <algorithm>

#include "objects/chara_base.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

inline constexpr int kDirKeyCount = 10;

// Left and right swapped, with the diagonals: 1 <-> 2, 5 <-> 7, 6 <-> 8.
int MirrorDirKey(int d) {
  switch (d) {
    case 1: return 2;
    case 2: return 1;
    case 5: return 7;
    case 7: return 5;
    case 6: return 8;
    case 8: return 6;
    default: return d;
  }
}

int FramesAt(const cArray<KEYHISTORY>& history, int p) { return history.At(p).nFrames; }

// Takes a as zero or negative. With entries of 5 and 10 frames, o = 5 and a = -7 give -2, which
// becomes entry 1 at 8.
void ShiftBack(KEYHISTPOS& k, const cArray<KEYHISTORY>& history, int a) {
  const int nEntries = static_cast<int>(history.size());
  k.o += a;
  while (k.o < 0) {
    ++k.p;
    if (k.p >= kKeyHistorySize || k.p >= nEntries) {
      // Past the oldest entry o stays negative instead of being clamped, which lets a forward
      // shift of the same length return to the starting point.
      k.p = std::min(kKeyHistorySize, nEntries) - 1;
      break;
    }
    k.o += FramesAt(history, k.p);
  }
  // Offset 0 is the boundary between two entries and counts as the last frame of the older one,
  // which keeps o in 1..frames.
  if (k.o == 0 && k.p + 1 < std::min(kKeyHistorySize, nEntries)) {
    ++k.p;
    k.o = FramesAt(history, k.p);
  }
}

void ShiftForward(KEYHISTPOS& k, const cArray<KEYHISTORY>& history, int a) {
  k.o += a;
  while (k.o > FramesAt(history, k.p)) {
    if (k.p == 0) break;
    k.o -= FramesAt(history, k.p);
    --k.p;
  }
}

// Counts of one condition's keys and the held value by its mode.
struct KEYCOUNT {
  int nMatch = 0;
  int nMiss = 0;
  int nHeld = 0;
};

void CountMatch(KEYCOUNT& count, int nMode, int o) {
  // The first match sets the value outright, because the initial 0 would win each minimum.
  if (count.nMatch == 0) {
    count.nHeld = o;
  } else if (nMode == 0) {
    count.nHeld = std::min(count.nHeld, o);
  } else if (nMode == 1) {
    count.nHeld = std::max(count.nHeld, o);
  } else {
    count.nHeld = o;
  }
  ++count.nMatch;
}

int ResultByMode(const KEYCOUNT& count, int nMode) {
  switch (nMode) {
    // Without any non-zero key mode 0 passes, while modes 1 and 2 fail.
    case 0: return count.nMiss == 0;
    case 1: return count.nMatch >= 1;
    case 2: return count.nMatch == 1;
    default: return 1;
  }
}

}  // namespace

const cArray<KEYHISTORY>& KeyHistoryOf(const cKeyInput& input, int nKey) {
  if (nKey < kDirKeyCount) return input.m_DirHistory.At(nKey);
  return input.m_ButtonHistory.At(nKey - kDirKeyCount);
}

KEYHISTPOSITIONS KeyHistoryNow(const cKeyInput& input) {
  KEYHISTPOSITIONS pos{};
  for (int k = 0; k < kKeyCondKeyCount; ++k) {
    pos[static_cast<std::size_t>(k)] = KEYHISTPOS{0, FramesAt(KeyHistoryOf(input, k), 0)};
  }
  return pos;
}

int ShiftKeyHistory(KEYHISTPOSITIONS& pos, const cKeyInput& input, int a) {
  for (int k = 0; k < kKeyCondKeyCount; ++k) {
    KEYHISTPOS& key = pos[static_cast<std::size_t>(k)];
    const cArray<KEYHISTORY>& history = KeyHistoryOf(input, k);
    if (a <= 0) {
      ShiftBack(key, history, a);
    } else {
      ShiftForward(key, history, a);
    }
  }
  return 1;
}

int TestKeyEntry(const KEYHISTORY& entry, int o, const cKeyCondData& cond, int nValue) {
  if (nValue == KEYCOND_PRESSED && entry.bPressed) {
    // The o > 0 test rejects points that lie before the recorded history.
    if (cond.m_bAnyTime) return o > 0;
    return cond.m_nMinTime <= o && o <= cond.m_nMaxTime;
  }
  if (nValue == KEYCOND_RELEASED) return !entry.bPressed && o > 0;
  return 0;
}

int TestKeyCondAt(const cKeyCondData& cond, const KEYHISTPOSITIONS& pos, const cKeyInput& input, int bMirror,
                  int& nHeld) {
  KEYCOUNT count;
  const int nKeys = std::min(static_cast<int>(cond.m_Keys.size()), kKeyCondKeyCount);
  for (int k = 0; k < nKeys; ++k) {
    const int nValue = cond.m_Keys.At(k);
    if (nValue == 0) continue;
    // Only relative conditions are mirrored, and only their direction keys; buttons keep their
    // index.
    const int nKey = bMirror && cond.m_nMirror == 1 && k < kDirKeyCount ? MirrorDirKey(k) : k;
    const KEYHISTPOS& at = pos[static_cast<std::size_t>(nKey)];
    const KEYHISTORY& entry = KeyHistoryOf(input, nKey).At(at.p);
    if (TestKeyEntry(entry, at.o, cond, nValue)) {
      CountMatch(count, cond.m_nCombination, at.o);
    } else {
      ++count.nMiss;
    }
  }
  nHeld = count.nHeld;
  return ResultByMode(count, cond.m_nCombination);
}

int MatchKeySequence(const cArray<cKeyCondData*>& conds, int nGap, const cKeyInput& input, int bFacingLeft) {
  if (conds.empty()) return 1;
  KEYHISTPOSITIONS pos = KeyHistoryNow(input);
  const int k = static_cast<int>(conds.size()) - 1;
  for (int i = k;; --i) {
    const cKeyCondData& cond = *conds.At(i);
    int h = 0;
    if (!TestKeyCondAt(cond, pos, input, bFacingLeft, h)) {
      // The last condition gets no allowance: it has to hold at the present frame.
      if (i == k || nGap == 0) return 0;
      bool bFound = false;
      int nSteps = 0;
      while (nSteps < nGap) {
        ShiftKeyHistory(pos, input, -1);
        ++nSteps;
        if (TestKeyCondAt(cond, pos, input, bFacingLeft, h)) {
          bFound = true;
          break;
        }
      }
      if (!bFound) {
        // Nothing matched further back, so the points return to where the search began and go one
        // frame forward. This accepts an earlier key that went down on the same frame as the later
        // one.
        ShiftKeyHistory(pos, input, nSteps);
        ShiftKeyHistory(pos, input, 1);
        if (!TestKeyCondAt(cond, pos, input, bFacingLeft, h)) return 0;
      }
    }
    if (i == 0) return 1;
    // Moves to just before the matched keys began. In mode 0, keys held for 12 and 3 frames give h
    // = 3, the moment the combination became complete.
    ShiftKeyHistory(pos, input, -h);
  }
}

int TestKeyCondNow(const cKeyInput& input, const cKeyCondData& cond) {
  KEYCOUNT count;
  const int nMode = cond.m_nCombination;
  const int nKeys = std::min(static_cast<int>(cond.m_Keys.size()), kKeyCondKeyCount);
  for (int k = 0; k < nKeys; ++k) {
    const int nValue = cond.m_Keys.At(k);
    if (nValue == 0) continue;
    const int bPressed = KeyHistoryOf(input, k).At(0).bPressed;
    const bool bMatch = (nValue == KEYCOND_PRESSED && bPressed) || (nValue == KEYCOND_RELEASED && !bPressed);
    if (!bMatch) {
      ++count.nMiss;
      continue;
    }
    CountMatch(count, nMode, 0);
    // One match settles mode 1; the other modes need the full counts.
    if (nMode == 1) break;
  }
  return ResultByMode(count, nMode);
}

int CompareByKind(int a, int b, int nKind) {
  switch (nKind) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a >= b;
    case 3: return a <= b;
    case 4: return a > b;
    case 5: return a < b;
    default: return 0;
  }
}

int cCharaBase::CheckKeyConditions(cFlowRun& flow) {
  if (flow.m_KeyConds.empty()) return 1;
  const cFlowData& def = *flow.m_lpFlow;
  const cCharaBase* pCur = g_pStageScene ? g_pStageScene->m_pCurChara : nullptr;
  // The facing comes from the stage's current character, not from this object; without one nothing
  // is mirrored.
  const int bFacingLeft = pCur && pCur->m_nFacing == 0;
  const int m = MatchKeySequence(flow.m_KeyConds, def.m_nKeyAllowance, g_KeyInput.At(0), bFacingLeft);
  if (def.m_bKeyLevel) return m;
  if (m == 0) {
    flow.m_bKeyHeld = 0;
    return 0;
  }
  // The match has already been reported once. It returns 0 until a frame without a match clears
  // the flag, but an always-triggered flow with a letter still marks that letter as running and
  // ended.
  if (flow.m_bKeyHeld) {
    const int x = def.m_nLetter;
    if (def.m_nTrigger == TRIGGER_ALWAYS && x != 0) {
      m_RunningIds.At(x) = 1;
      m_EndedIds.At(x) = 1;
      m_bIdsEnded = 1;
    }
    return 0;
  }
  flow.m_bKeyHeld = 1;
  return m;
}
