#!/usr/bin/env bash
# Release with GCC, the benchmarks built too and each run briefly.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

build_and_test build-ci-release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release -DHINGECUT_BENCH=ON
for bench in build-ci-release/*_bench; do
  "$bench" --benchmark_min_time=0.01 >/dev/null
done
