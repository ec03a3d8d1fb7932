#!/usr/bin/env bash
# clang-format would change no C++ file: the code is laid out as .clang-format describes it.
source "$(dirname "$0")/../common.sh"

.ci/check_format.sh
