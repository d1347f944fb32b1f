// One scroll axis of the stage: position, range, stage area and auto-scroll (data only; the
// scroll itself belongs to the stage scene).
#pragma once

struct cScrollAxis {
  double m_dPos = 0;   // map pixel at the left (top) edge of the view
  int m_bAtBound = 0;  // the position was clamped or touches the far bound
  int m_bVertical = 0;
  int m_nView = 640;  // 640 (x) or 480 (y)
  int m_nMin = 0;     // scroll range in map pixels
  int m_nMax = 0;
  int m_nMarginPx = 320;  // map pixel of the stage's first cell
  int m_nEndPx = 0;       // map pixel just after the stage's last cell
  int m_nMargin = 10;     // margin in blocks
  int m_nOuter = 0;       // map extent in pixels
  int m_nCells = 0;       // cells including both margins
  int m_nPitch = 0;       // x: row pitch of the block map (a power of two); y: m_nCells
  int m_nShift = 0;       // x: log2 of m_nPitch; y: 0
  double m_dSpeed = 0;    // auto-scroll distance per collision sub-step
  int m_bAuto = 0;

  // The axis moves by itself this sub-step: an auto-scroll speed and not pinned at a bound.
  bool IsScrolling() const { return m_dSpeed != 0 && !m_bAtBound; }
  // The auto-scroll speed when the axis is scrolling, else 0.
  double ScrollingSpeed() const { return IsScrolling() ? m_dSpeed : 0.0; }
};
