// The command handler tables: the execute and init handler of each kind. Kinds 17 to 36 go
// through thin wrappers around their cores (character, command definition), which the item
// commands call as well.
#include "flow/attack_commands.h"
#include "flow/code_eval.h"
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
  // The stored copy is the one that reaches the stage during a flow: cCmdRun::Step drops what the
  // handler returns.
  const int nResult = CmdStageClear(pChara, *pCmd->m_lpCommand);
  if (g_pStageScene) g_pStageScene->m_nRequest = nResult;
  return nResult;
}

// The message continues a key-wait message of its flow without the opening.
int ExecMessage(cCharaBase* pChara, cCmdRun* pCmd) {
  // m_bWait is set by cFlowRun::Update once a key-wait message of the flow has finished, and
  // cleared when a later ordinary command begins. Without a stage or a current flow the message
  // gets 0.
  const cFlowRun* pFlow = g_pStageScene ? g_pStageScene->m_pCurFlow : nullptr;
  return CmdMessage(pChara, *pCmd->m_lpCommand, pFlow ? pFlow->m_bWait : 0);
}

// Core is a compile-time argument, so each use yields a plain function that fits the table.
// m_lpCommand is dereferenced unchecked because ExecCommandKind returns early when it is null.
template <int (*Core)(cCharaBase*, const cCommandData&)>
int ExecCore(cCharaBase* pChara, cCmdRun* pCmd) {
  return Core(pChara, *pCmd->m_lpCommand);
}

}  // namespace

// Indexed directly by m_nKind, so an entry's position is its kind and none may be moved or left
// out. ExecCommandKind skips null entries: a command of kind 1 runs nothing, yet Step still counts
// its m_nRemain down.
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
    ExecMessage,                        // 19
    ExecCore<CmdWarp>,                  // 20
    ExecCore<CmdSetTarget>,             // 21
    ExecCore<CmdStatusOperation>,       // 22
    ExecCore<CmdStatusOperation2>,      // 23
    ExecCore<CmdGetItem>,               // 24
    ExecCore<CmdChangeGraphic>,         // 25
    ExecCore<CmdChangeBaseAnimeSet>,    // 26
    ExecCore<CmdRunAnime>,              // 27
    ExecCore<CmdEffect>,                // 28
    ExecCore<CmdCharaEffect>,           // 29
    ExecCore<CmdScreenEffect>,          // 30
    ExecCore<CmdShowPicture>,           // 31
    ExecCore<CmdScreenColor>,           // 32
    ExecCore<CmdBackground>,            // 33
    ExecCore<CmdPlaySE>,                // 34
    ExecCore<CmdPlayBGM>,               // 35
    CmdRunCodeStep,                     // 36
};

// Also indexed by kind. Only kinds 0 to 10 are written out; the language fills the rest with null,
// which InitCommandKind skips. An init handler for a later kind, say 12, needs a nullptr written
// for kind 11 first.
CmdInitFunc g_pfnCmdInit[CMD_COUNT] = {
    nullptr,           nullptr,          InitLinearMove, InitDistanceMove, InitCircleMove,
    InitChargeMove,    InitHomingMove,   InitDistanceMove, nullptr,        nullptr,
    InitJump,
};
