#include "scene/menu_cursor.h"

#include <gtest/gtest.h>

namespace {

void ExpectOneZeroedState(const cMenuCursor& cursor) {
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
  ExpectOneZeroedState(g_MenuCursor);
  cMenuCursor cursor;
  ExpectOneZeroedState(cursor);

  // A moved cursor with sub-menu states on top of it.
  cursor.m_States[0] = CURSORSTATE{2, 3, 100, 120};
  cursor.m_States.push_back(CURSORSTATE{1, 1, 8, 8});
  cursor.m_States.push_back(CURSORSTATE{4, 0, 16, 0});
  cursor.m_pState = &cursor.m_States.back();
  cursor.m_pParent = &cursor.m_States[1];
  cursor.Reset();
  ExpectOneZeroedState(cursor);

  cursor.m_States.clear();
  cursor.m_pState = cursor.m_pParent = nullptr;
  cursor.Reset();
  ExpectOneZeroedState(cursor);
}

}  // namespace
