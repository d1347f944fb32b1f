// The start-condition kinds a character decides itself: states of the definition copy (kind 5),
// facing, footing and screen presence (kind 6), and the distance to player 0 (kind 7).
#include <cmath>
#include <cstdint>

#include "data/stage_data.h"
#include "objects/chara_base.h"
#include "objects/key_conditions.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

// The subject of a condition: self, the target, or null (no target, or the system subject).
cCharaBase* SubjectOf(cCharaBase& self, int nSubject) {
  if (nSubject == COND_SUBJECT_SELF) return &self;
  if (nSubject == COND_SUBJECT_TARGET) return self.m_pTarget;
  return nullptr;
}

// Kind 5 state bytes of the definition copy; bKnown false for a state kind without one.
int StateByte(const cCharaData& data, int nState, bool& bKnown) {
  bKnown = true;
  switch (nState) {
    case 1: return data.m_bTransparent;
    case 2: return data.m_bFixedFacing;
    case 3: return data.m_nFlying;
    case 4: return data.m_nInvincible;
    case 5: return data.m_nSizeFactor;
    case 6: return data.m_bSyncAutoScroll;
    default: bKnown = false; return 0;
  }
}

// An interval on one axis, ends inclusive.
struct SPAN {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
};

bool Overlaps(const SPAN& a, const SPAN& b) { return !(a.hi < b.lo || b.hi < a.lo); }

// The graphic rectangle shrunk on both sides by the graphic offset, screen coordinates.
SPAN SpanX(const cGameObject& o) {
  const std::int64_t g = o.m_nGraphicOffsetX;
  return SPAN{o.m_nScreenLeft + g, o.m_nScreenRight - g};
}
SPAN SpanY(const cGameObject& o) {
  const std::int64_t g = o.m_nGraphicOffsetY;
  return SPAN{o.m_nScreenTop + g, o.m_nScreenBottom - g};
}

// The range of a one-axis shape: both sides (0), toward the high side (1), toward the low side (-1).
SPAN RangeOf(const SPAN& own, std::int64_t centre, std::int64_t d, int nSide) {
  if (nSide > 0) return SPAN{centre, own.hi + d};
  if (nSide < 0) return SPAN{own.lo - d, centre};
  return SPAN{own.lo - d, own.hi + d};
}

}  // namespace

int cCharaBase::TestStatusCondition2(const cCondition& c) {
  const int v = c.m_nIndex;
  if (c.m_nSubject == COND_SUBJECT_SYSTEM) {
    if (c.m_nStatus == 0) return CompareByKind(g_StageData.m_nAutoScrollX, v, c.m_nCompare);
    if (c.m_nStatus == 1) return CompareByKind(g_StageData.m_nAutoScrollY, v, c.m_nCompare);
    return 0;
  }
  const cCharaBase* pSubject = SubjectOf(*this, c.m_nSubject);
  if (!pSubject) return 0;
  bool bKnown = false;
  const int nState = StateByte(pSubject->m_Data, c.m_nStatus, bKnown);
  if (!bKnown) return 0;
  return CompareByKind(nState, v, c.m_nCompare);
}

int cCharaBase::TestStatusCondition3(const cCondition& c) {
  const cCharaBase* pSubject = SubjectOf(*this, c.m_nSubject);
  if (!pSubject) return 0;
  const cCharaBase& s = *pSubject;
  int r = 0;
  switch (c.m_nStatus) {
    case 0: r = s.m_nFacing == 0; break;
    case 1: r = s.m_nFacing != 0; break;
    case 2: r = s.m_Data.m_nFlying == 0 && (s.m_bOnChara || (!s.m_bJumping && !s.m_bFalling)); break;
    case 3: r = s.m_nFaction != 0 ? s.m_bOnScreen != 0 : s.IsOnScreen() != 0; break;
    default: return 0;
  }
  return c.m_nCompare == 1 ? !r : r;
}

int cCharaBase::TestDistanceCondition(const cCondition& c) {
  cArray<cCharaBase*> players = g_pStageScene->Players();
  if (players.empty() || !players[0]) return 0;
  cCharaBase& player = *players[0];
  UpdateScreenPos();
  player.UpdateScreenPos();
  const std::int64_t d = std::int64_t{c.m_nValue} * 16;
  const int nSide = m_nFacing != 0 ? 1 : -1;
  bool bWithin = false;
  switch (c.m_nShape) {
    case 0: bWithin = Overlaps(RangeOf(SpanX(*this), CenterX(), d, 0), SpanX(player)); break;
    case 1: bWithin = Overlaps(RangeOf(SpanX(*this), CenterX(), d, nSide), SpanX(player)); break;
    case 2: bWithin = Overlaps(RangeOf(SpanX(*this), CenterX(), d, -nSide), SpanX(player)); break;
    case 3: bWithin = Overlaps(RangeOf(SpanY(*this), CenterY(), d, 0), SpanY(player)); break;
    case 4: bWithin = Overlaps(RangeOf(SpanY(*this), CenterY(), d, nSide), SpanY(player)); break;
    case 5: bWithin = Overlaps(RangeOf(SpanY(*this), CenterY(), d, -nSide), SpanY(player)); break;
    case 6: {
      const DRECT& a = m_HitBox.rect;
      const DRECT& b = player.m_HitBox.rect;
      const double dx = (a.left + a.right) / 2 - (b.left + b.right) / 2;
      const double dy = (a.top + a.bottom) / 2 - (b.top + b.bottom) / 2;
      bWithin = std::sqrt(dx * dx + dy * dy) <= static_cast<double>(d);
      break;
    }
    default: break;  // an unknown shape is never within
  }
  if (c.m_nCompare == 0) return bWithin;
  if (c.m_nCompare == 1) return !bWithin;
  return 0;
}
