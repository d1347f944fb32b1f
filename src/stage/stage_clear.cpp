// The stage clear: the run totals and extra lives, the ranking positions of the clear, the
// follow-up stage of a series, the bookkeeping of the play mode and the ranking entry.
#include <cstdint>
#include <string>

#include "base/logs.h"
#include "base/main_window.h"
#include "base/numeric.h"
#include "base/paths.h"
#include "base/user_messages.h"
#include "data/option_data.h"
#include "data/progress_data.h"
#include "data/rank_data.h"
#include "data/replay_data.h"
#include "data/stage_data.h"
#include "data/stage_loader.h"
#include "data/system_data.h"
#include "data/world_map.h"
#include "objects/player.h"
#include "platform/core/messages.h"
#include "platform/core/threads.h"
#include "scene/menu_cursor.h"
#include "stage/modal_loop.h"
#include "stage/stage_scene.h"
#include "ui/name_dialog.h"

namespace {

constexpr int kRankTables = cRankFile::kTables;
constexpr int kMaxLives = 99;
constexpr int kNoticeFrames = 30;
constexpr int kModalExtraLife = 4;
constexpr int kSoundExtraLife = 15;
constexpr int kSoundRankEntry = 16;

// Posting puts the close request in the queue and returns, so the calling stage code can still
// unwind before the window handles it.
void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

bool IsSet(const cArray<unsigned char>& bytes, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < bytes.size() && bytes[static_cast<std::size_t>(i)] != 0;
}
bool IsSet(const cArray<int>& values, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < values.size() && values[static_cast<std::size_t>(i)] != 0;
}

// Table i takes entries in the current play mode and on this stage.
bool RankTableOn(int i) {
  if (g_nPlayMode < 0 || static_cast<std::size_t>(g_nPlayMode) >= g_SystemData.m_ModeRanking.size()) return false;
  const cModeRanking& mode = g_SystemData.m_ModeRanking[static_cast<std::size_t>(g_nPlayMode)];
  return IsSet(mode.m_Genres, i) && IsSet(g_StageData.m_vResultItems, i);
}

// The sum is formed in 64 bits and then clamped, so a total near the int limit stays at the limit
// and does not wrap to a negative value.
int AddSaturated(int a, std::int64_t b) { return SaturateToInt(static_cast<std::int64_t>(a) + b); }

// The five ranking values, in table order.
void TakeRunValues(cArray<int>& values) {
  const cProgressData& live = g_LiveProgress;
  values.assign(kRankTables, 0);
  values[0] = live.m_nScore;
  // Table 0 is the score; tables 1 to 4 take the run totals for the time limit, the play time, HP
  // and SP, in the order AddRunTotals fills them.
  for (int i = 0; i < 4; ++i) values[static_cast<std::size_t>(i + 1)] = live.m_nRunTotal[i];
}

// The removal of a shown message after its sub-loop: its own node, when the frozen draw has not
// ended it already.
void RemoveMessage(std::list<cMessage>& messages, const cMessage* pShown) {
  // The node is found by its address, which stays the same while other list nodes are added or
  // erased. The loop must stop after the erase, since the iterator is then invalid.
  for (auto it = messages.begin(); it != messages.end(); ++it) {
    if (&*it == pShown) {
      messages.erase(it);
      return;
    }
  }
}

// The name the name-entry dialog edits while it runs for the scene.
class cEditedRankName {
 public:
  // The previous pointer is kept and put back by the destructor, so one edit may run inside
  // another. The string must outlive this object.
  explicit cEditedRankName(std::string& strName) : m_pPrevious(g_pStageRankName) { g_pStageRankName = &strName; }
  ~cEditedRankName() { g_pStageRankName = m_pPrevious; }
  cEditedRankName(const cEditedRankName&) = delete;
  cEditedRankName& operator=(const cEditedRankName&) = delete;

 private:
  std::string* m_pPrevious;
};

}  // namespace

// ---- Run totals and extra lives.

