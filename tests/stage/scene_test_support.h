// Support of the stage-scene tests: the program-wide values a scene test changes, put back when
// it ends; a small stage record with a hero placement; a scene test base with the call log, the
// trace log, recorded boxes and a main window whose posted messages can be taken.
#pragma once
#include <string>
#include <vector>

#include "base/key_input.h"
#include "base/log_test_fixture.h"
#include "base/main_window.h"
#include "data/progress_data.h"
#include "data/stage_data.h"
#include "data/system_data.h"
#include "data/replay_data.h"
#include "stage/stage_scene.h"

namespace stagetest {

// Saves the values at construction and restores them at destruction.
class SavedGlobals {
 public:
  SavedGlobals();
  ~SavedGlobals();
  SavedGlobals(const SavedGlobals&) = delete;
  SavedGlobals& operator=(const SavedGlobals&) = delete;

 private:
  cStageData m_Stage, m_Start;
  cProgressData m_Live;
  cSystemData m_System;
  cReplayData m_Replay, m_PrevReplay;
  cProgressData m_ReplayProgress, m_PrevReplayProgress;
  int m_nTitleChoice, m_nPlayMode, m_nFrameRate, m_nFadeSpeed, m_bRankingOn, m_bStartFilePlay;
  bool m_bFromEditor;
};

// A stage of w x h cells with its hero placed at cell (5, h - 3), no time limit, hit-check level 1.
cStageData SmallStage(int w = 40, int h = 15);

// g_StageData and its load snapshot from a stage record.
void UseStage(const cStageData& stage);

class SceneTest : public logtest::LogFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The call log lines that start with a word ("draw", "trigger", ...).
  std::vector<std::string> Calls(const std::string& word) const;
  // The trace log's lines.
  std::vector<std::string> Trace() const { return logtest::SplitLines(TraceText()); }

  SavedGlobals saved;
  cStageScene scene;
  std::vector<std::string> log;
};

}  // namespace stagetest
