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

  // Keeps the view inside [m_nMin, m_nMax]; m_bAtBound tells whether it was held or touches the
  // far bound. A range narrower than the view pins the position to m_nMin.
  void Clamp();
  // One collision sub-step of auto-scroll, then Clamp.
  void Step();
  // bOn 0: no auto-scroll. Otherwise nValue tenths of a pixel per frame, spread over the stage's
  // sub-steps.
  void SetSpeed(int bOn, int nValue);
  // The range from the first and last stage cell that may be shown (each only when its switch is
  // on; else the stage's own edge); never below m_nMin.
  void SetRange(int nFirst, int nLast, int bFirst, int bLast);

  // The axis moves by itself this sub-step: an auto-scroll speed and not pinned at a bound.
  bool IsScrolling() const { return m_dSpeed != 0 && !m_bAtBound; }
  // The auto-scroll speed when the axis is scrolling, else 0.
  double ScrollingSpeed() const { return IsScrolling() ? m_dSpeed : 0.0; }
};
