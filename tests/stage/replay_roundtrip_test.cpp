// Record a run, then replay it from the file: every play frame must come out the same. These runs
// need the whole stage world (collision, hits, spawning).
#include <gtest/gtest.h>

#include <algorithm>

#include "stage/generated_stage.h"
#include "stage/headless_driver.h"
#include "stage/recorded_run.h"
#include "stage/stage_scene.h"

namespace {

using stagetest::RunResult;
using stagetest::TempDir;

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

RunResult Record(const std::vector<cInputWords>& words, const std::string& strReplay, int nCapture) {
  return stagetest::RecordRun(stagetest::MakeGeneratedStage(RoundTripStage()), words, kFrames, strReplay, nCapture);
}

RunResult Replay(const std::string& strReplay, int nFrames, int nCapture) {
  return stagetest::ReplayRun(strReplay, nFrames, nCapture);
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
