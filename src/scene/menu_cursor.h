// The one menu cursor of the menus and the stage menus: a stack of cursor states, so that a
// sub-menu can take a fresh cursor and give the parent its old one back.
#pragma once
#include "base/checked_array.h"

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

  CURSORSTATE* m_pState = nullptr;   // the top of m_States
  CURSORSTATE* m_pParent = nullptr;  // the state below it; none while there is one state
  cArray<CURSORSTATE> m_States;      // bottom first; never empty after Reset
};

extern cMenuCursor g_MenuCursor;
