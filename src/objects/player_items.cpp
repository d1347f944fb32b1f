// The player's side of taking an item: the item's command list and the pop-up over the player.
#include "objects/item_commands.h"
#include "objects/player.h"
#include "stage/stage_scene.h"

int cPlayer::RunItemCommands(const cArray<cCommandData>& commands) {
  if (cStageScene* pScene = StageScene()) pScene->m_bItemMessage = 0;
  for (const cCommandData& command : commands) {
    const int nResult = ExecItemCommand(*this, command);
    if (m_nHP < 1) return 2;
    if (nResult != 0) return nResult;
  }
  return m_nHP < 1 ? 2 : 0;
}

void cPlayer::AddNumberPopup(int /*nValue1*/, int /*nValue2*/, int /*nValue3*/) {
  // The number message joins the stage's message list once messages exist.
}
