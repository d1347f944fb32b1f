// Stage set-up: the world of a stage built from the loaded stage record, the run's start and the
// lives of its attempts.
//
// The live progress record's members by their roles: m_nStageNo the stage's clear-flag index (or
// challenge number), m_nNextStageNo the part of a series now played, m_nStageScore the stage
// score, m_nScore the run's total score, m_nRunTotal the four run totals (time left, play time,
// HP, SP), m_nBgmNo the stage music now playing.
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "base/frame_timer.h"
#include "base/key_input.h"
#include "base/logs.h"
#include "base/main_window.h"
#include "base/numeric.h"
#include "data/rank_data.h"
#include "data/replay_data.h"
#include "data/system_data.h"
#include "dd/dd_device.h"
#include "platform/core/clock.h"
#include "platform/core/crt_random.h"
#include "platform/core/messages.h"
#include "scene/menu_cursor.h"
#include "stage/stage_scene.h"

namespace {

// Only queues the request to close: the code after the call still runs, so each caller sets its
// own failure state or returns.
void PostClose() { plat::PostMessage(g_hWnd.load(), plat::WM_CLOSE, 0, 0); }

// Bits needed for n (0 for 0).
int BitLength(std::int64_t n) {
  // Counts the shifts needed to bring n to 0: 39 takes 6 and 64 takes 7. A negative n skips the
  // loop and gives 0.
  int nBits = 0;
  while (n > 0) {
    ++nBits;
    n >>= 1;
  }
  return nBits;
}

bool AnySide(const cStageSubRec& area) {
  return area.m_bLeft != 0 || area.m_bRight != 0 || area.m_bTop != 0 || area.m_bBottom != 0;
}

// The placement's appear-at-start byte.
bool AppearsAtStart(const cCharaData& placement) { return placement.m_nReserved == 1; }

}  // namespace

// Returns one entry per sub-step, 1 on the steps picked for judging and 0 on the others, with the
// picks spread evenly. No sub-steps gives an empty list.
cArray<int> BuildHitSchedule(int nSubSteps, int nJudgements) {
  cArray<int> steps;
  if (nSubSteps <= 0) return steps;
  const std::size_t n = static_cast<std::size_t>(nSubSteps);
  // A count of 0 or less does not switch judging off: like a count as large as the number of
  // steps, it marks every step.
  if (nJudgements <= 0 || nJudgements >= nSubSteps) {
    steps.assign(n, 1);
    return steps;
  }
  steps.assign(n, 0);
  double a = 0.0;
  // The gap is kept as a fraction and cut only when used as an index. 10 steps with 4 judgements
  // give 2.5, so steps 0, 2, 5 and 7 are marked. The gap is above 1 here, so two picks do not
  // share a step.
  const double d = static_cast<double>(nSubSteps) / nJudgements;
  int nCount = 0;
  do {
    steps.At(TruncToInt(a)) = 1;
    ++nCount;
    a += d;
  } while (TruncToInt(a) < nSubSteps);
  if (nCount < nJudgements) steps.At(nSubSteps - 1) = 1;
  return steps;
}

// Shared end for a stage size that SetUpAxes refuses and for a block map that finds no memory. The
// flag makes Run return at once on later frames while the close message is on its way.
void cStageScene::FailSetup() {
  ErrorBox("メモリ不足により、ステージの初期設定に失敗しました！");
  PostClose();
  m_bSetupFailed = 1;
}

