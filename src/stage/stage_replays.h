// The current and the previous replay of stage play, each with its progress snapshot: the live
// progress record as it was when that attempt started.
#pragma once
#include "data/progress_data.h"
#include "data/replay_data.h"

struct cReplaySlot {
  cReplayData Replay;
  cProgressData Progress;
};

extern cReplaySlot g_CurrentReplay;
extern cReplaySlot g_PreviousReplay;

// The seed and the four channels of source (not its play cursors).
void AssignReplay(cReplayData& target, const cReplayData& source);
