/*
 * Places an animation from the effect database on the stage and plays it frame by frame. A
 * constructor settles the effect number, size and position and then loads the pattern, which
 * depends on that number. After that each Draw call takes the next frame, converts the stage
 * position to the screen with the scroll, and copies one cell from the effect's sheet. Draw
 * returns 1 when the animation is over, and the object does not remove itself.
 */
#include "objects/effect.h"

#include <algorithm>
#include <cstdint>

#include "base/numeric.h"
#include "dd/dd_blit.h"
#include "objects/game_object.h"
#include "platform/core/crt_random.h"
#include "scene/scene.h"
#include "stage/stage_context.h"
#include "stage/stage_surfaces.h"

namespace {

// The effect number itself when the database holds it; otherwise the checked access reports it
// and entry 0 stands in.
short ResolveEffect(int nEffectNo) {
  const cArray<cEffectInfo>& effects = g_Database.m_Effect;
  if (effects.empty()) return 0;
  if (nEffectNo >= 0 && nEffectNo < static_cast<int>(effects.size())) return static_cast<short>(nEffectNo);
  static_cast<void>(effects.At(nEffectNo));
  return 0;
}

const cEffectInfo& EffectInfo(int nEffect) {
  static const cEffectInfo kNone;
  const cArray<cEffectInfo>& effects = g_Database.m_Effect;
  return effects.empty() ? kNone : effects.At(nEffect);
}

double ScrollPos(bool bVertical) {
  // Without a stage scene, stage positions serve as screen positions.
  if (!g_pStageScene) return 0;
  return bVertical ? g_pStageScene->m_AxisY.m_dPos : g_pStageScene->m_AxisX.m_dPos;
}

// rand() % (8 x scale + 1) - 4 x scale.
double Jitter(int nScale) {
  // Computed in 64 bits so a large scale cannot overflow. Scale 1 gives -4 to 4, scale 2 gives -8
  // to 8.
  const std::int64_t nRange = 8 * static_cast<std::int64_t>(nScale) + 1;
  return static_cast<double>(plat::rand() % nRange - 4 * static_cast<std::int64_t>(nScale));
}

}  // namespace

cEffect::cEffect(int nEffectNo, double x, double y, int nWidth, int nHeight, int bRunWhenFrozen)
    : m_dX(x), m_dY(y), m_nWidth(nWidth), m_nHeight(nHeight), m_bRunWhileFrozen(bRunWhenFrozen) {
  m_nEffect = ResolveEffect(nEffectNo);
  // Needs m_nEffect resolved first. Only the width decides; a differing height alone does not
  // stretch.
  m_bStretched = nWidth != EffectInfo(m_nEffect).m_nCellWidth ? 1 : 0;
  StartAnime();
}

cEffect::cEffect(int nEffectNo, const DRECT& boxA, const DRECT& boxB, int nScale) {
  m_bRunWhileFrozen = 0;
  m_nEffect = ResolveEffect(nEffectNo);
  const cEffectInfo& info = EffectInfo(m_nEffect);
  if (info.m_bScaled && nScale > 1) {
    m_bStretched = 1;
    m_nWidth = SaturateToInt(static_cast<std::int64_t>(nScale) * info.m_nCellWidth);
    m_nHeight = SaturateToInt(static_cast<std::int64_t>(nScale) * info.m_nCellHeight);
  } else {
    // An effect that is not enlarged also gets the jitter of scale 1.
    nScale = 1;
    m_bStretched = 0;
    m_nWidth = info.m_nCellWidth;
    m_nHeight = info.m_nCellHeight;
  }
  DRECT overlap;
  if (IsRectOverlap(boxA, boxB)) {
    overlap.left = std::max(boxA.left, boxB.left);
    overlap.right = std::min(boxA.right, boxB.right);
    overlap.top = std::max(boxA.top, boxB.top);
    overlap.bottom = std::min(boxA.bottom, boxB.bottom);
  }
  // Edges count as inclusive: an overlap from 10 to 29 is 20 wide with its middle at 20, so a
  // 32-wide effect starts at 4 before the jitter.
  m_dX = overlap.left + (TruncToInt(overlap.right - overlap.left + 1) >> 1) - (m_nWidth >> 1);
  m_dY = overlap.top + (TruncToInt(overlap.bottom - overlap.top + 1) >> 1) - (m_nHeight >> 1);
  m_dX += Jitter(nScale);
  m_dY += Jitter(nScale);
  StartAnime();
}

void cEffect::StartAnime() {
  m_Anime.Clear();
  if (!g_EffectPatterns.empty()) m_Anime.m_Patterns.push_back(g_EffectPatterns.At(m_nEffect));
  m_Anime.SetPattern(0, 1);
}

int cEffect::Draw(DDSURFACEDATA* lpSD, int bFreeze) {
  const cEffectInfo& info = EffectInfo(m_nEffect);
  if (info.m_Parts.empty()) return 1;
  int nFrame;
  // While frozen the frame is only read, so the end cannot be reached.
  if (bFreeze && !m_bRunWhileFrozen) {
    nFrame = m_Anime.GetFrame();
  } else {
    nFrame = m_Anime.NextFrame();
    if (nFrame == ANIM_END) return 1;
  }
  const int x = TruncToInt(m_dX - ScrollPos(false));
  const int y = TruncToInt(m_dY - ScrollPos(true));
  // Effect n uses surface 2n - 2: effect 1 takes 0, effect 2 takes 2. Effect 0 has none and is not
  // drawn, though its animation has already advanced.
  const std::int64_t nSurface = 2 * static_cast<std::int64_t>(m_nEffect) - 2;
  if (nSurface < 0 || nSurface >= static_cast<std::int64_t>(g_EffectSurfaces.size())) return 0;
  DDSURFACEDATA* lpSrc = &g_EffectSurfaces[static_cast<std::size_t>(nSurface)];
  if (m_bStretched) {
    DDBltStretch(lpSD, x, y, m_nWidth, m_nHeight, lpSrc,
                 SaturateToInt(static_cast<std::int64_t>(nFrame) * info.m_nCellWidth), 0, info.m_nCellWidth,
                 info.m_nCellHeight, 1);
  } else {
    DDBlt(lpSD, x, y, m_nWidth, m_nHeight, lpSrc, SaturateToInt(static_cast<std::int64_t>(nFrame) * m_nWidth), 0, 1);
  }
  return 0;
}
