// The run state of a character effect, in the layout of its parameter block: id, definition, run
// mode, loop, reversed phase, counter, then the parameters.
#pragma once
#include "data/effect_params.h"

class cEffectRun : public CHARAEFFECTPARAM {
 public:
  // Entry id of the reversed table when runMode is 1, else of the normal one (a bad id takes the
  // checked-array path); the run members start anew.
  void StartCharaEffect(short nIdNew, int nRunModeNew, int bLoopNew);
  // The definition pointer and the parameters of an entry; id and the run members stay.
  void CopyParams(const CHARAEFFECTPARAM& entry);
};
