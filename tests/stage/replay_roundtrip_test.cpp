// Record a run, then replay it from the file: every play frame must come out the same. These runs
// need the whole stage world (collision, hits, spawning).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "data/progress_data.h"
#include "data/system_data.h"
#include "stage/generated_stage.h"
#include "stage/headless_driver.h"
#include "data/replay_data.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kFrames = 10000;
// The frame whose word is changed: 5000, or the middle of a recorded attempt that ended sooner.
constexpr int kChangedFrame = 5000;
constexpr int kShortestAttempt = 200;

// Seeded words held for 1 to 30 frames: directions alone and in pairs, buttons 1 and 2.
std::vector<cInputWords> RandomWords(unsigned nSeed, int nFrames) {
  static constexpr std::uint16_t kDirections[] = {0, 1, 2, 4, 8, 5, 6, 9, 10, 2, 2, 0};
  std::vector<cInputWords> words;
  unsigned state = nSeed;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFu;
  };
  while (static_cast<int>(words.size()) < nFrames) {
    const cInputWords w{kDirections[next() % std::size(kDirections)], static_cast<std::uint16_t>(next() % 4)};
    const unsigned nHold = 1 + next() % 30;
    for (unsigned i = 0; i < nHold && static_cast<int>(words.size()) < nFrames; ++i) words.push_back(w);
  }
  return words;
}

class TempDir {
 public:
  TempDir() {
    char sz[] = "/tmp/qm-replay-XXXXXX";
    if (::mkdtemp(sz)) m_strPath = sz;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
  }
  std::string File(const char* szName) const { return m_strPath + "/" + szName; }

 private:
  std::string m_strPath;
};

struct RunResult {
  std::vector<std::uint64_t> hashes;
  cStateRecord captured;  // the record of the frame asked for
  std::vector<std::string> trace;
};

void Prepare() {
  stagetest::UseDefaultDatabase();
  g_SystemData.m_bRecordReplay = 1;
  g_LiveProgress = cProgressData{};
  g_LiveProgress.m_nStartLives = 3;
  g_Replay = cReplayData{};
  g_ReplayProgress = cProgressData{};
  g_PrevReplay = cReplayData{};
  g_PrevReplayProgress = cProgressData{};
}

stagetest::GeneratedStageOptions RoundTripStage() {
  stagetest::GeneratedStageOptions o;
  o.nWidth = 80;
  o.nCharas = 16;
  o.nSolids = 2;
  o.nItems = 8;
  o.nAutoScrollX = 2;
  o.nHeroHP = 1000000;  // touches do not end the attempt
  return o;
}

// Plays until kFrames play frames, a clear or a death (the current replay then holds that
// attempt), collecting every play frame's hash.
void RunUntilEnd(cHeadlessDriver& driver, int nFrames, int nCapture, RunResult& out) {
  driver.SetRecordHook([&out, nCapture](int nFrame, const cStateRecord& record) {
    if (nFrame == nCapture) out.captured = record;
  });
  while (driver.PlayFrames() < nFrames && driver.Steps() < nFrames + 1000 && !driver.CloseRequested()) {
    driver.Step();
    if (driver.Outcome() != ePlayOutcome::None) break;
  }
  out.hashes = driver.Hashes();
  out.trace = driver.TraceLines();
}

RunResult Record(const std::vector<cInputWords>& words, const std::string& strReplay, int nCapture) {
  Prepare();
  RunResult result;
  cHeadlessDriver driver(424242);
  driver.UseStage(stagetest::MakeGeneratedStage(RoundTripStage()));
  driver.SetScript(words);
  driver.Start(eDriverMode::Free);
  RunUntilEnd(driver, kFrames, nCapture, result);
  std::string strError;
  EXPECT_TRUE(driver.SaveCurrentReplay(strReplay, strError)) << strError;
  EXPECT_EQ(g_Replay.m_nRandomSeed, 424242);
  return result;
}

RunResult Replay(const std::string& strReplay, int nFrames, int nCapture) {
  Prepare();
  RunResult result;
  cHeadlessDriver driver(1);  // another clock: the seed comes from the file
  std::string strError;
  EXPECT_TRUE(driver.LoadReplayFile(strReplay, strError)) << strError;
  driver.Start(eDriverMode::Replay);
  RunUntilEnd(driver, nFrames, nCapture, result);
  return result;
}

TEST(ReplayRoundTrip, ReplayFromTheFileRepeatsEveryFrame) {
  TempDir dir;
  const std::vector<cInputWords> words = RandomWords(77, kFrames);
  const RunResult recorded = Record(words, dir.File("run.rpl4_544"), 0);
  const int nRecorded = static_cast<int>(recorded.hashes.size());
  ASSERT_GE(nRecorded, kShortestAttempt) << "the recorded attempt ended at once";
  const int nChanged = std::min(kChangedFrame, nRecorded / 2);
  const RunResult replayed = Replay(dir.File("run.rpl4_544"), nRecorded, nChanged);
  EXPECT_EQ(FirstDifferentFrame(recorded.hashes, replayed.hashes), 0);

  // One word changed: the runs agree up to it and differ there, first in the input.
  std::vector<cInputWords> changed = words;
  changed[static_cast<std::size_t>(nChanged - 1)].wDirection ^= 2;
  const RunResult other = Record(changed, dir.File("changed.rpl4_544"), 0);
  const RunResult otherReplayed = Replay(dir.File("changed.rpl4_544"), static_cast<int>(other.hashes.size()), nChanged);
  EXPECT_EQ(FirstDifferentFrame(other.hashes, otherReplayed.hashes), 0);
  EXPECT_EQ(FirstDifferentFrame(replayed.hashes, otherReplayed.hashes), nChanged);
  EXPECT_EQ(FirstDifferentField(replayed.captured, otherReplayed.captured), "input.direction");
}

}  // namespace
