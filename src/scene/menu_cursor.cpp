/*
 * Keeps a stack of cursor states and moves the top one by the direction keys. Each menu level
 * pushes a state and pops it on leaving; the pop mode decides what the parent gets back. The two
 * move methods change the index first, bring it into range, and then derive the picture's position
 * from it, so position follows index and not the reverse.
 */
#include "scene/menu_cursor.h"

#include <algorithm>
#include "base/key_input.h"

namespace {

constexpr unsigned kLeft = 1;
constexpr unsigned kRight = 2;
constexpr unsigned kUp = 4;
constexpr unsigned kDown = 8;

}  // namespace

cMenuCursor::cMenuCursor() { Reset(); }

void cMenuCursor::Reset() {
  m_States.assign(1, CURSORSTATE{});
  TakePointers();
}

// Both pointers point into the storage of m_States, which a push may move, so this must run after
// every change of the stack's size.
void cMenuCursor::TakePointers() {
  const int n = static_cast<int>(m_States.size());
  m_pState = n > 0 ? &m_States.At(n - 1) : nullptr;
  m_pParent = n >= 2 ? &m_States.At(n - 2) : nullptr;
}

void cMenuCursor::PushCursor(int nMode) {
  m_States.push_back(CURSORSTATE{});
  const int n = static_cast<int>(m_States.size());
  if (nMode == 1 && n >= 2) m_States.At(n - 1) = m_States.At(n - 2);
  TakePointers();
}

void cMenuCursor::PopCursor(int nMode) {
  // The last state is not popped, so m_pState stays usable.
  if (m_States.size() < 2) return;
  // A copy, because the state is gone after pop_back and mode 2 still has to write it into the
  // parent.
  const CURSORSTATE top = m_States.back();
  m_States.pop_back();
  CURSORSTATE& now = m_States.back();
  if (nMode == 0) {
    now = CURSORSTATE{};
  } else if (nMode == 2) {
    now = top;
  }
  TakePointers();
}

void cMenuCursor::MoveGridCursor(const cKeyInput& keys, int x0, int y0, int nPitchX, int nPitchY, int nCols,
                                 int nRows) {
  if (nCols < 0 || nRows < 0 || !m_pState) return;
  CURSORSTATE& st = *m_pState;
  const unsigned w = keys.m_wDirection;
  if (w & kLeft) {
    --st.m_nCol;
  } else if (w & kRight) {
    ++st.m_nCol;
  }
  if (w & kUp) {
    --st.m_nRow;
  } else if (w & kDown) {
    ++st.m_nRow;
  }
  // Wraps after the step: with 4 columns, right from 3 gives 4 and so 0, left from 0 gives -1 and
  // so 3.
  if (st.m_nRow < 0) {
    st.m_nRow = nRows - 1;
  } else if (st.m_nRow >= nRows) {
    st.m_nRow = 0;
  }
  if (st.m_nCol < 0) {
    st.m_nCol = nCols - 1;
  } else if (st.m_nCol >= nCols) {
    st.m_nCol = 0;
  }
  st.m_nX = st.m_nCol * nPitchX + x0;
  st.m_nY = st.m_nRow * nPitchY + y0;
}

void cMenuCursor::MoveListCursor(const cKeyInput& keys, int bVertical, int* pTop, int nBase, int nPitch,
                                 int nFixed, int nVisible, int nTotal, int bPage) {
  if (!m_pState || !pTop) return;
  CURSORSTATE& st = *m_pState;
  // Up and down move the index in both orientations; bVertical only picks the field that holds it
  // and the axis it is drawn along.
  int& nIndex = bVertical ? st.m_nRow : st.m_nCol;
  int& nTop = *pTop;
  const unsigned w = keys.m_wDirection;
  if (w & kUp) {
    // Tested before the index moves: at the first visible row the window scrolls along, so the
    // cursor stays on that row. Likewise downwards: 5 visible, top 0, index 4 becomes top 1, index
    // 5.
    if (nIndex - nTop <= 0) --nTop;
    --nIndex;
  } else if (w & kDown) {
    if (nIndex - nTop >= nVisible - 1) ++nTop;
    ++nIndex;
  }
  if (bPage) {
    if (w & kRight) {
      // Top and index move together, which keeps the cursor's row. With 20 entries and 5 visible,
      // top 3 and index 4 become 7 and 8; at top 15, the last page, the index jumps to 19.
      if (nTop == nTotal - nVisible) {
        nIndex = nTotal - 1;
      } else {
        nTop += nVisible - 1;
        nIndex += nVisible - 1;
      }
    } else if (w & kLeft) {
      if (nTop == 0) {
        nIndex = 0;
      } else {
        nTop -= nVisible - 1;
        nIndex -= nVisible - 1;
      }
    }
  }
  // The upper bound comes first: an empty list gives -1 here, which the next line lifts to 0.
  if (nIndex > nTotal - 1) nIndex = nTotal - 1;
  if (nIndex < 0) nIndex = 0;
  // A list shorter than the window would give a negative last top; 0 keeps it unscrolled.
  const int nLastTop = std::max(nTotal - nVisible, 0);
  if (nTop < 0) {
    nTop = 0;
  } else if (nTop > nLastTop) {
    nTop = nLastTop;
  }
  const int nAlong = (nIndex - nTop) * nPitch + nBase;
  if (bVertical) {
    st.m_nY = nAlong;
    st.m_nX = nFixed;
  } else {
    st.m_nX = nAlong;
    st.m_nY = nFixed;
  }
}

cMenuCursor g_MenuCursor;