void cStageScene::AddRunTotals() {
  cProgressData& live = g_LiveProgress;
  // The score before the addition is kept because extra lives depend on the steps crossed between
  // the old and the new total.
  const int nOldTotal = live.m_nScore;
  live.m_nScore = AddSaturated(live.m_nScore, live.m_nStageScore);
  // A stage without a time limit adds nothing to the time total, whatever m_nTimeLimit holds.
  if (!m_bNoTimeLimit) live.m_nRunTotal[0] = AddSaturated(live.m_nRunTotal[0], m_nTimeLimit);
  live.m_nRunTotal[1] = AddSaturated(live.m_nRunTotal[1], m_nPlayTime);
  cPlayer* pPlayer = Player0();
  live.m_nRunTotal[2] = AddSaturated(live.m_nRunTotal[2], pPlayer ? pPlayer->m_nHP : 0);
  live.m_nRunTotal[3] = AddSaturated(live.m_nRunTotal[3], pPlayer ? pPlayer->m_nSP : 0);

  const int nStep = g_SystemData.m_nExtraLifeScore;
  // The test for a zero step also guards the divisions below.
  if (live.m_nLives == cProgressData::kUnlimitedLives || !g_SystemData.m_bExtraLife || nStep == 0) return;
  // Counts the multiples of the step that were crossed, not the points gained divided by the step:
  // with a step of 10000, going from 9000 to 31000 gives 3 - 0 = 3 lives.
  const std::int64_t nNew = static_cast<std::int64_t>(live.m_nScore) / nStep - nOldTotal / nStep;
  for (std::int64_t k = 0; k < nNew; ++k) {
    // At 99 lives the count stays put, but the sound and the notice still run for each step
    // crossed.
    live.m_nLives = live.m_nLives + 1 > kMaxLives ? kMaxLives : live.m_nLives + 1;
    PlaySE(kSoundExtraLife);
    // The reference stays valid through the sub-loop because list nodes do not move when other
    // messages come or go.
    cMessage& notice = m_Messages.emplace_back(MESSAGE_ICON, std::string(), 0, 0, 0, MESSAGE_POS_HERO_ABOVE, 0, 0, 0,
                                               0, 0, MESSAGE_TIMED, kNoticeFrames, 1,
                                               pPlayer ? pPlayer->m_nSerial : 0, 0, 0);
    // The request must be filled in before RunModalLoop, which takes no arguments.
    m_Modal = MODALREQUEST{kModalExtraLife, 0, 0, kNoticeFrames, 0};
    RunModalLoop();
    RemoveMessage(m_Messages, &notice);
    // Quitting during a notice ends the loop, so the lives not yet handed out are dropped.
    if (m_bQuit) {
      PostClose();
      return;
    }
    while (!ModalFrame().Get().IsAppActive()) plat::Sleep(1);
  }
}

// ---- The clear.

void cStageScene::OnStageClear() {
  // The totals come first because TakeRunValues reads the ranking values from them.
  AddRunTotals();
  m_bRanked = 0;
  m_bRankIn = 0;
  // The value -1 means no place in that table. Resetting it before the early returns keeps places
  // of an earlier clear off the result panel.
  m_RankPos.assign(kRankTables, -1);
  if (m_RunValues.size() != static_cast<std::size_t>(kRankTables)) m_RunValues.assign(kRankTables, 0);
  m_nState = STAGE_RESULT;
  m_nStep = 0;
  // Outside start-file play, places are looked up only with the ranking on and no follow-up stage
  // found, so a series is ranked after its last part and not after each one.
  if (!g_bStartFilePlay && (g_bRankingOn == 0 || HasNoFollowStage(m_nNextStage) == 0)) return;
  TakeRunValues(m_RunValues);
  // A run from the editor has its values taken but no places looked up; m_bRankIn stays 0 and
  // EnterRanking then does nothing.
  if (g_bFromEditor) return;
  for (int i = 0; i < kRankTables; ++i) {
    if (!RankTableOn(i) || static_cast<std::size_t>(i) >= g_RankFile.m_Tables.size()) continue;
    const std::size_t n = static_cast<std::size_t>(i);
    m_RankPos[n] = FindRankPos(g_RankFile.m_Tables[n], m_RunValues[n]);
    // One table with a place is enough to allow the name entry; EnterRanking later skips the
    // tables still at -1.
    if (m_RankPos[n] != -1) m_bRankIn = 1;
  }
}