// Fills both scroll axes from the stage size. Returns 0 for a negative size or a map above
// kMaxMapCells, and does so before either axis is changed.
int cStageScene::SetUpAxes(const cStageData& stage) {
  if (stage.m_nWidth < 0 || stage.m_nHeight < 0) return 0;
  // The 20 extra cells are a margin of 10 on each side. The sums are done in 64 bits so a huge
  // width or height cannot overflow before it is checked.
  const std::int64_t nCellsX = static_cast<std::int64_t>(stage.m_nWidth) + 20;
  const std::int64_t nCellsY = static_cast<std::int64_t>(stage.m_nHeight) + 20;
  // The row pitch is the cell count rounded up to a power of two. A width of 20 gives 40 cells, 39
  // needs 6 bits, and the pitch is 64. Taking 1 off first keeps an exact power as it is: 64 cells
  // also give 64, not 128.
  const int nShift = BitLength(nCellsX - 1);
  // Keeps the pitch within an int, and the product below within 64 bits.
  if (nShift > 30) return 0;
  const std::int64_t nPitch = std::int64_t{1} << nShift;
  if (nPitch * nCellsY > kMaxMapCells) return 0;

  cScrollAxis& x = m_AxisX;
  x.m_bVertical = 0;
  x.m_nView = 640;
  x.m_nMargin = 10;
  x.m_nMarginPx = 320;
  x.m_nCells = static_cast<int>(nCellsX);
  // 640 is the two 320 pixel margins, not the view width, which is why the vertical axis adds 640
  // as well. SaturateToInt holds a sum too large for an int.
  x.m_nOuter = SaturateToInt(640 + static_cast<std::int64_t>(stage.m_nPixelWidth));
  x.m_nShift = nShift;
  x.m_nPitch = static_cast<int>(nPitch);
  // Pixel where the far margin begins: for a width of 20, (40 - 10) * 32 = 960, which is the 320
  // pixel margin plus 20 cells of 32.
  x.m_nEndPx = static_cast<int>(nCellsX - 10 > 0 ? (nCellsX - 10) * 32 : 0);
  x.SetSpeed(stage.m_nScrollModeX, stage.m_nAutoScrollX);
  x.SetRange(stage.m_nScrollMinX, stage.m_nScrollMaxX, stage.m_bScrollMinX, stage.m_bScrollMaxX);

  cScrollAxis& y = m_AxisY;
  y.m_bVertical = 1;
  y.m_nView = 480;
  y.m_nMargin = 10;
  y.m_nMarginPx = 320;
  // Only the horizontal pitch is rounded up, so here pitch and cell count are the same.
  y.m_nCells = y.m_nPitch = static_cast<int>(nCellsY);
  y.m_nShift = 0;
  y.m_nOuter = SaturateToInt(640 + static_cast<std::int64_t>(stage.m_nPixelHeight));
  y.m_nEndPx = static_cast<int>((nCellsY - 10) * 32);
  y.SetSpeed(stage.m_nScrollModeY, stage.m_nAutoScrollY);
  y.SetRange(stage.m_nScrollMinY, stage.m_nScrollMaxY, stage.m_bScrollMinY, stage.m_bScrollMaxY);
  return 1;
}

// Reads the replay file again so that a new attempt starts from its stored stage, inputs and
// progress. Everything is read into locals and handed over only after a full read, so a failed one
// leaves the globals as they were and asks the window to close.
void cStageScene::ReloadReplayFile() {
  // A copy, because the move below replaces g_StageData together with its path.
  const std::string strPath = g_StageData.m_strPath;
  std::unique_ptr<cRecordReader> r = OpenRecordRead(strPath.c_str());
  bool bRead = false;
  if (r && r->Ok()) {
    auto pStage = std::make_unique<cStageData>();
    cReplayData replay;
    cProgressData progress = g_LiveProgress;  // older files carry no progress part
    bRead = LoadReplayRecords(*r, *pStage, replay, progress) != 0;
    CloseRecordFile(r);
    if (bRead) {
      g_StageData = std::move(*pStage);
      g_StageData.m_strPath = strPath;
      g_StageData.m_bLoaded = 1;
      AssignReplay(g_Replay, replay);
      g_ReplayProgress = progress;
      g_LiveProgress = progress;
    }
  }
  if (!bRead) PostClose();
}

// Chooses the attempt's random seed. A replay is rewound to its first input and uses its stored
// seed, so that the same random numbers come again; other attempts take the clock and, if
// recording is on, start an empty recording.
void cStageScene::TakeSeedAndReplays() {
  cReplayData& current = g_Replay;
  if (IsReplayMode()) {
    current.m_nDirPos = current.m_nBtnPos = current.m_nDirCount = current.m_nBtnCount = 0;
    m_nRandomSeed = current.m_nRandomSeed;
  } else {
    const int bRecord = g_SystemData.m_bRecordReplay;
    if (bRecord) {
      // The last recording moves to the previous slot before the current one is overwritten; the
      // other order would lose it.
      g_PrevReplayProgress = g_ReplayProgress;
      g_ReplayProgress = g_LiveProgress;
      AssignReplay(g_PrevReplay, current);
      current.Clear();
    }
    // Every attempt outside a replay gets a fresh seed, recorded or not.
    m_nRandomSeed = static_cast<int>(plat::timeGetTime());
    // Has to follow Clear, which empties the record this seed is stored in.
    if (bRecord) current.m_nRandomSeed = m_nRandomSeed;
  }
  plat::srand(static_cast<unsigned>(m_nRandomSeed));
}

