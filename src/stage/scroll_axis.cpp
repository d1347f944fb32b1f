/*
 * Moves and limits the view along one axis: setting the range fixes the bounds, setting the speed
 * turns a per-frame value into a sub-step distance, and each step adds that distance and clamps
 * the result.
 */
#include "stage/scroll_axis.h"

#include <cstdint>

#include "base/numeric.h"
#include "data/stage_data.h"

void cScrollAxis::Clamp() {
  if (m_dPos < m_nMin) {
    m_dPos = m_nMin;
    m_bAtBound = 1;
  } else if (m_dPos + m_nView >= m_nMax) {
    m_dPos = m_nMax - m_nView;
    if (m_dPos < m_nMin) m_dPos = m_nMin;
    m_bAtBound = 1;
  } else {
    m_bAtBound = 0;
  }
}

void cScrollAxis::Step() {
  m_dPos += m_dSpeed;
  Clamp();
}

void cScrollAxis::SetSpeed(int bOn, int nValue) {
  if (bOn == 0) {
    m_dSpeed = 0;
    m_bAuto = 0;
    return;
  }
  // With nValue 20 and 4 sub-steps each step moves 0.5 pixels, 2 a frame.
  m_dSpeed = nValue * 0.1 / g_StageData.m_dSubSteps;
  m_bAuto = 1;
}

void cScrollAxis::SetRange(int nFirst, int nLast, int bFirst, int bLast) {
  // Cell numbers come from the stage file: summed in 64 bits, kept inside the int range.
  m_nMin = bFirst ? SaturateToInt(m_nMarginPx + static_cast<std::int64_t>(nFirst) * 32) : m_nMarginPx;
  // The last cell is included, hence the + 1: margin 320 and nLast 19 give 960.
  m_nMax = bLast ? SaturateToInt(m_nMarginPx + (static_cast<std::int64_t>(nLast) + 1) * 32) : m_nEndPx;
  if (m_nMax < m_nMin) m_nMax = m_nMin;
}