// ---- The follow-up stage.

int cStageScene::MakeFollowStageName(std::string& out, int n) {
  // The output is cleared first and filled only on success, so a result of 0 goes with an empty
  // name.
  out.clear();
  const cProgressData& live = g_LiveProgress;
  if (live.m_bSequence == 0 || m_nNextStage == 0 || live.m_strStageName.empty()) return 0;
  // The last character of the current name is replaced by a dash and the number: "forest1" with n
  // = 2 gives "forest-2." and the stage extension. The empty-name test above keeps size() - 1 from
  // wrapping.
  const std::string strBase = live.m_strStageName.substr(0, live.m_strStageName.size() - 1);
  std::string strName = strBase + "-" + std::to_string(n) + "." + g_szExt[EXT_STAGE];
  if (!FindNumberedFileStr(strName, g_szExt[EXT_STAGE])) return 0;
  out = strName;
  return 1;
}

// The answer is inverted: 1 means there is nothing to follow. With no stage scene it also answers
// 1.
int HasNoFollowStage(int n) {
  cStageScene* pScene = StageScene();
  if (!pScene) return 1;
  std::string strName;
  return pScene->MakeFollowStageName(strName, n) ? 0 : 1;
}

namespace {

// The follow-up of a series: part m_nNextStage loaded (both replays cleared) or nothing.
bool LoadFollowStage(cStageScene& scene) {
  cProgressData& live = g_LiveProgress;
  if (live.m_bSequence != 1 || scene.m_nNextStage == 0) return false;
  // The number is written before the file is searched for and stays changed if the search or the
  // load fails. That is why callers receive the earlier number as nStageNo and can put it back.
  live.m_nNextStageNo = scene.m_nNextStage;
  std::string strName;
  if (!scene.MakeFollowStageName(strName, scene.m_nNextStage)) return false;
  if (!LoadStageForPlay(strName.c_str(), 1, &g_StageStart)) return false;
  // The replays are cleared only once the next part has loaded, so a failed load leaves them
  // untouched.
  g_Replay.Clear();
  g_PrevReplay.Clear();
  return true;
}

int FinishChallenge(cStageScene& scene, int nStageNo) {
  // While the series goes on, neither the clear nor the best score is recorded; that waits for the
  // part with no follow-up.
  if (LoadFollowStage(scene)) return SCENE_STAGE;
  cProgressData& live = g_LiveProgress;
  const int nIndex = live.m_nStageNo;
  // Stage numbers start at 1 and the entries at 0.
  cStageClearEntry& entry = live.m_StageClear.At(nIndex - 1);
  entry.m_bCleared = 1;
  if (entry.m_nBestScore < live.m_nScore) {
    // The total gets only the improvement: a best of 300 beaten by 500 adds 200, so the total
    // stays in step with the entries.
    live.m_nBestTotal =
        AddSaturated(live.m_nBestTotal, static_cast<std::int64_t>(live.m_nScore) - entry.m_nBestScore);
    entry.m_nBestScore = live.m_nScore;
  }
  // Clearing an earlier stage again unlocks nothing. Clearing the furthest one opens the next, up
  // to the limit: with 20 stages, clearing stage 20 leaves the value at 20.
  if (nIndex >= live.m_nUnlockedStage) {
    const int nLimit = g_SystemData.m_nChallengeStages;
    live.m_nUnlockedStage = nIndex + 1 > nLimit ? nLimit : nIndex + 1;
  }
  const char* szPath = g_szPath[PATH_CHALLENGE_DATA];
  // A failed save is reported, but the game still goes on to the selection with the new results in
  // memory.
  if (!live.SaveFile(szPath)) WriteLogBox("%s の保存に失敗しました！", szPath);
  live.m_nNextStageNo = nStageNo;
  return SCENE_CHALLENGE_SELECT;
}

int FinishFree(cStageScene& scene, int nStageNo) {
  cProgressData& live = g_LiveProgress;
  // Outside a series, and in start-file play, the stage scene is entered again and the stage
  // number is left alone.
  if (live.m_bSequence == 0 || g_bStartFilePlay) return SCENE_STAGE;
  if (LoadFollowStage(scene)) return SCENE_STAGE;
  live.m_nNextStageNo = nStageNo;
  return SCENE_TITLE;
}

int FinishStory(cStageScene& scene, int nStageNo) {
  if (LoadFollowStage(scene)) return SCENE_STAGE;
  cProgressData& live = g_LiveProgress;
  live.m_ClearFlag.At(live.m_nStageNo) = 1;
  live.AddNamedCount(live.m_strStageName, live.m_nScore);
  const cWorldEventItem* pEntry = live.MapEventItem();
  // A map position without an event entry is handled like one that asks for nothing, which leads
  // to the world map.
  const int nAfter = pEntry ? pEntry->m_nAfterClear : cWorldEventItem::kAfterNothing;
  if (nAfter == cWorldEventItem::kAfterNextRound) {
    live.StartNextRound();
  } else if (nAfter == cWorldEventItem::kAfterTitle) {
    // The title menu's cursor is set to the row of the mode just played.
    g_MenuCursor.m_pState->m_nRow = g_nTitleChoice;
    return SCENE_TITLE;
  }
  live.m_nNextStageNo = nStageNo;
  return SCENE_WORLDMAP;
}

}  // namespace

