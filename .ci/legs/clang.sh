#!/usr/bin/env bash
# Everything built with clang and tested.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

build_and_test build-ci-clang -DCMAKE_CXX_COMPILER=clang++
