/*
 * Lets tests change the program-wide stage values without affecting one another. The fixture's
 * SavedGlobals member copies them while the fixture is constructed, before SetUp changes them, and
 * writes them back on destruction, after TearDown. It is declared before the scene, so the scene
 * is destroyed first. A further global to be kept needs a member, an initializer and a line in the
 * destructor.
 */
#include "stage/scene_test_support.h"

#include <cstdint>

#include "base/numeric.h"
#include "stage/generated_stage.h"

namespace stagetest {

SavedGlobals::SavedGlobals()
    : m_Stage(g_StageData),
      m_Start(g_StageStart),
      m_Live(g_LiveProgress),
      m_System(g_SystemData),
      m_Replay(g_Replay),
      m_PrevReplay(g_PrevReplay),
      m_ReplayProgress(g_ReplayProgress),
      m_PrevReplayProgress(g_PrevReplayProgress),
      m_nTitleChoice(g_nTitleChoice),
      m_nPlayMode(g_nPlayMode),
      m_nFrameRate(g_nFrameRate),
      m_nFadeSpeed(g_nFadeSpeed),
      m_bRankingOn(g_bRankingOn),
      m_bStartFilePlay(g_bStartFilePlay),
      m_bFromEditor(g_bFromEditor) {}

SavedGlobals::~SavedGlobals() {
  // No copy of the live objects is held, so these lists end up empty rather than restored.
  g_Players.clear();
  g_Charas.clear();
  g_Items.clear();
  g_BlockMap.clear();
  g_StageData = m_Stage;
  g_StageStart = m_Start;
  g_LiveProgress = m_Live;
  g_SystemData = m_System;
  g_Replay = m_Replay;
  g_PrevReplay = m_PrevReplay;
  g_ReplayProgress = m_ReplayProgress;
  g_PrevReplayProgress = m_PrevReplayProgress;
  g_nTitleChoice = m_nTitleChoice;
  g_nPlayMode = m_nPlayMode;
  g_nFrameRate = m_nFrameRate;
  g_nFadeSpeed = m_nFadeSpeed;
  g_bRankingOn = m_bRankingOn;
  g_bStartFilePlay = m_bStartFilePlay;
  g_bFromEditor = m_bFromEditor;
  g_KeyInput.assign(1, cKeyInput{});
}

cStageData SmallStage(int w, int h) {
  cStageData stage;
  stage.m_nWidth = w;
  stage.m_nHeight = h;
  // Multiplied in 64 bits, so a huge width cannot overflow before it is narrowed; 40 x 15 cells
  // give 1280 x 480 pixels.
  stage.m_nPixelWidth = SaturateToInt(std::int64_t{w} * 32);
  stage.m_nPixelHeight = SaturateToInt(std::int64_t{h} * 32);
  stage.m_nHitCheckLevel = 1;
  stage.m_bTimeLimit = 0;
  cCharaData hero;
  hero.m_nFaction = CHARA_FACTION_PLAYER;
  hero.m_nTeam = 0;
  hero.m_nGraphicNumber = 1;
  hero.m_nCarriedItem = -1;
  hero.m_nX = 5;
  hero.m_nY = static_cast<short>(h - 3);
  stage.m_vCharas.push_back(hero);
  return stage;
}

void UseStage(const cStageData& stage) {
  g_StageData = stage;
  // The snapshot is made from g_StageData, so the assignment has to come first.
  g_StageData.MakeStartSnapshot(g_StageStart);
}

void SceneTest::SetUp() {
  LogFixture::SetUp();
  UseDefaultDatabase();
  g_KeyInput.assign(1, cKeyInput{});
  g_nTitleChoice = 0;
  g_nPlayMode = PLAYMODE_FREE;
  g_bFromEditor = false;
  g_bStartFilePlay = 0;
  g_bRankingOn = 0;
  g_SystemData.m_bRecordReplay = 0;
  g_Replay = cReplayData{};
  g_ReplayProgress = cProgressData{};
  g_PrevReplay = cReplayData{};
  g_PrevReplayProgress = cProgressData{};
  g_LiveProgress = cProgressData{};
  scene.m_pCallLog = &log;
}

void SceneTest::TearDown() {
  // Detached before the world is cleared, and because log is destroyed before scene, which would
  // otherwise keep a dangling pointer.
  scene.m_pCallLog = nullptr;
  scene.ClearWorld();
  LogFixture::TearDown();
}

std::vector<std::string> SceneTest::Calls(const std::string& word) const {
  std::vector<std::string> lines;
  for (const std::string& line : log) {
    // The added space makes the whole first word match: "draw" finds "draw 1" but neither "drawn
    // 1" nor a bare "draw".
    if (line.compare(0, word.size() + 1, word + " ") == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace stagetest
