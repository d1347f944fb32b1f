// The flow, stage, wait, warp, target and state commands (kinds 16 to 18, 20, 21, 23, 24). The
// cores take the command definition, so the item commands call them too.
#pragma once

class cCharaBase;
class cCmdRun;
class cCommandData;

int CmdFlowOperation(cCharaBase* pChara, cCmdRun* pCmd);
int CmdStageClear(cCharaBase* pChara, const cCommandData& command);
int CmdGameWait(cCharaBase* pChara, const cCommandData& command);
int CmdWarp(cCharaBase* pChara, const cCommandData& command);
int CmdSetTarget(cCharaBase* pChara, const cCommandData& command);
int CmdStatusOperation2(cCharaBase* pChara, const cCommandData& command);
int CmdGetItem(cCharaBase* pChara, const cCommandData& command);
