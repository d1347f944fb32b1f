/*
 * Checks a menu cursor that keeps its positions on a stack, where a sub-menu pushes a state on top
 * of its parent's and pops it on leaving. The tests set the current state directly, run one
 * operation and read the result back through the same public fields. Two pointers lead into the
 * vector that holds the stack, so they have to be taken again whenever the stack changes size, and
 * several checks compare addresses for that reason. The later tests feed direction bits to the
 * grid and list moves and compare the index, the scroll offset and the resulting screen position.
 */
#include "scene/menu_cursor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include "base/key_input.h"

namespace {

void ExpectOneZeroedState(const cMenuCursor& cursor) {
  // The ASSERT leaves this helper before element 0 is read from an empty vector; the calling test
  // itself goes on.
  ASSERT_EQ(cursor.m_States.size(), 1u);
  EXPECT_EQ(cursor.m_pState, &cursor.m_States[0]);
  EXPECT_EQ(cursor.m_pParent, nullptr);
  const CURSORSTATE& s = cursor.m_States[0];
  EXPECT_EQ(s.m_nCol, 0);
  EXPECT_EQ(s.m_nRow, 0);
  EXPECT_EQ(s.m_nX, 0);
  EXPECT_EQ(s.m_nY, 0);
}

TEST(MenuCursor, StartsAndResetsToOneZeroedState) {
  // The global cursor is looked at before anything else, and the tests here change only their own
  // local cursors, so this sees its start-up state.
  ExpectOneZeroedState(g_MenuCursor);
  cMenuCursor cursor;
  ExpectOneZeroedState(cursor);

  // A moved cursor with sub-menu states on top of it.
  cursor.m_States[0] = CURSORSTATE{2, 3, 100, 120};
  cursor.m_States.push_back(CURSORSTATE{1, 1, 8, 8});
  cursor.m_States.push_back(CURSORSTATE{4, 0, 16, 0});
  // Both pointers are taken after the last push_back, because growing the vector may move its
  // elements and leave older addresses dangling.
  cursor.m_pState = &cursor.m_States.back();
  cursor.m_pParent = &cursor.m_States[1];
  cursor.Reset();
  ExpectOneZeroedState(cursor);

  // With an empty stack and null pointers, Reset has to create the state anew, since there is none
  // left to zero.
  cursor.m_States.clear();
  cursor.m_pState = cursor.m_pParent = nullptr;
  cursor.Reset();
  ExpectOneZeroedState(cursor);
}

}  // namespace

namespace {

cKeyInput Keys(unsigned wDirection) {
  cKeyInput keys;
  keys.m_wDirection = static_cast<std::uint16_t>(wDirection);
  return keys;
}

// One bit per direction, so that a case can press several keys at once with |.
constexpr unsigned kL = 1, kR = 2, kU = 4, kD = 8;

TEST(MenuCursor, PushAndPopKeepTheParentsCursorAsTheModeSays) {
  struct Case {
    int nPushMode, nPopMode;
    CURSORSTATE top, want;
  };
  // The two states differ in all four fields, so a pop that restores the wrong one cannot pass
  // unnoticed.
  const CURSORSTATE parent{2, 3, 40, 50};
  const CURSORSTATE moved{1, 7, 9, 9};
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},  // pop 0: the parent zeroed
      {0, 1, {0, 0, 0, 0}, parent},        // pop 1: the parent as it was
      {1, 1, parent, parent},              // push 1 copies the parent
      {0, 2, {0, 0, 0, 0}, moved},         // pop 2: where the sub-menu left it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nPushMode << " " << c.nPopMode);
    cMenuCursor cursor;
    *cursor.m_pState = parent;
    cursor.PushCursor(c.nPushMode);
    ASSERT_EQ(cursor.m_States.size(), 2u);
    EXPECT_EQ(cursor.m_pState, &cursor.m_States[1]);
    EXPECT_EQ(cursor.m_pParent, &cursor.m_States[0]);
    // Row and x are 3 and 40 in the parent but 0 in a zeroed state, which is enough to tell push
    // mode 1 from push mode 0.
    EXPECT_EQ(cursor.m_pState->m_nRow, c.top.m_nRow);
    EXPECT_EQ(cursor.m_pState->m_nX, c.top.m_nX);
    *cursor.m_pState = moved;
    cursor.PopCursor(c.nPopMode);
    ASSERT_EQ(cursor.m_States.size(), 1u);
    EXPECT_EQ(cursor.m_pState, &cursor.m_States[0]);
    EXPECT_EQ(cursor.m_pParent, nullptr);
    const CURSORSTATE& s = *cursor.m_pState;
    // The extra parentheses keep the commas of the array types and braces from being read as macro
    // argument separators.
    EXPECT_EQ((std::array<int, 4>{s.m_nCol, s.m_nRow, s.m_nX, s.m_nY}),
              (std::array<int, 4>{c.want.m_nCol, c.want.m_nRow, c.want.m_nX, c.want.m_nY}));
  }
}

TEST(MenuCursor, PointersFollowTheStackAndOneStateIsNeverPopped) {
  cMenuCursor cursor;
  for (int i = 0; i < 40; ++i) cursor.PushCursor(1);  // the vector grows: the pointers are taken anew
  EXPECT_EQ(cursor.m_pState, &cursor.m_States.back());
  EXPECT_EQ(cursor.m_pParent, &cursor.m_States[cursor.m_States.size() - 2]);
  // There are 41 states here: 40 pops take off the pushed copies and the last 5 meet the single
  // remaining state, which must survive them. It is still zeroed because each push copied a zeroed
  // state.
  for (int i = 0; i < 45; ++i) cursor.PopCursor(1);
  ExpectOneZeroedState(cursor);
  cursor.PushCursor(1);  // with one state below: a copy of it
  EXPECT_EQ(cursor.m_States.size(), 2u);
}

