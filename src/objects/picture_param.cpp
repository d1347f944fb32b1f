/*
 * Shows one picture on the stage and decides when it is over. The constructor stores the settings;
 * each Draw call first runs the countdown, then turns the stage position into a screen position
 * and blits.
 */
#include "objects/picture_param.h"

#include <climits>

#include "base/numeric.h"
#include "dd/dd_blit.h"
#include "objects/message.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

cPictureParam::cPictureParam(int nPictureNo, double x, double y, int nWidth, int nHeight, int nLayer, int nSizePercent,
                             int nDisplayMode, int nTime, int bWait)
    : m_nPicture(nPictureNo),
      m_dX(x),
      m_dY(y),
      m_nWidth(nWidth),
      m_nHeight(nHeight),
      m_bStretched(nSizePercent != 100 ? 1 : 0),
      m_nLayer(nLayer),
      m_nDisplayMode(nDisplayMode),
      m_nTime(nTime),
      m_bWait(bWait) {}

int cPictureParam::Draw(DDSURFACEDATA* lpSD, DDSURFACEDATA* lpPicture, int bFreeze) {
  if (m_nDisplayMode == MESSAGE_TIMED && (m_bWait || !bFreeze)) {
    // With a time of 3, three calls draw (2, 1, 0) and the fourth reaches -1 and returns 1. The
    // INT_MIN test keeps the decrement from overflowing.
    if (m_nTime != INT_MIN) --m_nTime;
    if (m_nTime < 0) return 1;
  }
  const double sx = g_pStageScene ? g_pStageScene->m_AxisX.m_dPos : 0;
  const double sy = g_pStageScene ? g_pStageScene->m_AxisY.m_dPos : 0;
  // Position and view are truncated separately, then subtracted in 64 bits so that extreme values
  // saturate instead of overflowing.
  const int x = SaturateToInt(static_cast<std::int64_t>(TruncToInt(m_dX)) - TruncToInt(sx));
  const int y = SaturateToInt(static_cast<std::int64_t>(TruncToInt(m_dY)) - TruncToInt(sy));
  if (!lpPicture) return 0;
  if (m_bStretched) {
    DDBltStretch(lpSD, x, y, m_nWidth, m_nHeight, lpPicture, 0, 0, lpPicture->nWidth, lpPicture->nHeight, 1);
  } else {
    DDBlt(lpSD, x, y, m_nWidth, m_nHeight, lpPicture, 0, 0, 1);
  }
  return 0;
}
