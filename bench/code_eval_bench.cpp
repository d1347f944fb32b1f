// The code evaluator on a typical code text and on the same text repeated to 1 MB, each against
// splitting the same text into its words and parsing each word as a number (strtoll): the floor
// of any evaluator that reads every word. Printed at the end as the ratios t(eval) / t(split) of
// both sizes and as the growth per byte from the typical text to 1 MB (1.0 is linear); nothing is
// asserted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "data/progress_data.h"
#include "flow/code_eval.h"
#include "objects/chara.h"
#include "platform/core/crt_random.h"
#include "ratio_reporter.h"
#include "stage/stage_scene.h"
#include "stage/stage_world.h"

namespace {

const char kTypical[] =
    "v1 = v1 + 1 C3 = ( C3 + tg.hp ) * 2 / 3 v2 = rand(1,6) + (v3 - 4) % 5 S7 = S7 - 1 sys.score = sys.score + 10 ";
constexpr std::size_t kMega = 1 << 20;

std::string Text(std::size_t nBytes) {
  std::string s;
  while (s.size() < nBytes) s += kTypical;
  return s;
}

// A stage scene with a character and its target, the variable tables sized as in play.
struct World {
  World() {
    g_LiveProgress.m_Variable.assign(256, 0);
    self.m_Vars.assign(kCharaVarCount, 0);
    target.m_Vars.assign(kCharaVarCount, 0);
    target.m_nHP = target.m_Data.m_nMaxHP = 50;
    self.m_pTarget = &target;
  }
  cRecordingBoxService boxes;
  cScopedBoxService scopedBoxes{boxes};
  std::unique_ptr<cStageScene> scene = std::make_unique<cStageScene>();
  cChara self;
  cChara target;
};

void BM_Eval(benchmark::State& state) {
  World world;
  const std::string text = state.range(0) == 0 ? std::string(kTypical) : Text(kMega);
  plat::srand(1);
  for (auto _ : state) benchmark::DoNotOptimize(EvalCode(text, &world.self));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["boxes"] = static_cast<double>(world.boxes.Boxes().size());
}

// The peer: the words split at spaces, each parsed by strtoll.
void BM_Split(benchmark::State& state) {
  const std::string text = state.range(0) == 0 ? std::string(kTypical) : Text(kMega);
  for (auto _ : state) {
    long long nSum = 0;
    std::vector<std::string> words;
    std::size_t nStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != ' ') continue;
      if (i > nStart) words.emplace_back(text, nStart, i - nStart);
      nStart = i + 1;
    }
    for (const std::string& w : words) nSum += std::strtoll(w.c_str(), nullptr, 10);
    benchmark::DoNotOptimize(nSum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Eval)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Split)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto time = [&](const char* sz) { return reporter.Time(sz); };
  const double evalTypical = time("BM_Eval/0"), evalMega = time("BM_Eval/1");
  const double splitTypical = time("BM_Split/0"), splitMega = time("BM_Split/1");
  std::printf("\nEvaluator / split and parse of the same words:\n");
  if (splitTypical > 0) {
    std::printf("  typical text (%zu bytes): %8.2f\n", sizeof kTypical - 1, evalTypical / splitTypical);
  }
  if (splitMega > 0) std::printf("  1 MB:                     %8.2f\n", evalMega / splitMega);
  if (evalTypical > 0) {
    const double nTypicalBytes = static_cast<double>(sizeof kTypical - 1);
    const double nMegaBytes = static_cast<double>(Text(kMega).size());
    std::printf("Growth per byte, 1 MB / typical: %8.2f (1.0 is linear)\n",
                (evalMega / nMegaBytes) / (evalTypical / nTypicalBytes));
  }
  benchmark::Shutdown();
  return 0;
}
