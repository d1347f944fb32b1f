// The frame animation player of every drawable stage thing: several patterns, one played at a
// time, one step per call. Negative frame codes steer the flow of a pattern.
#pragma once
#include "data/database.h"

// Frame codes, met when a step ends and the next one begins.
enum : int {
  ANIM_HOLD = -1,  // go back to the previous step
  ANIM_LOOP = -2,  // go to step 0
  ANIM_JUMP = -3,  // start pattern nDuration at step 0, forced
  ANIM_END = -4,   // not interpreted: the owner ends the animation
};

class cAnimPattern {
 public:
  cAnimPattern() = default;

  // Frees every pattern; pattern, step and time 0.
  void Clear();
  // Nothing for a null table; otherwise every pattern is replaced: pattern i takes the triples
  // {frame, duration, flag (low byte)} of list i up to and including the first negative frame.
  // The table ends with a null list pointer.
  void SetPatterns(const int* const* lists);
  // Refused (0) when not forced and the current step is flagged; else pattern p from step 0 (1).
  int SetPattern(int p, int bForce);
  // p already current: 1 and the animation goes on; otherwise as SetPattern.
  int ChangePattern(int p, int bForce);
  // Advances one call and returns the frame of the current step; 0 with no patterns.
  int NextFrame();
  // The frame of the current step; 0 with no patterns.
  int GetFrame();

  cArray<ANIMPATTERN> m_Patterns;
  int m_nPattern = 0;
  int m_nStep = 0;
  int m_nTime = 0;

 private:
  ANIMSTEP& CurrentStep() { return m_Patterns.At(m_nPattern).At(m_nStep); }
};
