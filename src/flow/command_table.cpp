// The command handler tables: the execute and init handler of each kind. Kinds 17 to 36 go
// through thin wrappers around their cores (character, command definition), which the item
// commands call as well.
#include "flow/attack_commands.h"
#include "flow/flow_commands.h"
#include "flow/flow_run.h"
#include "flow/move_commands.h"
#include "flow/show_commands.h"
#include "flow/status_commands.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

// The stage clear's request is the stage's request.
int ExecStageClear(cCharaBase* pChara, cCmdRun* pCmd) {
  const int nResult = CmdStageClear(pChara, *pCmd->m_lpCommand);
  if (g_pStageScene) g_pStageScene->m_nRequest = nResult;
  return nResult;
}

template <int (*Core)(cCharaBase*, const cCommandData&)>
int ExecCore(cCharaBase* pChara, cCmdRun* pCmd) {
  return Core(pChara, *pCmd->m_lpCommand);
}

}  // namespace

CmdExecFunc g_pfnCmdExec[CMD_COUNT] = {
    nullptr,                            // 0
    nullptr,                            // 1 "ウエイト": only its time
    CmdLinearMove,                      // 2
    CmdGroundTurnMove,                  // 3
    CmdCircleMove,                      // 4
    CmdChargeMove,                      // 5
    CmdHomingMove,                      // 6
    CmdAvoidOffscreenMove,              // 7
    CmdDisableMove,                     // 8
    CmdTurn,                            // 9
    CmdJump,                            // 10
    CmdShot,                            // 11
    CmdSword,                           // 12
    CmdSummonBlock,                     // 13
    CmdSummonChara,                     // 14
    CmdSummonItem,                      // 15
    CmdFlowOperation,                   // 16
    ExecStageClear,                     // 17
    ExecCore<CmdGameWait>,              // 18
    nullptr,                            // 19 "メッセージ"
    ExecCore<CmdWarp>,                  // 20
    ExecCore<CmdSetTarget>,             // 21
    ExecCore<CmdStatusOperation>,       // 22
    ExecCore<CmdStatusOperation2>,      // 23
    ExecCore<CmdGetItem>,               // 24
    nullptr,                            // 25 "グラフィックの変更"
    nullptr,                            // 26 "基本アニメセットの変更"
    nullptr,                            // 27 "アニメの実行"
    nullptr,                            // 28 "エフェクトの実行"
    nullptr,                            // 29 "キャラエフェクトの実行"
    nullptr,                            // 30 "画面エフェクトの実行"
    nullptr,                            // 31 "ピクチャーの表示"
    nullptr,                            // 32 "画面の色を変更"
    nullptr,                            // 33 "背景の変更"
    ExecCore<CmdPlaySE>,                // 34
    nullptr,                            // 35 "BGMの再生"
    nullptr,                            // 36 "コードの実行"
};

CmdInitFunc g_pfnCmdInit[CMD_COUNT] = {
    nullptr,           nullptr,          InitLinearMove, InitDistanceMove, InitCircleMove,
    InitChargeMove,    InitHomingMove,   InitDistanceMove, nullptr,        nullptr,
    InitJump,
};
