// The one menu cursor of the menus and the stage menus: a stack of cursor states, so that a
// sub-menu can take a fresh cursor and give the parent its old one back.
#pragma once
#include "base/checked_array.h"

class cKeyInput;

struct CURSORSTATE {
  int m_nCol = 0;  // column, or the index of a horizontal list
  int m_nRow = 0;  // row, or the index of a vertical list
  int m_nX = 0;    // where the cursor picture is drawn
  int m_nY = 0;
};

class cMenuCursor {
 public:
  // One zeroed state.
  cMenuCursor();
  cMenuCursor(const cMenuCursor&) = delete;
  cMenuCursor& operator=(const cMenuCursor&) = delete;

  // Exactly one state, all zero, current; no parent.
  void Reset();
  // A state on top: zeroed, or with nMode 1 a copy of the one below it.
  void PushCursor(int nMode);
  // The top state off (nothing while there is one state). The state below becomes current: with
  // nMode 0 zeroed, 1 as it was when the push was made, 2 with the values the top state had.
  void PopCursor(int nMode);
  // One step per axis on a wrapping grid of nCols x nRows (left before right, up before down;
  // nothing when either count is negative); the picture at (col x nPitchX + x0, row x nPitchY + y0).
  // Keys: the direction word (1 left, 2 right, 4 up, 8 down).
  void MoveGridCursor(const cKeyInput& keys, int x0, int y0, int nPitchX, int nPitchY, int nCols, int nRows);
  // A scrolling list of nTotal entries, nVisible shown from *pTop (the row with bVertical, else the
  // column): up and down one entry, scrolling at the edges; with bPage right and left a page of
  // nVisible - 1 (to the last or the first entry at the end). No wrap; the picture at
  // (index - top) x nPitch + nBase along the list and nFixed across it.
  void MoveListCursor(const cKeyInput& keys, int bVertical, int* pTop, int nBase, int nPitch, int nFixed,
                      int nVisible, int nTotal, int bPage);

  CURSORSTATE* m_pState = nullptr;   // the top of m_States
  CURSORSTATE* m_pParent = nullptr;  // the state below it; none while there is one state
  cArray<CURSORSTATE> m_States;      // bottom first; never empty after Reset

 private:
  // m_pState and m_pParent from m_States.
  void TakePointers();
};

extern cMenuCursor g_MenuCursor;
