#include "objects/effect_run.h"

#include "data/database.h"

void cEffectRun::StartCharaEffect(short nIdNew, int nRunModeNew, int bLoopNew) {
  const cArray<CHARAEFFECTPARAM>& table = nRunModeNew == 1 ? g_CharaEffectParamRev : g_CharaEffectParam;
  CopyParams(table.At(nIdNew));
  bReversedPhase = nRunModeNew == 1;
  nId = nIdNew;
  nRunMode = nRunModeNew;
  bLoop = bLoopNew;
  nCounter = 0;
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