// Decides whether the stage music must be requested; -1 stands for no request. Without
// bBgmFromStart, music that already plays is left alone. With it, the music is requested again
// unless the stage keeps its music and the same number is playing, though number 0 is requested
// even then.
void cStageScene::RequestSetupBgm(int bBgmFromStart) {
  const int nBgm = g_StageData.m_nBgm;
  const int nPlaying = g_LiveProgress.m_nBgmNo;
  int nRequest = -1;
  if (!bBgmFromStart) {
    if (nPlaying != nBgm) nRequest = nBgm;
  } else if (g_StageData.m_bKeepBgm && nPlaying == nBgm) {
    if (nBgm == 0) nRequest = 0;
  } else {
    nRequest = nBgm;
  }
  if (nRequest < 0) return;
  LogCall("bgm", nRequest, g_StageData.m_bBgmLoop);
  RequestStageBgm(nRequest, g_StageData.m_bBgmLoop);
}

// Creates the player from the hero's placement. Position, offset, edges and boxes are set in that
// order, each step using the one before.
void cStageScene::PlacePlayers() {
  m_nPlayers = 1;
  g_Players.resize(static_cast<std::size_t>(m_nPlayers));
  DebugLog("A");
  int nInput = 0;
  for (cPlayer& player : g_Players) {
    const cCharaData& placement = g_StageData.m_vCharas.At(g_StageData.FindHero());
    // Create works on a copy, so the placement in the stage record is not changed through it.
    cCharaData def = placement;
    const int nSerial = m_nCharaSerial++;
    player.m_nSerial = nSerial;
    // Centre of the cell in map pixels, with the 10 margin cells added: cell 5 gives 15 * 32 + 16
    // = 496.
    player.Create(def, ((placement.m_nX + 10) * 32) + 16, ((placement.m_nY + 10) * 32) + 16);
    // Set a second time so that the serial holds whatever Create does to the member.
    player.m_nSerial = nSerial;
    if (static_cast<std::size_t>(nInput) < g_KeyInput.size()) player.m_pInput = &g_KeyInput.At(nInput);
    player.PlaceAtCell(placement.m_nX, placement.m_nY);
    player.m_dX += placement.GetOffsetX(0, placement.m_nFacing);
    player.m_dY += placement.GetOffsetY(0, placement.m_nFacing);
    // The edges are inclusive: a box 32 wide at x 100 ends at 131.
    player.m_dRight = player.m_dX + player.m_nHitW - 1;
    player.m_dBottom = player.m_dY + player.m_nHitH - 1;
    player.UpdateBoxesX();
    player.UpdateBoxesY();
    // Comes after Create, so the stored HP and SP win over those of the placement.
    if (g_StageData.m_bRestoreHero) g_LiveProgress.GetStoredHpSp(nInput, player.m_nHP, player.m_nSP);
    player.m_Anim.SetPattern(player.m_bNoGravity ? 2 : 0, 1);
    ++nInput;
  }
  DebugLog("B");
}

// Puts the player's middle at the centre of the 640 by 480 view, then clamps to the scroll range.
// A player at x 1000 with width 32 gives 1000 - 320 + 16 = 696. The screen position is worked out
// last because it depends on both axes.
void cStageScene::CentreView() {
  cPlayer* pPlayer = Player0();
  if (!pPlayer) return;
  m_AxisX.m_dPos = pPlayer->m_dX - 320 + pPlayer->m_nHitW / 2;
  m_AxisX.Clamp();
  m_AxisY.m_dPos = pPlayer->m_dY - 240 + pPlayer->m_nHitH / 2;
  m_AxisY.Clamp();
  pPlayer->UpdateScreenPos();
  CreateDarkness();
}

