#include "flow/attack_commands.h"

#include <climits>

#include "data/command.h"
#include "flow/flow_run.h"
#include "objects/chara_base.h"
#include "objects/launchers.h"
#include "objects/shot.h"
#include "sound/sound_requests.h"
#include "stage/stage_scene.h"

namespace {

// Counts the step of a one-shot command and gives its launch block on the first step only (null
// on the later ones and for a command stored without its block, which does nothing at all). The
// first step requests the command's sound, unless it is for on-screen only and the character is
// off screen.
const cEdShot* FirstStepBlock(const cCharaBase* pChara, cCmdRun* pCmd) {
  if (!pChara || !pCmd || !pCmd->m_lpCommand || !pCmd->m_lpCommand->m_pShot) return nullptr;
  const int nStep = pCmd->m_nStep;
  if (pCmd->m_nStep < INT_MAX) ++pCmd->m_nStep;
  if (nStep != 0) return nullptr;
  const cCommandData& command = *pCmd->m_lpCommand;
  if (!command.m_bSoundOnScreen || pChara->m_bOnScreen) RequestUserSE(command.m_nSound);
  return command.m_pShot.get();
}

}  // namespace

int CmdShot(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdShot* pShot = FirstStepBlock(pChara, pCmd);
  cStageScene* pScene = StageScene();
  if (pShot && pScene) LaunchShot(pScene->m_Shots, *pChara, *pCmd, *pShot);
  return 0;
}

int CmdSword(cCharaBase* pChara, cCmdRun* pCmd) {
  const cEdShot* pShot = FirstStepBlock(pChara, pCmd);
  cStageScene* pScene = StageScene();
  if (!pShot || !pScene) return 0;
  const LAUNCHSTATE launch{};  // the sword's size comes from its type's first frame
  cShot sword;
  if (!sword.Init(pScene->m_nShotSerial, *pChara, CMD_SWORD, *pShot, launch)) return 0;
  cShot& pushed = PushShot(pScene->m_Shots, sword);
  ++pScene->m_nShotSerial;
  // The sword finds its owner by serial: it is in no character's linked shots.
  pushed.UnlinkTarget();
  return 0;
}

int CmdSummonBlock(cCharaBase* pChara, cCmdRun* pCmd) {
  if (const cEdShot* pShot = FirstStepBlock(pChara, pCmd)) LaunchBlock(*pChara, *pCmd, *pShot);
  return 0;
}

int CmdSummonChara(cCharaBase* pChara, cCmdRun* pCmd) {
  if (const cEdShot* pShot = FirstStepBlock(pChara, pCmd)) LaunchChara(*pChara, *pCmd, *pShot);
  return 0;
}

int CmdSummonItem(cCharaBase* pChara, cCmdRun* pCmd) {
  if (const cEdShot* pShot = FirstStepBlock(pChara, pCmd)) LaunchItem(*pChara, *pCmd, *pShot);
  return 0;
}
