// The run state of a character effect and of a screen effect, each in the layout of its family's
// parameter block: id, definition, run mode, loop, reversed phase, counter, then the parameters.
// Run modes: 0 forward, 1 backward (the reversed table), 2 forward then backward.
#pragma once
#include "data/effect_params.h"

class cEffectRun : public CHARAEFFECTPARAM {
 public:
  // Entry id of the reversed table when runMode is 1, else of the normal one (a bad id takes the
  // checked-array path); the run members start anew.
  void StartCharaEffect(short nIdNew, int nRunModeNew, int bLoopNew);
  // Run mode 2 turns round; the entry of the current phase's table again.
  void RestartCharaEffect();
  // One frame: the current value moves one step toward the end. 0 while it goes on; past the end
  // a looping run or the forward half of a round trip restarts (0), any other ends (1). A run whose
  // start equals its end ends on frame run time x 6 + 1 instead.
  int StepCharaEffect();
  // The definition pointer and the parameters of an entry; id and the run members stay.
  void CopyParams(const CHARAEFFECTPARAM& entry);

  int nFrames = 0;  // frames stepped since the last start or restart
};

class cScreenEffectRun : public SCREENEFFECTPARAM {
 public:
  void StartScreenEffect(short nIdNew, int nRunModeNew, int bLoopNew);
  void RestartScreenEffect();
  // As StepCharaEffect with the bounds and step the effect's handler gives; the truncated current
  // value is compared with the end. The counter is left to the handlers (the wave's phase).
  int StepScreenEffect(int nStart, int nEnd, double dStepNew);
  void CopyParams(const SCREENEFFECTPARAM& entry);

  int nFrames = 0;  // frames stepped since the last start or restart
};