int cStageScene::FinishStage() {
  cProgressData& live = g_LiveProgress;
  // The heroes are stored before the branches below, because those may load another stage. Players
  // are numbered in list order from 0.
  if (g_StageData.m_bStoreHero) {
    int nPlayer = 0;
    for (cPlayer& player : g_Players) {
      const cEffectRun& effect = player.m_CharaEffect;
      live.StoreHero(nPlayer++, player.m_Data, player.m_nHP, player.m_nSP, effect.nId, effect.nRunMode, effect.bLoop,
                     m_nTimeLimit, live.m_nLives, live.m_nBgmNo);
    }
  }
  // Taken before the switch, since LoadFollowStage overwrites the number even when it then finds
  // no stage.
  const int nStageNo = live.m_nNextStageNo;
  switch (g_nTitleChoice) {
    case 0:
    case 1: return FinishStory(*this, nStageNo);
    case 2: return FinishChallenge(*this, nStageNo);
    case kTitleChoiceFreePlay: return FinishFree(*this, nStageNo);
    case kTitleChoiceReplay:
      live.RestoreStageStart(1, g_nPlayMode, g_bStartFilePlay);
      return SCENE_STAGE;
    default: return SCENE_CHALLENGE_SELECT;
  }
}

// ---- The ranking entry.

void cStageScene::EnterRanking() {
  // The m_bRanked test makes a second call for the same clear do nothing, so one run is not
  // entered twice.
  if (g_bRankingOn == 0 || m_bRankIn == 0 || m_bRanked) return;
  cProgressData& live = g_LiveProgress;
  const int nMode = g_OptionData.m_nRankMode;
  // Modes 1 and 3 use the name from the options without asking; other modes open the dialog with
  // the last name used.
  if (nMode == 1 || nMode == 3) {
    m_strRankName = g_OptionData.m_strRankName;
  } else {
    m_strRankName = live.m_strLastName;
    {
      const cEditedRankName edited(m_strRankName);
      // The flag is reset before the request goes out. Resetting it afterwards could wipe out an
      // answer already given, and the wait below would not end.
      g_bNameDlgDone = 0;
      plat::SendMessage(g_hWnd.load(), UM_NAMEENTRY, 0, 0);
      while (!g_bNameDlgDone.load()) plat::Sleep(1);
    }
    live.m_strLastName = m_strRankName;
  }
  PlaySE(kSoundRankEntry);
  for (int i = 0; i < kRankTables; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    // Tables without a place, or beyond the loaded ranking data, get no entry.
    if (n >= m_RankPos.size() || m_RankPos[n] == -1 || n >= g_RankFile.m_Tables.size()) continue;
    AddRank(g_RankFile.m_Tables[n], m_strRankName, m_RunValues.At(i));
  }
  SaveRanking(g_RankFile, g_nPlayMode, live.m_strStageName);
  // Set before the ranking loop runs, so the entry already counts as made while the ranking is on
  // screen.
  m_bRanked = 1;
  RunRankingLoop();
}
