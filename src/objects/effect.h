// One playing animation of the effect database at a stage position.
#pragma once
#include "objects/anime_player.h"

struct DDSURFACEDATA;
struct DRECT;

class cEffect {
 public:
  cEffect() = default;
  // The effect command's effect at a stage position and size (stretched when the width differs
  // from the effect's own).
  cEffect(int nEffectNo, double x, double y, int nWidth, int nHeight, int bRunWhenFrozen);
  // A hit spark centred on the overlap of two boxes (on (0, 0) when they do not overlap), with a
  // random jitter of up to 4 x scale pixels; scalable effects grow with a scale above 1.
  cEffect(int nEffectNo, const DRECT& boxA, const DRECT& boxB, int nScale);

  // One frame of the animation onto lpSD (held while frozen unless it runs while frozen); 1 when
  // the effect has ended.
  int Draw(DDSURFACEDATA* lpSD, int bFreeze);

  short m_nEffect = 0;
  double m_dX = 0, m_dY = 0;  // stage pixels of the top-left corner
  int m_nWidth = 0, m_nHeight = 0;
  int m_bStretched = 0;
  cAnimPattern m_Anime;
  int m_bRunWhileFrozen = 0;

 private:
  void StartAnime();
};
