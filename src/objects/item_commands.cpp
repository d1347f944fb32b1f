#include "objects/item_commands.h"

#include "objects/player.h"
#include "scene/scene.h"
#include "stage/stage_context.h"

namespace {

int ChangeFlowEntry(cPlayer& player, const cCommandData& command) { return ItemCmdChangeFlow(player, command, 0); }

int Param(const cCommandData& command, int i) {
  return i < static_cast<int>(command.m_Params.size()) ? command.m_Params[static_cast<std::size_t>(i)] : 0;
}

enum : int { CHANGE_FLOW_ADD = 0, CHANGE_FLOW_REPLACE = 1, CHANGE_FLOW_DELETE = 2 };

}  // namespace

ItemCmdFunc g_pfnItemCmd[ITEMCMD_COUNT] = {nullptr, ChangeFlowEntry};

int ExecItemCommand(cPlayer& player, const cCommandData& command) {
  const int nKind = command.m_nKind;
  if (nKind < 0 || nKind >= ITEMCMD_COUNT || !g_pfnItemCmd[nKind]) return 0;
  return g_pfnItemCmd[nKind](player, command);
}

int ItemCmdChangeFlow(cPlayer& player, const cCommandData& command, int bApplyNow) {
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
