// The attack and summon commands (kinds 11 to 15): each acts on the first step of its command.
#pragma once

class cCharaBase;
class cCmdRun;

int CmdShot(cCharaBase* pChara, cCmdRun* pCmd);
int CmdSword(cCharaBase* pChara, cCmdRun* pCmd);
int CmdSummonBlock(cCharaBase* pChara, cCmdRun* pCmd);
int CmdSummonChara(cCharaBase* pChara, cCmdRun* pCmd);
int CmdSummonItem(cCharaBase* pChara, cCmdRun* pCmd);
