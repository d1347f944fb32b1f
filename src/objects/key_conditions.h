// Key-input conditions of flows: one condition tested at a point of the per-key press histories
// of a cKeyInput, the sequence matcher that walks those histories back in time, and the test on
// the current key states alone.
#pragma once
#include <array>

#include "base/checked_array.h"
#include "base/key_input.h"
#include "data/flow.h"

// A point of one key's history: entry p (0 = newest) and the frames o from the older end of that
// entry to the point (1..frames of the entry).
struct KEYHISTPOS {
  int p = 0;
  int o = 0;
};

// The 19 keys of a key condition: directions 0..9, then buttons 0..8 (index 10 + button).
using KEYHISTPOSITIONS = std::array<KEYHISTPOS, kKeyCondKeyCount>;

// The press history of key k of the 19.
const cArray<KEYHISTORY>& KeyHistoryOf(const cKeyInput& input, int nKey);

// Every key at the present: p = 0, o = the frames of entry 0.
KEYHISTPOSITIONS KeyHistoryNow(const cKeyInput& input);

// Moves every key's point by a frames (a <= 0 back in time, a > 0 forward). Going back stops at
// the oldest entry; going forward stops at entry 0. A forward shift by the frames just stepped
// back returns to the same point. Result 1.
int ShiftKeyHistory(KEYHISTPOSITIONS& pos, const cKeyInput& input, int a);

// One key's entry at offset o against the value of a condition (1 pressed, 2 released).
int TestKeyEntry(const KEYHISTORY& entry, int o, const cKeyCondData& cond, int nValue);

// One condition at the points: matches and misses of its non-zero keys combined by its mode.
// nHeld gets the offset of the matches (mode 0 the smallest, 1 the largest, 2 the last; 0 without
// a match). bMirror swaps left and right (and the diagonals), for a relative condition of a
// character facing left.
int TestKeyCondAt(const cKeyCondData& cond, const KEYHISTPOSITIONS& pos, const cKeyInput& input, int bMirror,
                  int& nHeld);

// Conditions C0..Ck against the history: Ck at the present, each earlier one just before the
// later one's matched keys began, up to nGap frames further back. bFacingLeft mirrors the
// relative conditions. 1 on a match.
int MatchKeySequence(const cArray<cKeyCondData*>& conds, int nGap, const cKeyInput& input, int bFacingLeft);

// One condition on the current states only (entry 0, no mirroring).
int TestKeyCondNow(const cKeyInput& input, const cKeyCondData& cond);

// 0 a == b, 1 a != b, 2 a >= b, 3 a <= b, 4 a > b, 5 a < b; any other kind 0.
int CompareByKind(int a, int b, int nKind);
