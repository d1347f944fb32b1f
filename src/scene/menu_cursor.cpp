#include "scene/menu_cursor.h"

cMenuCursor::cMenuCursor() { Reset(); }

void cMenuCursor::Reset() {
  m_States.assign(1, CURSORSTATE{});
  m_pState = &m_States.At(0);
  m_pParent = nullptr;
}

cMenuCursor g_MenuCursor;
