/*
 * Runs the commands of an item on a player by looking up the command's slot in a table of
 * handlers. Most entries are thin adapters that pass the player to a flow command and drop its
 * result, so that the list goes on; the stage clear is the one that ends it. The flow change is
 * handled here and may be put off by queuing the command on the player.
 */
#include "objects/item_commands.h"

#include "flow/code_eval.h"
#include "flow/flow_commands.h"
#include "flow/flow_run.h"
#include "flow/show_commands.h"
#include "flow/status_commands.h"
#include "objects/player.h"
#include "scene/scene.h"
#include "stage/stage_context.h"
#include "stage/stage_scene.h"

namespace {

int ChangeFlowEntry(cPlayer& player, const cCommandData& command) { return ItemCmdChangeFlow(player, command, 0); }

// The stage clear ends the item's list.
int StageClearEntry(cPlayer& player, const cCommandData& command) {
  CmdStageClear(&player, command);
  return 1;
}

// Kinds 3 to 21: the flow command of the same name on the player; its result is not used.
template <int (*Core)(cCharaBase*, const cCommandData&)>
int CoreEntry(cPlayer& player, const cCommandData& command) {
  Core(&player, command);
  return 0;
}

// The message of an item continues the list's first message (the stage's item-message flag).
int MessageEntry(cPlayer& player, const cCommandData& command) {
  cStageScene* pScene = StageScene();
  // The first message passes flag 0 and then sets the flag, so later ones pass 1 until other code
  // resets it. Without a stage scene each message passes 0.
  CmdMessage(&player, command, pScene ? pScene->m_bItemMessage : 0);
  if (pScene) pScene->m_bItemMessage = 1;
  return 0;
}

int Param(const cCommandData& command, int i) {
  // A missing parameter reads as 0, so a flow change without parameters is an add.
  return i < static_cast<int>(command.m_Params.size()) ? command.m_Params[static_cast<std::size_t>(i)] : 0;
}

enum : int { CHANGE_FLOW_ADD = 0, CHANGE_FLOW_REPLACE = 1, CHANGE_FLOW_DELETE = 2 };

}  // namespace

// The position in this table is the command kind, so entries can't be reordered or left out; an
// empty one is skipped by ExecItemCommand.
ItemCmdFunc g_pfnItemCmd[ITEMCMD_COUNT] = {
    nullptr,                            // 0
    ChangeFlowEntry,                    // 1 "フローの変更"
    StageClearEntry,                    // 2
    CoreEntry<CmdGameWait>,             // 3
    MessageEntry,                       // 4
    CoreEntry<CmdWarp>,                 // 5
    CoreEntry<CmdSetTarget>,            // 6
    CoreEntry<CmdStatusOperation>,      // 7
    CoreEntry<CmdStatusOperation2>,     // 8
    CoreEntry<CmdGetItem>,              // 9
    CoreEntry<CmdChangeGraphic>,        // 10
    CoreEntry<CmdChangeBaseAnimeSet>,   // 11
    CoreEntry<CmdRunAnime>,             // 12
    CoreEntry<CmdEffect>,               // 13
    CoreEntry<CmdCharaEffect>,          // 14
    CoreEntry<CmdScreenEffect>,         // 15
    CoreEntry<CmdShowPicture>,          // 16
    CoreEntry<CmdScreenColor>,          // 17
    CoreEntry<CmdBackground>,           // 18
    CoreEntry<CmdPlaySE>,               // 19
    CoreEntry<CmdPlayBGM>,              // 20
    CoreEntry<CmdRunCode>,              // 21
};

int ExecItemCommand(cPlayer& player, const cCommandData& command) {
  const int nSlot = CommandSlot(command, 1);
  if (nSlot < 0 || !g_pfnItemCmd[nSlot]) return 0;
  return g_pfnItemCmd[nSlot](player, command);
}

int ItemCmdChangeFlow(cPlayer& player, const cCommandData& command, int bApplyNow) {
  // The player's flow list is left alone while the player is the current character. Whoever
  // applies a queued command must pass bApplyNow as 1, or it could be queued again.
  if (!bApplyNow && g_pStageScene && g_pStageScene->m_pCurChara == &player) {
    player.m_PendingFlowChanges.push_back(command);
    return 0;
  }
  const int nFacing = player.m_Data.m_nFacing;
  switch (Param(command, 0)) {
    case CHANGE_FLOW_ADD:
      player.SetFlows(command.m_Flows, nFacing, 1, -1);
      break;
    case CHANGE_FLOW_REPLACE: {
      // In the place of the first removed flow, or appended when none was removed.
      const int nIndex = player.RemoveFlowsById(Param(command, 1));
      // The removal comes first because new flows with the same ID would otherwise be removed
      // along with the old ones.
      player.SetFlows(command.m_Flows, nFacing, 1, nIndex);
      break;
    }
    case CHANGE_FLOW_DELETE:
      player.RemoveFlowsById(Param(command, 1));
      break;
    default:
      break;
  }
  return 0;
}