// Characters go first and mark the items they carry, so that the second loop does not lay those on
// the map too. A character that does not appear at the start marks nothing.
void cStageScene::PlaceCharasAndItems() {
  cArray<cItemData>& items = g_StageData.m_vItems;
  std::vector<char> used(items.size(), 0);
  const int nHero = g_StageData.FindHero();
  for (int i = 0; i < static_cast<int>(g_StageData.m_vCharas.size()); ++i) {
    cCharaData& placement = g_StageData.m_vCharas[static_cast<std::size_t>(i)];
    // The hero's placement is the player (PlacePlayers), not a character of its own.
    if (i == nHero || !AppearsAtStart(placement)) continue;
    const int nItem = placement.m_nCarriedItem;
    if (nItem == -1) {
      SpawnChara(g_Charas, placement.m_nX, placement.m_nY, m_nCharaSerial, placement, nullptr);
      continue;
    }
    cItem carried;
    cItemData def = items.At(nItem);
    carried.Create(m_nItemSerial++, def, 1);
    if (nItem >= 0 && static_cast<std::size_t>(nItem) < used.size()) used[static_cast<std::size_t>(nItem)] = 1;
    SpawnChara(g_Charas, placement.m_nX, placement.m_nY, m_nCharaSerial, placement, &carried);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (used[i]) continue;
    SpawnItem(g_Items, items[i].m_nX, items[i].m_nY, m_nItemSerial, items[i]);
  }
}

// Runs the before-stage triggers, the player's first. A trigger may erase characters while the
// list is being walked, hence the walk object and the m_bErased tests.
void cStageScene::FireBeforeStage() {
  if (cPlayer* pPlayer = Player0()) FireTrigger(*pPlayer, TRIGGER_BEFORE_STAGE);
  cListWalk walk(*this);
  for (cChara& chara : g_Charas) {
    if (chara.m_bErased) continue;
    FireTrigger(chara, TRIGGER_BEFORE_STAGE);
    // Tested again because the character's own trigger may just have erased it.
    if (chara.m_bErased) continue;
    // A vanishing character is removed without DieAfterTest, even if its HP is also 0.
    if (chara.m_bVanish) {
      EraseCharaNode(chara);
    } else if (chara.m_nHP <= 0) {
      DieAfterTest(chara);
      EraseCharaNode(chara);
    }
  }
}

void cStageScene::ResetBackgroundOffsets() {
  for (cBackgroundData& layer : g_StageData.m_vBackgrounds) layer.m_dOffsetX = layer.m_dOffsetY = 0;
}

