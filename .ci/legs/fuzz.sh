#!/usr/bin/env bash
# Every fuzz target built with clang and run for FUZZ_SECONDS (default 60) from its seeds.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

HINGECUT_WERROR=ON FUZZ_BUILD_DIR=build-ci-fuzz fuzz/run "${FUZZ_SECONDS:-60}"
