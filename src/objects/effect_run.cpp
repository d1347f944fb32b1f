/*
 * Runs character and screen effects over time, moving a current value from a start towards an end.
 * Starting copies an entry from the normal or reversed parameter table; each step moves the value
 * and either goes on, reloads an entry for another pass, or returns 1 at the end. Both families
 * share the start and restart templates and differ in how their step finds the end.
 */
#include "objects/effect_run.h"

#include <cstdint>

#include "base/numeric.h"
#include "data/database.h"

namespace {

// The frames of a run time in tenths of a second (below 1 counts as 1).
std::int64_t RunFrames(const cEffectKindRecord* pInfo) {
  const int nTenths = pInfo ? pInfo->m_nParam[0] : 1;
  // Six frames per tenth: 5 tenths are 30 frames.
  return static_cast<std::int64_t>(nTenths < 1 ? 1 : nTenths) * 6;
}

// Past the end: 1 when the run restarts, 0 when it ends.
bool RunsAgain(int bLoop, int nRunMode, int bReversedPhase) { return bLoop || (nRunMode == 2 && !bReversedPhase); }

// Both families: the entry of the table the run mode names, the run members anew.
template <class Run, class Param>
void StartRun(Run& run, const cArray<Param>& normal, const cArray<Param>& reversed, short nIdNew, int nRunModeNew,
              int bLoopNew) {
  // Only mode 1 starts on the reversed table. Mode 2 starts on the normal one and changes over at
  // its first restart.
  run.CopyParams((nRunModeNew == 1 ? reversed : normal).At(nIdNew));
  run.bReversedPhase = nRunModeNew == 1;
  run.nId = nIdNew;
  run.nRunMode = nRunModeNew;
  run.bLoop = bLoopNew;
  run.nCounter = 0;
  run.nFrames = 0;
}

template <class Run, class Param>
void RestartRun(Run& run, const cArray<Param>& normal, const cArray<Param>& reversed) {
  // Flipped before the entry is chosen. Without bLoop, mode 2 thus plays once forward and once
  // reversed, then ends; with it the two alternate.
  if (run.nRunMode == 2) run.bReversedPhase = !run.bReversedPhase;
  run.CopyParams((run.bReversedPhase ? reversed : normal).At(run.nId));
  run.nCounter = 0;
  run.nFrames = 0;
}

}  // namespace

void cEffectRun::StartCharaEffect(short nIdNew, int nRunModeNew, int bLoopNew) {
  StartRun(*this, g_CharaEffectParam, g_CharaEffectParamRev, nIdNew, nRunModeNew, bLoopNew);
}

void cEffectRun::RestartCharaEffect() { RestartRun(*this, g_CharaEffectParam, g_CharaEffectParamRev); }

int cEffectRun::StepCharaEffect() {
  ++nFrames;
  bool bGoesOn;
  if (nStart <= nEnd) {
    dCurrent += dStep;
    // Reaching the end exactly still goes on: from 0 to 10 by 5 the values 5 and 10 are kept, and
    // 15 finishes the pass.
    bGoesOn = dCurrent <= nEnd;
  } else {
    dCurrent -= dStep;
    bGoesOn = dCurrent >= nEnd;
  }
  // With equal ends the value says nothing about time, so frames decide: at 5 tenths, step 31 is
  // the first past the end.
  if (nStart == nEnd) bGoesOn = nFrames <= RunFrames(pInfo);
  if (bGoesOn) return 0;
  if (!RunsAgain(bLoop, nRunMode, bReversedPhase)) return 1;
  // Reloads dCurrent, so the value beyond the end is not drawn when the run repeats.
  RestartCharaEffect();
  return 0;
}

void cEffectRun::CopyParams(const CHARAEFFECTPARAM& entry) {
  pInfo = entry.pInfo;
  nStart = entry.nStart;
  nEnd = entry.nEnd;
  dCurrent = entry.dCurrent;
  dStep = entry.dStep;
  nExtra1 = entry.nExtra1;
  nExtra2 = entry.nExtra2;
}

void cScreenEffectRun::StartScreenEffect(short nIdNew, int nRunModeNew, int bLoopNew) {
  StartRun(*this, g_ScreenEffectParam, g_ScreenEffectParamRev, nIdNew, nRunModeNew, bLoopNew);
}

void cScreenEffectRun::RestartScreenEffect() { RestartRun(*this, g_ScreenEffectParam, g_ScreenEffectParamRev); }

// The caller supplies the ends and the step on each call; the stored dStep is not used here.
int cScreenEffectRun::StepScreenEffect(int nStart, int nEnd, double dStepNew) {
  ++nFrames;
  bool bGoesOn;
  if (nStart <= nEnd) {
    dCurrent += dStepNew;
    // Compared after truncation, unlike the character version: with an end of 10, a value of 10.5
    // still goes on.
    bGoesOn = TruncToInt(dCurrent) <= nEnd;
  } else {
    dCurrent -= dStepNew;
    bGoesOn = TruncToInt(dCurrent) >= nEnd;
  }
  if (nStart == nEnd) bGoesOn = nFrames <= RunFrames(pInfo);
  if (bGoesOn) return 0;
  if (!RunsAgain(bLoop, nRunMode, bReversedPhase)) return 1;
  RestartScreenEffect();
  return 0;
}

void cScreenEffectRun::CopyParams(const SCREENEFFECTPARAM& entry) {
  // The counters are not part of an entry; starting and restarting reset them separately.
  pInfo = entry.pInfo;
  dCurrent = entry.dCurrent;
  dValue2 = entry.dValue2;
  dStep = entry.dStep;
  nExtra1 = entry.nExtra1;
  nExtra2 = entry.nExtra2;
}
