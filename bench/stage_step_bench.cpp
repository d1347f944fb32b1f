// The play frame of stage play without its drawing (the collision sub-steps: triggers, flows,
// moves, block and solid tests, shots, area removals, hit judgements) on generated stages with
// 250, 1000 and 4000 characters that stay active, of two teams walking into each other under their
// flows, hits judged everywhere (not on screen only); and the 1000 characters again without flows
// (standing still). Printed at the end as each frame's share of the 1/60 s period, as the growth
// t(4000) / t(1000) (4.0 is linear) and as the cost of the flows, t(1000 with flows) / t(1000
// without); nothing is asserted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "data/progress_data.h"
#include "data/stage_data.h"
#include "ratio_reporter.h"
#include "stage/generated_stage.h"
#include "stage/headless_driver.h"
#include "stage/stage_scene.h"

namespace {

constexpr int kPlayerGuard = 1 << 30;

void RunStageFrames(benchmark::State& state, bool bFlows) {
  const int nCharas = static_cast<int>(state.range(0));
  stagetest::UseDefaultDatabase();
  g_LiveProgress = cProgressData{};
  g_LiveProgress.m_nStartLives = 3;
  stagetest::GeneratedStageOptions options;
  options.nWidth = 120;
  options.nCharas = nCharas;
  options.nSolids = 8;
  options.nItems = 20;
  options.nAutoScrollX = 0;
  options.nActiveRange = 3;
  options.bOnScreenOnly = 0;
  options.bWalkerFlows = bFlows;
  cHeadlessDriver driver(1);
  driver.UseStage(stagetest::MakeGeneratedStage(options));
  driver.Start(eDriverMode::EditorTest);
  if (!driver.StepUntil([](const cHeadlessDriver& d) { return d.PlayFrames() > 0; }, 1000)) {
    state.SkipWithError("the stage did not reach play");
    return;
  }
  cStageScene& scene = driver.Scene();
  int nEnded = 0;
  for (auto _ : state) {
    // The player is kept from dying, so that every frame runs all its passes.
    if (cPlayer* pPlayer = Player0()) {
      pPlayer->m_nInvincible = kPlayerGuard;
      pPlayer->m_nCrushGrace = kPlayerGuard;
    }
    for (int i = 1; i <= g_StageData.m_nSubSteps; ++i) {
      if (scene.RunSubStep(i)) {
        ++nEnded;
        break;
      }
    }
  }
  state.counters["characters"] = static_cast<double>(g_Charas.size());
  state.counters["frames_ended_early"] = nEnded;
}
void BM_StageFrame(benchmark::State& state) { RunStageFrames(state, true); }
void BM_StageFrameWithoutFlows(benchmark::State& state) { RunStageFrames(state, false); }
BENCHMARK(BM_StageFrame)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageFrameWithoutFlows)->Arg(1000)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nShare of the 1/60 s frame period (below 1 fits in a frame):\n");
  constexpr double kPeriodNs = 1e9 / 60.0;
  for (const int n : {250, 1000, 4000}) {
    const auto it = reporter.times.find("BM_StageFrame/" + std::to_string(n));
    if (it != reporter.times.end()) std::printf("  %5d characters: %8.4f\n", n, it->second / kPeriodNs);
  }
  const auto a = reporter.times.find("BM_StageFrame/4000"), b = reporter.times.find("BM_StageFrame/1000");
  if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0) {
    std::printf("Growth t(4000) / t(1000): %8.2f (4.0 is linear)\n", a->second / b->second);
  }
  const auto c = reporter.times.find("BM_StageFrameWithoutFlows/1000");
  if (b != reporter.times.end() && c != reporter.times.end() && c->second > 0) {
    std::printf("Flows t(1000 with flows) / t(1000 without): %8.2f\n", b->second / c->second);
  }
  benchmark::Shutdown();
  return 0;
}
