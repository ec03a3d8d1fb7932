#!/usr/bin/env bash
# clang-format would change no C++ file: the code is laid out as .clang-format describes it.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

.ci/check_format.sh
