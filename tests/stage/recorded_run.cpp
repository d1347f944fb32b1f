/*
 * Runs a whole play on a cHeadlessDriver, fed by scripted input words or by a saved replay file,
 * so that the two results can be compared frame by frame. Both entry points reset the same globals
 * before they build a driver, then share one stepping loop. The recorded attempt has to be saved
 * before another run is prepared, because that reset empties g_Replay.
 */
#include "stage/recorded_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/progress_data.h"
#include "data/replay_data.h"
#include "data/system_data.h"
#include "stage/generated_stage.h"

namespace stagetest {

namespace {

constexpr plat::DWORD kRecordClock = 424242;

// Plays until nFrames play frames, a clear or a death (the current replay then holds that
// attempt), collecting every play frame's hash.
void RunUntilEnd(cHeadlessDriver& driver, int nFrames, int nCapture, RunResult& out, const FrameHook& fnEachFrame) {
  driver.SetRecordHook([&out, nCapture](int nFrame, const cStateRecord& record) {
    if (nFrame == nCapture) out.captured = record;
  });
  // The step bound ends a run whose play frames stop advancing: with nFrames 10000 it gives up at
  // 11000 steps.
  while (driver.PlayFrames() < nFrames && driver.Steps() < nFrames + 1000 && !driver.CloseRequested()) {
    driver.Step();
    // Runs before the outcome check, so the hook also sees the step that ends the attempt.
    if (fnEachFrame) fnEachFrame(driver);
    if (driver.Outcome() != ePlayOutcome::None) break;
  }
  out.hashes = driver.Hashes();
  out.trace = driver.TraceLines();
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp overwrites the X characters in place, so this has to be a writable array.
  char sz[] = "/tmp/qm-replay-XXXXXX";
  if (::mkdtemp(sz)) m_strPath = sz;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_strPath, ec);
}

void PrepareRecordedPlay() {
  UseDefaultDatabase();
  g_SystemData.m_bRecordReplay = 1;
  g_LiveProgress = cProgressData{};
  g_LiveProgress.m_nStartLives = 3;
  g_Replay = cReplayData{};
  g_ReplayProgress = cProgressData{};
  g_PrevReplay = cReplayData{};
  g_PrevReplayProgress = cProgressData{};
}

RunResult RecordRun(const cStageData& stage, const std::vector<cInputWords>& words, int nFrames,
                    const std::string& strReplay, int nCapture, const FrameHook& fnEachFrame) {
  PrepareRecordedPlay();
  RunResult result;
  cHeadlessDriver driver(kRecordClock);
  driver.UseStage(stage);
  driver.SetScript(words);
  driver.Start(eDriverMode::Free);
  RunUntilEnd(driver, nFrames, nCapture, result, fnEachFrame);
  std::string strError;
  // ASSERT needs a void function, so a failed save is reported and the result is still returned.
  EXPECT_TRUE(driver.SaveCurrentReplay(strReplay, strError)) << strError;
  EXPECT_EQ(g_Replay.m_nRandomSeed, static_cast<int>(kRecordClock));
  return result;
}

RunResult ReplayRun(const std::string& strReplay, int nFrames, int nCapture, const FrameHook& fnEachFrame) {
  PrepareRecordedPlay();
  RunResult result;
  cHeadlessDriver driver(1);  // another clock: the seed comes from the file
  std::string strError;
  EXPECT_TRUE(driver.LoadReplayFile(strReplay, strError)) << strError;
  driver.Start(eDriverMode::Replay);
  RunUntilEnd(driver, nFrames, nCapture, result, fnEachFrame);
  return result;
}

}  // namespace stagetest