TEST(MenuCursor, GridMovesWrapAndSetThePosition) {
  struct Case {
    const char* szName;
    unsigned wKeys;
    int nCols, nRows, nCol, nRow;
    int nWantCol, nWantRow;
  };
  const Case cases[] = {
      {"up on row 0 of 7", kU, 1, 7, 0, 0, 0, 6},
      {"down on row 6 of 7", kD, 1, 7, 0, 6, 0, 0},
      {"one column: left", kL, 1, 3, 0, 1, 0, 1},
      {"one column: right", kR, 1, 3, 0, 1, 0, 1},
      {"left wins over right", kL | kR, 3, 1, 1, 0, 0, 0},
      {"up wins over down", kU | kD, 1, 3, 0, 1, 0, 0},
      {"a diagonal moves both", kR | kD, 3, 3, 2, 2, 0, 0},
      {"no key keeps it", 0, 3, 3, 1, 2, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    cMenuCursor cursor;
    cursor.m_pState->m_nCol = c.nCol;
    cursor.m_pState->m_nRow = c.nRow;
    // The cell size is 16 x 20 and the origin (100, 200). Going up from row 0 of 7 wraps to row 6,
    // so y becomes 6 * 20 + 200 = 320. The position is set even when no key is pressed.
    cursor.MoveGridCursor(Keys(c.wKeys), 100, 200, 16, 20, c.nCols, c.nRows);
    EXPECT_EQ(cursor.m_pState->m_nCol, c.nWantCol);
    EXPECT_EQ(cursor.m_pState->m_nRow, c.nWantRow);
    EXPECT_EQ(cursor.m_pState->m_nX, c.nWantCol * 16 + 100);
    EXPECT_EQ(cursor.m_pState->m_nY, c.nWantRow * 20 + 200);
  }
  cMenuCursor cursor;
  // Row 4 is outside the 3 rows passed below, so any wrapping or clamping done despite the bad
  // count would show.
  cursor.m_pState->m_nRow = 4;
  cursor.MoveGridCursor(Keys(kD), 0, 0, 1, 1, -1, 3);  // a negative count: nothing
  EXPECT_EQ(cursor.m_pState->m_nRow, 4);
}

TEST(MenuCursor, ListMovesScrollPageAndStopAtTheEnds) {
  struct Case {
    const char* szName;
    unsigned wKeys;
    int nTotal, nVisible, nIndex, nTop, bPage;
    int nWantIndex, nWantTop;
  };
  // The index counts from the start of the list, not from the window. A page is one row less than
  // the window: with 10 visible, index 3 goes to 12 and the top from 0 to 9. Near the end both are
  // held back: from index 20 and top 15 the move stops at 24, the last of 25, with the top at 25 -
  // 10 = 15.
  const Case cases[] = {
      {"down on the last visible row scrolls", kD, 25, 10, 9, 0, 0, 10, 1},
      {"down inside the page", kD, 25, 10, 3, 0, 0, 4, 0},
      {"up on the first visible row scrolls", kU, 25, 10, 5, 5, 0, 4, 4},
      {"up at the top stays", kU, 25, 10, 0, 0, 0, 0, 0},
      {"down at the end stays", kD, 25, 10, 24, 15, 0, 24, 15},
      {"page right", kR, 25, 10, 3, 0, 1, 12, 9},
      {"page right at the last page", kR, 25, 10, 20, 15, 1, 24, 15},
      {"page left", kL, 25, 10, 12, 9, 1, 3, 0},
      {"page left at the top", kL, 25, 10, 4, 0, 1, 0, 0},
      {"no page keys without the flag", kR, 25, 10, 3, 0, 0, 3, 0},
      {"short list: top stays 0", kD, 5, 10, 3, 0, 0, 4, 0},
      {"short list: page right to the end", kR, 5, 10, 1, 0, 1, 4, 0},
      {"empty list", kD, 0, 10, 0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.szName);
    // The same keys and results hold for both layouts; the flag only chooses whether the row or
    // the column is the index and which axis it moves along.
    for (const int bVertical : {1, 0}) {
      cMenuCursor cursor;
      int& nIndex = bVertical ? cursor.m_pState->m_nRow : cursor.m_pState->m_nCol;
      nIndex = c.nIndex;
      int nTop = c.nTop;
      cursor.MoveListCursor(Keys(c.wKeys), bVertical, &nTop, 50, 16, 300, c.nVisible, c.nTotal, c.bPage);
      const int nIndexNow = bVertical ? cursor.m_pState->m_nRow : cursor.m_pState->m_nCol;
      EXPECT_EQ(nIndexNow, c.nWantIndex) << bVertical;
      EXPECT_EQ(nTop, c.nWantTop) << bVertical;
      // Only the distance from the top entry counts on screen: index 10 with top 1 stands at (10 -
      // 1) * 16 + 50 = 194. The other axis stays at the fixed 300.
      const int nAlong = (c.nWantIndex - c.nWantTop) * 16 + 50;
      EXPECT_EQ(bVertical ? cursor.m_pState->m_nY : cursor.m_pState->m_nX, nAlong) << bVertical;
      EXPECT_EQ(bVertical ? cursor.m_pState->m_nX : cursor.m_pState->m_nY, 300) << bVertical;
    }
  }
}

}  // namespace
