/*
 * Holds the two replay slots and copies a recording field by field, leaving the target's other
 * members unchanged.
 */
#include "stage/stage_replays.h"

cReplaySlot g_CurrentReplay;
cReplaySlot g_PreviousReplay;

void AssignReplay(cReplayData& target, const cReplayData& source) {
  target.m_nRandomSeed = source.m_nRandomSeed;
  target.m_DirValue = source.m_DirValue;
  target.m_BtnValue = source.m_BtnValue;
  target.m_DirRun = source.m_DirRun;
  target.m_BtnRun = source.m_BtnRun;
}
