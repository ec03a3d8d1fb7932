#!/usr/bin/env bash
# AddressSanitizer with UndefinedBehaviorSanitizer, a Debug build, every test.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

build_and_test build-ci-sanitize -DHINGECUT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
