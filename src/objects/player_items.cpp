// The player's side of taking an item: the item's command list and the pop-up over the player.
#include <algorithm>
#include <vector>

#include "objects/item_commands.h"
#include "objects/player.h"
#include "stage/stage_scene.h"

namespace {

// The command lists of the items being taken, innermost last: an item that gives itself (or
// another that gives it back) is not entered again.
std::vector<const cArray<cCommandData>*>& RunningItemLists() {
  static std::vector<const cArray<cCommandData>*> s_Lists;
  return s_Lists;
}

class cRunningItem {
 public:
  explicit cRunningItem(const cArray<cCommandData>& commands) { RunningItemLists().push_back(&commands); }
  ~cRunningItem() { RunningItemLists().pop_back(); }
  cRunningItem(const cRunningItem&) = delete;
  cRunningItem& operator=(const cRunningItem&) = delete;
};

}  // namespace

int cPlayer::RunItemCommands(const cArray<cCommandData>& commands) {
  const std::vector<const cArray<cCommandData>*>& running = RunningItemLists();
  if (std::find(running.begin(), running.end(), &commands) != running.end()) return 0;
  const cRunningItem guard(commands);
  if (cStageScene* pScene = StageScene()) pScene->m_bItemMessage = 0;
  for (const cCommandData& command : commands) {
    const int nResult = ExecItemCommand(*this, command);
    if (m_nHP < 1) return 2;
    if (nResult != 0) return nResult;
  }
  return m_nHP < 1 ? 2 : 0;
}

void cPlayer::AddNumberPopup(int nValue1, int nValue2, int nValue3) {
  cStageScene* pScene = StageScene();
  if (!pScene) return;
  pScene->m_Messages.emplace_back(MESSAGE_POPUP, std::string(), nValue1, nValue2, nValue3, MESSAGE_POS_HERO_ABOVE, 0,
                                  0, 0, 0, 0, MESSAGE_TIMED, 30, 0, m_nSerial, 0, 0);
}
