// readNumber + formatNumber per call against glibc strtod + snprintf("%.16G") on the same mix
// of answer texts. Run: build/numeric_bench (configure with -DHINGECUT_BENCH=ON).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "services/numeric_text.h"

namespace {

const std::vector<std::string> inputs = {
    "40", "50", "12.5", "0.5", "-5", "1e-5", "3.14159265358979323846", "1234567890123456789", "1e100",
};

void numberText(benchmark::State& state) {
  const Place at{0x0002, 0x0000};
  size_t i = 0;
  for (auto _ : state) {
    std::string text = formatNumber(readNumber(inputs[i], at));
    benchmark::DoNotOptimize(text);
    if (++i == inputs.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(numberText);

void glibcStrtodSnprintf(benchmark::State& state) {
  size_t i = 0;
  char text[32];
  for (auto _ : state) {
    double value = std::strtod(inputs[i].c_str(), nullptr);
    int length = std::snprintf(text, sizeof text, "%.16G", value);
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(length);
    if (++i == inputs.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(glibcStrtodSnprintf);

}  // namespace

BENCHMARK_MAIN();
