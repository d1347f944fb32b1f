// The console table of a benchmark run, keeping each benchmark's times for the ratios printed
// after it.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double dToNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      times[r.benchmark_name()] = r.GetAdjustedRealTime() * dToNs;
      cpu.emplace_back(r.benchmark_name(), r.GetAdjustedCPUTime() * dToNs);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The real time of a benchmark in ns; 0 when it did not run.
  double Time(const std::string& name) const {
    const auto it = times.find(name);
    return it != times.end() ? it->second : 0.0;
  }

  std::map<std::string, double> times;              // real time per iteration, ns
  std::vector<std::pair<std::string, double>> cpu;  // CPU time per iteration, ns, in the order run
};
