// One shown picture with its position, size, layer and display time.
#pragma once

struct DDSURFACEDATA;

class cPictureParam {
 public:
  cPictureParam() = default;
  cPictureParam(int nPictureNo, double x, double y, int nWidth, int nHeight, int nLayer, int nSizePercent,
                int nDisplayMode, int nTime, int bWait);

  // Counts a timed picture down (while not frozen, or always when waited for) and draws it onto
  // lpSD from its picture surface; 1 when it has ended.
  int Draw(DDSURFACEDATA* lpSD, DDSURFACEDATA* lpPicture, int bFreeze);

  int m_nPicture = 0;
  double m_dX = 0, m_dY = 0;  // stage pixels
  int m_nWidth = 0, m_nHeight = 0;
  int m_bStretched = 0;  // the size percent is not 100
  int m_nLayer = 0;      // 0 behind the blocks, 1 in front
  int m_nDisplayMode = 0;
  int m_nTime = 0;  // frames
  int m_bWait = 0;
};
