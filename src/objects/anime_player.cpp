/*
 * Plays frame animations held as lists of steps, with one current pattern, step and time shared by
 * the methods. SetPatterns, or an owner that fills m_Patterns directly, supplies the steps;
 * SetPattern chooses a list, and repeated NextFrame calls walk through it.
 */
#include "objects/anime_player.h"

void cAnimPattern::Clear() {
  m_Patterns.clear();
  m_nPattern = 0;
  m_nStep = 0;
  m_nTime = 0;
}

void cAnimPattern::SetPatterns(const int* const* lists) {
  if (!lists) return;
  m_Patterns.clear();
  for (; *lists; ++lists) {
    ANIMPATTERN pattern;
    for (const int* p = *lists;; p += 3) {
      pattern.push_back(ANIMSTEP{p[0], p[1], p[2] & 0xFF});
      if (p[0] < 0) break;
    }
    m_Patterns.push_back(std::move(pattern));
  }
  m_nPattern = 0;
  m_nStep = 0;
  m_nTime = 0;
}

int cAnimPattern::SetPattern(int p, int bForce) {
  if (!bForce && !m_Patterns.empty() && CurrentStep().bFlag) return 0;
  m_nPattern = p;
  m_nStep = 0;
  m_nTime = 0;
  return 1;
}

int cAnimPattern::ChangePattern(int p, int bForce) {
  if (p == m_nPattern) return 1;
  return SetPattern(p, bForce);
}

int cAnimPattern::NextFrame() {
  if (m_Patterns.empty()) return 0;
  ++m_nTime;
  if (m_nTime >= CurrentStep().nDuration) {
    m_nTime = 0;
    ++m_nStep;
    const ANIMSTEP& next = CurrentStep();
    // Only one code is followed per call, so a code has to lead to a step with a real frame.
    if (next.nFrame == ANIM_JUMP) {
      SetPattern(next.nDuration, 1);
    } else if (next.nFrame == ANIM_LOOP) {
      m_nStep = 0;
    } else if (next.nFrame == ANIM_HOLD) {
      --m_nStep;
    }
  }
  return CurrentStep().nFrame;
}

int cAnimPattern::GetFrame() {
  if (m_Patterns.empty()) return 0;
  return CurrentStep().nFrame;
}