// Builds one attempt: old world cleared, stage record restored on a restart, then seed, map,
// player, characters and counters. Init calls it with bRestart 0, the retry and continue menus
// with 1. When it fails it returns early with m_bSetupFailed set.
void cStageScene::SetStage(int bRestart, int bBgmFromStart) {
  DebugLog("In SetStage");
  m_TeamShots.resize(kTeamCount);
  m_Groups.resize(kTeamCount);
  ClearWorld();
  if (bRestart) {
    // The file comes first because it replaces g_StageData whole; the snapshot is then applied to
    // the fresh record.
    if (IsReplayMode()) ReloadReplayFile();
    g_StageData.RestoreFromSnapshot(g_StageStart);
  }
  TakeSeedAndReplays();
  // Must precede PlacePlayers, which reads the hero's placement handed over here.
  if (g_StageData.m_bRestoreHero) g_LiveProgress.RestoreHero(0, g_StageData.m_vCharas.At(g_StageData.FindHero()), g_StageData);
  RequestSetupBgm(bBgmFromStart);
  // Numbering restarts with each attempt, so the player gets serial 0.
  m_nCharaSerial = m_nItemSerial = m_nShotSerial = 0;
  g_StageData.SetHitCheckLevel(g_StageData.m_nHitCheckLevel);
  if (!SetUpAxes(g_StageData)) {
    FailSetup();
    return;
  }
  try {
    BuildBlockMap(g_StageData);
  } catch (const std::bad_alloc&) {
    // Drops whatever part of the map was built before memory ran out.
    g_BlockMap.clear();
    FailSetup();
    return;
  }
  PlacePlayers();
  CentreView();
  m_StageVars.assign(kStageVarCount, 0);
  DebugLog("10");
  PlaceCharasAndItems();
  DebugLog("11");
  DebugLog("12");
  DebugLog("C");
  DebugLog("D");
  // The groups hold addresses, not copies, so the player and characters must stay where they are
  // in memory while listed.
  if (cPlayer* pPlayer = Player0()) m_Groups.At(pPlayer->m_nTeam).push_back(pPlayer);
  for (cChara& chara : g_Charas) m_Groups.At(chara.m_nTeam).push_back(&chara);
  m_bAreaChara = AnySide(g_StageData.m_RemoveArea[0]) ? 1 : 0;
  m_bAreaSolid = AnySide(g_StageData.m_RemoveArea[1]) ? 1 : 0;
  m_bAreaItem = AnySide(g_StageData.m_RemoveArea[2]) ? 1 : 0;
  m_ScreenEffect = cScreenEffectRun{};
  ReleaseShownSurfaces();
  m_Modal = MODALREQUEST{};
  m_HitSteps = BuildHitSchedule(g_StageData.m_nSubSteps, g_StageData.m_nTeamHitLevel);
  m_nRequest = 0;
  m_nBannerTime = m_nBanner2Time = 0;
  if (g_StageData.m_bTimeLimit) {
    m_bNoTimeLimit = 0;
    m_nTimeLimit = g_StageData.m_nTimeLimit;
  } else {
    // m_bNoTimeLimit is what tells this 999 from a real limit of 999.
    m_nTimeLimit = 999;
    m_bNoTimeLimit = 1;
  }
  m_nPlayFrames = m_nPlayTime = 0;
  m_ActiveWork.assign(kActiveWorkCount, 0);
  m_nNextStage = 0;
  m_nSubStep = m_nSubStepTotal = 0;
  g_LiveProgress.m_nStageScore = 0;
  if (IsReplayMode() || (g_bFromEditor && g_bStartFilePlay)) {
    g_LiveProgress.m_nScore = 0;
    for (int& nTotal : g_LiveProgress.m_nRunTotal) nTotal = 0;
  }
  // Saved after the scores are zeroed, so a retry that calls RestoreStageStart returns to those
  // values.
  g_LiveProgress.SaveStageStart();
  for (cKeyInput& input : g_KeyInput) {
    input.ClearHistory();
    input.ResetKeyHistories();
  }
  g_MenuCursor.Reset();
  CountFrames(0, 60);
  ResetBackgroundOffsets();
  SetPalette8();
  g_nFrameRate = g_StageData.m_nFps;
  // Left until the map, groups, variables and counters are ready, since triggers act on the
  // finished world.
  FireBeforeStage();
  UpdateActiveCharas();
  DDSetVirtualBackBuffer(0);
  DebugLog("Out SetStage");
}

// Prepares a new run when the stage is entered from another scene; later parts of a series skip it
// and keep their totals.
void cStageScene::ResetRun() {
  cProgressData& live = g_LiveProgress;
  // A replay plays from the progress stored with it: the live record stays as it was loaded.
  if (!IsReplayMode()) {
    live.m_nLives = live.m_nStartLives;
    live.m_nStageScore = live.m_nScore = 0;
    for (int& nTotal : live.m_nRunTotal) nTotal = 0;
  }
  m_AxisX.m_dPos = m_AxisY.m_dPos = 0;
  m_nStep = 0;
  m_nBannerTime = m_nBanner2Time = 0;
  m_bHoldDecide = 0;
  m_nTimeLimit = 0;
  m_bRanked = 0;
  // A replay's inputs are about to be played, so they must not be cleared.
  if (!IsReplayMode()) {
    g_Replay.Clear();
    g_PrevReplay.Clear();
    if (g_bStartFilePlay) live.m_nNextStageNo = 1;
  }
  if (g_bRankingOn) LoadRanking(g_RankFile, g_nPlayMode, live.m_strStageName);
}

// Takes one life and returns 1 if the attempt may go on. With 3 lives left it leaves 2; with 0 it
// returns 0 and changes nothing. The unlimited value is tested before the count, so it is never
// reduced.
int cStageScene::UseLife(cProgressData& progress) {
  if (g_bStartFilePlay) return 1;
  if (IsReplayMode()) return 1;  // the replay's stored lives stay
  if (progress.m_nLives == cProgressData::kUnlimitedLives) return 1;
  if (progress.m_nLives <= 0) return 0;
  --progress.m_nLives;
  return 1;
}
